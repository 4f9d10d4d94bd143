#include "dbf/ntx/internal/key_plan.h"

#include <cctype>
#include <cstring>
#include <string>

#include "dbf/work_area.h"
#include "xbase/collate.h"

namespace ntx {

namespace {

// Reads the texts of a key: names, integers and punctuation, blanks skipped.
struct Reader {
  std::string_view t;
  size_t i = 0;

  void blanks() {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  }
  bool at_end() {
    blanks();
    return i == t.size();
  }
  bool take(std::string_view s) {
    blanks();
    if (t.substr(i, s.size()) != s) return false;
    i += s.size();
    return true;
  }
  std::string name() {
    blanks();
    size_t b = i;
    if (i < t.size() && (std::isalpha(uint8_t(t[i])) || t[i] == '_')) {
      while (i < t.size() && (std::isalnum(uint8_t(t[i])) || t[i] == '_')) ++i;
    }
    std::string n(t.substr(b, i - b));
    for (char& c : n) c = char(std::toupper(uint8_t(c)));
    return n;
  }
  std::optional<int> number() {
    blanks();
    size_t b = i;
    while (i < t.size() && i - b < 3 && std::isdigit(uint8_t(t[i]))) ++i;
    if (i == b || (i < t.size() && std::isdigit(uint8_t(t[i])))) return std::nullopt;
    return std::stoi(std::string(t.substr(b, i - b)));
  }
};

// A field named in the key: NAME, FIELD->NAME or ALIAS->NAME.
const dbf::Field* field_ref(Reader& r, const dbf::WorkArea& area) {
  std::string n = r.name();
  if (n.empty()) return nullptr;
  if (r.take("->")) {
    if (n != "FIELD" && n != xb::pl_upper(area.alias())) return nullptr;
    n = r.name();
  }
  const int pos = area.field_pos(n);
  return pos < 0 ? nullptr : area.field(pos);
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// The text STR gives at the field's width and decimals for the number
// stored as `p`: blanks, an optional minus, the integer digits without a
// leading zero (a lone 0 allowed), the point and `dec` digits; at most 15
// digits (a double holds them exactly) and no negative zero.
bool str_form(const char* p, int len, int dec) {
  int i = 0;
  while (i < len && p[i] == ' ') ++i;
  const bool neg = i < len && p[i] == '-';
  if (neg) ++i;
  const int first = i;
  while (i < len && digit(p[i])) ++i;
  const int ni = i - first;
  if (ni == 0 || (ni > 1 && p[first] == '0')) return false;
  bool nonzero = ni > 1 || p[first] != '0';
  if (dec > 0) {
    if (i >= len || p[i] != '.') return false;
    ++i;
    for (int k = 0; k < dec; ++k, ++i) {
      if (i >= len || !digit(p[i])) return false;
      nonzero = nonzero || p[i] != '0';
    }
  }
  return i == len && ni + dec <= 15 && (!neg || nonzero);
}

// DTOS of the stored date: a calendar day of the years 1000..9999 as it is,
// or eight blanks for the empty date.
bool dtos_form(const char* p) {
  if (std::string_view(p, 8) == "        ") return true;
  for (int k = 0; k < 8; ++k)
    if (!digit(p[k])) return false;
  auto num = [p](int at, int n) {
    int v = 0;
    for (int k = 0; k < n; ++k) v = v * 10 + (p[at + k] - '0');
    return v;
  };
  const int y = num(0, 4), m = num(4, 2), d = num(6, 2);
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1000 || m < 1 || m > 12 || d < 1) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

}  // namespace

std::optional<KeyPlan> KeyPlan::make(std::string_view key, const dbf::WorkArea& area) {
  Reader r{key};
  KeyPlan plan;
  do {
    const size_t mark = r.i;
    std::string fn = r.name();
    Part part{};
    const dbf::Field* f = nullptr;
    if ((fn == "STR" || fn == "DTOS") && r.take("(")) {
      f = field_ref(r, area);
      if (!f) return std::nullopt;
      if (fn == "DTOS") {
        if (f->type() != dbf::FieldType::kDate) return std::nullopt;
        part.kind = Part::kDtos;
      } else {
        auto w = r.take(",") ? r.number() : std::nullopt;
        std::optional<int> d = 0;
        if (r.take(",")) d = r.number();
        if (!w || !d || f->type() != dbf::FieldType::kNum || *w != f->len() || *d != f->dec())
          return std::nullopt;
        part.kind = Part::kStr;
        part.dec = *d;
      }
      if (!r.take(")")) return std::nullopt;
    } else {
      r.i = mark;
      f = field_ref(r, area);
      if (!f || f->type() != dbf::FieldType::kChar) return std::nullopt;
      part.kind = Part::kCopy;
    }
    part.offset = f->offset;
    part.len = uint32_t(f->len());
    plan.size_ += part.len;
    plan.parts_.push_back(part);
  } while (r.take("+"));
  if (!r.at_end() || plan.parts_.empty()) return std::nullopt;
  return plan;
}

bool KeyPlan::build(const char* rec, char* out) const {
  for (const Part& p : parts_) {
    const char* src = rec + p.offset;
    if (p.kind == Part::kStr && !str_form(src, int(p.len), p.dec)) return false;
    if (p.kind == Part::kDtos && !dtos_form(src)) return false;
    std::memcpy(out, src, p.len);
    out += p.len;
  }
  return true;
}

}  // namespace ntx
