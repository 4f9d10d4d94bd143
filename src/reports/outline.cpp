#include "reports/outline.h"

#include <cmath>
#include <cstdlib>

#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace rpt {
namespace {

using xb::Value;

struct Column {
  int width = 0;
  bool right = false;
};

Column column_of(const Value& e) {
  if (e.is_num()) return {std::abs(int(e.num())), e.num() < 0};
  if (e.is_array() && !e.items().empty() && e.items()[0].is_num()) {
    const std::vector<Value>& p = e.items();
    return {std::abs(int(p[0].num())), p.size() > 1 && p[1].num_or(0) == 1};
  }
  return {};
}

Value& stored_layout() {
  static Value layout = Value::array();
  return layout;
}

}  // namespace

ExportKind& active_export() {
  static ExportKind k = ExportKind::kNone;
  return k;
}

Value YOUTLINE(const Value& layout, const Value& texts, const Value& fill) {
  const char f = fill.is_str() && !fill.str().empty() ? fill.str()[0] : ' ';
  const ExportKind ex = active_export();
  Value cells = Value::array();
  std::string line;
  bool first = true;
  if (!layout.is_array()) return ex == ExportKind::kNone ? Value("") : cells;
  const std::vector<Value>& cols = layout.items();
  for (size_t i = 0; i < cols.size(); ++i) {
    Column c = column_of(cols[i]);
    if (c.width == 0) continue;
    const Value* t = texts.is_array() && i < texts.items().size() ? &texts.items()[i] : nullptr;
    std::string text = t && t->is_str() ? t->str() : std::string(size_t(c.width), f);
    std::string cell = c.right ? xb::padl(xb::right(text, c.width), c.width, f) : xb::padr(text, c.width, f);
    if (ex == ExportKind::kCsv) cells.items().push_back(Value(std::string(xb::alltrim(cell))));
    if (ex == ExportKind::kCells) cells.items().push_back(Value(cell));
    if (!first) line += f;
    line += cell;
    first = false;
  }
  return ex == ExportKind::kNone ? Value(line) : cells;
}

Value OUTLINE(const Value& texts_or_widths, const Value& store, const Value& fill, const Value& layout_flag) {
  if (layout_flag.bool_or(false)) return stored_layout();
  bool storing = !(store.is_nil() || (store.is_str() && store.str().empty()) || (store.is_bool() && !store.boolean()));
  if (storing) {
    Value layout = Value::array();
    int width = 0;
    size_t n = texts_or_widths.is_array() ? texts_or_widths.items().size() : 0;
    for (size_t i = 0; i < n; ++i) {
      Column c = column_of(texts_or_widths.items()[i]);
      layout.items().push_back(Value::array({Value(c.width), Value(c.right ? 1 : 0)}));
      width += c.width;
    }
    if (n > 1) width += int(n) - 1;
    stored_layout() = layout;
    return Value(width);
  }
  return YOUTLINE(stored_layout(), texts_or_widths, fill);
}

std::string XOUTLINE(const Value& pictures, const Value& values, const Value& separator) {
  std::string sep = separator.is_str() ? separator.str() : " ";
  std::string out;
  size_t n = values.is_array() ? values.items().size() : 0;
  for (size_t i = 0; i < n; ++i) {
    std::string pict;
    if (pictures.is_array() && i < pictures.items().size() && pictures.items()[i].is_str())
      pict = pictures.items()[i].str();
    if (i > 0) out += sep;
    out += xb::transform(values.items()[i], pict);
  }
  return out;
}

void register_outline() {
  namespace r = xb::routines;
  r::define("YOUTLINE", [](xb::Args a) { return YOUTLINE(xb::arg(a, 0), xb::arg(a, 1), xb::arg(a, 2)); });
  r::define("OUTLINE",
            [](xb::Args a) { return OUTLINE(xb::arg(a, 0), xb::arg(a, 1), xb::arg(a, 2), xb::arg(a, 3)); });
  r::define("XOUTLINE", [](xb::Args a) { return Value(XOUTLINE(xb::arg(a, 0), xb::arg(a, 1), xb::arg(a, 2))); });
}

}  // namespace rpt
