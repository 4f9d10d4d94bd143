/*
 * Field extensions for the read loop: an extension record stored as the first item of a field's
 * cargo, with 1-based slots that hold help state, prompt, description, value block, and the kind,
 * action and value of a control. The help routines load a field's help item once through
 * GETHELPITEM, and PUTVALUE and PUTDEFAULT run the value block. BGet adds text selection to a
 * field, kept as two 1-based markers that cursor moves and Shift or mouse keys extend, plus cut,
 * copy and paste through one process-wide clipboard. Constructors build plain fields, alert fields
 * and controls such as buttons and combo boxes, and register_get_ext exposes them as runtime
 * routines.
 */
#include "ui/get_ext.h"

#include <algorithm>

#include "console/console.h"
#include "console/widgets/picture.h"
#include "ui/alert.h"
#include "ui/internal/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace ui {
namespace {

using internal::call_if_defined;
using internal::console;
using xb::Value;

// A single static text shared by every field; it holds CP852 text.
std::string& clip() {
  static std::string text;
  return text;
}

bool is_record(const Value& v) { return v.is_array() && v.items().size() == kExtSlots; }

}  // namespace

// --- extension record ---------------------------------------------------------

std::vector<Value>& ext(con::GetField& g) {
  // Any cargo that does not already start with a record of kExtSlots slots is replaced, discarding
  // what it held. The returned reference stays valid only until the cargo is replaced.
  Value& cargo = g.cargo();
  if (!(cargo.is_array() && !cargo.items().empty() && is_record(cargo.items()[0])))
    cargo = Value::array({Value::array_of_size(kExtSlots)});
  return cargo.items()[0].items();
}

// `n` counts from 1, as the slot constants do.
Value ext_slot(con::GetField& g, size_t n) { return ext(g)[n - 1]; }

Value ext_slot(con::GetField& g, size_t n, Value v) {
  ext(g)[n - 1] = v;
  return v;
}

// Gives -1 when the kind slot is not a number, that is, for a field that is not a control.
int control_kind(con::GetField& g) {
  const Value& k = ext(g)[kButton - 1];
  return k.is_num() ? int(k.num()) : -1;
}

// An unfocused field whose bound value is nil takes no width; NORMALGET uses this to move the
// console cursor past the field.
int field_width(con::GetField& g) {
  if (g.has_focus()) return g.width();
  Value v = g.var_get();
  if (v.is_nil()) return 0;
  return g.width();
}

namespace {
// Loads once per field: kHelpChk marks the item as loaded, and the help name slot is used before
// the field's own name.
void load_help(con::GetField& g) {
  std::vector<Value>& e = ext(g);
  if (e[kHelpChk - 1].bool_or(false)) return;
  Value name = e[kHelpName - 1].is_str() ? e[kHelpName - 1] : Value(g.name());
  e[kHelpItem - 1] = call_if_defined("GETHELPITEM", {name});
  e[kHelpChk - 1] = Value(true);
}
}  // namespace

void HELPDISPLINE(con::GetField& g) {
  // The look-up is made only when no key is waiting, so typing ahead is not slowed; the line is
  // shown only once the item is loaded.
  if (console().next_key().none()) load_help(g);
  if (ext(g)[kHelpChk - 1].bool_or(false)) call_if_defined("DISPHELPLINE", {ext(g)[kHelpItem - 1]});
}

void HELPDISPTXT(con::GetField& g) {
  load_help(g);
  call_if_defined("DISPHELPTEXT", {ext(g)[kHelpItem - 1]});
}

void HELPEDIT(con::GetField& g) {
  std::vector<Value>& e = ext(g);
  Value name = e[kHelpName - 1].is_str() ? e[kHelpName - 1] : Value(g.name());
  call_if_defined("EDITHELP", {name});
  // Clearing the check forces load_help to fetch the item again after editing.
  e[kHelpChk - 1] = Value(false);
  load_help(g);
  call_if_defined("DISPHELPLINE", {e[kHelpItem - 1]});
}

Value field_value(con::GetField& g) { return Value(xb::ObjectPtr(g.shared_from_this())); }

// The field is always passed first, before the caller's arguments.
Value call_block(const xb::BlockPtr& b, con::GetField& g, std::vector<Value> more) {
  if (!b) return {};
  more.insert(more.begin(), field_value(g));
  return b->call(xb::Args(more.data(), more.size()));
}

// The value block gets false here and true in PUTDEFAULT; a field without a value block is left
// unchanged.
void PUTVALUE(con::GetField& g) {
  const Value& vb = ext(g)[kValueBlock - 1];
  if (!vb.is_block()) return;
  call_block(vb.block(), g, {Value(false)});
  g.reset();
}

// Without a value block the default is the field's own undo.
void PUTDEFAULT(con::GetField& g) {
  const Value& vb = ext(g)[kValueBlock - 1];
  if (vb.is_block())
    call_block(vb.block(), g, {Value(true)});
  else
    g.undo();
  g.reset();
}

const std::string& clipboard() { return clip(); }
void set_clipboard(std::string cp852) { clip() = std::move(cp852); }

// --- BGet -------------------------------------------------------------------

std::shared_ptr<BGet> BGet::make(int row, int col, xb::BlockPtr binding, std::string name, std::string picture,
                                 std::string color) {
  std::shared_ptr<BGet> g(new BGet());
  g->init(row, col, std::move(binding), std::move(name), std::move(picture), std::move(color));
  // A fresh field starts with end marker 0, while ClearSelected uses -1.
  g->end_select_ = 0;
  return g;
}

// Both markers are 1-based: with end >= begin the selection is begin..end-1, otherwise
// end+1..begin. For example, begin 3 and end 6 give indices 2..4, begin 6 and end 3 give indices
// 3..5, and equal markers give nothing.
bool BGet::selected_range(int* first, int* last) const {
  if (!IsSelected()) return false;
  int a = begin_select_, e = end_select_;
  int lo = e >= a ? a : e + 1;
  int hi = e >= a ? e - 1 : a;
  lo = std::max(lo, 1);
  hi = std::min(hi, int(buffer().size()));
  if (hi < lo) return false;
  *first = lo - 1;
  *last = hi - 1;
  return true;
}

std::string BGet::selected_text() const {
  int f, l;
  if (!selected_range(&f, &l)) return {};
  return buffer().substr(size_t(f), size_t(l - f + 1));
}

// After the plain display, the selected characters are drawn again in the third comma-separated
// colour of the field; when there is none, the standard attribute is used.
void BGet::display(con::Console& c) const {
  GetField::display(c);
  int f, l;
  if (!has_focus() || !selected_range(&f, &l)) return;
  con::Attr a = c.standard_attr();
  const std::string& col = color();
  size_t c1 = col.find(',');
  size_t c2 = c1 == std::string::npos ? c1 : col.find(',', c1 + 1);
  if (c2 != std::string::npos) {
    size_t c3 = col.find(',', c2 + 1);
    if (auto p = con::parse_color_pair(std::string_view(col).substr(c2 + 1, c3 == std::string::npos ? c3 : c3 - c2 - 1)))
      a = *p;
  }
  // `offset` is the buffer index shown in the field's first column, so characters scrolled out of
  // the picture width are skipped.
  int offset = this->col() + pos() - cursor_col();
  int shown = pict_width();
  for (int i = f; i <= l; ++i) {
    int x = i - offset;
    if (x < 0 || x >= shown) continue;
    c.write_at(row(), this->col() + x, std::string(1, buffer()[size_t(i)]), a);
  }
  c.set_pos(row(), cursor_col());
}

// An @S scroll width limits the visible part; otherwise the whole buffer is visible.
int BGet::pict_width() const {
  int s = edit_picture().functions().scroll;
  return s > 0 ? s : int(buffer().size());
}

// When the cursor could not move at an edge, the end marker still moves one step, clamped to
// 0..size+1. At the last slot it moves one further: size 10, last slot 9 gives end 11, so index 9
// is inside the selection.
void BGet::carry_end(int old_pos, bool toward_end) {
  const con::EditPicture& p = edit_picture();
  int size = int(buffer().size());
  if (pos() == old_pos) {
    end_select_ = std::clamp(end_select_ + (toward_end ? 1 : -1), 0, size + 1);
    return;
  }
  end_select_ = pos() + 1;
  if (toward_end && pos() == p.last_slot()) end_select_ = std::min(end_select_ + 1, size + 1);
  if (!toward_end && pos() == p.first_slot()) end_select_ = std::max(end_select_ - 1, 0);
}

void BGet::right() {
  int old = pos();
  GetField::right();
  if (selecting()) carry_end(old, true);
}

void BGet::left() {
  int old = pos();
  GetField::left();
  if (selecting()) carry_end(old, false);
}

void BGet::home() {
  GetField::home();
  // After home the cursor is at 0, so with begin 5 the end marker 0 selects indices 0..4.
  if (selecting()) end_select_ = std::max(pos(), 0);
}

void BGet::end() {
  GetField::end();
  // End goes one past the cursor position so the character under it is included, but never beyond
  // size+1.
  if (selecting()) end_select_ = std::min(pos() + 2, int(buffer().size()) + 1);
}

// Delete removes the whole selection when there is one.
void BGet::del() {
  if (IsSelected() && !selected_text().empty()) {
    ClipboardDel();
    return;
  }
  GetField::del();
}

// Leaving the field drops its selection.
void BGet::kill_focus() {
  ClearSelected();
  GetField::kill_focus();
}

// Anchors a new selection at the cursor, pos()+1 in 1-based terms, when Shift is held or the mouse
// is dragged.
void BGet::CheckSelected(con::Console& c, const con::KeyEvent& key) {
  if (!has_focus()) return;
  // A drag moves the cursor one step toward the mouse column, measured from the left edge of the
  // current window, and the move extends the selection.
  if (key.code == con::K_MMLEFTDOWN) {
    int mouse = key.col - (c.window_info(c.current_window()) ? c.window_info(c.current_window())->left : 0);
    if (!IsSelected()) {
      begin_select_ = end_select_ = pos() + 1;
      is_select_ = mouse_select_ = true;
    }
    if (mouse > cursor_col())
      right();
    else if (mouse < cursor_col())
      left();
    return;
  }
  if ((key.mods & con::kModShift) && !IsSelected()) {
    begin_select_ = end_select_ = pos() + 1;
    is_select_ = true;
  }
}

// A Shift key keeps the selection and redraws it; any other key clears a selection that exists.
void BGet::CheckUnSelected(con::Console& c, const con::KeyEvent& key) {
  if (key.mods & con::kModShift) {
    display(c);
    return;
  }
  if (begin_select_ != 0 || end_select_ != -1 || is_select_) {
    ClearSelected();
    display(c);
  }
}

void BGet::ClearSelected() {
  begin_select_ = 0;
  end_select_ = -1;
  is_select_ = mouse_select_ = false;
}

// Uses the base del rather than BGet::del, which would return here while the selection still
// exists; one character is deleted per selected index, then the cursor is put back at the first
// one.
void BGet::ClipboardDel() {
  int f, l;
  if (!selected_range(&f, &l)) return;
  std::string buf = buffer();
  restore_buffer(buf, f);
  for (int i = f; i <= l; ++i) GetField::del();
  restore_buffer(buffer(), f);
  ClearSelected();
}

void BGet::ClipboardCopy() {
  std::string t = selected_text();
  if (!t.empty()) set_clipboard(t);
}

void BGet::ClipboardCut() {
  ClipboardCopy();
  ClipboardDel();
}

void BGet::ContextMenu(con::Console& c) {
  bool sel = IsSelected() && !selected_text().empty();
  // No menu appears when there is nothing to cut, copy or paste.
  if (!sel && clipboard().empty()) return;
  Value items = Value::array();
  items.items().push_back(Value::array({Value("Wytnij"), Value(sel)}));
  items.items().push_back(Value::array({Value("Kopiuj"), Value(sel)}));
  if (!clipboard().empty()) items.items().push_back(Value::array({Value("Wklej"), Value(true)}));
  std::vector<Value> args(13);
  args[0] = Value("");
  args[1] = items;
  args[4] = Value(1);
  args[6] = Value(c.mouse_screen_row() + 1);
  args[7] = Value(c.mouse_screen_col());
  args[11] = Value(false);
  // The answers follow the order of the items: 1 cut, 2 copy, 3 paste; cut and copy are disabled
  // without a selection.
  int choice = int(MYALERT(xb::Args(args.data(), args.size())).num_or(0));
  if (choice == 1) ClipboardCut();
  if (choice == 2) ClipboardCopy();
  // Paste feeds the clipboard text as keystrokes, so it goes through the field's normal editing
  // and picture.
  if (choice == 3) c.push_text(clipboard());
  call_if_defined(xb::rn::MARKMODE, {Value(true)});
  display(c);
}

// Returns the previous setting; a non-boolean flag only reads it.
bool BGet::SetTypeOut(const Value& flag) {
  bool old = typed_out();
  if (flag.is_bool()) set_typed_out(flag.boolean());
  return old;
}

// --- constructors -----------------------------------------------------------

BGetPtr GETNEW(int row, int col, xb::BlockPtr binding, std::string name, std::string picture, std::string color) {
  return BGet::make(row, col, std::move(binding), std::move(name), std::move(picture), std::move(color));
}

BGetPtr NORMALGET(xb::BlockPtr binding, std::string_view name, std::string picture, xb::BlockPtr valid,
                  xb::BlockPtr when) {
  // The name drops any alias before "->" and any index from the last "[", then is uppercased and
  // cut to 10 characters: "FIRMY->NAZWA[3]" gives "NAZWA".
  std::string n(name);
  size_t arrow = n.find("->");
  if (arrow != std::string::npos) n = n.substr(arrow + 2);
  size_t bracket = n.rfind('[');
  if (bracket != std::string::npos) n = n.substr(0, bracket);
  n = xb::pl_upper(n).substr(0, 10);
  con::Console& c = console();
  BGetPtr g = GETNEW(c.row(), c.col(), std::move(binding), n, std::move(picture));
  g->set_post_block(std::move(valid));
  g->set_pre_block(std::move(when));
  // The console cursor moves past the field, so consecutive calls lay fields out side by side.
  c.set_pos(c.row(), c.col() + field_width(*g));
  return g;
}

con::GetField& GETCARGOPREPARE(con::GetField& g, const Value& help, const Value& prompt, const Value& descript,
                               const Value& valid_key, const Value& value_block) {
  std::vector<Value>& e = ext(g);
  // An empty help name falls back to the field name. The help item and its check are reset so help
  // is loaded fresh.
  e[kHelpName - 1] = help.is_str() && !help.str().empty() ? help : Value(g.name());
  e[kPrompt - 1] = prompt.is_str() ? prompt : Value("");
  e[kDescript - 1] = descript.is_str() ? descript : Value("");
  e[kValidKey - 1] = valid_key.is_block() ? valid_key : Value();
  e[kValueBlock - 1] = value_block.is_block() ? value_block : Value();
  e[kHelpItem - 1] = Value();
  e[kHelpChk - 1] = Value(false);
  return g;
}

BGetPtr ALERTGET(const AlertGetSpec& s) {
  BGetPtr g = GETNEW(s.row, s.col, s.binding, s.name, s.picture);
  g->set_pre_block(s.when);
  g->set_post_block(s.valid);
  GETCARGOPREPARE(*g, Value(s.help), Value(s.prompt), Value(s.descript),
                  s.valid_key ? Value(s.valid_key) : Value(), Value());
  return g;
}

BGetPtr BUTTONNEW(const ButtonSpec& s) {
  xb::BlockPtr label;
  if (s.label.is_block()) {
    label = s.label.block();
  } else {
    // A string label shows in brackets; any label that is neither a block nor a string shows
    // "[UNKNOWN]".
    std::string text = s.label.is_str() ? "[" + s.label.str() + "]" : "[UNKNOWN]";
    label = xb::make_block([text](xb::Args) { return Value(text); });
  }
  std::string color = s.color;
  if (s.kind == kStaticText && color.empty()) color = "N/N";
  // The help text is used as the field's name, and only combo boxes keep a picture.
  BGetPtr g = GETNEW(s.row, s.col, label, s.help, s.kind == kComboBox ? s.picture : std::string(), color);
  auto yes = xb::make_block([](xb::Args) { return Value(true); });
  // Static text gets a when block that always refuses, so it never takes focus.
  if (s.kind == kStaticText)
    g->set_pre_block(xb::make_block([](xb::Args) { return Value(false); }));
  else
    g->set_pre_block(s.when ? s.when : yes);
  g->set_post_block(s.valid ? s.valid : yes);
  GETCARGOPREPARE(*g, Value(s.help), Value(), Value(), Value(), Value());
  std::vector<Value>& e = ext(*g);
  e[kButton - 1] = Value(s.kind);
  // A control without an action gets one that does nothing, so the action slot always holds a
  // block.
  e[kAction - 1] = s.action ? Value(s.action) : Value(xb::make_block([](xb::Args) { return Value(); }));
  e[kControlValue - 1] = s.value;
  if (s.kind == kComboBox && !s.picture.empty()) e[kComboPicture - 1] = Value(s.picture);
  return g;
}

namespace {
BGetPtr exit_button(int kind, const char* label, int state, xb::BlockPtr block, std::string help, int row, int col,
                    xb::BlockPtr when) {
  ButtonSpec s;
  s.label = Value(label);
  s.kind = kind;
  s.help = std::move(help);
  s.row = row;
  s.col = col;
  s.when = std::move(when);
  // The action first sets the exit state on the field passed as its first argument (GE_WRITE for
  // OK, GE_ESCAPE for Cancel), then runs the caller's block if there is one.
  s.action = xb::make_block([state, block](xb::Args a) {
    if (!a.empty() && a[0].is_object())
      if (auto g = std::dynamic_pointer_cast<con::GetField>(a[0].object())) g->set_exit_state(state);
    if (block) return block->call(a);
    return Value();
  });
  return BUTTONNEW(s);
}
}  // namespace

BGetPtr BUTTONOK(xb::BlockPtr block, std::string help, int row, int col, xb::BlockPtr when) {
  return exit_button(kOkButton, "OK", con::GE_WRITE, std::move(block), std::move(help), row, col, std::move(when));
}

BGetPtr BUTTONCANCEL(xb::BlockPtr block, std::string help, int row, int col, xb::BlockPtr when) {
  return exit_button(kCancelButton, "Przerwij", con::GE_ESCAPE, std::move(block), std::move(help), row, col,
                     std::move(when));
}

// --- registry ---------------------------------------------------------------

namespace {

using internal::field_arg;
using internal::int_arg;
using internal::str_arg;

xb::BlockPtr block_arg(xb::Args a, size_t i) {
  const Value& v = xb::arg(a, i);
  return v.is_block() ? v.block() : nullptr;
}

}  // namespace

void register_get_ext() {
  namespace r = xb::routines;
  r::define("GETNEW", [](xb::Args a) {
    return Value(xb::ObjectPtr(GETNEW(int_arg(a, 0), int_arg(a, 1), block_arg(a, 2), str_arg(a, 3), str_arg(a, 4),
                                      str_arg(a, 5))));
  });
  r::define("NORMALGET", [](xb::Args a) {
    return Value(xb::ObjectPtr(NORMALGET(block_arg(a, 0), str_arg(a, 1), str_arg(a, 2), block_arg(a, 3),
                                         block_arg(a, 4))));
  });
  r::define("GETCARGOPREPARE", [](xb::Args a) {
    con::GetField* g = field_arg(a, 0);
    // Gives nil when the first argument is not a field; otherwise it returns that argument, so
    // calls can be chained.
    if (!g) return Value();
    GETCARGOPREPARE(*g, xb::arg(a, 1), xb::arg(a, 2), xb::arg(a, 3), xb::arg(a, 4), xb::arg(a, 5));
    return xb::arg(a, 0);
  });
  r::define("ALERTGET", [](xb::Args a) {
    AlertGetSpec s;
    s.binding = block_arg(a, 0);
    s.name = str_arg(a, 1);
    s.picture = str_arg(a, 2);
    s.when = block_arg(a, 3);
    s.valid = block_arg(a, 4);
    s.prompt = str_arg(a, 5);
    s.descript = str_arg(a, 6);
    s.help = str_arg(a, 7);
    s.valid_key = block_arg(a, 8);
    s.row = int_arg(a, 9);
    s.col = int_arg(a, 10);
    return Value(xb::ObjectPtr(ALERTGET(s)));
  });
  r::define("BUTTONNEW", [](xb::Args a) {
    ButtonSpec s;
    s.label = xb::arg(a, 0);
    s.action = block_arg(a, 1);
    s.help = str_arg(a, 2);
    s.row = int_arg(a, 3);
    s.col = int_arg(a, 4);
    s.kind = int_arg(a, 5);
    s.when = block_arg(a, 6);
    s.valid = block_arg(a, 7);
    s.value = xb::arg(a, 8);
    s.color = str_arg(a, 9);
    s.picture = str_arg(a, 10);
    return Value(xb::ObjectPtr(BUTTONNEW(s)));
  });
  r::define("BUTTONOK", [](xb::Args a) {
    return Value(xb::ObjectPtr(BUTTONOK(block_arg(a, 0), str_arg(a, 1), int_arg(a, 2), int_arg(a, 3), block_arg(a, 4))));
  });
  r::define("BUTTONCANCEL", [](xb::Args a) {
    return Value(
        xb::ObjectPtr(BUTTONCANCEL(block_arg(a, 0), str_arg(a, 1), int_arg(a, 2), int_arg(a, 3), block_arg(a, 4))));
  });
}

}  // namespace ui
