// Number formatting.  Every rounding goes through `decimal_text`, which
// rounds the decimal value (taken to 15 significant digits, the precision a
// double holds reliably) half away from zero.
#include "xbase/numfmt.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "xbase/collate.h"
#include "xbase/dates.h"
#include "xbase/settings.h"

namespace xb {
namespace {

// |v| rounded half away from zero to `dec` decimals (dec may be negative):
// integer digits (at least "0") and exactly max(dec,0) fraction digits.
struct Decimal {
  bool negative = false;  // the rounded value is below zero
  std::string int_digits;
  std::string frac_digits;
};

Decimal decimal_text(double v, int dec) {
  Decimal out;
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

std::string plain(const Decimal& d) {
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
  Decimal d = decimal_text(v, dec);
  std::string out = tmpl;
  size_t int_end = point == std::string::npos ? tmpl.size() : point;
  // Integer part, right to left.
  const std::string& digits = d.int_digits == "0" && point != std::string::npos &&
                                      int_end > 0 && !digit_slot(tmpl[int_end - 1])
                                  ? std::string()
                                  : d.int_digits;
  int next = int(digits.size()) - 1;
  bool sign_done = !d.negative;
  int slots = 0;
  for (size_t i = 0; i < int_end; ++i) slots += digit_slot(tmpl[i]);
  // Too many digits: every digit slot shows "*", separators stay.
  bool overflow = int(digits.size()) + (d.negative ? 1 : 0) > slots;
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
      out[size_t(i)] = next >= 0 || overflow ? ',' : fill;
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
  return fit(plain(decimal_text(v, dec)), width);
}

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
  Decimal d = decimal_text(v, dec);
  std::string s = plain(d);
  double r = std::strtod(s.c_str(), nullptr);
  return r == 0 ? 0.0 : r;
}

std::string transform(const Value& v, std::string_view picture) {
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
