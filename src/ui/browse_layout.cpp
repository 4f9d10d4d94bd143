// Scope movement over the current table, the browse window and its layout.
#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "dbf/order.h"
#include "dbf/work_area.h"
#include "ui/browse.h"
#include "ui/colors.h"
#include "ui/dialog_window.h"
#include "ui/internal/args.h"
#include "ui/internal/moves.h"
#include "xbase/numfmt.h"
#include "xbase/strfun.h"

namespace ui {

using internal::console;
using xb::Value;

// --- window size -------------------------------------------------------------------

BrowseRect UST_WSP(const std::vector<int>& widths, int rows, int* width_out, bool* too_wide_out, int extra) {
  con::Console& c = console();
  // The screen counts as at least 80 by 25 even when the console reports less.
  const int screen_cols = std::max(80, c.max_col() + 1);
  const int screen_rows = std::max(25, c.max_row() + 1);
  int asked = extra;
  // Each column takes its width plus one blank, plus `extra`; e.g. widths {10, 20} with extra 3
  // ask 35 columns.
  for (int w : widths) asked += w + 1;
  const bool too_wide = asked > screen_cols - 2;
  // The inner width is cut to the screen less the frame, and is at least 1.
  const int width = std::max(1, std::min(screen_cols - 2, asked));
  BrowseRect r;
  // Centred with the two frame columns: 35 inner columns on 80 give left lround(43 / 2.0) = 22 and
  // right 58.
  r.left = int(std::lround((screen_cols - width - 2) / 2.0));
  r.right = r.left + width + 1;
  // Rows of the window besides the data: frame, title, headings, search
  // line; the last row of the window stays on the screen's last row.
  const int n = std::clamp(rows, 0, screen_rows - 8);
  // For 25 screen rows and 10 data rows: top lround(7 / 2.0) + 3 = 7, bottom 7 + 10 + 4 = 21;
  // without data rows one more row is kept.
  r.top = int(std::lround((screen_rows - 8 - n) / 2.0)) + 3;
  r.bottom = r.top + n + (n > 0 ? 4 : 5);
  // If the window would still pass the last screen row it is shifted up rather than shortened.
  if (r.bottom > screen_rows - 1) {
    r.top -= r.bottom - (screen_rows - 1);
    r.bottom = screen_rows - 1;
  }
  if (width_out) *width_out = width;
  if (too_wide_out) *too_wide_out = too_wide;
  return r;
}

std::vector<std::string> FRMHEAD(const std::string& text, int* width) {
  std::vector<std::string> lines;
  int w = 0;
  if (!text.empty()) {
    size_t b = 0;
    while (true) {
      // Each ";" ends a line, so "a;;b" gives three lines with an empty middle one, a trailing ";"
      // a trailing empty line, and an empty text none with width 0.
      size_t e = text.find(';', b);
      lines.push_back(text.substr(b, e == std::string::npos ? std::string::npos : e - b));
      w = std::max(w, int(lines.back().size()));
      if (e == std::string::npos) break;
      b = e + 1;
    }
  }
  if (width) *width = w;
  return lines;
}

// --- scope -------------------------------------------------------------------------

Value scope_key(dbf::WorkArea& a, const xb::BlockPtr& key) {
  // A key block, called without arguments, takes precedence over the controlling order.
  if (key) return key->call({});
  dbf::Order* o = a.controlling();
  return o ? o->key_value() : Value();
}

bool key_in_scope(dbf::WorkArea& a, const xb::BlockPtr& key, const std::string& prefix) {
  // A closed area or the end of the table is never in scope; an empty prefix admits any record,
  // and a key that is not a text is outside any non-empty prefix.
  if (!a.in_use() || a.eof()) return false;
  if (prefix.empty()) return true;
  Value k = scope_key(a, key);
  return k.is_str() && k.str().compare(0, prefix.size(), prefix) == 0;
}

bool MYBLOCKTOP(dbf::WorkArea& a, const std::string& prefix, const xb::BlockPtr& key) {
  // A closed area counts as success without moving; without a controlling order the prefix is
  // ignored and the whole table is the scope.
  if (!a.in_use()) return true;
  if (prefix.empty() || !a.controlling()) return internal::go_top(a);
  if (!internal::seek(a, Value(prefix), true)) return false;
  // A soft seek lands on the first key not below the prefix, which may lie past the scope; then no
  // key has the prefix and the area is put past the end, so the empty scope reads as end of table.
  return a.eof() || key_in_scope(a, key, prefix) || internal::go_past_end(a);
}

bool MYBLOCKBOTTOM(dbf::WorkArea& a, const std::string& prefix) {
  if (!a.in_use()) return true;
  if (prefix.empty() || !a.controlling()) return internal::go_bottom(a);
  // prefix + code 255 sorts after keys that begin with the prefix, so one record back from where
  // that seek lands is the last of them; whether that record is in scope is left to
  // ScopeSource::bottom.
  return internal::seek(a, Value(prefix + '\xFF'), true) && internal::skip(a, -1);
}

long DDSKIP(dbf::WorkArea& a, long n, const xb::BlockPtr& key, const std::string& prefix) {
  // A source without condition, so only the scope limits the moves.
  ScopeSource s{&a, prefix, key, {}};
  return s.skip(n);
}

bool ScopeSource::holds() {
  if (!condition) return true;
  // A condition answer that is not logical counts as not holding.
  return condition->call({}).bool_or(false);
}

// One step at a time: a step that leaves the scope (or the table) goes back
// to the record it started from; with a condition, the records for which it
// fails are stepped over the same way.
long ScopeSource::skip(long n) {
  dbf::WorkArea& a = *area;
  if (!a.in_use() || n == 0) return 0;
  // From the end of the table a forward skip cannot move; a backward one enters at the scope's
  // bottom, counting as one step, e.g. skip(-3) becomes bottom() then -1 + skip(-2).
  if (a.eof()) {
    if (n > 0) return 0;
    bottom();
    if (a.eof()) return 0;
    return -1 + skip(n + 1);
  }
  const int dir = n > 0 ? 1 : -1;
  long moved = 0;
  while (moved != n) {
    const uint32_t from = a.recno();
    bool ok = false;
    while (true) {
      if (!internal::skip(a, dir)) break;
      // A step stops at the end of the table, at its beginning when going back, or at the first
      // key outside the scope; records failing the condition are passed over within the same step.
      if (a.eof() || (dir < 0 && a.bof()) || !key_in_scope(a, key, prefix)) break;
      if (holds()) {
        ok = true;
        break;
      }
    }
    // A step that found nothing returns to its start, so the answer counts only full steps: with
    // two records left in scope, skip(5) answers 2 and stands on the last of them.
    if (!ok) {
      internal::go_to(a, from);
      break;
    }
    moved += dir;
  }
  return moved;
}

void ScopeSource::top() {
  if (!MYBLOCKTOP(*area, prefix, key)) return;  // told; the list shows where the area stands
  // If the first record fails the condition the next one that holds is sought; if none does, the
  // area goes past the end, so a scope with no matching record is empty.
  if (!area->eof() && !holds() && skip(1) == 0) internal::go_past_end(*area);
}

void ScopeSource::bottom() {
  if (!MYBLOCKBOTTOM(*area, prefix)) return;  // as in top()
  // The seek-and-back lands outside the scope when no key has the prefix, so such a record means
  // an empty scope.
  if (!key_in_scope(*area, key, prefix)) {
    internal::go_past_end(*area);
    return;
  }
  if (!holds() && skip(-1) == 0) internal::go_past_end(*area);
}

con::BrowseSource ScopeSource::source() {
  con::BrowseSource s;
  // The callbacks capture `this`, so the ScopeSource must live as long as the browse using them.
  s.skip = [this](long n) { return skip(n); };
  s.go_top = [this] { top(); };
  s.go_bottom = [this] { bottom(); };
  s.at_end = [this] { return area->eof(); };
  return s;
}

// --- window ------------------------------------------------------------------------

namespace {

struct BrowseWindow {
  con::WindowId window;
  std::string old_color;
};

std::vector<BrowseWindow>& browse_stack() {
  // Windows are closed newest first; each entry keeps the colour its window replaced.
  static std::vector<BrowseWindow> stack;
  return stack;
}

std::string aligned(const std::string& line, int width, int align) {
  // Text is cut to the width, then padded: 1 right, 2 left, anything else centred with the odd
  // blank on the right, e.g. "abc" in 8 gets 2 blanks before and 3 after.
  std::string s = line.substr(0, size_t(std::max(0, width)));
  int pad = width - int(s.size());
  if (align == 1) return std::string(size_t(pad), ' ') + s;
  if (align == 2) return s + std::string(size_t(pad), ' ');
  return std::string(size_t(pad / 2), ' ') + s + std::string(size_t(pad - pad / 2), ' ');
}

}  // namespace

void BROWSEPROLOG(const BrowseRect& r, bool keep_width) {
  DialogWindowSpec s;
  s.row = r.top;
  s.col = r.left;
  // The dialog's height and width are the rectangle's less the frame on both sides.
  s.height = std::max(0, r.bottom - r.top - 2);
  s.width = std::max(0, r.right - r.left - 2);
  s.keep_width = keep_width;
  std::string old;
  con::WindowId id = open_dialog_window(s, &old);
  browse_stack().push_back({id, old});
}

void BROWSEEPILOG() {
  auto& stack = browse_stack();
  // An empty stack makes this do nothing.
  if (stack.empty()) return;
  BrowseWindow w = stack.back();
  stack.pop_back();
  close_dialog_window(w.window, &w.old_color);
}

size_t browse_depth() { return browse_stack().size(); }

BrowseTitle browse_title(const Value& spec) {
  BrowseTitle t;
  if (spec.is_str()) {
    t.title = spec.str();
  } else if (spec.is_array()) {
    const auto& it = spec.items();
    if (it.size() > 0) t.title = it[0].str_or();
    if (it.size() > 1) t.header = it[1].str_or();
    if (it.size() > 2) t.footer = it[2].str_or();
  }
  return t;
}

BrowseLayout PREPRED(BrowseRect r, const std::vector<int>& widths, long rows, const BrowseTitle& t, int align,
                     bool keep_width) {
  int hw = 0, fw = 0;
  std::vector<std::string> head = FRMHEAD(t.header, &hw);
  std::vector<std::string> foot = FRMHEAD(t.footer, &fw);
  bool too_wide = false;
  // Any negative coordinate has the whole rectangle computed, discarding the others.
  if (r.top < 0 || r.left < 0 || r.bottom < 0 || r.right < 0) {
    std::vector<int> w = widths;
    // The browse lies one cell inside the window and the scroll marks take
    // the last column; header and footer lines start at column 2.
    int sum = 0;
    for (int x : w) sum += x + 1;
    // extra is at least 3 and grows so header and footer lines (plus 3) and the title (plus 2)
    // fit: widths {10} with a 20-wide header give extra 12.
    int extra = std::max({3, hw + 3 - sum, fw + 3 - sum, int(t.title.size()) + 2 - sum});
    // Data rows are capped at 1000 before adding header and footer lines; UST_WSP cuts them to the
    // screen.
    long want = std::min<long>(rows, 1000) + long(head.size() + foot.size());
    r = UST_WSP(w, int(want), nullptr, &too_wide, extra);
  }
  BROWSEPROLOG(r, keep_width);
  con::Console& c = console();
  BrowseLayout l;
  // rows and cols are the area inside the frame.
  l.rows = r.bottom - r.top - 1;
  l.cols = r.right - r.left - 1;
  l.too_wide = too_wide;
  const int inner = std::max(1, l.cols - 3);
  // The title is always centred on row 0; `align` applies only to header and footer.
  c.write_at(0, 0, aligned(t.title, l.cols, 0));
  int row = 1;
  for (const std::string& h : head) {
    // Header lines stop before the last two rows so the widget and search line keep room.
    if (row >= l.rows - 2) break;
    c.write_at(row++, 2, aligned(h, inner, align));
  }
  l.area_top = row;
  l.search_row = l.rows - 1;
  // Footer lines sit just above the search row; a line that would fall on or above the widget's
  // first row is skipped.
  int frow = l.search_row - int(foot.size());
  for (const std::string& f : foot) {
    if (frow > l.area_top) c.write_at(frow, 2, aligned(f, inner, align));
    ++frow;
  }
  // The widget ends above the footer and is at least one row high.
  l.area_bottom = std::max(l.area_top, l.search_row - int(foot.size()) - 1);
  // ">>" near the right end of the search row tells that the columns did not all fit.
  if (too_wide) c.write_at(l.rows - 1, std::max(0, l.cols - 5), ">>");
  return l;
}

// --- columns -----------------------------------------------------------------------

bool table_column(const Value& def, con::BrowseColumn* out) {
  if (!def.is_array() || def.items().size() < 2) return false;
  const auto& it = def.items();
  std::string heading = it[0].str_or();
  std::string picture = it.size() > 2 ? it[2].str_or() : std::string();
  // A block column takes the block as is; a text is compiled by column_from_expression; any other
  // type, or an expression that fails to compile, answers false.
  if (it[1].is_block()) {
    *out = con::column_from_block(heading, it[1].block(), picture);
  } else if (!it[1].is_str() || !con::column_from_expression(heading, it[1].str(), picture, out)) {
    return false;
  }
  if (it.size() > 5 && it[5].is_num()) out->width = std::max(0, int(it[5].num()));
  return true;
}

int column_width(const con::BrowseColumn& col) {
  int w = col.width;
  // A positive width is used as given; otherwise the widest heading line (split at ";") or the
  // text of the current value, so the caller must stand on a representative record or row first.
  if (w <= 0) {
    for (const std::string& l : FRMHEAD(col.heading)) w = std::max(w, int(l.size()));
    if (col.value) {
      Value v = col.value();
      std::string s = col.picture.empty() ? (v.is_str() ? v.str() : xb::transform(v, "")) : xb::transform(v, col.picture);
      w = std::max(w, int(s.size()));
    }
  }
  return std::max(1, w);
}

int frozen_count(const Value& defs) {
  int n = 0;
  if (!defs.is_array()) return 0;
  for (const Value& d : defs.items()) {
    // Counting stops at the first definition without a true fourth element, so a frozen column
    // after an unfrozen one is not counted.
    if (!d.is_array() || d.items().size() < 4 || !d.items()[3].bool_or(false)) break;
    ++n;
  }
  return n;
}

TableStart table_start(const Value& spec, size_t scope_at) {
  TableStart s;
  if (!spec.is_array()) return s;
  const auto& it = spec.items();
  if (it.size() > 0) s.shown = it[0].str_or();
  if (it.size() > 1) s.start_key = it[1];
  // A search column below 1 becomes 1.
  if (it.size() > 2 && it[2].is_num()) s.search_column = std::max(1, int(it[2].num()));
  if (it.size() > scope_at) {
    const Value& k = it[scope_at];
    // The scope key may be a text or a block called once here; anything else leaves it empty,
    // which means every record.
    if (k.is_str()) s.scope = k.str();
    else if (k.is_block()) s.scope = k.block()->call({}).str_or();
  }
  return s;
}

}  // namespace ui
