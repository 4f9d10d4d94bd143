// Typed texts against the runtime's longest text: every function and
// operator that would build a text past 65,535 bytes fails with the runtime
// error "String overflow" before building it (no exhausted memory, no long
// run); texts up to the limit are built; a longer text that came in (a
// memo) passes through what does not lengthen it.
#include <string>

#include "fixture.h"
#include "xbase/error.h"
#include "xbase/text_limit.h"

namespace xb::eval::test {
namespace {

class TextLimit : public EvalTest {
 protected:
  TextLimit() {
    restricted_.restricted = true;
    restricted_.bindings = {{"DLUGI", Value(std::string(100000, 'a'))}};
  }
  // The error of a text that compiles in restricted mode.
  std::optional<Error> error_of(const std::string& text) {
    CompileResult r = compile(text, restricted_);
    EXPECT_TRUE(r.ok()) << text << ": " << r.error.description;
    if (!r.ok()) return std::nullopt;
    return guarded([&] { (void)r.expr->eval(); });
  }
  CompileOptions restricted_;
};

TEST_F(TextLimit, ATextPastTheLimitIsARuntimeError) {
  struct Case {
    const char* text;
    const char* operation;
  };
  const Case cases[] = {
      {"SPACE(1000000000000000)", "SPACE"},
      {"REPLICATE('ab', 9000000000000000000)", "REPLICATE"},
      {"PADR('x', 10000000000000)", "PADR"},
      {"PADL('x', 65536)", "PADL"},
      {"PADC(3, 9000000000000000000)", "PADC"},
      {"REPLICATE(REPLICATE('x',100000),100000)", "REPLICATE"},
      {"REPLICATE(REPLICATE('x',60000),60000)", "REPLICATE"},
      {"TRANSFORM(1, REPLICATE('9', 1000000000))", "REPLICATE"},
      {"TRANSFORM(1, REPLICATE('9', 40000) + REPLICATE('9', 40000))", "+"},
      {"SPACE(65535) + 'x'", "+"},
      {"'x' + SPACE(65535)", "+"},
      {"SPACE(40000) - SPACE(40000)", "-"},
      {"STR(1, 1000000000)", "STR"},
      {"STR(1, 10, 1000000000)", "STR"},
      {"STR(1, 4294967306)", "STR"},
      {"STRZERO(1, 70000)", "STR"},
      {"STRTRAN(REPLICATE('a', 65535), 'a', 'bb')", "STRTRAN"},
      {"STRTRAN(REPLICATE('a', 60000), 'a', REPLICATE('b', 60000))", "STRTRAN"},
      {"STUFF(SPACE(65535), 1, 0, 'x')", "STUFF"},
      {"DLUGI + 'x'", "+"},
      {"PADR(DLUGI, 100001)", "PADR"},
  };
  for (const Case& c : cases) {
    std::optional<Error> e = error_of(c.text);
    ASSERT_TRUE(e.has_value()) << c.text;
    EXPECT_EQ(e->gen_code, kGenStrOverflow) << c.text << ": " << e->description;
    EXPECT_EQ(e->operation, c.operation) << c.text;
    EXPECT_EQ(e->description, pl("Tekst dłuższy niż 65535 znaków")) << c.text;
  }
}

TEST_F(TextLimit, TextsUpToTheLimitAreBuiltAndLongerOnesPassThrough) {
  struct Case {
    const char* text;
    double length;
  };
  const Case cases[] = {
      {"LEN(SPACE(65535))", 65535},
      {"LEN(REPLICATE('ab', 32767) + 'x')", 65535},
      {"LEN(PADC('x', 65535))", 65535},
      {"LEN(STR(1, 65535))", 65535},
      {"LEN(STRZERO(-1, 65535, 2))", 65535},
      {"LEN(TRANSFORM(1, REPLICATE('9', 65535)))", 65535},
      {"LEN(TRANSFORM('x', REPLICATE('X', 65535)))", 65535},
      {"LEN(STRTRAN(SPACE(65535), ' ', 'x'))", 65535},
      {"LEN(STUFF(SPACE(65535), 1, 1, 'x'))", 65535},
      {"LEN(SPACE(30000) - SPACE(35535))", 65535},
      // A memo-sized text is kept by what does not lengthen it.
      {"LEN(DLUGI + '')", 100000},
      {"LEN(UPPER(DLUGI))", 100000},
      {"LEN(STRTRAN(DLUGI, 'a', 'b'))", 100000},
      {"LEN(STUFF(DLUGI, 1, 5, 'xyz'))", 99998},
      {"LEN(PADR(DLUGI, 70000))", 70000},
      {"LEN(TRANSFORM(DLUGI, '@!'))", 100000},
      // Places a double does not have change nothing.
      {"ROUND(1.5, 1000000000) * 10", 15},
      {"ROUND(1.5, -9000000000000000000)", 0},
  };
  for (const Case& c : cases) {
    Value v;
    std::optional<Error> e = guarded([&] { v = run(c.text, restricted_); });
    ASSERT_FALSE(e.has_value()) << c.text << ": " << e->description << " " << e->operation;
    ASSERT_TRUE(v.is_num()) << c.text;
    EXPECT_EQ(v.num(), c.length) << c.text;
  }
}

TEST_F(TextLimit, AHandlerMaySubstituteTheText) {
  ScopedErrorHandler substitute([](Error& e) -> ErrorAnswer {
    if (e.gen_code == kGenStrOverflow) return {ErrorAction::Substitute, Value("?")};
    throw ErrorBreak(e);
  });
  EXPECT_TRUE(run("SPACE(1000000000000000) + REPLICATE('ab', 9000000000000000000) + (SPACE(65535) + 'x')",
                  restricted_)
                  .same(Value("???")));
}

}  // namespace
}  // namespace xb::eval::test
