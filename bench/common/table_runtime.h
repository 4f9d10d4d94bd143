// The runtime the benchmarks over tables start with: the built-in
// functions, the expression evaluator's, the table routines and the NTX
// index driver.
#pragma once

#include "dbf/ntx/ntx_order.h"
#include "dbf/table_routines.h"
#include "xbase/builtins.h"
#include "xbase/eval/eval_builtins.h"

namespace bench {

inline void install_table_runtime() {
  xb::register_builtins();
  xb::eval::register_eval_builtins();
  dbf::register_table_routines();
  ntx::install_ntx();
}

}  // namespace bench
