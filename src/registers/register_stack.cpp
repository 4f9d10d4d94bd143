/*
 * Keeps the stack of open register images and drives the loop that opens registers one after
 * another. A function-local static array holds up to kStackSize images, with the top at count-1.
 * Each image records where a register stood (area, order, record, line, scope, header position) so
 * it can be reopened there. EWGRDO takes a key and runs the action dictionary's block for it. It
 * then decides from key_to_open, the last key and the restart flag which register comes next,
 * values the menus and F_TOEWID set while an action runs.
 */
#include "registers/register_stack.h"

#include <algorithm>
#include <array>
#include <vector>

#include "console/console.h"
#include "dbf/table_routines.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "registers/dictionaries.h"
#include "registers/form_engine.h"
#include "registers/key_names.h"
#include "registers/list_context.h"
#include "registers/list_engine.h"
#include "ui/alert.h"
#include "ui/dialog_window.h"
#include "xbase/cp852.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"

namespace reg {

using xb::Value;

namespace {

// key_to_open is the action key the driver opens next, with 0 for none requested. restart false
// keeps a requested register's stacked image instead of discarding it. exit_code is the value
// SETEXIT reads and sets.
struct Stack {
  std::array<RegisterImage, kStackSize> images{};
  int count = 0;
  int key_to_open = 0;
  bool restart = true;
  bool form = false;
  int exit_code = 0;
};

Stack& st() {
  static Stack s;
  return s;
}

RegisterImage* top_image() { return st().count > 0 ? &st().images[size_t(st().count - 1)] : nullptr; }

RegisterImage fresh(int key) {
  RegisterImage i;
  i.key = key;
  return i;
}

void push(int key) {
  Stack& s = st();
  // On a full stack the oldest image, at the bottom, is dropped. The rotate moves every image down
  // one slot and the new one takes the last slot, so count stays at kStackSize.
  if (s.count < kStackSize) {
    s.images[size_t(s.count++)] = fresh(key);
    return;
  }
  std::rotate(s.images.begin(), s.images.begin() + 1, s.images.end());
  s.images.back() = fresh(key);
}

}  // namespace

// --- image values --------------------------------------------------------------------

Value RegisterImage::to_value() const {
  // A cleared slot is exported as four zeros, every other image as the eleven-field form that
  // from_value reads by the same positions.
  if (cleared) return Value::array({Value(0), Value(0), Value(0), Value(0)});
  return Value::array({Value(key), Value(order), Value(double(recno)), Value(line), scope, Value(area),
                       Value(header_order), Value(double(header_recno)), Value(spare), Value(epilog_area),
                       Value(focus)});
}

RegisterImage RegisterImage::from_value(const Value& v) {
  RegisterImage i;
  if (!v.is_array()) return i;
  const auto& it = v.items();
  // A missing or non-numeric field reads as 0, and so does a record number of 0 or less. For
  // example, {3, 1} gives key 3, order 1 and every other field empty.
  auto num = [&](size_t n) { return n < it.size() && it[n].is_num() ? it[n].num() : 0.0; };
  i.key = int(num(0));
  i.order = int(num(1));
  i.recno = num(2) > 0 ? uint32_t(num(2)) : 0;
  i.line = int(num(3));
  i.scope = it.size() > 4 ? it[4] : Value();
  i.area = int(num(5));
  i.header_order = int(num(6));
  i.header_recno = num(7) > 0 ? uint32_t(num(7)) : 0;
  i.spare = int(num(8));
  i.epilog_area = int(num(9));
  i.focus = int(num(10));
  return i;
}

int stack_count() { return st().count; }
// Positions are 1-based from the bottom; at() throws for a position outside the array.
const RegisterImage& stack_image(int position) { return st().images.at(size_t(position - 1)); }
int key_to_open() { return st().key_to_open; }
void set_key_to_open(int key) { st().key_to_open = key; }
bool restart_flag() { return st().restart; }

bool form_mode() { return st().form; }
// Passing nullopt only reads; either way the previous value is answered.
bool SETNFORM(std::optional<bool> on) {
  const bool old = st().form;
  if (on) st().form = *on;
  return old;
}
int SETEXIT(std::optional<int> code) {
  const int old = st().exit_code;
  if (code) st().exit_code = *code;
  return old;
}

void INITACTPOWROT(int position, int key) {
  // Resets one slot to a fresh image for `key` without changing count.
  if (position >= 1 && position <= kStackSize) st().images[size_t(position - 1)] = fresh(key);
}
void DELPOWROT(int position) {
  if (position < 1 || position > kStackSize) return;
  RegisterImage cleared;
  cleared.cleared = true;
  st().images[size_t(position - 1)] = cleared;
}
int SCANPOWROT(int key) {
  // Scans from the bottom and answers the first 1-based position holding `key`, or 0.
  for (int i = 0; i < st().count; ++i)
    if (st().images[size_t(i)].key == key) return i + 1;
  return 0;
}
bool ISACTIV(int key) { return SCANPOWROT(key) > 0; }
bool ISONTOP(int key) { return st().count > 0 && top_image()->key == key; }

void NATOP(int position) {
  Stack& s = st();
  if (position < 1 || position > s.count) return;
  // Moves the image at `position` to the top, and the ones above it shift down: with four images A
  // B C D, NATOP(2) gives A C D B.
  std::rotate(s.images.begin() + (position - 1), s.images.begin() + position, s.images.begin() + s.count);
}

void ZABIJ_EWID(int position) {
  Stack& s = st();
  if (position < 1 || position > s.count) return;
  // Rotates the image to the top as NATOP does, then drops it by shrinking count and marking the
  // freed slot cleared.
  std::rotate(s.images.begin() + (position - 1), s.images.begin() + position, s.images.begin() + s.count);
  --s.count;
  DELPOWROT(s.count + 1);
}

void CLEARPOWROT() {
  for (int i = 1; i <= kStackSize; ++i) DELPOWROT(i);
  st().count = 0;
}

Value SETIMAGE(const Value& image) {
  RegisterImage* t = top_image();
  if (!t) return Value();
  Value old = t->to_value();
  // A non-array argument leaves the top image unchanged but still answers its old value; with no
  // image the answer is nil.
  if (image.is_array()) *t = RegisterImage::from_value(image.deep_copy());
  return old;
}

// --- positions -------------------------------------------------------------------------

bool ENDEWID(int code, bool save) {
  RegisterImage* t = top_image();
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  // Only code 9 with save requested records anything, and the answer is true either way.
  if (code != 9 || !save || !t || !areas) return true;
  dbf::WorkArea* a = list_area();
  t->area = areas->selected();
  if (a) {
    t->order = a->order_number();
    t->recno = a->recno();
  }
  // In form mode the line and scope are not taken from the list context.
  if (ListContext* c = ListContext::current(); c && !form_mode()) {
    t->line = c->line();
    t->scope = c->get(Var::S_F);
  }
  t->focus = 1;
  return true;
}

void STARTGREWID() {
  ListContext* c = ListContext::current();
  RegisterImage* t = top_image();
  dbf::WorkArea* a = list_area();
  if (!c || !a) return;
  // An order of 0 means no position was saved, or it was already used, so the register positions
  // itself afresh.
  if (!t || t->order <= 0) {
    POZYCJA();
    return;
  }
  c->set_line(t->line);
  c->set(Var::S_F, t->scope);
  // If the saved order or record cannot be set, or the record lies outside the register, the list
  // starts from the scope's first record instead.
  if (!a->set_order(t->order) || !a->go_to(t->recno) || !in_register(*c)) SCOPEHOME(*c, c->get(Var::S_F));
  c->set(Var::GO_TOP, Value(false));
  // Clearing the order makes the saved position count only once: a later start finds order 0.
  t->order = 0;
}

int POZYCJA() {
  ListContext* c = ListContext::current();
  if (!c) return 0;
  // This is how many records fit in the window. Top 5, bottom 20 and two lines per record give (20
  // - 5 + 1) / 2 = 8, and a window too short for one record still counts as 1.
  const int line = position_line(*c, std::max(1, (c->bottom() - c->top() + 1) / c->lines_per_record()));
  c->set_line(line);
  return line;
}

int F_POZYCJA(int top, int bottom, int lines) {
  ListContext* c = ListContext::current();
  if (!c) return 0;
  // The same count is taken from the caller's window, with lines per record below 1 taken as 1.
  const int line = position_line(*c, std::max(1, (bottom - top + 1) / std::max(1, lines)));
  form::SETPOSITION(line);
  return line;
}

bool F_PSETIMAGE() {
  RegisterImage* t = top_image();
  dbf::WorkArea* a = list_area();
  if (t && a) {
    t->order = a->order_number();
    t->recno = a->recno();
    t->line = form::GETPOSITION();
  }
  return true;
}

bool F_PGETIMAGE(Value* focus) {
  RegisterImage* t = top_image();
  dbf::WorkArea* a = list_area();
  // Without a saved order, the form positions itself from the context's window.
  if (!t || !a || t->order <= 0) {
    ListContext* c = ListContext::current();
    if (c) F_POZYCJA(c->top(), c->bottom(), c->lines_per_record());
    return true;
  }
  // A record that is gone leaves the area where the engine stopped; the
  // form positions from there.
  if (a->set_order(t->order)) dbf::checked("DBGOTO", [&] { return a->go_to(t->recno); });
  form::SETPOSITION(t->line);
  // The focus is handed back only when the caller passed a number in it.
  if (focus && focus->is_num()) *focus = Value(t->focus);
  t->order = 0;
  return true;
}

bool F_NGETIMAGE() {
  RegisterImage* t = top_image();
  dbf::WorkArea* a = list_area();
  // Uses the header order and record that F_NSETIMAGEEPILOG saved apart from the list position.
  // The answer is false when none was saved or either step fails.
  if (!t || !a || t->header_order <= 0) return false;
  if (!a->set_order(t->header_order)) return false;
  return bool(a->go_to(t->header_recno));
}

bool F_NSETIMAGEEPILOG() {
  RegisterImage* t = top_image();
  dbf::WorkArea* a = list_area();
  if (!t || !a) return false;
  t->header_order = a->order_number();
  t->header_recno = a->recno();
  return true;
}

bool EWGREPILOG() {
  if (!F_NSETIMAGEEPILOG()) return false;
  // Adds the area selected at this moment to what F_NSETIMAGEEPILOG saved.
  top_image()->epilog_area = dbf::WorkAreas::installed()->selected();
  return true;
}

void F_TOEWID() {
  // A form is told to leave through its command 23, and a register saves its position as
  // ENDEWID(9) does; both then set exit code 2.
  if (form_mode()) {
    form::SETCOMMAND(23);
  } else {
    ENDEWID(9, true);
  }
  SETEXIT(2);
}

void leave_for_requested_register() {
  ListContext* c = ListContext::current();
  if (form_mode() || !c || c->kind() != ListContext::Kind::Register) return;
  c->leaving = true;
  // Queues an Esc key for the register to read, with `leaving` marking that the exit was
  // requested.
  con::active_console().push_key(27);
}

void run_hot_key_action(const Value& action) {
  // The register keys are unbound around the action only where a register
  // bound them: a form, or a browse register waiting in its command bar.
  const bool form = form_mode();
  ListContext* c = ListContext::current();
  const bool browse = !form && c && c->kind() == ListContext::Kind::Register;
  if (form) xb::routines::call_if_defined("F_UNSETT");
  else if (browse) xb::routines::call_if_defined("UNSETT");
  if (action.is_block()) action.block()->call({});
  if (form) xb::routines::call_if_defined("F_SETT");
  else if (browse) xb::routines::call_if_defined("SETT");
  // After a browse action, ZAPL_REK is called on the list context.
  if (browse) ZAPL_REK(*c);
}

// --- menus ------------------------------------------------------------------------------

std::optional<int> EWGRAKTY() {
  if (st().count == 0) return std::nullopt;
  Value labels = Value::array();
  for (int i = 0; i < st().count; ++i) {
    // Each label is element 2 of the key's action entry when that is a non-empty string, else the
    // key's FKEYDESC text.
    Value l = dict_element(Dict::Actions, Value(st().images[size_t(i)].key), 2);
    labels.items().push_back(l.is_str() && !l.str().empty() ? l : Value(FKEYDESC(st().images[size_t(i)].key)));
  }
  std::vector<Value> args = {Value("Aktywne ewidencje"), labels, Value(), Value(), Value(1)};
  const int chosen = int(ui::MYALERT(xb::Args(args.data(), args.size())).num_or(0));
  // Only choices from 1 to count-1 answer a key; a choice of 0 and the last entry, the top image,
  // answer nothing.
  if (chosen <= 0 || chosen >= st().count) return std::nullopt;
  return st().images[size_t(chosen - 1)].key;
}

int EWGRMACTIONS() {
  struct Item {
    bool hot;
    Value key;
  };
  std::vector<Item> items;
  Value list = Value::array();
  std::vector<int> shown_keys;
  auto add = [&](Dict d, const Value& pair) {
    // `pair` is {key, entry}. The entry's element 1 is the label text, element 2 the rights level
    // and element 3 an optional condition block.
    const auto& e = pair.items()[1].items();
    int code = pair.items()[0].is_num() ? int(pair.items()[0].num()) : 0;
    std::string suffix;
    // The key description is appended only on a key's first appearance, so an action sharing a hot
    // key's code shows its label alone.
    if (std::find(shown_keys.begin(), shown_keys.end(), code) == shown_keys.end()) {
      shown_keys.push_back(code);
      suffix = " (" + FKEYDESC(code) + ")";
    }
    // An entry is enabled when its condition block, if any, answers true and its level is granted,
    // with 6 taken when the level is missing.
    const bool cond = e.size() < 4 || !e[3].is_block() || e[3].block()->call({}).bool_or(false);
    const bool enabled = cond && level_granted(e.size() > 2 ? e[2] : Value(6));
    list.items().push_back(Value::array({Value(e[1].str_or() + suffix), Value(enabled)}));
    items.push_back({d == Dict::HotKeys, pair.items()[0]});
  };
  for (const Value& p : dictionary(Dict::HotKeys).items())
    if (p.is_array() && p.items().size() >= 2 && p.items()[1].is_array() && p.items()[1].items().size() >= 2 &&
        p.items()[1].items()[1].is_str())
      add(Dict::HotKeys, p);
  // While the stack has images, the action of the register on top is left out of the menu.
  const int current = st().count > 0 ? top_image()->key : 0;
  for (const Value& p : dictionary(Dict::Actions).items())
    if (p.is_array() && p.items().size() >= 2 && p.items()[1].is_array() && !p.items()[1].items().empty() &&
        !(p.items()[0].is_num() && int(p.items()[0].num()) == current && st().count > 0))
      add(Dict::Actions, p);
  // The last entry opens the list of active registers whenever the action dictionary has entries;
  // its index is one past items.
  const bool with_active = !dictionary(Dict::Actions).items().empty();
  if (with_active) list.items().push_back(Value::array({Value("Aktywne ewidencje"), Value(true)}));
  std::vector<Value> args = {Value(xb::pl("Wybierz akcję do wykonania")), list, Value(), Value(), Value(1)};
  const int chosen = int(ui::MYALERT(xb::Args(args.data(), args.size())).num_or(0));
  // 9 answers that the current register goes on; 0 that it is leaving for another register.
  if (chosen <= 0) return 9;
  if (size_t(chosen) > items.size()) {
    std::optional<int> key = EWGRAKTY();
    if (!key) return 9;
    set_key_to_open(*key);
    // restart false keeps the chosen register's stacked image, so it reopens where it was.
    st().restart = false;
    F_TOEWID();
    leave_for_requested_register();
    return 0;
  }
  const Item& it = items[size_t(chosen - 1)];
  if (it.hot) {
    Value entry = dict_entry(Dict::HotKeys, it.key);
    const auto& e = entry.items();
    const Value level = e.size() > 2 ? e[2] : Value();
    // A numeric level that is not granted is refused; a missing level is not checked here.
    if (level.is_num() && !level_granted(level)) {
      ui::alert(xb::pl("Brak uprawnień do wykonania funkcji."));
      return 9;
    }
    run_hot_key_action(e.empty() ? Value() : e[0]);
    return 9;
  }
  if (!CONDRIGHT(it.key, Dict::Actions)) {
    set_key_to_open(0);
    return 9;
  }
  set_key_to_open(int(it.key.num_or(0)));
  F_TOEWID();
  leave_for_requested_register();
  return 0;
}

// --- the driver --------------------------------------------------------------------------

bool EWGRDO(const Value& key, bool multi_window) {
  if (multi_window) {
    // In multi-window mode the whole job goes to the application's EWGRDOMT routine.
    xb::routines::call_if_defined(xb::rn::EWGRDOMT, {key});
    return true;
  }
  Stack& s = st();
  s.key_to_open = 0;
  xb::routines::call_if_defined(xb::rn::SAMBA);
  xb::routines::call_if_defined(xb::rn::DISPMEMO);
  if (key.is_num()) s.key_to_open = int(key.num());
  SETEXIT(3);
  // The dialog depth and the open flag are kept here to be put back when the loop ends.
  const size_t dialogs = ui::dialog_depth();
  const bool was_open = register_open();
  set_register_open(true);
  bool first = true;
  while (true) {
    const Value open_key(s.key_to_open);
    Value entry = dict_entry(Dict::Actions, open_key);
    // The loop ends when the requested key has no action entry.
    if (entry.is_nil()) break;
    // The first register and one coming back from the stack pass the same
    // availability and rights test as a register asked for by its key.
    if (!CONDRIGHT(open_key, Dict::Actions)) {
      const int pos = SCANPOWROT(s.key_to_open);
      // A refused first register, or a refused key that is not stacked, ends the loop. A refused
      // stacked register is removed, and the one now on top is tried.
      if (first || pos == 0) break;
      ZABIJ_EWID(pos);
      s.key_to_open = s.count > 0 ? top_image()->key : 0;
      continue;
    }
    first = false;
    s.restart = true;
    const int pos = SCANPOWROT(s.key_to_open);
    // A new key is pushed, and one already stacked below the top is brought to the top with its
    // image.
    if (s.count == 0 || pos == 0) push(s.key_to_open);
    else if (pos < s.count) NATOP(pos);
    s.key_to_open = 0;
    // Element 0 of the entry is the register's block, which runs until the register returns.
    if (!entry.items().empty() && entry.items()[0].is_block()) entry.items()[0].block()->call({});
    dict_clear(Dict::HotKeys);
    // Leaving with Esc and no new request pops the top image and reopens the register below it;
    // with an empty stack key_to_open stays 0.
    if (s.key_to_open == 0 && con::active_console().last_key() == 27) {
      DELPOWROT(s.count);
      --s.count;
      if (s.count > 0) s.key_to_open = top_image()->key;
    } else if (s.restart) {
      if (const int again = SCANPOWROT(s.key_to_open); again > 0) ZABIJ_EWID(again);
    }
  }
  CLEARPOWROT();
  set_label_width(0);
  dict_clear(Dict::HotKeys);
  if (ui::dialog_depth() > dialogs) ui::DLGALERTEPILOG();
  set_register_open(was_open);
  // The answer is the application's DBCOMMITALL result, and a non-logical one counts as true.
  return xb::routines::call_if_defined(xb::rn::DBCOMMITALL).bool_or(true);
}

}  // namespace reg
