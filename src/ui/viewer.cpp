// VIEWTXT over TextRows: the window shows the rows from the top row on,
// each from the horizontal offset; the top row is the current line.
#include "ui/viewer.h"

#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "console/screen_keeper.h"
#include "frame/error_texts.h"
#include "platform/paths.h"
#include "ui/alert.h"
#include "ui/colors.h"
#include "ui/dialog_controls.h"
#include "ui/internal/args.h"
#include "ui/read_modal.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace ui {

using xb::Value;

// --- TextRows ---------------------------------------------------------------------

plat::Status TextRows::open(const std::string& host_path) {
  cache_.clear();
  used_.clear();
  size_ = 0;
  plat::Status s = plat::fs().open(host_path, plat::OpenMode::kRead, &file_);
  if (!s) return s;
  return file_->size(&size_);
}

const std::string& TextRows::block(int64_t index) {
  // Stamps the block as most recently used before the lookup, so a cache hit also refreshes its
  // age.
  used_[index] = ++tick_;
  auto it = cache_.find(index);
  if (it != cache_.end()) return it->second;
  if (cache_.size() >= 16) {
    // Picks the block with the oldest stamp among those actually cached; entries not in the cache,
    // including the block being loaded now, rank as UINT64_MAX and are never chosen.
    auto oldest = std::min_element(used_.begin(), used_.end(),
                                   [&](const auto& a, const auto& b) {
                                     return (cache_.count(a.first) ? a.second : UINT64_MAX) <
                                            (cache_.count(b.first) ? b.second : UINT64_MAX);
                                   });
    cache_.erase(oldest->first);
    used_.erase(oldest);
    used_[index] = tick_;
  }
  std::string data(size_t(kBlock), '\0');
  size_t got = 0;
  // A failed read or a missing file leaves an empty block; it is cached like any other, so callers
  // see -1 or a short text and never read outside the data.
  if (!file_ || !file_->read_at(index * kBlock, data.data(), data.size(), &got)) got = 0;
  data.resize(got);
  // Counts only bytes really read from the file, so cache hits cost nothing in bytes_read().
  read_ += int64_t(got);
  return cache_[index] = std::move(data);
}

int TextRows::byte(int64_t pos) {
  if (pos < 0 || pos >= size_) return -1;
  const std::string& b = block(pos / kBlock);
  const size_t at = size_t(pos % kBlock);
  // A block cut short by a file that shrank after open answers -1, like a position outside the
  // file.
  return at < b.size() ? static_cast<unsigned char>(b[at]) : -1;
}

std::string TextRows::bytes(int64_t from, int64_t to) {
  std::string out;
  to = std::min(to, size_);
  while (from < to) {
    const std::string& b = block(from / kBlock);
    const size_t at = size_t(from % kBlock);
    // Stops at a short block, so the text returned may be shorter than asked when the file
    // changed.
    if (at >= b.size()) break;
    const size_t n = std::min<size_t>(b.size() - at, size_t(to - from));
    out.append(b, at, n);
    from += int64_t(n);
  }
  return out;
}

int64_t TextRows::find_lf(int64_t from, int64_t to) {
  to = std::min(to, size_);
  while (from < to) {
    const std::string& b = block(from / kBlock);
    const size_t at = size_t(from % kBlock);
    if (at >= b.size()) return -1;
    const size_t n = std::min<size_t>(b.size() - at, size_t(to - from));
    // Searches one block at a time and turns the position inside the block back into a file
    // offset.
    if (const void* p = std::memchr(b.data() + at, '\n', n))
      return from + (static_cast<const char*>(p) - (b.data() + at));
    from += int64_t(n);
  }
  return -1;
}

int64_t TextRows::find_lf_before(int64_t pos) {
  pos = std::min(pos, size_);
  while (pos > 0) {
    const int64_t index = (pos - 1) / kBlock;
    const std::string& b = block(index);
    const int64_t start = index * kBlock;
    // Searches only the part of the block before pos; when the block is shorter than that, n is 0
    // and the search ends.
    const size_t n = std::min<size_t>(b.size(), size_t(pos - start));
    if (n == 0) return -1;
    if (const void* p = memrchr(b.data(), '\n', n)) return start + (static_cast<const char*>(p) - b.data());
    pos = start;
  }
  return -1;
}

TextRows::Piece TextRows::piece(const Row& r) {
  Piece p;
  p.begin = std::min(r.line + r.piece * kRowBytes, size_);
  // A piece ends at the line end found within its bytes and the two after
  // (a CR LF just past a full piece ends the line there).
  const int64_t lf = find_lf(p.begin, p.begin + kRowBytes + 2);
  // Example with 1024-byte rows: a 1500-byte line at offset 0 has no LF in bytes 0 to 1025, so end
  // is 1026, which is more than one row, and piece 0 ends at 1024; piece 1 finds the LF at 1500
  // and ends there.
  int64_t end = lf >= 0 ? lf : std::min(size_, p.begin + kRowBytes + 2);
  // The CR is dropped only when it lies inside this line, never when it would be the previous
  // line's last byte.
  if (lf >= 0 && lf > r.line && byte(lf - 1) == '\r') end = lf - 1;
  if (end - p.begin > kRowBytes) {
    p.end = p.begin + kRowBytes;
    p.last_in_line = false;
    return p;
  }
  p.end = std::max(end, p.begin);
  // A LF that is the file's last byte gives -1, so no empty row follows a final line end.
  p.next_line = lf >= 0 && lf + 1 < size_ ? lf + 1 : -1;
  return p;
}

TextRows::Row TextRows::last_row_of_line_ending(int64_t end) {
  const int64_t start = find_lf_before(end) + 1;
  int64_t content_end = end;
  // A CR is stripped only before a real LF; at size_ the line has no end, so its last byte is
  // kept.
  if (end < size_ && end - 1 >= start && byte(end - 1) == '\r') content_end = end - 1;
  const int64_t len = content_end - start;
  // Example: a 1500-byte line gives 2 pieces and answers piece 1; an empty line still has one row,
  // piece 0; a 2048-byte line gives exactly 2 pieces, matching what piece() cuts.
  const int64_t pieces = len <= 0 ? 1 : (len + kRowBytes - 1) / kRowBytes;
  return Row{start, pieces - 1};
}

std::optional<TextRows::Row> TextRows::first() {
  if (size_ <= 0) return std::nullopt;
  return Row{0, 0};
}

std::optional<TextRows::Row> TextRows::last() {
  if (size_ <= 0) return std::nullopt;
  // A final LF ends the last line and does not start an empty one, matching next().
  return last_row_of_line_ending(byte(size_ - 1) == '\n' ? size_ - 1 : size_);
}

std::optional<TextRows::Row> TextRows::next(const Row& r) {
  Piece p = piece(r);
  if (!p.last_in_line) return Row{r.line, r.piece + 1};
  if (p.next_line < 0) return std::nullopt;
  return Row{p.next_line, 0};
}

std::optional<TextRows::Row> TextRows::prev(const Row& r) {
  if (r.piece > 0) return Row{r.line, r.piece - 1};
  if (r.line <= 0) return std::nullopt;
  // Since r.line > 0, the byte before it is the previous line's LF.
  return last_row_of_line_ending(r.line - 1);
}

std::string TextRows::text(const Row& r) {
  Piece p = piece(r);
  return bytes(p.begin, p.end);
}

// --- the viewer ---------------------------------------------------------------------

namespace {

constexpr char kKeysLine[] = "Strzałki,PgUp,PgDn,Home,End, F2-szukaj, F3-ponów, Esc-wyjście";

struct SearchRequest {
  std::string text;
  bool forward = true;
  bool match_case = false;
};

class Viewer {
 public:
  Viewer(TextRows& rows, int top, int left, int bottom, int right)
      : rows_(rows), top_(top), left_(left), bottom_(bottom), right_(right), c_(con::active_console()) {}

  void run();

 private:
  int height() const { return bottom_ - top_ + 1; }
  int width() const { return right_ - left_ + 1; }
  void draw();
  void down(int n);
  void up(int n);
  void to_end();
  bool ask_search();
  void search();
  // Progress and the key list go to the console's message line through CMT, not inside the
  // viewer's rectangle.
  void status(const std::string& text) { CMT(text); }

  TextRows& rows_;
  int top_, left_, bottom_, right_;
  con::Console& c_;
  std::optional<TextRows::Row> current_;
  // 1-based column of each row shown at the window's left edge; left and right arrows change it by
  // 10.
  int offset_ = 1;
  bool at_bottom_ = true;  // the last row of the file is shown
  int widest_ = 0;         // longest row shown
  SearchRequest req_;
  bool asked_ = false;
};

void Viewer::draw() {
  con::UpdateBatch batch(c_);
  std::optional<TextRows::Row> r = current_;
  widest_ = 0;
  for (int i = 0; i < height(); ++i) {
    std::string line;
    if (r) {
      line = rows_.text(*r);
      widest_ = std::max(widest_, int(line.size()));
      r = rows_.next(*r);
    }
    // A row shorter than the offset shows as blank; padr fills the rest of the width so old text
    // is overwritten.
    const std::string shown = size_t(offset_ - 1) < line.size() ? line.substr(size_t(offset_ - 1)) : std::string();
    c_.write_at(top_ + i, left_, xb::padr(shown, width()));
    // The window is at the file's end when the row under its last line has no successor, which
    // down() checks before it scrolls.
    if (i == height() - 1) at_bottom_ = !r;
  }
}

void Viewer::down(int n) {
  // Each step counts up to height() rows from the new top row, so paging down costs reading that
  // many rows per step.
  for (int i = 0; i < n && current_ && !at_bottom_; ++i) {
    std::optional<TextRows::Row> nx = rows_.next(*current_);
    if (!nx) break;
    current_ = nx;
    // Whether the window still reaches past the file's last row.
    std::optional<TextRows::Row> r = current_;
    int shown = 1;
    while (shown < height() && r && (r = rows_.next(*r))) ++shown;
    // Example with height 20: when the window from the new top row holds 20 rows and the 20th has
    // no successor, scrolling stops; when fewer than 20 rows remain, it stops as well.
    at_bottom_ = shown < height() || !(r && rows_.next(*r));
  }
}

void Viewer::up(int n) {
  for (int i = 0; i < n && current_; ++i) {
    std::optional<TextRows::Row> pv = rows_.prev(*current_);
    if (!pv) break;
    current_ = pv;
  }
}

void Viewer::to_end() {
  current_ = rows_.last();
  // Moves the window back from the last row so that row appears at the window's bottom; a file
  // shorter than the window stops at its first row.
  up(height() - 1);
}

bool Viewer::ask_search() {
  // Padded to 20 characters, which gives the edit field its width.
  Value text(xb::padr(req_.text, 20));
  DialogState forward = std::make_shared<Value>(Value(true));
  DialogState match_case = std::make_shared<Value>(Value(false));
  std::vector<BGetPtr> f;
  AlertGetSpec s;
  s.binding = con::ref_binding(text);
  s.name = "CSZUK";
  s.prompt = xb::pl("Łańcuch ");
  s.row = 0;
  f.push_back(ALERTGET(s));
  f.push_back(check_box(1, 0, "LPRZOD", xb::pl(" w przód"), forward));
  f.push_back(check_box(2, 0, "LDUZE", xb::pl(" rozróżniaj małe/duże"), match_case));
  if (!run_ok_cancel_dialog("Szukanie", std::move(f), 2, 4)) return false;
  std::string t(xb::alltrim(text.str_or()));
  // Cancelling or entering only blanks leaves the previous search untouched.
  if (t.empty()) return false;
  req_ = {t, forward->bool_or(true), match_case->bool_or(false)};
  // Lets F3 repeat the search without asking again.
  asked_ = true;
  return true;
}

void Viewer::search() {
  if (!current_) return;
  const std::string want = req_.match_case ? req_.text : xb::pl_upper(req_.text);
  // Starts with the row next to the top row in the chosen direction, so F3 moves on past a match
  // already shown.
  std::optional<TextRows::Row> r = req_.forward ? rows_.next(*current_) : rows_.prev(*current_);
  long passed = 0;
  double shown_at = c_.now();
  while (r) {
    ++passed;
    // The progress count is written at most once per 0.1 on the console clock, so long searches
    // stay responsive without redrawing each row.
    if (c_.now() - shown_at >= 0.1) {
      status("Przeszukano: " + std::to_string(passed));
      c_.flush();
      shown_at = c_.now();
    }
    const std::string line = rows_.text(*r);
    // Without match_case both the wanted text and the row are uppercased; a match must lie within
    // one row's text, so text split between two pieces of a long line is not found.
    if ((req_.match_case ? line : xb::pl_upper(line)).find(want) != std::string::npos) break;
    r = req_.forward ? rows_.next(*r) : rows_.prev(*r);
  }
  status("Przeszukano: " + std::to_string(passed));
  if (!r) {
    alert("Brak: " + req_.text);
    return;
  }
  current_ = r;
  // Cleared so the next down key can try to move; draw() sets the real value again.
  at_bottom_ = false;
}

bool offered(int key) {
  switch (key) {
    case con::K_ESC: case con::K_UP: case con::K_DOWN: case con::K_LEFT: case con::K_RIGHT: case con::K_PGUP:
    case con::K_PGDN: case con::K_HOME: case con::K_END: case con::K_F2: case con::K_F3: return true;
    default: return false;
  }
}

void Viewer::run() {
  current_ = rows_.first();
  const con::CursorShape shape = c_.set_cursor(con::CursorShape::None);
  for (;;) {
    draw();
    status(xb::pl(kKeysLine));
    con::KeyEvent k = c_.read_key();
    // The keys the status line offers keep their meaning here whatever
    // else is bound to them (a function-key macro, a global key).
    if (con::KeyBindings& b = c_.bindings(); !offered(k.code) && b.bound(k.code)) {
      std::vector<Value> args = {Value("VIEWTXT"), Value(0), Value("")};
      b.find(k.code)->call(xb::Args(args.data(), args.size()));
      continue;
    }
    switch (k.code) {
      case con::K_ESC: c_.set_cursor(shape); return;
      // The mouse wheel scrolls like the arrow keys.
      case con::K_UP: case con::K_MWFORWARD: up(1); break;
      case con::K_DOWN: case con::K_MWBACKWARD: down(1); break;
      case con::K_PGUP: up(height()); break;
      case con::K_PGDN: down(height()); break;
      case con::K_HOME: case con::K_CTRL_PGUP: current_ = rows_.first(); break;
      case con::K_END: case con::K_CTRL_PGDN: to_end(); break;
      case con::K_LEFT: offset_ = std::max(1, offset_ - 10); break;
      case con::K_RIGHT:
        // Example: with widest_ 25 the offset goes 1, 11, 21 and then stops, still showing the
        // last 5 bytes of the widest row.
        if (offset_ <= widest_ - 10) offset_ += 10;
        break;
      case con::K_F2:
        if (ask_search()) search();
        break;
      case con::K_F3:
        if (asked_ || ask_search()) search();
        break;
      default: break;
    }
  }
}

}  // namespace

bool VIEWTXT(std::string_view file, int top, int left, int bottom, int right) {
  xb::RoutineFrame frame("VIEWTXT");
  TextRows rows;
  // The file name is turned into a host path before opening.
  if (plat::Status s = rows.open(plat::resolve(file)); !s) {
    alert(xb::pl("Brak dostępu do zbioru: ") + std::string(file) + ";" + frame::ERRDOSDESC(Value(s.os_code())));
    return false;
  }
  con::Console& c = con::active_console();
  // Covers the screen's last row from before the viewer runs until VIEWTXT returns.
  con::ScreenKeeper bottom_row(c, c.max_row(), 0, c.max_row(), c.max_col());
  // A bottom above top or a right left of left is raised to it, so the window has at least one row
  // and one column.
  Viewer v(rows, top, left, std::max(top, bottom), std::max(left, right));
  v.run();
  return true;
}

bool VIEWFILE(std::string_view file) {
  xb::RoutineFrame frame("VIEWFILE");
  con::Console& c = con::active_console();
  con::ScreenKeeper screen(c);
  const Value* menu_row = xb::memvar::find("MW_LINIA");
  // Clamped to at most max_row-3 so the frame keeps at least one inner row: with max_row 24, top
  // is at most 21, the frame ends at 23, and row 22 is shown.
  const int top = std::clamp(menu_row && menu_row->is_num() ? int(menu_row->num()) : 2, 0, c.max_row() - 3);
  const int last = c.max_row() - 1;
  const std::string old = c.set_color(color_var("C_S"));
  c.box(top, 0, last, c.max_col(), con::kFrameSingle);
  c.write_at(top, 1, xb::padc(xb::pl("Przeglądanie zbioru: ") + std::string(file), c.max_col() - 1));
  // The viewer fills the frame's inside, one row and one column inward on each side.
  const bool shown = VIEWTXT(file, top + 1, 1, last - 1, c.max_col() - 1);
  // Put back whether or not the file could be opened.
  c.set_color(old);
  return shown;
}

void register_viewer() {
  namespace r = xb::routines;
  using internal::int_arg;
  using internal::str_arg;
  r::define("VIEWTXT", [](xb::Args a) {
    con::Console& c = con::active_console();
    // Missing corners default to the whole screen but its last row, from row 0 and column 0.
    return Value(VIEWTXT(str_arg(a, 0), int_arg(a, 1, 0), int_arg(a, 2, 0), int_arg(a, 3, c.max_row() - 1),
                         int_arg(a, 4, c.max_col())));
  });
  r::define("VIEWFILE", [](xb::Args a) { return Value(VIEWFILE(str_arg(a, 0))); });
}

}  // namespace ui
