// Texts that do not compile: the error says what is wrong and where; no
// text crashes the compiler or makes it loop.
#include <gtest/gtest.h>

#include "fixture.h"

namespace xb::eval::test {
namespace {

using SyntaxTest = EvalTest;

TEST_F(SyntaxTest, ErrorsSayWhereTheTextIsWrong) {
  struct Bad {
    const char* text;
    int column;        // 1-based character the description must name
    const char* what;  // a piece of the description
  };
  const std::vector<Bad> cases = {
      {"", 1, "puste"},
      {"FIELD->KONTO+", 14, "koniec"},
      {"(1+2", 5, "\")\""},
      {"SUBSTR(FIELD->NAZWA,1,11", 25, "\")\""},
      {"'abc", 1, "zamkni"},
      {"[abc", 1, "zamkni"},
      {"1 2", 3, "zbędny"},
      {"FIELD->", 8, "nazwy pola"},
      {"FIELD->KONTO ? 1", 14, "\"?\""},
      {"a .XOR. b", 3, "\".\""},
      {"1 + * 2", 5, "\"*\""},
      {"{|a b| a}", 5, "\"|\""},
      {"{|a| a", 7, "\"}\""},
      {"IIF(.T.)", 1, "IIF"},
      {"1 := 2", 3, "przypisa"},
      {"& 1", 1, "\"&\""},
      {"STR(1,,", 8, "koniec"},
  };
  for (const Bad& b : cases) {
    std::string d = compile_error(b.text);
    std::string at = xb::pl("na znaku ") + std::to_string(b.column) + ":";
    EXPECT_NE(d.find(at), std::string::npos) << b.text << "\n  " << d;
    EXPECT_NE(d.find(xb::pl(b.what)), std::string::npos) << b.text << "\n  " << d;
  }
}

TEST_F(SyntaxTest, HostileTextsEndInAnError) {
  std::string deep(5000, '(');
  deep += "1";
  deep += std::string(5000, ')');
  std::string minus(100000, '-');
  minus += "1";
  std::string chain = "1";
  for (int i = 0; i < 100000; ++i) chain += "+1";
  std::string calls;
  for (int i = 0; i < 3000; ++i) calls += "UPPER(";
  for (const std::string& t : {deep, minus, chain, calls, std::string(100000, '!')}) {
    CompileResult r = compile(t);
    EXPECT_FALSE(r.ok()) << t.substr(0, 20);
  }
  // Long but sensible texts still compile.
  std::string sum = "1";
  for (int i = 0; i < 1000; ++i) sum += "+1";
  CompileResult r = compile(sum);
  ASSERT_TRUE(r.ok()) << r.error.description;
  EXPECT_EQ(r.expr->eval().num(), 1001);
}

}  // namespace
}  // namespace xb::eval::test
