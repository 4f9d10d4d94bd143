// Document ids: the base-128 counter, its numeric form and the allocation
// through the id table under record locks.
#include <vector>

#include "business/settlement/settlement.h"
#include "dbf/work_area.h"
#include "session/table_scope.h"
#include "tables/areas.h"
#include "tables/timed_locks.h"
#include "tables/ui_bridge.h"
#include "xbase/cp852.h"

namespace biz {
namespace {

constexpr int kDocuments = 65;
constexpr int kIds = 64;
// Pauses waited for another station's new record to get its "no id".
constexpr int kCreationWaits = 500;

bool skipped(unsigned char c) { return c == 32 || c == 34 || c == 39; }

dbf::WorkArea* open_area(int number) {
  dbf::WorkArea* a = tables::work_areas().area(number);
  return a != nullptr && a->in_use() ? a : nullptr;
}

// The id field of the current record, its bytes as stored.
std::string id_of(dbf::WorkArea& a) {
  const int pos = a.field_pos("DOKID");
  return pos < 0 ? std::string() : std::string(a.field_raw(pos));
}

bool put_id(dbf::WorkArea& a, const char* field, std::string_view id) {
  const int pos = a.field_pos(field);
  return pos >= 0 && a.put_raw(pos, id).is_ok();
}

// The locks taken on higher ids while looking for the last one.
struct HeldLocks {
  dbf::WorkArea& area;
  std::vector<uint32_t> recs;
  ~HeldLocks() {
    // the lock goes whether the record was written or not; one left behind is released at the table's close
    for (uint32_t r : recs) (void)area.unlock(r);
  }
  bool holds(uint32_t r) const {
    for (uint32_t x : recs)
      if (x == r) return true;
    return false;
  }
};

// A record another station has just appended sits at the end of the shared
// index (its key still blank) until that station's "no id" reaches the
// index; no allocated id is blank or "no id".
bool being_created(const std::string& id) { return id == std::string(kIdLength, ' ') || id == no_id(); }

// Steps 2-4 of the allocation on the open id table: the new id, or empty.
// The new record's "no id" is committed at once, so that it sorts first for
// every station; a blank record at the end is another station's new one,
// waited for (never locked: that station may be waiting for a lock of ours).
std::string allocate_in(dbf::WorkArea& ids) {
  // the caller's order put back; a failure keeps the look-up's order, told by the table layer
  (void)ids.set_order(1);
  tables::work_areas().select_number(kIds);
  if (!tables::ADDRECALL(false, true)) return {};
  const uint32_t mine = ids.recno();
  if (!put_id(ids, "DOKID", no_id()) || !ids.commit().is_ok()) return {};
  HeldLocks held{ids, {}};
  std::string id;
  for (int waits = 0; waits < kCreationWaits;) {
    if (!ids.go_bottom().is_ok()) break;
    const uint32_t last = ids.recno();
    if (last == mine) {
      id = first_id();
      break;
    }
    if (held.holds(last)) {
      id = next_id(id_of(ids));
      break;
    }
    if (being_created(id_of(ids))) {
      ++waits;
      // a short wait between tries; a key pressed meanwhile is not for this wait
      (void)tables::pause_for_key(0.02);
      continue;
    }
    if (!tables::LOCKREC(false, false, true)) break;
    held.recs.push_back(last);
  }
  // the caller's record put back; a record that cannot be read again stays where the look-up left it
  (void)ids.go_to(mine);
  if (id.empty()) {
    // clean-up after a failure already told: a blank record left is reused by the next append
    (void)tables::remove_current(ids);
    // the blank record's removal; a failed write leaves a blank id record, which DO_NEW skips and REBUILDID drops
    (void)ids.commit();
    // the lock goes whether the record was written or not; one left behind is released at the table's close
    (void)ids.unlock(mine);
    return {};
  }
  const bool stored = put_id(ids, "DOKID", id) && ids.commit().is_ok();
  // the lock goes whether the record was written or not; one left behind is released at the table's close
  (void)ids.unlock(mine);
  return stored ? id : std::string();
}

}  // namespace

std::string no_id() { return std::string(kIdLength, '\0'); }
std::string first_id() { return std::string(kIdLength - 1, '\0') + '\x01'; }

std::string next_id(std::string_view id) {
  std::string out = id.size() >= kIdLength ? std::string(id.substr(id.size() - kIdLength))
                                           : std::string(kIdLength - id.size(), '\0') + std::string(id);
  do {
    bool carry = true;
    for (size_t i = kIdLength; i-- > 0 && carry;) {
      unsigned c = static_cast<unsigned char>(out[i]) + 1;
      if (skipped(static_cast<unsigned char>(c))) ++c;
      carry = c > 127;
      out[i] = static_cast<char>(carry ? 0 : c);
    }
  } while (out == no_id());
  return out;
}

double KONWERTID(std::string_view id) {
  double n = 0;
  for (unsigned char c : id) n = n * 128 + c;
  return n;
}

xb::Value NEXTDOKID(const xb::Value& id) {
  if (open_area(kIds) == nullptr || !id.is_str()) {
    tables::alert(xb::pl("Nie udało się wygenerować identyfikatora."));
    return {};
  }
  return xb::Value(next_id(id.str()));
}

bool DO_NEW(bool no_commit) {
  dbf::WorkAreas& areas = tables::work_areas();
  const int caller = areas.selected();
  dbf::WorkArea* docs = open_area(kDocuments);
  if (docs == nullptr) return false;
  const uint32_t doc_rec = docs->recno();
  const int doc_order = docs->order_number();
  std::string id;
  {
    session::TableScope scope(kIds, "HP");
    if (scope.ok()) id = allocate_in(scope.area());
  }
  bool ok = !id.empty();
  if (ok) {
    areas.select_number(kDocuments);
    ok = tables::ADDRECALL(false, true) && put_id(*docs, "DOKID", id) &&
         docs->put("NDOKID", xb::Value(KONWERTID(id))).is_ok() && (no_commit || docs->commit().is_ok());
    // the caller's record put back; a record that cannot be read again stays where the look-up left it
    if (!ok) (void)docs->go_to(doc_rec);
  }
  const uint32_t now = docs->recno();
  // the caller's order put back; a failure keeps the look-up's order, told by the table layer
  (void)docs->set_order(doc_order);
  // the caller's record put back; a record that cannot be read again stays where the look-up left it
  if (now != 0) (void)docs->go_to(now);
  areas.select_number(caller);
  return ok;
}

bool DELIDOBR(std::string_view id) {
  dbf::WorkAreas& areas = tables::work_areas();
  const int caller = areas.selected();
  bool ok = false;
  {
    session::TableScope scope(kIds, "HP");
    if (scope.ok()) {
      dbf::WorkArea& a = scope.area();
      scope.select();
      // the caller's order put back; a failure keeps the look-up's order, told by the table layer
      (void)a.set_order(1);
      if (a.seek(xb::Value(std::string(id)), false).is_ok() && a.found() && tables::LOCKREC(false, false, true)) {
        ok = tables::remove_current(a).is_ok() && put_id(a, "DOKID", no_id()) && a.commit().is_ok();
        // the lock goes whether the record was written or not; one left behind is released at the table's close
        (void)a.unlock(a.recno());
      }
    }
  }
  areas.select_number(caller);
  return ok;
}

bool ADDIDOBR(std::string_view id) {
  dbf::WorkArea* docs = open_area(kDocuments);
  if (docs == nullptr) return false;
  dbf::WorkAreas& areas = tables::work_areas();
  const int caller = areas.selected();
  areas.select_number(kDocuments);
  bool ok = false;
  if (tables::LOCKFILE()) {
    ok = tables::ADDRECALL(false, true) && put_id(*docs, "DOKID", id) && docs->commit().is_ok();
    // the lock goes whether the record was written or not; one left behind is released at the table's close
    (void)docs->unlock();
  }
  areas.select_number(caller);
  return ok;
}

}  // namespace biz
