/*
 * Registers the web routines under their names in xb::routines so that scripts can call them. Each
 * lambda reads its arguments from Args, calls the matching C++ function and wraps the result in a
 * Value. register_web defines the general routines and then calls register_soap for the register,
 * VIES and CEIDG calls.
 */
#include "business/web/register_web.h"

#include "business/web/bir.h"
#include "business/web/soap_clients.h"
#include "business/web/soap_requests.h"
#include "business/web/web_settings.h"
#include "business/web/web_text.h"
#include "business/web/zevacurl.h"
#include "xbase/args.h"
#include "xbase/routines.h"

namespace biz::web {
namespace {

using xb::arg;
using xb::Args;
using xb::Value;

// Argument i as text, using str_or()'s default when it is not a string.
std::string text(Args a, size_t i) { return arg(a, i).str_or(); }

// The company register's endpoint in use (production while GUSLOG is set).
std::string bir_to() {
  // bir_user_key sets the environment flag, and the key it returns is dropped.
  bool production = false;
  (void)bir_user_key(&production);  // only which environment is in use matters here
  // When the endpoint setting is missing, the result is "".
  return endpoint(production ? kBirUrl : kBirTestUrl).value_or("");
}

void register_soap() {
  namespace r = xb::routines;
  r::define("SETWERYNIP", [](Args a) { return Value(SETWERYNIP(text(a, 0))); });
  r::define("SETVIES", [](Args a) { return Value(SETVIES(text(a, 0), text(a, 1))); });
  // bir_to is evaluated at each call, so a change of GUSLOG applies to the next request.
  r::define("SETZALOGUJ", [](Args a) { return Value(SETZALOGUJ(text(a, 0), bir_to())); });
  r::define("SETWYLOGUJ", [](Args a) { return Value(SETWYLOGUJ(text(a, 0), bir_to())); });
  r::define("SETDANESZUKAJ", [](Args a) { return Value(SETDANESZUKAJ(text(a, 0), bir_to())); });
  r::define("SETPELNYRAPORT", [](Args a) { return Value(SETPELNYRAPORT(text(a, 0), text(a, 1), bir_to())); });
  r::define("SETGETVALUE", [](Args a) { return Value(SETGETVALUE(text(a, 0), bir_to())); });
  r::define("SETCEIDG", [](Args a) { return Value(SETCEIDG(text(a, 0), text(a, 1))); });
  r::define("VERYNIP", [](Args a) {
    std::string message;
    // Argument 1 is an output by reference, written only when the code returned is not nil.
    const Value code = VERYNIP(text(a, 0), &message, xb::bool_arg(a, 2), xb::int_arg(a, 3, 0));
    if (!code.is_nil()) xb::set_ref(a, 1, Value(message));
    return code;
  });
  r::define("VERYVIESAPI", [](Args a) {
    std::string answer;
    const bool valid = VERYVIESAPI(text(a, 0), &answer, xb::bool_arg(a, 2));
    // The answer goes back through argument 1 only when it is non-empty.
    if (!answer.empty()) xb::set_ref(a, 1, Value(answer));
    return Value(valid);
  });
  r::define("GETFROMBIR", [](Args a) { return GETFROMBIR(text(a, 0), xb::bool_arg(a, 1)); });
  r::define("GETFROMCEIDG", [](Args a) { return GETFROMCEIDG(text(a, 0), xb::bool_arg(a, 1)); });
}

}  // namespace

void register_web() {
  namespace r = xb::routines;
  r::define("WRITERESP", [](Args a) {
    // Arguments that are not strings answer false without calling WRITERESP.
    if (!arg(a, 0).is_str() || !arg(a, 1).is_str()) return Value(false);
    return Value(WRITERESP(arg(a, 0).str(), arg(a, 1).str()));
  });
  r::define("ISNOTEMPTYCHAR", [](Args a) { return Value(ISNOTEMPTYCHAR(arg(a, 0))); });
  r::define("CURL_PROGRESSBAR", [](Args a) {
    // Arguments that are not numbers count as 0.
    CURL_PROGRESSBAR(arg(a, 0).num_or(0), arg(a, 1).num_or(0));
    return Value(0);
  });
  register_soap();
}

}  // namespace biz::web
