#include "frame/typed_text.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "frame/internal/typed_atoms.h"

namespace frame {
namespace {

using xb::Value;

void tick(const Value& progress) {
  if (progress.is_block()) progress.block()->call({});
}

void put_counted(std::string& out, char letter, std::string_view payload) {
  out += letter;
  out += std::to_string(payload.size());
  out += ' ';
  out += payload;
}

void write_value(std::string& out, const Value& v, const Value& progress, int depth) {
  tick(progress);
  if (v.is_array() && depth >= kMaxTypedDepth) {
    out += 'U';  // a cycle or absurd nesting: cannot be stored
    return;
  }
  switch (v.type()) {
    case xb::Type::Num: put_counted(out, 'N', typed_number_text(v.number())); break;
    case xb::Type::Str: put_counted(out, 'C', v.str()); break;
    case xb::Type::Date: out += 'D'; out += typed_date_text(v.date()); break;
    case xb::Type::Bool: out += 'L'; out += v.boolean() ? 'T' : 'F'; break;
    case xb::Type::Array: {
      // A progress block may change the array: write a snapshot then, so
      // that the count and the items agree.
      std::vector<Value> snapshot;
      const std::vector<Value>& items = progress.is_block() ? (snapshot = v.items()) : v.items();
      out += 'A';
      out += std::to_string(items.size());
      out += ' ';
      for (const Value& item : items) write_value(out, item, progress, depth + 1);
      break;
    }
    default: out += v.type_letter(); break;
  }
}

// Drops everything up to and including the first blank; without a blank
// nothing is dropped.
void drop_through_blank(std::string_view& s) {
  size_t b = s.find(' ');
  if (b != std::string_view::npos) s.remove_prefix(b + 1);
}

std::string_view take(std::string_view& s, size_t n) {
  std::string_view head = s.substr(0, n);
  s.remove_prefix(head.size());
  return head;
}

}  // namespace

size_t typed_leading_count(std::string_view s) {
  constexpr size_t kMax = std::numeric_limits<size_t>::max() / 10 - 10;
  size_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    n = n < kMax ? n * 10 + size_t(c - '0') : kMax;
  }
  return n;
}

std::string A2S(const Value& v, const Value& progress) {
  std::string out;
  write_value(out, v, progress, 0);
  return out;
}

Value S2A(std::string_view text, const Value& progress) {
  return s2a_consume(text, progress);
}

Value s2a_consume(std::string& text, const Value& progress) {
  std::string_view rest = text;
  Value v = s2a_consume(rest, progress);
  text.erase(0, text.size() - rest.size());
  return v;
}

namespace {

// Reads one value from a string, consuming it.  `budget_` bounds the items of
// all arrays together: a stored item takes at least one byte, so well-formed
// text never reaches it.
class StringReader {
 public:
  StringReader(std::string_view& s, const Value& progress)
      : s_(s), progress_(progress), budget_(s.size() + kTypedItemSlack) {}

  Value read(int depth) {
    tick(progress_);
    if (s_.empty()) return {};
    char letter = s_.front();
    s_.remove_prefix(1);
    switch (letter) {
      case 'N': return Value(typed_number_from(counted()));
      case 'C': return Value(std::string(counted()));
      case 'D': return Value(typed_date_from(take(s_, kTypedDateLength)));
      case 'L': return Value(take(s_, 1) == "T");
      case 'A': return read_array(depth);
      default: return {};
    }
  }

 private:
  std::string_view counted() {
    size_t n = typed_leading_count(s_);
    drop_through_blank(s_);
    return take(s_, n);
  }

  Value read_array(int depth) {
    size_t n = typed_leading_count(s_);
    drop_through_blank(s_);
    if (depth >= kMaxTypedDepth) {
      s_ = {};
      return {};
    }
    n = std::min(n, budget_);
    budget_ -= n;
    Value a = Value::array_of_size(n);
    for (size_t i = 0; i < n; ++i) a.items()[i] = read(depth + 1);
    return a;
  }

  std::string_view& s_;
  const Value& progress_;
  size_t budget_;
};

}  // namespace

Value s2a_consume(std::string_view& text, const Value& progress) {
  return StringReader(text, progress).read(0);
}

}  // namespace frame
