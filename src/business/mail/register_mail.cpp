/*
 * Exposes the mail functions through the routine registry. Each name is bound to a lambda that
 * reads the call's arguments by position with arg, calls the mail function of the same name and
 * wraps the result in a Value.
 */
#include "business/mail/register_mail.h"

#include "business/mail/mail_dialogs.h"
#include "business/mail/mail_params.h"
#include "xbase/args.h"
#include "xbase/routines.h"

namespace biz {
namespace {

using xb::Args;
using xb::arg;
using xb::Value;

// Turns a list of strings into an array Value in the same order; an empty list gives an empty
// array.
Value strings(const std::vector<std::string>& list) {
  Value out = Value::array();
  for (const std::string& s : list) out.items().push_back(Value(s));
  return out;
}

}  // namespace

void register_mail() {
  namespace r = xb::routines;
  // READMAILPARAMS has no result of its own, so the routine answers nil.
  r::define("READMAILPARAMS", [](Args) {
    READMAILPARAMS();
    return Value();
  });
  r::define("WRITEMAILPARAMS", [](Args) { return Value(WRITEMAILPARAMS()); });
  r::define("ZEVAPARSMAIL", [](Args) { return Value(ZEVAPARSMAIL()); });
  r::define("ZEVASENDMAIL", [](Args a) { return Value(ZEVASENDMAIL(arg(a, 0), arg(a, 1), arg(a, 2))); });
  r::define("GETZEVAMAIL", [](Args a) { return GETZEVAMAIL(arg(a, 0)); });
  r::define("SETMAILACTIVE", [](Args a) { return SETMAILACTIVE(arg(a, 0)); });
  r::define("SETSERVEROUT", [](Args a) { return SETSERVEROUT(arg(a, 0)); });
  r::define("SETADRESS", [](Args a) { return SETADRESS(arg(a, 0)); });
  r::define("SETPASSWORD", [](Args a) { return SETPASSWORD(arg(a, 0)); });
  r::define("SETTRACE", [](Args a) { return SETTRACE(arg(a, 0)); });
  r::define("SETPORT", [](Args a) { return SETPORT(arg(a, 0)); });
  r::define("SETOUT", [](Args a) { return SETOUT(arg(a, 0)); });
  r::define("SETSENDTO", [](Args a) { return Value(SETSENDTO(arg(a, 0))); });
  r::define("SETSUBJECT", [](Args a) { return Value(SETSUBJECT(arg(a, 0))); });
  r::define("CODEPASSWD", [](Args a) { return Value(CODEPASSWD(arg(a, 0).str_or())); });
  r::define("DBLCODEPASSWD", [](Args a) { return Value(DBLCODEPASSWD(arg(a, 0).str_or())); });
  // A missing or non-text first argument answers false without calling MOREBODY. Otherwise
  // MOREBODY works on a copy, and the changed text is written back by reference into the caller's
  // first argument only when it answers true.
  r::define("MOREBODY", [](Args a) {
    if (a.empty() || !a[0].is_str()) return Value(false);
    std::string t = a[0].str();
    const bool kept = MOREBODY(t);
    if (kept) xb::set_ref(a, 0, Value(t));
    return Value(kept);
  });
  r::define("GETFILETOSEND", [](Args) { return strings(GETFILETOSEND()); });
  r::define("OPENWWW", [](Args a) { return Value(OPENWWW(arg(a, 0).str_or())); });
  r::define("OPENMAIL", [](Args a) { return Value(OPENMAIL(arg(a, 0).str_or())); });
}

}  // namespace biz
