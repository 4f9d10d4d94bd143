// parse_scaled: the quick reading of the usual number shape and the general
// one must answer what each field text means, for every text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "dbf/field_codec.h"

namespace dbf::test {
namespace {

// What a field text means, worked out independently of the reader: the
// ends trimmed of blanks and NULs, the shape matched by a regular
// expression, the kept digits joined without the point and read as one
// wide integer.  A text with more than 18 significant digits, decimals
// beyond the field's that are not zeros, or a value beyond 64 bits is no
// number.
bool reference_parse(std::string_view t, int dec, int64_t* out) {
  dec = std::max(dec, 0);  // no decimals kept below 0
  std::string s(t);
  const size_t b = s.find_first_not_of(std::string(" \0", 2));
  if (b == std::string::npos) {
    *out = 0;
    return true;
  }
  s = s.substr(b, s.find_last_not_of(std::string(" \0", 2)) + 1 - b);
  static const std::regex shape(R"(([+-]?) *([0-9]*)(?:\.([0-9]*))?)");
  std::smatch m;
  if (!std::regex_match(s, m, shape)) return false;
  const std::string ip = m[2].str();
  std::string fp = m[3].str();
  if (ip.empty() && fp.empty()) return false;
  if (int(fp.size()) > dec) {
    if (fp.find_first_not_of('0', size_t(dec)) != std::string::npos) return false;
    fp.resize(size_t(dec));
  }
  std::string digits = ip + fp;
  const size_t nz = digits.find_first_not_of('0');
  digits = nz == std::string::npos ? "0" : digits.substr(nz);
  if (digits.size() > 18) return false;
  __int128 v = std::stoll(digits);
  for (size_t i = fp.size(); i < size_t(dec); ++i) v *= 10;
  if (v > INT64_MAX) return false;
  *out = int64_t(m[1].str() == "-" ? -v : v);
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
