// Cash reports and bank statements (RKASOWY, catalogue 67), cash and bank
// documents (kinds of the cash list in DOKOBROT, 65), payments between two
// documents (DOKZAPLA, 66) and the postings of cash documents (DEKRETY, 69),
// with the cash desks and bank accounts of KASY (58).
//
// A report belongs to one desk (the first three characters of IDENT, the
// other three its number within the year) and starts on ODDATY.  The
// reports of a desk form one chain in date order (order 6, desk + ODDATY +
// number), across years: the opening balance BILANS (BILANSS in the system
// currency) of a report is the closing balance (BILANS + WINIEN - MA) of the
// desk's report before it.  A change of a report's turnover shifts the
// opening balance of every report after it in that chain; it is made only
// while every one of those reports is locked by this station.
//
// Amounts are read and written as exact decimals (the stored digits); a sum
// that a field cannot hold is an error, never a cut number.
//
// The routines work on the tables their callers opened in the work areas of
// the catalogue numbers (the report table, the documents, the payments);
// the cash-desk table is opened for a look-up when it is not open.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "xbase/amount.h"
#include "xbase/value.h"

namespace biz {

inline constexpr int kCashDesks = 58;
inline constexpr int kPaymentRows = 66;
inline constexpr int kCashReports = 67;
inline constexpr int kCashPostings = 69;

// The system currency of the other modules (MOBWALSYST); "ZLN" when the
// variable is not a text or is empty.
std::string MOBWALSYST();

// ---- cash reports ----
// RK1FIND: finds the desk's report that starts on `date` (the first of its
// month when `monthly`) or makes it, and books `value` on `debit` side; every
// later report of the desk gets its opening balance shifted.  The
// system-currency columns take the value at `rate` (the desk currency's rate
// on the date when not a number) converted at today's rate of MOBWALSYST.
// A report held by another station is waited for with the countdown.  False
// with the reason in `message` when a report from the date on is closed, a
// lock is given up, the year has no report number left or a write fails.
// On success `ident` is the report's IDENT and the last record changed is
// current in the report table.
bool RK1FIND(const std::string& desk, xb::Date date, std::string* ident, bool debit, double value, bool monthly,
             const xb::Value& rate = {}, std::string* message = nullptr);
// The same, leaving the report itself locked and current (DOKADD).
bool rk1find_locked(const std::string& desk, xb::Date date, std::string* ident, bool debit, double value,
                    bool monthly, const xb::Value& rate, std::string* message);

// WYRAMODIFY: re-books a changed document in the current report (see
// reports.cpp); the report stays locked on success.  `side` is the debit
// flag (a logical), anything else is refused with a message.
bool WYRAMODIFY(bool statement, const xb::Value& side, xb::Date date, double old_value, double new_value,
                double old_rate, double new_rate, std::string* message, bool closed_allowed);

// MAXMINDOKDATE: {earliest, latest} document date of the current report
// (the earliest starts from its ODDATY); `latest_rec` the record of the
// latest document (0 when none).
std::pair<xb::Date, xb::Date> MAXMINDOKDATE(uint32_t* latest_rec);

struct Turnovers {
  xb::Amount debit, credit, debit_sys, credit_sys;
};
// LICZOBROTY: the current report's turnovers, stored or (recount) summed over
// its documents; `last` the date of its last document.
Turnovers LICZOBROTY(bool recount, xb::Date* last);
// OBROTY: the same with the positions of both tables put back.
Turnovers OBROTY(bool recount, xb::Date* last);

// WALUTAKASY: the currency of the desk (a cash desk, else a bank account)
// and its rate on `date`; false when the desk or the rate is not found.
bool WALUTAKASY(const std::string& desk, xb::Date date, std::string* currency, double* rate);
// SETRKKURS: the payout rate of the current report; SETKURSWYPL stores it.
double SETRKKURS();
bool SETKURSWYPL();

// ---- documents ----
// DOKADD: a cash or bank document from its 18 arguments, booked in its
// report (see documents.cpp).
bool DOKADD(const std::vector<xb::Value>& args);
bool OK_DO_RAP();
std::string UST_FILTR();
bool KAS_STPOZ();

// ---- payments ----
// OK_ZAPL: locks documents `rec1` and `rec2` and the current payment row and
// checks the payment under the locks; the locks stay for DZ_ZAPL when it is
// accepted and are released when it is refused.
bool OK_ZAPL(uint32_t rec1, uint32_t rec2, double amount1, double amount2);
struct PaymentBooking {
  uint32_t rec1 = 0, rec2 = 0;
  double amount1 = 0, amount2 = 0, rate_difference = 0;
  std::optional<std::vector<xb::Value>> accounts;  // RODZOP, KONTO_P, KONTO_4
  xb::Value text;
  int text_mode = 1;
  xb::Value cargo;
};
// DZ_ZAPL: books the payment (checked again under the locks), commits the
// three records and releases their locks.
bool DZ_ZAPL(const PaymentBooking& p);
// UPGR440: visits the payment rows without a rate difference; stores
// nothing.
bool UPGR440();

void register_cash();

}  // namespace biz
