// Number formatting.  Every rounding goes through `decimal_digits` or
// `decimal_scaled` (the rounding rule is described in numfmt.h).
//
// Two ways to the same digits: `scaled_fast` does the common cases (0-9
// decimals, results below 10^18) in integer arithmetic and declines any
// value where it cannot be sure of giving what the printf-based reference
// `decimal_text_exact` gives; the reference does everything else.  Index
// keys such as STR(LP,6) format millions of numbers, hence the fast way.
#include "xbase/numfmt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xbase/collate.h"
#include "xbase/dates.h"
#include "xbase/internal/numfmt_paths.h"
#include "xbase/settings.h"
#include "xbase/text_limit.h"

namespace xb {
namespace {

constexpr uint64_t kPow10[19] = {1ull,
                                 10ull,
                                 100ull,
                                 1000ull,
                                 10000ull,
                                 100000ull,
                                 1000000ull,
                                 10000000ull,
                                 100000000ull,
                                 1000000000ull,
                                 10000000000ull,
                                 100000000000ull,
                                 1000000000000ull,
                                 10000000000000ull,
                                 100000000000000ull,
                                 1000000000000000ull,
                                 10000000000000000ull,
                                 100000000000000000ull,
                                 1000000000000000000ull};

// Powers of ten up to 10^27 are exact in the 64-bit mantissa of the x87
// long double (5^27 < 2^64).
constexpr long double kPow10L[28] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                     1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                                     1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

static_assert(sizeof(long double) > sizeof(double), "the fast formatter needs extended precision");

// |v| * 10^dec rounded exactly as `decimal_text_exact` rounds it: the value
// to 15 significant digits (nearest), then half away from zero at `dec`
// decimals.  The 15-digit step is done on a*10^p in long double (one
// rounding, error below 10^-4); a product too near a rounding tie or a
// digit-count boundary is declined.  False: use the reference.
bool scaled_fast(double v, int dec, uint64_t* out) {
  if (dec < 0 || dec > 9) return false;
  const double a = std::fabs(v);
  if (a == 0) {
    *out = 0;
    return true;
  }
  // Below 10^-12 nothing reaches half of the ninth decimal.
  if (a < 1e-12) {
    *out = 0;
    return true;
  }
  // Results are kept below 10^18; NaN fails every comparison.
  if (!(a < 1e15 && a < double(kPow10[18 - dec]))) return false;
  if (a == std::floor(a)) {  // an integer below 10^15 has at most 15 digits: exact
    *out = uint64_t(a) * kPow10[dec];
    return true;
  }
  // p: decimals kept by the 15-digit rounding (15 minus the integer digits).
  int exp2;
  std::frexp(a, &exp2);                  // a in [2^(exp2-1), 2^exp2)
  int p = 15 - ((exp2 * 1233) >> 12);    // log10(2) ~ 1233/4096, may be one off
  uint64_t n15 = 0;
  for (int tries = 0;; ++tries) {
    if (tries == 3 || p < 0 || p > 27) return false;
    const long double prod = (long double)a * kPow10L[p];
    const long double whole = std::floor(prod);
    const long double frac = prod - whole;
    if (std::fabs(frac - 0.5L) < 2e-3L) return false;  // too near a tie to decide
    const long double rounded = frac > 0.5L ? whole + 1 : whole;
    if (rounded < 1e14L) {
      if (prod > 1e14L - 0.502L) return false;
      ++p;
      continue;
    }
    if (rounded > 1e15L) {
      if (prod < 1e15L + 0.502L) return false;
      --p;
      continue;
    }
    n15 = uint64_t(rounded);  // value = n15 * 10^-p
    break;
  }
  if (p <= dec) {
    const int up = dec - p;
    if (n15 >= kPow10[18 - up]) return false;
    *out = n15 * kPow10[up];
    return true;
  }
  const int drop = p - dec;
  if (drop >= 16) {  // n15 <= 10^15 < half of the last kept unit
    *out = 0;
    return true;
  }
  const uint64_t unit = kPow10[drop];
  *out = n15 / unit + (n15 % unit >= unit / 2 ? 1 : 0);
  return true;
}

// Writes `scaled` (the value times 10^dec) with its point before the last
// `dec` digits and a leading "-" when `negative`; answers the length.
int scaled_text(uint64_t scaled, int dec, bool negative, char* buf) {
  char rev[24];
  int n = 0;
  do {
    rev[n++] = char('0' + scaled % 10);
    scaled /= 10;
  } while (scaled);
  while (n < dec + 1) rev[n++] = '0';
  int len = 0;
  if (negative) buf[len++] = '-';
  for (int i = n - 1; i >= 0; --i) {
    buf[len++] = rev[i];
    if (i == dec && dec > 0) buf[len++] = '.';
  }
  return len;
}

// The reference way of the rounding rule, for every value and `dec`.
DecimalDigits decimal_text_exact(double v, int dec) {
  DecimalDigits out;
  int fdec = dec < 0 ? 0 : dec;
  if (!std::isfinite(v)) {
    out.int_digits = std::string(40, '9');  // shows as overflow
    out.frac_digits = std::string(size_t(fdec), '9');
    return out;
  }
  double a = std::fabs(v);
  std::string digits;  // significant digits
  int exp10 = 0;       // value = 0.digits * 10^exp10
  if (a >= 1e15) {
    // Above 10^15 every digit a double holds is printed exactly by %f.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.3f", a);
    std::string s = buf;
    size_t p = s.find('.');
    digits = s.substr(0, p) + s.substr(p + 1);
    exp10 = int(p);
  } else if (a > 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", a);  // d.dddddddddddddde+XX
    std::string s = buf;
    size_t e = s.find('e');
    digits = s.substr(0, 1) + s.substr(2, e - 2);
    exp10 = std::atoi(s.c_str() + e + 1) + 1;
  }
  // Keep the digits down to position `dec` after the point.
  int keep = exp10 + dec;
  if (keep < int(digits.size())) {
    bool up = keep >= 0 && digits[size_t(keep)] >= '5';
    if (keep < 0) {
      digits.clear();
    } else {
      digits.resize(size_t(keep));
    }
    if (up) {
      int i = int(digits.size()) - 1;
      while (i >= 0 && digits[size_t(i)] == '9') digits[size_t(i--)] = '0';
      if (i >= 0) {
        ++digits[size_t(i)];
      } else {
        digits.insert(digits.begin(), '1');
        ++exp10;
      }
    } else if (keep <= 0) {
      digits.clear();
    }
  }
  if (digits.empty()) exp10 = 0;
  // Lay the digits out around the point.
  std::string all;  // digits of the value * 10^fdec
  int int_len = exp10;
  if (int_len <= 0) {
    all = std::string(size_t(-int_len), '0') + digits;
    int_len = 0;
  } else {
    all = digits;
    if (int(all.size()) < int_len) all.append(size_t(int_len - int(all.size())), '0');
  }
  out.int_digits = all.substr(0, size_t(int_len));
  out.frac_digits = all.substr(size_t(int_len));
  out.frac_digits.resize(size_t(fdec), '0');
  size_t nz = out.int_digits.find_first_not_of('0');
  out.int_digits = nz == std::string::npos ? "0" : out.int_digits.substr(nz);
  bool zero = out.int_digits == "0" && out.frac_digits.find_first_not_of('0') == std::string::npos;
  out.negative = v < 0 && !zero;
  return out;
}

std::string plain(const DecimalDigits& d) {
  std::string s = d.negative ? "-" : "";
  s += d.int_digits;
  if (!d.frac_digits.empty()) s += "." + d.frac_digits;
  return s;
}

std::string fit(std::string s, int width) {
  if (width <= 0) return s;
  if (int(s.size()) > width) return std::string(size_t(width), '*');
  return std::string(size_t(width) - s.size(), ' ') + s;
}

struct Picture {
  std::string functions;  // letters after "@", upper case
  std::string tmpl;
  bool has(char f) const { return functions.find(f) != std::string::npos; }
};

Picture split_picture(std::string_view p) {
  Picture out;
  if (!p.empty() && p[0] == '@') {
    size_t sp = p.find(' ');
    std::string_view f = p.substr(1, sp == std::string_view::npos ? std::string_view::npos : sp - 1);
    for (char c : f) out.functions += pl_upper(c);
    if (sp != std::string_view::npos) out.tmpl = std::string(p.substr(sp + 1));
  } else {
    out.tmpl = std::string(p);
  }
  return out;
}

bool digit_slot(char c) { return c == '9' || c == '#' || c == '*' || c == '$'; }

std::string number_template(double v, const std::string& tmpl) {
  size_t point = tmpl.find('.');
  int dec = 0;
  if (point != std::string::npos)
    for (size_t i = point + 1; i < tmpl.size(); ++i) dec += digit_slot(tmpl[i]);
  DecimalDigits d = decimal_digits(v, dec);
  std::string out = tmpl;
  size_t int_end = point == std::string::npos ? tmpl.size() : point;
  // Integer part, right to left.
  const std::string& digits = d.int_digits == "0" && point != std::string::npos &&
                                      int_end > 0 && !digit_slot(tmpl[int_end - 1])
                                  ? std::string()
                                  : d.int_digits;
  int next = int(digits.size()) - 1;
  bool sign_done = !d.negative;
  // The minus stands right before the first digit, in a digit slot or in
  // the place of a comma that no digit reaches.  Too many digits, or no
  // place left for the minus: every digit slot shows "*", separators stay.
  bool overflow = false;
  {
    size_t i = int_end, placed = 0;
    while (i > 0 && placed < digits.size()) placed += digit_slot(tmpl[--i]);
    overflow = placed < digits.size();
    if (!overflow && d.negative) {
      bool room = false;
      while (i > 0 && !room) {
        const char t = tmpl[--i];
        room = digit_slot(t) || t == ',';
      }
      overflow = !room;
    }
  }
  char fill = ' ';
  for (int i = int(int_end) - 1; i >= 0; --i) {
    char t = tmpl[size_t(i)];
    if (digit_slot(t)) {
      if (t == '*' || t == '$') fill = t;
      if (next >= 0) {
        out[size_t(i)] = digits[size_t(next--)];
      } else if (!sign_done) {
        out[size_t(i)] = '-';
        sign_done = true;
      } else {
        out[size_t(i)] = fill;
      }
    } else if (t == ',') {
      if (next >= 0 || overflow) {
        out[size_t(i)] = ',';
      } else if (!sign_done) {
        out[size_t(i)] = '-';
        sign_done = true;
      } else {
        out[size_t(i)] = fill;
      }
    }
  }
  // Fraction, left to right.
  size_t f = 0;
  for (size_t i = int_end + 1; i < tmpl.size() && point != std::string::npos; ++i)
    if (digit_slot(tmpl[i])) out[i] = f < d.frac_digits.size() ? d.frac_digits[f++] : '0';
  if (overflow)
    for (size_t i = 0; i < out.size(); ++i)
      if (digit_slot(tmpl[i])) out[i] = '*';
  return out;
}

std::string text_template(std::string_view s, const std::string& tmpl, bool insert_literals,
                          bool upper_all) {
  std::string out;
  size_t k = 0;
  for (char t : tmpl) {
    char tu = pl_upper(t);
    bool slot = tu == '9' || tu == '#' || tu == 'X' || tu == '!' || tu == 'A' || tu == 'N' ||
                tu == 'L' || tu == 'Y' || tu == '*' || tu == '$';
    if (slot) {
      char c = k < s.size() ? s[k] : ' ';
      ++k;
      out += tu == '!' || upper_all ? pl_upper(c) : c;
    } else {
      out += t;
      if (!insert_literals) ++k;  // the literal takes the place of a byte
    }
  }
  return out;
}

}  // namespace

DecimalDigits decimal_digits(double v, int dec) {
  uint64_t scaled;
  if (!scaled_fast(v, dec, &scaled)) return decimal_text_exact(v, dec);
  char buf[32];
  int len = scaled_text(scaled, dec, false, buf);
  DecimalDigits out;
  out.negative = v < 0 && scaled != 0;
  int int_len = dec > 0 ? len - dec - 1 : len;
  out.int_digits.assign(buf, size_t(int_len));
  if (dec > 0) out.frac_digits.assign(buf + int_len + 1, size_t(dec));
  return out;
}

bool decimal_scaled(double v, int dec, int64_t* scaled) {
  if (dec < 0 || dec > 18 || !std::isfinite(v)) return false;
  uint64_t u;
  if (scaled_fast(v, dec, &u)) {  // below 10^18
    *scaled = v < 0 ? -int64_t(u) : int64_t(u);
    return true;
  }
  const DecimalDigits d = decimal_text_exact(v, dec);
  std::string all = d.int_digits + d.frac_digits;
  const size_t nz = all.find_first_not_of('0');
  if (nz != std::string::npos && all.size() - nz > 18) return false;
  int64_t n = 0;
  for (char c : all) n = n * 10 + (c - '0');
  *scaled = d.negative ? -n : n;
  return true;
}

int effective_dec(const Number& n) { return n.dec < 0 ? settings().decimals : n.dec; }

int default_width(const Number& n) {
  if (n.width > 0) return n.width;
  int dec = effective_dec(n);
  int int_width = std::fabs(n.v) < 1e10 ? 10 : 20;
  return int_width + (dec > 0 ? dec + 1 : 0);
}

std::string str(const Number& n) { return str(n.v, default_width(n), effective_dec(n)); }

std::string str(double v, int width, int dec) {
  if (dec < 0) dec = 0;
  // The digits are laid out before they are fitted to the width.
  if (!text_fits(double(width)) || !text_fits(double(dec))) return text_overflow("STR", double(std::max(width, dec)));
  uint64_t scaled;
  if (!scaled_fast(v, dec, &scaled)) return internal::str_exact(v, width, dec);
  char buf[32];
  const int len = scaled_text(scaled, dec, v < 0 && scaled != 0, buf);
  if (width <= 0) return std::string(buf, size_t(len));
  if (len > width) return std::string(size_t(width), '*');
  std::string out(size_t(width), ' ');
  std::memcpy(out.data() + (width - len), buf, size_t(len));
  return out;
}

namespace internal {

std::string str_exact(double v, int width, int dec) {
  if (dec < 0) dec = 0;
  return fit(plain(decimal_text_exact(v, dec)), width);
}

bool scaled_for_test(double v, int dec, uint64_t* scaled) { return scaled_fast(v, dec, scaled); }

}  // namespace internal

std::string strzero(double v, int width, int dec) {
  std::string s = str(v, width, dec);
  if (s.find('*') != std::string::npos) return s;
  bool neg = s.find('-') != std::string::npos;
  for (char& c : s)
    if (c == ' ' || c == '-') c = '0';
  if (neg) s[0] = '-';
  return s;
}

Number val(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  std::string text;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) text += s[i++];
  int dec = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      text += c;
      if (point) ++dec;
    } else if (c == '.' && !point) {
      text += c;
      point = true;
    } else {
      break;
    }
  }
  double v = std::strtod(text.c_str(), nullptr);
  return Number{v == 0 ? 0.0 : v, 0, int16_t(dec)};
}

double round_half(double v, int dec) {
  // A double has no digit beyond the 340th decimal, nor one above 10^309:
  // rounding past those places answers what rounding at them answers.
  dec = std::clamp(dec, -kRoundPlaces, kRoundPlaces);
  DecimalDigits d = decimal_digits(v, dec);
  std::string s = plain(d);
  double r = std::strtod(s.c_str(), nullptr);
  return r == 0 ? 0.0 : r;
}

std::string transform(const Value& v, std::string_view picture) {
  // A template lays out a result as long as itself.
  const size_t text = v.is_str() ? v.str().size() : 0;
  if (!text_fits(double(picture.size()), text)) return text_overflow("TRANSFORM", double(picture.size()));
  Picture p = split_picture(picture);
  if (v.is_num()) {
    double n = v.num();
    std::string out;
    if (!p.tmpl.empty()) {
      out = number_template(p.has('(') && n < 0 ? -n : n, p.tmpl);
    } else {
      out = str(v.number());
    }
    if (p.has('(') && n < 0) {
      size_t b = out.find_first_not_of(' ');
      if (b != std::string::npos && b > 0) out[b - 1] = '(';
      else out.insert(out.begin(), '(');
      out += ')';
    }
    if (p.has('E'))
      for (char& c : out) c = c == ',' ? '.' : c == '.' ? ',' : c;
    if (p.has('Z') && n == 0) out = std::string(out.size(), ' ');
    if (p.has('B')) {
      size_t b = out.find_first_not_of(' ');
      if (b != std::string::npos && b > 0) out = out.substr(b) + std::string(b, ' ');
    }
    if (p.has('C') && n > 0) out += " CR";
    if (p.has('X') && n < 0) out += " DB";
    if (!text_fits(double(out.size()))) return text_overflow("TRANSFORM", double(out.size()));
    return out;
  }
  if (v.is_str()) {
    if (p.tmpl.empty()) return p.has('!') ? pl_upper(v.str()) : v.str();
    return text_template(v.str(), p.tmpl, p.has('R'), p.has('!'));
  }
  if (v.is_date()) return dtoc(v.date());
  if (v.is_bool()) {
    bool yn = !p.tmpl.empty() && pl_upper(p.tmpl[0]) == 'Y';
    return v.boolean() ? (yn ? "Y" : "T") : (yn ? "N" : "F");
  }
  return {};
}

}  // namespace xb
