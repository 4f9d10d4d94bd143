// ZEVAABROWSE: an array in a browse window with the caller's key actions;
// BROWSER: a one-column list with marks and the caller's key table.
#include <algorithm>
#include <memory>

#include "console/console.h"
#include "console/screen_keeper.h"
#include "ui/alert.h"
#include "ui/browse.h"
#include "ui/colors.h"
#include "ui/internal/args.h"
#include "ui/screen.h"
#include "xbase/eval/expr.h"
#include "xbase/numfmt.h"
#include "xbase/strfun.h"

namespace ui {

using internal::console;
using xb::Value;

namespace {

// Element `n` (1-based) of a row; a row that is not an array is its own
// only element.
Value element(const Value& row, int n) {
  // A row that is not an array answers itself for any n of 1 or less, including 0, so a column
  // whose element number fails to parse still shows such rows whole.
  if (!row.is_array()) return n <= 1 ? row : Value();
  const auto& it = row.items();
  // An element number outside the row answers NIL, e.g. n 3 on a two-element row, which shows as
  // an empty cell and never matches a non-empty search text.
  return n >= 1 && size_t(n) <= it.size() ? it[size_t(n - 1)] : Value();
}

std::string text_of(const Value& v) {
  // Search compares this text form, so numbers are matched as xb::transform writes them with an
  // empty picture, and NIL matches only the empty text.
  if (v.is_str()) return v.str();
  if (v.is_nil()) return {};
  return xb::transform(v, "");
}

// element stays 0 for expression columns, and that is what turns typed search off when such a
// column is the search column.
struct ArrayColumn {
  con::BrowseColumn col;
  int element = 0;
};

// {heading, element number as text, picture, frozen, expression flag, width}
bool array_column(const Value& def, const xb::ArrayPtr& work, const long* cur, ArrayColumn* out) {
  if (!def.is_array() || def.items().size() < 2) return false;
  const auto& it = def.items();
  out->col.heading = it[0].str_or();
  out->col.picture = it.size() > 2 ? it[2].str_or() : std::string();
  // A true fifth element makes the second one a block or expression instead of an element number.
  const bool expression = it.size() > 4 && it[4].bool_or(false);
  if (expression) {
    if (it[1].is_block()) {
      xb::BlockPtr b = it[1].block();
      // The block and element lambdas read the row through `cur` when the widget draws, so `cur`
      // must stand on the row being painted; the block gets that row as its one argument.
      out->col.value = [b, work, cur] {
        Value row = *cur >= 1 && size_t(*cur) <= work->items.size() ? work->items[size_t(*cur - 1)] : Value();
        return b->call(xb::Args(&row, 1));
      };
    } else {
      // A text expression is compiled once here and later evaluated with no row argument; a text
      // that fails to compile drops the column.
      xb::eval::CompileResult r = xb::eval::compile(it[1].str_or());
      if (!r.ok()) return false;
      xb::eval::ExprPtr e = r.expr;
      out->col.value = [e] { return e->eval(); };
    }
  } else {
    // A text element number goes through atoi, so text that is not a number gives 0.
    out->element = it[1].is_num() ? int(it[1].num()) : std::atoi(it[1].str_or("1").c_str());
    int n = out->element;
    out->col.value = [n, work, cur]() -> Value {
      if (*cur < 1 || size_t(*cur) > work->items.size()) return {};
      return element(work->items[size_t(*cur - 1)], n);
    };
  }
  // A width of 0 or less leaves the column to be measured by column_width.
  if (it.size() > 5 && it[5].is_num()) out->col.width = std::max(0, int(it[5].num()));
  return true;
}

bool begins_with(const Value& v, const std::string& text) {
  std::string s = text_of(v);
  // An empty text matches every row; a value whose text is shorter than `text` never matches.
  return s.compare(0, text.size(), text) == 0;
}

// Moves the browse to row `to` of the source standing on `*cur`.
void go_row(con::Browse& b, long* cur, long to) {
  // A target fewer rows away than the widget shows is reached by stepping the widget, so it
  // scrolls and keeps `*cur` in step; a farther one sets `*cur` and redraws everything. Example:
  // cur 3 and to 10 with 15 rows shown steps down seven times.
  long d = to - *cur;
  if (std::labs(d) < b.row_count()) {
    for (; d > 0; --d) b.down();
    for (; d < 0; ++d) b.up();
  } else {
    *cur = to;
    b.refresh_all();
  }
}

}  // namespace

long ALOOKFOR(const std::vector<Value>& rows, int elem, long cur, const std::string& text) {
  const long n = long(rows.size());
  // The current row is tried first, so extending a prefix that the current row still matches keeps
  // the position; with 5 rows and cur 4 the order is 4, 5, 1, 2, 3. A cur of 0 searches rows 1 to
  // n once.
  for (long i = std::max(1L, cur); i <= n; ++i)
    if (begins_with(element(rows[size_t(i - 1)], elem), text)) return i;
  for (long i = 1; i < std::min(cur, n + 1); ++i)
    if (begins_with(element(rows[size_t(i - 1)], elem), text)) return i;
  return 0;
}

long ZEVAABROWSE(BrowseRect r, const Value& columns, Value& start, const Value& title, Value& array, int align,
                 const Value& actions, bool keep_width) {
  xb::RoutineFrame frame("ZEVAABROWSE");
  // A non-array value is replaced by an empty one so `work` always exists; the start array
  // likewise, so its fifth element can be written at the end.
  if (!array.is_array()) array = Value::array();
  xb::ArrayPtr work = array.arr();
  if (!start.is_array()) start = Value::array();
  auto& st = start.items();
  const std::string start_text = st.size() > 1 ? st[1].str_or() : std::string();
  // The search column counts the definitions that were kept, not those given.
  const int search_col = st.size() > 2 && st[2].is_num() ? int(st[2].num()) : 0;
  long cur = st.size() > 3 && st[3].is_num() ? long(st[3].num()) : 0;
  const int screen_row = st.size() > 4 && st[4].is_num() ? int(st[4].num()) : 0;

  std::vector<ArrayColumn> cols;
  if (columns.is_array())
    for (const Value& d : columns.items()) {
      ArrayColumn c;
      // A bad definition is skipped silently, shifting the numbers of the columns after it.
      if (array_column(d, work, &cur, &c)) cols.push_back(std::move(c));
    }
  // Only an element column can be searched; column 0 or an expression column leaves search_elem 0
  // and typed text is ignored.
  const int search_elem =
      search_col >= 1 && size_t(search_col) <= cols.size() ? cols[size_t(search_col - 1)].element : 0;
  const long n0 = long(work->items.size());
  // A current row outside 1..n falls back to row 1 (0 for an empty array) and then to the first
  // row matching the start text, searched from row 1.
  if (cur < 1 || cur > n0) {
    cur = n0 > 0 ? 1 : 0;
    if (!start_text.empty() && search_elem > 0) {
      long f = ALOOKFOR(work->items, search_elem, 1, start_text);
      if (f) cur = f;
    }
  }

  con::Console& c = console();
  con::ScreenKeeper saved(c);
  std::string old_color = c.color();
  std::vector<int> widths;
  const long keep_cur = cur;
  // column_width reads each column's value through `cur`, so it points at row 1 (0 for an empty
  // array, which shows NIL) while widths are measured; the measured width is stored back so the
  // widget uses the same one.
  cur = std::min(cur, long(work->items.size())) > 0 ? 1 : 0;  // widths from the first row
  for (ArrayColumn& col : cols) widths.push_back(col.col.width = column_width(col.col));
  cur = keep_cur;
  // When the window is computed, PREPRED caps the n0 rows and UST_WSP cuts them to the screen.
  BrowseLayout l = PREPRED(r, widths, n0, browse_title(title), align, keep_width);
  con::Browse b(c, l.area_top, 1, l.area_bottom, l.cols - 2);
  for (ArrayColumn& col : cols) b.add_column(col.col);
  b.set_freeze(frozen_count(columns));
  if (search_col >= 1) b.set_col_pos(search_col);
  // The row count is read from `work` on each call, so rows an action adds or removes are seen
  // without rebuilding the source.
  b.set_source(con::index_source(&cur, [work] { return long(work->items.size()); }));
  if (screen_row > 0) {
    b.set_row_pos(screen_row);
  } else {
    // A row within the first screen is shown with the array from its
    // first row.
    const long target = cur;
    // For an empty array cur stays 0 and go_row has nothing to move.
    cur = std::min(1L, cur);
    b.stabilize();
    go_row(b, &cur, target);
  }

  std::string typed;
  long answer = 0;
  bool done = false;
  const unsigned char ci = color_attr("C_I");
  while (!done) {
    b.stabilize();
    // Without typed text the search row shows a filled line; either form is padded or cut to the
    // inner width.
    std::string line = typed.empty() ? std::string(size_t(std::max(0, l.cols - 2)), '\xCD') : typed;
    line.resize(size_t(std::max(0, l.cols - 2)), ' ');
    c.write_at(l.search_row, 1, line, ci);
    b.stabilize();
    con::KeyEvent k = c.read_key();
    const int code = k.code;
    // Esc answers 0, Enter the current row, Ctrl+Enter -1.
    if (code == con::K_ESC) break;
    if (code == con::K_ENTER) {
      answer = cur;
      break;
    }
    if (code == con::K_CTRL_ENTER) {
      answer = -1;
      break;
    }
    if (code == con::K_LBUTTONDOWN || code == con::K_LDBLCLK) {
      // A single click only moves; a double click for which click answers true also chooses the
      // row.
      if (b.click(k.wrow, k.wcol) && code == con::K_LDBLCLK) {
        answer = cur;
        break;
      }
      continue;
    }
    // A navigation key ends the typed search, so the next letter starts a new prefix.
    if (b.apply_key(code)) {
      typed.clear();
      continue;
    }
    const Value* action = internal::key_action(actions, code);
    // Bound keys run only for keys the caller's actions do not list; a listed key whose action is
    // not a block falls through to the search below.
    if (!action && internal::run_bound_key(code, "ZEVAABROWSE")) continue;
    if (action && action->is_block()) {
      typed.clear();
      // The row and the continue flag come back by reference: a numeric row moves the browse and
      // is clamped to 1..n, or 0 when the block emptied the array; e.g. on row 5 with the last of
      // 5 rows deleted the browse stands on row 4. A false continue flag ends the browse answering
      // that row.
      Value args[3] = {Value(cur), Value(false), Value(true)};
      action->block()->call(xb::Args(args, 3));
      const long n = long(work->items.size());
      if (args[0].is_num()) cur = long(args[0].num());
      cur = n > 0 ? std::clamp(cur, 1L, n) : 0;
      if (!args[2].bool_or(true)) {
        answer = cur;
        done = true;
      }
      // The whole browse is redrawn after each action, since the block may have changed any row.
      b.refresh_all();
      continue;
    }
    // Typed search takes Backspace and codes 32 to 228; Backspace only shortens the text and does
    // not move.
    if (search_elem > 0 && (code == con::K_BS || (code >= 32 && code <= 228))) {
      if (code == con::K_BS) {
        if (!typed.empty()) typed.pop_back();
        continue;
      }
      std::string next = typed + char(code);
      // The search starts at the current row with the text plus the new character; a miss leaves
      // both text and row as they were.
      long f = ALOOKFOR(work->items, search_elem, cur, next);
      if (f) {
        typed = next;
        go_row(b, &cur, f);
      } else {
        alert("Brak szukanej wartosci.");
      }
      continue;
    }
    // Any other key ends the typed search.
    typed.clear();
  }
  // Element 5 gets the screen row so a later call given this start array reopens with the same row
  // at the same place.
  if (st.size() < 5) st.resize(5);
  st[4] = Value(b.row_pos());
  BROWSEEPILOG();
  c.set_color(old_color);
  // The working array is handed back through `array`, with whatever the actions changed.
  array = Value(work);
  return answer;
}

// --- BROWSER ---------------------------------------------------------------------------

std::vector<long> BROWSER(int top, int left, int rows, int cols, const Value& items, long* item, long* row,
                          const Value& keys) {
  xb::RoutineFrame frame("BROWSER");
  // A non-array or empty list draws nothing, sets both out values to 0 and answers no rows.
  const long n = items.is_array() ? long(items.items().size()) : 0;
  if (n == 0) {
    *item = 0;
    *row = 0;
    return {};
  }
  std::vector<bool> marked(size_t(n), false);
  // The starting item is clamped into 1..n.
  long cur = std::clamp(*item, 1L, n);
  con::Console& c = console();
  const int bottom = top + std::max(1, rows) - 1;
  // The widget leaves the last of `cols` columns to the scroll bar drawn at left + cols - 1.
  con::Browse b(c, top, left, bottom, left + std::max(1, cols - 1) - 1);
  con::BrowseColumn col;
  col.width = std::max(1, cols - 1);
  // Captures by reference: `cur` picks the item and `marked` adds the "> " prefix; an item that is
  // neither a text nor an array starting with a text shows as "Unknown".
  col.value = [&] {
    const Value& it = items.items()[size_t(cur - 1)];
    std::string text = it.is_str() ? it.str() : it.is_array() && !it.items().empty() && it.items()[0].is_str()
                                                     ? it.items()[0].str()
                                                     : "Unknown";
    return Value((marked[size_t(cur - 1)] ? "> " : "") + text);
  };
  b.add_column(col);
  b.set_row_highlight(true);
  b.set_source(con::index_source(&cur, [n] { return n; }));
  // The caller's row is counted from 0 and the widget's from 1; a negative row counts as 0.
  b.set_row_pos(int(std::max(0L, *row)) + 1);

  struct Entry {
    int key;
    Value block;
  };
  std::vector<Entry> table;
  // Caller entries need a numeric key code and a second element, and come before the built-in
  // ones, so the first match in the loop below lets a caller override a built-in key.
  if (keys.is_array())
    for (const Value& e : keys.items())
      if (e.is_array() && e.items().size() >= 2 && e.items()[0].is_num())
        table.push_back({int(e.items()[0].num()), e.items()[1]});
  // The numbers are actions of the switch below; the wheel moves one row, forward up and backward
  // down.
  const std::pair<int, int> builtin[] = {{con::K_ESC, 1},        {con::K_ENTER, 2},      {con::K_DOWN, 3},
                                         {con::K_UP, 4},         {con::K_PGDN, 5},       {con::K_MWFORWARD, 4},
                                         {con::K_MWBACKWARD, 3}, {con::K_PGUP, 6},       {con::K_HOME, 7},
                                         {con::K_END, 8}};
  for (auto [k, code] : builtin) table.push_back({k, Value(code)});

  std::vector<long> answer;
  while (true) {
    b.stabilize();
    VSCROLLBAR(top, left + cols - 1, bottom, int(n), int(cur), b.row_pos() - 1);
    // Pending keys are dropped so each redraw reads one fresh key.
    c.clear_keys();
    con::KeyEvent k = c.read_key();
    int action = 0;
    const bool listed = std::any_of(table.begin(), table.end(), [&](const Entry& e) { return e.key == k.code; });
    // Keys not in the table go to the bound keys.
    if (!listed && internal::run_bound_key(k.code, "BROWSER")) continue;
    for (const Entry& e : table) {
      if (e.key != k.code) continue;
      if (e.block.is_block()) {
        Value args[3] = {items.items()[size_t(cur - 1)], Value(cur), Value(b.row_pos())};
        Value r = e.block.block()->call(xb::Args(args, 3));
        // A block gets the item, its index and the 1-based screen row; a numeric answer is the
        // action, any other answer makes the key code itself the action number.
        action = r.is_num() ? int(r.num()) : k.code;
      } else {
        // A number entry is its action; a non-number gives 0, which does nothing.
        action = int(e.block.num_or(0));
      }
      break;
    }
    if (action == 1) break;
    // Enter answers the marked indices in ascending order, or the current index when none is
    // marked; action 1 answers an empty list.
    if (action == 2) {
      for (long i = 1; i <= n; ++i)
        if (marked[size_t(i - 1)]) answer.push_back(i);
      if (answer.empty()) answer.push_back(cur);
      break;
    }
    switch (action) {
      case 3: b.down(); break;
      case 4: b.up(); break;
      case 5: b.page_down(); break;
      case 6: b.page_up(); break;
      case 7: b.go_top(); break;
      case 8: b.go_bottom(); break;
      // Actions 10 to 13 toggle, set, clear and invert marks; 14 only redraws.
      case 10: marked[size_t(cur - 1)] = !marked[size_t(cur - 1)]; b.refresh_current(); break;
      case 11: std::fill(marked.begin(), marked.end(), true); b.refresh_all(); break;
      case 12: std::fill(marked.begin(), marked.end(), false); b.refresh_all(); break;
      case 13: marked.flip(); b.refresh_all(); break;
      case 14: b.refresh_all(); break;
      default: break;
    }
  }
  *item = cur;
  *row = b.row_pos() - 1;
  // item and row (0-based) are written back on both ways out, so passing them again reopens the
  // list as it was left.
  return answer;
}

}  // namespace ui
