// The JSON reader.  One pass over the text with a cursor that never passes
// its end; arrays and objects are read recursively, at most kMaxJsonDepth
// deep, their items gathered on one stack shared by all levels so that each
// array and table is made once at its final size.
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "business/hash_table.h"
#include "business/json/json.h"
#include "platform/cp852.h"

namespace biz {

namespace {

using xb::Value;

bool starts_value(char c) {
  switch (c) {
    case '"': case '-': case '.': case '[': case '{':
    case 'T': case 't': case 'F': case 'f': case 'N': case 'n':
      return true;
    default:
      return c >= '0' && c <= '9';
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The CP852 byte of a character code; "?" when the code page lacks it (a
// code above 0x7F that maps only to a control byte's screen glyph counts as
// lacking).
char cp852_of(char32_t code) {
  const int b = plat::unicode_to_cp852(code);
  if (b < 0 || (code >= 0x80 && b < 0x80)) return '?';
  return char(b);
}

// Decimals a number read keeps at most: beyond any digit a double holds,
// and short enough for STR to write it back.
constexpr int kMaxReadDecimals = 64;

class Reader {
 public:
  explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // The first value of the text; false when none can be read.
  bool first(Value& out) {
    while (p_ < end_ && !starts_value(*p_)) ++p_;
    return p_ < end_ && value(out, 0);
  }

 private:
  // Reads the value starting at the cursor (a character that starts one);
  // `depth` is the number of arrays and objects around it.
  bool value(Value& out, int depth) {
    switch (*p_) {
      case '"': {
        ++p_;
        std::string s;
        if (!string(s)) return false;  // appends to the empty text
        out = Value(std::move(s));
        return true;
      }
      case '[': return depth < kMaxJsonDepth && array(out, depth + 1);
      case '{': return depth < kMaxJsonDepth && object(out, depth + 1);
      case 'T': case 't': case 'F': case 'f': case 'N': case 'n': return literal(out);
      default: return number(out);
    }
  }

  // From after the opening quote to the closing one, appended to `out`; a
  // backslash takes exactly the next byte with it.
  bool string(std::string& out) {
    const char* q = static_cast<const char*>(std::memchr(p_, '"', size_t(end_ - p_)));
    if (!q) return false;
    if (!std::memchr(p_, '\\', size_t(q - p_))) {
      out.append(p_, q);
      p_ = q + 1;
      return true;
    }
    while (p_ < end_) {
      const char c = *p_++;
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (p_ == end_) return false;
      const char e = *p_++;
      switch (e) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u':
          if (!unicode(out)) return false;
          break;
        default: out += e;
      }
    }
    return false;
  }

  // Four hexadecimal digits after \u (the cursor on the first); false when
  // they are not there.
  bool code4(char32_t* code) {
    if (end_ - p_ < 4) return false;
    char32_t c = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = hex_value(p_[i]);
      if (h < 0) return false;
      c = c * 16 + char32_t(h);
    }
    p_ += 4;
    *code = c;
    return true;
  }

  // A \u escape: the CP852 letter of the code, or "?".  A surrogate pair is
  // one character (none the code page has); a lone surrogate is "?" too.
  bool unicode(std::string& out) {
    char32_t code = 0;
    if (!code4(&code)) return false;
    if (code >= 0xD800 && code <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
      const char* back = p_;
      p_ += 2;
      char32_t low = 0;
      if (!code4(&low) || low < 0xDC00 || low > 0xDFFF) p_ = back;
    }
    out += (code >= 0xD800 && code <= 0xDFFF) ? '?' : cp852_of(code);
    return true;
  }

  // Digits, full stops and minus signs; then an optional exponent.  The
  // mantissa is what VAL() reads of them (sign, digits, one point, digits),
  // with its decimals; an exponent scales it as a product of the runtime
  // would (decimals added for a negative one).  A number must be followed by
  // one more character.
  bool number(Value& out) {
    const char* m0 = p_;
    while (p_ < end_ && (is_digit(*p_) || *p_ == '.' || *p_ == '-')) ++p_;
    const char* m1 = p_;
    const char* s = m0;
    if (s < m1 && *s == '-') ++s;
    int dec = 0;
    bool point = false, digits = false;
    for (; s < m1; ++s) {
      if (is_digit(*s)) {
        digits = true;
        dec += point;
      } else if (*s == '.' && !point) {
        point = true;
      } else {
        break;
      }
    }
    bool exponent = false;
    long exp = 0;
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      exponent = true;
      ++p_;
      bool minus = false;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) minus = *p_++ == '-';
      for (; p_ < end_ && is_digit(*p_); ++p_)
        if (exp < 100000) exp = exp * 10 + (*p_ - '0');
      if (minus) exp = -exp;
    }
    if (p_ == end_) return false;
    double v = 0;
    if (digits) v = to_double(m0, s, exponent ? exp : 0);
    if (v == 0) v = 0.0;  // no negative zero, as VAL()
    if (exponent) {
      const long all = dec + (exp < 0 ? -exp : 0);
      out = Value::num(v, 0, int(all > 15 ? 15 : all));
    } else {
      out = Value::num(v, 0, dec > kMaxReadDecimals ? kMaxReadDecimals : dec);
    }
    return true;
  }

  // The double of the digits [from, to) (a leading minus allowed) times 10
  // to `exp`, rounded once.
  double to_double(const char* from, const char* to, long exp) {
    if (exp == 0) {
      double v = 0;
      auto r = std::from_chars(from, to, v);
      if (r.ec == std::errc()) return v;
    }
    scratch_.assign(from, to);
    scratch_ += 'e';
    scratch_ += std::to_string(exp);
    return std::strtod(scratch_.c_str(), nullptr);
  }

  // false, true, null in any case; the cursor goes past the word.
  bool literal(Value& out) {
    const size_t left = size_t(end_ - p_);
    auto word = [&](const char* w, size_t n) {
      if (left < n) return false;
      for (size_t i = 0; i < n; ++i)
        if ((p_[i] | 0x20) != w[i]) return false;
      p_ += n;
      return true;
    };
    if (word("false", 5)) {
      out = Value(false);
    } else if (word("true", 4)) {
      out = Value(true);
    } else if (word("null", 4)) {
      out = Value();
    } else {
      return false;
    }
    return true;
  }

  // Values and commas after the opening bracket, up to the closing one;
  // other characters are skipped.
  bool array(Value& out, int depth) {
    ++p_;
    const size_t base = items_.size();
    while (p_ < end_) {
      const char c = *p_;
      if (c == ']') {
        ++p_;
        std::vector<Value> items(std::make_move_iterator(items_.begin() + std::ptrdiff_t(base)),
                                 std::make_move_iterator(items_.end()));
        items_.resize(base);
        out = Value::array(std::move(items));
        return true;
      }
      if (starts_value(c)) {
        Value v;
        if (!value(v, depth)) return false;
        items_.push_back(std::move(v));
      } else {
        ++p_;
      }
    }
    return false;
  }

  // Key, colon, value, then a comma (next key) or the closing brace; a pair
  // is stored when its comma or the brace is met; characters that fit no
  // state are skipped.  A closing brace where a key is awaited ends the
  // object (an empty one, or one after a last comma).  The keys of the open
  // objects wait in one buffer, their values on one stack.
  bool object(Value& out, int depth) {
    ++p_;
    enum { kKey, kColon, kValue, kComma } state = kKey;
    const size_t base = pairs_.size(), key_base = keys_.size();
    Pair pair{};
    while (p_ < end_) {
      const char c = *p_;
      switch (state) {
        case kKey:
          ++p_;
          if (c == '"') {
            pair.key_at = keys_.size();
            if (!string(keys_)) return false;
            pair.key_len = keys_.size() - pair.key_at;
            state = kColon;
          } else if (c == '}') {
            out = finish_object(base, key_base);
            return true;
          }
          break;
        case kColon:
          ++p_;
          if (c == ':') state = kValue;
          break;
        case kValue:
          if (starts_value(c)) {
            if (!value(pair.value, depth)) return false;
            state = kComma;
          } else {
            ++p_;
          }
          break;
        case kComma:
          ++p_;
          if (c == ',' || c == '}') {
            pairs_.push_back(std::move(pair));
            pair = Pair{};
            if (c == '}') {
              out = finish_object(base, key_base);
              return true;
            }
            state = kKey;
          }
          break;
      }
    }
    return false;
  }

  Value finish_object(size_t base, size_t key_base) {
    HashPtr h;
    Value v = make_hash(&h);
    h->reserve(pairs_.size() - base, keys_.size() - key_base);
    for (size_t i = base; i < pairs_.size(); ++i) {
      Pair& p = pairs_[i];
      h->set(std::string_view(keys_).substr(p.key_at, p.key_len), std::move(p.value));
    }
    pairs_.resize(base);
    keys_.resize(key_base);
    return v;
  }

  struct Pair {
    size_t key_at = 0, key_len = 0;  // in keys_
    Value value;
  };

  const char* p_;
  const char* end_;
  std::vector<Value> items_;               // items of the open arrays
  std::vector<Pair> pairs_;                // pairs of the open objects
  std::string keys_;                       // their keys
  std::string scratch_;
};

}  // namespace

Value U_FROMJSON(std::string_view text) {
  Reader r(text);
  Value v;
  if (!r.first(v)) return {};
  return v;
}

}  // namespace biz
