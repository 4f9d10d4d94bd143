// Table and array browses, the chooser and BROWSER through the headless
// console: keys in, answers, marks and screen text out; record moves
// counted through a skip condition that is called once per record stepped
// onto.
#include "ui/browse.h"

#include <gtest/gtest.h>

#include "console/keys.h"
#include "ui/table_fixture.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"

namespace ui {
namespace {

using namespace con;  // key codes
using xb::Value;

class BrowseUiTest : public testing::TableUiTest {
 protected:
  static Value columns(const char* picture = "") {
    return Value::array({Value::array({Value("Kod"), Value("KOD"), Value(picture)}),
                         Value::array({Value("Nazwa"), Value("NAZWA")})});
  }
  static TableStart scope(const std::string& prefix) {
    TableStart s;
    s.shown = prefix;
    s.scope = prefix;
    return s;
  }
  // A skip condition that always holds and counts the records it is
  // asked about.
  xb::BlockPtr counting(long* n) {
    return xb::make_block([n](xb::Args) {
      ++*n;
      return Value(true);
    });
  }
  static constexpr BrowseRect kAuto{-1, -1, -1, -1};
};

TEST_F(BrowseUiTest, UstWspKeepsTheWindowOnTheScreen) {
  struct Case {
    std::vector<int> widths;
    int rows;
    bool too_wide;
  } cases[] = {
      {{5, 12}, 0, false}, {{5, 12}, 5, false}, {{5, 12}, 40, false}, {{40, 40}, 40, true}, {{10}, 17, false},
  };
  for (const Case& c : cases) {
    int width = 0;
    bool wide = false;
    BrowseRect r = UST_WSP(c.widths, c.rows, &width, &wide);
    SCOPED_TRACE(::testing::PrintToString(c.widths) + " rows " + std::to_string(c.rows));
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, 24);
    EXPECT_GE(r.left, 0);
    EXPECT_LE(r.right, 79);
    EXPECT_EQ(wide, c.too_wide);
    EXPECT_EQ(r.right - r.left, width + 1);
    if (c.rows == 0) {
      EXPECT_EQ(r.bottom - r.top, 5);
    } else if (c.rows <= 17) {
      EXPECT_EQ(r.bottom - r.top, c.rows + 4);
    }
  }
}

TEST_F(BrowseUiTest, RoutinesByNameAnswerThroughTheirReferences) {
  // UST_WSP (columns, rows, @width, @too wide).
  Value args[5] = {Value::array({Value::array({Value("Kod"), Value("\"12345\""), Value(""), Value(false), Value(),
                                               Value(30)})}),
                   Value(40), Value(), Value(), Value()};
  Value rect = xb::routines::call("UST_WSP", xb::Args(args, 5));
  ASSERT_TRUE(rect.is_array());
  EXPECT_EQ(args[2].num(), 31);
  EXPECT_FALSE(args[3].boolean());
  EXPECT_LE(rect.items()[2].num(), 24);
  // CBARSEEK (value, column, rows, @position).
  Value seek[4] = {Value("1"), Value(1),
                   Value::array({Value::array({Value("10")}), Value::array({Value("1")})}), Value()};
  EXPECT_TRUE(xb::routines::call("CBARSEEK", xb::Args(seek, 4)).boolean());
  EXPECT_EQ(seek[3].num(), 2);
  // BROWSER (top, left, rows, cols, items, @item, @row): Esc.
  Value browser[7] = {Value(1), Value(1), Value(5), Value(20), Value::array({Value("a"), Value("b")}), Value(2),
                      Value(1)};
  keys({K_ESC});
  EXPECT_TRUE(xb::routines::call("BROWSER", xb::Args(browser, 7)).items().empty());
  EXPECT_EQ(browser[5].num(), 2);
  EXPECT_EQ(browser[6].num(), 1);
}

// CONDSKIP by name on the current area: each step goes on past the records
// the condition refuses (here: odd codes) and stops at the ends.
TEST_F(BrowseUiTest, CondskipByNameStepsOverRefusedRecords) {
  dbf::WorkArea& a = numbered(10);
  auto even = xb::make_block([&a](xb::Args) { return Value(std::stoi(field_text(a, "KOD")) % 2 == 0); });
  struct Case {
    const char* from;
    long n;
    long moved;
    const char* at;
  } cases[] = {
      {"00001", 1, 1, "00002"}, {"00002", 2, 2, "00006"}, {"00010", 1, 0, "00010"},
      {"00004", -3, -1, "00002"}, {"00005", 0, 0, "00005"}, {"00009", 1, 1, "00010"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.n));
    ASSERT_TRUE(a.seek(Value(c.from), false).is_ok());
    std::vector<Value> args = {Value(c.n), Value(even)};
    EXPECT_EQ(xb::routines::call("CONDSKIP", xb::Args(args.data(), args.size())).num_or(99), c.moved);
    EXPECT_EQ(field_text(a, "KOD"), c.at);
  }
}

TEST_F(BrowseUiTest, ScopeWithNoRecordAnswersZeroWithoutABrowse) {
  numbered(20);
  capture_on(K_F10);
  keys({K_F10, K_ENTER});  // the message box, then its OK
  EXPECT_EQ(ZEVABROWSE(kAuto, columns(), scope("9"), Value("Kody")), 0);
  EXPECT_TRUE(shows("Brak rekordów spełniających warunki."));
  EXPECT_EQ(browse_depth(), 0u);
}

TEST_F(BrowseUiTest, ScopedBrowseShowsOnlyTheScopeAndAnswersTheRecord) {
  table({{"A1", "Alfa"}, {"B1", "Beta"}, {"B2", "Bravo"}, {"B3", "Bis"}, {"C1", "Gamma"}});
  capture_on(K_F10);
  keys({K_F10, K_CTRL_PGDN, K_DOWN, K_F10, K_ENTER});
  EXPECT_EQ(ZEVABROWSE(kAuto, columns(), scope("B"), Value("Kody")), 4);
  EXPECT_TRUE(shows("Beta")) << snapshot(0);
  EXPECT_TRUE(shows("Bis"));
  EXPECT_FALSE(shows("Alfa"));
  EXPECT_FALSE(shows("Gamma"));
  EXPECT_EQ(snapshot(0), snapshot(1));  // Down on the last record of the scope stays
}

TEST_F(BrowseUiTest, IncrementalSearchUpperCasesForBangPictures) {
  table({{"AB", "1"}, {"KA", "2"}, {"KB", "3"}, {"KC", "4"}, {"ZZ", "5"}});
  struct Case {
    const char* picture;
    long answer;
  } cases[] = {{"@!", 3}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    (void)areas_.area(1)->go_top();
    // "kb": with "!" the search is "KB"; without it "k" finds nothing
    // (message, OK) and the browse stays on the first record.
    if (*c.picture) type("kb");
    else keys({'k', K_ENTER, K_ESC});
    if (*c.picture) keys({K_ENTER});
    EXPECT_EQ(ZEVABROWSE(kAuto, columns(c.picture), TableStart{}, Value("Kody")), c.answer);
  }
}

TEST_F(BrowseUiTest, SearchOutsideTheScopeKeepsThePosition) {
  table({{"A1", "Alfa"}, {"B1", "Beta"}, {"B2", "Bravo"}, {"C1", "Gamma"}});
  TableStart s = scope("B");
  s.shown = "";  // the typed text alone: "C" lies outside the scope
  capture_on(K_F10);
  keys({'C', K_F10, K_ENTER, K_ENTER});
  EXPECT_EQ(ZEVABROWSE(kAuto, columns(), s, Value("Kody")), 2);
  EXPECT_TRUE(shows("Brak szukanej wartości."));
}

TEST_F(BrowseUiTest, OpeningAndSearchingReadOnlyTheRecordsShown) {
  dbf::WorkArea& a = numbered(20000);
  long steps = 0;
  keys({K_ESC});
  EXPECT_EQ(ZEVABROWSE(kAuto, columns(), TableStart{}, Value("Kody"), 0, counting(&steps)), 0);
  EXPECT_LT(steps, 100);
  steps = 0;
  (void)a.go_top();
  type("01234");  // found by the index, not by stepping
  keys({K_ENTER});
  long rec = ZEVABROWSE(kAuto, columns(), TableStart{}, Value("Kody"), 0, counting(&steps));
  (void)a.go_to(uint32_t(rec));
  EXPECT_EQ(field_text(a, "KOD"), "01234");
  EXPECT_LT(steps, 400);
}

TEST_F(BrowseUiTest, ChooserMarksUpToTheLimit) {
  numbered(5000);
  Value start = Value::array({Value(""), Value(""), Value(1), Value(1), Value("")});
  capture_on(K_F10);
  keys({'+', K_F10, K_ENTER, K_ENTER});
  std::vector<uint32_t> marks = MYLISTCHOOSE(kAuto, columns(), start, Value("Wybierz"));
  EXPECT_EQ(marks.size(), kMaxMarks);
  EXPECT_TRUE(shows("Została przekroczona maksymalna liczba rekordów do zaznaczenia."));
  // Space marks, Space again unmarks, minus clears, Esc answers nothing.
  struct Case {
    std::vector<int> keys;
    std::vector<uint32_t> marks;
  } cases[] = {
      {{K_SPACE, K_DOWN, K_SPACE, K_ENTER}, {1, 2}},
      {{K_SPACE, K_SPACE, K_DOWN, K_SPACE, K_ENTER}, {2}},
      {{K_SPACE, '-', K_ENTER}, {}},
      {{K_SPACE, K_ESC}, {}},
  };
  for (const Case& c : cases) {
    keys(c.keys);
    EXPECT_EQ(MYLISTCHOOSE(kAuto, columns(), start, Value("Wybierz")), c.marks);
  }
}

TEST_F(BrowseUiTest, MarkAllStopsAtTheLimitWithoutReadingTheRest) {
  // The key of every record stepped onto is computed once: the key
  // routine counts them.
  long keys_computed = 0;
  xb::routines::define("KCOUNT", [&keys_computed](xb::Args a) {
    ++keys_computed;
    return xb::arg(a, 0);
  });
  numbered(8000, "KCOUNT(KOD)");
  keys_computed = 0;
  Value start = Value::array({Value("0"), Value(""), Value(1), Value(1), Value("0")});
  keys({'+', K_ENTER, K_ENTER});
  EXPECT_EQ(MYLISTCHOOSE(kAuto, columns(), start, Value("Wybierz")).size(), kMaxMarks);
  EXPECT_GE(keys_computed, long(kMaxMarks));
  EXPECT_LT(keys_computed, long(kMaxMarks) + 200);
}

// The layout, the array search and the chooser by name, as a module's
// own browse calls them.
TEST_F(BrowseUiTest, LayoutArraySearchAndChooserByName) {
  numbered(10);
  // PREPRED (top, left, bottom, right, columns, title, alignment, rows):
  // the window open with its title and header; {browse rows, search row,
  // too wide} in the window.
  std::vector<Value> layout = {Value(2),  Value(10), Value(12), Value(60), columns(),
                               Value::array({Value(xb::pl("Tytuł")), Value(xb::pl("Nagłówek")), Value("")}),
                               Value(2), Value(5)};
  const Value l = xb::routines::call("PREPRED", xb::Args(layout.data(), layout.size()));
  std::string screen;
  for (const std::string& r : rows(0, 24)) screen += r + "\n";
  xb::routines::call("BROWSEEPILOG");
  ASSERT_TRUE(l.is_array());
  EXPECT_EQ(l.items()[0].num_or(-1), 2);
  EXPECT_EQ(l.items()[1].num_or(-1), 7);
  EXPECT_EQ(l.items()[2].num_or(-1), 8);
  EXPECT_FALSE(l.items()[3].bool_or(true));
  EXPECT_NE(screen.find("Tytuł"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Nagłówek"), std::string::npos) << screen;
  EXPECT_EQ(browse_depth(), 0u);

  // ALOOKFOR (array, element, current row, text): from the current row
  // down, then from the first.
  const Value rows_value = Value::array({Value::array({Value("ab")}), Value::array({Value("ac")}),
                                         Value::array({Value("b")}), Value::array({Value("ab2")})});
  struct Search {
    long current;
    const char* text;
    long found;
  } searches[] = {{1, "ab", 1}, {2, "ab", 4}, {4, "ac", 2}, {1, "x", 0}, {3, "a", 4}, {1, "", 1}};
  for (const Search& c : searches) {
    SCOPED_TRACE(std::to_string(c.current) + " " + c.text);
    std::vector<Value> args = {rows_value, Value(1), Value(c.current), Value(c.text)};
    EXPECT_EQ(xb::routines::call("ALOOKFOR", xb::Args(args.data(), args.size())).num_or(-1), c.found);
  }

  // CHOSEBROWSE keeps the marks SETCHECK gave for the next run;
  // MYLISTCHOOSE forgets them after its run.
  const Value start = Value::array({Value(""), Value(""), Value(1), Value(), Value("")});
  auto run = [&](const char* name, std::vector<int> k) {
    keys(k);
    std::vector<Value> args = {Value(), Value(), Value(), Value(), columns(), start, Value("Wybierz")};
    std::vector<long> out;
    const Value marks = xb::routines::call(xb::RoutineName::held(name), xb::Args(args.data(), args.size()));
    for (const Value& v : marks.items()) out.push_back(long(v.num()));
    return out;
  };
  std::vector<Value> check = {Value::array({Value(3)})};
  xb::routines::call("SETCHECK", xb::Args(check.data(), check.size()));
  EXPECT_EQ(run("CHOSEBROWSE", {K_SPACE, K_ENTER}), (std::vector<long>{3, 1}));
  EXPECT_EQ(run("CHOSEBROWSE", {K_ENTER}), (std::vector<long>{3}));
  EXPECT_EQ(run("MYLISTCHOOSE", {K_ENTER}), (std::vector<long>{3}));
  EXPECT_EQ(run("CHOSEBROWSE", {K_ENTER}), (std::vector<long>{}));
  EXPECT_EQ(run("CHOSEBROWSE", {K_DOWN, K_SPACE, K_ESC}), (std::vector<long>{}));
}

TEST_F(BrowseUiTest, ChooserShowsMarksAndTheFooter) {
  numbered(10);
  Value start = Value::array({Value(""), Value(""), Value(1), Value(1), Value("")});
  capture_on(K_F10);
  keys({K_SPACE, K_F10, K_ESC});
  MYLISTCHOOSE(kAuto, columns(), start, Value("Wybierz"));
  EXPECT_TRUE(shows("> 00001")) << snapshot(0);
  EXPECT_TRUE(shows("Enter  zatwierdź  wybór"));
}

TEST_F(BrowseUiTest, ArrayBrowseKeyActionDeletesARow) {
  Value arr = Value::array({Value::array({Value("jeden")}), Value::array({Value("dwa")}),
                            Value::array({Value("trzy")})});
  Value cols = Value::array({Value::array({Value("Nazwa"), Value("1"), Value(""), Value(false), Value(false),
                                           Value(10)})});
  Value start = Value::array({Value(), Value(""), Value(1), Value(2)});
  xb::ArrayPtr held = arr.arr();
  Value actions = Value::array({Value::array({Value(K_DEL), Value(xb::make_block([held](xb::Args a) {
                                                held->items.erase(held->items.begin() + long(a[0].num()) - 1);
                                                a[1] = Value(true);
                                                return Value();
                                              }))})});
  capture_on(K_F10);
  keys({K_DEL, K_F10, K_ENTER});
  long row = ZEVAABROWSE(kAuto, cols, start, Value("Lista"), arr, 0, actions);
  EXPECT_EQ(row, 2);
  ASSERT_EQ(arr.items().size(), 2u);
  EXPECT_EQ(arr.items()[1].items()[0].str(), "trzy");
  EXPECT_FALSE(shows("dwa"));
  ASSERT_GE(start.items().size(), 5u);
  EXPECT_EQ(start.items()[4].num(), 2);
}

TEST_F(BrowseUiTest, ArrayBrowseAnswers) {
  Value cols = Value::array({Value::array({Value("Nazwa"), Value("1")})});
  struct Case {
    std::vector<int> keys;
    long answer;
  } cases[] = {{{K_ESC}, 0}, {{K_CTRL_ENTER}, -1}, {{K_DOWN, K_ENTER}, 2}, {{'t', K_ENTER}, 3}};
  for (const Case& c : cases) {
    Value arr = Value::array({Value("jeden"), Value("dwa"), Value("trzy")});
    Value start = Value::array({Value(), Value(""), Value(1)});
    keys(c.keys);
    EXPECT_EQ(ZEVAABROWSE(kAuto, cols, start, Value("Lista"), arr), c.answer);
  }
}

TEST_F(BrowseUiTest, BrowserWithTheCallersEnterEntryTogglesMarks) {
  Value items = Value::array({Value("pierwszy"), Value("drugi"), Value("trzeci")});
  auto answer = [](int code) { return xb::make_block([code](xb::Args) { return Value(code); }); };
  Value table = Value::array({Value::array({Value(K_ENTER), Value(answer(10))}),
                              Value::array({Value(K_F2), Value(answer(2))})});
  long item = 1, row = 0;
  capture_on(K_F10);
  keys({K_ENTER, K_DOWN, K_DOWN, K_ENTER, K_F10, K_F2});
  EXPECT_EQ(BROWSER(2, 2, 5, 20, items, &item, &row, table), (std::vector<long>{1, 3}));
  EXPECT_TRUE(shows("> pierwszy"));
  EXPECT_TRUE(shows("> trzeci"));
  EXPECT_EQ(item, 3);
  EXPECT_EQ(row, 2);
  // The pair handed back shows the list as it was left.
  keys({K_ENTER});
  EXPECT_EQ(BROWSER(2, 2, 5, 20, items, &item, &row), (std::vector<long>{3}));
  EXPECT_EQ(row, 2);
  // Esc and an empty list answer nothing.
  keys({K_ESC});
  EXPECT_TRUE(BROWSER(2, 2, 5, 20, items, &item, &row).empty());
  EXPECT_TRUE(BROWSER(2, 2, 5, 20, Value::array(), &item, &row).empty());
  EXPECT_EQ(item, 0);
}

}  // namespace
}  // namespace ui
