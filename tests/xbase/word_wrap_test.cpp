/*
 * Checks word wrapping two ways. wrap_lines is run directly against a table of texts, widths and
 * expected lines, and each mismatch is printed with its case label. MLCOUNT and MEMOLINE are
 * called by name through the routine registry, after register_builtins has defined them.
 */
#include "xbase/word_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xbase/args.h"
#include "xbase/builtins.h"
#include "xbase/routines.h"

namespace xb {
namespace {

// One table row: a label, the input text, the line width and the lines expected back.
struct WrapCase {
  const char* what;
  std::string text;
  size_t width;
  std::vector<std::string> lines;
};

// "ala ma kota" at width 8: the blank after "ma" is the last one within the width, so the first
// line is "ala ma".
TEST(WordWrap, TableOfTexts) {
  const std::vector<WrapCase> cases = {
      {"empty text", "", 10, {}},
      {"fits", "ala ma kota", 11, {"ala ma kota"}},
      {"breaks at the last blank that fits", "ala ma kota", 8, {"ala ma", "kota"}},
      {"a blank just past the width leaves a full line", "abcde fgh", 5, {"abcde", "fgh"}},
      {"a word longer than the line is cut", "abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
      {"a long word after a short one", "ab cdefghijkl", 5, {"ab", "cdefg", "hijkl"}},
      {"blanks at the break are dropped", "ala     ma", 4, {"ala", "ma"}},
      {"trailing blanks are dropped", "ala ma   ", 20, {"ala ma"}},
      {"leading blanks of a line are kept", "  ala", 10, {"  ala"}},
      {"hard CR LF", "ala\r\nma\r\nkota", 20, {"ala", "ma", "kota"}},
      {"a lone LF counts as one", "ala\nma", 20, {"ala", "ma"}},
      {"empty lines between breaks", "ala\r\n\r\n   \r\nma", 20, {"ala", "", "", "ma"}},
      {"a final CR LF adds no line", "ala\r\n", 20, {"ala"}},
      {"a soft break is removed", "ala \x8d\nma", 20, {"ala ma"}},
      {"width 0 counts as 1", "ab", 0, {"a", "b"}},
      {"wrapped and hard breaks together", "raz dwa trzy\r\ncztery", 7, {"raz dwa", "trzy", "cztery"}},
  };
  for (const WrapCase& c : cases) EXPECT_EQ(wrap_lines(c.text, c.width), c.lines) << c.what;
}

TEST(WordWrap, MemolineAndMlcountByName) {
  // The builtins must be registered before they can be called by name.
  register_builtins();
  const auto call = [](RoutineName name, std::vector<Value> args) {
    return routines::call(name, Args(args.data(), args.size()));
  };
  const std::string text = "Zaplata za fakture 12/2026 z dnia 01-12-2026";
  // The text has 44 characters. At width 20 it splits into "Zaplata za fakture" (18), "12/2026 z
  // dnia" (14) and "01-12-2026" (10), so the count is 3.
  EXPECT_EQ(call("MLCOUNT", {Value(text), Value(20L)}).num(), 3);
  EXPECT_EQ(call("MEMOLINE", {Value(text), Value(20L), Value(2L)}).str(), "12/2026 z dnia      ");
  // A line number past the last line, or 0, gives a line of blanks as wide as the width.
  EXPECT_EQ(call("MEMOLINE", {Value(text), Value(20L), Value(4L)}).str(), std::string(20, ' '));
  EXPECT_EQ(call("MEMOLINE", {Value(text), Value(20L), Value(0L)}).str(), std::string(20, ' '));
  EXPECT_EQ(call("MEMOLINE", {Value(text)}).str(), text + std::string(79 - text.size(), ' '));
  EXPECT_EQ(call("MLCOUNT", {Value()}).num(), 0);
}

}  // namespace
}  // namespace xb
