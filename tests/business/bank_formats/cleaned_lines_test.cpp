// The lines of a cleaned text element and the test whether a text is its
// own cleaning, each against the general rule on texts with the special
// bytes at every place: a blank, a byte below 0x20, a dropped byte, the
// soft line end 0x8d, words longer than the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "business/bank/formats/shared/cleaned_lines.h"
#include "business/bank/formats/shared/export_file.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/transfer.h"
#include "xbase/cp852.h"

namespace biz::bank {
namespace {

using xb::pl;
using xb::Value;

std::string cleaned_element(const std::string& text, const CleanRule& rule) {
  Value t = Value::array_of_size(kTransferSize);
  t.items()[kTitle - 1] = Value(text);
  std::string out;
  append_clean_element(out, t, kTitle, rule);
  return out;
}

std::vector<std::string> cleaned_lines(std::string_view cleaned, size_t width, size_t n) {
  std::vector<std::string> lines;
  each_cleaned_line(cleaned, width, n, [&lines](std::string_view l) { lines.emplace_back(l); });
  return lines;
}

constexpr CleanRule kDropSeparators{",\"|"};

// Random texts of words and blanks (with the soft line end, dropped bytes
// and CR LF among them), cleaned, then cut at every width the writers use
// and a few more: the same lines as the general wrap of the cleaned text.
TEST(CleanedLines, TheWrapOfTheCleanedText) {
  // Letters, then blanks, then the bytes cleaning drops, the soft line end last.
  const std::string alphabet = "abcdefgh" + pl("Łż") + "     ,\"|\r\n\x8d";
  uint32_t seed = 4242;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fffu; };
  for (int i = 0; i < 3000; ++i) {
    std::string text(size_t(next() % (i < 2500 ? 90 : 300)), 'x');
    const size_t kinds = i % 3 == 0 ? alphabet.size() : i % 3 == 1 ? alphabet.size() - 1 : 15;
    for (char& c : text) c = alphabet[next() % kinds];
    // Now and then one long word, cut at the width.
    if (i % 7 == 0) text.insert(text.size() / 2, std::string(size_t(30 + next() % 50), 'w'));
    const std::string c = cleaned_element(text, kDropSeparators);
    for (const size_t width : {0, 1, 5, 27, 30, 33, 35, 70}) {
      for (const size_t n : {1, 2, 4}) {
        ASSERT_EQ(cleaned_lines(c, width, n), text_lines(c, width, n)) << i << " \"" << c << "\" " << width << "x" << n;
        std::string in_place = "head:" + c;
        mark_lines_in_place(in_place, 5, width, n, '|');
        ASSERT_EQ(in_place, "head:" + joined(text_lines(c, width, n), "|") + "|") << i << " \"" << c << "\" " << width;
      }
    }
  }
}

// Every text of letters and single blanks up to 18 bytes (a blank at every
// place, words longer than a line among them), its lines marked in place
// with the blanks looked for in the line, and in the bytes it was copied
// from (held in a room of their own size: the sanitizer sees a byte read
// past it): the same lines, and the general wrap's.
TEST(CleanedLines, LinesMarkedByTheirSourceAtEveryPlaceOfABlank) {
  for (size_t size = 0; size <= 18; ++size) {
    for (uint32_t bits = 0; bits < (1u << size); ++bits) {
      std::string text(size, 'a');
      for (size_t i = 0; i < size; ++i)
        if ((bits >> i) & 1u) text[i] = ' ';
      // A cleaned text: no blank at either end, none beside a blank.
      if (bits & (bits >> 1) || (size != 0 && (text.front() == ' ' || text.back() == ' '))) continue;
      const std::vector<char> source(text.begin(), text.end());
      for (const size_t width : {1, 3, 5, 8}) {
        for (const size_t n : {1, 2, 4}) {
          std::string by_line = text + std::string(n + 16, '\0'), by_source = by_line;
          by_line.resize(size_t(mark_lines_at(by_line.data(), by_line.data() + size, width, n, '|') - by_line.data()));
          by_source.resize(size_t(
              mark_lines_at(by_source.data(), by_source.data() + size, width, n, '|', source.data()) -
              by_source.data()));
          ASSERT_EQ(by_source, by_line) << "\"" << text << "\" " << width << "x" << n;
          ASSERT_EQ(by_line, joined(text_lines(text, width, n), "|") + "|") << "\"" << text << "\" " << width;
        }
      }
    }
  }
}

// The soft line end at every place of a long value: such a text goes the
// general way.
TEST(CleanedLines, ASoftLineEndAtEveryPlace) {
  const std::string base = "Zaplata za fakture numer 12 z dnia wczorajszego i jeszcze kilka slow na koniec";
  for (size_t at = 0; at <= base.size(); ++at) {
    std::string text = base;
    text.insert(at, "\x8d");
    const std::string c = cleaned_element(text, kCleanControls);
    for (const size_t width : {10, 35}) {
      ASSERT_EQ(cleaned_lines(c, width, 4), text_lines(c, width, 4)) << at;
      std::string in_place = c;
      mark_lines_in_place(in_place, 0, width, 4, '|');
      ASSERT_EQ(in_place, joined(text_lines(c, width, 4), "|") + "|") << at;
    }
  }
}

// A text is its own cleaning exactly when cleaning leaves it as it is and
// it holds no blank: each special byte at every place of a long value,
// for rules with and without listed bytes (five of them in a rule made for
// Windows-1250, which takes out the box line 0xB3 as well).
TEST(CleanedLines, ATextIsItsOwnCleaning) {
  const std::string base = "10201026-00000402-0190578-9/ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr CleanRule kAccount{",\"| "};
  constexpr CleanRule kAccount1250{",\"| ", kCpWindows1250};
  static_assert(kAccount1250.lists_five() && !kAccount.lists_five());
  for (const CleanRule* rule : {&kDropSeparators, &kCleanControls, &kAccount, &kAccount1250}) {
    for (size_t n = 0; n <= base.size(); ++n) {
      const std::string plain = base.substr(0, n);
      ASSERT_TRUE(clean_as_is(plain, *rule)) << n;
      ASSERT_EQ(cleaned_element(plain, *rule), plain) << n;
      for (size_t at = 0; at < n; ++at) {
        for (const char special : {' ', ',', '"', '|', '\x01', '\x1f', '\r', '\xB3', '\xA5'}) {
          std::string text = plain;
          text[at] = special;
          const bool kept = rule->kind(special) == CleanRule::kKeep;
          ASSERT_EQ(clean_as_is(text, *rule), kept) << n << " " << at << " " << int(special);
          if (kept) {
            ASSERT_EQ(cleaned_element(text, *rule), text) << n << " " << at;
          }
        }
      }
    }
  }
}

// A text is single-blanked when it has no blank at either end, no two
// blanks together and no byte below 0x20: a long text with a blank, two
// blanks, a CR or a byte 0x01 at every place, whole and cut at every length.
TEST(CleanedLines, ATextOfSingleBlanks) {
  const std::string base = "ab cd ef gh ij kl mn op qr st uv wx yz 01 23 45 67 89";
  for (size_t n = 0; n <= base.size(); ++n) {
    const std::string cut = base.substr(0, n);
    const bool ends_well = cut.empty() || (cut.front() != ' ' && cut.back() != ' ');
    ASSERT_EQ(single_blanked(cut), ends_well) << n;
    for (size_t at = 0; at < n; ++at) {
      for (const char special : {' ', '\r', '\x01', '\x1f', '\x8d', 'x'}) {
        std::string text = cut;
        text[at] = special;
        bool want = text.front() != ' ' && text.back() != ' ' && text.find("  ") == std::string::npos;
        for (const char c : text) want = want && static_cast<unsigned char>(c) >= 0x20;
        ASSERT_EQ(single_blanked(text), want) << n << " " << at << " " << int(special);
        // Where it holds, the cleaned lines are the general ones.
        if (want) {
          ASSERT_EQ(cleaned_lines(text, 10, 8), text_lines(text, 10, 8)) << n << " " << at;
        }
      }
    }
  }
}

// Every byte at every place of texts of every length up to past three
// pieces (a short text read as one piece, whole pieces, a longer text's
// last 16 bytes), against the rule stated plainly, and with a second
// blank beside the place.
TEST(CleanedLines, EveryByteAtEveryPlaceOfASingleBlankedText) {
  const std::string base = "ab cd ef gh ij kl mn op qr st uv wx yz 01 23 45 67 89";
  const auto plainly = [](const std::string& t) {
    if (t.empty()) return true;
    if (t.front() == ' ' || t.back() == ' ' || t.find("  ") != std::string::npos) return false;
    for (const char c : t)
      if (static_cast<unsigned char>(c) < 0x20) return false;
    return true;
  };
  for (size_t n = 1; n <= 49; ++n) {
    for (size_t at = 0; at < n; ++at) {
      for (int b = 0; b < 256; ++b) {
        std::string text = base.substr(0, n);
        text[at] = char(b);
        // A room of the text's own size: the sanitizer sees a byte read past it.
        const auto in_room = [](const std::string& t) {
          const std::vector<char> room(t.begin(), t.end());
          return single_blanked(std::string_view(room.data(), room.size()));
        };
        ASSERT_EQ(in_room(text), plainly(text)) << n << " " << at << " " << b;
        if (at + 1 < n && b == ' ') {
          text[at + 1] = ' ';
          ASSERT_EQ(in_room(text), plainly(text)) << n << " " << at << " two blanks";
        }
      }
    }
  }
}

// The last blank or soft line end of texts of every length up to past
// three pieces, every byte at every place, alone and after a second one
// further on or before it: what memrchr and memchr find.
TEST(CleanedLines, EveryByteAtEveryPlaceOfTheLastByteSearch) {
  const std::string base = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOP";
  for (size_t n = 0; n <= 49; ++n) {
    for (size_t at = 0; at < std::max<size_t>(n, 1); ++at) {
      for (int b = 0; b < 256; ++b) {
        for (const size_t other : {size_t(0), at / 2, (at + n) / 2}) {
          std::string text = base.substr(0, n);
          if (n != 0) {
            text[other] = b % 2 == 0 ? ' ' : char(0x8d);
            text[at] = char(b);
          }
          // A room of the text's own size: the sanitizer sees a byte read past it.
          const std::vector<char> room(text.begin(), text.end());
          for (const char c : {' ', char(0x8d)}) {
            const void* want = n == 0 ? nullptr : memrchr(room.data(), c, n);
            ASSERT_EQ(static_cast<const void*>(last_byte(room.data(), n, c)), want)
                << n << " " << at << " " << b << " " << other << " " << int(c);
            ASSERT_EQ(holds_byte(room.data(), n, c), n != 0 && std::memchr(room.data(), c, n) != nullptr)
                << n << " " << at << " " << b;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace biz::bank
