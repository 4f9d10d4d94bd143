// Evaluation: values of representative catalogue texts on a small record,
// operator precedence, comparison with exact on and off, DESCEND order,
// short-circuit, skipped and by-reference arguments, blocks, macros, field
// binding and restricted mode.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.h"
#include "xbase/collate.h"
#include "xbase/dates.h"
#include "xbase/eval/eval_builtins.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"

namespace xb::eval::test {
namespace {

// Each case pairs an expression text with the value it has to evaluate to.
struct Case {
  const char* text;
  Value expected;
};

class EvalCases : public EvalTest {
 protected:
  // Each text is run and compared with Value::same. On a failure both type letters are printed,
  // with the string or number when there is one.
  void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      Value v = run(c.text);
      EXPECT_TRUE(v.same(c.expected)) << c.text << "\n  got type " << v.type_letter() << " "
                                      << (v.is_str() ? v.str() : v.is_num() ? std::to_string(v.num()) : "")
                                      << "\n  want type " << c.expected.type_letter() << " "
                                      << (c.expected.is_str() ? c.expected.str()
                                          : c.expected.is_num() ? std::to_string(c.expected.num())
                                                                : "");
    }
  }
};

// FIELD values come from the fixture's record, and character fields keep their trailing blanks.
// KONTO is 13 wide, so "201-01" is followed by seven blanks before MM's "03".
TEST_F(EvalCases, CatalogueTextsOnARecord) {
  check({
      {"FIELD->KONTO+FIELD->MM", Value("201-01       03")},
      {"FIELD->KONTO+FIELD->MM+DTOS(FIELD->DATA_K)+FIELD->DZIENNIK+FIELD->LP",
       Value("201-01       0320240315DZ 000012")},
      {"FIELD->MM+FIELD->NRDOW+str(FIELD->NR_POZ,6)+str(FIELD->KOL_POZ,4)", Value("03PK/12          7   2")},
      {"DTOS(FIELD->DATA_K)  +FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)",
       Value("20240315PK/12          7   2")},
      {"UPPER(FIELD->NAZWA)", Value(pl("ŁÓDŹ ZAKUP          "))},
      {"UPPER(SUBSTR(FIELD->NAZWA,1,11))+DZIENNIK", Value(pl("ŁÓDŹ ZAKUP DZ "))},
      {"FIELD->TYPE$\"03_BA1|03_BA2|03_BA5\"", Value(true)},
      {".not.FIELD->RODZAJ$\"KP.KW.PP.PO.IP.IW.PW.PM.SP.SO.VP.VO\"", Value(false)},
      {"RODZAJ=\"K\"", Value(true)},
      {"(FIELD->RODZAJ = \"U\")", Value(false)},
      {"if(FIELD->CZYBANK,\"B\",\"K\")+FIELD->KONTO", Value("B201-01       ")},
      {"IIF(FIELD->CZYBANK, \"B\", \"K\")", Value("B")},
      {"LEFT(DTOS(FIELD->DATA_K),4)+RIGHT(FIELD->LP,3)+STR(FIELD->NR_POZ,5)", Value("2024012    7")},
      {"FIELD->AKTYWNY", Value(false)},
      {"!EMPTY(FIELD->DZIENNIK)", Value(true)},
      {"(FIELD->SET*1000000)+(FIELD->NR_POZ*1000)+FIELD->KOL_POZ", num(7007002)},
      {"FIELD->WARTOSC + FIELD->ROZLICZONE", num(2469, 2)},
      {"LEFT(FIELD->NRDOW, 2) + \"00000\"", Value("PK00000")},
      {"\" \" + FIELD->DZIENNIK", Value(" DZ ")},
      {"LEN(FIELD->TEKST)", Value(7)},
      {"STRZERO(FIELD->NR_POZ, 4) + PADL(ALLTRIM(FIELD->LP), 8, \"*\")", Value("0007**000012")},
      {"STR(YEAR(FIELD->DATA_K), 4) + STR(MONTH(FIELD->DATA_K), 2)", Value("2024 3")},
      {"MAX(0, INT(ABS(-7.6)))", num(7)},
      {"VAL(\"12.50\") * 2", num(25, 2)},
      {"DTOS(CTOD(\"24.05.17\"))", Value("20240517")},
  });
}

// Among the cases, 12/4/3 groups from the left to give 1, and a parenthesised list answers its
// last item. String minus moves the left side's trailing blanks to the end. [abc] is a string
// literal, .y. and .n. are logicals, and subtracting two dates gives the 29 days between them.
TEST_F(EvalCases, Precedence) {
  check({
      {"2+3*4", num(14)},
      {"(2+3)*4", num(20)},
      {"10-4-3", num(3)},
      {"2*3^2", num(18)},
      {"2^3^2", num(64)},          // powers group from the left
      {"-2^2", num(4)},            // unary minus binds tighter than a power
      {"2**3", num(8)},
      {"7%3+1", num(2)},
      {"12/4/3", num(1)},
      {"1+2=3", Value(true)},      // arithmetic before comparison
      {"1=1 .AND. 2=3", Value(false)},
      {".T. .OR. .F. .AND. .F.", Value(true)},   // .AND. before .OR.
      {"(.T. .OR. .F.) .AND. .F.", Value(false)},
      {"!1=2", Value(true)},       // .NOT. applies to the comparison
      {".NOT. \"A\" $ \"XYZ\" .AND. .T.", Value(true)},
      {"\"AB\"+\"CD\" = \"ABCD\"", Value(true)},
      {"\"ab   \"-\"cd\"", Value("abcd   ")},
      {"(1, 2, 3)", num(3)},
      {"{10,20,30}[2]", num(20)},
      {"{{1,2},{3,4}}[2,1]", num(3)},
      {"[abc]+'d'", Value("abcd")},
      {".y. .and. !.n.", Value(true)},
      {"NIL == NIL", Value(true)},
      {"STR( FIELD->NR_POZ , 3 )", Value("  7")},
      {"field->konto == Field->KONTO", Value(true)},
      {"FIELD -> KONTO = '201'", Value(true)},
      {"STOD('20240301') - 1", date(2024, 2, 29)},
      {"STOD('20240301') - STOD('20240201')", num(29)},
      {"1 + FIELD->DATA_K", date(2024, 3, 16)},
  });
}

TEST_F(EvalCases, PrefixComparisonFollowsExact) {
  struct Cmp {
    const char* text;
    bool off, on;
  };
  // With exact off, = compares only as far as the right side runs, so 'ABC' = '' is true. With
  // exact on, trailing blanks are ignored but the rest must match. == matches the full text in
  // both modes, and != is the negation of =.
  const std::vector<Cmp> cases = {
      {"'ABC' = 'AB'", true, false},
      {"'AB' = 'ABC'", false, false},
      {"'AB' = 'AB  '", false, true},
      {"'AB  ' = 'AB'", true, true},
      {"'ABC' = ''", true, false},
      {"'ABC' == 'AB'", false, false},
      {"'AB' == 'AB '", false, false},
      {"'ABC' != 'AB'", false, true},
      {"FIELD->KONTO = '201'", true, false},
      {"FIELD->KONTO == '201-01'", false, false},
  };
  for (bool exact : {false, true}) {
    settings().exact = exact;
    for (const Cmp& c : cases) {
      Value v = run(c.text);
      ASSERT_TRUE(v.is_bool()) << c.text;
      EXPECT_EQ(v.boolean(), exact ? c.on : c.off) << c.text << " with exact " << (exact ? "on" : "off");
    }
  }
}

TEST_F(EvalTest, DescendReversesTheOrder) {
  const std::vector<std::string> texts = {pl("ABC"), pl("ABD"), pl("ĄBC"), pl("abc"), pl("Łódź"),
                                          pl("Lodz"), "   ",   "000",     "999",     pl("żaba")};
  for (const auto& a : texts) {
    for (const auto& b : texts) {
      // Only pairs of equal length are compared, and for those descend has to reverse pl_compare
      // exactly.
      if (a.size() != b.size()) continue;
      std::string da = descend(Value(a)).str(), db = descend(Value(b)).str();
      int fwd = pl_compare(a, b), back = pl_compare(da, db);
      EXPECT_EQ(fwd < 0, back > 0) << a << " / " << b;
      EXPECT_EQ(fwd == 0, back == 0) << a << " / " << b;
    }
    EXPECT_EQ(descend(descend(Value(a))).str(), a);
  }
  // A number is negated and a logical is inverted.
  EXPECT_EQ(run("DESCEND(12.5)").num(), -12.5);
  EXPECT_TRUE(run("DESCEND(.T.)").same(Value(false)));
  // Dates: a larger date gives a smaller number; the empty date the largest.
  double d1 = run("DESCEND(STOD('20240101'))").num(), d2 = run("DESCEND(STOD('20240102'))").num();
  // Consecutive dates give numbers one apart in reverse order.
  EXPECT_EQ(d1 - d2, 1);
  EXPECT_GT(run("DESCEND(STOD(''))").num(), d1);
}

TEST_F(EvalTest, DescendKeySortsDatesBackwardWithinClient) {
  MemoryTable t("KURSY", {{"WALUTA", 'C', 3, 0}, {"DATA", 'D', 8, 0}});
  t.append({Value("EUR"), date(2024, 1, 5)});
  t.append({Value("USD"), date(2023, 12, 31)});
  t.append({Value("EUR"), date(2024, 2, 1)});
  t.append({Value("EUR"), date(2023, 7, 1)});
  // The table goes into area 2 and is selected, so the FIELD references in the keys read it.
  ctx_.use(2, &t);
  ctx_.select(2);
  for (const char* text : {"FIELD->WALUTA+descend(dtos(FIELD->data))", "FIELD->WALUTA+STR(DESCEND(FIELD->DATA))"}) {
    ExprPtr key = compile(text).expr;
    ASSERT_TRUE(key) << text;
    std::vector<std::pair<std::string, size_t>> keys;
    for (size_t r = 1; r <= t.size(); ++r) {
      t.go(r);
      keys.emplace_back(key->eval().str(), r);
    }
    std::sort(keys.begin(), keys.end(), [](auto& a, auto& b) { return pl_compare(a.first, b.first) < 0; });
    std::vector<size_t> order;
    for (auto& k : keys) order.push_back(k.second);
    // The EUR records come newest first, 3, 1 and then 4, followed by the single USD record, 2.
    // The two key forms agree on this order.
    EXPECT_EQ(order, (std::vector<size_t>{3, 1, 4, 2})) << text;
  }
}

class CallLog : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    // The lambda captures this, so boom_calls belongs to the current test's fixture.
    routines::define("BOOM", [this](Args) {
      ++boom_calls;
      return Value(true);
    });
    routines::define("ARGTYPES", [](Args a) {
      std::string s;
      for (const Value& v : a) s += v.type_letter();
      return Value(s);
    });
    routines::define("SETFIRST", [](Args a) {
      // The assignment goes through Args and reaches the caller only when the argument was passed
      // with @.
      if (!a.empty()) a[0] = Value("set");
      return Value();
    });
  }
  int boom_calls = 0;
};

TEST_F(CallLog, ShortCircuitEvaluatesOnlyWhatDecides) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {".F. .AND. BOOM()", false}, {".T. .OR. BOOM()", true},  {"1 = 2 .AND. BOOM() .AND. BOOM()", false},
      {"IIF(.T., 1, BOOM())", true}, {"IF(.F., BOOM(), 2)", true},
  };
  // Every text here is decided before BOOM is reached, so any call to it would count.
  for (auto& [text, _] : cases) {
    boom_calls = 0;
    run(text);
    EXPECT_EQ(boom_calls, 0) << text;
  }
  boom_calls = 0;
  EXPECT_TRUE(run(".T. .AND. BOOM()").same(Value(true)));
  EXPECT_EQ(boom_calls, 1);
  EXPECT_TRUE(run("IIF(.F., BOOM(), 2)").same(num(2)));
}

TEST_F(CallLog, RoutineDefinedAfterCompilingIsFound) {
  // The text compiles before POZNIEJ exists, because the routine is looked up when the expression
  // is evaluated.
  CompileResult r = compile("POZNIEJ(2) + 1");
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(guarded([&] { r.expr->eval(); }).has_value());  // not defined yet
  routines::define("POZNIEJ", [](Args a) { return Value(arg(a, 0).num() * 10); });
  // 2 * 10 + 1 = 21.
  EXPECT_TRUE(r.expr->eval().same(num(21)));
}

TEST_F(EvalTest, FillRuleAsBlock) {
  // The block reads the current record on each call, so the same block answers "K" after CZYBANK
  // is set to .F.
  BlockPtr fill = compile("IIF(FIELD->CZYBANK, \"B\", \"K\")").expr->as_block();
  EXPECT_TRUE(fill->call({}).same(Value("B")));
  run("FIELD->CZYBANK := .F.");
  EXPECT_TRUE(fill->call({}).same(Value("K")));
}

TEST_F(CallLog, SkippedArgumentsAreNil) {
  // Each empty argument position is NIL, including the one after a trailing comma, while a call
  // with empty parentheses gets no arguments at all.
  EXPECT_TRUE(run("ARGTYPES(8,,'x')").same(Value("NUC")));
  EXPECT_TRUE(run("ARGTYPES()").same(Value("")));
  EXPECT_TRUE(run("ARGTYPES(,)").same(Value("UU")));
  EXPECT_TRUE(run("ARGTYPES(,1,)").same(Value("UNU")));
  EXPECT_TRUE(run("IIF(.F., 1, )").is_nil());
}

TEST_F(CallLog, ByReferenceArguments) {
  memvar::assign("X", Value(1));
  memvar::assign("Y", Value("a"));
  // @ passes the variables themselves, and names match in any case, so X becomes 2 and Y becomes
  // "az".
  run("EVAL({|a, b| a := a + 1, b := b + 'z'}, @x, @Y)");
  EXPECT_TRUE(memvar::find("X")->same(num(2)));
  EXPECT_TRUE(memvar::find("Y")->same(Value("az")));
  run("EVAL({|a| a := 100}, x)");  // by value: unchanged
  EXPECT_TRUE(memvar::find("X")->same(num(2)));
  run("SETFIRST(@X)");
  EXPECT_TRUE(memvar::find("X")->same(Value("set")));
  // A block parameter passed on by reference inside a block.
  EXPECT_TRUE(run("EVAL({|a| SETFIRST(@a), a}, 1)").same(Value("set")));
}

TEST_F(EvalTest, BlocksSeeTheParametersOfEnclosingBlocks) {
  // The inner block reads a from the outer one, so 40 + 2 = 42. In a block with two expressions, a
  // * 10 is discarded and 3 + 4 is answered.
  EXPECT_TRUE(run("EVAL({|a| EVAL({|b| a + b}, 2)}, 40)").same(num(42)));
  EXPECT_TRUE(run("EVAL({|a, b| a * 10, a + b}, 3, 4)").same(num(7)));
  EXPECT_TRUE(run("EVAL({|| 5})").same(num(5)));
  // A block made inside a block keeps its parameter after the outer call.
  memvar::assign("ADDER", run("EVAL({|n| {|m| n + m}}, 10)"));
  EXPECT_TRUE(run("EVAL(ADDER, 5)").same(num(15)));
  Value b = run("{|x| x * 2}");
  ASSERT_TRUE(b.is_block());
  EXPECT_EQ(b.block()->text(), "{|x| x * 2}");
}

TEST_F(EvalTest, MacrosEvaluateTheTextOfAVariable) {
  memvar::assign("CWAR", Value("1+2"));
  memvar::assign("CPOLE", Value("FIELD->DZIENNIK"));
  // The expanded text is evaluated as a unit, giving (1 + 2) * 2 = 6 rather than 5. In "&cpole."
  // the dot ends the macro name.
  EXPECT_TRUE(run("&CWAR * 2").same(num(6)));
  EXPECT_TRUE(run("&cpole. + 'x'").same(Value("DZ x")));
  // The expression builds the text "UPPER(CPOLE)", whose value is the variable's text in capitals,
  // not the field.
  EXPECT_TRUE(run("&('UPPER(' + 'CPOLE' + ')')").same(Value("FIELD->DZIENNIK")));
  // TYPE answers "UE" for a syntax error, "U" for an unknown name, "UI" for an unknown function
  // and "M" for a memo field.
  EXPECT_TRUE(run("TYPE('1+')").same(Value("UE")));
  EXPECT_TRUE(run("TYPE('NIEMA')").same(Value("U")));
  EXPECT_TRUE(run("TYPE('FIELD->NAZWA')").same(Value("C")));
  EXPECT_TRUE(run("TYPE('FIELD->TEKST')").same(Value("M")));
  EXPECT_TRUE(run("TYPE('NIEZNANA_FUNKCJA()')").same(Value("UI")));
  // A macro that expands to itself ends in an error, not a crash.
  memvar::assign("SAM", Value("&SAM"));
  // Expansion that repeats without end, whether through a macro or a block, is caught by guarded
  // as an error.
  auto err = guarded([&] { run("&SAM"); });
  ASSERT_TRUE(err.has_value());
  memvar::assign("BLK", run("{|| EVAL(BLK)}"));
  EXPECT_TRUE(guarded([&] { run("EVAL(BLK)"); }).has_value());
}

TEST_F(EvalTest, NamesFollowTheSelectedAreaAndRebind) {
  memvar::assign("NAZWA", Value("zmienna"));
  ExprPtr e = compile("NAZWA").expr;
  ASSERT_TRUE(e);
  // A bare name reads the selected area's field first, even though a variable of the same name
  // exists.
  EXPECT_EQ(e->eval().str(), pl("Łódź zakup          "));
  // The table changes structure: NAZWA moves; the compiled name follows.
  auto fields = fk_->fields();
  std::rotate(fields.begin(), fields.begin() + 3, fields.end());
  fk_->restructure(fields);
  EXPECT_EQ(e->eval().str(), pl("Łódź zakup          "));
  // Another area without the field: the variable.
  MemoryTable other("INNA", {{"KOD", 'C', 4, 0}});
  other.append({Value("K1")});
  ctx_.use(2, &other);
  ctx_.select(2);
  EXPECT_EQ(e->eval().str(), "zmienna");
  // OBRMC names area 1. KOD comes from the selected area 2, padded to its width of 4.
  EXPECT_TRUE(run("OBRMC->DZIENNIK + KOD").same(Value("DZ K1  ")));
  EXPECT_TRUE(run("OBRMC->(FIELD->LP)").same(Value("000012")));
  EXPECT_TRUE(run("M->NAZWA").same(Value("zmienna")));
  memvar::assign("CALIAS", Value("obrmc "));
  // An alias can come from a variable, here in lower case with a trailing blank, or from an area
  // number in parentheses.
  EXPECT_TRUE(run("(CALIAS)->DZIENNIK + (1)->(FIELD->MM) + KOD").same(Value("DZ 03K1  ")));
  run("(CALIAS)->LP := '000099'");
  EXPECT_TRUE(run("OBRMC->LP").same(Value("000099")));
  auto no_field = guarded([&] { run("FIELD->NAZWA"); });
  ASSERT_TRUE(no_field.has_value());
  // In area 2 FIELD->NAZWA has no field to read, and the error names the missing field.
  EXPECT_EQ(no_field->gen_code, kGenNoVar);
  EXPECT_NE(no_field->description.find("NAZWA"), std::string::npos) << no_field->description;
  auto no_alias = guarded([&] { run("NIEMA->KOD"); });
  ASSERT_TRUE(no_alias.has_value());
  EXPECT_NE(no_alias->description.find("NIEMA"), std::string::npos) << no_alias->description;
  // Assignment to a field and to a variable.
  ctx_.select(1);
  // The field is written first and then read back padded to its width of 3, so the variable gets
  // "RK !".
  run("(FIELD->DZIENNIK := 'RK', WYNIK := FIELD->DZIENNIK + '!')");
  EXPECT_TRUE(memvar::find("WYNIK")->same(Value("RK !")));
}

TEST_F(EvalTest, FieldReadReusesTheResultStorage) {
  ExprPtr e = compile("FIELD->KONTO+FIELD->MM").expr;
  Value out;
  e->eval(out);
  const char* data = out.str().data();
  for (int i = 0; i < 10; ++i) e->eval(out);
  // Evaluating into the same Value ten more times keeps the same character buffer.
  EXPECT_EQ(out.str().data(), data);
  EXPECT_EQ(out.str(), "201-01       03");
}

TEST_F(EvalTest, NulBytesInsideStrings) {
  std::string text = "LEN('a";
  text += '\0';
  text += "b') + LEN(\"";
  text += '\0';
  text += "\")";
  Value v = run(text);
  // NUL bytes count as characters: 'a', NUL, 'b' has length 3, and the second literal has length
  // 1, so 3 + 1 = 4.
  EXPECT_TRUE(v.same(num(4)));
}

TEST_F(EvalTest, RestrictedModeRefusesRoutinesAndMacros) {
  routines::define("KASUJWSZYSTKO", [](Args) { return Value(); });
  CompileOptions r;
  r.restricted = true;
  // A binding supplies a named value to restricted texts, and KONTOOD matches KontoOd.
  r.bindings = {{"KontoOd", Value("201")}};
  EXPECT_TRUE(run(pl("UPPER(FIELD->NAZWA) = 'ŁÓDŹ' .AND. DZIENNIK $ 'DZ RK'"), r).same(Value(true)));
  EXPECT_TRUE(run("FIELD->KONTO = KONTOOD", r).same(Value(true)));
  std::string d = compile_error("FIELD->KONTO = 'x' .OR. KASUJWSZYSTKO()", r);
  EXPECT_NE(d.find("KASUJWSZYSTKO"), std::string::npos) << d;
  // Counting from 1, the routine name starts at character 25 of the text.
  EXPECT_NE(d.find("25"), std::string::npos) << d;  // where the call starts
  // These texts each use a macro, an assignment, a memory variable, a block, EVAL, TYPE, an
  // increment or a by-reference argument, and compile_error is given each of them under restricted
  // options.
  for (const char* text : {"&x", "&('1')", "x := 1", "M->X", "MEMVAR->X", "{|| 1}", "EVAL(b)", "TYPE('x')",
                           "EVAL({||1})", "++x", "ARGTYPES(@x)"}) {
    compile_error(text, r);
  }
  // Other areas only when the caller allows their alias.
  MemoryTable users("UZ", {{"HASLO", 'N', 9, 0}});
  users.append({Value(123456789)});
  ctx_.use(3, &users);
  // Without the alias listed in aliases, another area cannot be read. The alias is then matched in
  // any case.
  compile_error("UZ->HASLO > 0", r);
  compile_error("UZ->(HASLO) > 0", r);
  CompileOptions with_alias = r;
  with_alias.aliases = {"uz"};
  EXPECT_TRUE(run("UZ->HASLO > 0 .AND. FIELD->NR_POZ = 7", with_alias).same(Value(true)));
  // A bare name is a field only: no variable is read in restricted mode.
  memvar::assign("HASLO", Value("tajne"));
  // Compiling succeeds, and the failure comes only at evaluation, because the selected area has no
  // HASLO field.
  ExprPtr e = compile("HASLO", r).expr;
  ASSERT_TRUE(e);
  EXPECT_TRUE(guarded([&] { e->eval(); }).has_value());
}

}  // namespace
}  // namespace xb::eval::test
