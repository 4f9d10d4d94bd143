/*
 * Builds the menu bars of the registers and forms and runs the modal loop that drives them.
 * BJytMenu pairs a con::MenuBar with a per-item record of hot keys, action and enabled flag, plus
 * the exact bindings it made, so the keys can later be removed without touching bindings made by
 * others. SETMENU turns nested arrays into BJytMenu objects, and register_items supplies such an
 * array for the nine register commands. menu_loop binds the bar's keys, runs each chosen block
 * with those bindings lifted, and binds them again afterwards. RegisterGuard puts every key
 * binding, the event mask, the cursor and the current and drawn bars back when a register ends,
 * and the "NM" routines change the current bar only at positions that still hold their standard
 * command.
 */
#include "registers/menu_bar.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>

#include "console/console.h"
#include "console/screen_keeper.h"
#include "console/keys.h"
#include "dbf/work_areas.h"
#include "registers/internal/common.h"
#include "registers/dictionaries.h"
#include "registers/key_names.h"
#include "registers/list_context.h"
#include "registers/list_engine.h"
#include "registers/register_stack.h"
#include "registers/register_windows.h"
#include "ui/alert.h"
#include "ui/colors.h"
#include "ui/macros.h"
#include "ui/menu.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace reg {

using xb::Value;

namespace {

using internal::areas;
using internal::console;
using internal::state;
using internal::user_right;

// The register commands of the bar, in order: caption, its letter keys.
struct Command {
  const char* caption;
  // The key codes of the two cases of the item's letter; register_items passes both as the item's
  // hot keys.
  int upper, lower;
};
// Entry k-1 is command k for the command callback, and position k is where nm_target expects its
// caption, so the order matters.
constexpr Command kCommands[9] = {{"~Szukaj", 83, 115},    {"~Następny", 78, 110}, {"~Poprzedni", 80, 112},
                                  {"~Dopisz", 68, 100},    {"~Aktualizuj", 65, 97}, {"~Kasuj", 75, 107},
                                  {"~Grupa", 71, 103},     {"~Wydrukuj", 87, 119}, {"~F-Spec", 70, 102}};

// Shared through state<>: current is the bar the "NM" routines act on, and drawn is compared by
// address in redraw_bar; RegisterGuard saves and puts back both.
struct MenuBarState {
  std::shared_ptr<BJytMenu> current;      // the bar of the "NM" routines
  std::shared_ptr<BJytMenu> last_submenu;
  BJytMenu* drawn = nullptr;              // the bar a register shows now
};
// Accepts one number or an array and skips non-numeric entries, so {65, "x", 97} gives {65, 97};
// any other value gives no hot key at all.
std::vector<int> key_list(const Value& keys) {
  std::vector<int> out;
  if (keys.is_num()) out.push_back(int(keys.num()));
  else if (keys.is_array())
    for (const Value& k : keys.items())
      if (k.is_num()) out.push_back(int(k.num()));
  return out;
}

// Wraps a C++ callable as a block returning NIL, because AddItem accepts only blocks or menus as
// actions.
Value block(std::function<void()> f) {
  return Value(xb::make_block([f](xb::Args) {
    f();
    return Value();
  }));
}

// Draws only when m is the bar on screen now and a console exists, so editing a bar that is not
// shown draws nothing.
void redraw_bar(BJytMenu& m) {
  if (state<MenuBarState>().drawn == &m && con::has_active_console()) m.bar().draw(console(), menu_row());
}

}  // namespace

// --- BJytMenu ---------------------------------------------------------------------------------

BJytMenu& BJytMenu::Create(const std::string& caption) {
  // Keys bound by an earlier build are released first, since hot_ and bound_ are cleared next and
  // would lose track of them.
  UnSetHotKeys();
  hot_.clear();
  bound_.clear();
  bar_ = std::make_shared<con::MenuBar>(caption);
  const con::Attr normal = ui::color_attr("C_R");
  const int bg = con::attr_bg(normal);
  // Dim grey for a disabled item; the item's letter stands out in red on a
  // light bar, in yellow on a dark one.
  bar_->set_colors({normal, ui::color_attr("C_I"), con::make_attr(bg == 8 ? 7 : 8, bg),
                    con::make_attr(bg >= 7 ? 4 : 14, bg)});
  created_ = true;
  return *this;
}

// A menu object becomes a pull-down and a block becomes a command; any other action adds nothing.
// After a success hot_ and bound_ grow with the bar, keeping item n at index n-1, and the new
// item's keys are bound at once.
bool BJytMenu::AddItem(const std::string& caption, const Value& action, const Value& keys) {
  bool added = false;
  if (std::shared_ptr<BJytMenu> sub = menu_of(action)) {
    // The pull-down shows the submenu's own bar.
    added = bar_->add_submenu(caption, sub->bar_);
  } else if (action.is_block()) {
    bar_->add_command(caption);
    added = true;
  }
  if (!added) return false;
  hot_.push_back({key_list(keys), action, true});
  bound_.emplace_back();
  SetHotKey(count());
  return true;
}

bool BJytMenu::DelItem(int n) {
  // Positions are 1-based; 0 or past the end is refused before anything changes.
  if (n < 1 || n > count()) return false;
  // The keys of a removed item must not run it any more.
  UnSetHotKey(n);
  if (!bar_->del_item(n)) return false;
  // Guards the erase for a bar whose items outnumber the entries in hot_.
  if (size_t(n) <= hot_.size()) {
    hot_.erase(hot_.begin() + (n - 1));
    bound_.erase(bound_.begin() + (n - 1));
  }
  return true;
}

bool BJytMenu::EnableItem(int n) {
  // The flag is set before SetHotKey, which binds nothing for a disabled item.
  if (!bar_->enable_item(n, true) || size_t(n) > hot_.size()) return false;
  hot_[size_t(n - 1)].enabled = true;
  SetHotKey(n);
  return true;
}

bool BJytMenu::DisableItem(int n) {
  if (!bar_->enable_item(n, false) || size_t(n) > hot_.size()) return false;
  // The keys are released while the item still counts as enabled; the item stays in the bar,
  // dimmed.
  UnSetHotKey(n);
  hot_[size_t(n - 1)].enabled = false;
  return true;
}

// Compares whole captions, "~" included, in order; 0 means no item has it.
int BJytMenu::FindItembyCaption(const std::string& caption) const {
  for (int n = 1; n <= count(); ++n)
    if (bar_->item(n)->caption == caption) return n;
  return 0;
}

// A disabled item binds nothing. A submenu item binds its submenu's keys rather than its own list,
// and every binding made is recorded in bound_ so UnSetHotKey can tell it from later ones.
void BJytMenu::SetHotKey(int n) {
  if (n < 1 || size_t(n) > hot_.size() || !hot_[size_t(n - 1)].enabled) return;
  HotKeys& h = hot_[size_t(n - 1)];
  if (std::shared_ptr<BJytMenu> sub = menu_of(h.action)) {
    sub->SetHotKeys();
    return;
  }
  if (!h.action.is_block()) return;
  auto& mine = bound_[size_t(n - 1)];
  // Clearing first keeps a repeated call from recording the same key twice.
  mine.clear();
  for (int k : h.keys) {
    console().bindings().bind(k, h.action.block());
    mine.push_back({k, h.action.block()});
  }
}

void BJytMenu::SetHotKeys() {
  for (int n = 1; n <= int(hot_.size()); ++n) SetHotKey(n);
}

void BJytMenu::UnSetHotKey(int n) {
  if (n < 1 || size_t(n) > hot_.size()) return;
  if (std::shared_ptr<BJytMenu> sub = menu_of(hot_[size_t(n - 1)].action)) {
    sub->UnSetHotKeys();
    return;
  }
  // Only a key still bound to this item is unbound: another binding made
  // since stays.
  for (const auto& [k, b] : bound_[size_t(n - 1)])
    if (console().bindings().find(k) == b) console().bindings().unbind(k);
  bound_[size_t(n - 1)].clear();
}

void BJytMenu::UnSetHotKeys() {
  // With no active console nothing is unbound and bound_ keeps its entries.
  if (!con::has_active_console()) return;
  for (int n = 1; n <= int(hot_.size()); ++n) UnSetHotKey(n);
}

// Searches depth-first: an item whose positive id matches gives its action, otherwise each submenu
// is searched in turn; NIL when nothing matches, and an id of 0 or less never matches.
Value BJytMenu::action_of(int id) const {
  for (int n = 1; n <= count() && size_t(n) <= hot_.size(); ++n) {
    const con::MenuBar::Item* it = bar_->item(n);
    if (it->id == id && id > 0) return hot_[size_t(n - 1)].action;
    if (std::shared_ptr<BJytMenu> sub = menu_of(hot_[size_t(n - 1)].action)) {
      Value a = sub->action_of(id);
      if (!a.is_nil()) return a;
    }
  }
  return Value();
}

bool BJytMenu::item_enabled(int n) const {
  const con::MenuBar::Item* it = bar_->item(n);
  return it && it->enabled;
}

std::string BJytMenu::caption(int n) const {
  const con::MenuBar::Item* it = bar_->item(n);
  return it ? it->caption : std::string();
}

std::shared_ptr<BJytMenu> menu_of(const Value& v) {
  // Null for a non-object or an object of another class.
  return v.is_object() ? std::dynamic_pointer_cast<BJytMenu>(v.object()) : nullptr;
}

// --- building the bar --------------------------------------------------------------------------

Value SETMENU(const Value& items) {
  // A non-array or empty list only shows an alert and gives NIL.
  if (!items.is_array() || items.items().empty()) {
    ui::alert(xb::pl("Błędne parametry."));
    return Value();
  }
  auto m = std::make_shared<BJytMenu>();
  m->Create("Menu Bar");
  for (const Value& item : items.items()) {
    // Each entry is {caption, keys, action[, level[, condition]]}; entries with fewer than three
    // elements are skipped.
    if (!item.is_array() || item.items().size() < 3) continue;
    const auto& e = item.items();
    const std::string caption = e[0].str_or();
    const Value& keys = e[1];
    const Value& action = e[2];
    if (action.is_block()) {
      // The caption stays in the program's code page: the bar draws it
      // as it is and the "NM" routines compare it as it is.
      if (!m->AddItem(caption, action, keys)) continue;
      // A numeric level is checked with user_right and a condition block is run once, here, with a
      // non-logical result counting as false; failing either leaves the item shown but disabled.
      const bool level_ok = e.size() < 4 || !e[3].is_num() || user_right(int(e[3].num()));
      const bool condition = e.size() < 5 || !e[4].is_block() || e[4].block()->call({}).bool_or(false);
      if (!level_ok || !condition) m->DisableItem(m->count());
    } else if (action.is_array()) {
      // An array action is built recursively into a submenu; last_submenu keeps the most recent
      // one built.
      Value sub = SETMENU(action);
      if (!menu_of(sub)) continue;
      state<MenuBarState>().last_submenu = menu_of(sub);
      m->AddItem(caption, sub, keys);
    }
  }
  return Value(std::static_pointer_cast<xb::Object>(m));
}

void SETEWIDMENUBAR(const Value& bar) {
  // Any value that is not a menu leaves the current bar as it was.
  if (std::shared_ptr<BJytMenu> m = menu_of(bar)) state<MenuBarState>().current = m;
}

std::shared_ptr<BJytMenu> current_menu_bar() { return state<MenuBarState>().current; }

void ACTIVATEMENU(const Value& bar) {
  std::shared_ptr<BJytMenu> m = menu_of(bar);
  if (!m) return;
  // The id of the last command chosen on the bar; 0 or less means none, and nothing runs.
  const int id = m->bar().last_command();
  if (id <= 0) return;
  const Value action = m->action_of(id);
  if (action.is_block()) action.block()->call({});
}

std::string REMOVEDOT(const std::string& text) {
  // Trims, then strips trailing dots and spaces, so "Zapisz. . " becomes "Zapisz".
  std::string s(xb::alltrim(text));
  while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
  return s;
}

// Each dictionary pair is {key, {action, label, level, condition}}. It becomes a SETMENU entry
// {label without trailing dots + tab + "[" + key description + "]", key, action, level (6 when
// absent), condition}, and action entries end in "] ".
void REDACTHOTACT(Value& hot, Value& actions) {
  if (!hot.is_array()) hot = Value::array();
  if (!actions.is_array()) actions = Value::array();
  auto add = [](Value& list, const Value& pair, const char* end, bool need_label) {
    if (!pair.is_array() || pair.items().size() < 2 || !pair.items()[1].is_array()) return;
    const auto& e = pair.items()[1].items();
    const Value label = e.size() > 1 ? e[1] : Value();
    if (need_label && (!label.is_str() || xb::alltrim(label.str()).empty())) return;
    const std::string caption = REMOVEDOT(label.str_or()) + "\t [" + FKEYDESC(pair.items()[0]) + end;
    list.items().push_back(Value::array({Value(caption), pair.items()[0], e.empty() ? Value() : e[0],
                                         e.size() > 2 ? e[2] : Value(6), e.size() > 3 ? e[3] : Value()}));
  };
  for (const Value& p : dictionary(Dict::Actions).items()) add(actions, p, "] ", false);
  // A hot key without a label has nothing to show in a menu (as in the
  // actions menu).
  for (const Value& p : dictionary(Dict::HotKeys).items()) add(hot, p, "]", true);
}

// --- the "NM" routines -------------------------------------------------------------------------

namespace {

// Acts only on positions 1 to 9 of the current bar, and only where the caption still equals that
// command's. After NMDELMENU(2) removes "~Następny", "~Poprzedni" moves to 2, so a second
// NMDELMENU(2) finds another caption and does nothing.
std::shared_ptr<BJytMenu> nm_target(int position) {
  std::shared_ptr<BJytMenu> m = state<MenuBarState>().current;
  if (!m || position < 1 || position > m->count() || position > 9) return nullptr;
  if (m->caption(position) != xb::pl(kCommands[position - 1].caption)) return nullptr;
  return m;
}

}  // namespace

void NMDELMENU(int position) {
  if (std::shared_ptr<BJytMenu> m = nm_target(position)) {
    m->DelItem(position);
    redraw_bar(*m);
  }
}

void NMDISABLEMENU(int position) {
  if (std::shared_ptr<BJytMenu> m = nm_target(position)) {
    m->DisableItem(position);
    redraw_bar(*m);
  }
}

void NMENABLEMENU(int position) {
  if (std::shared_ptr<BJytMenu> m = nm_target(position)) {
    m->EnableItem(position);
    redraw_bar(*m);
  }
}

void NMADISABLEMENU(int position) {
  // Outside multi-window mode the form's own menu routines handle the position.
  if (multi_window()) NMDISABLEMENU(position);
  else form::DELMENU(position);
}

void NMAENABLEMENU(int position) {
  if (multi_window()) NMENABLEMENU(position);
  else form::RESTMENU(position);
}

bool multi_window() {
  // True only when the FLAGMTEWID variable exists and holds a true logical value.
  const Value* f = xb::memvar::find("FLAGMTEWID");
  return f && f->bool_or(false);
}

// --- the registers -----------------------------------------------------------------------------

namespace {

// Every key binding, the event mask and the cursor as before the register,
// whatever way it ends.
class RegisterGuard {
 public:
  // Saves the bindings of every key code in half the int range on each side of zero, together with
  // the mask, cursor and bars. Copying is deleted so the saved state is restored only once.
  RegisterGuard()
      : keys_(console().bindings().save_range(INT_MIN / 2, INT_MAX / 2)),
        mask_(console().event_mask()),
        cursor_(console().cursor_shape()),
        drawn_(state<MenuBarState>().drawn),
        current_(state<MenuBarState>().current) {}
  ~RegisterGuard() {
    console().bindings().restore_range(INT_MIN / 2, INT_MAX / 2, keys_);
    console().set_event_mask(mask_);
    console().set_cursor(cursor_);
    state<MenuBarState>().drawn = drawn_;
    // The register's bar runs commands of a register that is gone: the bar
    // of before is current again.
    state<MenuBarState>().current = current_;
  }
  RegisterGuard(const RegisterGuard&) = delete;
  RegisterGuard& operator=(const RegisterGuard&) = delete;

 private:
  con::KeyBindings::Saved keys_;
  int mask_;
  con::CursorShape cursor_;
  BJytMenu* drawn_;
  std::shared_ptr<BJytMenu> current_;
};

// menu_loop calls unbind_keys before each command block and bind_keys after it. leaving is checked
// right after the block and ends the loop, and after runs once the keys are bound again.
struct LoopHooks {
  std::function<void()> bind_keys, unbind_keys, after;
  std::function<bool()> leaving;
  // A click outside the bar (may be empty).
  std::function<void(const con::KeyEvent&)> click;
};

// The register's items: the eight commands, then "~F-Spec" (a submenu of
// the hot keys and the actions, each action opening its register in its
// own window, or the special-functions command).
Value register_items(const std::function<void(int)>& command, bool fspec_list) {
  Value items = Value::array();
  for (int k = 1; k <= 8; ++k) {
    const Command& c = kCommands[k - 1];
    // Add, update and delete need the same right as in the plain register.
    const Value level = k >= 4 && k <= 6 ? Value(4) : Value();
    items.items().push_back(Value::array({Value(xb::pl(c.caption)), Value::array({Value(c.upper), Value(c.lower)}),
                                          block([command, k] { command(k); }), level}));
  }
  const Command& f = kCommands[8];
  const Value f_keys = Value::array({Value(f.upper), Value(f.lower)});
  if (!fspec_list) {
    items.items().push_back(Value::array({Value(xb::pl(f.caption)), f_keys, block([command] { command(9); })}));
    return items;
  }
  Value hot = Value::array(), actions = Value::array();
  REDACTHOTACT(hot, actions);
  Value sub = hot;
  for (const Value& a : actions.items()) {
    Value item = a.deep_copy();
    item.items()[2] = SETRUNEWIDMT(a);
    sub.items().push_back(item);
  }
  if (!actions.items().empty())
    sub.items().push_back(Value::array({Value("Aktywne ewidencje"), Value(), block([] { MTAKTYWNE(); })}));
  if (!sub.items().empty()) items.items().push_back(Value::array({Value(xb::pl(f.caption)), f_keys, sub}));
  return items;
}

void menu_loop(const Value& bar_value, const LoopHooks& h) {
  std::shared_ptr<BJytMenu> bar = menu_of(bar_value);
  con::Console& con = console();
  con.set_event_mask(con::INKEY_ALL);
  // A pick on the bar arrives as K_MENUEVENT, and this block then runs the chosen item's action
  // through ACTIVATEMENU.
  const xb::BlockPtr menu_event = xb::make_block([bar_value](xb::Args) {
    ACTIVATEMENU(bar_value);
    return Value();
  });
  // Each rebinding also makes this bar the current and drawn one again, as a command block may
  // have put up another bar.
  auto bind = [&] {
    h.bind_keys();
    bar->SetHotKeys();
    SETEWIDMENUBAR(bar_value);
    state<MenuBarState>().drawn = bar.get();
    con.bindings().bind(con::K_MENUEVENT, menu_event);
  };
  auto unbind = [&] {
    // K_MENUEVENT is released only while it still holds this loop's block.
    if (con.bindings().find(con::K_MENUEVENT) == menu_event) con.bindings().unbind(con::K_MENUEVENT);
    bar->UnSetHotKeys();
    h.unbind_keys();
  };
  bind();
  con::ModalLoop loop;
  loop.draw = [&] { bar->bar().draw(con, menu_row()); };
  loop.on_key = [&](const con::KeyEvent& e) {
    // Esc ends the loop before any binding is looked at, so a block bound to Esc never runs here.
    if (e.code == con::K_ESC) return con::Turn::End;
    int code = e.code;
    if (bar->bar().opens(con, e, menu_row())) {
      // Backing out of the opened bar (0 or less) goes on waiting; a pick goes on as K_MENUEVENT.
      if (bar->bar().run(con, menu_row(), e) <= 0) return con::Turn::Go;
      code = con::K_MENUEVENT;
    }
    const xb::BlockPtr b = con.bindings().find(code);
    if (!b) {
      // An unbound key does nothing, except that a left click or double click goes to the click
      // hook when one is set.
      if (h.click && (code == con::K_LBUTTONDOWN || code == con::K_LDBLCLK)) h.click(e);
      return con::Turn::Go;
    }
    unbind();
    b->call({});
    if (h.leaving()) {
      // Leaving for another register pushes an Esc for a command bar to
      // read; here the loop ends at once, so the Esc is not left behind (the
      // key is only taken away: what it was is known already).
      if (con.buffered_keys() > 0 && con.next_key().code == con::K_ESC) (void)con.read_key();
      return con::Turn::End;
    }
    // Ends without binding the keys again, as the register is being left for another window.
    if (window_leave_requested()) return con::Turn::End;
    bind();
    h.after();
    return con::Turn::Go;
  };
  con::run_modal(con, loop);
}

}  // namespace

void MTEWIDENGR(const RegisterSpec& spec, bool fspec_list) {
  xb::RoutineFrame frame("MTEWIDENGR");
  RegisterGuard guard;
  ListContext c(ListContext::Kind::Register);
  record_register::prepare(c, spec);
  con::Console& con = console();
  con.set_cursor(con::CursorShape::None);
  int special_choice = 1;
  // k is the command number from register_items, 1 to 9.
  auto command = [&c, &special_choice](int k) {
    // MTDOEWID: the record un-highlighted, the menu line cleared, the
    // command, the record highlighted again.
    ZGAS_REK(c);
    console().clear(menu_row(), 0, menu_row(), console().max_col());
    record_register::run_menu_command(c, k, &special_choice);
    ZAPL_REK(c);
  };
  const Value bar = SETMENU(register_items(command, fspec_list));
  const std::optional<WindowResume> resume = take_window_resume();
  if (resume) {
    // Back in its window: the register's area as it was left there, over
    // whatever order and record the window's action set up.
    const int area = spec.area > 0 ? spec.area : (areas() ? areas()->selected() : 0);
    (void)MTRESTAREA(resume->areas, Value(area));  // an area not saved keeps the action's position
    c.set_line(resume->line);
  }
  record_register::start(c, resume.has_value());
  ZAPL_REK(c);
  LoopHooks h;
  h.bind_keys = [] { SETT(); };
  h.unbind_keys = [] { UNSETT(); };
  h.after = [&c] { ZAPL_REK(c); };
  h.leaving = [&c] { return c.leaving; };
  h.click = [&c](const con::KeyEvent& e) {
    // A click on a record of the list makes it current (records are
    // stepped one by one, so the end of the table stops it).
    if (e.wrow < c.top() || e.wrow > c.bottom() || e.wcol < c.left() || e.wcol > c.right()) return;
    // For example, with the list's top at row 5 and 2 rows per record, a click on row 10 targets
    // line (10-5)/2 = 2.
    const int target = (e.wrow - c.top()) / c.lines_per_record();
    if (target >= c.page() || target == c.line()) return;
    ZGAS_REK(c);
    for (int n = std::abs(target - c.line()), dir = target > c.line() ? 1 : -1; n > 0; --n) {
      const int before = c.line();
      dir > 0 ? LDOWN(c) : LUP(c);
      // LUP or LDOWN leaving the line unchanged means the table's end, which stops the stepping
      // early.
      if (c.line() == before) break;  // the end of the list
    }
    ZAPL_REK(c);
  };
  menu_loop(bar, h);
  // Keeps the current line for take_window_resume when this register is reopened in its window.
  if (window_leave_requested()) note_window_line(c.line());
  UNSETT();
  c.set_num(Var::MW_K, 0);
  ui::CLEARCONTEXT(false);
}

void MTAEWIDENGR(const RegisterSpec& spec, bool fspec_list) {
  if (multi_window()) MTEWIDENGR(spec, fspec_list);
  else EWIDENGR(spec);
}

bool MTNFORM(const form::FormSpec& spec, bool fspec_list) {
  xb::RoutineFrame frame("MTNFORM");
  RegisterGuard guard;
  return form::NFORM(spec, [fspec_list] {
    console().set_cursor(con::CursorShape::None);
    const Value bar = SETMENU(register_items([](int k) { form::run_command(k); }, fspec_list));
    // Unbound explicitly at every unbind, together with UNSET_T, before the saved key definitions
    // are read back.
    static constexpr int kMovement[] = {con::K_UP,   con::K_DOWN, con::K_HOME, con::K_END,
                                        con::K_PGUP, con::K_PGDN, con::K_F2};
    LoopHooks h;
    h.bind_keys = [] {
      ui::ZER_DEF_KLAW();
      SET_T();
      form::SETNFORMKEYS();
    };
    h.unbind_keys = [] {
      for (int k : kMovement) console().bindings().unbind(k);
      UNSET_T();
      ui::CZYT_DEF_KLAW();
    };
    h.after = [] {};
    h.leaving = [] { return false; };
    // Command 0 highlights the form's current record before the loop starts.
    form::run_command(0);  // highlight
    menu_loop(bar, h);
  });
}

bool MTANFORM(const form::FormSpec& spec, bool fspec_list) {
  // The multi-window form with its menu bar only when FLAGMTEWID is on.
  return multi_window() ? MTNFORM(spec, fspec_list) : form::NFORM(spec);
}

bool MTEWGRDO(const Value& key) { return multi_window() ? EWGRDO(key, true) : EWGRDO(key); }

// --- by name -----------------------------------------------------------------------------------

void register_menu_bar() {
  namespace r = xb::routines;
  using xb::arg;
  r::define("SETMENU", [](xb::Args a) { return SETMENU(arg(a, 0)); });
  r::define("SETEWIDMENUBAR", [](xb::Args a) {
    SETEWIDMENUBAR(arg(a, 0));
    return Value();
  });
  r::define("ACTIVATEMENU", [](xb::Args a) {
    ACTIVATEMENU(arg(a, 0));
    return Value();
  });
  r::define("REMOVEDOT", [](xb::Args a) { return Value(REMOVEDOT(arg(a, 0).str_or())); });
  r::define("REDACTHOTACT", [](xb::Args a) {
    Value hot = arg(a, 0), actions = arg(a, 1);
    REDACTHOTACT(hot, actions);
    // The built lists are written back into the caller's first two arguments.
    if (a.size() > 0) a[0] = hot;
    if (a.size() > 1) a[1] = actions;
    return Value();
  });
  struct Position {
    const char* name;
    void (*fn)(int);
  };
  // Each position routine takes its one numeric argument and returns NIL.
  for (Position p : {Position{"NMDELMENU", NMDELMENU}, Position{"NMDISABLEMENU", NMDISABLEMENU},
                     Position{"NMENABLEMENU", NMENABLEMENU}, Position{"NMADISABLEMENU", NMADISABLEMENU},
                     Position{"NMAENABLEMENU", NMAENABLEMENU}}) {
    auto fn = p.fn;
    r::define(p.name, [fn](xb::Args a) {
      fn(xb::int_arg(a, 0));
      return Value();
    });
  }
  r::define("MTEWIDENGR", [](xb::Args a) {
    // Argument 12 chooses the F-Spec submenu and defaults to true.
    MTEWIDENGR(RegisterSpec::from_args(a), xb::bool_arg(a, 12, true));
    return Value();
  });
  r::define("MTAEWIDENGR", [](xb::Args a) {
    MTAEWIDENGR(RegisterSpec::from_args(a), xb::bool_arg(a, 12, true));
    return Value();
  });
  r::define("MTNFORM", [](xb::Args a) {
    // Only an explicit logical false in argument 24 turns the F-Spec list off; NIL or any other
    // value keeps it on.
    return Value(MTNFORM(form::FormSpec::from_args(a), !(arg(a, 24).is_bool() && !arg(a, 24).boolean())));
  });
  r::define("MTANFORM", [](xb::Args a) {
    return Value(MTANFORM(form::FormSpec::from_args(a), !(arg(a, 24).is_bool() && !arg(a, 24).boolean())));
  });
  r::define("MTEWGRDO", [](xb::Args a) { return Value(MTEWGRDO(arg(a, 0))); });
}

}  // namespace reg
