// The currencies' and account helpers' routines under their names.
#include "business/account/account_text.h"
#include "business/currency/currency.h"
#include "xbase/args.h"
#include "xbase/routines.h"

namespace biz {
namespace {

using xb::Args;
using xb::arg;
using xb::Value;

// Thin wrapper so each table below reads as name plus lambda.
void define(const char* name, xb::RoutineFn fn) { xb::routines::define(name, std::move(fn)); }

// A non-text argument becomes the empty code, which the rate look-ups treat as no currency, with
// rate 1.
std::string code_arg(Args a, size_t i) { return arg(a, i).is_str() ? arg(a, i).str() : std::string(); }

// An array of text values in the order of v.
Value texts(const std::vector<std::string>& v) {
  Value out = Value::array();
  for (const std::string& s : v) out.items().emplace_back(s);
  return out;
}

void define_look_ups() {
  // Argument 0 is by reference and receives the rate, 1 on failure. The code, date and kind
  // follow, and the logical result reports success.
  define("KURSPOBIERZ", [](Args a) {
    double rate = 1;
    const bool ok = KURSPOBIERZ(&rate, code_arg(a, 1), xb::date_arg(a, 2), rate_kind(arg(a, 3)));
    xb::set_ref(a, 0, Value(rate));
    return Value(ok);
  });
  define("FRMKURS", [](Args a) { return Value(FRMKURS(code_arg(a, 0), xb::date_arg(a, 1), rate_kind(arg(a, 2)))); });
  define("FRMNRTBL", [](Args a) { return FRMNRTBL(code_arg(a, 0), xb::date_arg(a, 1)); });
  define("FRMDATETBL", [](Args a) { return FRMDATETBL(code_arg(a, 0), xb::date_arg(a, 1)); });
  // The first three arguments go on as raw values for READKURS to interpret.
  define("READKURS", [](Args a) { return Value(READKURS(arg(a, 0), arg(a, 1), arg(a, 2), xb::date_arg(a, 3))); });
}

void define_conversions() {
  define("VALKURSKURS",
         [](Args a) { return Value(VALKURSKURS(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3), arg(a, 4))); });
  define("KURS_KURS", [](Args a) { return Value(KURS_KURS(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3), arg(a, 4))); });
  // Argument 3 is by reference and receives the converted amount, 0 on failure. The date and kind
  // come after it at 4 and 5.
  define("WALPOLICZ", [](Args a) {
    double result = 0;
    const bool ok = WALPOLICZ(code_arg(a, 0), xb::num_arg(a, 1), code_arg(a, 2), &result, xb::date_arg(a, 4),
                              rate_kind(arg(a, 5)));
    xb::set_ref(a, 3, Value(result));
    return Value(ok);
  });
  // found starts true; argument 3 is by reference and receives whether the print currency's rate
  // was found.
  define("WARTDOKUMENTU", [](Args a) {
    bool found = true;
    const double v = WARTDOKUMENTU(xb::num_arg(a, 0), arg(a, 1), xb::date_arg(a, 2), &found);
    xb::set_ref(a, 3, Value(found));
    return Value(v);
  });
}

void define_currencies() {
  define("WALDOKUMENTU", [](Args a) { return Value(WALDOKUMENTU(xb::date_arg(a, 0))); });
  define("WALDOMYSLNA", [](Args) { return Value(WALDOMYSLNA()); });
  define("WALWYDRUKU", [](Args a) { return Value(WALWYDRUKU(arg(a, 0))); });
  define("DISPWALWYDRUKU", [](Args) {
    DISPWALWYDRUKU();
    return Value();
  });
  define("NAZWAWALUTY", [](Args a) { return Value(NAZWAWALUTY(code_arg(a, 0))); });
  define("GETEUROP", [](Args a) { return Value(GETEUROP(code_arg(a, 0))); });
  // Answers a three-item array: display texts, codes, then the position.
  define("WALUTYLISTA", [](Args a) {
    const CurrencyList l = WALUTYLISTA(arg(a, 0), xb::bool_arg(a, 1));
    return Value::array({texts(l.texts), texts(l.codes), Value(l.position)});
  });
  define("FORM_SLOWNIE", [](Args a) { return Value(FORM_SLOWNIE(arg(a, 0), arg(a, 1), arg(a, 2))); });
  define("SPRAWDZJ", [](Args a) { return Value(SPRAWDZJ(arg(a, 0))); });
}

void define_accounts() {
  // Answers a two-item array of the account and the rest of the text.
  define("SEEKACCOUNT", [](Args a) {
    const AccountSplit s = SEEKACCOUNT(code_arg(a, 0));
    return Value::array({Value(s.account), Value(s.rest)});
  });
  define("ISNECHAR", [](Args a) { return Value(ISNECHAR(arg(a, 0))); });
}

}  // namespace

// Defines all four groups of routines above.
void register_currency() {
  define_look_ups();
  define_conversions();
  define_currencies();
  define_accounts();
}

}  // namespace biz
