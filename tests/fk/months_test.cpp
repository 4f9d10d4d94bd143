// Posting months of a financial year starting in April 2024.
#include <gtest/gtest.h>

#include "fk/data/months.h"
#include "fk/shell/register_fk.h"
#include "ui/ui_fixture.h"
#include "xbase/dates.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"

namespace fk {
namespace {

using xb::Value;

// Fixture for a financial year that begins in April 2024 (MEMMC "202404") with posting month 05
// current (MEMMM); F12 is captured so that a message's screen can be snapshotted.
class MonthsTest : public ui::testing::UiTest {
 protected:
  MonthsTest() {
    register_fk();
    xb::memvar::make_public("MEMMC") = Value("202404");
    xb::memvar::make_public("MEMMM") = Value("05");
    capture_on(con::K_F12);
  }
  // Runs `f` with an Enter ready for a message; answers what the screen
  // showed when the message was up ("" when none was).
  template <class F>
  std::string message_of(F f) {
    // Clears earlier captures so that snapshot(0) can only come from `f`; F12 is queued ahead of
    // Enter so the screen is taken while a message waits for its keys, and Enter then dismisses
    // it.
    snapshots_.clear();
    script().key(con::K_F12);
    script().key(con::K_ENTER);
    f();
    std::string shown = snapshots_.empty() ? "" : snapshot(0);
    // No message: the keys were not taken.
    while (script().pending() > 0) con().inkey(0);
    return shown;
  }
};

TEST_F(MonthsTest, McfinCountsFromTheStartMonth) {
  // Posting months count from April as month 1, e.g. 2025.01 is 10; March of the start year gives
  // 0 with no message, earlier months give negative numbers with a message, and 13 and 14 are
  // taken as written.
  struct Case {
    const char* month;
    int posting;
    bool message;
  } cases[] = {
      {"2024.04", 1, false}, {"2024.12", 9, false}, {"2025.01", 10, false}, {"2025.03", 12, false},
      {"2024.03", 0, false},  // just before the start: no message
      {"2024.01", -2, true},  // January of the start year
      {"2023.12", -1, true},  {"2024/13", 13, false}, {"202414", 14, false},
  };
  for (const Case& c : cases) {
    int got = 0;
    // The lambda writes MCFIN's result into `got`, because message_of only returns the screen
    // text.
    std::string shown = message_of([&] { got = MCFIN(c.month); });
    EXPECT_EQ(got, c.posting) << c.month;
    // The expected message is converted from CP852 to UTF-8, the form the screen text is compared
    // in.
    EXPECT_EQ(shown.find(xb::cp852_to_utf8(xb::pl("Błędnie ustawiony miesiąc księgowy."))) != std::string::npos,
              c.message)
        << c.month;
  }
}

// `plain` changes only month 13: without it, 13 is shown as a suffix of the start month; with it,
// 13 becomes the next April. Month 10 is given as the string "10" and still maps to 2025/01.
TEST_F(MonthsTest, CalendarTextsOfPostingMonths) {
  struct Case {
    Value n;
    bool plain;
    const char* numeric;
    const char* named;
  } cases[] = {
      {Value(1), false, "2024/04", "kwiecień/2024"},
      {Value(9), false, "2024/12", "grudzień/2024"},
      {Value("10"), false, "2025/01", "styczeń/2025"},
      {Value(12), false, "2025/03", "marzec/2025"},
      {Value(13), false, "2024/04/13", "13/2024/04"},
      {Value(13), true, "2025/04", "kwiecień/2025"},
      {Value(14), false, "2025/14", "14/2025"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MCNUMPRAWD(c.n, c.plain), c.numeric) << c.n.str_or() << c.n.num_or(0);
    // MCPRAWD answers in CP852, so it is converted before being compared with the UTF-8 names.
    EXPECT_EQ(xb::cp852_to_utf8(MCPRAWD(c.n, c.plain)), c.named) << c.n.num_or(0);
  }
  EXPECT_EQ(STRMCFIN(7), "07");
  // 14 February 2025 is posting month 11, counting April 2024 as 1, and it comes back as the text
  // "11".
  EXPECT_TRUE(D2MM(xb::make_date(2025, 2, 14), true).same(Value("11")));
}

TEST_F(MonthsTest, CalendarMonthsAndPostingNumbers) {
  EXPECT_EQ(NASTMC("202411"), "202412");
  EXPECT_EQ(NASTMC("202412"), "202413");  // December gives the closing month
  EXPECT_EQ(NASTMC("202413"), "202501");
  EXPECT_EQ(POPRZEDNIMC("202501"), "202412");
  EXPECT_EQ(POPRZEDNIMC("202404"), "202403");
  struct Case {
    const char* ym;
    const char* posting;
  } cases[] = {{"202404", "202401"}, {"202403", "202412"}, {"202412", "202409"}, {"202501", "202510"}};
  for (const Case& c : cases) {
    std::vector<Value> args = {Value(c.ym)};
    // The routine is called by name over `args`, so it can rewrite args[0] in place; the result
    // only reports success.
    EXPECT_TRUE(xb::routines::call("TRAN_MC", xb::Args(args.data(), 1)).same(Value(true)));
    EXPECT_TRUE(args[0].same(Value(c.posting))) << c.ym << " gave " << args[0].str_or();
  }
}

// `which` picks the field being checked (1 start, 2 end). With current month 05, a non-strict end
// must come before it (2024.08, month 5, is refused), and a strict end may equal it but not pass
// it.
TEST_F(MonthsTest, RangeFieldMessages) {
  xb::memvar::make_public("FKMC") = Value("202404");
  xb::memvar::make_public("ARCHROK") = Value("202404");
  struct Case {
    const char* from;
    const char* to;
    int which;
    const char* current;
    bool strict;
    bool ok;
    const char* message;  // UTF-8 part of the message, "" for none
  } cases[] = {
      {"", "2024.06", 1, "05", false, false, "Wypełnij miesiąc początkowy."},
      {"2024.04", "  ", 2, "05", false, false, "Wypełnij miesiąc końcowy."},
      {"2024.03", "2024.06", 1, "05", false, false, "Miesiąc początkowy mniejszy"},
      {"2024.04", "2024.06", 1, "05", false, true, ""},
      {"2024.04", "2024.08", 2, "05", false, false, "Miesiąc końcowy większy lub równy"},
      {"2024.04", "2024.08", 2, "05", true, true, ""},
      {"2024.04", "2024.09", 2, "05", true, false, "Miesiąc końcowy większy"},
      {"2024.04", "2024.13", 2, "05", false, true, ""},  // the closing month beyond the current one
      // A range that ends before it begins, typed either way round.
      {"2024.13", "2024.05", 1, "05", true, false, "Miesiąc początkowy późniejszy"},
      {"2024.06", "2024.05", 2, "05", true, false, "Miesiąc początkowy późniejszy"},
      {"2024.13", "2024.13", 2, "05", true, true, ""},
      {"2024.04", "2024.03", 2, "05", true, false, "Miesiąc końcowy mniejszy"},  // before the year
  };
  for (const Case& c : cases) {
    bool ok = false;
    std::string shown =
        message_of([&] { ok = OK_MC(Value(c.from), Value(c.to), c.which, Value(c.current), c.strict); });
    EXPECT_EQ(ok, c.ok) << c.from << " " << c.to;
    if (*c.message) EXPECT_NE(shown.find(c.message), std::string::npos) << c.message << "\n" << shown;
    else EXPECT_EQ(shown, "") << c.from << " " << c.to;
  }
}

TEST_F(MonthsTest, ClosedYearRefusesTurnovers) {
  // Passing true while MEMM14 is set refuses without a message check; passing false is run under
  // message_of so its message can be read.
  EXPECT_TRUE(MC_NIE14(false));
  xb::memvar::make_public("MEMM14") = Value(true);
  EXPECT_FALSE(MC_NIE14(true));
  std::string shown = message_of([] { EXPECT_FALSE(MC_NIE14(false)); });
  // The refusal's message shows the year's first month, 2024/04.
  EXPECT_NE(shown.find("2024/04"), std::string::npos) << shown;
}

}  // namespace
}  // namespace fk
