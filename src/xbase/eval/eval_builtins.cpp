/*
 * Implements DESCEND and TYPE and registers them in the routine registry, together with an EVAL
 * hook. DESCEND reverses order per value type, using for texts a byte table built once from the
 * PL852 collation weights. TYPE compiles a text twice and evaluates it only when the text calls
 * nothing outside the pure whitelist.
 */
#include "xbase/eval/eval_builtins.h"

#include <array>

#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/error.h"
#include "xbase/eval/expr.h"
#include "xbase/routines.h"

namespace xb::eval {
namespace {

constexpr int32_t kDescendDateBase = 5231808;

// byte -> the byte whose weight is 255 minus the byte's weight.
const std::array<uint8_t, 256>& descend_table() {
  // Built once on first use: by_weight maps each weight back to its byte, then each byte maps to
  // the byte with the mirrored weight, so a byte of weight 10 maps to the byte of weight 245.
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> by_weight{};
    for (int b = 0; b < 256; ++b) by_weight[pl_weight(uint8_t(b))] = uint8_t(b);
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[size_t(b)] = by_weight[255 - pl_weight(uint8_t(b))];
    return t;
  }();
  return table;
}

Value arg_error(const char* fn, const Value& v) {
  Error e;
  e.gen_code = kGenArg;
  e.subsystem = "BASE";
  e.description = pl("Błąd argumentu");
  e.operation = fn;
  e.args = {v};
  // The handler may supply a substitute, which raise_or_break answers as the function's result.
  e.can_substitute = true;
  return raise_or_break(std::move(e));
}

}  // namespace

Value descend(const Value& v) {
  switch (v.type()) {
    case Type::Str: {
      const auto& t = descend_table();
      std::string s = v.str();
      for (char& c : s) c = char(t[static_cast<uint8_t>(c)]);
      return Value(std::move(s));
    }
    case Type::Num: {
      Number n = v.number();
      // Zero stays zero, so no negative zero appears.
      n.v = n.v == 0 ? 0 : -n.v;
      return Value(n);
    }
    case Type::Date:
      return Value(Number{double(kDescendDateBase - v.date().jd), 0, 0});
    case Type::Bool:
      return Value(!v.boolean());
    case Type::Nil:
      return Value();
    default:
      return arg_error("DESCEND", v);
  }
}

Value type_of_text(const Value& text) {
  if (!text.is_str()) return arg_error("TYPE", text);
  CompileResult full = compile(text.str());
  if (!full.ok()) return Value("UE");
  CompileOptions pure;
  pure.pure_calls_only = true;
  // The second compile, with pure_calls_only, separates texts that call other routines, and those
  // texts are never evaluated.
  if (!compile(text.str(), pure).ok()) return Value("UI");
  Value result;
  if (guarded([&] { result = full.expr->eval(); })) return Value("U");
  return Value(std::string(1, result.type_letter()));
}

void register_eval_builtins() {
  routines::define("DESCEND", [](Args a) { return descend(arg(a, 0)); });
  routines::define("TYPE", [](Args a) { return type_of_text(arg(a, 0)); });
  // The runtime's builtins define EVAL; a program without them gets this one.
  routines::define_hook("EVAL", [](Args a) -> Value {
    if (a.empty() || !a[0].is_block()) return arg_error("EVAL", arg(a, 0));
    // The remaining arguments are passed on through subspan, so by-reference changes the block
    // makes land in the caller's argument storage.
    BlockPtr b = a[0].block();  // keeps the block alive while it runs
    return b->call(a.subspan(1));
  });
}

}  // namespace xb::eval
