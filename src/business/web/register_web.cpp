#include "business/web/register_web.h"

#include "business/web/web_text.h"
#include "business/web/zevacurl.h"
#include "xbase/args.h"
#include "xbase/routines.h"

namespace biz::web {

void register_web() {
  namespace r = xb::routines;
  using xb::arg;
  using xb::Args;
  using xb::Value;
  r::define("WRITERESP", [](Args a) {
    if (!arg(a, 0).is_str() || !arg(a, 1).is_str()) return Value(false);
    return Value(WRITERESP(arg(a, 0).str(), arg(a, 1).str()));
  });
  r::define("ISNOTEMPTYCHAR", [](Args a) { return Value(ISNOTEMPTYCHAR(arg(a, 0))); });
  r::define("CURL_PROGRESSBAR", [](Args a) {
    CURL_PROGRESSBAR(arg(a, 0).num_or(0), arg(a, 1).num_or(0));
    return Value(0);
  });
}

}  // namespace biz::web
