// The printed lines of an export run.  A report made of rows of cells
// (YOUTLINE) gives its rows to the export; a text it prints besides them
// (headings, a closing line) only moves the spreadsheet and XML export to
// the next row and gives CSV nothing.  A report that prints lines and no
// rows of cells (a list: the fault list of a check, the report of a
// recalculation) exports its printed lines instead: one row per line,
// headings included.
//
// Lines are put together as a print file would be: a text goes to the
// current position, a position on another row (or left of the current
// column) ends the line, a line feed in a text ends it too.  Which kind of
// report it is shows only as it runs, so the finished lines are held until
// the first row of cells (a report of cells: the held lines become what
// the texts of such a report are) or the end of the run (a list: they
// become rows).  At most kHeldLines lines or kHeldBytes bytes are held; a
// report that prints more before any row of cells is taken for a list
// from there on, so memory stays bounded on a list of millions of lines.
//
// A list line becomes one text cell (trimmed of blanks; a blank line is an
// empty row), unless the report gave the column layout of its lines (OUTLINE storing a
// layout while the export runs): a line whose characters at the positions
// between the layout's columns are all blanks is cut into the columns'
// texts, trimmed, the last column running to the end of the line; a line
// with text across those positions (a name printed on a line of its own, a
// rule) stays one cell.  Lines printed while a WholeLines scope lives (the
// standard page header) are never cut.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace rpt {

class ExportLines {
 public:
  static constexpr size_t kHeldLines = 256;
  static constexpr size_t kHeldBytes = size_t(1) << 16;

  // A print position (WINDEVPOS while exporting).
  void pos(int row, int col);
  // A text printed at the current position (WINDEVOUT while exporting).
  void text(std::string_view cp852);
  // A whole line of a paged report object; such a line of a report of
  // cells is left out, as the object leaves out its headers.
  void paged_line(std::string_view cp852);
  // A row of cells follows: the line being put together ends first.
  void before_cells();
  // The end of the run: the line being put together and held lines go out.
  void finish();
  // The column layout of the report's lines (OUTLINE's layout form).
  void set_layout(const xb::Value& layout);
  void set_whole(bool on) { whole_ = on; }
  bool whole() const { return whole_; }

 private:
  enum class Shape { kUndecided, kCells, kList };
  struct Line {
    std::string text;
    bool whole = false;
    bool closes_row = true;  // a printed text of a report of cells: the next row
  };
  struct Column {
    size_t start = 0, width = 0;
  };
  void end_line();
  void take(Line line);
  void become_list();
  void write(const Line& line);

  Shape shape_ = Shape::kUndecided;
  std::string line_;
  bool started_ = false, line_whole_ = false, whole_ = false;
  int row_ = 0;
  size_t col_ = 0;
  std::vector<Line> held_;
  size_t held_bytes_ = 0;
  std::vector<Column> layout_;
};

// The lines of the export run now going on, or nullptr.
ExportLines* export_lines();
void set_export_lines(ExportLines* lines);

// Router entries while an export runs (no run: the text only closes a row).
void export_pos(int row, int col);
void export_text(std::string_view cp852);
void export_paged_line(std::string_view cp852);

// Lines printed while it lives are kept whole (N_POCZ's header).
class WholeLines {
 public:
  WholeLines();
  ~WholeLines();
  WholeLines(const WholeLines&) = delete;
  WholeLines& operator=(const WholeLines&) = delete;

 private:
  bool former_ = false;
};

}  // namespace rpt
