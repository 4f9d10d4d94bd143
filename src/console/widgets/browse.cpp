/*
 * Browse draws a scrolling table of records inside a screen rectangle. It shows headings and
 * footings with optional separator lines, and data rows read through a BrowseSource's
 * skip/go_top/go_bottom callbacks, with one cursor row and one cursor column. Changes only set
 * need_* flags or invalidate entries of a per-screen-row cache. stabilize then does the pending
 * work in order: layout and widths, column placement, frame, and finally reading and painting the
 * rows that are not yet valid or painted. Between calls the source is kept on the cursor row's
 * record. Cursor moves skip the source by one and scroll the screen and cache together instead of
 * rereading the page.
 */
#include "console/widgets/browse.h"

#include <algorithm>

#include "console/console.h"
#include "xbase/dates.h"
#include "xbase/eval/expr.h"
#include "xbase/numfmt.h"

namespace con {
namespace {

// ';' separates heading and footing lines. An empty text gives no lines, and "A;" gives "A" and
// "".
std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  size_t b = 0;
  while (true) {
    size_t e = s.find(';', b);
    out.push_back(s.substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (e == std::string::npos) break;
    b = e + 1;
  }
  return out;
}

// Values of any other type show as empty text.
std::string plain_text(const xb::Value& v) {
  switch (v.type()) {
    case xb::Type::Str: return v.str();
    case xb::Type::Num: return xb::str(v.number());
    case xb::Type::Date: return xb::dtoc(v.date());
    case xb::Type::Bool: return v.boolean() ? "T" : "F";
    default: return {};
  }
}

std::string cell_text(const BrowseColumn& col, const xb::Value& v) {
  return col.picture.empty() ? plain_text(v) : xb::transform(v, col.picture);
}

// Cuts longer text to width, otherwise pads it. Right alignment pads on the left, so "12" at width
// 5 becomes "   12".
std::string fit(std::string s, int width, bool right) {
  if (int(s.size()) > width) s.resize(size_t(width));
  else if (right) s.insert(0, size_t(width) - s.size(), ' ');
  else s.resize(size_t(width), ' ');
  return s;
}

}  // namespace

// *row is a 1-based record number, and 0 means no record. The lambdas keep the raw pointer, so it
// must outlive the source. skip answers the distance actually moved from the clamped start.
// Example: row 4 of 5 with skip(3) lands on 5 and answers 1.
BrowseSource index_source(long* row, std::function<long()> count) {
  BrowseSource s;
  s.skip = [row, count](long n) -> long {
    long total = count();
    if (total <= 0) {
      *row = 0;
      return 0;
    }
    long to = std::clamp(*row + n, 1L, total);
    long moved = to - std::clamp(*row, 1L, total);
    *row = to;
    return moved;
  };
  // Empty data leaves row 0, which at_end reports as the end.
  s.go_top = [row, count] { *row = count() > 0 ? 1 : 0; };
  s.go_bottom = [row, count] { *row = std::max(0L, count()); };
  s.at_end = [row] { return *row <= 0; };
  return s;
}

BrowseSource blocks_source(xb::BlockPtr skip, xb::BlockPtr top, xb::BlockPtr bottom) {
  BrowseSource s;
  // The skip block gets n and answers the count moved. A missing block or a non-numeric answer
  // counts as 0. at_end stays unset, so read_row treats every row as a record.
  s.skip = [skip](long n) -> long {
    if (!skip) return 0;
    xb::Value a = xb::Value(n);
    xb::Value r = skip->call(xb::Args(&a, 1));
    return r.is_num() ? long(r.num()) : 0;
  };
  s.go_top = [top] {
    if (top) top->call({});
  };
  s.go_bottom = [bottom] {
    if (bottom) bottom->call({});
  };
  return s;
}

BrowseColumn column_from_block(std::string heading, xb::BlockPtr block, std::string picture) {
  BrowseColumn c;
  c.heading = std::move(heading);
  c.picture = std::move(picture);
  // A missing block makes a column of empty values.
  c.value = [block]() -> xb::Value { return block ? block->call({}) : xb::Value(); };
  return c;
}

bool column_from_expression(std::string heading, std::string_view text, std::string picture,
                            BrowseColumn* out, xb::Error* error) {
  // Compiled once. On failure the error is stored when asked for and *out is left untouched. On
  // success the shared expression is evaluated for each row.
  xb::eval::CompileResult r = xb::eval::compile(text);
  if (!r.ok()) {
    if (error) *error = r.error;
    return false;
  }
  xb::eval::ExprPtr e = r.expr;
  out->heading = std::move(heading);
  out->picture = std::move(picture);
  out->value = [e]() -> xb::Value { return e->eval(); };
  return true;
}

// Bottom and right are raised to top and left, so the area is at least one cell.
Browse::Browse(Console& c, int top, int left, int bottom, int right)
    : c_(c), top_(top), left_(left), bottom_(std::max(top, bottom)), right_(std::max(left, right)) {}

// --- configuration --------------------------------------------------------------

void Browse::add_column(BrowseColumn col) {
  columns_.push_back(std::move(col));
  configure();
}

void Browse::insert_column(int pos, BrowseColumn col) {
  // pos is 1-based and clamped, so 0 or less inserts first and anything past the end appends.
  pos = std::clamp(pos - 1, 0, col_count());
  columns_.insert(columns_.begin() + pos, std::move(col));
  configure();
}

void Browse::set_column(int pos, BrowseColumn col) {
  if (pos < 1 || pos > col_count()) return;
  columns_[size_t(pos - 1)] = std::move(col);
  configure();
}

void Browse::del_column(int pos) {
  if (pos < 1 || pos > col_count()) return;
  columns_.erase(columns_.begin() + (pos - 1));
  // Keeps the cursor column in range; it becomes 0 when no columns remain.
  col_pos_ = std::clamp(col_pos_, 0, std::max(0, col_count() - 1));
  configure();
}

void Browse::set_colors(std::string_view list) {
  colors_.clear();
  size_t b = 0;
  // A comma-separated list. An item that does not parse becomes the standard attribute, so later
  // items keep their 1-based numbers. A trailing comma adds one more item, read from empty text.
  while (b <= list.size() && !list.empty()) {
    size_t e = list.find(',', b);
    std::string_view part = list.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
    colors_.push_back(parse_color_pair(part).value_or(c_.standard_attr()));
    if (e == std::string_view::npos) break;
    b = e + 1;
  }
  configure();
}

void Browse::configure() {
  // Marks everything for redoing at the next stabilize.
  need_config_ = need_place_ = need_frame_ = need_all_ = true;
}

Attr Browse::color(int index) const {
  // Indexes are 1-based. With no list, 2 is the enhanced attribute and anything else is standard.
  // Out-of-range indexes fall back to 1.
  if (colors_.empty()) return index == 2 ? c_.enhanced_attr() : c_.standard_attr();
  if (index < 1 || index > int(colors_.size())) index = 1;
  return colors_[size_t(index - 1)];
}

void Browse::layout() {
  head_lines_ = foot_lines_ = 0;
  for (const BrowseColumn& col : columns_) {
    head_lines_ = std::max(head_lines_, int(split_lines(col.heading).size()));
    foot_lines_ = std::max(foot_lines_, int(split_lines(col.footing).size()));
  }
  data_top_ = top_ + head_lines_ + (head_sep_.empty() ? 0 : 1);
  int data_bottom = bottom_ - foot_lines_ - (foot_sep_.empty() ? 0 : 1);
  // Example: top 0 and bottom 10, with two heading lines plus a separator and one footing line
  // without one, gives data_top_ 3 and rows_ 7. There is at least one data row even when headings
  // fill the area. Resetting the cache makes every row be read again.
  rows_ = std::max(1, data_bottom - data_top_ + 1);
  cache_.assign(size_t(rows_), RowCache{});
  row_pos_ = std::clamp(row_pos_, 0, rows_ - 1);
}

void Browse::compute_widths() {
  widths_.assign(columns_.size(), 1);
  for (size_t i = 0; i < columns_.size(); ++i) {
    const BrowseColumn& col = columns_[i];
    int w = col.width;
    if (w <= 0) {
      for (const std::string& l : split_lines(col.heading)) w = std::max(w, int(l.size()));
      for (const std::string& l : split_lines(col.footing)) w = std::max(w, int(l.size()));
      // A column without a fixed width fits its widest heading or footing line and the value of
      // whatever record the source is on now.
      if (col.value) w = std::max(w, int(cell_text(col, col.value()).size()));
    }
    widths_[i] = std::max(1, w);
  }
}

void Browse::ensure_col_visible() {
  const int n = col_count();
  // Frozen columns always show, so left_col_ starts at or after them. A cursor inside the frozen
  // columns needs no scrolling.
  left_col_ = std::clamp(left_col_, std::min(freeze_, n), std::max(0, n - 1));
  if (col_pos_ < freeze_) return;
  if (col_pos_ < left_col_) {
    left_col_ = col_pos_;
    return;
  }
  const int avail = right_ - left_ + 1;
  const int sep = int(col_sep_.size());
  // Moves left_col_ right until the frozen columns plus left_col_..col_pos_ fit. Example: width
  // 20, separator 1, columns of 8: with col_pos_ 2, left 0 needs 26, and left 1 needs 17.
  while (left_col_ < col_pos_) {
    int used = 0;
    bool first = true;
    for (int i = 0; i < std::min(freeze_, n); ++i, first = false) used += widths_[size_t(i)] + (first ? 0 : sep);
    for (int i = left_col_; i <= col_pos_; ++i, first = false) used += widths_[size_t(i)] + (first ? 0 : sep);
    if (used <= avail) break;
    ++left_col_;
  }
}

void Browse::place_columns() {
  placed_.clear();
  const int n = col_count();
  const int avail = right_ - left_ + 1;
  const int sep = int(col_sep_.size());
  int used = 0;
  // The first column placed is always placed, cut to the area's width. Later columns go only while
  // they fit whole, and the last one's width is still capped at the space left.
  auto place = [&](int i) {
    int need = widths_[size_t(i)] + (placed_.empty() ? 0 : sep);
    if (used + need > avail && !placed_.empty()) return false;
    int x = left_ + used + (placed_.empty() ? 0 : sep);
    int w = std::min(widths_[size_t(i)], avail - (x - left_));
    placed_.push_back({i, x, w});
    used += need;
    return true;
  };
  for (int i = 0; i < std::min(freeze_, n); ++i) place(i);
  for (int i = std::max(left_col_, freeze_); i < n; ++i)
    if (!place(i)) break;
  // Cached cells stay valid; only their screen positions changed, so rows are just repainted.
  for (RowCache& r : cache_) r.painted = false;
}

void Browse::draw_frame_lines() {
  Attr a = color(1);
  c_.clear(top_, left_, data_top_ - 1, right_, a);
  c_.clear(data_top_ + rows_, left_, bottom_, right_, a);
  auto draw_texts = [&](int row, int line, bool heading) {
    for (size_t k = 0; k < placed_.size(); ++k) {
      const Placed& p = placed_[k];
      const BrowseColumn& col = columns_[size_t(p.column)];
      std::vector<std::string> lines = split_lines(heading ? col.heading : col.footing);
      std::string t = line < int(lines.size()) ? lines[size_t(line)] : std::string();
      if (k > 0) c_.write_at(row, p.x - int(col_sep_.size()), col_sep_, a);
      c_.write_at(row, p.x, fit(t, p.width, false), a);
    }
  };
  // A separator line is its last character across; a longer separator puts
  // its first characters under each column separator ("═╤═" under " │ ").
  auto draw_sep = [&](int row, const std::string& sep) {
    // The separator's last byte fills the line, and its leading characters mark each column
    // junction.
    c_.fill(row, left_, row, right_, uint8_t(sep.back()), a);
    if (sep.size() < 2) return;
    std::string junction = sep.substr(0, std::min(sep.size(), col_sep_.size()));
    for (size_t k = 1; k < placed_.size(); ++k) c_.write_at(row, placed_[k].x - int(col_sep_.size()), junction, a);
  };
  for (int l = 0; l < head_lines_; ++l) draw_texts(top_ + l, l, true);
  if (!head_sep_.empty()) draw_sep(top_ + head_lines_, head_sep_);
  int foot_top = bottom_ - foot_lines_ + 1;
  if (!foot_sep_.empty()) draw_sep(foot_top - 1, foot_sep_);
  for (int l = 0; l < foot_lines_; ++l) draw_texts(foot_top + l, l, false);
}

// --- drawing -------------------------------------------------------------------

long Browse::skip(long n) {
  // A zero move or a missing callback never calls the source.
  if (n == 0 || !source_.skip) return 0;
  return source_.skip(n);
}

void Browse::read_row(RowCache& row) {
  row.valid = true;
  row.painted = false;
  // at_end is asked only when the source supplies it.
  if (source_.at_end && source_.at_end()) {
    row.has_data = false;
    return;
  }
  ++rows_read_;
  row.has_data = true;
  row.cells.resize(columns_.size());
  row.colors.assign(columns_.size(), {1, 2});
  for (size_t i = 0; i < columns_.size(); ++i) {
    const BrowseColumn& col = columns_[i];
    xb::Value v = col.value ? col.value() : xb::Value();
    // Each cell is formatted once, padded to its column width and right-aligned when numeric, so
    // painting only cuts it.
    row.cells[i] = fit(cell_text(col, v), widths_[i], v.is_num());
    if (col.color_block) {
      // The colour block gets the cell's value and may answer {standard index, enhanced index}
      // into the colour list; otherwise the pair is {1, 2}.
      xb::Value r = col.color_block->call(xb::Args(&v, 1));
      if (r.is_array() && r.items().size() >= 2 && r.items()[0].is_num() && r.items()[1].is_num())
        row.colors[i] = {int(r.items()[0].num()), int(r.items()[1].num())};
    }
  }
}

void Browse::paint_row(int r) {
  RowCache& row = cache_[size_t(r)];
  row.painted = true;
  const int y = data_top_ + r;
  Attr base = color(1);
  if (!row.has_data) {
    c_.clear(y, left_, y, right_, base);
    return;
  }
  int x_end = left_;
  for (size_t k = 0; k < placed_.size(); ++k) {
    const Placed& p = placed_[k];
    if (k > 0) c_.write_at(y, p.x - int(col_sep_.size()), col_sep_, base);
    auto [std_ix, enh_ix] = row.colors[size_t(p.column)];
    // The cursor row lights only the cursor column, or every column when row_hilite_ is set.
    bool lit = r == row_pos_ && (row_hilite_ || p.column == col_pos_);
    c_.write_at(y, p.x, row.cells[size_t(p.column)].substr(0, size_t(p.width)), color(lit ? enh_ix : std_ix));
    x_end = p.x + p.width;
  }
  // Clears what is right of the last column so that old text does not stay.
  if (x_end <= right_) c_.clear(y, x_end, y, right_, base);
}

bool Browse::stabilize() {
  UpdateBatch batch(c_);
  if (need_config_) {
    layout();
    compute_widths();
    need_config_ = false;
    need_place_ = need_frame_ = need_all_ = true;
  }
  if (need_place_) {
    // Panning sets keep_left_ so the requested left_col_ stands. If the cursor column scrolled
    // out, it moves to the first non-frozen placed column when it lay to the left, otherwise to
    // the last placed column.
    if (!keep_left_) ensure_col_visible();
    place_columns();
    if (keep_left_ && !placed_.empty() &&
        std::none_of(placed_.begin(), placed_.end(), [&](const Placed& p) { return p.column == col_pos_; }))
      col_pos_ = col_pos_ < placed_.back().column ? placed_[size_t(std::min(freeze_, int(placed_.size()) - 1))].column
                                                  : placed_.back().column;
    keep_left_ = false;
    need_place_ = false;
    need_frame_ = true;
  }
  if (need_frame_) {
    draw_frame_lines();
    need_frame_ = false;
  }
  if (need_all_) {
    // From the cursor row's record up to the top row, then down the page.
    row_pos_ = int(-skip(-row_pos_));
    int pos = 0;
    for (int r = 0; r < rows_; ++r) {
      if (r > 0) {
        if (skip(1) != 1) {
          // Past the last record, the remaining rows get a blank entry and are not read.
          for (int k = r; k < rows_; ++k) cache_[size_t(k)] = RowCache{false, true, false, {}, {}};
          break;
        }
        pos = r;
      }
      read_row(cache_[size_t(r)]);
    }
    // pos is the row last read, so this puts the source back on the cursor row's record.
    skip(row_pos_ - pos);
    need_all_ = false;
  } else {
    // Only invalid rows are read, each reached by a relative skip from where the source really is.
    // A short skip blanks that row instead of reading it.
    int pos = row_pos_;
    for (int r = 0; r < rows_; ++r) {
      RowCache& row = cache_[size_t(r)];
      if (row.valid) continue;
      long want = r - pos;
      long got = skip(want);
      pos += int(got);
      if (got != want) {
        row = RowCache{false, true, false, {}, {}};
        continue;
      }
      read_row(row);
    }
    skip(row_pos_ - pos);
  }
  for (int r = 0; r < rows_; ++r)
    if (!cache_[size_t(r)].painted) paint_row(r);
  for (const Placed& p : placed_)
    if (p.column == col_pos_) c_.set_pos(data_top_ + row_pos_, p.x);
  return true;
}

bool Browse::stable() const {
  // Stable only when nothing is pending and every row is both valid and painted.
  if (need_config_ || need_place_ || need_frame_ || need_all_) return false;
  return std::all_of(cache_.begin(), cache_.end(), [](const RowCache& r) { return r.valid && r.painted; });
}

void Browse::refresh_all() {
  need_all_ = true;
  for (RowCache& r : cache_) r.valid = r.painted = false;
}

void Browse::refresh_current() {
  if (row_pos_ < int(cache_.size())) cache_[size_t(row_pos_)].valid = cache_[size_t(row_pos_)].painted = false;
}

// --- cursor ----------------------------------------------------------------------

void Browse::scroll_rows(int n) {
  // The cache rotates by one row whatever n's size, so callers pass 1 or -1.
  c_.scroll(data_top_, left_, data_top_ + rows_ - 1, right_, n);
  if (n > 0) {
    std::rotate(cache_.begin(), cache_.begin() + 1, cache_.end());
    cache_.back() = RowCache{};
  } else {
    std::rotate(cache_.rbegin(), cache_.rbegin() + 1, cache_.rend());
    cache_.front() = RowCache{};
  }
}

void Browse::down() {
  hit_top_ = hit_bottom_ = false;
  if (need_config_) stabilize();
  // When the skip fails, only hit_bottom_ changes.
  if (skip(1) != 1) {
    hit_bottom_ = true;
    return;
  }
  if (row_pos_ < rows_ - 1) {
    cache_[size_t(row_pos_)].painted = false;
    ++row_pos_;
  } else if (!need_all_) {
    scroll_rows(1);
    // The old cursor row, now one above the bottom, is repainted to drop its highlight.
    if (rows_ > 1) cache_[size_t(rows_ - 2)].painted = false;
  }
  RowCache& now = cache_[size_t(row_pos_)];
  // The source has just moved onto a record, so a row cached as having none is read again.
  if (!now.has_data) now.valid = false;
  now.painted = false;
}

void Browse::up() {
  hit_top_ = hit_bottom_ = false;
  if (need_config_) stabilize();
  if (skip(-1) != -1) {
    hit_top_ = true;
    return;
  }
  if (row_pos_ > 0) {
    cache_[size_t(row_pos_)].painted = false;
    --row_pos_;
  } else if (!need_all_) {
    scroll_rows(-1);
    if (rows_ > 1) cache_[1].painted = false;
  }
  RowCache& now = cache_[size_t(row_pos_)];
  if (!now.has_data) now.valid = false;
  now.painted = false;
}

void Browse::page_down() {
  hit_top_ = hit_bottom_ = false;
  if (need_config_) stabilize();
  // The cursor stays on its screen row unless less than a page was moved. Example: rows_ 10 with 4
  // records below makes row_pos_ 9, and stabilize then walks up from the last record.
  long n = skip(rows_);
  if (n == 0) {
    hit_bottom_ = true;
    return;
  }
  if (n < rows_) row_pos_ = rows_ - 1;  // the last page, its last record at the bottom
  refresh_all();
}

void Browse::page_up() {
  hit_top_ = hit_bottom_ = false;
  if (need_config_) stabilize();
  long n = skip(-rows_);
  if (n == 0) {
    hit_top_ = true;
    return;
  }
  // Less than a page above means the top record lands on the first row.
  if (-n < rows_) row_pos_ = 0;
  refresh_all();
}

void Browse::go_top() {
  hit_top_ = hit_bottom_ = false;
  if (source_.go_top) source_.go_top();
  row_pos_ = 0;
  refresh_all();
}

void Browse::go_bottom() {
  hit_top_ = hit_bottom_ = false;
  if (source_.go_bottom) source_.go_bottom();
  // rows_ must be current before the cursor goes to the last row. stabilize lowers it when there
  // are fewer records.
  if (need_config_) stabilize();
  row_pos_ = rows_ - 1;
  refresh_all();
}

void Browse::set_row_pos(int pos) {
  if (need_config_) stabilize();
  // 1-based. Only the screen row changes; the source stays on its record, and the rows around it
  // are reread.
  row_pos_ = std::clamp(pos - 1, 0, rows_ - 1);
  refresh_all();
}

// 1-based. A column that is not placed forces placement again. Only the cursor row is repainted,
// since both the old and the new lit cells are on it.
void Browse::set_col_pos(int pos) {
  if (col_count() == 0) return;
  int p = std::clamp(pos - 1, 0, col_count() - 1);
  if (p == col_pos_) return;
  col_pos_ = p;
  bool visible = std::any_of(placed_.begin(), placed_.end(), [&](const Placed& x) { return x.column == p; });
  if (!visible || need_config_) need_place_ = true;
  if (row_pos_ < int(cache_.size())) cache_[size_t(row_pos_)].painted = false;
}

// col_pos_ is 0-based, so passing it as a 1-based position selects the column to the left, and +2
// selects the one to the right.
void Browse::left() { set_col_pos(col_pos_); }
void Browse::right() { set_col_pos(col_pos_ + 2); }
void Browse::home() {
  // Moves the cursor to the first placed column without panning.
  if (!placed_.empty()) set_col_pos(placed_.front().column + 1);
}
void Browse::end() {
  if (!placed_.empty()) set_col_pos(placed_.back().column + 1);
}
void Browse::pan_home() {
  set_col_pos(1);
  // Sets left_col_ after set_col_pos so that panning starts right after the frozen columns.
  left_col_ = freeze_;
  need_place_ = true;
}
void Browse::pan_end() { set_col_pos(col_count()); }

void Browse::pan_left() {
  // Never pans into the frozen columns. keep_left_ makes stabilize keep this left_col_ instead of
  // following the cursor.
  if (left_col_ <= freeze_) return;
  --left_col_;
  keep_left_ = need_place_ = true;
}

void Browse::pan_right() {
  // Stops once the last column is placed.
  if (placed_.empty() || placed_.back().column >= col_count() - 1) return;
  ++left_col_;
  keep_left_ = need_place_ = true;
}

bool Browse::apply_key(int key) {
  switch (key) {
    case K_DOWN:
    case K_MWBACKWARD: down(); return true;
    case K_UP:
    case K_MWFORWARD: up(); return true;
    case K_PGDN: page_down(); return true;
    case K_PGUP: page_up(); return true;
    case K_CTRL_PGUP: go_top(); return true;
    case K_CTRL_PGDN: go_bottom(); return true;
    case K_RIGHT: right(); return true;
    case K_LEFT: left(); return true;
    case K_HOME: home(); return true;
    case K_END: end(); return true;
    case K_CTRL_LEFT: pan_left(); return true;
    case K_CTRL_RIGHT: pan_right(); return true;
    case K_CTRL_HOME: pan_home(); return true;
    case K_CTRL_END: pan_end(); return true;
    // Answers false for keys it leaves to the caller.
    default: return false;
  }
}

bool Browse::click(int row, int col) {
  // Settles the layout first so that data_top_ and placed_ match the screen.
  if (need_config_ || need_place_) stabilize();
  int r = row - data_top_;
  // Clicks outside the data rows, or on a row without a record, are refused.
  if (r < 0 || r >= rows_ || !cache_[size_t(r)].has_data) return false;
  while (row_pos_ < r && !hit_bottom_) down();
  while (row_pos_ > r && !hit_top_) up();
  // The source follows one record per step, and moving stops early at either end. The column
  // changes only when the click falls on a placed column's cells rather than a separator.
  for (const Placed& p : placed_)
    if (col >= p.x && col < p.x + p.width) set_col_pos(p.column + 1);
  return true;
}

}  // namespace con
