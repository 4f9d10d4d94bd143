/*
 * Makes the frame's value services callable by name from expression texts and named routines. Each
 * lambda turns the loose argument list into typed arguments and wraps the answer back into a
 * Value. Where an argument is passed by reference, the lambda writes the changed value back
 * through set_ref after the call. register_frame_values is the single entry point: it runs the
 * local groups and the registration functions of other frame areas in one fixed sequence.
 */
#include "frame/register_values.h"

#include <cmath>

#include "frame/amounts.h"
#include "frame/calendar.h"
#include "frame/cpxchange.h"
#include "frame/dict.h"
#include "frame/duplicate_columns.h"
#include "frame/error_texts.h"
#include "frame/expr_services.h"
#include "frame/mem_file.h"
#include "frame/module_identity.h"
#include "frame/module_services.h"
#include "frame/param_store.h"
#include "frame/path_services.h"
#include "frame/registry_services.h"
#include "frame/system_services.h"
#include "frame/text_files.h"
#include "frame/trace_store.h"
#include "frame/type_tests.h"
#include "frame/typed_file.h"
#include "frame/typed_text.h"
#include "xbase/args.h"
#include "xbase/routines.h"

namespace frame {
namespace {

using xb::Args;
using xb::arg;
using xb::int_arg;
using xb::set_ref;
using xb::str_arg;
using xb::Value;

// Small wrappers so the many boolean and integer answers below become Values in one step.
Value logical(bool b) { return Value(b); }
Value number(int64_t n) { return Value(static_cast<long long>(n)); }

void define(const char* name, xb::RoutineFn fn) { xb::routines::define(name, std::move(fn)); }

void register_typed_text() {
  define("A2S", [](Args a) { return Value(A2S(arg(a, 0), arg(a, 1))); });
  // A non-string first argument answers an empty Value and leaves the argument alone. Otherwise
  // s2a_consume takes its part from the front of a copy of the text, and the shortened rest is
  // written back into argument 0, so a caller can repeat S2A on the same variable.
  define("S2A", [](Args a) {
    if (!arg(a, 0).is_str()) return Value();
    std::string text = arg(a, 0).str();
    Value v = s2a_consume(text, arg(a, 1));
    set_ref(a, 0, Value(std::move(text)));
    return v;
  });
  define("A2F", [](Args a) { return Value(A2F(int_arg(a, 0, -1), arg(a, 1), arg(a, 2))); });
  // The value read is written into argument 1 whatever F2A answers, and the integer error code is
  // the routine's answer.
  define("F2A", [](Args a) {
    Value v;
    int err = F2A(int_arg(a, 0, -1), v, arg(a, 2));
    set_ref(a, 1, std::move(v));
    return Value(err);
  });
  define("WRITEARRAY", [](Args a) { return logical(WRITEARRAY(str_arg(a, 0), arg(a, 1))); });
  // READARRAY receives the caller's current argument 1 as its starting value, and the result is
  // written back even when it answers false.
  define("READARRAY", [](Args a) {
    Value v = arg(a, 1);
    bool ok = READARRAY(str_arg(a, 0), v, arg(a, 2));
    set_ref(a, 1, std::move(v));
    return logical(ok);
  });
}

void register_dictionary() {
  define("DICTNEW", [](Args) { return DICTNEW(); });
  define("DICTKEY", [](Args a) { return DICTKEY(arg(a, 0)); });
  define("DICTVALUE", [](Args a) { return DICTVALUE(arg(a, 0)); });
  define("DICTPUT", [](Args a) { return DICTPUT(arg(a, 0), arg(a, 1), arg(a, 2)); });
  define("DICTPUTPAIR", [](Args a) { return DICTPUTPAIR(arg(a, 0), arg(a, 1)); });
  define("DICTSCAN", [](Args a) { return DICTSCAN(arg(a, 0), arg(a, 1)); });
  define("DICTSCANKEY", [](Args a) { return DICTSCANKEY(arg(a, 0), arg(a, 1)); });
  define("DICTCHANGE",
         [](Args a) { return DICTCHANGE(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3)); });
  define("DICTREMOVE", [](Args a) { return DICTREMOVE(arg(a, 0), arg(a, 1)); });
  define("DICTEVAL", [](Args a) { return DICTEVAL(arg(a, 0), arg(a, 1)); });
  define("DICTWRITE", [](Args a) { return logical(DICTWRITE(str_arg(a, 0), arg(a, 1))); });
  // The same by-reference pattern as READARRAY: the caller's dictionary is passed in and whatever
  // DICTREAD leaves in it is written back.
  define("DICTREAD", [](Args a) {
    Value d = arg(a, 1);
    bool ok = DICTREAD(str_arg(a, 0), d);
    set_ref(a, 1, std::move(d));
    return logical(ok);
  });
}

void register_mem_files() {
  define("VARSAVE", [](Args a) {
    // A mask that is not a string, including one that was not given, becomes "*".
    std::string mask = arg(a, 1).is_str() ? arg(a, 1).str() : std::string("*");
    return logical(VARSAVE(str_arg(a, 0), mask));
  });
  // ZAPRZ is only declared here as a hook, so callers can reach the name; no body is given in this
  // file.
  xb::routines::define_hook("ZAPRZ");
}

void register_type_tests() {
  define("ISCHAR", [](Args a) { return logical(ISCHAR(arg(a, 0))); });
  define("ISNUM", [](Args a) { return logical(ISNUM(arg(a, 0))); });
  define("ISDATE", [](Args a) { return logical(ISDATE(arg(a, 0))); });
  define("ISARRAY", [](Args a) { return logical(ISARRAY(arg(a, 0))); });
  define("ISOBJECT", [](Args a) { return logical(ISOBJECT(arg(a, 0))); });
  define("ISBLOCK", [](Args a) { return logical(ISBLOCK(arg(a, 0))); });
  define("ISLOGIC", [](Args a) { return logical(ISLOGIC(arg(a, 0))); });
  define("ISUNDEFINED", [](Args a) { return logical(ISUNDEFINED(arg(a, 0))); });
  define("ISNIL", [](Args a) { return logical(ISNIL(arg(a, 0))); });
  define("ISGET", [](Args a) { return logical(ISGET(arg(a, 0))); });
}

void register_bit_sets() {
  define("BNEW", [](Args) { return number(BNEW()); });
  define("BON", [](Args a) { return number(BON(bits_of(arg(a, 0)), bits_of(arg(a, 1)))); });
  define("BOFF", [](Args a) { return number(BOFF(bits_of(arg(a, 0)), bits_of(arg(a, 1)))); });
  define("BISON", [](Args a) { return logical(BISON(bits_of(arg(a, 0)), bits_of(arg(a, 1)))); });
  define("BB2S", [](Args a) { return Value(BB2S(bits_of(arg(a, 0)))); });
  define("BS2B", [](Args a) { return number(BS2B(str_arg(a, 0))); });
}

void register_amounts() {
  define("XROUND", [](Args a) { return XROUND(arg(a, 0).num_or(), int_arg(a, 1)); });
  // The number of decimal places for EQ, GT and GE is the third argument when it is numeric,
  // otherwise 2; for example EQ(a, b) and EQ(a, b, "x") both compare at 2 places.
  auto places = [](Args a) { return arg(a, 2).is_num() ? int_arg(a, 2) : 2; };
  define("EQ", [=](Args a) { return logical(EQ(arg(a, 0).num_or(), arg(a, 1).num_or(), places(a))); });
  define("GT", [=](Args a) { return logical(GT(arg(a, 0).num_or(), arg(a, 1).num_or(), places(a))); });
  define("GE", [=](Args a) { return logical(GE(arg(a, 0).num_or(), arg(a, 1).num_or(), places(a))); });
}

void register_others() {
  define("XTYPE", [](Args a) {
    // XTYPE answers one character, which becomes a one-character string; a second argument that is
    // not logical counts as false.
    return Value(std::string(1, XTYPE(arg(a, 0), arg(a, 1).bool_or(false))));
  });
  define("BLAD", [](Args) { BLAD(); return Value(); });
  define("CURSOR", [](Args a) {
    // Without a numeric first argument the overload without arguments is called.
    return Value(arg(a, 0).is_num() ? CURSOR(int_arg(a, 0)) : CURSOR());
  });
  define("TRACEINIT", [](Args) { TRACEINIT(); return Value(); });
  define("TRACESET", [](Args a) { TRACESET(arg(a, 0), arg(a, 1)); return Value(); });
  define("TRACEGET", [](Args a) { return TRACEGET(arg(a, 0)); });
  define("TRACEEXIST", [](Args a) { return logical(TRACEEXIST(arg(a, 0))); });
  define("TR35INIT", [](Args) { TR35INIT(); return Value(); });
  define("TR35SET", [](Args a) { return TR35SET(arg(a, 0), arg(a, 1)); });
  define("TR35GET", [](Args a) { return TR35GET(arg(a, 0)); });
  define("TR35EXIST", [](Args a) { return logical(TR35EXIST(arg(a, 0))); });
  define("TR35CLEAR", [](Args a) { return TR35CLEAR(arg(a, 0)); });
  define("TR35SAVE", [](Args) { TR35SAVE(); return Value(); });
}

void register_code_pages() {
  // A non-string first argument is answered unchanged, and argument 3 still receives 0 because
  // `added` keeps its start value.
  define("CPXCHANGE", [](Args a) {
    long added = 0;
    Value out = arg(a, 0).is_str()
                    ? Value(CPXCHANGE(arg(a, 0).str(), int_arg(a, 1), int_arg(a, 2), &added))
                    : arg(a, 0);
    set_ref(a, 3, Value(added));
    return out;
  });
  // Follows the pattern of CPXCHANGE: non-strings pass through, and the count of removed
  // characters, 0 for them, goes into argument 3.
  define("CPSTRIPCTRL", [](Args a) {
    long removed = 0;
    Value out = arg(a, 0).is_str() ? Value(CPSTRIPCTRL(arg(a, 0).str(), arg(a, 1).bool_or(false),
                                                       arg(a, 2).bool_or(false), &removed))
                                   : arg(a, 0);
    set_ref(a, 3, Value(removed));
    return out;
  });
}

}  // namespace

// Both groups defined above and registration functions from other frame files run here, each
// exactly once per call.
void register_frame_values() {
  register_module_services();
  register_module_identity();
  register_error_texts();
  register_typed_text();
  register_dictionary();
  register_mem_files();
  register_type_tests();
  register_bit_sets();
  register_amounts();
  register_others();
  register_code_pages();
  register_param_store();
  register_registry_services();
  register_calendar();
  register_path_services();
  register_system_services();
  register_text_files();
  register_duplicate_columns();
}

}  // namespace frame
