// The two dictionaries of a module's register screens: the action
// dictionary (one entry per register that can be opened, keyed by the key
// that opens it) and the hot-key dictionary (the extra function keys the
// current register offers), with the one label width they share and the
// binding of their keys to the two key handlers.
//
// Both are pair dictionaries (frame/dict.h) of {key code, entry}; an entry
// is the array {action, label, rights level, condition, text}.  Defaults:
// an action's label is as many full stops as the label width, a hot key has
// no label (NIL, read as ""); level 6 (no restriction); a condition that is
// always true; text "".
//
// Label width: 0 at start and after the driver ends.  An entry whose label
// is longer than the width makes that length the width and fills every text
// label of both dictionaries with full stops to it; a shorter label is
// filled to the width.
//
// Binding: the action keys are bound to the action-key handler and the hot
// keys to the hot-key handler in the console's key bindings.  Action keys
// (and the unbinding of hot keys) only while a register driver runs.  Only
// a key bound to one of the two handlers is ever unbound here, and emptying
// or shrinking a dictionary unbinds the keys it loses.
//
// Module state for the whole run, single-threaded.
#pragma once

#include <string>
#include <vector>

#include "xbase/value.h"

namespace reg {

enum class Dict { Actions, HotKeys };

// The dictionary itself (changes through it are seen here).
xb::Value& dictionary(Dict d);
int label_width();
void set_label_width(int w);

// EWGRADD / HKEYADD: puts the entry; answers the pair it replaced (NIL for a
// new key).  NIL arguments take the defaults.
xb::Value dict_add(Dict d, const xb::Value& key, const xb::Value& action, const xb::Value& label,
                   const xb::Value& level, const xb::Value& condition, const xb::Value& text);
// EWGRCHANGE / HKEYCHANGE: the pair of `old_key` becomes {new_key, entry};
// the entry keeps the old condition.  Answers the old label, NIL when
// `old_key` is absent.
xb::Value dict_change(Dict d, const xb::Value& old_key, const xb::Value& new_key, const xb::Value& action,
                      const xb::Value& label, const xb::Value& level, const xb::Value& text);
// EWGRDEL / HKEYDEL: answers the removed label, NIL when absent.
xb::Value dict_delete(Dict d, const xb::Value& key);
// AEWGRDEL / AHKEYDEL: empties one dictionary (its keys unbound);
// EWGRCLEAR both.
void dict_clear(Dict d);
void EWGRCLEAR();
// EWGRSET / HKEYSET: unbind, empty, install a copy of `dict` (NIL: none),
// bind.
void dict_set(Dict d, const xb::Value& dict);
// A copy of the entry of `key`, NIL when absent (GETEWID / GETFUNC).
xb::Value dict_entry(Dict d, const xb::Value& key);
// Element 1, 2 or 4 of the entry (NIL when absent; a NIL label reads "").
xb::Value dict_element(Dict d, const xb::Value& key, int element);
// EVALCONDEWID / EVALCONDFUNC.
bool dict_condition(Dict d, const xb::Value& key);

// GETHOTACT: appends {label + " (" + key name + ")", key, action, level,
// condition} per entry to each list.
void GETHOTACT(xb::Value& hot, xb::Value& actions);

// EWGRDESCRIPT: the key help text stored under `id` with HLPPUT; answers
// the text.
std::string EWGRDESCRIPT(const std::string& id = "KLAWISZEFUNKCYJNE");

// CONDRIGHT: the entry exists ("Błędny opis ewidencji/funkcji" otherwise),
// its condition holds (silently false otherwise) and the user has its level
// or it is 6 ("Brak uprawnień do wykonania funkcji" otherwise).
bool CONDRIGHT(const xb::Value& key, Dict d);
// Whether an entry's level is granted: 6, or USER_RIGHT(level).
bool level_granted(const xb::Value& level);
// OFF_MODI: with a numeric level the user lacks, blanks (0) the listed
// positions of the running register's command bar (AM_K).
void OFF_MODI(const xb::Value& level, const xb::Value& positions);

// --- binding ---------------------------------------------------------------------
void EGKEYSET();
void EGKEYUNSET();
void HKKEYSET();
void HKKEYUNSET();
// SET_T / UNSET_T: both dictionaries while a register is open, else the
// application hooks LOCALSET / LOCALUNSET.
void SET_T();
void UNSET_T();
// Whether a register driver is running (the action keys are bound only
// then).
bool register_open();
void set_register_open(bool open);

// The handlers themselves (bound blocks call them).  The action-key handler
// answers the menu choice to keep through its first argument.
void action_key_handler(xb::Args a);
void hot_key_handler(xb::Args a);

void register_dictionaries();

}  // namespace reg
