// The JSON writer, the string escape, the pretty-printer and the minifier.
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "business/hash_table.h"
#include "business/json/json.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"

namespace biz {

namespace {

using xb::Value;
using namespace std::string_view_literals;

// Whether none of the eight bytes of `x` needs an escape (below 0x20, '"'
// or '\\'): the word-at-a-time test of each byte against the three.
inline bool plain_word(uint64_t x) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  auto has_zero = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const uint64_t below_space = (x - kOnes * 0x20) & ~x & kHighs;
  return (below_space | has_zero(x ^ (kOnes * '"')) | has_zero(x ^ (kOnes * '\\'))) == 0;
}

// The text being written, grown ahead of the writes: `room` makes space
// for at least `n` bytes at the end, the writes then go straight there.
// The text's size runs a little ahead of what is written (its capacity
// doubles as usual) and is cut to it when the sink goes.
class Sink {
 public:
  explicit Sink(std::string& out) : s_(out), n_(out.size()) {}
  ~Sink() { s_.resize(n_); }
  char* room(size_t n) {
    if (s_.size() - n_ < n) [[unlikely]]
      grow(n);
    return s_.data() + n_;
  }
  void put(char c) {
    *room(1) = c;
    ++n_;
  }
  void put(std::string_view t) {
    std::memcpy(room(t.size()), t.data(), t.size());
    n_ += t.size();
  }
  void end_at(const char* o) { n_ = size_t(o - s_.data()); }

 private:
  [[gnu::noinline]] void grow(size_t n) {
    const size_t want = n_ + n + kAhead;
    if (want > s_.capacity()) s_.reserve(std::max(want, 2 * s_.capacity()));
    s_.resize(want);
  }

  static constexpr size_t kAhead = 64 * 1024;
  std::string& s_;
  size_t n_;
};

// Writes the escape of `c` (below 0x20, '"' or '\\') at `o`.
char* put_escape(char* o, unsigned char c) {
  static const char kHex[] = "0123456789abcdef";
  *o++ = '\\';
  switch (c) {
    case '\\': *o++ = '\\'; break;
    case '"': *o++ = '"'; break;
    case '\f': *o++ = 'f'; break;
    case '\n': *o++ = 'n'; break;
    case '\r': *o++ = 'r'; break;
    case '\t': *o++ = 't'; break;
    default:
      *o++ = 'u';
      *o++ = '0';
      *o++ = '0';
      *o++ = kHex[c >> 4];
      *o++ = kHex[c & 15];
  }
  return o;
}

// Writes `text` escaped at `o`, which has room for six bytes each (and
// sixteen more): plain bytes are found and copied many at a time.
char* put_escaped(char* o, std::string_view text) {
  const char* p = text.data();
  const size_t n = text.size();
  size_t i = 0;
#ifdef __SSE2__
  // Sixteen at a time: the block is stored whole and the output moves on
  // to the first byte that needs an escape, if any.
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
  const __m128i control = _mm_set1_epi8(0x1f);
  while (n - i >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i bad = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                     _mm_cmpeq_epi8(_mm_min_epu8(x, control), x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), x);
    const unsigned mask = unsigned(_mm_movemask_epi8(bad));
    if (mask == 0) {
      o += 16;
      i += 16;
      continue;
    }
    const unsigned k = unsigned(__builtin_ctz(mask));
    o += k;
    i += k;
    o = put_escape(o, static_cast<unsigned char>(p[i++]));
  }
#endif
  while (i < n) {
    if (n - i >= 8) {
      uint64_t x;
      std::memcpy(&x, p + i, 8);
      if (plain_word(x)) {
        std::memcpy(o, &x, 8);
        o += 8;
        i += 8;
        continue;
      }
    }
    const unsigned char c = static_cast<unsigned char>(p[i++]);
    if (c >= 0x20 && c != '"' && c != '\\') {
      *o++ = char(c);
      continue;
    }
    o = put_escape(o, c);
  }
  return o;
}

// Appends `text` escaped, a piece at a time so that the room asked for
// stays small however long the text.
void append_escaped(Sink& out, std::string_view text) {
  constexpr size_t kPiece = 4096;
  for (size_t at = 0; at < text.size(); at += kPiece) {
    const std::string_view piece = text.substr(at, kPiece);
    out.end_at(put_escaped(out.room(6 * piece.size() + 16), piece));
  }
}

void append_quoted(Sink& out, std::string_view text) {
  if (text.size() <= 4096) {
    char* o = out.room(6 * text.size() + 18);
    *o++ = '"';
    o = put_escaped(o, text);
    *o++ = '"';
    out.end_at(o);
    return;
  }
  out.put('"');
  append_escaped(out, text);
  out.put('"');
}

// STR() of the number, trimmed: its digits at its decimals by the runtime's
// one rounding rule, however many integer digits it has (STR's default
// width would show asterisks past 20).
void append_number(Sink& out, const xb::Number& n) {
  const xb::DecimalDigits d = xb::decimal_digits(n.v, xb::effective_dec(n));
  if (d.negative) out.put('-');
  out.put(d.int_digits);
  if (!d.frac_digits.empty()) {
    out.put('.');
    out.put(d.frac_digits);
  }
}

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  // Values nested deeper than the reader accepts (an array holding itself
  // included) are written as null.
  void value(const Value& v, int depth) {
    switch (v.type()) {
      case xb::Type::Nil: out_.put("null"sv); return;
      case xb::Type::Str:
        if (v.is_memo()) out_.put("\"Type Memo\""sv);
        else append_quoted(out_, v.str());
        return;
      case xb::Type::Num: append_number(out_, v.number()); return;
      case xb::Type::Date: append_quoted(out_, xb::dtos(v.date())); return;
      case xb::Type::Bool: out_.put(v.boolean() ? "true"sv : "false"sv); return;
      case xb::Type::Block: out_.put("\"Type Block\""sv); return;
      case xb::Type::Array:
        if (depth >= kMaxJsonDepth) out_.put("null"sv);
        else array(v.items(), depth + 1);
        return;
      case xb::Type::Object:
        if (depth >= kMaxJsonDepth) out_.put("null"sv);
        else object(v, depth + 1);
        return;
    }
  }

 private:
  void array(const std::vector<Value>& items, int depth) {
    out_.put('[');
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) out_.put(", "sv);
      value(items[i], depth);
    }
    out_.put(']');
  }

  void pair(bool first, std::string_view key, const Value& v, int depth) {
    if (!first) out_.put(", "sv);
    append_quoted(out_, key);
    out_.put(": "sv);
    value(v, depth);
  }

  void object(const Value& v, int depth) {
    if (const HashTable* h = hash_of(v)) {
      out_.put('{');
      bool first = true;
      for (size_t i = 0; i < h->size(); ++i) {
        pair(first, h->key(i), h->value(i), depth);
        first = false;
      }
      out_.put('}');
    } else if (const auto* s = dynamic_cast<const SHash*>(v.object().get())) {
      // Items that are not {key, value} pairs are left out; a key that is
      // not a text is written as its JSON text.
      out_.put('{');
      bool first = true;
      for (const Value& p : s->pairs) {
        if (!p.is_array() || p.items().size() != 2) continue;
        const Value& k = p.items()[0];
        pair(first, k.is_str() ? k.str() : U_TOJSON(k), p.items()[1], depth);
        first = false;
      }
      out_.put('}');
    } else {
      out_.put("\"Type Object\""sv);
    }
  }

  Sink out_;
};

void append_indent(std::string& out, int level, int indent) {
  if (indent > 0) out.append(size_t(level) * size_t(indent), ' ');
  else out.append(size_t(level), '\t');
}

}  // namespace

std::string U_TOJSON(const Value& v) {
  std::string out;
  {
    Writer w(out);
    w.value(v, 0);
  }
  return out;
}

std::string U_ESCPJSONSTR(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  {
    Sink sink(out);
    append_escaped(sink, text);
  }
  return out;
}

std::string U_JSONPRETTIFY(std::string_view text, int indent) {
  std::string out;
  out.reserve(text.size() * 2);
  int level = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < text.size()) out += text[++i];
      else if (c == '"') in_string = false;
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        out += c;
        break;
      case '{': case '[':
        out += c;
        out += "\r\n";
        append_indent(out, ++level, indent);
        break;
      case '}': case ']':
        out += "\r\n";
        level = std::max(level - 1, 0);
        append_indent(out, level, indent);
        out += c;
        break;
      case ',':
        out += ",\r\n";
        append_indent(out, level, indent);
        break;
      case ':': out += ": "; break;
      case ' ': case '\n': case '\t': break;
      default: out += c;
    }
  }
  return out;
}

void minify_in_place(std::string& t) {
  const size_t n = t.size();
  size_t w = 0, r = 0;
  bool in_string = false;
  while (r < n) {
    const char c = t[r++];
    if (in_string) {
      t[w++] = c;
      if (c == '\\' && r < n) t[w++] = t[r++];
      else if (c == '"') in_string = false;
    } else if (c == '/' && r < n && t[r] == '/') {
      while (r < n && t[r] != '\n') ++r;
      if (r < n) ++r;
    } else if (c == '/' && r < n && t[r] == '*') {
      ++r;
      while (r + 1 < n && !(t[r] == '*' && t[r + 1] == '/')) ++r;
      r = std::min(n, r + 2);
    } else if (c != ' ' && c != '\n' && c != '\t' && c != '\r') {
      in_string = c == '"';
      t[w++] = c;
    }
  }
  t.resize(w);
}

std::string U_JSONMINIFY(std::string_view text) {
  std::string out(text);
  minify_in_place(out);
  return out;
}

}  // namespace biz
