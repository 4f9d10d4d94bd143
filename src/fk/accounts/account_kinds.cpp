#include "fk/accounts/account_kinds.h"

#include <algorithm>

#include "dbf/table.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_open.h"
#include "tables/table_open.h"
#include "xbase/routines.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

ChartScope*& active_scope() {
  static ChartScope* scope = nullptr;
  return scope;
}

std::string_view trimmed(std::string_view s) { return xb::alltrim(s); }

// The field's stored text (no conversion), "" when the table has no such
// field.
std::string_view raw_text(dbf::WorkArea& a, int pos) { return pos < 0 ? std::string_view() : a.field_raw(pos); }

// Reads every visible record of the open chart in record order, in large
// blocks straight from the table (moving the work area record by record
// would, in shared use, look up each record's place in the open index
// under the index's lock: two lock calls and more per record).
void read_chart(dbf::WorkArea& a, ChartKinds& kinds) {
  dbf::Table* t = a.table();
  if (!t) return;
  const uint32_t count = a.reccount();
  const int konto = a.field_pos("KONTO"), off = a.field_pos("POZABILANS"), cost = a.field_pos("KOSZT");
  const bool hide_deleted = xb::settings().deleted;
  auto stored = [t](const char* rec, int pos) {
    if (pos < 0) return std::string_view();
    const dbf::Field& f = t->fields()[size_t(pos)];
    return std::string_view(rec + f.offset, f.len());
  };
  const uint32_t rl = t->record_len();
  // A record that cannot be read is raised (the run's error handler shows
  // and logs it) and ends the reading.
  dbf::checked("DBGOTO", [&] {
    return t->scan(1, count, 1, [&](uint32_t, uint32_t n, const char* recs) {
      for (uint32_t i = 0; i < n; ++i) {
        const char* rec = recs + size_t(i) * rl;
        if (hide_deleted && rec[0] == '*') continue;
        kinds.add(stored(rec, konto), stored(rec, off), stored(rec, cost));
      }
    });
  });
}

}  // namespace

void ChartKinds::add(std::string_view konto, std::string_view off_balance, std::string_view cost) {
  std::string key(trimmed(konto));
  if (key.empty()) return;
  Flags f{trimmed(off_balance) == "T", trimmed(cost) == "T"};
  if (kinds_.emplace(key, f).second) {
    longest_ = std::max(longest_, key.size());
    lengths_ |= uint64_t(1) << std::min<size_t>(key.size(), 63);
    if (f.off_balance) off_lengths_ |= uint64_t(1) << std::min<size_t>(key.size(), 63);
  }
}

bool ChartKinds::load() {
  kinds_.clear();
  longest_ = 0;
  lengths_ = 0;
  off_lengths_ = 0;
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas) return false;
  int n = areas->find_alias("DEFPLK");
  if (n > 0) {
    read_chart(*areas->area(n), *this);
    return true;
  }
  int selected = areas->selected();
  bool opened = OPENDEFP();
  if (opened) {
    n = areas->find_alias("DEFPLK");
    if (n > 0) read_chart(*areas->area(n), *this);
    tables::ZEVACLOSE(std::string("DEFPLK"));
  }
  areas->select_number(selected);
  return opened;
}

const ChartKinds::Flags* ChartKinds::longest_prefix(std::string_view account) const {
  std::string_view acc = trimmed(account);
  for (size_t len = std::min(acc.size(), longest_); len > 0; --len) {
    if (len < 63 && !(lengths_ >> len & 1)) continue;
    auto it = kinds_.find(acc.substr(0, len));
    if (it != kinds_.end()) return &it->second;
  }
  return nullptr;
}

bool ChartKinds::off_balance(std::string_view account) const {
  std::string_view acc = trimmed(account);
  bool maybe = false;
  for (size_t len = std::min(acc.size(), longest_); len > 0 && !maybe; --len) {
    if (len < 63 && !(off_lengths_ >> len & 1)) continue;
    auto it = kinds_.find(acc.substr(0, len));
    maybe = it != kinds_.end() && it->second.off_balance;
  }
  if (!maybe) return false;
  const Flags* f = longest_prefix(account);
  return f && f->off_balance;
}

bool ChartKinds::cost(std::string_view account) const {
  const Flags* f = longest_prefix(account);
  return f && f->cost;
}

ChartScope::ChartScope() : outer_(active_scope()) {
  kinds_.load();
  active_scope() = this;
}

ChartScope::~ChartScope() { active_scope() = outer_; }

namespace {

// The flag field of the longest defined prefix of `account` in the open
// chart, through exact seeks on its account order; the chart's record and
// order are put back.
bool seek_flag(dbf::WorkArea& a, std::string_view account, const char* flag) {
  int konto = a.field_pos("KONTO");
  int pos = a.field_pos(flag);
  const dbf::Field* f = konto >= 0 ? a.field(konto) : nullptr;
  if (!f || a.order_count() == 0) return false;
  uint32_t recno = a.recno();
  int order = a.order_number();
  if (!order_checked(a, 1)) return false;
  std::string acc(trimmed(account));
  bool answer = false;
  for (size_t len = std::min(acc.size(), size_t(f->len())); len > 0; --len) {
    std::string prefix = acc.substr(0, len);
    if (a.seek(xb::Value(xb::padr(prefix, long(f->len()))), false) && a.found() && !a.eof() &&
        trimmed(raw_text(a, konto)) == prefix) {
      answer = trimmed(raw_text(a, pos)) == "T";
      break;
    }
  }
  if (order_checked(a, order)) dbf::checked("DBGOTO", [&] { return a.go_to(recno); });
  return answer;
}

// From the operation's map when a scope is open; else from the open chart,
// or the chart opened for the call.
bool look_up(std::string_view account, bool off_balance) {
  if (ChartScope* scope = active_scope())
    return off_balance ? scope->kinds().off_balance(account) : scope->kinds().cost(account);
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  int n = areas ? areas->find_alias("DEFPLK") : 0;
  if (n > 0) return seek_flag(*areas->area(n), account, off_balance ? "POZABILANS" : "KOSZT");
  ChartKinds kinds;
  if (!kinds.load()) return false;
  return off_balance ? kinds.off_balance(account) : kinds.cost(account);
}

}  // namespace

bool POZABILANS(std::string_view account) {
  return look_up(account, true);
}

bool KONTOKOSZT(std::string_view account) {
  return look_up(account, false);
}

void register_account_kinds() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  r::define("POZABILANS", [](Args a) { return xb::Value(POZABILANS(arg(a, 0).str_or())); });
  r::define("KONTOKOSZT", [](Args a) { return xb::Value(KONTOKOSZT(arg(a, 0).str_or())); });
}

}  // namespace fk
