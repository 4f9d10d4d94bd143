// Browse: rows and columns over a data source in a rectangle of the current
// window (the runtime's table-browse widget).
//
// Data source: three routines, never more: `skip(n)` moves up to n records
// (negative: back) and answers how many it moved, `go_top` and `go_bottom`.
// Between calls of the browse the source stands on the record of the
// cursor row; the browse moves it away only while it draws and puts it back
// before it returns.  Drawing a page costs at most one skip and one read
// per row shown, so a browse over millions of records never counts them or
// reads more than the page.
//
// Columns: heading and footing (";" separates lines), a value routine
// (a block, or an expression text compiled by the evaluator), a picture,
// a width (0: the widest of heading, footing and the first value shown) and
// an optional colour block answering {standard, enhanced} as 1-based
// indexes into the browse's colour list.  Leading frozen columns stay
// visible while the others pan.
//
// Stabilisation: movements change the position at once and mark what must
// be redrawn; stabilize() draws it.  Moving the cursor within the page
// recolours two rows from the row cache without reading records; a move
// past an edge scrolls the screen and reads the one new row; panning
// redraws from the cache; only page moves, top/bottom and refresh_all()
// read a whole page.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/color.h"
#include "xbase/error.h"
#include "xbase/value.h"

namespace con {

class Console;

struct BrowseSource {
  std::function<long(long n)> skip;
  std::function<void()> go_top;
  std::function<void()> go_bottom;
  // Optional: true while the source stands on no record (an empty table,
  // end of file); such a row shows blank and its columns are not read.
  std::function<bool()> at_end;
};

// A source over rows 1..count() of an array-like store; `*row` is the
// current row (kept in 1..count(), 0 while the store is empty).
BrowseSource index_source(long* row, std::function<long()> count);

// A source over runtime blocks: `skip` is called with n and answers the
// number moved; `top` and `bottom` without arguments.
BrowseSource blocks_source(xb::BlockPtr skip, xb::BlockPtr top, xb::BlockPtr bottom);

struct BrowseColumn {
  std::string heading, footing;
  std::function<xb::Value()> value;
  std::string picture;
  int width = 0;
  xb::BlockPtr color_block;  // called with the cell's value
};

BrowseColumn column_from_block(std::string heading, xb::BlockPtr block, std::string picture = {});
// Compiles `text`; a text that does not compile answers its error.
[[nodiscard]] bool column_from_expression(std::string heading, std::string_view text,
                                          std::string picture, BrowseColumn* out,
                                          xb::Error* error = nullptr);

class Browse {
 public:
  // The rectangle is inclusive (last row and column) in the current window.
  Browse(Console& c, int top, int left, int bottom, int right);

  // --- configuration (each marks the browse for a full redraw) ------------
  void set_source(BrowseSource s) { source_ = std::move(s); refresh_all(); }
  void add_column(BrowseColumn col);
  void insert_column(int pos, BrowseColumn col);  // 1-based
  void set_column(int pos, BrowseColumn col);
  void del_column(int pos);
  int col_count() const { return int(columns_.size()); }
  const BrowseColumn& column(int pos) const { return columns_[size_t(pos - 1)]; }
  void set_head_sep(std::string s) { head_sep_ = std::move(s); configure(); }
  void set_col_sep(std::string s) { col_sep_ = std::move(s); configure(); }
  void set_foot_sep(std::string s) { foot_sep_ = std::move(s); configure(); }
  // Colour list "W/B, N/W, ..." (any number of pairs); empty: the console's
  // standard and enhanced colours.
  void set_colors(std::string_view list);
  void set_freeze(int n) { freeze_ = n; configure(); }
  // Highlight the whole cursor row instead of the current cell only.
  void set_row_highlight(bool on) { row_hilite_ = on; refresh_current(); }
  void configure();

  // --- cursor --------------------------------------------------------------
  void up();
  void down();
  void page_up();
  void page_down();
  void go_top();
  void go_bottom();
  void left();
  void right();
  void home();       // first visible column
  void end();        // last visible column
  void pan_home();   // first column
  void pan_end();    // last column
  void pan_left();
  void pan_right();
  // Applies the usual browse key; answers false for a key it has no move for.
  bool apply_key(int key);
  // A click at window position (row, col): moves the cursor to that cell.
  bool click(int row, int col);

  void refresh_all();      // re-reads the whole page
  void refresh_current();  // re-reads the cursor row
  bool stabilize();        // draws what is pending; answers true (stable)
  void force_stable() { stabilize(); }
  bool stable() const;

  bool hit_top() const { return hit_top_; }
  bool hit_bottom() const { return hit_bottom_; }
  int row_pos() const { return row_pos_ + 1; }  // 1-based
  // Puts the cursor record on screen row `pos` (1-based) at the next full
  // redraw; rows that do not exist above it move it up.
  void set_row_pos(int pos);
  int col_pos() const { return col_pos_ + 1; }
  void set_col_pos(int pos);
  int row_count() const { return rows_; }
  int left_visible() const { return left_col_ + 1; }
  // Records read to draw rows since construction (for tests and benchmarks).
  long rows_read() const { return rows_read_; }

 private:
  struct RowCache {
    bool has_data = false;
    bool valid = false;    // cache holds the row's record
    bool painted = false;  // the screen shows the cache
    std::vector<std::string> cells;
    std::vector<std::pair<int, int>> colors;
  };
  struct Placed {
    int column;  // index into columns_
    int x;       // window column
    int width;
  };

  void layout();
  void compute_widths();
  void place_columns();
  void draw_frame_lines();
  void read_row(RowCache& row);
  void paint_row(int r);
  void invalidate_rows();
  long skip(long n);
  Attr color(int index) const;  // 1-based into the colour list
  void scroll_rows(int n);      // n > 0 up, < 0 down
  void ensure_col_visible();

  Console& c_;
  int top_, left_, bottom_, right_;
  BrowseSource source_;
  std::vector<BrowseColumn> columns_;
  std::vector<int> widths_;
  std::string head_sep_, col_sep_ = " ", foot_sep_;
  std::vector<Attr> colors_;
  int freeze_ = 0;
  bool row_hilite_ = false;

  int head_lines_ = 0, foot_lines_ = 0;
  int data_top_ = 0, rows_ = 1;
  std::vector<Placed> placed_;
  std::vector<RowCache> cache_;
  int row_pos_ = 0, col_pos_ = 0, left_col_ = 0;
  bool need_config_ = true, need_frame_ = true, need_all_ = true, need_place_ = true;
  bool keep_left_ = false;  // a pan: the left column stays, the cursor follows
  bool hit_top_ = false, hit_bottom_ = false;
  long rows_read_ = 0;
};

}  // namespace con
