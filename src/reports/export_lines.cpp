/*
 * Assembles the printed output of an export run into lines and routes them. One static pointer
 * names the run's ExportLines, and the export_* router functions forward to it; with no run, a
 * text only closes a row. pos and text build line_, and end_line hands each finished line to take.
 * take holds the line, closes a row (cells) or writes it (list). before_cells, finish or the held
 * limits settle which of those it does.
 */
#include "reports/export_lines.h"

#include <algorithm>
#include <cmath>

#include "reports/export_writers.h"
#include "xbase/strfun.h"

namespace rpt {
namespace {

ExportLines*& current() {
  static ExportLines* lines = nullptr;
  return lines;
}

// The width of a layout entry (a number or a pair {width, alignment}), 0
// for anything else or a width no line reaches.
size_t column_width(const xb::Value& e) {
  double w = 0;
  if (e.is_num())
    w = e.num();
  else if (e.is_array() && !e.items().empty() && e.items()[0].is_num())
    w = e.items()[0].num();
  // A negative width counts by its magnitude, and fractions are cut: -12.7 gives 12. 0.5 or 70000
  // gives 0, so the column is dropped.
  w = std::fabs(w);
  return w >= 1 && w <= 65535 ? size_t(w) : 0;
}

}  // namespace

ExportLines* export_lines() { return current(); }
void set_export_lines(ExportLines* lines) { current() = lines; }

void ExportLines::pos(int row, int col) {
  const size_t c = size_t(std::max(col, 0));
  // Moving left on the same row also ends the line, as on a print file. Moving right only leaves a
  // gap, which text pads with blanks.
  if (started_ && (row != row_ || c < col_)) end_line();
  row_ = row;
  col_ = c;
}

void ExportLines::text(std::string_view cp852) {
  for (;;) {
    const size_t nl = cp852.find('\n');
    std::string_view piece = cp852.substr(0, nl);
    if (!started_) {
      started_ = true;
      // line_whole_ is taken when the line starts, so a WholeLines scope ending before the line
      // ends still keeps the line whole.
      line_whole_ = whole_;
      line_.clear();
    }
    for (char ch : piece) {
      if (ch == '\r' || ch == '\f') continue;
      // Pads to the column with blanks, then overwrites any character already there: "X" at column
      // 2 over "abcd" gives "abXd".
      if (line_.size() < col_) line_.resize(col_, ' ');
      if (col_ < line_.size())
        line_[col_] = ch;
      else
        line_ += ch;
      ++col_;
    }
    if (nl == std::string_view::npos) break;
    end_line();
    ++row_;
    col_ = 0;
    cp852.remove_prefix(nl + 1);
    if (cp852.empty()) break;  // a text ending in a line feed starts no line
  }
}

void ExportLines::paged_line(std::string_view cp852) {
  if (started_) end_line();
  take(Line{std::string(xb::rtrim(cp852)), whole_, false});
}

void ExportLines::before_cells() {
  if (started_) end_line();
  if (shape_ != Shape::kUndecided) return;
  shape_ = Shape::kCells;
  // Each held printed text closes one row. Held paged lines (closes_row false) are dropped, as the
  // object drops its headers.
  for (const Line& l : held_)
    if (l.closes_row) close_export_row();
  held_.clear();
  held_bytes_ = 0;
}

void ExportLines::finish() {
  if (started_) end_line();
  if (shape_ == Shape::kUndecided) become_list();
}

void ExportLines::set_layout(const xb::Value& layout) {
  layout_.clear();
  if (!layout.is_array()) return;
  size_t start = 0;
  for (const xb::Value& e : layout.items()) {
    const size_t w = column_width(e);
    if (w == 0) continue;  // a column left out has no separator either
    layout_.push_back({start, w});
    // Columns are one blank apart: widths 10 and 8 give starts 0 and 11.
    start += w + 1;
  }
}

void ExportLines::end_line() {
  started_ = false;
  take(Line{std::string(xb::rtrim(line_)), line_whole_, true});
  line_.clear();
}

void ExportLines::take(Line line) {
  switch (shape_) {
    case Shape::kCells:
      if (line.closes_row) close_export_row();
      return;
    case Shape::kList:
      write(line);
      return;
    case Shape::kUndecided:
      held_bytes_ += line.text.size();
      held_.push_back(std::move(line));
      if (held_.size() > kHeldLines || held_bytes_ > kHeldBytes) become_list();
      return;
  }
}

void ExportLines::become_list() {
  shape_ = Shape::kList;
  for (const Line& l : held_) write(l);
  held_.clear();
  held_bytes_ = 0;
}

void ExportLines::write(const Line& line) {
  std::vector<std::string_view> cells;
  const std::string_view t = line.text;
  bool cut = !line.whole && layout_.size() > 1;
  for (size_t i = 0; cut && i + 1 < layout_.size(); ++i) {
    const size_t gap = layout_[i].start + layout_[i].width;
    // A gap past the line's end counts as blank, and a single non-blank gap keeps the line one
    // cell. With starts 0 and 11 and a first width of 10, "abc", eight blanks, then "x" has a
    // blank at 10 and is cut into "abc" and "x".
    cut = gap >= t.size() || t[gap] == ' ';
  }
  if (!cut) {
    if (std::string_view whole = xb::alltrim(t); !whole.empty()) cells.push_back(whole);
  } else {
    // Columns starting past the line's end give no cell, and trailing empty cells are dropped, so
    // a short line gives a short row.
    for (size_t i = 0; i < layout_.size() && layout_[i].start < t.size(); ++i) {
      const bool last = i + 1 == layout_.size();
      cells.push_back(xb::alltrim(t.substr(layout_[i].start, last ? std::string_view::npos : layout_[i].width)));
    }
    while (!cells.empty() && cells.back().empty()) cells.pop_back();
  }
  write_line_row(cells);
}

void export_pos(int row, int col) {
  if (ExportLines* l = current()) l->pos(row, col);
}

void export_text(std::string_view cp852) {
  if (ExportLines* l = current())
    l->text(cp852);
  else
    close_export_row();
}

void export_paged_line(std::string_view cp852) {
  if (ExportLines* l = current()) l->paged_line(cp852);
}

WholeLines::WholeLines() {
  if (ExportLines* l = current()) {
    former_ = l->whole();
    l->set_whole(true);
  }
}

WholeLines::~WholeLines() {
  if (ExportLines* l = current()) l->set_whole(former_);
}

}  // namespace rpt
