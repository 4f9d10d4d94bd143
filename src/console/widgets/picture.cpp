/*
 * Builds and applies the picture of an entry field. make() splits the text into "@" functions and
 * a template, chooses a template from the value's type when none is given, and records the
 * editable positions in slots_ in ascending order. The binary searches in editable, next_slot and
 * prev_slot rely on that order. accept() filters one typed byte for a slot; buffer_of() and
 * blank_buffer() produce the one-byte-per-position edit buffer; value_of() turns a buffer back
 * into a value; and display() formats an unfocused field through xb::transform. Every method after
 * make() only reads the fields that make() filled.
 */
#include "console/widgets/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "xbase/collate.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"

namespace con {
namespace {

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

bool number_slot(char t) { return t == '9' || t == '#' || t == '*' || t == '$'; }

// The slot letter is compared in upper case, so lower-case x, a, n, l and y count as slots too.
bool text_slot(char t) {
  t = xb::pl_upper(t);
  return t == '9' || t == '#' || t == '!' || t == 'X' || t == 'A' || t == 'N' || t == 'L' ||
         t == 'Y';
}

}  // namespace

EditPicture EditPicture::make(std::string_view text, const xb::Value& value) {
  EditPicture p;
  p.text_ = std::string(text);
  std::string_view tmpl = text;
  if (!text.empty() && text[0] == '@') {
    size_t sp = text.find(' ');
    // The functions are the characters between '@' and the first blank; e.g. "@RS10 999" gives
    // "RS10" and the template "999".
    std::string_view f = text.substr(1, sp == std::string_view::npos ? std::string_view::npos : sp - 1);
    p.fn_text_ = "@" + std::string(f);
    for (size_t i = 0; i < f.size(); ++i) {
      switch (xb::pl_upper(f[i])) {
        case 'R': p.fn_.R = true; break;
        case 'E': p.fn_.E = true; break;
        case '!': p.fn_.upper = true; break;
        case 'Z': p.fn_.Z = true; break;
        case 'B': p.fn_.B = true; break;
        case 'K': p.fn_.K = true; break;
        // The digits after S are read as the scroll width; e.g. "S10" gives 10. The loop index
        // moves past them so they are not taken as function letters.
        case 'S': {
          int n = 0;
          while (i + 1 < f.size() && is_digit(uint8_t(f[i + 1]))) n = n * 10 + (f[++i] - '0');
          p.fn_.scroll = n;
          break;
        }
        default: break;
      }
    }
    // A picture of functions alone, with no blank, has no template.
    tmpl = sp == std::string_view::npos ? std::string_view() : text.substr(sp + 1);
  }
  // A nil value is edited as text.
  p.type_ = value.is_nil() ? xb::Type::Str : value.type();
  switch (p.type_) {
    case xb::Type::Num: {
      if (tmpl.empty()) {
        const xb::Number& n = value.number();
        int dec = xb::effective_dec(n);
        int width = xb::default_width(n);
        // Default number template from the value's width and decimals; e.g. width 9 with 2
        // decimals gives an integer part of 6, so "999999.99".
        int int_width = std::max(1, width - (dec > 0 ? dec + 1 : 0));
        p.tmpl_ = std::string(size_t(int_width), '9');
        if (dec > 0) p.tmpl_ += "." + std::string(size_t(dec), '9');
      } else {
        p.tmpl_ = std::string(tmpl);
      }
      // find gives npos when there is no point, which the cast turns into -1.
      p.decimal_pos_ = int(p.tmpl_.find('.'));
      for (int i = 0; i < p.size(); ++i) {
        if (!number_slot(p.tmpl_[size_t(i)])) continue;
        p.slots_.push_back(i);
        // dec_ counts the number slots after the point; e.g. "999.99" gives 2. The number case
        // returns here because its slots are already collected.
        if (p.decimal_pos_ >= 0 && i > p.decimal_pos_) ++p.dec_;
      }
      return p;
    }
    case xb::Type::Date: {
      // The template follows the empty date's text in the current date format, with its blanks
      // turned into '9' slots.
      p.tmpl_ = xb::dtoc(xb::Date{});
      for (char& c : p.tmpl_) c = c == ' ' ? '9' : c;
      break;
    }
    case xb::Type::Bool:
      p.tmpl_ = !tmpl.empty() && xb::pl_upper(tmpl[0]) == 'Y' ? "Y" : "L";
      break;
    default:
      // A text without a template gets one slot per character of its current string: '!' under @!,
      // otherwise 'X'. A non-string value gives an empty template.
      p.tmpl_ = tmpl.empty() ? std::string(value.is_str() ? value.str().size() : 0,
                                           p.fn_.upper ? '!' : 'X')
                             : std::string(tmpl);
      break;
  }
  for (int i = 0; i < p.size(); ++i)
    if (p.type_ == xb::Type::Date ? p.tmpl_[size_t(i)] == '9' : text_slot(p.tmpl_[size_t(i)]))
      p.slots_.push_back(i);
  return p;
}

bool EditPicture::editable(int pos) const {
  return std::binary_search(slots_.begin(), slots_.end(), pos);
}

// next_slot answers the first slot strictly after pos, and prev_slot the last slot strictly before
// it.
int EditPicture::next_slot(int pos) const {
  auto it = std::upper_bound(slots_.begin(), slots_.end(), pos);
  return it == slots_.end() ? -1 : *it;
}

int EditPicture::prev_slot(int pos) const {
  auto it = std::lower_bound(slots_.begin(), slots_.end(), pos);
  return it == slots_.begin() ? -1 : *(it - 1);
}

int EditPicture::accept(int pos, uint8_t c) const {
  if (!editable(pos)) return -1;
  char t = xb::pl_upper(tmpl_[size_t(pos)]);
  switch (type_) {
    case xb::Type::Num:
      // Number fields take a digit or '-' in any slot, and a blank only in a '#' slot.
      if (is_digit(c) || c == '-') return c;
      if (c == ' ' && t == '#') return c;
      return -1;
    case xb::Type::Date:
      return is_digit(c) ? c : -1;
    case xb::Type::Bool: {
      char u = xb::pl_upper(char(c));
      // A 'Y' template takes only Y/N; otherwise T, F, Y and N are accepted. The stored byte is
      // upper-cased.
      if (t == 'Y') return u == 'Y' || u == 'N' ? uint8_t(u) : -1;
      return u == 'T' || u == 'F' || u == 'Y' || u == 'N' ? uint8_t(u) : -1;
    }
    default:
      break;
  }
  int out = -1;
  switch (t) {
    case '9': out = is_digit(c) ? c : -1; break;
    case '#': out = is_digit(c) || c == ' ' || c == '+' || c == '-' ? c : -1; break;
    case 'A': out = xb::pl_is_alpha(char(c)) ? c : -1; break;
    case 'N': out = xb::pl_is_alpha(char(c)) || is_digit(c) ? c : -1; break;
    case '!': out = uint8_t(xb::pl_upper(char(c))); break;
    case 'L': {
      char u = xb::pl_upper(char(c));
      out = u == 'T' || u == 'F' || u == 'Y' || u == 'N' ? uint8_t(u) : -1;
      break;
    }
    case 'Y': {
      char u = xb::pl_upper(char(c));
      out = u == 'Y' || u == 'N' ? uint8_t(u) : -1;
      break;
    }
    // 'X' and any other slot letter take the byte as typed. @! then upper-cases every accepted
    // byte.
    default: out = c; break;  // X
  }
  if (out >= 0 && fn_.upper) out = uint8_t(xb::pl_upper(char(out)));
  return out;
}

std::string EditPicture::buffer_of(const xb::Value& v) const {
  switch (type_) {
    case xb::Type::Num: {
      xb::Value n = v.is_num() ? v : xb::Value(0);
      // Numbers are laid out by the runtime's transform with the template, and @E is added so the
      // European separators appear.
      return xb::transform(n, fn_.E ? "@E " + tmpl_ : tmpl_);
    }
    case xb::Type::Date:
      return xb::dtoc(v.is_date() ? v.date() : xb::Date{});
    case xb::Type::Bool: {
      bool b = v.bool_or(false);
      return tmpl_ == "Y" ? (b ? "Y" : "N") : (b ? "T" : "F");
    }
    default:
      break;
  }
  std::string s = v.is_str() ? v.str() : std::string();
  std::string out = tmpl_;
  size_t k = 0;
  for (int i = 0; i < size(); ++i) {
    char t = tmpl_[size_t(i)];
    if (text_slot(t)) {
      // With @R, the string fills the slots in order (k counts slots) and literals are not stored.
      // Without it, each slot shows the byte at the same position. E.g. "99-99" with "1234" gives
      // "12-34" under @R and "12-4 " without.
      char c = fn_.R ? (k < s.size() ? s[k] : ' ') : (size_t(i) < s.size() ? s[size_t(i)] : ' ');
      ++k;
      if (xb::pl_upper(t) == '!' || fn_.upper) c = xb::pl_upper(c);
      out[size_t(i)] = c;
    }
  }
  return out;
}

// Slots become blanks. In numbers, commas become blanks, and under @E the point shows as ','.
std::string EditPicture::blank_buffer() const {
  std::string out = tmpl_;
  for (int i = 0; i < size(); ++i) {
    char& c = out[size_t(i)];
    if (editable(i)) c = ' ';
    else if (type_ == xb::Type::Num && c == ',') c = ' ';
    else if (type_ == xb::Type::Num && c == '.' && fn_.E) c = ',';
  }
  return out;
}

xb::Value EditPicture::value_of(std::string_view buffer, const xb::Value& original) const {
  switch (type_) {
    case xb::Type::Num: {
      std::string digits;
      bool negative = false;
      for (int i = 0; i < int(buffer.size()) && i < size(); ++i) {
        uint8_t c = uint8_t(buffer[size_t(i)]);
        // A '-' or '(' anywhere in the buffer makes the number negative.
        if (c == '-' || c == '(') negative = true;
        // The point is put in at decimal_pos_ whatever byte stands there, and only digits in slots
        // are taken. E.g. "999.99" with " 12.50" gives "12.50", which is 12.5.
        if (i == decimal_pos_) digits += '.';
        if (editable(i) && is_digit(c)) digits += char(c);
      }
      double v = digits.empty() || digits == "." ? 0.0 : std::strtod(digits.c_str(), nullptr);
      // Zero stays positive, so a lone sign never gives -0.
      if (negative && v != 0) v = -v;
      int width = size(), dec = dec_;
      // An original number with a width keeps that width and its decimals. Otherwise the template
      // length and dec_ are used.
      if (original.is_num() && original.number().width > 0) {
        width = original.number().width;
        dec = xb::effective_dec(original.number());
      }
      return xb::Value::num(v, width, dec);
    }
    case xb::Type::Date:
      return xb::ctod(buffer);
    case xb::Type::Bool: {
      // Only the first slot is read: 'T' or 'Y' means true, and an empty buffer means false.
      char c = buffer.empty() ? 'F' : xb::pl_upper(buffer[size_t(first_slot())]);
      return c == 'T' || c == 'Y';
    }
    default:
      break;
  }
  std::string out;
  // Under @R only the slot bytes are gathered, so literals are dropped from the stored text.
  if (fn_.R) {
    for (int i : slots_)
      if (i < int(buffer.size())) out += buffer[size_t(i)];
  } else {
    out = std::string(buffer);
  }
  // The result is made as long as the original text: it is cut, or padded with the original's own
  // trailing bytes.
  if (original.is_str() && !original.str().empty()) {
    const std::string& o = original.str();
    if (out.size() < o.size()) out += o.substr(out.size());  // bytes beyond the template stay
    else if (out.size() > o.size()) out.resize(o.size());
  }
  return out;
}

bool EditPicture::bad_date(std::string_view buffer) const {
  if (type_ != xb::Type::Date) return false;
  // A buffer without any digit, such as a blank one, is not a bad date; only digits that ctod
  // rejects are.
  bool any = std::any_of(buffer.begin(), buffer.end(), [](char c) { return is_digit(uint8_t(c)); });
  return any && xb::ctod(buffer).empty();
}

std::string EditPicture::display(const xb::Value& v) const {
  // Dates and logicals show their edit-buffer form. A text field whose value is not a string shows
  // nothing.
  if (type_ == xb::Type::Date || type_ == xb::Type::Bool) return buffer_of(v);
  if (type_ == xb::Type::Str && !v.is_str()) return {};
  std::string pic = fn_text_;
  if (!tmpl_.empty()) pic += (pic.empty() ? "" : " ") + tmpl_;
  // The functions and the template are joined as one picture for transform. A number field holding
  // a non-number shows as 0.
  return xb::transform(type_ == xb::Type::Num && !v.is_num() ? xb::Value(0) : v, pic);
}

}  // namespace con
