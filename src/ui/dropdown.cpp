// Drop-down lists over an array or a table, and combo boxes.
#include "ui/dropdown.h"

#include <strings.h>

#include <algorithm>

#include "console/console.h"
#include "console/widgets/pick_list.h"
#include "dbf/order.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "ui/alert.h"
#include "ui/browse.h"
#include "ui/colors.h"
#include "ui/dialog_window.h"
#include "ui/get_ext.h"
#include "ui/internal/args.h"
#include "ui/internal/moves.h"
#include "ui/internal/table_state.h"
#include "ui/read_modal.h"
#include "xbase/cp852.h"
#include "xbase/numfmt.h"
#include "xbase/ops.h"
#include "xbase/strfun.h"

namespace ui {

using internal::console;
using internal::TableState;
using xb::Value;

namespace internal {

// Callers treat nullptr as having no table. That happens when no work areas are installed or when
// the selected area has no table in use.
dbf::WorkArea* current_area() {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas) return nullptr;
  dbf::WorkArea& a = areas->selected_area();
  return a.in_use() ? &a : nullptr;
}

// A 100 Hz tone lasting 1/18.2 of a second.
void beep() { console().tone(100, 1.0 / 18.2); }

// Strings are trimmed on the right only, so leading blanks stay. Nil gives "", and other types are
// formatted with an empty picture and trimmed on both sides.
std::string trimmed(const Value& v) {
  if (v.is_str()) return std::string(xb::rtrim(v.str()));
  if (v.is_nil()) return {};
  return std::string(xb::alltrim(xb::transform(v, "")));
}

// A null block answers nil instead of being called.
Value call0(const xb::BlockPtr& b) { return b ? b->call({}) : Value(); }

Value call1(const xb::BlockPtr& b, Value v) {
  if (!b) return {};
  return b->call(xb::Args(&v, 1));
}

// Marks a value replaced by a default or a look-up: the read is flagged as updated and the field,
// if there is one, as changed.
void mark_substitute(con::GetField* field) {
  set_updated();
  if (field) field->set_changed(true);
}

// Needs a controlling order. A string is sought with `prefix` in front, and the seek must stop on
// a found record. The key of that record is then compared: with a key block, its trimmed result
// against the trimmed value; without one, the order's key against prefix + value trimmed on the
// right. For prefix "A" and value "12  ", the seek is for "A12  " and the comparison is against
// "A12".
bool seek_exact(dbf::WorkArea& a, const std::string& prefix, const Value& value, const xb::BlockPtr& key) {
  if (!a.controlling()) return false;
  Value k = value.is_str() ? Value(prefix + value.str()) : value;
  if (!internal::seek(a, k, false) || a.eof() || !a.found()) return false;
  std::string want = trimmed(value);
  std::string have = key ? trimmed(key->call({})) : trimmed(a.controlling()->key_value());
  if (!key) want = std::string(xb::rtrim(prefix + want));
  return have == want;
}

// Remembers the order number and the record; a position at end of file is stored as record 0.
TableState::TableState(dbf::WorkArea* a) : a_(a) {
  if (!a_) return;
  order_ = a_->order_number();
  recno_ = a_->eof() ? 0 : a_->recno();
}

void TableState::restore() {
  if (!a_) return;
  internal::set_order(*a_, order_);
  // Record 0 goes to reccount + 1, past the last record, so an end-of-file position is reproduced.
  internal::go_to(*a_, recno_ ? recno_ : a_->reccount() + 1);
}

}  // namespace internal

using internal::beep;
using internal::call0;
using internal::call1;
using internal::current_area;
using internal::mark_substitute;
using internal::seek_exact;
using internal::trimmed;

// --- array drop-down -----------------------------------------------------------------

namespace {

// A list is {labels, values, default position}. A missing or non-array part reads as a shared
// empty vector, so callers never index out of range.
const std::vector<Value>& part(const Value& list, size_t i) {
  static const std::vector<Value> none;
  if (!list.is_array() || list.items().size() <= i || !list.items()[i].is_array()) return none;
  return list.items()[i].items();
}

// Measures byte length, so a multi-byte label counts one column per byte.
int widest(const std::vector<Value>& labels) {
  int w = 0;
  for (const Value& l : labels) w = std::max(w, int(l.str_or().size()));
  return w;
}

std::string label_text(const Value& list, int pos) {
  const auto& labels = part(list, 0);
  const int w = widest(labels);
  if (pos < 1 || size_t(pos) > labels.size()) return std::string(size_t(w), '?');
  return xb::padr(labels[size_t(pos - 1)].str_or(), w);
}

struct DropWindow {
  con::WindowId id;
};
// Separate from the dialog stack, so DDAREPILOG never closes a DLGALERTPROLOG window.
std::vector<DropWindow>& drop_stack() {
  static std::vector<DropWindow> stack;
  return stack;
}

// Screen position of a field of the current window.
std::pair<int, int> screen_pos(const con::GetField& g) {
  con::Console& c = console();
  auto info = c.window_info(c.current_window());
  // The field's row and column are relative to the current window; adding the window's origin
  // gives screen coordinates.
  return {g.row() + (info ? info->top : 0), g.col() + (info ? info->left : 0)};
}

// The list window under the field, or above it when it would pass the
// screen's last row (outer size rows + 2 by cols + 2).
void open_list_window(const con::GetField& g, int rows, int cols) {
  auto [row, col] = screen_pos(g);
  int top = row + 1;
  // With the field on row 20, 5 list rows and max_row 24: 21 + 5 + 1 = 27 exceeds 24, so the
  // window opens at 20 - 5 - 2 = 13, above the field. A negative top is clamped to 0.
  if (top + rows + 1 > console().max_row()) top = row - rows - 2;
  DDARPROLOG(std::max(0, top), col, rows, cols);
}

}  // namespace

Value DDARNEW(const Value& default_pos) {
  return Value::array({Value::array(), Value::array(), default_pos});
}

// Repairs a malformed list before appending, so labels and values always grow together and stay
// paired by index.
void DDARADD(Value& list, const Value& label, const Value& value) {
  if (!list.is_array()) list = DDARNEW();
  auto& it = list.items();
  if (it.size() < 3) it.resize(3);
  if (!it[0].is_array()) it[0] = Value::array();
  if (!it[1].is_array()) it[1] = Value::array();
  it[0].items().push_back(label);
  it[1].items().push_back(value);
}

void DDARDEFAULT(Value& list, int pos) {
  if (!list.is_array()) list = DDARNEW();
  auto& it = list.items();
  if (it.size() < 3) it.resize(3);
  it[2] = Value(pos);
}

// The first value of the same type that is exactly equal wins, as a 1-based position; 0 means not
// found. The number 1 never matches the string "1".
int DDARPOSITION(const Value& value, const Value& list) {
  const auto& values = part(list, 1);
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i].type() == value.type() && xb::op_exact_eq(values[i], value).bool_or(false)) return int(i + 1);
  return 0;
}

// Displaying can change the data. A value not in the list is replaced by the value at a valid
// default position, and the field is marked changed. With no valid default, the label shows as
// question marks.
std::string DDARDISPLAY(const Value& list, const xb::BlockPtr& value, con::GetField* field) {
  int pos = DDARPOSITION(call0(value), list);
  const auto& values = part(list, 1);
  if (pos == 0 && list.is_array() && list.items().size() > 2 && list.items()[2].is_num()) {
    int def = int(list.items()[2].num());
    if (def >= 1 && size_t(def) <= values.size()) {
      call1(value, values[size_t(def - 1)]);
      mark_substitute(field);
      pos = def;
    }
  }
  return "[" + label_text(list, pos) + "]v";
}

// Unlike DDARDISPLAY, never substitutes a default; an unknown value shows as question marks.
std::string DDARDESC(const Value& list, const Value& value) {
  return " " + label_text(list, DDARPOSITION(value, list)) + "  ";
}

void DDARPROLOG(int row, int col, int height, int width, const Value& color) {
  DialogWindowSpec s;
  s.row = row;
  s.col = col;
  // The counts become last indexes here, and open_dialog_window adds one back; height 10 gives a
  // 10-row window.
  s.height = std::max(0, height - 1);
  s.width = std::max(0, width - 1);
  s.color = color;
  con::WindowId id = open_dialog_window(s, nullptr);
  drop_stack().push_back({id});
}

void DDAREPILOG() {
  auto& stack = drop_stack();
  if (stack.empty()) return;
  con::WindowId id = stack.back().id;
  stack.pop_back();
  close_dialog_window(id, nullptr);
}

size_t dropdown_depth() { return drop_stack().size(); }

// The field is marked changed even when the list is empty or nothing is chosen.
void DDAREDIT(con::GetField& g, const Value& list, const xb::BlockPtr& value) {
  xb::RoutineFrame frame("DDAREDIT");
  g.set_changed(true);
  const auto& labels = part(list, 0);
  if (labels.empty()) {
    beep();
    return;
  }
  con::Console& c = console();
  const std::string color = c.color();
  // At most ten rows are visible; longer lists scroll inside the pick list.
  const int rows = std::min<int>(10, int(labels.size()));
  const int cols = std::max(1, widest(labels));
  open_list_window(g, rows, cols);
  std::vector<std::string> items;
  for (const Value& l : labels) items.push_back(l.str_or());
  con::PickList p(c, 0, 0, rows - 1, cols - 1, items);
  // The start is the current value's position, or 1 when it is absent. The second argument is
  // start - 1 capped at the last visible row, so position 15 in a 10-row window gives 9.
  int start = std::max(1, DDARPOSITION(call0(value), list));
  int chosen = p.run(start, std::min(start - 1, rows - 1));
  // The window closes and the colour is restored before the value block runs, so anything it draws
  // lands on the form.
  DDAREPILOG();
  c.set_color(color);
  const auto& values = part(list, 1);
  // An answer of 0 or beyond the values changes nothing.
  if (chosen >= 1 && size_t(chosen) <= values.size()) {
    call1(value, values[size_t(chosen - 1)]);
    ext_slot(g, kControlValue, values[size_t(chosen - 1)]);
  }
}

// --- table drop-down -----------------------------------------------------------------

namespace {

std::string display_of(const xb::BlockPtr& display) { return call0(display).str_or(); }

}  // namespace

// Looks the value up in lookup_order. Only when all of these hold: that order is set, the exact
// seek fails, list_order is set and MYBLOCKTOP finds a start. Then the first key in scope, or
// blanks of the value's length at end of file, replaces the value, and only if it differs. The
// record pointer stays where the look-up left it, so the display block reads that record.
std::string DDDBDISPLAY(const TableList& t, con::GetField* field) {
  dbf::WorkArea* a = current_area();
  if (!a) return "[]v";
  Value v = call0(t.value);
  // A look-up that failed on the way (told by the error handler) proves
  // nothing: the value is kept as it is, not replaced.
  if (internal::set_order(*a, t.lookup_order) && !seek_exact(*a, t.prefix, v, t.key) &&
      internal::set_order(*a, t.list_order) && MYBLOCKTOP(*a, t.prefix)) {
    Value stored;
    if (!a->eof() && key_in_scope(*a, {}, t.prefix)) {
      stored = call0(t.key);
    } else {
      internal::go_past_end(*a);
      stored = v.is_str() ? Value(std::string(v.str().size(), ' ')) : Value("");
    }
    if (!xb::op_exact_eq(stored, v).bool_or(false)) {
      call1(t.value, stored);
      mark_substitute(field);
    }
  }
  return "[" + display_of(t.display) + "]v";
}

// The field is marked changed before any check, so it counts as changed even when the list never
// opens.
void DDDBEDIT(con::GetField& g, const TableList& t) {
  xb::RoutineFrame frame("DDDBEDIT");
  g.set_changed(true);
  dbf::WorkArea* a = current_area();
  if (!a) return;
  internal::set_order(*a, t.list_order);
  ScopeSource src{a, t.prefix, {}, {}};
  src.top();
  int count = 0;
  // Counts records in scope, up to 1 + 8 = 9, which is the height of the list window.
  if (!a->eof()) count = 1 + int(src.skip(8));
  if (count == 0) {
    beep();
    return;
  }
  // The record of the current value, else none.
  internal::set_order(*a, t.lookup_order);
  const bool found = seek_exact(*a, t.prefix, call0(t.value), t.key);
  internal::set_order(*a, t.list_order);
  // The list opens only when the current value is found and lies inside the prefix scope;
  // otherwise it beeps.
  if (!found || !key_in_scope(*a, {}, t.prefix)) {
    beep();
    return;
  }
  con::Console& c = console();
  const std::string color = c.color();
  internal::go_to(*a, a->eof() ? a->reccount() + 1 : a->recno());
  // Width is taken from the display of the record now current, plus one column for the leading
  // blank each row is drawn with.
  const int width = int(display_of(t.display).size()) + 1;
  open_list_window(g, count, width);
  con::Browse b(c, 0, 0, count - 1, width - 1);
  con::BrowseColumn col;
  col.value = [&t] { return Value(" " + display_of(t.display)); };
  col.width = width;
  b.add_column(col);
  b.set_source(src.source());
  // Starts on the middle row: 9 rows give row 5, 4 rows give row 2.
  b.set_row_pos((count + 1) / 2);
  while (true) {
    b.stabilize();
    con::KeyEvent k = c.read_key();
    // Keys bound to a routine for DDDBEDIT run first and leave the browse in place.
    if (internal::run_bound_key(k.code, "DDDBEDIT")) continue;
    if (k.code == con::K_ESC) break;
    if (k.code == con::K_ENTER) {
      // Enter on the end-of-file position closes the list without changing the value.
      if (!a->eof()) {
        Value key = call0(t.key);
        call1(t.value, key);
        ext_slot(g, kControlValue, key);
      }
      break;
    }
    if (k.code == con::K_HOME) b.go_top();
    else if (k.code == con::K_END) b.go_bottom();
    else b.apply_key(k.code);
  }
  DDAREPILOG();
  c.set_color(color);
}

// --- combo boxes ---------------------------------------------------------------------

namespace {

// The combo field of the running read with that name.
con::GetField* combo_field(const std::string& name) {
  // Matches names case-insensitively among the gets of the running read and answers the first
  // match; an empty name never matches.
  if (name.empty()) return nullptr;
  for (const con::GetPtr& g : read_fields())
    if (strcasecmp(g->name().c_str(), name.c_str()) == 0) return g.get();
  return nullptr;
}

// The combo's value: the control value, unless the value block answers a
// different one (which then becomes the control value).
Value combo_value(con::GetField* g, const xb::BlockPtr& value) {
  // Without a get, the block's value; without a block, the stored control value. Otherwise the
  // block's value wins and is written to the slot unless both are the same string, so non-string
  // values are always rewritten.
  Value v = value ? call0(value) : Value();
  if (!g) return v;
  Value cv = ext_slot(*g, kControlValue);
  if (!value) return cv;
  if (!(cv.is_str() && v.is_str() && cv.str() == v.str())) ext_slot(*g, kControlValue, v);
  return v;
}

// " " + description (blanks of its width for an empty value), the field's
// picture widened to the text.
std::string combo_text(con::GetField* g, const std::string& shown, bool empty, const xb::BlockPtr& description) {
  // The description is blanked to its own width for an empty value, so the text keeps its length.
  std::string desc;
  if (description) {
    desc = call0(description).str_or();
    if (empty) desc.assign(desc.size(), ' ');
  }
  std::string text = shown + kComboSeparator + " " + desc;
  // The picture is widened only while the field is not focused, so typing never sees it change. A
  // base picture of "XXXX" with an 8-byte description becomes "XXXX" plus ten X.
  if (g && !g->has_focus()) {
    Value pict = ext_slot(*g, kComboPicture);
    if (pict.is_str() && !pict.str().empty()) {
      std::string p = pict.str() + std::string(desc.size() + 2, 'X');
      if (g->picture() != p) g->set_picture(p);
    }
  }
  return text;
}

// The separator stays at the start of the second part, so typed + rest gives back the whole
// buffer.
std::pair<std::string, std::string> split_combo(const std::string& buffer) {
  size_t sep = buffer.find(kComboSeparator);
  if (sep == std::string::npos) return {buffer, {}};
  return {buffer.substr(0, sep), buffer.substr(sep)};
}

// A custom block gets the field and the text and answers the validation result; without one,
// NOTINLIST alerts and answers false.
bool not_in_list(con::GetField& g, const xb::BlockPtr& block, const std::string& text) {
  if (!block) return NOTINLIST(g);
  return call_block(block, g, {Value(text)}).bool_or(false);
}

}  // namespace

// Chooses what the combo shows. An empty value is forced to "". A value found by exact seek shows
// its record. With in_list, an unknown value is replaced by the first key in scope. Otherwise the
// trimmed typed text is kept. The area's order and record are restored before returning.
std::string CBDBDISPLAY(const TableCombo& t) {
  dbf::WorkArea* a = current_area();
  con::GetField* g = combo_field(t.field_name);
  Value v = combo_value(g, t.list.value);
  if (!a) return trimmed(v) + kComboSeparator;
  TableState saved(a);
  // Without its order (the failure told by the error handler) the look-up
  // proves nothing: the typed value is kept, not replaced (the last branch).
  const bool ordered = internal::set_order(*a, t.list.lookup_order);
  const bool empty = trimmed(v).empty();
  std::string shown;
  // Measured on the past-end record, where fields are blank, so the width is that of the display
  // block's output for a blank record; the position is put back afterwards.
  const int width = [&] {
    TableState here(a);
    internal::go_past_end(*a);
    int w = int(display_of(t.list.display).size());
    here.restore();
    return w;
  }();
  if (empty) {
    internal::go_past_end(*a);
    shown.assign(size_t(width), ' ');
    // An empty value is rewritten only when it is not already a string of blanks, so a blank
    // string keeps its length.
    if (!(v.is_str() && v.str().find_first_not_of(' ') == std::string::npos)) {
      call1(t.list.value, Value(std::string()));
      mark_substitute(g);
    }
  } else if (ordered && seek_exact(*a, t.list.prefix, v, t.list.key)) {
    shown = display_of(t.list.display);
  } else if (ordered && t.in_list && internal::set_order(*a, t.list.list_order) && MYBLOCKTOP(*a, t.list.prefix)) {
    // At end of file the first in-scope key is taken as "", so the value is emptied.
    Value stored = !a->eof() ? call0(t.list.key) : Value(std::string());
    call1(t.list.value, stored);
    if (g) ext_slot(*g, kControlValue, stored);
    mark_substitute(g);
    shown = display_of(t.list.display);
  } else {
    internal::go_past_end(*a);
    call1(t.list.value, Value(trimmed(v)));
    // Padded to at least the blank-record width, or the typed length if that is longer.
    shown = xb::padr(trimmed(v), std::max<long>(width, long(trimmed(v).size())));
  }
  // The description is blanked for an empty value and for any branch that ended at end of file.
  std::string out = combo_text(g, shown, empty || a->eof(), t.description);
  saved.restore();
  return out;
}

// With order > 0, switches to that order and seeks exactly without a prefix. Otherwise it scans
// from the top in the current order, comparing each record's trimmed display with the text. Either
// way a match leaves the pointer on it; callers restore the area themselves.
bool CBDBSEEK(const std::string& text, int order, const xb::BlockPtr& display) {
  dbf::WorkArea* a = current_area();
  if (!a) return false;
  const std::string want(xb::rtrim(text));
  if (order > 0) {
    return internal::set_order(*a, order) && seek_exact(*a, "", Value(want), {});
  }
  for (bool moved = internal::go_top(*a); moved && !a->eof(); moved = internal::skip(*a, 1))
    if (trimmed(call0(display)) == want) return true;
  return false;
}

void CBDBAPPLYKEY(con::GetField& g, const con::KeyEvent& k, const xb::BlockPtr& mouse) {
  // The buffer is split before the key is applied, so the typed part's original length is known.
  const auto [typed, rest] = split_combo(g.buffer());
  GETAPPLYKEY(g, k, mouse);
  if (rest.empty() || g.exit_state() != con::GE_NOEXIT || !g.has_focus()) return;
  std::string b = split_combo(g.buffer()).first;
  b.resize(typed.size(), ' ');
  // Keeps the description text fixed while typing. The edited part is cut or blank-padded back to
  // its old length, and the cursor is clamped to its last character; a 3-byte typed part allows
  // positions up to 2.
  g.restore_buffer(b + rest, std::min(g.pos(), std::max(0, int(typed.size()) - 1)));
}

// Exit states GE_UP through GE_WRITE validate the typed text. GE_NOEXIT opens a browse when
// list_order is positive. The only false answer comes from the not-in-list handler.
bool CBDBEDIT(con::GetField& g, const TableCombo& t) {
  xb::RoutineFrame frame("CBDBEDIT");
  dbf::WorkArea* a = current_area();
  if (!a) return true;
  TableState saved(a);
  const int state = g.exit_state();
  // A focused field reads its edit buffer and an unfocused one reads its variable; only the text
  // before the separator counts, trimmed on both sides.
  const std::string typed(xb::alltrim(split_combo(g.has_focus() ? g.buffer() : g.var_get().str_or()).first));
  bool answer = true;
  if (state >= con::GE_UP && state <= con::GE_WRITE) {
    // With prefix_search the list prefix is prepended; without it, the text is sought as typed.
    const std::string text = t.prefix_search ? t.list.prefix + typed : typed;
    if (!typed.empty() && CBDBSEEK(text, t.list.lookup_order, t.list.display)) {
      Value key = call0(t.list.key);
      ext_slot(g, kControlValue, key);
      call1(t.list.value, key);
    } else if (!typed.empty() && t.in_list) {
      // The area is restored before the handler runs, so the handler sees the caller's order and
      // record.
      saved.restore();
      return not_in_list(g, t.not_in_list, t.list.prefix + typed);
    } else {
      // Empty text, or unmatched text when in_list is off, is stored as typed.
      ext_slot(g, kControlValue, Value(typed));
      call1(t.list.value, Value(typed));
    }
  } else if (state == con::GE_NOEXIT && t.list.list_order > 0) {
    internal::set_order(*a, t.list.list_order);
    Value columns = t.columns;
    if (!columns.is_array() || columns.items().empty())
      columns = Value::array({Value::array({Value(""), Value(t.list.display)})});
    TableStart start;
    start.shown = t.list.prefix;
    start.start_key = Value(t.list.prefix + typed);
    start.scope = t.list.prefix;
    long rec = ZEVABROWSE(BrowseRect{-1, -1, -1, -1}, columns, start, Value(""));
    // A record number is taken only when going to it succeeds.
    if (rec > 0 && internal::go_to(*a, uint32_t(rec))) {
      Value key = call0(t.list.key);
      call1(t.list.value, key);
      // The slot is filled from the value block's read-back, so it holds whatever the block
      // actually stored.
      ext_slot(g, kControlValue, call0(t.list.value));
    }
  }
  saved.restore();
  if (g.has_focus()) g.update_buffer();
  return answer;
}

// --- array combo -------------------------------------------------------------------

bool CBARSEEK(const Value& value, int column, const Value& rows, long* pos) {
  // Column 0 compares whole rows, and column n compares a row's nth cell, with a missing cell as
  // nil. Types must match unless both are strings; trimmed texts are compared and the first match
  // answers its 1-based row.
  if (!rows.is_array()) return false;
  const std::string want = trimmed(value);
  const auto& it = rows.items();
  for (size_t i = 0; i < it.size(); ++i) {
    Value cell = it[i];
    if (column > 0) cell = it[i].is_array() && it[i].items().size() >= size_t(column) ? it[i].items()[size_t(column - 1)]
                                                                                      : Value();
    if (cell.type() != value.type() && !(cell.is_str() && value.is_str())) continue;
    if (trimmed(cell) == want) {
      if (pos) *pos = long(i + 1);
      return true;
    }
  }
  return false;
}

namespace {

// Finds the value in the key array or the key column; answers the row.
long array_combo_row(const ArrayCombo& t, const Value& v) {
  long pos = 0;
  // An array key is searched directly; otherwise the key is a column number of the rows, and a
  // non-number defaults to column 1.
  if (t.key.is_array() ? CBARSEEK(v, 0, t.key, &pos) : CBARSEEK(v, int(t.key.num_or(1)), t.rows, &pos)) return pos;
  return 0;
}

// A non-array row shows as its own trimmed text; a display column outside the row shows as "".
std::string row_text(const ArrayCombo& t, long row) {
  if (row < 1 || !t.rows.is_array() || size_t(row) > t.rows.items().size()) return {};
  const Value& r = t.rows.items()[size_t(row - 1)];
  if (!r.is_array()) return trimmed(r);
  const auto& it = r.items();
  return t.display_column >= 1 && size_t(t.display_column) <= it.size() ? it[size_t(t.display_column - 1)].str_or()
                                                                          : std::string();
}

// With a key array, the key at that index, or nil out of range. Otherwise the key column's cell,
// or the whole row when the row is not an array or lacks that column.
Value row_key(const ArrayCombo& t, long row) {
  if (t.key.is_array()) return row >= 1 && size_t(row) <= t.key.items().size() ? t.key.items()[size_t(row - 1)] : Value();
  const Value& r = t.rows.items()[size_t(row - 1)];
  int k = int(t.key.num_or(1));
  return r.is_array() && k >= 1 && size_t(k) <= r.items().size() ? r.items()[size_t(k - 1)] : r;
}

}  // namespace

std::string CBARDISPLAY(const ArrayCombo& t) {
  con::GetField* g = combo_field(t.field_name);
  Value v = combo_value(g, t.value);
  // An empty value is never searched for, so it shows blank with a blank description.
  long row = trimmed(v).empty() ? 0 : array_combo_row(t, v);
  // An unknown value shows blank when in_list is set, else as typed.
  std::string shown = row ? row_text(t, row) : t.in_list ? std::string() : trimmed(v);
  int width = int(shown.size());
  // The width is the widest text of all rows, so the combo does not change width as the value
  // changes.
  if (t.rows.is_array())
    for (long i = 1; i <= long(t.rows.items().size()); ++i) width = std::max(width, int(row_text(t, i).size()));
  return combo_text(g, xb::padr(shown, width), row == 0, t.description);
}

// Validates on exit states GE_UP through GE_WRITE and opens the list on GE_NOEXIT; answers true
// except through the not-in-list handler.
bool CBAREDIT(con::GetField& g, const ArrayCombo& t) {
  xb::RoutineFrame frame("CBAREDIT");
  const int state = g.exit_state();
  const std::string buffer = g.has_focus() ? g.buffer() : g.var_get().str_or();
  const std::string typed(xb::alltrim(split_combo(buffer).first));
  if (state >= con::GE_UP && state <= con::GE_WRITE) {
    long pos = 0;
    // The typed text, with the prefix in front, is matched against the display column rather than
    // the key.
    if (!typed.empty() && CBARSEEK(Value(t.prefix + typed), t.display_column, t.rows, &pos)) {
      Value key = row_key(t, pos);
      ext_slot(g, kControlValue, key);
      call1(t.value, key);
    } else if (!typed.empty() && t.in_list) {
      return not_in_list(g, t.not_in_list, t.prefix + typed);
    } else {
      ext_slot(g, kControlValue, Value(typed));
      call1(t.value, Value(typed));
    }
  } else if (state == con::GE_NOEXIT) {
    Value rows = t.rows;
    // The browse start is {nil, typed text, 1}.
    Value start = Value::array({Value(), Value(typed), Value(1)});
    // One row below the field, or above it when the window would pass the
    // screen's last row.
    auto [row, col] = screen_pos(g);
    const int n = int(std::min<size_t>(10, rows.is_array() ? rows.items().size() : 0));
    // UST_WSP sizes the window for the buffer width and up to ten rows; only its height and width
    // are kept here.
    BrowseRect r = UST_WSP({int(g.buffer().size())}, n);
    const int height = r.bottom - r.top, width = r.right - r.left;
    r.top = row + 1;
    // On row 20 with height 6 and max_row 24, 21 + 6 exceeds 24, so the window moves to 20 - 1 - 6
    // = 13.
    if (r.top + height > console().max_row()) r.top = std::max(0, row - 1 - height);
    r.bottom = r.top + height;
    // The left edge moves left so the window fits; column 70 with width 15 and max_col 79 gives
    // min(70, 64) = 64.
    r.left = std::min(col, std::max(0, console().max_col() - width));
    r.right = r.left + width;
    Value columns = t.columns;
    if (!columns.is_array() || columns.items().empty())
      columns = Value::array({Value::array({Value(""), Value(std::to_string(std::max(1, t.display_column)))})});
    long chosen = ZEVAABROWSE(r, columns, start, Value(""), rows);
    if (chosen > 0) {
      Value key = row_key(t, chosen);
      call1(t.value, key);
      // The control value is read back through the value block, like CBDBEDIT does.
      ext_slot(g, kControlValue, call0(t.value));
    }
  }
  if (g.has_focus()) g.update_buffer();
  return true;
}

bool NOTINLIST(con::GetField&) {
  alert(xb::pl("Wartość spoza listy"));
  return false;
}

// A block is evaluated and any other value answered as it is; the second argument is ignored.
Value WRITEDISPLAY(const Value& value, const Value&) {
  return value.is_block() ? value.block()->call({}) : value;
}

}  // namespace ui
