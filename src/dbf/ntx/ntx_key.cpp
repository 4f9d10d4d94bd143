/*
 * Turns values into fixed-size key bytes, reads a number back from a numeric key, and builds the
 * rank table KeyCompare uses for collated keys.
 */
#include "dbf/ntx/ntx_key.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "xbase/numfmt.h"

namespace ntx {

std::string encode_char_key(std::string_view text, size_t key_size) {
  std::string k(text.substr(0, key_size));
  k.resize(key_size, ' ');
  return k;
}

std::string encode_num_key(double v, size_t key_size, int dec) {
  if (key_size == 0) return {};
  // STR's text, rounded by the runtime's one rule; asterisks when too wide.
  std::string k = xb::str(v, int(key_size), dec < 0 ? 0 : dec);
  if (k[0] == '*') return k;
  const bool negative = k.find('-') != std::string::npos;
  for (char& c : k) {
    if (c == ' ' || c == '-') c = '0';
    // Every digit, including the zeros made from spaces and the sign, becomes 0x5C - c: '0'
    // becomes ',' and '5' becomes an apostrophe. So -5 in 3 bytes is ",,'", which sorts before
    // "005".
    if (negative && c >= '0' && c <= '9') c = char(0x5C - c);
  }
  return k;
}

double decode_num_key(std::string_view key) {
  bool negative = !key.empty() && key[0] == ',';
  std::string s(key);
  if (negative) {
    for (char& c : s) {
      // Maps ',' down to '#' back to digits, so ",,'" becomes "005", which is read as 5 and then
      // negated.
      if (c >= 0x23 && c <= 0x2C) c = char(0x5C - c);
    }
  }
  double v = std::strtod(s.c_str(), nullptr);
  return negative ? -v : v;
}

std::string encode_date_key(int year, int month, int day, size_t key_size) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", year % 10000, month % 100, day % 100);
  std::string k(buf, 8);
  k.resize(key_size, ' ');
  return k;
}

std::string encode_empty_date_key(size_t key_size) {
  return std::string(key_size, ' ');
}

std::string encode_bool_key(bool b, size_t key_size) {
  std::string k(key_size, '\0');
  if (key_size) k[0] = b ? 'T' : 'F';
  return k;
}

KeyCompare::KeyCompare(size_t key_size, const uint8_t* weights, bool descending)
    : key_size_(key_size), collated_(weights != nullptr), descending_(descending) {
  if (!weights) return;
  std::array<uint8_t, 256> order;
  for (int b = 0; b < 256; ++b) order[b] = uint8_t(b);
  // The sort is stable, so bytes of equal weight keep byte order and get neighbouring ranks.
  std::stable_sort(order.begin(), order.end(),
                   [&](uint8_t x, uint8_t y) { return weights[x] < weights[y]; });
  for (int r = 0; r < 256; ++r) rank_[order[r]] = uint8_t(r);
}

}  // namespace ntx
