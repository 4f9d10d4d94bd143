// parse_scaled: the quick reading of the usual number shape must answer
// exactly what the general reading answers, for every text.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "dbf/field_codec.h"

namespace dbf::test {
namespace {

// The general reading, byte by byte, as it stood before the quick path:
// the reference the quick path is held to.
bool reference_parse(std::string_view t, int dec, int64_t* out) {
  size_t i = 0, n = t.size();
  while (i < n && (t[i] == ' ' || t[i] == '\0')) ++i;
  while (n > i && (t[n - 1] == ' ' || t[n - 1] == '\0')) --n;
  if (i == n) {
    *out = 0;
    return true;
  }
  bool neg = false;
  if (t[i] == '-' || t[i] == '+') {
    neg = t[i] == '-';
    ++i;
    while (i < n && t[i] == ' ') ++i;
  }
  int64_t v = 0;
  int digits = 0, frac = 0;
  bool seen_dot = false, any = false;
  for (; i < n; ++i) {
    char c = t[i];
    if (c == '.' && !seen_dot) {
      seen_dot = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    any = true;
    if (seen_dot) {
      if (frac >= dec) {
        if (c != '0') return false;
        continue;
      }
      ++frac;
    }
    if (v != 0 || c != '0') ++digits;
    if (digits > 18) return false;
    v = v * 10 + (c - '0');
  }
  if (!any) return false;
  for (; frac < dec; ++frac) {
    if (v > INT64_MAX / 10) return false;
    v *= 10;
  }
  *out = neg ? -v : v;
  return true;
}

void expect_same(const std::string& text, int dec) {
  // The text alone in its own buffer, so a read past either end is seen
  // by the address sanitizer.
  std::vector<char> own(text.begin(), text.end());
  std::string_view view(own.data(), own.size());
  int64_t got = -77, want = -77;
  const bool ok = parse_scaled(view, dec, &got);
  const bool want_ok = reference_parse(view, dec, &want);
  ASSERT_EQ(ok, want_ok) << '"' << text << "\" dec " << dec;
  ASSERT_EQ(got, want) << '"' << text << "\" dec " << dec;
}

// Right-aligned in `len` bytes, as a field holds it.
std::string field(std::string s, size_t len) { return s.size() >= len ? s : std::string(len - s.size(), ' ') + s; }

TEST(ParseScaled, EdgeCasesAnswerAsTheGeneralReading) {
  const char* texts[] = {"",
                         " ",
                         "                 ",
                         "-0.50",
                         "-.50",
                         ".5",
                         "0",
                         "-0",
                         "-",
                         "+",
                         "+12.34",
                         "- 12.34",
                         "12.34-",
                         "*****************",
                         "    ****.**",
                         "1.2.3",
                         "12.",
                         "12.3",
                         "12.345",
                         "12.340",
                         "1e5",
                         "12 34",
                         "  12.34  ",
                         "999999999999999999",
                         "9999999999999999999",
                         "000000000000000000000001",
                         "9223372036854775807",
                         "99999999999999.99",
                         "999999999999999.99",
                         "-9999999999999999.99",
                         "1234567.12",
                         "12345678.12",
                         "123456789.12",
                         "       12345678",
                         "/0123456789:",
                         "\xff\xfe.12",
                         "12.3\xb9",
                         "-12.3a"};
  for (const char* c : texts) {
    const std::string t(c);
    for (int dec : {-1, 0, 1, 2, 3, 4, 7, 8, 15, 17, 18, 19})
      for (size_t len : {size_t(0), size_t(8), size_t(12), size_t(17), size_t(20)}) {
        expect_same(field(t, len), dec);
        expect_same(t + std::string(3, ' '), dec);
      }
  }
  // Blanks may be NULs in tables written by other programs.
  for (int dec : {0, 2, 4}) {
    expect_same(std::string("  12.34\0\0", 9), dec);
    expect_same(std::string("\0\0   -5.00", 10), dec);
    expect_same(std::string(12, '\0'), dec);
  }
}

TEST(ParseScaled, RandomFieldTextsAnswerAsTheGeneralReading) {
  std::mt19937_64 rng(20261214);
  auto pick = [&](int n) { return int(rng() % uint64_t(n)); };
  const std::string junk(" -+.*0123456789a\0/:", 19);
  for (int i = 0; i < 200000; ++i) {
    const int dec = pick(6) == 0 ? pick(20) : pick(5);
    // Up to 40 bytes: blank runs and digit groups cross every eight-byte
    // boundary.
    const size_t len = size_t(1 + pick(40));
    std::string t;
    if (pick(4) == 0) {
      // Anything at all, from the bytes that matter.
      for (size_t k = 0; k < len; ++k) t += junk[size_t(pick(int(junk.size())))];
    } else {
      // A well-formed number, as written into a field, then maybe damaged.
      std::string digits;
      const int nint = 1 + pick(19);
      for (int k = 0; k < nint; ++k) digits += char('0' + pick(10));
      if (dec > 0 && pick(8) != 0) {
        digits += '.';
        const int nfrac = pick(8) == 0 ? pick(dec + 2) : dec;
        for (int k = 0; k < nfrac; ++k) digits += char('0' + pick(10));
      }
      if (pick(3) == 0) digits.insert(digits.begin(), '-');
      t = field(digits, len);
      if (pick(5) == 0 && !t.empty()) t[size_t(pick(int(t.size())))] = junk[size_t(pick(int(junk.size())))];
    }
    expect_same(t, dec);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace dbf::test
