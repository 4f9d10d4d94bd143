// PL852 weights and Polish case mapping.
#include "xbase/collate.h"

#include <array>
#include <cstring>

namespace xb {
namespace {

// Each base letter followed by the CP852 bytes of its Polish letters.
struct Letter {
  char base;
  uint8_t upper_pl;  // 0: none
  uint8_t lower_pl;
};
// Entries with the same base letter are ranked after it in the order they appear here.
constexpr Letter kPolish[] = {
    {'A', 0xA4, 0xA5}, {'C', 0x8F, 0x86}, {'E', 0xA8, 0xA9}, {'L', 0x9D, 0x88}, {'N', 0xE3, 0xE4},
    {'O', 0xE0, 0xA2}, {'S', 0x97, 0x98}, {'Z', 0x8D, 0xAB}, {'Z', 0xBD, 0xBE},
};

// Weight, case and letter-kind tables for every byte, built once by the constructor.
struct Tables {
  std::array<uint8_t, 256> weight{};
  std::array<uint8_t, 256> upper{};
  std::array<uint8_t, 256> lower{};
  std::array<uint8_t, 256> kind{};  // 0 other, 1 upper letter, 2 lower letter

  Tables() {
    std::array<bool, 256> placed{};
    int next = 0;
    // Gives byte b the next rank and marks it, so the last loop ranks only bytes not yet placed.
    auto place = [&](int b) {
      weight[b] = uint8_t(next++);
      placed[b] = true;
    };
    for (int b = 0; b <= 0x40; ++b) place(b);
    auto alphabet = [&](bool up) {
      for (char c = 'A'; c <= 'Z'; ++c) {
        // c + 32 turns an ASCII capital into its lowercase letter, so the lowercase alphabet
        // repeats the same order.
        place(up ? c : c + 32);
        for (const Letter& l : kPolish)
          if (l.base == c) place(up ? l.upper_pl : l.lower_pl);
      }
    };
    alphabet(true);
    for (int b = 0x5B; b <= 0x60; ++b) place(b);
    alphabet(false);
    for (int b = 0; b < 256; ++b)
      if (!placed[b]) place(b);

    // Every byte starts as its own upper and lower case; only the ASCII and Polish letters are
    // then mapped.
    for (int b = 0; b < 256; ++b) upper[b] = lower[b] = uint8_t(b);
    for (int c = 'A'; c <= 'Z'; ++c) {
      lower[c] = uint8_t(c + 32);
      upper[c + 32] = uint8_t(c);
      kind[c] = 1;
      kind[c + 32] = 2;
    }
    for (const Letter& l : kPolish) {
      lower[l.upper_pl] = l.lower_pl;
      upper[l.lower_pl] = l.upper_pl;
      kind[l.upper_pl] = 1;
      kind[l.lower_pl] = 2;
    }
  }
};

const Tables& tables() {
  // A function-local static is built on first use, and C++ makes that first initialization
  // thread-safe.
  static const Tables t;
  return t;
}

}  // namespace

uint8_t pl_weight(uint8_t byte) { return tables().weight[byte]; }

int pl_compare(std::string_view a, std::string_view b) {
  const auto& w = tables().weight;
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = uint8_t(a[i]), y = uint8_t(b[i]);
    // Weights are 0 to 255, so their difference fits an int and gives the order at the first
    // differing byte.
    if (x != y) return int(w[x]) - int(w[y]);
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::string pl_sort_key(std::string_view s) {
  const auto& w = tables().weight;
  std::string out(s.size(), '\0');
  // A weight of 0 is stored as a NUL byte in the string, which memcmp compares like any other
  // byte.
  for (size_t i = 0; i < s.size(); ++i) out[i] = char(w[uint8_t(s[i])]);
  return out;
}

char pl_upper(char c) { return char(tables().upper[uint8_t(c)]); }
char pl_lower(char c) { return char(tables().lower[uint8_t(c)]); }

std::string pl_upper(std::string_view s) {
  const auto& up = tables().upper;
  std::string out(s);
  for (char& c : out) c = char(up[uint8_t(c)]);
  return out;
}

std::string pl_lower(std::string_view s) {
  const auto& low = tables().lower;
  std::string out(s);
  for (char& c : out) c = char(low[uint8_t(c)]);
  return out;
}

bool pl_is_alpha(char c) { return tables().kind[uint8_t(c)] != 0; }
bool pl_is_upper(char c) { return tables().kind[uint8_t(c)] == 1; }
bool pl_is_lower(char c) { return tables().kind[uint8_t(c)] == 2; }

}  // namespace xb
