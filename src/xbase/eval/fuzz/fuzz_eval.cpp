// libFuzzer target for the expression compiler.
//
// Every input is compiled in normal and in restricted mode (no input may
// crash the compiler or make it loop).  Texts that compile in restricted
// mode (so call only the whitelisted functions) are also evaluated against a
// one-record table, so operators, field reads, comparisons and the text
// functions run on arbitrary shapes and counts (the dictionary holds long
// numbers): no input may exhaust memory or run long; errors they raise end
// in `guarded`.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "xbase/builtins.h"
#include "xbase/dates.h"
#include "xbase/error.h"
#include "xbase/eval/eval_builtins.h"
#include "xbase/eval/expr.h"
#include "xbase/eval/memory_source.h"

namespace {

using namespace xb::eval;

struct World {
  MemoryTable table{"T", {{"A", 'C', 10, 0}, {"N", 'N', 8, 2}, {"D", 'D', 8, 0}, {"L", 'L', 1, 0}}};
  MemoryContext ctx;
  World() {
    xb::register_builtins();
    register_eval_builtins();
    table.append({xb::Value("abc"), xb::Value::num(12.5, 8, 2), xb::Value(xb::make_date(2024, 5, 17)),
                  xb::Value(true)});
    ctx.use(1, &table);
    set_eval_context(&ctx);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Only a crash is a finding: what the text compiles or evaluates to is
  // not looked at.
  (void)compile(text);
  CompileOptions restricted;
  restricted.restricted = true;
  CompileResult r = compile(text, restricted);
  if (r.ok()) {
    (void)xb::guarded([&] { (void)r.expr->eval(); });
  }
  return 0;
}
