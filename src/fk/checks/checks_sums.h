// The debit/credit sum checks of the FK tables behind "1 Kontrola strony
// WN i MA": the balance card KSO (K_STR1), the monthly turnovers OBRMC
// (K_STR2) and the annual turnovers OBRROCZ month by month (K_STR3, with
// its print DRWYN_ROCZ/ORLINE and its screen WYS_OR).
//
// Each check reads its table once in record order (checks_scan.h), leaves
// out the accounts whose longest prefix in the chart is off-balance, adds
// amounts exactly and compares them rounded to 2 decimals.  The verdict
// texts are the checks' own; the sums and verdicts are also answered to C++
// callers (the demo-books test and the benchmark) by the *_sums functions.
//
// A walk stopped by Esc ends K_STR1 and K_STR2 without a result.  K_STR3
// walks OBRROCZ in the order of its index (account, month, document): the
// first record in that order whose month is outside 1-14 stops the walk,
// whatever the physical order; the check shows that record and reports
// the sums of the records before it in that order, with their verdict and
// the stop message under it.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "fk/checks/checks_scan.h"
#include "xbase/amount.h"
#include "xbase/value.h"

namespace rpt {
class NPrint;
}

namespace fk {

class ChartKinds;

namespace checks {

// Between chunks: the account of the last record read; false stops.
using Progress = std::function<bool(std::string_view account)>;

struct CardSums {
  xb::Amount bo_wn, bo_ma, month_wn, month_ma, cum_wn, cum_ma;
  Unreadable unreadable;  // records with an amount that is no number
};
// K_STR1's sums of the KSO open in `kso` for posting month `month`.
ScanOutcome card_sums(dbf::WorkArea& kso, const ChartKinds& chart, int month, CardSums* out,
                      const Progress& progress = {});
// "Sumy w KSO są POPRAWNE." or "BŁĘDNE DANE: " + the failing sums + "."; the
// unreadable-amount message when a summed record had one.
std::string card_verdict(const CardSums& s);
// The message box text of K_STR1.
std::string card_box(const CardSums& s);

struct SideSums {
  xb::Amount wn, ma;
  Unreadable unreadable;  // records with an amount that is no number
};
// K_STR2's sums: sides "W" and "M" of every balance account.
ScanOutcome turnover_sums(dbf::WorkArea& t, const ChartKinds& chart, SideSums* out, const Progress& progress = {});
std::string turnover_verdict(const SideSums& s);
std::string turnover_box(const SideSums& s);

constexpr int kYearMonths = 14;
struct YearSums {
  std::array<SideSums, kYearMonths> month;  // posting months 1..14 at 0..13
  uint32_t bad_record = 0;                  // the first record in key order with a month outside 1-14 (0: none)
  Unreadable unreadable;                    // summed records with an amount that is no number
};
// K_STR3's sums by month of MM of the records before the first record, in
// the order of the index KONTO+MM+NRDOW (equal keys by record number),
// whose month is outside 1-14; all of them when there is none.  Read in
// blocks; a second pass only when such a record exists.
ScanOutcome year_sums(dbf::WorkArea& t, const ChartKinds& chart, YearSums* out, const Progress& progress = {});
// "OBROTY POPRAWNE." / "OBROTY NIEPOPRAWNE- SĄ SALDA NIEZEROWE." over the
// sums summed (the unreadable-amount message when one was met).
std::string year_verdict(const YearSums& s);
std::string bad_month_message(uint32_t recno);

// A month row of K_STR3's result as the runtime sees it: {debit, credit}.
xb::Value year_rows(const YearSums& s);

}  // namespace checks

void K_STR1();
void K_STR2();
void K_STR3();
// The screen and the print of K_STR3's month rows ({debit, credit} x 14).
// `stop`: the message of a record that stopped the walk, shown under the
// verdict.
void WYS_OR(const xb::Value& rows, std::string_view verdict, std::string_view heading,
            std::string_view stop = {});
void DRWYN_ROCZ(const xb::Value& rows, std::string_view verdict, std::string_view stop = {});
// One line of that print: a month row, or the closing lines (totals and
// verdict) when `row` is null; CARGO holds {verdict, debit, credit}.
void ORLINE(rpt::NPrint& report, const xb::Value* row);

void register_checks_sums();

}  // namespace fk
