// Rate look-ups over the rate table and the conversions built on them.
#include <cmath>

#include "business/currency/currency.h"
#include "business/currency/rate_table.h"
#include "business/currency/table_use.h"
#include "frame/amounts.h"
#include "session/table_scope.h"
#include "tables/areas.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/error.h"
#include "xbase/eval/eval_builtins.h"
#include "xbase/strfun.h"

namespace biz {

namespace rates {

// Keeps at most the first three characters and pads with blanks to three, so "EU" becomes "EU "
// and "EURO" becomes "EUR", matching the WALUTA field.
std::string code3(std::string_view code) { return xb::padr(code.substr(0, std::min<size_t>(code.size(), 3)), 3); }

// The date's DTOS digits pass through descend, so within one code later dates sort first. A soft
// seek on code plus date then lands on the newest rate on or before the date.
std::string code_date_key(std::string_view code, xb::Date date) {
  return code3(code) + xb::eval::descend(xb::Value(xb::dtos(date))).str();
}

// The order is set first because the seek runs on the active order. The soft seek stops at the
// next key when there is no exact one; eof means no key at or after it. WALUTA is compared because
// that next key may belong to another currency.
bool seek_valid(dbf::WorkArea& a, std::string_view code, xb::Date date) {
  if (!a.set_order(kCodeDateOrder).is_ok()) return false;
  if (!a.seek(xb::Value(code_date_key(code, date)), true).is_ok() || a.eof()) return false;
  return session::field_text(a, "WALUTA") == code3(code);
}

// Here the seek must be exact, with its third argument asking for the last key of the prefix. The
// WALUTA check guards the same way as in seek_valid.
bool seek_oldest(dbf::WorkArea& a, std::string_view code) {
  if (!a.set_order(kCodeDateOrder).is_ok()) return false;
  if (!a.seek(xb::Value(code3(code)), false, true).is_ok() || !a.found()) return false;
  return session::field_text(a, "WALUTA") == code3(code);
}

// For example, KURS_SRED 412.3456 with JEDNOSTKA 100 gives 4.123456. A unit of 1 returns the field
// unrounded.
double rate_per_unit(dbf::WorkArea& a, int kind) {
  static constexpr const char* kFields[] = {"KURS_SRED", "KURS_SPRZE", "KURS_ZAKUP"};
  const double rate = session::field_num(a, kFields[kind]);
  const double unit = session::field_num(a, "JEDNOSTKA");
  if (unit == 1) return rate;
  if (unit == 0) return 0;  // a division by zero gives 0
  return frame::XROUND(rate / unit, 8).num();
}

}  // namespace rates

namespace {

// Matches the kFields order in rate_per_unit.
int kind_index(RateKind k) { return k == RateKind::Average ? 0 : k == RateKind::Selling ? 1 : 2; }

// The rates of the two zloty currencies and of no currency, which need no
// table.
std::optional<double> zloty_rate(std::string_view code) {
  // The code is trimmed first, so an all-blank code gets rate 1. Any other code yields nothing and
  // goes to the table.
  const std::string_view c = xb::alltrim(code);
  if (c.empty() || c == "ZLN") return 1.0;
  if (c == "ZLS") return 0.0001;
  return std::nullopt;
}

xb::Date or_today(xb::Date d) { return d.empty() ? xb::today() : d; }

// The rate table for the length of a look-up.
struct RateScope : TableUse {
  // Each look-up holds one on the stack, so the table and the caller's area are put back when it
  // goes out of scope.
  RateScope() : TableUse(kRateTable, "HP") {}
};

}  // namespace

// NIL, numbers and text all mean average; only a logical picks selling or buying.
RateKind rate_kind(const xb::Value& v) {
  if (!v.is_bool()) return RateKind::Average;
  return v.boolean() ? RateKind::Selling : RateKind::Buying;
}

// rate is 1 before anything can fail, so a false return leaves 1 behind. Zloty codes skip the
// table and the date.
bool KURSPOBIERZ(double* rate, std::string_view code, xb::Date date, RateKind kind) {
  *rate = 1.0;
  if (std::optional<double> z = zloty_rate(code)) {
    *rate = *z;
    return true;
  }
  date = or_today(date);
  RateScope scope;
  if (!scope.ok()) return false;
  dbf::WorkArea& a = scope.area();
  bool found = rates::seek_valid(a, code, date);
  // The missing-rate dialog runs only when the first seek fails, and the seek is retried only when
  // it reports true.
  if (!found && ask_missing_rate(code, date)) found = rates::seek_valid(a, code, date);
  if (!found) return false;
  *rate = rates::rate_per_unit(a, kind_index(kind));
  return true;
}

// Same look-up without the dialog: 0 instead of a failure flag.
double FRMKURS(std::string_view code, xb::Date date, RateKind kind) {
  if (std::optional<double> z = zloty_rate(code)) return *z;
  RateScope scope;
  if (!scope.ok()) return 0;
  dbf::WorkArea& a = scope.area();
  return rates::seek_valid(a, code, or_today(date)) ? rates::rate_per_unit(a, kind_index(kind)) : 0;
}

namespace {

// NIL when the table cannot be opened, no valid rate exists, or the field cannot be read.
xb::Value valid_field(std::string_view code, xb::Date date, const char* field) {
  RateScope scope;
  if (!scope.ok()) return {};
  dbf::WorkArea& a = scope.area();
  if (!rates::seek_valid(a, code, or_today(date))) return {};
  xb::Value v;
  if (!a.get(field, v).is_ok()) return {};
  return v;
}

// An exact decimal of a number argument (NIL and other types count as 1),
// at most 8 decimals, trailing zeros dropped so products stay small.
xb::Amount decimal_of(const xb::Value& v) {
  // NIL counts as 1, so a missing unit divides by nothing. For example, 4.125 rounds to units
  // 412500000 at scale 8 and loses its zeros down to 4125 at scale 3.
  if (!v.is_num()) return xb::Amount::from_units(1, 0);
  xb::Amount a = xb::Amount::round_from(v.num(), 8);
  __int128 u = a.units();
  int s = a.scale();
  while (s > 0 && u % 10 == 0) {
    u /= 10;
    --s;
  }
  return xb::Amount::from_units(u, s);
}

// The exponents used below stay at 24 or less, well inside __int128.
__int128 pow10(int n) {
  __int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// True when the product fits in __int128.
bool mul(__int128 a, __int128 b, __int128* out) { return !__builtin_mul_overflow(a, b, out); }

// The largest document amount in hundredths: N17.2 holds 14 integer digits
// (13 with a minus sign).
constexpr __int128 kMaxPositive = __int128(10'000'000'000'000'000LL);  // 10^16 hundredths
constexpr __int128 kMaxNegative = __int128(1'000'000'000'000'000LL);   // 10^15 hundredths

}  // namespace

// Both read a field of the same record seek_valid reaches, NIL when there is none.
xb::Value FRMNRTBL(std::string_view code, xb::Date date) { return valid_field(code, date, "TABELA_KUR"); }
xb::Value FRMDATETBL(std::string_view code, xb::Date date) { return valid_field(code, date, "DATA"); }

// Floating-point version. For example, amount 100 at source rate 4 per 1 and target rate 400 per
// 100 gives per_tgt 4 and result 100.
double VALKURSKURS(const xb::Value& amount, const xb::Value& src_rate, const xb::Value& tgt_rate,
                   const xb::Value& src_unit, const xb::Value& tgt_unit) {
  auto n = [](const xb::Value& v) { return v.is_num() ? v.num() : 1.0; };
  const double su = n(src_unit), tu = n(tgt_unit);
  const double per_src = su == 0 ? 0 : n(src_rate) / su;
  const double per_tgt = tu == 0 ? 0 : n(tgt_rate) / tu;
  return per_tgt == 0 ? 0 : n(amount) * per_src / per_tgt;
}

// For example, 100 at 4.5 into a target rate of 4 gives num 4500·10² = 450000 and den 4·10¹ = 40.
// q is then 11250 hundredths, that is 112.50.
std::optional<xb::Amount> convert_exact(const xb::Value& amount, const xb::Value& src_rate,
                                        const xb::Value& tgt_rate, const xb::Value& src_unit,
                                        const xb::Value& tgt_unit) {
  const xb::Amount a = decimal_of(amount), rs = decimal_of(src_rate), rt = decimal_of(tgt_rate);
  const xb::Amount us = decimal_of(src_unit), ut = decimal_of(tgt_unit);
  // amount × (rs ÷ us) ÷ (rt ÷ ut) = a·rs·ut ÷ (us·rt), in hundredths.
  if (us.is_zero() || rt.is_zero() || ut.is_zero()) return xb::Amount::from_units(0, 2);
  __int128 num = 0, den = 0;
  // Any overflowing product gives nullopt, which is reported like a result too wide for the field.
  if (!mul(a.units(), rs.units(), &num) || !mul(num, ut.units(), &num) ||
      !mul(num, pow10(us.scale() + rt.scale() + 2), &num))
    return std::nullopt;
  if (!mul(us.units(), rt.units(), &den) || !mul(den, pow10(a.scale() + rs.scale() + ut.scale()), &den))
    return std::nullopt;
  // The sign is kept apart so that rounding works on magnitudes, giving half away from zero on
  // both sides.
  const bool negative = (num < 0) != (den < 0);
  const __int128 n = num < 0 ? -num : num, d = den < 0 ? -den : den;
  __int128 q = n / d;
  if ((n % d) * 2 >= d) ++q;  // half away from zero
  // q is in hundredths; the negative limit is ten times smaller because the minus sign takes a
  // digit.
  if (q >= (negative ? kMaxNegative : kMaxPositive)) return std::nullopt;
  return xb::Amount::from_units(negative ? -q : q, 2);
}

// When the exact result is missing, a data-width error is raised that a handler may substitute;
// its number, or 0, becomes the result.
double KURS_KURS(const xb::Value& amount, const xb::Value& src_rate, const xb::Value& tgt_rate,
                 const xb::Value& src_unit, const xb::Value& tgt_unit) {
  std::optional<xb::Amount> r = convert_exact(amount, src_rate, tgt_rate, src_unit, tgt_unit);
  if (r) return r->to_double();
  xb::Error e;
  e.gen_code = xb::kGenDataWidth;
  e.operation = "KURS_KURS";
  e.description = xb::pl("Przeliczona kwota nie mieści się w polu kwoty dokumentu");
  e.can_substitute = true;
  return xb::raise_or_break(std::move(e)).num_or(0);
}

bool WALPOLICZ(std::string_view from, double amount, std::string_view to, double* result, xb::Date date,
               RateKind kind) {
  *result = 0;
  // Codes equal after trimming return the amount unchanged, without checking that the currency
  // exists.
  if (xb::alltrim(from) == xb::alltrim(to)) {
    *result = amount;
    return true;
  }
  for (std::string_view code : {from, to})
    if (!zloty_rate(code) && !currency_known(code)) return false;
  date = or_today(date);
  double src = 1, tgt = 1;
  // Both rates use the same date and kind, and each look-up may open the missing-rate dialog. The
  // units passed on are NIL because the rates are already per unit.
  if (!KURSPOBIERZ(&src, from, date, kind) || !KURSPOBIERZ(&tgt, to, date, kind)) return false;
  *result = KURS_KURS(xb::Value(amount), xb::Value(src), xb::Value(tgt), xb::Value(), xb::Value());
  return true;
}

// amount × doc_rate ÷ the average rate of the print currency on the date. When that rate is
// missing the divisor is 1 and found is false.
double WARTDOKUMENTU(double amount, const xb::Value& doc_rate, xb::Date date, bool* found) {
  double rate = 1;
  *found = KURSPOBIERZ(&rate, WALWYDRUKU(), or_today(date), RateKind::Average);
  if (!*found) rate = 1;
  return KURS_KURS(xb::Value(amount), doc_rate, xb::Value(rate), xb::Value(), xb::Value());
}

}  // namespace biz
