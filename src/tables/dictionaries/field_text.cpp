/*
 * Reads the field lists of the module dictionaries. parse_fields splits a list with items and
 * reads each item with parse_item, which wraps any fill text in a block from fill_expr that
 * compiles on its first call. Unlike the dict_rows reader, widths are plain digits only and quotes
 * do not shield commas.
 */
#include "tables/dictionaries/field_text.h"

#include <cctype>
#include <memory>

#include "xbase/error.h"
#include "xbase/eval/expr.h"
#include "xbase/strfun.h"

namespace tables {
namespace {

// The items of a list: split at commas outside braces and parentheses.
std::vector<std::string_view> items(std::string_view list) {
  std::vector<std::string_view> out;
  int depth = 0;
  size_t start = 0;
  // Running one past the end with a made-up comma flushes the last item. Empty items, as from ""
  // or ", ,", are dropped, so an empty list gives no fields.
  for (size_t i = 0; i <= list.size(); ++i) {
    const char c = i < list.size() ? list[i] : ',';
    if (c == '{' || c == '(') ++depth;
    if (c == '}' || c == ')') --depth;
    if (c != ',' || depth > 0) continue;
    std::string_view item = xb::alltrim(list.substr(start, i - start));
    if (!item.empty()) out.push_back(item);
    start = i + 1;
  }
  return out;
}

bool digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// "NAME T9[.9] [{fill}]" into `f`.
bool parse_item(std::string_view item, FieldReq* f) {
  std::string_view def = item;
  std::string fill;
  if (size_t brace = item.find('{'); brace != std::string_view::npos) {
    if (item.back() != '}') return false;
    // The fill is everything between the first '{' and the closing last character, trimmed; "{}"
    // or "{ }" fails the item.
    fill = std::string(xb::alltrim(item.substr(brace + 1, item.size() - brace - 2)));
    if (fill.empty()) return false;
    def = xb::rtrim(item.substr(0, brace));
  }
  // The last blank separates the type, so a quoted name with inner blanks reads correctly: "'MA01
  // ' N17.2" gives the name MA01 with its two trailing blanks, type N, width 17, decimals 2.
  const size_t blank = def.rfind(' ');
  if (blank == std::string_view::npos || blank == 0) return false;
  std::string_view type = def.substr(blank + 1);
  if (type.size() < 2 || std::string_view("CNDLM").find(type[0]) == std::string_view::npos) return false;
  std::string_view width = type.substr(1), dec;
  if (size_t dot = width.find('.'); dot != std::string_view::npos) {
    dec = width.substr(dot + 1);
    width = width.substr(0, dot);
    if (!digits(dec)) return false;
  }
  if (!digits(width)) return false;
  std::string_view name = xb::rtrim(def.substr(0, blank));
  if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') name = name.substr(1, name.size() - 2);
  f->name = std::string(name);
  f->type = type[0];
  f->width = std::stoi(std::string(width));
  f->dec = dec.empty() ? 0 : std::stoi(std::string(dec));
  f->fill = fill.empty() ? nullptr : fill_expr(std::move(fill));
  return !xb::alltrim(f->name).empty();
}

}  // namespace

std::vector<FieldReq> parse_fields(std::string_view list, std::vector<std::string>* bad) {
  std::vector<FieldReq> out;
  for (std::string_view item : items(list)) {
    FieldReq f;
    if (parse_item(item, &f)) {
      out.push_back(std::move(f));
    } else if (bad != nullptr) {
      bad->emplace_back(item);
    }
  }
  return out;
}

xb::BlockPtr fill_expr(std::string text) {
  auto compiled = std::make_shared<xb::eval::ExprPtr>();
  return xb::make_block(
      [text, compiled](xb::Args) -> xb::Value {
        // The compiled expression lives in the shared holder, so every copy of the block reuses
        // one compile. A failed compile is not stored and is tried again on the next call.
        if (!*compiled) {
          xb::eval::CompileResult r = xb::eval::compile(text);
          if (!r.ok()) return xb::raise_or_break(r.error);
          *compiled = r.expr;
        }
        return (*compiled)->eval();
      },
      text);
}

}  // namespace tables
