// What the tests of tables with indexes share: the status assertion, the
// routines and settings each test starts from, and the read calls of the
// process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbf/ntx/ntx_order.h"
#include "dbf/table_routines.h"
#include "dbf/work_areas.h"
#include "xbase/builtins.h"
#include "xbase/cp852.h"
#include "xbase/eval/eval_builtins.h"
#include "xbase/settings.h"

#ifndef ASSERT_OK
#define ASSERT_OK(expr)                                           \
  do {                                                            \
    ::dbf::Status s_ = (expr);                                    \
    ASSERT_TRUE(s_.is_ok()) << xb::cp852_to_utf8(s_.to_string()); \
  } while (0)
#endif

namespace ntx_test {

// The runtime's routines, the NTX driver and the work areas, with deleted
// records shown and exact seeks.
inline void start_tables(dbf::WorkAreas& areas) {
  xb::register_builtins();
  xb::eval::register_eval_builtins();
  dbf::register_table_routines();
  ntx::install_ntx();
  areas.install();
  xb::settings().deleted = false;
  xb::settings().soft_seek = false;
}

// Read calls of this process so far (each taking of a shared index lock
// reads the index header once).
inline uint64_t read_calls() {
  std::FILE* f = std::fopen("/proc/self/io", "r");
  if (!f) return 0;
  char line[128];
  uint64_t n = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "syscr:", 6) == 0) n = std::strtoull(line + 6, nullptr, 10);
  std::fclose(f);
  return n;
}

}  // namespace ntx_test
