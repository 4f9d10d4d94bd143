// What the cash routines share: the work areas of their tables, exact
// amounts read from and written to the stored digits, the desks of KASY,
// the conversion into the system currency, and the wait for locks on
// reports with its countdown and question.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/work_area.h"
#include "session/table_scope.h"
#include "xbase/amount.h"
#include "xbase/value.h"

namespace biz::cash {

inline constexpr int kDocuments = 65;
// Orders: the documents' order of their report (year + IDENT + ordinal),
// the reports' order of year + IDENT.
inline constexpr int kDocReportOrder = 4;
inline constexpr int kYearIdentOrder = 1;

// The table of catalogue number `number` when it is open in its work area.
dbf::WorkArea* open_area(int number);

// The field as an exact amount of 2 decimals (0 when missing or blank).
xb::Amount amount_of(dbf::WorkArea& a, std::string_view field);
// Writes `v` into the numeric field exactly; a value the field cannot hold
// (or a missing field) answers false with the reason in `message`.
bool store_amount(dbf::WorkArea& a, std::string_view field, const xb::Amount& v, std::string* message);
// Whether the field can hold `v` (the reason in `message` when not).
bool fits(dbf::WorkArea& a, std::string_view field, const xb::Amount& v, std::string* message);
xb::Amount to_amount(double v);  // rounded half away from zero to 2 decimals
xb::Amount absolute(const xb::Amount& v);

std::string text_of(dbf::WorkArea& a, std::string_view field);  // as stored
xb::Date date_of(dbf::WorkArea& a, std::string_view field);
std::string year_of(xb::Date d);  // "2024"; "    " for an empty date

// A desk of KASY: a cash desk (K) or a bank account (B), and its currency.
struct Desk {
  bool bank = false;
  std::string currency;
};
// The desk of `code`, looked up as a cash desk first or (`bank_first`) as a
// bank account first; the table is opened silently for the look-up when it
// is not open.  Empty when neither is found or the table cannot be opened.
std::optional<Desk> find_desk(std::string_view code, bool bank_first);

// Locks record `rec` of `a` (keeping the other locks) with the timed record
// lock's wait: PRNTR seconds, the countdown, the question at the end.
bool lock_timed(dbf::WorkArea& a, uint32_t rec);

// Holds the desk's row of KASY locked while a station books in the desk's
// reports, so that two stations never make a report of the same desk at
// once (never the same number twice).  The wait is the timed record lock's
// (PRNTR seconds, the question at the end).  A desk that is not in the
// table is not held.  The lock, and the table when it was opened here, go
// with the object.
class DeskHold {
 public:
  explicit DeskHold(std::string_view desk);
  ~DeskHold();
  DeskHold(const DeskHold&) = delete;
  DeskHold& operator=(const DeskHold&) = delete;
  // The row is there and another station kept it past the wait.
  bool refused() const { return refused_; }

 private:
  std::unique_ptr<session::TableScope> scope_;
  uint32_t rec_ = 0;
  bool refused_ = false;
};

// `value` at `rate` converted at rate `system_rate` (exact, 2 decimals);
// empty when the result does not fit a document amount.
std::optional<xb::Amount> in_system_currency(double value, double rate, double system_rate);
// Today's rate of the system currency; 1 when unknown.
double system_rate();
// The rate of `currency` on `date` (1 for "ZLN" and ""); 0 when unknown.
double currency_rate(std::string_view currency, xb::Date date);

// Locks records `recs` of the report table `a` (keeping every other lock
// of this station).  While a lock fails the bottom line counts down from
// PRNTF seconds; at 0 or on Esc the user chooses "Kontynuacja" (wait again)
// or "Rezygnacja" (the next failed attempt gives up).  `name` is "raport"
// or "wyciąg" (CP852).  On giving up the message is "Błąd blokady " + name
// + "ów!" and the locks this call took are released.
bool lock_reports(dbf::WorkArea& a, const std::vector<uint32_t>& recs, const std::string& name,
                  std::string* message);
// Releases the record locks of `recs` (the table closes what is left).
void unlock_all(dbf::WorkArea& a, const std::vector<uint32_t>& recs);

// The reports of desk `desk` after record `rec` in the desk's chain (order 6,
// desk + ODDATY + number), as a snapshot of record numbers; the order is put
// back.  `rec` = 0: every report of the desk from `from` on.
std::vector<uint32_t> reports_after(dbf::WorkArea& a, const std::string& desk, uint32_t rec, xb::Date from = {});

// The payout rate of the current report of `a` (SETRKKURS) and its store.
double payout_rate(dbf::WorkArea& a);
bool store_payout_rate(dbf::WorkArea& a, std::string* message);

}  // namespace biz::cash
