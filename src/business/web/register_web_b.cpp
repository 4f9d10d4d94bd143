/*
 * Binds script-callable routine names to the flat-file, white-list and online-shop functions. Each
 * lambda takes the caller's argument list, reads positional arguments through arg, bool_arg,
 * int_arg or str_arg, and hands the result back as a Value. register_web_b runs the three groups;
 * any name it defines is callable only after that call.
 */
#include "business/web/register_web_b.h"

#include "business/web/flat_file.h"
#include "business/web/shop.h"
#include "business/web/white_list.h"
#include "xbase/args.h"
#include "xbase/routines.h"

namespace biz::web {

namespace {

using xb::Args;
using xb::arg;
using xb::Value;

// The RoutineFn is moved into the registry, so each lambda is stored once per name.
void define(const char* name, xb::RoutineFn fn) { xb::routines::define(name, std::move(fn)); }

void register_flat_file() {
  define("PREPAREPP", [](Args a) { return Value(PREPAREPP(arg(a, 0))); });
  define("VERYPP", [](Args a) { return VERYPP(arg(a, 0), arg(a, 1), arg(a, 2)); });
  define("PREPDIRPP", [](Args a) { return Value(PREPDIRPP(arg(a, 0))); });
}

void register_white_list() {
  define("GETFROMBL", [](Args a) { return GETFROMBL(arg(a, 0), arg(a, 1)); });
  define("GETRFROMBL", [](Args a) { return GETRFROMBL(arg(a, 0), arg(a, 1)); });
  define("GETPP", [](Args a) { return Value(GETPP(arg(a, 0))); });
}

void register_shop() {
  // Argument 1 is read as a flag and argument 2 as the request kind, 1 client or 2 order, which
  // GetIdo::New checks.
  define("GETIDOSELL", [](Args a) { return GETIDOSELL(arg(a, 0), xb::bool_arg(a, 1), xb::int_arg(a, 2)); });
  define("GETIDOORDER", [](Args a) { return GETIDOORDER(arg(a, 0), xb::bool_arg(a, 1)); });
  define("GETIDOCLIENT", [](Args a) { return GETIDOCLIENT(arg(a, 0), xb::bool_arg(a, 1)); });
  // The request builders take plain strings, so their text is wrapped in a Value for the caller.
  define("SETIDOCLIENT", [](Args a) {
    return Value(SETIDOCLIENT(xb::str_arg(a, 0), xb::str_arg(a, 1), xb::str_arg(a, 2)));
  });
  define("SETIDOORDER", [](Args a) {
    return Value(SETIDOORDER(xb::str_arg(a, 0), xb::str_arg(a, 1), xb::str_arg(a, 2)));
  });
}

}  // namespace

void register_web_b() {
  register_flat_file();
  register_white_list();
  register_shop();
}

}  // namespace biz::web
