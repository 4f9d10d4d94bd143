/*
 * Turns the compact field-list texts of the dictionaries into field requirements and answers table
 * lookups over a list of rows. find picks the first row with a number and parses its text once per
 * text pointer through append. append splits the text with items, expands field groups by
 * recursion, and reads each item with field and dim. find then settles call-valued widths on the
 * copy it returns. A text that does not read is noted in the run log through fault and is left
 * out.
 */
#include "tables/dictionaries/dict_rows.h"

#include <cctype>
#include <map>

#include "frame/run_log.h"
#include "xbase/cp852.h"
#include "xbase/eval/expr.h"
#include "xbase/strfun.h"

namespace tables::dict_rows {
namespace {

// Items of a list text: split at the commas outside parentheses, braces
// and quotes.
std::vector<std::string_view> items(std::string_view text) {
  std::vector<std::string_view> out;
  int depth = 0;
  char quote = 0;
  size_t start = 0;
  // Commas inside a quoted text or inside brackets do not split, so A C3 {IIF(X, "a,b", 0)}, B N2
  // gives two items. The last piece is always pushed, so an empty text yields one empty item,
  // which append skips.
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(' || c == '{') {
      ++depth;
    } else if (c == ')' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 0) {
      out.push_back(xb::alltrim(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  out.push_back(xb::alltrim(text.substr(start)));
  return out;
}

void fault(std::string_view what, std::string_view item) {
  frame::log_note(xb::pl("Błąd opisu pól słownika: ") + std::string(what) + ": " + std::string(item));
}

// The fill of an expression text, compiled once per text.
xb::BlockPtr fill_of(const std::string& text) {
  // A failed compile is cached as null too, so a bad fill text is logged once and later rows with
  // the same text get null without a note.
  static std::map<std::string, xb::BlockPtr> cache;
  auto it = cache.find(text);
  if (it != cache.end()) return it->second;
  xb::eval::CompileResult r = xb::eval::compile(text);
  xb::BlockPtr block = r.ok() ? r.expr->as_block() : nullptr;
  if (!r.ok()) fault("fill", text);
  cache.emplace(text, block);
  return block;
}

// A width or decimal count at `*p`: digits, or "(NAME)" (copied from that
// field), or "(F())" (kept as the call text, evaluated when the descriptor
// is built).
bool dim(std::string_view s, size_t* p, Dim* out) {
  if (*p < s.size() && s[*p] == '(') {
    size_t close = s.find(')', *p);
    // A doubled close takes in the call's own parentheses: in "SWW C(DLIND())" the value read is
    // "DLIND()" and *p moves past both closes.
    if (close != std::string_view::npos && close + 1 < s.size() && s[close + 1] == ')') ++close;
    if (close == std::string_view::npos) return false;
    *out = std::string(s.substr(*p + 1, close - *p - 1));
    *p = close + 1;
    return true;
  }
  int n = 0;
  size_t start = *p;
  while (*p < s.size() && std::isdigit(static_cast<unsigned char>(s[*p]))) n = n * 10 + (s[(*p)++] - '0');
  *out = n;
  // With no digit the width is missing and the item fails.
  return *p > start;
}

bool field(std::string_view item, FieldReq* f) {
  size_t sp = item.find(' ');
  if (sp == std::string_view::npos || sp + 1 >= item.size()) return false;
  f->name = std::string(item.substr(0, sp));
  f->type = item[sp + 1];
  // The type is the single character right after the first blank, so "WARTOSC N17.2" reads as type
  // N, width 17, decimals 2.
  if (std::string_view("CNDLM").find(f->type) == std::string_view::npos) return false;
  size_t p = sp + 2;
  if (!dim(item, &p, &f->width)) return false;
  f->dec = 0;
  if (p < item.size() && item[p] == '.') {
    ++p;
    if (!dim(item, &p, &f->dec)) return false;
  }
  std::string_view rest = xb::alltrim(item.substr(p));
  if (rest.empty()) return true;
  if (rest.front() != '{' || rest.back() != '}') return false;
  f->fill = fill_of(std::string(rest.substr(1, rest.size() - 2)));
  // A fill that does not compile drops the whole field, not just its fill.
  return f->fill != nullptr;
}

void append(std::string_view text, std::vector<FieldReq>* out, int depth) {
  for (std::string_view item : items(text)) {
    if (item.empty()) continue;
    constexpr std::string_view kGroup = "field group ";
    if (item.substr(0, kGroup.size()) == kGroup) {
      const char* g = group_text(item.substr(kGroup.size()));
      // depth > 2 allows three nested expansions, so a group that names itself, directly or
      // through others, stops there with a fault instead of recursing forever.
      if (g == nullptr || depth > 2) {
        fault("group", item);
        continue;
      }
      append(g, out, depth + 1);
      continue;
    }
    FieldReq f;
    if (field(item, &f)) {
      out->push_back(std::move(f));
    } else {
      fault("field", item);
    }
  }
}

// A width given by a call ("DLIND()") becomes the number it gives now.
void settle(Dim* d) {
  const std::string* s = std::get_if<std::string>(d);
  // Only texts ending in "()" are calls; a copied field name such as "KONTOPRZEC" stays a string.
  if (s == nullptr || s->size() < 2 || s->substr(s->size() - 2) != "()") return;
  xb::Value v = xb::eval::evaluate(*s);
  *d = v.is_num() ? int(v.num()) : 0;
}

}  // namespace

std::vector<FieldReq> parse_fields(std::string_view text) {
  std::vector<FieldReq> out;
  append(text, &out, 0);
  return out;
}

std::optional<TableDesc> find(const std::vector<Row>& rows, int number) {
  // Keyed by the row's text pointer, not its content, so each distinct pointer is parsed once.
  static std::map<const char*, std::vector<FieldReq>> parsed;
  for (const Row& r : rows) {
    if (r.number != number) continue;
    auto it = parsed.find(r.fields);
    if (it == parsed.end()) it = parsed.emplace(r.fields, parse_fields(r.fields)).first;
    TableDesc d;
    d.number = r.number;
    d.alias = r.alias;
    d.file = r.file;
    d.dir = r.var;
    d.default_dir = r.default_dir;
    d.class_code = r.cls;
    d.indexes = r.indexes;
    d.fields = it->second;
    // Only the copy is settled, so the cache keeps the call texts and each find evaluates them
    // anew.
    for (FieldReq& f : d.fields) {
      settle(&f.width);
      settle(&f.dec);
    }
    return d;
  }
  return std::nullopt;
}

std::vector<int> numbers_of(const std::vector<Row>& rows) {
  std::vector<int> out;
  // Repeated numbers are kept, unlike EntryTable::numbers.
  for (const Row& r : rows) out.push_back(r.number);
  return out;
}

}  // namespace tables::dict_rows
