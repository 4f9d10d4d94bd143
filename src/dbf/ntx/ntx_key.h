// Index key bytes: encoding of character, numeric, date and logical key
// values, and the comparison that orders them.
//
// Character keys are padded with spaces (or cut) to the key size and ordered
// by a 256-entry weight table (the PL852 collation); numeric, date and
// logical keys compare byte for byte.  Numeric keys are written as STR(v,
// size, dec) with leading spaces turned into '0' and, for negative values,
// the sign turned into '0' and every digit d into 0x5C - d, so that plain
// byte order is numeric order.  A descending index keeps the same bytes and
// reverses every comparison.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ntx {

enum class KeyType : char { Char = 'C', Num = 'N', Date = 'D', Bool = 'L' };

std::string encode_char_key(std::string_view text, size_t key_size);
// `v` formatted to `key_size` characters with `dec` decimals; a value that
// does not fit gives asterisks, as STR does.
std::string encode_num_key(double v, size_t key_size, int dec);
// YYYYMMDD, or 8 spaces for the empty date (sorts first).
std::string encode_date_key(int year, int month, int day, size_t key_size);
std::string encode_empty_date_key(size_t key_size);
std::string encode_bool_key(bool b, size_t key_size);
// The number a numeric key holds (for the key value shown to callers).
double decode_num_key(std::string_view key);

// Orders keys of one index.  `weights` (256 entries) applies to character
// keys only; null means byte order.  Bytes of equal weight are told apart by
// their value, so the order is total: it is byte order over rank(), the
// position of each byte in (weight, byte) order.
class KeyCompare {
 public:
  KeyCompare() = default;
  KeyCompare(size_t key_size, const uint8_t* weights, bool descending);

  // <0, 0, >0 in index order over the full key size.
  int compare(const uint8_t* a, const uint8_t* b) const { return compare_n(a, b, key_size_); }
  // The same over the first `n` bytes (a seek for a shorter character value
  // matches every key that starts with it).
  int compare_n(const uint8_t* a, const uint8_t* b, size_t n) const {
    int c = raw(a, b, n);
    return descending_ ? -c : c;
  }
  size_t key_size() const { return key_size_; }
  bool descending() const { return descending_; }
  // The rank of each byte, or null when keys compare byte for byte.
  const uint8_t* rank() const { return collated_ ? rank_.data() : nullptr; }

 private:
  // Inline: a descent compares a dozen keys, each in a few instructions.
  int raw(const uint8_t* a, const uint8_t* b, size_t n) const {
    if (!collated_) return std::memcmp(a, b, n);
    // The rank is one-to-one: the first byte that differs decides, found
    // eight bytes at a time; the last word overlaps the one before it
    // (whose bytes are equal), so no byte is compared alone.
    if (n < 8) {
      for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return int(rank_[a[i]]) - int(rank_[b[i]]);
      }
      return 0;
    }
    for (size_t i = 0;; i += 8) {
      if (i + 8 > n) i = n - 8;
      uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) {
        i += size_t(__builtin_ctzll(x ^ y)) / 8;
        return int(rank_[a[i]]) - int(rank_[b[i]]);
      }
      if (i + 8 == n) return 0;
    }
  }

  size_t key_size_ = 0;
  bool collated_ = false;
  bool descending_ = false;
  std::array<uint8_t, 256> rank_{};
};

}  // namespace ntx
