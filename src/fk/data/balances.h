// The balance card KSO: debit ("WN") and credit ("MA") amounts of a month,
// cumulative before a month and the balance through a month, read from the
// current record of the work area of alias KSO; the same quantities as
// callbacks over the current work area; sums over a range of accounts.
//
// The card has thirteen month pairs WN01/MA01 .. WN13/MA13.  A month outside
// 1..13 never becomes a field name: a month's accessor answers 0 for it, and
// the cumulative and balance sums stop at month 13.  Amounts are added
// exactly (stored digits), and come back as numbers with the field's
// decimals.
#pragma once

#include <optional>
#include <string>

#include "xbase/amount.h"
#include "xbase/value.h"

namespace dbf {
class WorkArea;
}

namespace fk {

// The work area of alias KSO, or nullptr when none is open.
dbf::WorkArea* kso_area();

// The amount of field `name` of the current record of `a` (0 when the
// field is missing or holds no number).
xb::Amount amount_field(dbf::WorkArea& a, std::string_view name);
// Month field "WN"/"MA" + two digits; 0 outside 1..13.
xb::Amount month_amount(dbf::WorkArea& a, char side, int month);
// Sum of the side over months first..last (clamped to 1..13).
xb::Amount months_amount(dbf::WorkArea& a, char side, int first, int last);
// BOWN - BOMA + the months 1..n of WN - MA.
xb::Amount balance_amount(dbf::WorkArea& a, int n);

xb::Value amount_value(const xb::Amount& a);

// The current posting month (last two characters of MEMMM), 0 when none.
int current_month();

// KSOMIESWN / KSOMIESMA (n: nothing = the current posting month).
xb::Value KSOMIES(char side, std::optional<int> n);
// KSONARWN / KSONARMA: months 1 .. n-1 (n defaults to 14).
xb::Value KSONAR(char side, std::optional<int> n);
// KSOALLWN / KSOALLMA: BOWN/BOMA + KSONAR.
xb::Value KSOALL(char side, std::optional<int> n);
xb::Value KSOSALDO(std::optional<int> n);

// The callbacks (DAJ_*) as blocks over the current work area; the text of
// each block is its expression.
xb::BlockPtr DAJ_BO(char side);
xb::BlockPtr DAJ_MIES(char side, std::optional<int> n);
xb::BlockPtr DAJ_NAR(char side, int n);
xb::BlockPtr DAJ_SALDO(int n);

// Sum of `block` (called with `n`) over the KSO accounts from `from`
// through those beginning at most `to`, in account order; the KSO record
// and order are put back.
xb::Value SUMYKSO(const std::string& from, const std::string& to, const xb::Value& n, const xb::BlockPtr& block);

// The test screen over KSO.
void TESTSUM();

void register_balances();

}  // namespace fk
