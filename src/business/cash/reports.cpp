// Booking a document's value in its report: RK1FIND finds or makes the
// report of a date, WYRAMODIFY re-books a changed document in the current
// report.  Both shift the opening balances of the desk's later reports, and
// both work only once every report they change is locked by this station;
// the reports to change are a snapshot of record numbers taken before any
// key moves (ODDATY may move).  Every new value is worked out before the
// first is written, so a sum that does not fit changes nothing.
#include <algorithm>

#include "business/cash/cash.h"
#include "business/cash/cash_common.h"
#include "session/users.h"
#include "tables/areas.h"
#include "tables/timed_locks.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/strfun.h"

namespace biz {
namespace {

using cash::amount_of;
using cash::store_amount;
using cash::text_of;
using xb::Amount;

std::string report_name(bool statement) { return statement ? xb::pl("wyciąg") : xb::pl("raport"); }

// The selected area, and the report table's record and order, put back on
// leaving; `current`, when set, is made current instead of the record.
class ReportState {
 public:
  explicit ReportState(dbf::WorkArea& a)
      : a_(a), area_(tables::work_areas().selected()), rec_(a.recno()), order_(a.order_number()) {}
  ~ReportState() {
    // the caller's order put back; a failure keeps the routine's order, told by the table layer
    (void)a_.set_order(order_);
    const uint32_t to = current != 0 ? current : rec_;
    // a record that cannot be read again stays where the routine left it
    if (to != 0) (void)a_.go_to(to);
    tables::work_areas().select_number(area_);
  }
  ReportState(const ReportState&) = delete;
  ReportState& operator=(const ReportState&) = delete;
  uint32_t current = 0;

 private:
  dbf::WorkArea& a_;
  int area_;
  uint32_t rec_;
  int order_;
};

struct Shift {
  Amount own, sys;  // signed: added to the turnover, to the later balances
};

// Whether the opening balances of `later` can take the shift.
bool later_fit(dbf::WorkArea& a, const std::vector<uint32_t>& later, const Shift& s, std::string* message) {
  for (const uint32_t r : later) {
    if (!a.go_to(r).is_ok()) return false;
    if (!cash::fits(a, "BILANS", amount_of(a, "BILANS") + s.own, message) ||
        !cash::fits(a, "BILANSS", amount_of(a, "BILANSS") + s.sys, message))
      return false;
  }
  return true;
}

// Adds the shift to the opening balances of `later` and recomputes their
// payout rates; each is committed.
bool shift_later(dbf::WorkArea& a, const std::vector<uint32_t>& later, const Shift& s, std::string* message) {
  for (const uint32_t r : later) {
    if (!a.go_to(r).is_ok() || !store_amount(a, "BILANS", amount_of(a, "BILANS") + s.own, message) ||
        !store_amount(a, "BILANSS", amount_of(a, "BILANSS") + s.sys, message) ||
        !cash::store_payout_rate(a, message) || !a.commit().is_ok())
      return false;
  }
  return true;
}

// The turnover of the current report on the given side grows by the shift.
bool book_turnover(dbf::WorkArea& a, bool debit, const Shift& s, std::string* message) {
  const char* own = debit ? "WINIEN" : "MA";
  const char* sys = debit ? "WINIENS" : "MAS";
  return store_amount(a, own, amount_of(a, own) + s.own, message) &&
         store_amount(a, sys, amount_of(a, sys) + s.sys, message);
}

// The number of the desk's last report of `year` (0 when none).
int last_number(dbf::WorkArea& a, const std::string& year, const std::string& desk) {
  if (!a.set_order(cash::kYearIdentOrder).is_ok()) return -1;
  if (!a.seek(xb::Value(year + desk), false, true).is_ok() || !a.found()) return 0;
  const std::string ident = text_of(a, "IDENT");
  return std::atoi(ident.substr(3).c_str());
}

// The desk's report before `date` in its chain (0 when none).
uint32_t report_before(dbf::WorkArea& a, const std::string& desk, xb::Date date) {
  if (!a.set_order(6).is_ok() || !a.seek(xb::Value(desk + xb::dtos(date)), true).is_ok()) return 0;
  const dbf::Status s = a.eof() ? a.go_bottom() : a.skip(-1);
  if (!s.is_ok() || a.bof() || a.eof() || text_of(a, "IDENT").substr(0, 3) != desk) return 0;
  return a.recno();
}

// A new report of the desk starting on `date`, its opening balances the
// closing ones of the desk's report before it; it stays locked and current.
uint32_t new_report(dbf::WorkArea& a, const std::string& desk, xb::Date date, std::string* message) {
  const std::string year = cash::year_of(date);
  const int number = last_number(a, year, desk) + 1;
  if (number <= 0) return 0;
  if (number > 999) {
    *message = xb::pl("Wyczerpano numery raportów kasy ") + desk + xb::pl(" w roku ") + year +
               xb::pl(" (999).");
    return 0;
  }
  Amount open = Amount::from_units(0, 2), open_sys = open;
  if (const uint32_t before = report_before(a, desk, date); before != 0) {
    open = amount_of(a, "BILANS") + amount_of(a, "WINIEN") - amount_of(a, "MA");
    open_sys = amount_of(a, "BILANSS") + amount_of(a, "WINIENS") - amount_of(a, "MAS");
  }
  char num[8];
  std::snprintf(num, sizeof num, "%03d", number);
  tables::work_areas().select_number(kCashReports);
  if (!tables::ADDRECALL(false, true)) {
    *message = xb::pl("Nie udało się dopisać raportu kasowego.");
    return 0;
  }
  const bool ok = a.put("IDENT", xb::Value(desk + num)).is_ok() && a.put("ODDATY", xb::Value(date)).is_ok() &&
                  a.put("DODATY", xb::Value(date)).is_ok() && store_amount(a, "BILANS", open, message) &&
                  store_amount(a, "BILANSS", open_sys, message) &&
                  a.put("ORYG_NR", xb::Value(std::string(num))).is_ok() &&
                  a.put("UZ_ZMIANA", xb::Value(session::USER_STR())).is_ok() &&
                  a.put("DAT_ZMIANA", xb::Value(xb::today())).is_ok() && cash::store_payout_rate(a, message) &&
                  a.commit().is_ok();
  if (!ok) {
    // clean-up after a failure told by the message: a blank record left is reused by the next append
    (void)tables::remove_current(a);
    // the removed record's write may fail as the first did; it is blank in this station's buffer either way
    (void)a.commit();
    // the lock goes whether the record was written or not; one left behind is released at the table's close
    (void)a.unlock(a.recno());
    return 0;
  }
  return a.recno();
}

}  // namespace

bool rk1find_locked(const std::string& desk_code, xb::Date date, std::string* ident, bool debit, double value,
                    bool monthly, const xb::Value& rate, std::string* message) {
  std::string dummy;
  std::string& msg = message ? *message : dummy;
  dbf::WorkArea* a = cash::open_area(kCashReports);
  if (a == nullptr || date.empty()) {
    msg = xb::pl("Błąd podczas wyszukiwania raportu kasowego");
    return false;
  }
  const std::string desk = xb::padr(desk_code, 3);
  const xb::Date report_date = monthly ? xb::make_date(xb::year(date), xb::month(date), 1) : date;
  const std::optional<cash::Desk> known = cash::find_desk(desk, false);
  const std::string name = report_name(known && known->bank);
  double doc_rate = rate.is_num() ? rate.num() : 0;
  if (doc_rate <= 0) doc_rate = known ? cash::currency_rate(known->currency, date) : 1;
  const std::optional<Amount> sys = cash::in_system_currency(value, doc_rate, cash::system_rate());
  if (!sys) {
    msg = xb::pl("Kwota nie mieści się w polu WINIENS");
    return false;
  }
  ReportState state(*a);
  const cash::DeskHold desk_held(desk);
  if (desk_held.refused()) {
    msg = xb::pl("Błąd blokady ") + name + xb::pl("ów!");
    return false;
  }
  // Lock the desk's reports from the date on; one made meanwhile by another
  // station joins the snapshot and is locked too.
  std::vector<uint32_t> chain = cash::reports_after(*a, desk, 0, report_date);
  std::vector<uint32_t> locked;
  for (int round = 0; round < 8; ++round) {
    if (!cash::lock_reports(*a, chain, name, &msg)) {
      cash::unlock_all(*a, locked);
      return false;
    }
    for (uint32_t r : chain)
      if (std::find(locked.begin(), locked.end(), r) == locked.end()) locked.push_back(r);
    std::vector<uint32_t> again = cash::reports_after(*a, desk, 0, report_date);
    if (again == chain) break;
    chain = std::move(again);
  }
  uint32_t use = 0;
  size_t use_at = chain.size();
  for (size_t i = chain.size(); i-- > 0;) {
    if (!a->go_to(chain[i]).is_ok()) break;
    if (!xb::alltrim(text_of(*a, "UZ_ZAMYK")).empty()) {
      msg = xb::pl("Operacja niewykonywalna, ponieważ;") + name + " " + text_of(*a, "IDENT") +
            xb::pl(" jest zamknięty !");
      cash::unlock_all(*a, locked);
      return false;
    }
    if (cash::date_of(*a, "ODDATY") == report_date) {
      use = chain[i];
      use_at = i;
    }
  }
  std::vector<uint32_t> later;
  if (use == 0) {
    use = new_report(*a, desk, report_date, &msg);
    if (use == 0) {
      cash::unlock_all(*a, locked);
      if (msg.empty()) msg = xb::pl("Błąd podczas wyszukiwania raportu kasowego");
      return false;
    }
    locked.push_back(use);
    later = chain;
  } else {
    later.assign(chain.begin() + long(use_at) + 1, chain.end());
  }
  const Shift shift{debit ? cash::to_amount(value) : -cash::to_amount(value), debit ? *sys : -*sys};
  const Shift booked{cash::to_amount(value), *sys};
  bool ok = later_fit(*a, later, shift, &msg) && a->go_to(use).is_ok() && book_turnover(*a, debit, booked, &msg);
  if (ok && cash::date_of(*a, "DODATY") < date) ok = a->put("DODATY", xb::Value(date)).is_ok();
  ok = ok && cash::store_payout_rate(*a, &msg) && a->commit().is_ok() && shift_later(*a, later, shift, &msg);
  if (ok && a->go_to(use).is_ok()) *ident = text_of(*a, "IDENT");
  std::vector<uint32_t> release = locked;
  std::erase(release, use);
  cash::unlock_all(*a, release);
  if (!ok) {
    cash::unlock_all(*a, {use});
    if (msg.empty()) msg = xb::pl("Błąd zapisu raportu kasowego");
    return false;
  }
  state.current = use;
  return true;
}

bool RK1FIND(const std::string& desk, xb::Date date, std::string* ident, bool debit, double value, bool monthly,
             const xb::Value& rate, std::string* message) {
  if (!rk1find_locked(desk, date, ident, debit, value, monthly, rate, message)) return false;
  dbf::WorkArea* a = cash::open_area(kCashReports);
  const uint32_t use = a->recno();
  cash::unlock_all(*a, {use});
  // The last report changed is made current: the last later one, or the
  // report itself.
  const std::vector<uint32_t> later = cash::reports_after(*a, text_of(*a, "IDENT").substr(0, 3), use);
  // a record that cannot be read again stays the report itself, which is current already
  if (!later.empty()) (void)a->go_to(later.back());
  return true;
}

bool WYRAMODIFY(bool statement, const xb::Value& side, xb::Date date, double old_value, double new_value,
                double old_rate, double new_rate, std::string* message, bool closed_allowed) {
  std::string dummy;
  std::string& msg = message ? *message : dummy;
  const std::string name = report_name(statement);
  dbf::WorkArea* a = cash::open_area(kCashReports);
  if (a == nullptr || a->eof() || a->recno() == 0) {
    msg = xb::pl("Błąd podczas wyszukiwania raportu kasowego");
    return false;
  }
  auto refused = [&]() {
    if (!xb::alltrim(text_of(*a, "UZ_KSIE")).empty()) {
      msg = xb::pl("Operacja niewykonywalna, ponieważ aktualny;") + name + xb::pl(" jest zaksięgowany !");
      return true;
    }
    if (!closed_allowed && !xb::alltrim(text_of(*a, "UZ_ZAMYK")).empty()) {
      msg = xb::pl("Operacja niewykonywalna, ponieważ aktualny;") + name + xb::pl(" jest zamknięty !");
      return true;
    }
    return false;
  };
  if (refused()) return false;
  if (side.is_nil()) {
    msg = xb::pl("Nierozpoznany dokument!");
    return false;
  }
  if (!side.is_bool()) {
    msg = xb::pl("Błędny typ parametru");
    return false;
  }
  const bool debit = side.boolean();
  const double r = cash::system_rate();
  const std::optional<Amount> sys_new = cash::in_system_currency(new_value, new_rate, r);
  const std::optional<Amount> sys_old = cash::in_system_currency(old_value, old_rate, r);
  if (!sys_new || !sys_old) {
    msg = xb::pl("Kwota nie mieści się w polu WINIENS");
    return false;
  }
  ReportState state(*a);
  const uint32_t rec = a->recno();
  std::vector<uint32_t> chain{rec};
  const std::vector<uint32_t> later = cash::reports_after(*a, text_of(*a, "IDENT").substr(0, 3), rec);
  chain.insert(chain.end(), later.begin(), later.end());
  if (!cash::lock_reports(*a, chain, name, &msg)) return false;
  // Read again under the locks: another station may have posted or closed it.
  bool ok = a->go_to(rec).is_ok() && !refused();
  const Amount d = cash::to_amount(new_value) - cash::to_amount(old_value);
  const Amount ds = (*sys_new - *sys_old).rescaled_half_away(2);
  if (ok) {
    uint32_t latest_rec = 0;
    const auto [earliest, latest] = MAXMINDOKDATE(&latest_rec);
    const Shift shift{debit ? d : -d, debit ? ds : -ds};
    ok = later_fit(*a, later, shift, &msg) && a->go_to(rec).is_ok() && book_turnover(*a, debit, Shift{d, ds}, &msg) &&
         a->put("DODATY", xb::Value(latest_rec == 0 ? date : std::max(date, latest))).is_ok() &&
         (!(date < earliest) || a->put("ODDATY", xb::Value(date)).is_ok()) && cash::store_payout_rate(*a, &msg) &&
         a->commit().is_ok() && shift_later(*a, later, shift, &msg);
  }
  cash::unlock_all(*a, later);
  state.current = rec;
  if (!ok) {
    cash::unlock_all(*a, {rec});
    if (msg.empty()) msg = xb::pl("Błąd zapisu raportu kasowego");
  }
  return ok;
}

}  // namespace biz
