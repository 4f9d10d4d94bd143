/*
 * Binds the register framework's routines to the names the application calls them by. Each lambda
 * turns the xBase argument list into a typed call and turns the result back into a Value.
 * Arguments passed by reference are copied out, changed by the call and written back with set_ref.
 * The dictionary routines are defined twice, once for actions and once for hot keys, by looping
 * over name prefixes. The list routines act on ListContext::current() and do nothing without one.
 */
#include "registers/register_registers.h"

#include "console/console.h"
#include "registers/area_snapshot.h"
#include "registers/dictionaries.h"
#include "registers/form_engine.h"
#include "registers/form_parts.h"
#include "registers/key_names.h"
#include "registers/list_context.h"
#include "registers/list_engine.h"
#include "registers/menu_bar.h"
#include "registers/register_windows.h"
#include "registers/lookup_list.h"
#include "registers/record_register.h"
#include "registers/register_stack.h"
#include "xbase/args.h"
#include "xbase/routines.h"

namespace reg {
namespace {

using xb::Args;
using xb::arg;
using xb::int_arg;
using xb::Value;

// A missing or non-logical argument becomes nullopt, which SETNFORM reads as only answering the
// current value.
std::optional<bool> opt_bool(Args a, size_t i) {
  return arg(a, i).is_bool() ? std::optional<bool>(arg(a, i).boolean()) : std::nullopt;
}

void define_dictionaries() {
  namespace r = xb::routines;
  // Each pass defines the same routines under one prefix. EWGRADD works on the action dictionary
  // and HKEYADD on the hot-key one; the clearing routine has an "A" in front, as in AEWGRDEL.
  for (auto [prefix, d] : {std::pair{"EWGR", Dict::Actions}, std::pair{"HKEY", Dict::HotKeys}}) {
    const std::string p = prefix;
    r::define(p + "ADD", [d](Args a) {
      return dict_add(d, arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3), arg(a, 4), arg(a, 5));
    });
    r::define(p + "CHANGE", [d](Args a) {
      return dict_change(d, arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3), arg(a, 4), arg(a, 5));
    });
    r::define(p + "DEL", [d](Args a) { return dict_delete(d, arg(a, 0)); });
    r::define("A" + p + "DEL", [d](Args) {
      dict_clear(d);
      return Value();
    });
    // GET answers dictionary(d) as it is, without the deep copy that GETACTIONS and GETHOTKEYS
    // make.
    r::define(p + "GET", [d](Args) { return dictionary(d); });
    r::define(p + "SET", [d](Args a) {
      dict_set(d, arg(a, 0));
      return Value();
    });
  }
  r::define("EWGRCLEAR", [](Args) {
    EWGRCLEAR();
    return Value();
  });
  r::define("GETACTIONS", [](Args) { return dictionary(Dict::Actions).deep_copy(); });
  r::define("GETHOTKEYS", [](Args) { return dictionary(Dict::HotKeys).deep_copy(); });
  r::define("GETEWID", [](Args a) { return dict_entry(Dict::Actions, arg(a, 0)); });
  r::define("GETFUNC", [](Args a) { return dict_entry(Dict::HotKeys, arg(a, 0)); });
  for (auto [suffix, d] : {std::pair{"EWID", Dict::Actions}, std::pair{"FUNC", Dict::HotKeys}}) {
    const std::string s = suffix;
    // GETACTION*, GETLABEL* and GETCOND* read elements 1, 2 and 4 of the key's entry through
    // dict_element.
    r::define("GETACTION" + s, [d](Args a) { return dict_element(d, arg(a, 0), 1); });
    r::define("GETLABEL" + s, [d](Args a) { return dict_element(d, arg(a, 0), 2); });
    r::define("GETCOND" + s, [d](Args a) { return dict_element(d, arg(a, 0), 4); });
    r::define("EVALCOND" + s, [d](Args a) { return Value(dict_condition(d, arg(a, 0))); });
  }
  // Both arguments are by reference: GETHOTACT fills the copies, and they are written back into
  // the caller's variables.
  r::define("GETHOTACT", [](Args a) {
    Value hot = arg(a, 0), act = arg(a, 1);
    GETHOTACT(hot, act);
    xb::set_ref(a, 0, hot);
    xb::set_ref(a, 1, act);
    return Value();
  });
  r::define("EWGRDESCRIPT", [](Args a) {
    // Without a string name, the description "KLAWISZEFUNKCYJNE" is used.
    EWGRDESCRIPT(arg(a, 0).is_str() ? arg(a, 0).str() : std::string("KLAWISZEFUNKCYJNE"));
    return Value();
  });
  r::define("CONDRIGHT", [](Args a) {
    // The dictionary argument: the hot-key dictionary itself, else actions.
    const Value& d = arg(a, 1);
    // The test compares the array storage itself, not its content. Only the hot-key dictionary's
    // own array selects HotKeys; an equal copy, nil or any other value is checked against actions.
    const bool hot = d.is_array() && dictionary(Dict::HotKeys).is_array() && d.arr() == dictionary(Dict::HotKeys).arr();
    return Value(CONDRIGHT(arg(a, 0), hot ? Dict::HotKeys : Dict::Actions));
  });
  r::define("OFF_MODI", [](Args a) {
    OFF_MODI(arg(a, 0), arg(a, 1));
    return Value();
  });
  struct Binder {
    const char* name;
    void (*fn)();
  };
  // Each parameterless binder is wrapped the same way, and the lambda captures only the function
  // pointer.
  for (Binder b : {Binder{"EGKEYSET", EGKEYSET}, Binder{"EGKEYUNSET", EGKEYUNSET}, Binder{"HKKEYSET", HKKEYSET},
                   Binder{"HKKEYUNSET", HKKEYUNSET}, Binder{"SET_T", SET_T}, Binder{"UNSET_T", UNSET_T}}) {
    auto fn = b.fn;
    r::define(b.name, [fn](Args) {
      fn();
      return Value();
    });
  }
  r::define("FKEYDESC", [](Args a) { return Value(FKEYDESC(arg(a, 0))); });
  // The key name is by reference. It starts as the second argument's string, and whatever
  // KEYMORECNV leaves in it is written back.
  r::define("KEYMORECNV", [](Args a) {
    std::string name = arg(a, 1).str_or();
    const bool r = KEYMORECNV(int_arg(a, 0), name);
    xb::set_ref(a, 1, Value(name));
    return Value(r);
  });
  // The area snapshot crosses the routine boundary as a Value: SS_AREA packs it and SR_AREA
  // unpacks the same form.
  r::define("SS_AREA", [](Args) { return snapshot_value(SS_AREA()); });
  r::define("SR_AREA", [](Args a) {
    SR_AREA(snapshot_from(arg(a, 0)));
    return Value();
  });
}

void define_stack() {
  namespace r = xb::routines;
  r::define("EWGRDO", [](Args a) { return Value(EWGRDO(arg(a, 0), xb::bool_arg(a, 1))); });
  // ENDEWID's save flag defaults to true when it is not passed.
  r::define("ENDEWID", [](Args a) { return Value(ENDEWID(int_arg(a, 0), xb::bool_arg(a, 1, true))); });
  r::define("STARTGREWID", [](Args) {
    STARTGREWID();
    return Value();
  });
  r::define("POZYCJA", [](Args) { return Value(POZYCJA()); });
  // F_POZYCJA's lines per record defaults to 1.
  r::define("F_POZYCJA", [](Args a) { return Value(F_POZYCJA(int_arg(a, 0), int_arg(a, 1), int_arg(a, 2, 1))); });
  r::define("F_PSETIMAGE", [](Args) { return Value(F_PSETIMAGE()); });
  r::define("F_PGETIMAGE", [](Args a) {
    Value focus = arg(a, 0);
    const bool r = F_PGETIMAGE(&focus);
    xb::set_ref(a, 0, focus);
    return Value(r);
  });
  r::define("F_NGETIMAGE", [](Args) { return Value(F_NGETIMAGE()); });
  // EWGRPROLOG is the same call as F_NGETIMAGE: it goes back to the saved header order and record.
  r::define("EWGRPROLOG", [](Args) { return Value(F_NGETIMAGE()); });
  r::define("F_NSETIMAGEEPILOG", [](Args) { return Value(F_NSETIMAGEEPILOG()); });
  r::define("EWGREPILOG", [](Args) { return Value(EWGREPILOG()); });
  r::define("SETIMAGE", [](Args a) { return SETIMAGE(arg(a, 0)); });
  r::define("ISACTIV", [](Args a) { return Value(ISACTIV(int_arg(a, 0))); });
  r::define("ISONTOP", [](Args a) { return Value(ISONTOP(int_arg(a, 0))); });
  r::define("NATOP", [](Args a) {
    NATOP(int_arg(a, 0));
    return Value();
  });
  r::define("ZABIJ_EWID", [](Args a) {
    ZABIJ_EWID(int_arg(a, 0));
    return Value();
  });
  r::define("CLEARPOWROT", [](Args) {
    CLEARPOWROT();
    return Value();
  });
  r::define("INITACTPOWROT", [](Args a) {
    INITACTPOWROT(int_arg(a, 0), int_arg(a, 1));
    return Value();
  });
  r::define("DELPOWROT", [](Args a) {
    DELPOWROT(int_arg(a, 0));
    return Value();
  });
  r::define("SCANPOWROT", [](Args a) { return Value(SCANPOWROT(int_arg(a, 0))); });
  r::define("EWGRAKTY", [](Args) {
    std::optional<int> k = EWGRAKTY();
    // When no register was chosen, the answer is nil rather than 0.
    return k ? Value(*k) : Value();
  });
  r::define("EWGRMACTIONS", [](Args) { return Value(EWGRMACTIONS()); });
  r::define("F_TOEWID", [](Args) {
    F_TOEWID();
    return Value();
  });
  r::define("SETNFORM", [](Args a) { return Value(SETNFORM(opt_bool(a, 0))); });
  // SETEXIT(code): the previous code; a code outside 0-3 (or not a
  // number) is refused with "Błędny parametr" and answers false.
  r::define("SETEXIT", [](Args a) {
    // A nil code only reads the previous exit code. Any other value goes through
    // form::SETEXIT_checked, which hands back the previous code when it accepts the new one.
    if (arg(a, 0).is_nil()) return Value(SETEXIT(std::nullopt));
    int previous = 0;
    if (!form::SETEXIT_checked(arg(a, 0), &previous)) return Value(false);
    return Value(previous);
  });
}

// The list routines work on the running register or look-up list; without
// one they do nothing.
void define_list() {
  namespace r = xb::routines;
  struct Mover {
    const char* name;
    const char* alias;
    void (*fn)(ListContext&);
  };
  for (Mover m : {Mover{"LUP", "KY5", LUP}, Mover{"LDOWN", "KY24", LDOWN}, Mover{"LPGUP", "KY18", LPGUP},
                  Mover{"LPGDN", "KY3", LPGDN}, Mover{"LHOME", "KY1", LHOME}, Mover{"LEND", "KY6", LEND},
                  Mover{"ZAPL_REK", nullptr, ZAPL_REK}, Mover{"ZGAS_REK", nullptr, ZGAS_REK}}) {
    auto fn = m.fn;
    auto body = [fn](Args) {
      if (ListContext* c = ListContext::current()) fn(*c);
      return Value();
    };
    r::define(m.name, body);
    // An alias gets the same body, so LUP and KY5 behave identically.
    if (m.alias) r::define(m.alias, body);
  }
  r::define("ISE_F", [](Args) {
    ListContext* c = ListContext::current();
    return Value(c && ISE_F(*c));
  });
  r::define("ISINSCOPE", [](Args a) {
    ListContext* c = ListContext::current();
    return Value(c && ISINSCOPE(*c, arg(a, 0)));
  });
  r::define("SCOPEHOME", [](Args a) {
    if (ListContext* c = ListContext::current()) SCOPEHOME(*c, arg(a, 0));
    return Value();
  });
  r::define("WYSCAL", [](Args a) {
    if (ListContext* c = ListContext::current()) WYSCAL(*c, int_arg(a, 0), int_arg(a, 1), int_arg(a, 2));
    return Value();
  });
  r::define("WYSW_STR", [](Args a) {
    // A negative record number is clamped to 0 before the unsigned conversion.
    if (ListContext* c = ListContext::current()) WYSW_STR(*c, uint32_t(std::max(0, int_arg(a, 0))));
    return Value();
  });
  r::define("CONTROL", [](Args a) {
    ListContext* c = ListContext::current();
    // Without a running list CONTROL answers nil, while the logical tests nearby answer false.
    return c ? CONTROL(*c, int_arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3)) : Value();
  });
  r::define("MOUSEINLIST", [](Args a) { return Value(MOUSEINLIST(arg(a, 0), int_arg(a, 1), int_arg(a, 2))); });
  r::define("HITTEST", [](Args a) {
    return Value(HITTEST(arg(a, 0), int_arg(a, 1), int_arg(a, 2), int_arg(a, 3), int_arg(a, 4, 1)));
  });
  r::define("MOUSEINDOWN", [](Args a) {
    ListContext* c = ListContext::current();
    return Value(c && MOUSEINDOWN(*c, int_arg(a, 0), int_arg(a, 1), arg(a, 2)));
  });
  r::define("MOUSEINUP", [](Args a) {
    ListContext* c = ListContext::current();
    return Value(c && MOUSEINUP(*c, int_arg(a, 0), int_arg(a, 1), arg(a, 2)));
  });
  r::define("MOUSEINESC", [](Args a) { return Value(MOUSEINESC(int_arg(a, 0), int_arg(a, 1))); });
  r::define("MW_LINIA", [](Args a) {
    // MW_LINIA and SETCONJ set a value when given an argument of the right type and otherwise only
    // read it: MW_LINIA(5) sets the menu row, MW_LINIA() answers it.
    return Value(arg(a, 0).is_num() ? set_menu_row(int(arg(a, 0).num())) : menu_row());
  });
  r::define("SETCONJ", [](Args a) {
    return Value(arg(a, 0).is_bool() ? set_conj_default(arg(a, 0).boolean()) : conj_default());
  });
}

}  // namespace

void register_registers() {
  // The framework's own groups are defined first, then each register module defines its routines
  // in turn.
  xb::routines::register_once([] {
    define_dictionaries();
    define_stack();
    define_list();
    register_lookup_list();
    register_record_register();
    form::register_form_engine();
    form::parts::register_form_routines();
    register_menu_bar();
    register_register_windows();
  });
}

}  // namespace reg
