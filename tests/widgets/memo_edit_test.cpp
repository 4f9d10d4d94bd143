// The text viewer and editor through the headless console.
#include <gtest/gtest.h>

#include "console/headless_fixture.h"
#include "console/widgets/get_reader.h"
#include "console/widgets/memo_edit.h"
#include "xbase/cp852.h"

namespace con {
namespace {

using xb::pl;

class MemoEditTest : public testing::HeadlessTest {
 protected:
  // The editing test changes the global insert flag, so the settings are reset around each test.
  MemoEditTest() { read_settings() = ReadSettings{}; }
  ~MemoEditTest() override { read_settings() = ReadSettings{}; }
  // The editor's window: rows 2-5, columns 10-29 (20 wide).
  std::vector<std::string> window() {
    std::vector<std::string> out;
    for (int r = 2; r <= 5; ++r) {
      std::string cp = xb::utf8_to_cp852(con().screen_row(r)).substr(10, 20);
      while (!cp.empty() && cp.back() == ' ') cp.pop_back();
      out.push_back(xb::cp852_to_utf8(cp));
    }
    return out;
  }
};

TEST_F(MemoEditTest, TypedTextWrapsAtTheWindowWidth) {
  MemoEdit m(con(), 2, 10, 5, 29, "");
  script().text("Zażółć gęślą jaźń, proszę bardzo o fakturę");
  script().key(23);  // Ctrl+W
  std::string out = m.run();
  EXPECT_TRUE(m.saved());
  EXPECT_EQ(out, pl("Zażółć gęślą jaźń, proszę bardzo o fakturę"));
  // Wrapping is by words: "Zażółć gęślą jaźń," is 18 cells, and adding " proszę" would need 25, so
  // it moves to the next row. The wraps are not stored, so the saved text has no line breaks.
  EXPECT_EQ(window(), (std::vector<std::string>{"Zażółć gęślą jaźń,", "proszę bardzo o", "fakturę", ""}));
  // Lines count from 1 and columns from 0: the cursor sits after the 7 letters of "fakturę", on
  // screen row 2 + 3 - 1 = 4 and cell 10 + 7 = 17.
  EXPECT_EQ(m.line(), 3);
  EXPECT_EQ(m.col(), 7);
  EXPECT_EQ(con().screen_cursor().row, 4);
  EXPECT_EQ(con().screen_cursor().col, 17);
}

TEST_F(MemoEditTest, LayoutOfParagraphsAndLongWords) {
  struct Case {
    const char* text;
    std::vector<std::string> shown;
  } cases[] = {
      {"jeden\r\ndwa\r\n\r\ntrzy", {"jeden", "dwa", "", "trzy"}},
      {"abcdefghijklmnopqrstuvwxyz", {"abcdefghijklmnopqrst", "uvwxyz", "", ""}},
      {"exactly twenty chars", {"exactly twenty chars", "", "", ""}},
      {"soft\x8D\nbreak joined", {"softbreak joined", "", "", ""}},
      {"unix\nlines", {"unix", "lines", "", ""}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.text);
    MemoEdit m(con(), 2, 10, 5, 29, tc.text);
    m.draw();
    EXPECT_EQ(window(), tc.shown);
  }
}

TEST_F(MemoEditTest, EditingKeys) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<int> keys;
    const char* expected;
  } cases[] = {
      {"insert at start", "abc", {'X'}, "Xabc"},
      {"overwrite", "abc", {K_INS, 'X', 'Y'}, "XYc"},
      {"enter splits", "abcdef", {K_RIGHT, K_RIGHT, K_ENTER}, "ab\r\ncdef"},
      {"backspace joins", "ab\r\ncd", {K_DOWN, K_BS}, "abcd"},
      {"del joins", "ab\r\ncd", {K_END, K_DEL}, "abcd"},
      {"ctrl+y deletes the line", "one\r\ntwo\r\nthree", {K_DOWN, K_CTRL_Y}, "one\r\nthree"},
      {"ctrl+t deletes a word", "alpha beta gamma", {K_CTRL_RIGHT, 20}, "alpha gamma"},
      {"end of text", "ab\r\ncd", {K_CTRL_PGDN, 'Z'}, "ab\r\ncdZ"},
      {"tab", "x", {K_TAB}, "    x"},
      {"down keeps the column", "abcdef\r\nxy\r\nqrstuv", {K_END, K_DOWN, K_DOWN, '!'}, "abcdef\r\nxy\r\nqrstuv!"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Insert is on, so K_INS switches it off, as in the overwrite case.
    read_settings().insert = true;
    MemoEdit m(con(), 2, 10, 5, 29, tc.text);
    for (int k : tc.keys) script().key(k);
    script().key(23);
    EXPECT_EQ(m.run(), tc.expected);
  }
}

TEST_F(MemoEditTest, EscAnswersTheOriginal) {
  MemoEdit m(con(), 2, 10, 5, 29, "tekst");
  script().text("zmiana");
  script().key(K_ESC);
  EXPECT_EQ(m.run(), "tekst");
  EXPECT_FALSE(m.saved());
  // Esc discards the edit, yet changed() still reports that the text was edited.
  EXPECT_TRUE(m.changed());
}

TEST_F(MemoEditTest, ViewerScrollsButDoesNotEdit) {
  std::string text;
  for (int i = 1; i <= 10; ++i) text += "wiersz " + std::to_string(i) + (i < 10 ? "\r\n" : "");
  // The last argument opens the viewer, which ignores the typed "xyz".
  MemoEdit m(con(), 2, 10, 5, 29, text, false);
  script().text("xyz");
  script().key(K_PGDN);
  script().key(K_PGDN);
  script().key(K_ESC);
  EXPECT_EQ(m.run(), text);
  EXPECT_EQ(window(), (std::vector<std::string>{"wiersz 7", "wiersz 8", "wiersz 9", "wiersz 10"}));
  EXPECT_EQ(m.line(), 9);
}

TEST_F(MemoEditTest, UserRoutineSeesKeysAndMayReplaceThem) {
  MemoEdit m(con(), 2, 10, 5, 29, "abc");
  std::vector<std::pair<int, int>> calls;  // mode, key
  m.set_user_routine([&](MemoEdit& e, int mode) {
    calls.push_back({mode, e.last_key()});
    // F2 is no key the editor knows, so it comes as ME_UNKEY, and the answer replaces it with
    // Ctrl+Y, which deletes "abc".
    if (mode == ME_UNKEY && e.last_key() == K_F2) return int(K_CTRL_Y);    // F2 deletes the line
    if (mode == ME_UNKEYX && e.last_key() == K_ESC) return int(ME_IGNORE);  // no leaving by Esc
    if (mode == ME_UNKEYX && e.last_key() == K_F3) return 23;               // F3 saves
    return int(ME_DEFAULT);
  });
  script().key(K_F2);
  script().key('Q');
  script().key(K_ESC);
  script().key(K_F3);
  EXPECT_EQ(m.run(), "Q");
  // 'Q' is an ordinary key and makes no call; ME_INIT comes first, with last key 0.
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{
                       {ME_INIT, 0}, {ME_UNKEY, K_F2}, {ME_UNKEYX, K_ESC}, {ME_UNKEYX, K_F3}}));
}

TEST_F(MemoEditTest, UserBlockGetsModeLineAndColumn) {
  MemoEdit m(con(), 2, 10, 5, 29, "ab\r\ncd");
  std::vector<std::vector<int>> seen;
  m.set_user_block(xb::make_block([&](xb::Args a) -> xb::Value {
    seen.push_back({int(a[0].num()), int(a[1].num()), int(a[2].num())});
    return int(ME_DEFAULT);
  }));
  script().key(K_DOWN);
  script().key(K_RIGHT);
  script().key(K_F5);
  script().key(23);
  m.run();
  EXPECT_EQ(seen, (std::vector<std::vector<int>>{{ME_INIT, 1, 0}, {ME_UNKEY, 2, 1}, {ME_UNKEY, 2, 1}}));
}

}  // namespace
}  // namespace con
