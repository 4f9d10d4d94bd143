/*
 * Builds the shared state of the evaluator tests. SetUp registers both built-in sets and clears
 * memory variables. It then makes a 17-field table holding one record, opens it in work area 1,
 * selects it and installs the context through a ContextScope. TearDown drops that scope before
 * clearing variables again. run and compile_error wrap compile so that a wrong outcome fails the
 * test and names the offending text.
 */
#include "fixture.h"

#include "xbase/builtins.h"
#include "xbase/dates.h"
#include "xbase/eval/eval_builtins.h"
#include "xbase/memvar.h"

namespace xb::eval::test {

Value date(int y, int m, int d) { return Value(make_date(y, m, d)); }
Value num(double v, int dec) { return Value::num(v, 0, dec); }

void EvalTest::SetUp() {
  register_builtins();
  register_eval_builtins();
  // Clears variables left by an earlier test, so every test starts with none defined.
  memvar::clear_all();
  fk_ = std::make_unique<MemoryTable>(
      "OBRMC", std::vector<MemoryField>{{"KONTO", 'C', 13, 0},   {"MM", 'C', 2, 0},        {"DATA_K", 'D', 8, 0},
                                        {"DZIENNIK", 'C', 3, 0}, {"LP", 'C', 6, 0},        {"NRDOW", 'C', 10, 0},
                                        {"NR_POZ", 'N', 6, 0},   {"KOL_POZ", 'N', 4, 0},   {"NAZWA", 'C', 20, 0},
                                        {"WARTOSC", 'N', 17, 2}, {"ROZLICZONE", 'N', 17, 2}, {"RODZAJ", 'C', 2, 0},
                                        {"CZYBANK", 'L', 1, 0},  {"AKTYWNY", 'L', 1, 0},   {"TYPE", 'C', 6, 0},
                                        {"SET", 'N', 6, 0},      {"TEKST", 'M', 10, 0}});
  // The values follow the field order above, and numbers carry their field's width and decimals:
  // WARTOSC, for example, is 1234.5 with width 17 and 2 decimals.
  fk_->append({Value("201-01"), Value("03"), date(2024, 3, 15), Value("DZ"), Value("000012"), Value("PK/12"),
               Value::num(7, 6, 0), Value::num(2, 4, 0), Value(xb::pl("Łódź zakup")), Value::num(1234.5, 17, 2),
               Value::num(1234.5, 17, 2), Value("KP"), Value(true), Value(false), Value("03_BA2"),
               Value::num(7, 6, 0), Value("notatka")});
  ctx_.use(1, fk_.get());
  ctx_.select(1);
  // The scope is made only after the table is opened and selected, and TearDown resets it before
  // the table and context it points to are destroyed.
  ctx_scope_ = std::make_unique<ContextScope>(&ctx_);
}

void EvalTest::TearDown() {
  ctx_scope_.reset();
  memvar::clear_all();
}

Value EvalTest::run(std::string_view text, const CompileOptions& options) {
  CompileResult r = compile(text, options);
  if (!r.ok()) {
    ADD_FAILURE() << "does not compile: " << text << "\n  " << r.error.description;
    // Returns NIL after recording the failure, so the caller's own checks still run.
    return Value();
  }
  return r.expr->eval();
}

std::string EvalTest::compile_error(std::string_view text, const CompileOptions& options) {
  CompileResult r = compile(text, options);
  if (r.ok()) {
    ADD_FAILURE() << "compiles but must not: " << text;
    return {};
  }
  // Only syntax errors are expected here; any other generic code also fails the test.
  EXPECT_EQ(r.error.gen_code, kGenSyntax) << text;
  return r.error.description;
}

}  // namespace xb::eval::test
