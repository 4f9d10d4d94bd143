/*
 * Stores the process-wide work-area context, which set_eval_context swaps, and a counter whose
 * pre-increment makes generation numbers start at 1.
 */
#include "xbase/eval/context.h"

namespace xb::eval {
namespace detail {
EvalContext* g_eval_context = nullptr;
}
namespace {
uint64_t g_generation = 0;
}  // namespace

EvalContext* set_eval_context(EvalContext* ctx) {
  EvalContext* prev = detail::g_eval_context;
  detail::g_eval_context = ctx;
  return prev;
}

uint64_t next_field_generation() { return ++g_generation; }

}  // namespace xb::eval
