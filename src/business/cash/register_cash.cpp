// The cash reports', cash documents' and payments' routines under their
// names; results given by reference go back through the arguments.
#include "business/cash/cash.h"
#include "xbase/args.h"
#include "xbase/routines.h"

namespace biz {
namespace {

using xb::Args;
using xb::arg;
using xb::Value;
using xb::routines::define;

// A missing or non-numeric argument reads as 0.
double cash_number(Args a, size_t i) { return arg(a, i).num_or(0); }
// Only a positive number gives a record, truncated (3.7 gives 3); anything else gives 0, which the
// payment routines take as no document on that side.
uint32_t record_of(Args a, size_t i) {
  return arg(a, i).is_num() && arg(a, i).num() > 0 ? uint32_t(arg(a, i).num()) : 0;
}

// Four numbers in the order: debit, credit, then debit and credit in the system currency.
Value turnovers(const Turnovers& t) {
  return Value::array({Value(t.debit.to_double()), Value(t.credit.to_double()), Value(t.debit_sys.to_double()),
                       Value(t.credit_sys.to_double())});
}

void define_cash_reports() {
  define("RK1FIND", [](Args a) {
    std::string ident;
    // Argument 2 is by reference and is set only when the look-up succeeds.
    const bool ok = RK1FIND(xb::str_arg(a, 0), xb::date_arg(a, 1), &ident, xb::bool_arg(a, 3, true), cash_number(a, 4),
                            xb::bool_arg(a, 5, false));
    if (ok) xb::set_ref(a, 2, Value(ident));
    return Value(ok);
  });
  define("WYRAMODIFY", [](Args a) {
    std::string message;
    const bool ok = WYRAMODIFY(xb::bool_arg(a, 0, false), arg(a, 1), xb::date_arg(a, 2), cash_number(a, 3),
                               cash_number(a, 4), cash_number(a, 5), cash_number(a, 6), &message,
                               xb::bool_arg(a, 8, false));
    // The message is set back even on success, when it may be empty.
    xb::set_ref(a, 7, Value(message));
    return Value(ok);
  });
  define("MAXMINDOKDATE", [](Args a) {
    uint32_t rec = 0;
    const auto [earliest, latest] = MAXMINDOKDATE(&rec);
    // Argument 0 gets the record of the report's latest document, or 0 when the report has none.
    xb::set_ref(a, 0, Value(double(rec)));
    return Value::array({Value(earliest), Value(latest)});
  });
  define("LICZOBROTY", [](Args a) {
    xb::Date last;
    // Argument 0 is not read: recount is argument 1, and the last date goes back through argument
    // 2.
    const Value out = turnovers(LICZOBROTY(xb::bool_arg(a, 1, false), &last));
    xb::set_ref(a, 2, Value(last));
    return out;
  });
  define("OBROTY", [](Args a) {
    xb::Date last;
    const Value out = turnovers(OBROTY(xb::bool_arg(a, 1, false), &last));
    xb::set_ref(a, 2, Value(last));
    return out;
  });
  define("WALUTAKASY", [](Args a) {
    std::string currency;
    double rate = 0;
    const bool ok = WALUTAKASY(xb::str_arg(a, 0), xb::date_arg(a, 1), &currency, &rate);
    // Both are set back even on failure; the result is true only for a known rate above 0.
    xb::set_ref(a, 2, Value(currency));
    xb::set_ref(a, 3, Value(rate));
    return Value(ok);
  });
  define("SETRKKURS", [](Args) { return Value(SETRKKURS()); });
  define("SETKURSWYPL", [](Args) { return Value(SETKURSWYPL()); });
}

void define_cash_documents() {
  define("DOKADD", [](Args a) {
    std::vector<Value> v;
    // Every argument is passed on in place, because DOKADD reads them by position (3 the date, 12
    // the report number).
    for (size_t i = 0; i < a.size(); ++i) v.push_back(arg(a, i));
    return Value(DOKADD(v));
  });
  define("OK_DO_RAP", [](Args) { return Value(OK_DO_RAP()); });
  define("UST_FILTR", [](Args) { return Value(UST_FILTR()); });
  define("KAS_STPOZ", [](Args) { return Value(KAS_STPOZ()); });
  define("OK_ZAPL", [](Args a) {
    return Value(OK_ZAPL(record_of(a, 0), record_of(a, 1), cash_number(a, 2), cash_number(a, 3)));
  });
  define("DZ_ZAPL", [](Args a) {
    PaymentBooking b;
    b.rec1 = record_of(a, 0);
    b.rec2 = record_of(a, 1);
    b.amount1 = cash_number(a, 2);
    b.amount2 = cash_number(a, 3);
    b.rate_difference = cash_number(a, 4);
    // Only an array is taken; its first three items go to RODZOP, KONTO_P and KONTO_4.
    if (arg(a, 5).is_array()) b.accounts = arg(a, 5).items();
    b.text = arg(a, 6);
    // Mode 1 writes the text only into an empty TRESC, 2 always writes it, and 3 asks first.
    b.text_mode = xb::int_arg(a, 7, 1);
    b.cargo = arg(a, 8);
    return Value(DZ_ZAPL(b));
  });
  define("UPGR440", [](Args) { return Value(UPGR440()); });
}

}  // namespace

void register_cash() {
  define_cash_reports();
  define_cash_documents();
}

}  // namespace biz
