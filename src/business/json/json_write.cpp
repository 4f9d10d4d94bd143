// The JSON writer, the string escape, the pretty-printer and the minifier.
#include <algorithm>
#include <string>

#include "business/hash_table.h"
#include "business/json/json.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"

namespace biz {

namespace {

using xb::Value;

// Appends `text` escaped: runs of plain bytes are copied whole.
void append_escaped(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(text.data() + run, text.size() - run);
}

void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  append_escaped(out, text);
  out += '"';
}

// STR() of the number, trimmed: its digits at its decimals by the runtime's
// one rounding rule, however many integer digits it has (STR's default
// width would show asterisks past 20).
void append_number(std::string& out, const xb::Number& n) {
  const xb::DecimalDigits d = xb::decimal_digits(n.v, xb::effective_dec(n));
  if (d.negative) out += '-';
  out += d.int_digits;
  if (!d.frac_digits.empty()) {
    out += '.';
    out += d.frac_digits;
  }
}

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  // Values nested deeper than the reader accepts (an array holding itself
  // included) are written as null.
  void value(const Value& v, int depth) {
    switch (v.type()) {
      case xb::Type::Nil: out_ += "null"; return;
      case xb::Type::Str:
        if (v.is_memo()) out_ += "\"Type Memo\"";
        else append_quoted(out_, v.str());
        return;
      case xb::Type::Num: append_number(out_, v.number()); return;
      case xb::Type::Date: append_quoted(out_, xb::dtos(v.date())); return;
      case xb::Type::Bool: out_ += v.boolean() ? "true" : "false"; return;
      case xb::Type::Block: out_ += "\"Type Block\""; return;
      case xb::Type::Array:
        if (depth >= kMaxJsonDepth) out_ += "null";
        else array(v.items(), depth + 1);
        return;
      case xb::Type::Object:
        if (depth >= kMaxJsonDepth) out_ += "null";
        else object(v, depth + 1);
        return;
    }
  }

 private:
  void array(const std::vector<Value>& items, int depth) {
    out_ += '[';
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) out_ += ", ";
      value(items[i], depth);
    }
    out_ += ']';
  }

  void pair(bool first, std::string_view key, const Value& v, int depth) {
    if (!first) out_ += ", ";
    append_quoted(out_, key);
    out_ += ": ";
    value(v, depth);
  }

  void object(const Value& v, int depth) {
    if (const HashTable* h = hash_of(v)) {
      out_ += '{';
      bool first = true;
      for (size_t i = 0; i < h->size(); ++i) {
        pair(first, h->key(i), h->value(i), depth);
        first = false;
      }
      out_ += '}';
    } else if (const auto* s = dynamic_cast<const SHash*>(v.object().get())) {
      // Items that are not {key, value} pairs are left out; a key that is
      // not a text is written as its JSON text.
      out_ += '{';
      bool first = true;
      for (const Value& p : s->pairs) {
        if (!p.is_array() || p.items().size() != 2) continue;
        const Value& k = p.items()[0];
        pair(first, k.is_str() ? k.str() : U_TOJSON(k), p.items()[1], depth);
        first = false;
      }
      out_ += '}';
    } else {
      out_ += "\"Type Object\"";
    }
  }

  std::string& out_;
};

void append_indent(std::string& out, int level, int indent) {
  if (indent > 0) out.append(size_t(level) * size_t(indent), ' ');
  else out.append(size_t(level), '\t');
}

}  // namespace

std::string U_TOJSON(const Value& v) {
  std::string out;
  Writer(out).value(v, 0);
  return out;
}

std::string U_ESCPJSONSTR(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  append_escaped(out, text);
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
