/*
 * Fills the routine registry for the whole business layer. The JSON and amount-in-words routines
 * are defined here, and every other module's registrar is called in turn from one register_once
 * block.
 */
#include "business/register_business.h"

#include "business/bank/formats/second_group/part2_writers.h"
#include "business/bank/forms_export/forms_export.h"
#include "business/bank/register_bank.h"
#include "business/cash/cash.h"
#include "business/currency/currency.h"
#include "business/json/json.h"
#include "business/mail/register_mail.h"
#include "business/settlement/settlement.h"
#include "business/transfer_editor/register_transfer_editor.h"
#include "business/web/register_web.h"
#include "business/web/register_web_b.h"
#include "business/words/amount_words.h"
#include "xbase/args.h"
#include "xbase/routines.h"

namespace biz {

namespace {

using xb::Args;
using xb::arg;
using xb::Value;

// Shorthand that hands a routine to xb::routines::define under the given name.
void define(const char* name, xb::RoutineFn fn) { xb::routines::define(name, std::move(fn)); }

// A text argument, or nothing: the routines answer an empty result for
// anything else.
const std::string* text_arg(Args a, size_t i) { return arg(a, i).is_str() ? &arg(a, i).str() : nullptr; }

// The JSON routines check their first argument with text_arg. A non-text value gives nil from
// U_FROMJSON and U_READJSONFILE and an empty string from the three text-to-text routines, so those
// JSON functions are only called with text.
void register_json() {
  define("U_FROMJSON", [](Args a) -> Value {
    const std::string* t = text_arg(a, 0);
    return t ? U_FROMJSON(*t) : Value();
  });
  define("U_TOJSON", [](Args a) { return Value(U_TOJSON(arg(a, 0))); });
  define("U_ESCPJSONSTR", [](Args a) {
    const std::string* t = text_arg(a, 0);
    return Value(t ? U_ESCPJSONSTR(*t) : std::string());
  });
  define("U_JSONPRETTIFY", [](Args a) {
    const std::string* t = text_arg(a, 0);
    // The second argument goes to U_JSONPRETTIFY through int_arg with a default of 0.
    return Value(t ? U_JSONPRETTIFY(*t, xb::int_arg(a, 1, 0)) : std::string());
  });
  define("U_JSONMINIFY", [](Args a) {
    const std::string* t = text_arg(a, 0);
    return Value(t ? U_JSONMINIFY(*t) : std::string());
  });
  define("U_READJSONFILE", [](Args a) -> Value {
    const std::string* t = text_arg(a, 0);
    // The second argument goes through bool_arg with a default of true.
    return t ? U_READJSONFILE(*t, xb::bool_arg(a, 1, true)) : Value();
  });
}

void register_words() {
  define("SLOWNIE", [](Args a) { return Value(SLOWNIE(arg(a, 0))); });
  // TRANSFDEC takes the raw first argument, the second as text through str_arg, and the third
  // through bool_arg with no explicit default.
  define("TRANSFDEC", [](Args a) { return Value(TRANSFDEC(arg(a, 0), xb::str_arg(a, 1), xb::bool_arg(a, 2))); });
}

}  // namespace

void register_business() {
  xb::routines::register_once([] {
    register_json();
    register_words();
    register_currency();
    bank::register_bank();
    register_mail();
    register_settlement();
    web::register_web();
    register_cash();
    web::register_web_b();
    bank::forms::register_forms_export();
    bank::register_formats_part2();
    transfer::register_transfer_editor();
  });
}

}  // namespace biz
