// The text-file viewer: rows read on demand from LF and CR LF files, long
// lines, paging and search through the headless console.
#include <gtest/gtest.h>

#include <fstream>

#include "common/temp_dir.h"
#include "ui/ui_fixture.h"
#include "ui/viewer.h"
#include "xbase/cp852.h"

namespace ui {
namespace {

using con::K_END;
using con::K_ENTER;
using con::K_ESC;
using con::K_F10;
using con::K_F2;
using con::K_F3;
using con::K_HOME;
using con::K_PGDN;
using con::K_PGUP;
using con::K_UP;

void write(const std::string& path, const std::string& bytes) {
  // Binary mode writes the line ends exactly as given, which the CR LF and lone-CR cases rely on.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every row of the file walked forwards from the first and backwards from
// the last.
std::vector<std::string> forwards(TextRows& t) {
  // Walking from the first row with next() should give the rows in file order.
  std::vector<std::string> out;
  for (auto r = t.first(); r; r = t.next(*r)) out.push_back(t.text(*r));
  return out;
}
std::vector<std::string> backwards(TextRows& t) {
  std::vector<std::string> out;
  // Walking from the last row with prev() fills the list at the front, so it comes out in file
  // order. Both walks must give the same list.
  for (auto r = t.last(); r; r = t.prev(*r)) out.insert(out.begin(), t.text(*r));
  return out;
}

// LF and CR LF both end a row, and a last line without an end is still a row. Empty lines stay as
// rows, and a lone CR is kept as text. Longer lines split into 1024-byte rows: 2500 bytes give
// 1024, 1024 and 452. A line of exactly 1024 bytes stays a single row, with no empty row added
// after it.
TEST(TextRowsTest, LineEndsAndLongLinesReadTheSameBothWays) {
  zv_test::TempDir dir("zv_viewer");
  const std::string long_line(2500, 'x');
  const std::string exact(1024, 'y');
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> rows;
  } cases[] = {
      {"lf", "one\ntwo\nthree\n", {"one", "two", "three"}},
      {"crlf", "one\r\ntwo\r\nthree\r\n", {"one", "two", "three"}},
      {"no end", "one\r\ntwo", {"one", "two"}},
      {"empty lines", "\r\n\r\nx\n", {"", "", "x"}},
      {"long", "a\r\n" + long_line + "\r\nb", {"a", long_line.substr(0, 1024), long_line.substr(1024, 1024),
                                                long_line.substr(2048), "b"}},
      {"exact", exact + "\r\n" + exact + "\n", {exact, exact}},
      {"lone cr", "a\rb\n", {"a\rb"}},
      {"empty", "", {}},
  };
  for (const Case& tc : cases) {
    write(dir.file(tc.name), tc.bytes);
    TextRows t;
    ASSERT_TRUE(t.open(dir.file(tc.name)).is_ok());
    EXPECT_EQ(forwards(t), tc.rows) << tc.name;
    EXPECT_EQ(backwards(t), tc.rows) << tc.name;
  }
}

TEST(TextRowsTest, OpeningAndMovingReadOnlyWhatIsShown) {
  zv_test::TempDir dir("zv_viewer");
  std::string big;
  // These are 200000 lines of about 13 bytes each, far more than the 128 KiB limit checked below.
  for (int i = 0; i < 200000; ++i) big += "line " + std::to_string(i) + "\r\n";
  write(dir.file("big.prn"), big);
  TextRows t;
  ASSERT_TRUE(t.open(dir.file("big.prn")).is_ok());
  // Opening the file reads no bytes at all.
  EXPECT_EQ(t.bytes_read(), 0);
  auto last = t.last();
  ASSERT_TRUE(last);
  EXPECT_EQ(t.text(*last), "line 199999");
  EXPECT_EQ(t.text(*t.prev(*last)), "line 199998");
  // Reaching the last two rows reads only a bounded part near the end, not the whole file.
  EXPECT_LE(t.bytes_read(), 128 * 1024);
}

class ViewerTest : public testing::UiTest {
 protected:
  // Every viewer test gets its own temporary folder for the files it writes.
  zv_test::TempDir dir_{"zv_viewer"};
};

TEST_F(ViewerTest, PagesAndSearchesCrLfAndLfFiles) {
  for (const char* eol : {"\r\n", "\n"}) {
    std::string text;
    for (int i = 1; i <= 100; ++i) text += "Wiersz " + std::to_string(i) + (i == 70 ? " Szukany" : "") + eol;
    write(dir_.file("w.prn"), text);
    // The snapshots are cleared so that the five captures are counted for each line end on its
    // own.
    snapshots_.clear();
    capture_on(K_F10);
    // Frame and header, the first page; PgDn; End; Home; F2 search from
    // the top; F3 again finds nothing more.
    for (int k : {K_F10, K_PGDN, K_F10, K_END, K_F10, K_HOME}) script().key(k);
    script().key(K_F2);
    script().text("szukany");
    // PgDn confirms the search text, F10 captures the found line, and F3 repeats the search. F10
    // then captures its message, Enter dismisses it, and Esc leaves the viewer.
    for (int k : {K_PGDN, K_F10, K_F3, K_F10, K_ENTER, K_ESC}) script().key(k);
    ASSERT_TRUE(VIEWFILE(dir_.file("w.prn")));
    ASSERT_EQ(snapshots_.size(), 5u);
    EXPECT_TRUE(shows(std::string("Przeglądanie zbioru: ") + dir_.file("w.prn"), 0)) << snapshot(0);
    EXPECT_TRUE(shows("┌", 0));
    // rows() drops trailing blanks, so the row may end right after "Wiersz 1".
    EXPECT_TRUE(shows("Wiersz 1 ", 0) || snapshot(0).find("Wiersz 1\n") != std::string::npos);
    EXPECT_TRUE(shows("F2-szukaj, F3-ponów, Esc-wyjście", 0));
    EXPECT_FALSE(shows("Wiersz 1 ", 1));
    EXPECT_TRUE(shows("Wiersz 100", 2));
    EXPECT_FALSE(shows("Wiersz 101", 2));
    // The found line is the top one; the search again stops with "Brak: ".
    EXPECT_EQ(snapshot(3).find("Wiersz 69"), std::string::npos);
    EXPECT_TRUE(shows("Wiersz 70 Szukany", 3));
    EXPECT_TRUE(shows("Brak: szukany", 4));
    EXPECT_TRUE(shows("Wiersz 70 Szukany", 4));
    // After Esc the screen is restored, so no viewer rows remain on it.
    EXPECT_EQ(con().screen_text().find("Wiersz"), std::string::npos);
  }
}

// F2 and F3, offered on the status line, search even while something else
// (a function-key macro of the station) is bound to them.
TEST_F(ViewerTest, OfferedKeysSearchOverGlobalBindings) {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "Wiersz " + std::to_string(i) + (i == 30 ? " Szukany" : "") + "\r\n";
  write(dir_.file("w.prn"), text);
  int macro_calls = 0;
  // The macro counts its calls. It should never run, because the viewer handles the keys it offers
  // before any global binding.
  auto macro = xb::make_block([&macro_calls](xb::Args) {
    ++macro_calls;
    return xb::Value();
  });
  con().bindings().bind(K_F2, macro);
  con().bindings().bind(K_F3, macro);
  capture_on(K_F10);
  script().key(K_F2);
  script().text("szukany");
  for (int k : {K_PGDN, K_F10, K_HOME, K_F3, K_F10, K_ESC}) script().key(k);
  ASSERT_TRUE(VIEWFILE(dir_.file("w.prn")));
  // The bindings are removed before the checks, so a failing check does not leave them installed.
  con().bindings().unbind(K_F2);
  con().bindings().unbind(K_F3);
  EXPECT_EQ(macro_calls, 0);
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_TRUE(shows("Wiersz 30 Szukany", 0)) << snapshot(0);
  EXPECT_EQ(snapshot(0).find("Wiersz 29"), std::string::npos) << snapshot(0);
  EXPECT_EQ(snapshot(1).find("Wiersz 29"), std::string::npos) << snapshot(1);
  EXPECT_TRUE(shows("Wiersz 30 Szukany", 1)) << snapshot(1);
}

TEST_F(ViewerTest, UnreadableFileIsReported) {
  capture_on(K_F10);
  script().key(K_F10);
  script().key(K_ENTER);
  // The file does not exist. VIEWTXT reports this in a message that names the path, Enter
  // dismisses the message, and the call returns false.
  EXPECT_FALSE(VIEWTXT(dir_.file("brak.prn"), 0, 0, 20, 79));
  EXPECT_TRUE(shows(std::string("Brak dostępu do zbioru: ") + dir_.file("brak.prn"))) << snapshot();
}

}  // namespace
}  // namespace ui
