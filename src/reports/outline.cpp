#include "reports/outline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "reports/export_lines.h"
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

// A width no line reaches: a wider one from a damaged layout is cut to it
// instead of asking for all memory; a width that is no number (NaN) leaves
// the column out.
constexpr double kMaxWidth = 65535;

int width_of(double w) {
  const double a = std::fabs(w);
  if (a <= kMaxWidth) return int(a);
  return a > kMaxWidth ? int(kMaxWidth) : 0;
}

Column column_of(const Value& e) {
  if (e.is_num()) {
    const double w = e.num();
    return {width_of(w), w < 0};
  }
  if (e.is_array() && !e.items().empty() && e.items()[0].is_num()) {
    const std::vector<Value>& p = e.items();
    return {width_of(p[0].num()), p.size() > 1 && p[1].num_or(0) == 1};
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

namespace {

// Appends a column's cell: the text cut to the width (a right-aligned
// column keeps its last characters) and padded with `fill` on its free side.
void append_cell(std::string& out, const Value* text, Column c, char fill) {
  if (!text || !text->is_str()) {
    out.append(size_t(c.width), fill);
    return;
  }
  std::string_view t = text->str();
  const size_t w = size_t(c.width);
  if (t.size() >= w) {
    out.append(c.right ? t.substr(t.size() - w) : t.substr(0, w));
  } else if (c.right) {
    out.append(w - t.size(), fill);
    out.append(t);
  } else {
    out.append(t);
    out.append(w - t.size(), fill);
  }
}

std::string_view trimmed(std::string_view t) {
  const size_t last = t.find_last_not_of(' ');
  if (last == std::string_view::npos) return {};
  return t.substr(0, last + 1).substr(t.find_first_not_of(' '));
}

// The array a row of cells is built in: the one handed out before when
// nobody holds it any more (its strings keep their room), else a new one.
// The runtime is single-threaded, so the count cannot rise behind our back.
Value export_row(size_t columns) {
  static Value last;
  if (!last.is_array() || last.arr().use_count() != 1) {
    last = Value::array();
    last.items().reserve(columns);
  }
  return last;
}

}  // namespace

namespace {

// A report line: each column's cell padded to its width, the cells joined
// by `fill`.
Value plain_line(const std::vector<Value>& cols, const std::vector<Value>* given, char f) {
  auto text_at = [&](size_t i) { return given && i < given->size() ? &(*given)[i] : nullptr; };
  // The columns read once, into room on the stack for the usual layouts.
  Column local[16];
  std::vector<Column> many;
  Column* columns = local;
  if (cols.size() > std::size(local)) {
    many.resize(cols.size());
    columns = many.data();
  }
  size_t width = 0;
  for (size_t i = 0; i < cols.size(); ++i) {
    columns[i] = column_of(cols[i]);
    if (columns[i].width != 0) width += size_t(columns[i].width) + 1;
  }
  std::string line;
  line.reserve(width);
  bool first = true;
  for (size_t i = 0; i < cols.size(); ++i) {
    const Column c = columns[i];
    if (c.width == 0) continue;
    if (!first) line += f;
    append_cell(line, text_at(i), c, f);
    first = false;
  }
  return Value(std::move(line));
}

// A column's CSV cell: the text cut to the width and trimmed of blanks
// (padding with blanks would only be cut off again), as a view into the
// given text.
std::string_view csv_cell(const Value* text, Column c) {
  if (!text || !text->is_str()) return {};
  const std::string& t = text->str();
  const char* b = t.data();
  const char* e = b + t.size();
  const size_t w = size_t(c.width);
  if (t.size() > w) {
    if (c.right)
      b = e - w;
    else
      e = b + w;
  }
  while (b < e && *b == ' ') ++b;
  while (e > b && e[-1] == ' ') --e;
  return {b, size_t(e - b)};
}

}  // namespace

Value YOUTLINE(const Value& layout, const Value& texts, const Value& fill) {
  const char f = fill.is_str() && !fill.str().empty() ? fill.str()[0] : ' ';
  const ExportKind ex = active_export();
  if (!layout.is_array()) return ex == ExportKind::kNone ? Value("") : Value::array();
  const std::vector<Value>& cols = layout.items();
  const std::vector<Value>* given = texts.is_array() ? &texts.items() : nullptr;
  if (ex == ExportKind::kNone) return plain_line(cols, given, f);
  const size_t count = given ? std::min(cols.size(), given->size()) : 0;
  Value cells = export_row(cols.size());
  std::vector<Value>& out = cells.items();
  const Value* const col = cols.data();
  const size_t columns = cols.size();
  size_t n = 0, have = out.size();
  // Each column read as it comes; the row's strings keep their room from
  // the row before, so a cell is copied once, in place.
  for (size_t i = 0; i < columns; ++i) {
    // A width alone, the usual layout, read here; {width, right} by column_of.
    const Column c = col[i].is_num() ? Column{width_of(col[i].num()), col[i].num() < 0} : column_of(col[i]);
    if (c.width == 0) continue;
    if (n == have) out.emplace_back(std::string()), have = out.size();
    Value& slot = out[n++];
    if (!slot.is_str() || slot.is_memo()) [[unlikely]]
      slot = Value(std::string());
    std::string& cell = slot.str_mut();
    const Value* text = i < count ? &(*given)[i] : nullptr;
    if (ex == ExportKind::kCsv && f == ' ') {
      const std::string_view t = csv_cell(text, c);
      cell.assign(t.data(), t.size());
    } else {
      cell.clear();
      append_cell(cell, text, c, f);
      if (ex == ExportKind::kCsv) cell = std::string(trimmed(cell));
    }
  }
  if (n != out.size()) out.resize(n);
  return cells;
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
    // Stored while an export runs: the layout of the report's printed lines.
    if (ExportLines* lines = export_lines()) lines->set_layout(layout);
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
