#include "tables/timed_locks.h"

#include <cstdio>
#include <vector>

#include "console/keys.h"
#include "dbf/order.h"
#include "dbf/table_routines.h"
#include "dbf/work_area.h"
#include "frame/error_texts.h"
#include "tables/areas.h"
#include "tables/ui_bridge.h"
#include "tables/vars.h"
#include "xbase/cp852.h"
#include "xbase/eval/expr.h"
#include "xbase/routines.h"
#include "xbase/settings.h"
#include "xbase/routine_names.h"

namespace tables {
namespace {

constexpr double kStep = 0.5;   // each failed attempt counts half a second
constexpr double kTone = 0.28;  // the 200 Hz tone between attempts

dbf::WorkArea& current() { return work_areas().selected_area(); }

int g_attempt_depth = 0;

// The lock register (a layer above) names who holds the lock waited for,
// and what to tell the user about it; without it, nobody is named.
const xb::routines::Hook lock_register_holder(xb::rn::GETLOCKHOLDER, [](xb::Args) { return xb::Value(""); });
const xb::routines::Hook lock_register_message(xb::rn::GETLOCKMESSAGE, [](xb::Args) { return xb::Value(""); });

// The countdown names the holder when the lock register knows it.
std::string countdown(const std::string& wait_text, double remaining) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", remaining);
  std::string holder;
  holder = lock_register_holder().str_or();
  std::string text = wait_text;
  if (!holder.empty()) text += xb::pl(", blokuje ") + holder;
  return text + " (" + buf + " s., ESC-rezygnacja)";
}

struct AttemptScope {
  AttemptScope() { ++g_attempt_depth; }
  ~AttemptScope() { --g_attempt_depth; }
  AttemptScope(const AttemptScope&) = delete;
  AttemptScope& operator=(const AttemptScope&) = delete;
};

// A waiting Esc in the keyboard buffer; other waiting keys are dropped.
bool esc_waiting() {
  for (int k = take_waiting_key(); k != 0; k = take_waiting_key())
    if (k == con::K_ESC) return true;
  return false;
}

}  // namespace

std::string lock_holder_text() {
  return lock_register_message().str_or();
}

bool in_timed_attempt() { return g_attempt_depth > 0; }

bool LOOPTIMEOUTED(const std::function<bool()>& attempt, const std::string& wait_text, double timeout,
                   bool ask, const std::string& give_up_text) {
  AttemptScope scope;
  BottomRow bottom;
  double remaining = timeout;
  bool esc = false;
  for (;;) {
    if (attempt()) return true;
    if (remaining <= 0 || esc || esc_waiting()) return false;
    std::string holder = lock_holder_text();
    status_line(countdown(wait_text, remaining));
    wait_tone();
    if (pause_for_key(kTone) == con::K_ESC) esc = true;
    remaining -= kStep;
    if (remaining <= 0 && ask && !esc) {
      clear_status_line();
      std::string text = xb::pl("UWAGA!;") + (holder.empty() ? give_up_text : holder);
      if (alert(text, {xb::pl("Ponowić dostęp"), xb::pl("Rezygnacja")}) == 1) remaining = timeout;
    }
  }
}

bool LOCKFILE(bool ask) {
  dbf::WorkArea& a = current();
  return LOOPTIMEOUTED([&] { return a.lock_file().is_ok(); }, xb::pl("Proszę czekać na dostęp do zbioru"),
                       var_number("PRNTF", 5), ask, xb::pl("Zbiór chwilowo niedostępny"));
}

bool LOCKREC(bool ask, bool refuse_deleted, bool keep_others) {
  dbf::WorkArea& a = current();
  if (refuse_deleted && a.deleted()) {
    if (ask) alert(xb::pl("UWAGA !;Rekord skasowany."));
    return false;
  }
  return LOOPTIMEOUTED([&] { return a.lock_record(0, keep_others).is_ok(); },
                       xb::pl("Proszę czekać na dostęp do rekordu z ") + std::string(a.alias()),
                       var_number("PRNTR", 5), ask, xb::pl("Rekord chwilowo niedostępny"));
}

bool ADDREC(bool ask, bool keep_others) {
  dbf::WorkArea& a = current();
  const uint32_t was = a.recno();
  dbf::WorkAreas& wa = work_areas();
  bool ok = LOOPTIMEOUTED([&] { return a.append_blank(keep_others).is_ok() && !wa.neterr(); },
                          xb::pl("Proszę czekać na dostęp do rekordu"), var_number("PRNTR", 5), ask,
                          xb::pl("Zapisanie danych chwilowo niemożliwe"));
  if (!ok) dbf::checked("DBGOTO", [&] { return a.go_to(was); });
  return ok;
}

dbf::Status clear_record(dbf::WorkArea& a) {
  dbf::Status first;
  for (int i = 0; i < a.fcount(); ++i) {
    xb::Value blank;
    switch (a.field(i)->type()) {
      case dbf::FieldType::kNum: blank = xb::Value(0); break;
      case dbf::FieldType::kLogical: blank = xb::Value(false); break;
      case dbf::FieldType::kDate: blank = xb::Value(xb::Date{}); break;
      default: blank = xb::Value(""); break;
    }
    dbf::Status s = a.put(i, blank);
    if (first && !s) first = std::move(s);
  }
  return first;
}

dbf::Status remove_current(dbf::WorkArea& a) {
  DBF_TRY(clear_record(a));
  return a.delete_record();
}

bool CZYSCREK() { return clear_record(current()).is_ok(); }

// The look at the top of the order runs without locks while other stations
// may be changing those records: one being removed or reused has its record
// written before its index entry moves, so for a moment a live record sits
// among the removed ones, or a removed one still in its old place.  Such a
// record is locked by the station changing it and is stepped over.  A
// record that is live once locked here was taken since the look, which
// starts again from the top (a few times); the look ends when the same live
// record is the first one this station could lock twice in a row: the
// removed records at the top are used up.  The entries at the top are read
// in one view of the order, so that a step never depends on an entry that
// moved meanwhile.  Every step is checked: a failed move ends the search.
bool lock_removed_record(dbf::WorkArea& a, bool keep_others) {
  constexpr int kLooks = 8;
  constexpr size_t kTop = 32;
  uint32_t live_first = 0;
  for (int look = 0; look < kLooks; ++look) {
    if (!a.go_top().is_ok() || a.eof()) return false;
    std::vector<uint32_t> top{a.recno()};
    bool viewed = false;  // the entries after the top read (else stepped along)
    bool again = false;
    for (size_t i = 0; !again; ++i) {
      if (i == 1) {
        // The top one is held by another station: the entries after it,
        // read in one go.
        uint32_t more[kTop];
        dbf::Order* order = a.controlling();
        const size_t n = order ? order->upcoming(1, more) : 0;
        top.insert(top.end(), more, more + n);
        viewed = n > 0;
      }
      uint32_t rec = 0;
      if (i < top.size()) {
        rec = top[i];
        if (i > 0 && !a.go_to(rec).is_ok()) return false;
      } else if (viewed) {
        again = true;  // all held by others: look again
        break;
      } else {
        if (!a.skip(1).is_ok() || a.eof()) return false;
        rec = a.recno();
      }
      const bool looked_removed = a.deleted();
      if (!a.lock_record(rec, keep_others).is_ok()) continue;
      if (a.go_to(rec).is_ok() && a.deleted()) return true;  // read again under the lock
      if (!dbf::checked("DBRUNLOCK", [&] { return a.unlock(rec); })) return false;
      if (!looked_removed && rec == live_first) return false;
      live_first = looked_removed ? 0 : rec;
      again = true;
    }
  }
  return false;
}

bool ADDRECALL(bool ask, bool keep_others) {
  dbf::WorkArea& a = current();
  const uint32_t was = a.recno();
  const std::string filter = a.filter_text();
  bool found = false;
  {
    xb::SettingsScope keep_settings;
    xb::settings().deleted = false;
    a.clear_filter();
    found = lock_removed_record(a, keep_others);
    if (!filter.empty()) {
      xb::eval::CompileResult c = xb::eval::compile(filter);
      if (c.ok()) a.set_filter(c.expr->as_block(), filter);
    }
  }
  if (found) {
    if (a.recall().is_ok() && CZYSCREK()) return true;
    // Not recalled or not cleared: the record is not handed out.
    dbf::checked("DBRUNLOCK", [&] { return a.unlock(a.recno()); });
    dbf::checked("DBGOTO", [&] { return a.go_to(was); });
    return false;
  }
  if (ADDREC(ask, keep_others)) return true;
  dbf::checked("DBGOTO", [&] { return a.go_to(was); });
  return false;
}

bool REMOVEREC(bool ask, bool refuse_deleted, bool keep_others) {
  if (!LOCKREC(ask, refuse_deleted, keep_others)) return false;
  // Written at once, so that a removal the file did not take is answered.
  dbf::Status s = remove_current(current());
  if (s) s = current().commit();
  if (!s) alert(xb::pl("Nie skasowano rekordu;") + frame::status_text(s));
  return s.is_ok();
}

}  // namespace tables
