/*
 * Keeps two dictionaries, actions and hot keys, each a list of pairs from a key to {action, label,
 * level, condition, text}. Each dictionary's keys are bound on the active console to one shared
 * handler block. Labels are padded with dots to a shared width that only grows. Before a handler
 * runs its entry, it checks the entry's condition and then the user's right to its level.
 */
#include "registers/dictionaries.h"

#include <algorithm>

#include "console/console.h"
#include "frame/dict.h"
#include "registers/key_names.h"
#include "registers/list_context.h"
#include "registers/register_stack.h"
#include "ui/alert.h"
#include "ui/help.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"
#include "xbase/routine_names.h"

namespace reg {

using xb::Value;

namespace {

// A single static instance holds both dictionaries, the width, the register flag and the handlers.
// Each handler block is made once, so unbinding can tell by identity whether a key still points at
// it.
struct State {
  Value actions = frame::DICTNEW();
  Value hot_keys = frame::DICTNEW();
  int width = 0;
  bool open = false;
  xb::BlockPtr action_handler = xb::make_block([](xb::Args a) {
    action_key_handler(a);
    return Value();
  });
  xb::BlockPtr hot_handler = xb::make_block([](xb::Args a) {
    hot_key_handler(a);
    return Value();
  });
};

State& state() {
  static State s;
  return s;
}

con::KeyBindings& bindings() { return con::active_console().bindings(); }

xb::BlockPtr& handler_of(Dict d) { return d == Dict::Actions ? state().action_handler : state().hot_handler; }

// If the dictionary value is no longer an array, it is reset to an empty one, so callers always
// get a list of pairs.
std::vector<Value>& pairs(Dict d) {
  Value& v = dictionary(d);
  if (!v.is_array()) v = frame::DICTNEW();
  return v.items();
}

bool key_code(const Value& k, int* code) {
  if (!k.is_num()) return false;
  *code = int(k.num());
  return true;
}

// Binds or unbinds every key of `d`; unbinding touches only keys still
// bound to this dictionary's handler.
void bind_keys(Dict d, bool bind) {
  if (!con::has_active_console()) return;
  xb::BlockPtr h = handler_of(d);
  for (const Value& p : pairs(d)) {
    int code;
    if (!p.is_array() || p.items().size() < 2 || !key_code(p.items()[0], &code)) continue;
    if (bind) bindings().bind(code, h);
    else if (bindings().find(code) == h) bindings().unbind(code);
  }
}
void unbind_key(Dict d, const Value& key) {
  int code;
  if (!con::has_active_console() || !key_code(key, &code)) return;
  if (bindings().find(code) == handler_of(d)) bindings().unbind(code);
}

std::string dots(int n) { return std::string(size_t(std::max(0, n)), '.'); }

// Pads each string label in both dictionaries up to the new width, e.g. an 8-character label gets
// two more dots when the width grows to 10.
void widen_labels() {
  for (Dict d : {Dict::Actions, Dict::HotKeys})
    for (Value& p : pairs(d)) {
      if (!p.is_array() || p.items().size() < 2 || !p.items()[1].is_array()) continue;
      auto& e = p.items()[1].items();
      if (e.size() >= 2 && e[1].is_str() && int(e[1].str().size()) < state().width)
        e[1] = Value(e[1].str() + dots(state().width - int(e[1].str().size())));
    }
}

Value fill_label(Dict d, const Value& label) {
  // A nil action label becomes a row of dots the width of the labels; any other non-string label
  // is kept as it is.
  if (!label.is_str()) return d == Dict::Actions && label.is_nil() ? Value(dots(state().width)) : label;
  const int len = int(label.str().size());
  if (len > state().width) {
    state().width = len;
    widen_labels();
  }
  return Value(label.str() + dots(state().width - len));
}

xb::BlockPtr always_true() {
  static xb::BlockPtr b = xb::make_block([](xb::Args) { return Value(true); });
  return b;
}

// A missing level defaults to 6, which level_granted accepts without asking; a missing condition
// becomes a block that returns true.
Value make_entry(Dict d, const Value& action, const Value& label, const Value& level, const Value& condition,
                 const Value& text) {
  return Value::array({action, fill_label(d, label), level.is_nil() ? Value(6) : level,
                       condition.is_nil() ? Value(always_true()) : condition, text.is_nil() ? Value("") : text});
}

// The live entry array of `key`, nullptr when absent.
std::vector<Value>* live_entry(Dict d, const Value& key) {
  for (Value& p : pairs(d))
    if (p.is_array() && p.items().size() >= 2 && frame::dict_key_equal(p.items()[0], key) &&
        p.items()[1].is_array())
      return &p.items()[1].items();
  return nullptr;
}

Value label_of(const std::vector<Value>& e) { return e.size() >= 2 && e[1].is_str() ? e[1] : Value(""); }

bool call_condition(const std::vector<Value>& e) {
  // An entry without a condition block counts as allowed; a block whose result is not logical
  // counts as refused.
  if (e.size() < 4 || !e[3].is_block()) return true;
  return e[3].block()->call({}).bool_or(false);
}

}  // namespace

Value& dictionary(Dict d) { return d == Dict::Actions ? state().actions : state().hot_keys; }
int label_width() { return state().width; }
void set_label_width(int w) { state().width = std::max(0, w); }

Value dict_add(Dict d, const Value& key, const Value& action, const Value& label, const Value& level,
               const Value& condition, const Value& text) {
  Value r = frame::DICTPUT(dictionary(d), key, make_entry(d, action, label, level, condition, text));
  return r;
}

Value dict_change(Dict d, const Value& old_key, const Value& new_key, const Value& action, const Value& label,
                  const Value& level, const Value& text) {
  std::vector<Value>* old = live_entry(d, old_key);
  if (!old) return Value();
  const Value old_label = label_of(*old);
  // The old condition block is carried over, since no new one is given; the old key is unbound,
  // and the new key is not bound here.
  const Value condition = old->size() >= 4 ? (*old)[3] : Value();
  unbind_key(d, old_key);
  frame::DICTCHANGE(dictionary(d), old_key, new_key, make_entry(d, action, label, level, condition, text));
  return old_label;
}

Value dict_delete(Dict d, const Value& key) {
  std::vector<Value>* e = live_entry(d, key);
  if (!e) return Value();
  const Value label = label_of(*e);
  unbind_key(d, key);
  frame::DICTREMOVE(dictionary(d), key);
  return label;
}

void dict_clear(Dict d) {
  // Keys are unbound before the dictionary is dropped, while their codes are still there to read.
  bind_keys(d, false);
  dictionary(d) = frame::DICTNEW();
}

void EWGRCLEAR() {
  dict_clear(Dict::Actions);
  dict_clear(Dict::HotKeys);
}

void dict_set(Dict d, const Value& dict) {
  dict_clear(d);
  if (dict.is_array()) dictionary(d) = dict.deep_copy();
  // Hot keys are bound at once, but actions only while a register is open (see EGKEYSET).
  if (d == Dict::HotKeys) HKKEYSET();
  else EGKEYSET();
}

Value dict_entry(Dict d, const Value& key) { return frame::DICTSCAN(dictionary(d), key); }

Value dict_element(Dict d, const Value& key, int element) {
  std::vector<Value>* e = live_entry(d, key);
  if (!e || element < 1 || size_t(element) > e->size()) return Value();
  if (element == 2) return label_of(*e);
  return (*e)[size_t(element - 1)];
}

bool dict_condition(Dict d, const Value& key) {
  std::vector<Value>* e = live_entry(d, key);
  return e && call_condition(*e);
}

void GETHOTACT(Value& hot, Value& actions) {
  if (!hot.is_array()) hot = Value::array();
  if (!actions.is_array()) actions = Value::array();
  // Hot keys are listed before actions.
  for (auto [d, out] : {std::pair{Dict::HotKeys, &hot}, std::pair{Dict::Actions, &actions}})
    for (const Value& p : pairs(d)) {
      if (!p.is_array() || p.items().size() < 2 || !p.items()[1].is_array()) continue;
      const auto& e = p.items()[1].items();
      const std::string label = label_of(e).str() + " (" + FKEYDESC(p.items()[0]) + ")";
      out->items().push_back(Value::array({Value(label), p.items()[0], e.size() > 0 ? e[0] : Value(),
                                           e.size() > 2 ? e[2] : Value(), e.size() > 3 ? e[3] : Value()}));
    }
}

std::string EWGRDESCRIPT(const std::string& id) {
  const std::string rule = std::string(76, '\xC4') + ";";  // ─
  std::string text = "Klawisze funkcyjne;" + rule;
  std::vector<int> seen;
  bool first = true;
  for (Dict d : {Dict::HotKeys, Dict::Actions}) {
    if (!first) text += rule;
    first = false;
    for (const Value& p : pairs(d)) {
      int code;
      if (!p.is_array() || p.items().size() < 2 || !key_code(p.items()[0], &code) || !p.items()[1].is_array())
        continue;
      const auto& e = p.items()[1].items();
      // A key found in both dictionaries is shown once, with its hot-key label, because hot keys
      // are scanned first.
      if (e.size() < 2 || !e[1].is_str() || std::find(seen.begin(), seen.end(), code) != seen.end()) continue;
      seen.push_back(code);
      std::string name = FKEYDESC(code);
      // Key names are padded to at least 10 columns so the labels line up; longer names stay
      // whole.
      name.resize(std::max<size_t>(name.size(), 10), ' ');
      text += name + e[1].str() + ";";
    }
  }
  // Each ';' becomes a CRLF, including a ';' inside a label.
  std::replace(text.begin(), text.end(), ';', '\r');
  std::string out;
  for (char ch : text) out += ch == '\r' ? std::string("\r\n") : std::string(1, ch);
  ui::HLPPUT(Value(id), Value(out));
  return out;
}

bool level_granted(const Value& level) {
  // Level 6 is granted without asking; the USER_RIGHT routine decides every other level,
  // non-numeric ones too.
  if (level.is_num() && level.num() == 6) return true;
  std::vector<Value> args = {level};
  return xb::routines::call(xb::rn::USER_RIGHT, xb::Args(args.data(), args.size())).bool_or(false);
}

bool CONDRIGHT(const Value& key, Dict d) {
  std::vector<Value>* e = live_entry(d, key);
  if (!e) {
    ui::alert(xb::pl("Błędny opis ewidencji/funkcji"));
    return false;
  }
  if (!call_condition(*e)) return false;
  // The condition is checked before the rights: a false condition refuses without a word, while a
  // missing entry or a missing right shows an alert.
  if (level_granted(e->size() > 2 ? (*e)[2] : Value(6))) return true;
  ui::alert(xb::pl("Brak uprawnień do wykonania funkcji"));
  return false;
}

void OFF_MODI(const Value& level, const Value& positions) {
  // Only a numeric level the user lacks has any effect: each valid 1-based position in the list's
  // AM_K array is set to 0, and positions that are out of range or not numbers are skipped.
  if (!level.is_num() || level_granted(level) || !positions.is_array()) return;
  ListContext* c = ListContext::current();
  if (!c) return;
  Value& labels = c->ref(Var::AM_K);
  if (!labels.is_array()) return;
  for (const Value& p : positions.items())
    if (p.is_num() && p.num() >= 1 && size_t(p.num()) <= labels.items().size())
      labels.items()[size_t(p.num()) - 1] = Value(0);
}

bool register_open() { return state().open; }
void set_register_open(bool open) { state().open = open; }

// Action keys change only while a register is open; HKKEYSET binds hot keys whether or not one is.
void EGKEYSET() {
  if (register_open()) bind_keys(Dict::Actions, true);
}
void EGKEYUNSET() {
  if (register_open()) bind_keys(Dict::Actions, false);
}
void HKKEYSET() { bind_keys(Dict::HotKeys, true); }
void HKKEYUNSET() {
  if (register_open()) bind_keys(Dict::HotKeys, false);
}

void SET_T() {
  // With no register open, SET_T and UNSET_T call LOCALSET and LOCALUNSET instead.
  if (!register_open()) {
    xb::routines::call(xb::rn::LOCALSET);
    return;
  }
  EGKEYSET();
  HKKEYSET();
}
void UNSET_T() {
  if (!register_open()) {
    xb::routines::call(xb::rn::LOCALUNSET);
    return;
  }
  EGKEYUNSET();
  HKKEYUNSET();
}

void action_key_handler(xb::Args a) {
  const int key = con::active_console().last_key();
  // The key is recorded before the check and set back to 0 if the check refuses.
  set_key_to_open(key);
  if (!CONDRIGHT(Value(key), Dict::Actions)) {
    set_key_to_open(0);
    return;
  }
  F_TOEWID();
  ENDEWID(9, true);
  ListContext* c = ListContext::current();
  // When there is an argument and a list is current, the first argument gets the list's MW_K
  // value; pending keys are cleared outside form mode.
  if (!a.empty() && c) a[0] = c->get(Var::MW_K);
  if (!form_mode()) con::active_console().clear_keys();
  leave_for_requested_register();
}

void hot_key_handler(xb::Args) {
  const Value key(con::active_console().last_key());
  std::vector<Value>* e = live_entry(Dict::HotKeys, key);
  // CONDRIGHT raises its own alert when the key has no entry; an entry with no elements runs
  // nothing.
  if (!CONDRIGHT(key, Dict::HotKeys) || !e || e->empty()) return;
  const Value action = (*e)[0];
  run_hot_key_action(action);
}

}  // namespace reg
