// Shared set-up of the evaluator tests: the runtime's built-ins, a small
// record in work area 1 and helpers that compile and evaluate.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "xbase/cp852.h"
#include "xbase/eval/expr.h"
#include "xbase/eval/memory_source.h"
#include "xbase/settings.h"

namespace xb::eval::test {

class EvalTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Compiles (failing the test with the error's description) and evaluates.
  Value run(std::string_view text, const CompileOptions& options = {});
  // The error description of a text that must not compile.
  std::string compile_error(std::string_view text, const CompileOptions& options = {});

  SettingsScope settings_scope_;
  std::unique_ptr<MemoryTable> fk_;
  MemoryContext ctx_;
  std::unique_ptr<ContextScope> ctx_scope_;
};

Value date(int y, int m, int d);
Value num(double v, int dec = 0);

}  // namespace xb::eval::test
