// ZEVABROWSE and the chooser MYLISTCHOOSE: the current table in a window,
// limited to a key-prefix scope, with incremental search on the key.
#include <algorithm>
#include <memory>
#include <unordered_set>

#include "console/console.h"
#include "console/screen_keeper.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "ui/alert.h"
#include "ui/browse.h"
#include "ui/colors.h"
#include "ui/internal/args.h"
#include "ui/internal/moves.h"
#include "ui/internal/table_state.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/numfmt.h"
#include "xbase/strfun.h"

namespace ui {

using internal::console;
using internal::current_area;
using xb::Value;

namespace {

std::string not_found_text() { return xb::pl("Brak szukanej wartości."); }

bool begins(dbf::WorkArea& a, const xb::BlockPtr& key, const std::string& text) {
  return key_in_scope(a, key, text);
}

// Moves the browse cursor by `n` rows (the rows are on screen).
void move_cursor(con::Browse& b, long n) {
  // Each step moves one row; callers pass counts that stay within the rows on screen.
  for (; n > 0; --n) b.down();
  for (; n < 0; ++n) b.up();
}

// The state of one table browse run (ZEVABROWSE or the chooser).
class TableRun {
 public:
  TableRun(dbf::WorkArea& a, const TableStart& start, const xb::BlockPtr& condition)
      : a_(a), start_(start) {
    // src_ carries the area, the start's scope as key prefix and the extra condition; every move
    // and skip of the run goes through it.
    src_.area = &a;
    src_.prefix = start.scope;
    src_.condition = condition;
  }

  // Step 2: the start position; false for an empty scope (after the
  // message).
  bool position() {
    // A start key of logical true opens at the scope's last record.
    if (start_.start_key.is_bool() && start_.start_key.boolean()) {
      src_.bottom();
    } else if (!src_.prefix.empty()) {
      MYBLOCKTOP(a_, src_.prefix);
      // MYBLOCKTOP landing outside the scope means the scope holds no record.
      if (!key_in_scope(a_, {}, src_.prefix)) {
        alert(xb::pl("Brak rekordów spełniających warunki."));
        return false;
      }
      const std::string k = start_.start_key.str_or();
      // A start key is sought only when it begins with the prefix; a seek that lands outside the
      // scope falls back to the scope's last record.
      if (!k.empty() && k.compare(0, src_.prefix.size(), src_.prefix) == 0) {
        internal::seek(a_, Value(k), true);
        if (!key_in_scope(a_, {}, src_.prefix)) MYBLOCKBOTTOM(a_, src_.prefix);
      }
    } else {
      const std::string k = start_.start_key.str_or();
      // Without a scope, a start key is sought only under a controlling order, and a seek past the
      // end goes to the last record.
      if (!k.empty() && a_.controlling()) {
        internal::seek(a_, Value(k), true);
        if (a_.eof()) src_.bottom();
      } else {
        src_.top();
      }
    }
    // A record reached that the source does not hold is left by one step forward, or else one step
    // back, and the top is taken when neither step moves.
    if (!a_.eof() && !src_.holds() && src_.skip(1) == 0 && src_.skip(-1) == 0) src_.top();
    return true;
  }

  // Opens the window and builds the browse over `defs` (plus `lead`, a
  // column put first, for the chooser's marks).
  void open(BrowseRect r, const Value& defs, const Value& title, int align, const con::BrowseColumn* lead) {
    std::vector<con::BrowseColumn> cols;
    if (lead) cols.push_back(*lead);
    if (defs.is_array())
      for (const Value& d : defs.items()) {
        con::BrowseColumn c;
        if (table_column(d, &c)) cols.push_back(std::move(c));
      }
    std::vector<int> widths;
    for (const con::BrowseColumn& c : cols) widths.push_back(column_width(c));
    // Each column's width is worked out before the layout, as PREPRED sizes the window from the
    // widths and the record count.
    for (size_t i = 0; i < cols.size(); ++i) cols[i].width = widths[i];
    layout_ = PREPRED(r, widths, long(a_.reccount()), browse_title(title), align);
    b_ = std::make_unique<con::Browse>(console(), layout_.area_top, 1, layout_.area_bottom, layout_.cols - 2);
    for (con::BrowseColumn& c : cols) b_->add_column(std::move(c));
    // The lead mark column counts as one more frozen column, so it stays in view when scrolling
    // sideways.
    b_->set_freeze(frozen_count(defs) + (lead ? 1 : 0));
    // The search column is shifted past the lead column and clamped into 1..column count.
    search_col_ = std::clamp(start_.search_column + (lead ? 1 : 0), 1, std::max(1, b_->col_count()));
    b_->set_col_pos(search_col_);
    b_->set_source(src_.source());
    const std::string& pict = b_->col_count() ? b_->column(search_col_).picture : std::string();
    // A "!" in the search column's picture makes typed characters upper-cased.
    upper_ = pict.find('!') != std::string::npos;
  }

  // Stabilises and draws the search line and the scroll indicators.
  void show(const char* up_mark, const char* down_mark) {
    con::Console& c = console();
    b_->stabilize();
    const unsigned char ci = color_attr("C_I");
    const unsigned char ck = color_attr("C_K");
    std::string line;
    if (!typed_.empty()) {
      const con::BrowseColumn& col = b_->column(search_col_);
      // The search line is the scope's shown text plus the typed characters, padded to the column
      // width and formatted with its picture.
      std::string text = start_.shown + typed_;
      if (int(text.size()) < col.width) text.resize(size_t(col.width), ' ');
      line = col.picture.empty() ? text : xb::transform(Value(text), col.picture);
    }
    c.write_at(layout_.search_row, 1, std::string(size_t(std::max(0, layout_.cols - 2)), ' '), ck);
    if (!line.empty()) c.write_at(layout_.search_row, 1, line.substr(0, size_t(std::max(0, layout_.cols - 2))), ci);
    const int col = layout_.cols - 1;
    bool above = false, below = false;
    rows_beyond(&above, &below);
    // A scroll mark is lit in C_I only when records lie beyond that edge.
    c.write_at(layout_.area_top, col, above ? up_mark : " ", above ? ci : ck);
    c.write_at(layout_.area_bottom, col, below ? down_mark : " ", below ? ci : ck);
    b_->stabilize();
  }

  // Incremental search keys; answers whether the key was one.
  bool search_key(int code, int low, int high) {
    // Backspace drops the last character and seeks with the rest; when nothing is left the cursor
    // stays where it is.
    if (code == con::K_BS) {
      if (!typed_.empty()) typed_.pop_back();
      if (!typed_.empty()) LOOKFOR(*b_, src_, start_.shown + typed_);
      return true;
    }
    // A key outside low..high ends the typed text and is not used.
    if (code < low || code > high) {
      typed_.clear();
      return false;
    }
    char ch = char(code);
    typed_ += upper_ ? xb::pl_upper(ch) : ch;
    // A character that finds no match is taken back, so typed_ keeps the longest text that
    // matched.
    if (!LOOKFOR(*b_, src_, start_.shown + typed_)) typed_.pop_back();
    return true;
  }

  // The moves of the widget, the mouse and Ctrl+PgUp/PgDn; answers 1 for a
  // move, 2 for a double click (Enter), 0 for another key.
  int move_key(const con::KeyEvent& k) {
    if (k.code == con::K_LBUTTONDOWN || k.code == con::K_LDBLCLK) {
      // The scroll marks right of the top and bottom rows step one row.
      if (k.wcol == layout_.cols - 1 && k.wrow == layout_.area_bottom) {
        b_->down();
        return 1;
      }
      if (k.wcol == layout_.cols - 1 && k.wrow == layout_.area_top) {
        b_->up();
        return 1;
      }
      bool in = b_->click(k.wrow, k.wcol);
      // A double click inside the rows answers 2, which callers treat as Enter.
      return in && k.code == con::K_LDBLCLK ? 2 : 1;
    }
    return b_->apply_key(k.code) ? 1 : 0;
  }

  bool run_hot_key(int code) {
    if (!internal::run_bound_key(code, "ZEVABROWSE")) return false;
    // Every row is redrawn after a bound routine so changes it made to the records show.
    b_->refresh_all();
    return true;
  }

  long chosen() const { return a_.eof() ? 0 : long(a_.recno()); }
  con::Browse& browse() { return *b_; }
  ScopeSource& source() { return src_; }
  dbf::WorkArea& area() { return a_; }

 private:
  // Whether records lie above the top row and below the bottom row.
  void rows_beyond(bool* above, bool* below) {
    // At the end of file both flags keep the caller's false.
    if (a_.eof()) return;
    const uint32_t here = a_.recno();
    const long pos = b_->row_pos();
    // From cursor row pos, pos - 1 steps back reach the top row; only if all of them succeed does
    // one more step tell whether a record lies above. On row 3 that is 2 steps, then 1.
    if (src_.skip(-(pos - 1)) == -(pos - 1)) *above = src_.skip(-1) == -1;
    internal::go_to(a_, here);
    // The same walk runs forward to the bottom row; go_to puts the record back after each walk.
    const long rest = b_->row_count() - pos;
    if (src_.skip(rest) == rest) *below = src_.skip(1) == 1;
    internal::go_to(a_, here);
  }

  dbf::WorkArea& a_;
  TableStart start_;
  ScopeSource src_;
  BrowseLayout layout_;
  std::unique_ptr<con::Browse> b_;
  std::string typed_;
  int search_col_ = 1;
  bool upper_ = false;
};

// The screen saved around a browse and its window.
class BrowseScope {
 public:
  // c_ is declared first so it is set before saved_ and color_ use it; the colour in force is
  // restored on destruction, and C_K applies only when set.
  BrowseScope() : c_(console()), saved_(c_), color_(c_.color()) {
    std::string k = color_var("C_K");
    if (!k.empty()) c_.set_color(k);
  }
  ~BrowseScope() { c_.set_color(color_); }

 private:
  con::Console& c_;
  con::ScreenKeeper saved_;
  std::string color_;
};

std::vector<uint32_t>& initial_marks() {
  // SETCHECK sets this list, CHOSEBROWSE starts from it, and MYLISTCHOOSE clears it after each
  // run.
  static std::vector<uint32_t> marks;
  return marks;
}

}  // namespace

bool LOOKFOR(con::Browse& b, ScopeSource& s, const std::string& text) {
  dbf::WorkArea& a = *s.area;
  // Text and prefix must agree on their common part; with prefix "AB", "A" and "ABC" go on but
  // "AC" fails at once.
  if (text.compare(0, s.prefix.size(), s.prefix) != 0 && s.prefix.compare(0, text.size(), text) != 0) {
    alert(not_found_text());
    return false;
  }
  // Already on a matching record the source holds: nothing moves.
  if (begins(a, s.key, text) && s.holds()) return true;
  if (a.eof()) return false;
  const uint32_t start = a.recno();
  // LOOKUPDOWN: the rows above the cursor (the topmost match of them, as
  // the matches lie together in key order), then the rows below.
  const long pos = b.row_pos();
  long up = 0;
  bool top_row_matches = false;
  // The scan keeps the farthest matching row above and stops at the first non-match after a match.
  for (long i = 1; i < pos; ++i) {
    if (s.skip(-1) != -1) break;
    if (begins(a, s.key, text)) {
      up = i;
      top_row_matches = i == pos - 1;
    } else if (up) {
      break;
    }
  }
  internal::go_to(a, start);
  // A match that reaches the top row may continue off screen, so that case goes on to the index
  // seek to find the first one.
  if (up && !top_row_matches) {
    move_cursor(b, -up);
    return true;
  }
  // Rows below are searched only when no row above matched, and the first match is taken.
  if (!up) {
    long down = 0;
    for (long i = 1; i <= b.row_count() - pos; ++i) {
      if (s.skip(1) != 1) break;
      if (begins(a, s.key, text)) {
        down = i;
        break;
      }
    }
    internal::go_to(a, start);
    if (down) {
      move_cursor(b, down);
      return true;
    }
  }
  // The whole index.
  if (a.controlling()) {
    // The seek finds the first key beginning with the text; records the source does not hold are
    // skipped while they still match, and a failed skip goes past the end.
    internal::seek(a, Value(text), false);
    while (!a.eof() && a.found() && !s.holds()) {
      if (!internal::skip(a, 1) || a.eof() || !begins(a, s.key, text)) {
        internal::go_past_end(a);
        break;
      }
    }
    // Success needs the record to match the text and its key to lie in the scope; the browse is
    // then redrawn around it.
    if (!a.eof() && begins(a, s.key, text) && key_in_scope(a, s.key, s.prefix)) {
      b.refresh_all();
      return true;
    }
  }
  // On failure the record is put back before the message.
  internal::go_to(a, start);
  alert(not_found_text());
  return false;
}

long ZEVABROWSE(BrowseRect r, const Value& columns, const TableStart& start, const Value& title, int align,
                const xb::BlockPtr& condition) {
  xb::RoutineFrame frame("ZEVABROWSE");
  dbf::WorkArea* a = current_area();
  if (!a) return 0;
  BrowseScope screen;
  TableRun run(*a, start, condition);
  // An empty scope answers 0 after its message.
  if (!run.position()) return 0;
  run.open(r, columns, title, align, nullptr);
  con::Console& c = console();
  long answer = 0;
  while (true) {
    run.show("\xAE", "\xAF");
    con::KeyEvent k = c.read_key();
    // Bound keys come first, so they take over even Esc and Enter.
    if (run.run_hot_key(k.code)) continue;
    if (k.code == con::K_ESC) break;
    const int moved = run.move_key(k);
    if (k.code == con::K_ENTER || moved == 2) {
      // The answer is the current record number, 0 at the end of file.
      answer = run.chosen();
      break;
    }
    // Each other key also reaches the search; a code outside 32..228 clears the typed text, and
    // space counts as search text here.
    run.search_key(k.code, 32, 228);
  }
  BROWSEEPILOG();
  return answer;
}

bool MYLISTBOX(con::GetField& g, BrowseRect r, const Value& columns, const Value& options) {
  xb::RoutineFrame frame("MYLISTBOX");
  dbf::WorkArea* a = current_area();
  if (!a) return false;
  // option(i) answers the i-th option, or NIL when options is not an array or is too short.
  auto option = [&](size_t i) { return options.is_array() && options.items().size() > i ? options.items()[i] : Value(); };
  const int old_order = a->order_number();
  // A numeric fifth option sets the order for the browse; the old order is restored before
  // returning.
  if (option(4).is_num()) internal::set_order(*a, int(option(4).num()));
  // The value block comes from the sixth option, or from the fifth when that one is a block.
  xb::BlockPtr value = option(5).is_block() ? option(5).block() : option(4).is_block() ? option(4).block() : nullptr;
  TableStart start;
  const Value scope = option(6);
  // The scope comes from the seventh option's text or its block's result, and also starts the
  // search line.
  start.scope = scope.is_block() ? scope.block()->call({}).str_or() : scope.str_or();
  start.shown = start.scope;
  const Value v = g.has_focus() ? g.value() : g.var_get();
  // The start key is the trimmed edit buffer while the field has focus, otherwise its variable; a
  // non-text value starts empty.
  start.start_key = Value(std::string(xb::alltrim(v.is_str() ? v.str() : std::string())));
  long rec = ZEVABROWSE(r, columns, start, option(0), 0);
  // A chosen record that cannot be reached (told by the error handler)
  // stores nothing in the field.
  const bool taken = rec > 0 && internal::go_to(*a, uint32_t(rec));
  if (taken) {
    if (value) {
      g.var_put(value->call({}));
      // A focused field is reset so its buffer shows the stored value.
      if (g.has_focus()) g.reset();
    }
  }
  // The current record is kept across the order change and reached again afterwards.
  const uint32_t here = a->eof() ? 0 : a->recno();
  internal::set_order(*a, old_order);
  if (here) internal::go_to(*a, here);
  return taken;
}

// --- chooser -----------------------------------------------------------------------

void SETCHECK(std::vector<uint32_t> marks) { initial_marks() = std::move(marks); }

namespace {

class Marks {
 public:
  explicit Marks(std::vector<uint32_t> m) : list_(std::move(m)) {
    // At most kMaxMarks initial marks are kept; list_ holds the marking order for the answer, and
    // set_ answers has without a scan.
    if (list_.size() > kMaxMarks) list_.resize(kMaxMarks);
    set_.insert(list_.begin(), list_.end());
  }
  bool has(uint32_t r) const { return set_.count(r) != 0; }
  bool toggle(uint32_t r) {
    if (has(r)) {
      set_.erase(r);
      list_.erase(std::find(list_.begin(), list_.end(), r));
      return true;
    }
    // A new mark past the limit is refused with false; removing a mark always succeeds.
    if (list_.size() >= kMaxMarks) return false;
    set_.insert(r);
    list_.push_back(r);
    return true;
  }
  void clear() {
    list_.clear();
    set_.clear();
  }
  // The scope from its first record, stopping at the limit; answers false
  // when records remain beyond it.
  bool mark_all(ScopeSource& s) {
    clear();
    dbf::WorkArea& a = *s.area;
    const uint32_t here = a.eof() ? 0 : a.recno();
    s.top();
    bool more = false;
    if (!a.eof()) {
      while (true) {
        // The limit is checked only before marking a further record; a scope of exactly kMaxMarks
        // records ends through the failed skip, with more still false.
        if (list_.size() == kMaxMarks) {
          more = true;
          break;
        }
        set_.insert(a.recno());
        list_.push_back(a.recno());
        if (s.skip(1) != 1) break;
      }
    }
    // Goes back to the record it started on, or past the end (reccount + 1) when it started at the
    // end of file.
    internal::go_to(a, here ? here : a.reccount() + 1);
    return !more;
  }
  const std::vector<uint32_t>& list() const { return list_; }

 private:
  std::vector<uint32_t> list_;
  std::unordered_set<uint32_t> set_;
};

std::string limit_text() { return xb::pl("Została przekroczona maksymalna liczba rekordów do zaznaczenia."); }

}  // namespace

std::vector<uint32_t> CHOSEBROWSE(BrowseRect r, const Value& columns, const Value& start_spec, const Value& title,
                                  int align, bool once) {
  xb::RoutineFrame frame("CHOSEBROWSE");
  Marks marks(initial_marks());
  dbf::WorkArea* a = current_area();
  if (!a) return {};
  BrowseTitle t = browse_title(title);
  // The default footer, used when the title gives none, lists the chooser's keys.
  if (t.footer.empty())
    t.footer = xb::pl("Spacja zaznacz/ odwołaj;+      zaznacz wszystko;-      odwołaj wszystko;"
                      "Enter  zatwierdź  wybór;Esc    przerwij   wybór");
  Value title_value = Value::array({Value(t.title), Value(t.header), Value(t.footer)});
  std::vector<uint32_t> answer;
  {
    BrowseScope screen;
    TableRun run(*a, table_start(start_spec, 4), {});
    if (run.position()) {
      con::BrowseColumn lead;
      lead.width = 1;
      // The lead column shows ">" on marked records.
      lead.value = [&marks, a] { return Value(!a->eof() && marks.has(a->recno()) ? ">" : " "); };
      run.open(r, columns, title_value, align, &lead);
      con::Console& c = console();
      bool accepted = false;
      while (true) {
        run.show("\x18", "\x19");
        con::KeyEvent k = c.read_key();
        if (run.run_hot_key(k.code)) continue;
        if (k.code == con::K_ESC) break;
        if (k.code == con::K_ENTER) {
          accepted = true;
          break;
        }
        if (k.code == con::K_SPACE) {
          // Space toggles the current record; a refusal at the limit is reported.
          if (!a->eof() && !marks.toggle(a->recno())) alert(limit_text());
          run.browse().refresh_current();
        } else if (k.code == '+') {
          // "+" replaces all marks with the scope's records and reports when some remain unmarked.
          if (!marks.mark_all(run.source())) alert(limit_text());
          run.browse().refresh_all();
        } else if (k.code == '-') {
          marks.clear();
          run.browse().refresh_all();
        } else if (run.move_key(k) == 0) {
          run.search_key(k.code, 33, 228);
        }
        // With once, the first key that reaches here accepts the marks at once.
        if (once) {
          accepted = true;
          break;
        }
      }
      BROWSEEPILOG();
      // Only an accepted run answers the marks in the order made; Esc answers an empty list.
      if (accepted) answer = marks.list();
    }
  }
  return answer;
}

std::vector<uint32_t> MYLISTCHOOSE(BrowseRect r, const Value& columns, const Value& start_spec, const Value& title,
                                   int align, bool once) {
  xb::RoutineFrame frame("MYLISTCHOOSE");
  dbf::WorkArea* a = current_area();
  if (!a) {
    // The list is cleared even without an area, so old marks never seed a later chooser.
    initial_marks().clear();
    return {};
  }
  const int old_order = a->order_number();
  const Value& order = start_spec.is_array() && start_spec.items().size() > 3 ? start_spec.items()[3] : Value();
  // A numeric fourth element of start_spec sets the order for the run, and the old order is
  // restored afterwards.
  if (order.is_num()) internal::set_order(*a, int(order.num()));
  std::vector<uint32_t> answer = CHOSEBROWSE(r, columns, start_spec, title, align, once);
  internal::set_order(*a, old_order);
  // Clearing here means each SETCHECK list seeds one chooser run only.
  initial_marks().clear();
  return answer;
}

}  // namespace ui
