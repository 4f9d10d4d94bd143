// Registers and forms with a menu bar ("Ewidencje wielowątkowe", the
// station option that sets FLAGMTEWID): the commands of a register are the
// items of a menu bar on its menu line, each with its letter keys, instead
// of the command line.
//
// BJytMenu is the bar the registers build (SETMENU): the console's menu bar
// (console/widgets/menu_bar.h) plus one hot-key entry per item {hot keys,
// action, enabled}.  An enabled item's keys are bound in the console's key
// bindings to its action (a pull-down binds the keys of its own items); a
// disabled item's keys are not.  Captions are CP852 text throughout: they
// are compared as stored and drawn as they are.
//
// The registers: MTEWIDENGR (the record register) and MTNFORM (the form)
// poll the keyboard until Esc; F10, Alt with an item's letter or a click on
// the bar open the bar, a chosen item runs its action, a bound key runs its
// callback with the register keys and the bar's keys unbound around it.
// Whatever way a register ends (Esc, an error inside an action, the exit
// operation), every key binding is as before it started.
//
// The switching layer: MTAEWIDENGR, MTANFORM and MTEWGRDO run the menu-bar
// variant when FLAGMTEWID is true and the plain one otherwise;
// NMADISABLEMENU/NMAENABLEMENU act on whichever command bar is in use.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/widgets/menu_bar.h"
#include "registers/form_engine.h"
#include "registers/record_register.h"
#include "xbase/value.h"

namespace reg {

class BJytMenu final : public xb::Object {
 public:
  std::string class_name() const override { return "BJYTMENU"; }
  struct HotKeys {
    std::vector<int> keys;
    xb::Value action;  // a callback, or the submenu (a BJytMenu object)
    bool enabled = true;
  };

  // Create: empties the hot-key entries; answers this.
  BJytMenu& Create(const std::string& caption);
  bool created() const { return created_; }
  // AddItem: a callback or a submenu object; `keys` a key code or a list.
  // Answers whether the item was added (then its entry is appended and
  // bound).
  bool AddItem(const std::string& caption, const xb::Value& action, const xb::Value& keys);
  bool DelItem(int n);
  bool EnableItem(int n);
  bool DisableItem(int n);
  // Number of the first item whose caption is exactly `caption`, 0 when none.
  int FindItembyCaption(const std::string& caption) const;
  void SetHotKey(int n);
  void SetHotKeys();
  void UnSetHotKey(int n);
  void UnSetHotKeys();

  int count() const { return bar_->count(); }
  const std::vector<HotKeys>& hot_keys() const { return hot_; }
  con::MenuBar& bar() { return *bar_; }
  // The action of the command `id` (in this bar or a submenu), NIL when none.
  xb::Value action_of(int id) const;
  bool item_enabled(int n) const;
  std::string caption(int n) const;

 private:
  std::shared_ptr<con::MenuBar> bar_ = std::make_shared<con::MenuBar>();
  std::vector<HotKeys> hot_;
  bool created_ = false;
  // The blocks bound for each entry, so that only our own bindings go.
  std::vector<std::vector<std::pair<int, xb::BlockPtr>>> bound_;
};

// A BJytMenu inside a value (nullptr when it holds none).
std::shared_ptr<BJytMenu> menu_of(const xb::Value& v);

// SETMENU: items {caption, hot keys, action, rights level[, condition]};
// an item whose level USER_RIGHT does not grant or whose condition is
// false is disabled.  An empty list: "Błędne parametry." and NIL.
xb::Value SETMENU(const xb::Value& items);
// SETEWIDMENUBAR / the current bar of the "NM" routines.
void SETEWIDMENUBAR(const xb::Value& bar);
std::shared_ptr<BJytMenu> current_menu_bar();
// ACTIVATEMENU: runs the action of the item chosen last on the bar.
void ACTIVATEMENU(const xb::Value& bar);

// REDACTHOTACT: one item per hot key and per action of the dictionaries:
// {label + TAB + " [" + key name + "]" (actions: "] "), key, action,
// level, condition}.
void REDACTHOTACT(xb::Value& hot, xb::Value& actions);
// REMOVEDOT: the text without surrounding blanks and trailing full stops.
std::string REMOVEDOT(const std::string& text);

// The "NM" routines: position 1..count whose item still has the caption of
// the register command at that position; anything else changes nothing.
void NMDELMENU(int position);
void NMDISABLEMENU(int position);
void NMENABLEMENU(int position);
void NMADISABLEMENU(int position);
void NMAENABLEMENU(int position);

// The registers.
void MTEWIDENGR(const RegisterSpec& spec, bool fspec_list = true);
void MTAEWIDENGR(const RegisterSpec& spec, bool fspec_list = true);
bool MTNFORM(const form::FormSpec& spec, bool fspec_list = true);
bool MTANFORM(const form::FormSpec& spec, bool fspec_list = true);
bool MTEWGRDO(const xb::Value& key);
// FLAGMTEWID: whether registers run with a menu bar.
bool multi_window();

void register_menu_bar();

}  // namespace reg
