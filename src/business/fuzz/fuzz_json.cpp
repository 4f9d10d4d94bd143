// libFuzzer target: the JSON reader.  Any text reads to a value or NIL
// without a crash or a read past its end (libFuzzer's input ends where its
// allocation does); what it reads writes back as a text that reads again,
// and the pretty-printer and minifier take any text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "business/json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const xb::Value v = biz::U_FROMJSON(text);
  if (!v.is_nil()) {
    const std::string written = biz::U_TOJSON(v) + " ";
    if (biz::U_FROMJSON(written).is_nil()) std::abort();
  }
  (void)biz::U_JSONPRETTIFY(text, 2);
  (void)biz::U_JSONMINIFY(text);
  return 0;
}
