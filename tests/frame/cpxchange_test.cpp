/*
 * Tests CPXCHANGE, which exchanges the Polish letters and two line characters between code pages 1
 * to 6 using the 20 columns of a table, and CPSTRIPCTRL, which removes overstrike sequences and
 * escape codes. The tests index kTable by code-page number. Converting to the overstrike page
 * turns one byte into three (base, backspace, mark) and reports the added bytes through the
 * optional long pointer. Bytes outside a page's row, empty text and unknown page numbers pass
 * through unchanged.
 */
#include "frame/cpxchange.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace frame {
namespace {

// The exchange table of the code pages 1-6, one column per character:
// ą ć ę ł ń ó ś ź ż ─ │ Ą Ć Ę Ł Ń Ó Ś Ź Ż.
const std::array<std::array<uint8_t, 20>, 7> kTable = {{
    {},
    {0xB9, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0x9C, 0x9F, 0xBF, 0x97, 0x7C, 0xA5, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0x8C, 0x8F, 0xAF},
    {0xA5, 0x86, 0xA9, 0x88, 0xE4, 0xA2, 0x98, 0xAB, 0xBE, 0xC4, 0xB3, 0xA4, 0x8F, 0xA8, 0x9D, 0xE3, 0xE0, 0x97, 0x8D, 0xBD},
    {0x2C, 0x27, 0x2C, 0x2F, 0x27, 0x27, 0x27, 0x27, 0x27, 0xC4, 0xB3, 0x2C, 0x27, 0x2C, 0x2F, 0x27, 0x27, 0x27, 0x27, 0x27},
    {0x61, 0x63, 0x65, 0x6C, 0x6E, 0x6F, 0x73, 0x7A, 0x7A, 0xC4, 0xB3, 0x41, 0x43, 0x45, 0x4C, 0x4E, 0x4F, 0x53, 0x5A, 0x5A},
    {0xB1, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0xB6, 0xBC, 0xBF, 0xC4, 0xB3, 0xA1, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0xA6, 0xAC, 0xAF},
    {0x86, 0x8D, 0x91, 0x92, 0xA4, 0xA2, 0x9E, 0xA6, 0xA7, 0xC4, 0xB3, 0x8F, 0x95, 0x90, 0x9C, 0xA5, 0xA3, 0x98, 0xA0, 0xA1},
}};
// Column of the vertical line, counted in the order the table comment lists.
constexpr int kVerticalLine = 10;

// Builds a string from integer byte values, each truncated to a char.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(char(c));
  return s;
}

std::string one(uint8_t b) { return std::string(1, char(b)); }

// Every character of the internal code page goes to the byte of its column.
TEST(Cpxchange, FromCp852ToEveryCodePageFollowsTheTable) {
  // Every column of the kCp852 row is converted to each page. For the overstrike page the result
  // is the row 4 byte, a backspace and the row 3 byte, with 2 added bytes, and for any other page
  // it is the byte of that page's row.
  for (int to = 1; to <= 6; ++to) {
    for (int p = 0; p < 20; ++p) {
      long added = -1;
      std::string out = CPXCHANGE(one(kTable[2][p]), kCp852, to, &added);
      std::string want = to == kCpOverstrike
                             ? bytes({kTable[4][p], 0x08, kTable[3][p]})
                             : one(kTable[to][p]);
      EXPECT_EQ(out, want) << "to " << to << " position " << p;
      EXPECT_EQ(added, to == kCpOverstrike ? 2 : 0) << "to " << to << " position " << p;
    }
  }
}

// Code pages 1, 2, 5 and 6 hold the 18 letters and the two lines on distinct
// bytes, except that ISO-8859-2 keeps the vertical line on the byte of "ł".
TEST(Cpxchange, RoundTripsLettersAndLinesBetweenEveryPairOfCodePages) {
  const int pages[] = {kCpWin1250, kCp852, kCpIso8859_2, kCpMazovia};
  for (int from : pages) {
    for (int to : pages) {
      for (int p = 0; p < 20; ++p) {
        // The vertical-line column is skipped whenever ISO-8859-2 is at either end, because there
        // it shares its byte with a letter.
        if (p == kVerticalLine && (from == kCpIso8859_2 || to == kCpIso8859_2)) continue;
        std::string there = CPXCHANGE(one(kTable[from][p]), from, to);
        EXPECT_EQ(there, one(kTable[to][p])) << from << "->" << to << " position " << p;
        EXPECT_EQ(CPXCHANGE(there, to, from), one(kTable[from][p]))
            << from << "->" << to << "->" << from << " position " << p;
      }
    }
  }
}

TEST(Cpxchange, IsoVerticalLineByteReadsAsLetterL) {
  EXPECT_EQ(CPXCHANGE(one(0xB3), kCpIso8859_2, kCp852), one(0x88));  // ł, first match
  EXPECT_EQ(CPXCHANGE(one(0xB3), kCp852, kCpIso8859_2), one(0xB3));
}

// For every one of the 6 × 6 page pairs and 256 bytes, a byte missing from the source row must
// come back unchanged with added set to 0.
TEST(Cpxchange, LeavesEveryOtherByteAlone) {
  for (int from = 1; from <= 6; ++from) {
    for (int to = 1; to <= 6; ++to) {
      for (int b = 0; b < 256; ++b) {
        bool in_row = false;
        for (int p = 0; p < 20; ++p) in_row = in_row || kTable[from][p] == b;
        if (in_row) continue;
        long added = -1;
        EXPECT_EQ(CPXCHANGE(one(uint8_t(b)), from, to, &added), one(uint8_t(b)))
            << from << "->" << to << " byte " << b;
        EXPECT_EQ(added, 0);
      }
    }
  }
}

TEST(Cpxchange, ExamplesOfTheSystem) {
  std::string cp852 = bytes({'Z', 'a', 0xBE, 0xA2, 0x88, 0x86});  // Zażółć
  std::string win = bytes({0x5A, 0x61, 0xBF, 0xF3, 0xB3, 0xE6});
  EXPECT_EQ(CPXCHANGE(cp852, kCp852, kCpWin1250), win);
  EXPECT_EQ(CPXCHANGE(win, kCpWin1250, kCp852), cp852);

  long added = 0;
  EXPECT_EQ(CPXCHANGE(one(0x88), kCp852, kCpOverstrike, &added), bytes({0x6C, 0x08, 0x2F}));
  EXPECT_EQ(added, 2);
  EXPECT_EQ(CPXCHANGE(one(0xA4), kCp852, kCpOverstrike), bytes({0x41, 0x08, 0x2C}));
  // Even where the base and the mark are the same byte, the three-byte form is written and its two
  // added bytes counted.
  EXPECT_EQ(CPXCHANGE(one(0xC4), kCp852, kCpOverstrike, &added), bytes({0xC4, 0x08, 0xC4}));
  EXPECT_EQ(added, 2);
  EXPECT_EQ(CPXCHANGE("|", kCpWin1250, kCp852), one(0xB3));
  EXPECT_EQ(CPXCHANGE(one(0xA2), kCp852, kCpMazovia), one(0xA2));
}

// Three bytes are exchanged, each adding two, so added is 6 while 'x' and 'y' pass through.
TEST(Cpxchange, OverstrikeCountsEveryExchangedByte) {
  long added = 0;
  std::string out = CPXCHANGE(bytes({'x', 0x88, 'y', 0xA5, 0xC4}), kCp852, kCpOverstrike, &added);
  EXPECT_EQ(out, bytes({'x', 'l', 8, '/', 'y', 'a', 8, ',', 0xC4, 8, 0xC4}));
  EXPECT_EQ(added, 6);
}

TEST(Cpxchange, PlainLettersFromAsciiBecomePolishFirstMatch) {
  EXPECT_EQ(CPXCHANGE("z", kCpAscii, kCp852), one(0xAB));  // ź, not ż
  EXPECT_EQ(CPXCHANGE(",", kCpOverstrike, kCp852), one(0xA5));  // ą
}

// Text comes back unchanged for code page 0, negative or out-of-range pages, or empty text, and
// added is reset to 0 even from a preset 99.
TEST(Cpxchange, EmptyTextOrCodePageZeroOrUnknownIsUnchanged) {
  struct Case { std::string text; int from, to; };
  const Case cases[] = {
      {"", 2, 1}, {bytes({0x88}), 2, 0}, {bytes({0x88}), 0, 1}, {bytes({0x88}), 7, 1},
      {bytes({0x88}), 2, -1}, {bytes({0x88}), 2, 3000},
  };
  for (const Case& c : cases) {
    long added = 99;
    EXPECT_EQ(CPXCHANGE(c.text, c.from, c.to, &added), c.text) << c.from << "->" << c.to;
    EXPECT_EQ(added, 0);
  }
}

// The second and third arguments select undoing overstrikes and dropping escapes, and removed
// counts the bytes taken out. "l", backspace, "/" collapses to "l" with 2 removed. ESC with the
// byte after it, plus a trailing lone ESC, makes 3 removed. With both flags off, nothing changes.
TEST(Cpstripctrl, UndoesOverstrikeAndDropsEscapes) {
  long removed = 0;
  std::string over = CPXCHANGE(bytes({'a', 0x88, 'b'}), kCp852, kCpOverstrike);
  EXPECT_EQ(CPSTRIPCTRL(over, true, false, &removed), "alb");
  EXPECT_EQ(removed, 2);
  EXPECT_EQ(CPSTRIPCTRL(bytes({0x1B, 'E', 'x', 0x1B}), false, true, &removed), "x");
  EXPECT_EQ(removed, 3);
  EXPECT_EQ(CPSTRIPCTRL(bytes({0x1B, 'E', 8, 'x'}), false, false, &removed),
            bytes({0x1B, 'E', 8, 'x'}));
  EXPECT_EQ(removed, 0);
}

}  // namespace
}  // namespace frame
