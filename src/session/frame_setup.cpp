/*
 * Prepares a module's run for the rest of the program. SAMBA applies the run settings and global
 * keys on every call, but its full body runs only while the variable S is not yet a text.
 * declare_globals creates S along with the other defaults, so any later call only redraws the
 * header. The first call then loads the parameter store, the password policy, the colours, the
 * module's start hook, the header, the printer, the key macros and the bank dictionary, in that
 * order. A refused printer calls QUITPROGRAM and skips everything after it. USTMEMO and
 * FPRNVIEWPRN are routines reached by keys or by name, and register_frame_setup exposes all three
 * by name.
 */
#include "session/frame_setup.h"

#include <vector>

#include "console/console.h"
#include "console/widgets/get_reader.h"
#include "frame/module_identity.h"
#include "session/call_by_name.h"
#include "frame/param_store.h"
#include "session/passwords.h"
#include "ui/alert.h"
#include "ui/colors.h"
#include "ui/macros.h"
#include "ui/read_modal.h"
#include "ui/screen.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/settings.h"
#include "xbase/routine_names.h"

namespace session {
namespace {

using xb::Args;
using xb::Value;

// The name is made public before the value is assigned, so the value is visible to every routine
// of the run and not only to the caller's frame.
void declare(const char* name, Value v) {
  xb::memvar::make_public(name);
  xb::memvar::assign(name, std::move(v));
}

// A key that calls a routine by name; a missing routine leaves the key
// without effect.
xb::BlockPtr key_calling(xb::RoutineName name, std::vector<Value> args = {}) {
  // The block captures the name and arguments by value, so they outlive this call, and each key
  // press repeats the same call.
  return xb::make_block([name, args](Args) {
    call_if_defined(name, args);
    return Value();
  });
}

// The colour strings of the defaults: foreground/background pairs of the
// standard text, the highlighted text and the entry fields, and the border.
constexpr char kText[] = "7/0", kHigh[] = "7+/0", kFields[] = "0/7", kBorder[] = "0";

// For example, colours(kText, kFields) gives "7/0,0/7,0": the text pair, the field pair, then the
// border.
std::string colours(const char* a, const char* b) { return std::string(a) + "," + b + "," + kBorder; }

Value empty_items(size_t n) { return Value::array_of_size(n); }

// F2-F12: each key types the text its compiled macro gives.
Value macro_keys() { return ui::macro_key_blocks(); }

void declare_globals() {
  // With the constants above, standard is "7/0,0/7,0", high is "7+/0,0/7,0" and inverse swaps the
  // pairs to "0/7,7/0,0".
  const std::string standard = colours(kText, kFields), high = colours(kHigh, kFields),
                    inverse = colours(kFields, kText);
  for (const char* n : {"C_S", "C_R"}) declare(n, Value(standard));
  for (const char* n : {"C_1", "C_R1", "C_K", "C_H"}) declare(n, Value(high));
  for (const char* n : {"C_I", "C_I1", "C_B"}) declare(n, Value(inverse));
  declare("IND", Value("NTX"));
  declare("MEMMEMO", Value(false));
  declare("MAXHASLO", Value(25));
  declare("PRNBELL", Value(1));
  declare("PRNDW", Value("W"));
  declare("PRNELITE", Value("chr(27)+\"M\""));
  declare("PRNKONDE", Value("chr(15)"));
  declare("PRNLW", Value(65));
  declare("PRNNORMA", Value("chr(18)"));
  declare("PRNPAP", Value("C"));
  declare("PRNPRN", Value("LPT1"));
  declare("PRNPRZER", Value(2));
  declare("PRNTF", Value(5));
  declare("PRNTR", Value(5));
  declare("PRNWYS", Value(true));
  declare("DODMOUSEBTN", Value(con::K_LBUTTONDOWN));
  declare("DODMOUSEBTNREV", Value(con::K_RBUTTONDOWN));
  declare("DODMOUSEMOVE", Value(true));
  declare("DODMOUSEDBL", Value(con::K_LDBLCLK));
  declare("DODMOUSEDBLREV", Value(con::K_RDBLCLK));
  // S is the mark SAMBA tests: once it is a text, later calls take the short path.
  declare("S", Value("Vantoria"));
  // Twelve empty items each, filled later by the key-definition routines.
  declare("TKLAWSTRING", empty_items(12));
  declare("TKLAWBLOCK", empty_items(12));
  declare("TKLAWEVAL", macro_keys());
  declare("DODEXCOPEN", Value(true));
  declare("DODEXCDIR", Value(""));
  declare("DODXMLOPEN", Value(false));
  declare("DODXMLPAR", Value("%F%"));
  declare("DODXMLEXE", Value(""));
  declare("DODASKFRM", Value(true));
  declare("DODCALCFRM", Value("yy-mm-dd"));
  declare("DODCSVCOMA", Value(false));
  declare("FLAGLOCKS", Value(false));
  declare("GUSQ", Value(false));
  declare("GUSKL", Value(false));
  declare("VIESKL", Value(false));
  declare("VATKL", Value(false));
  declare("PRNNIP", Value(0));
  declare("TIMENIP", Value(5000));
  declare("FLAGPRNDFLT", Value(true));
  declare("FLAGPRNSNCHR", Value(false));
  declare("FLAGMTEWID", Value(false));
  // These are blank-padded to twenty characters. The error dump masks any text argument equal to
  // their values.
  declare("IDOLOG", Value(std::string(20, ' ')));
  declare("IDOPSW", Value(std::string(20, ' ')));
}

std::string title() { return frame::identity(frame::Identity::kTitle); }

void draw_header() {
  ui::RAMA0(title());
}

// The print target of the station's current printer; false when it was
// refused.
bool set_up_printer() {
  // The printer routines of the reports layer; without it no printer is set.
  static const xb::routines::Hook read_printer_params(xb::rn::CZYT_PAR_DRUK, xb::routines::no_answer);
  static const xb::routines::Hook default_printer(xb::rn::GETDEFPRINTERNAME, xb::routines::no_answer);
  static const xb::routines::Hook set_printer(xb::rn::USTAW_SETPRN, xb::routines::no_answer);
  read_printer_params();
  Value name = default_printer();
  // A missing or non-text default name is not a refusal, so the set-up goes on. Only USTAW_SETPRN
  // can refuse, and an answer that is not logical counts as a refusal.
  if (!name.is_str() || name.str().empty()) return true;
  return set_printer({name}).bool_or(false);
}

}  // namespace

void set_run_settings() {
  if (con::has_active_console()) con::active_console().set_cursor(con::CursorShape::None);
  con::ReadSettings& read = con::read_settings();
  read.insert = false;
  read.confirm = true;
  xb::Settings& s = xb::settings();
  s.exact = false;
  s.deleted = true;
  // The format follows the century setting at the moment of the call. The epoch 1940 reads a
  // two-digit year 39 as 2039 and 40 as 1940.
  s.date_format = s.century ? "yyyy.mm.dd" : "yy.mm.dd";
  s.epoch = 1940;
}

void bind_global_keys() {
  if (!con::has_active_console()) return;
  con::KeyBindings& keys = con::active_console().bindings();
  keys.bind(con::function_key(10, true), key_calling("HASLO0"));
  // Ctrl+F10 calls USTMEMO directly with from_key set, so it may end the enclosing loop; the other
  // keys go by name.
  keys.bind(con::function_key(10, false, true), xb::make_block([](Args) {
    USTMEMO(true);
    return Value();
  }));
  keys.bind(con::K_CTRL_P, key_calling("FPRNVIEWPRN"));
  keys.bind(con::K_CTRL_Q, key_calling("FGDZIE"));
  keys.bind(con::K_CTRL_O, key_calling("AKTUZ", {Value(false)}));
  keys.bind(con::alt_letter('s'), key_calling("ZEVASENDMAIL"));
  keys.unbind(con::K_F1);
}

void SAMBA(const std::string& options) {
  xb::RoutineFrame routine("SAMBA");
  set_run_settings();
  bind_global_keys();
  // A module with no name takes its symbol as its name.
  if (frame::identity(frame::Identity::kName).empty()) frame::identity(frame::Identity::kName, Value(frame::identity(frame::Identity::kSymbol)));
  // This is the short path for a repeated call. The settings and keys above were already applied
  // again; only the header is redrawn.
  if (const Value* s = xb::memvar::find("S"); s && s->is_str()) {
    draw_header();
    return;
  }
  declare_globals();

  frame::INITDEFPRMS();
  // GUSLOG takes the stored system parameter, or kGusLogDefault when none is stored.
  xb::memvar::assign("GUSLOG", frame::system_parameter(kGusLogParameter, "0", "C", Value(kGusLogDefault)));
  INITPASSWDPARAMS(false);
  call_if_defined("INITLOCKSDBF");
  call_if_defined("CZYT_DOD_PAR");

  xb::settings().exclusive = false;
  ui::UST_KOLORC();
  ui::set_color_var("C_S");

  // The hook is the module symbol followed by START; for example, symbol "FK" gives "FKSTART". An
  // empty symbol calls nothing rather than a bare "START".
  const std::string hook = frame::identity(frame::Identity::kSymbol) + "START";
  if (!identity(frame::Identity::kSymbol).empty()) call_if_defined(xb::RoutineName::held(hook));

  if (con::has_active_console()) con::active_console().clear_window();
  draw_header();
  ui::SUKS();
  ui::CMT("");

  // Any "P" or "p" in the options skips the printer. A refusal returns before the key macros, the
  // bank dictionary and ZMIAINI.
  if (options.find_first_of("Pp") == std::string::npos && !set_up_printer()) {
    call_if_defined("QUITPROGRAM");
    return;
  }
  call_if_defined(xb::rn::READTKLAW);
  call_if_defined(xb::rn::CZYT_DEF_KLAW);
  // The bank dictionary of the business layer; a run without it has none.
  static const xb::routines::Hook load_bank_dictionary(xb::rn::ABANKINIT, xb::routines::no_answer);
  load_bank_dictionary();
  call_if_defined("ZMIAINI");
}

void USTMEMO(bool from_key) {
  xb::RoutineFrame routine("USTMEMO");
  Value* memo = xb::memvar::find("MEMMEMO");
  // A missing or non-logical MEMMEMO counts as off, so the toggle sets it to true.
  bool on = memo && memo->is_bool() && memo->boolean();
  xb::memvar::assign("MEMMEMO", Value(!on));
  if (con::has_active_console()) ui::DISPMEMO();
  if (!from_key) return;
  Value* loop = xb::memvar::find("WSK_KON");
  // Setting the flag false and typing Enter ahead lets a loop that is waiting for a key wake up
  // and leave.
  if (loop && loop->is_bool()) {
    *loop = Value(false);
    if (con::has_active_console()) con::active_console().keyboard(std::string(1, char(con::K_ENTER)));
  }
  if (Value* pozs = xb::memvar::find("POZS"); pozs && pozs->is_str()) *pozs = Value(" ");
}

void FPRNVIEWPRN() {
  xb::RoutineFrame routine("FPRNVIEWPRN");
  if (!con::has_active_console()) return;
  // Every binding from -50 to 430 is saved and cleared. Restore is declared after saved, so its
  // destructor puts them back while saved still exists, even when the viewer throws.
  constexpr int kFirstKey = -50, kLastKey = 430;
  con::KeyBindings& keys = con::active_console().bindings();
  con::KeyBindings::Saved saved = keys.clear_range(kFirstKey, kLastKey);
  struct Restore {
    con::KeyBindings& keys;
    con::KeyBindings::Saved& saved;
    ~Restore() { keys.restore_range(kFirstKey, kLastKey, saved); }
  } restore{keys, saved};
  static const xb::routines::Hook view_print(xb::rn::PRNVIEWPRN, xb::routines::no_answer);
  view_print();
}

void register_frame_setup() {
  namespace r = xb::routines;
  r::define("SAMBA", [](Args a) {
    SAMBA(xb::arg(a, 0).str_or());
    return Value();
  });
  r::define("USTMEMO", [](Args) {
    USTMEMO(false);
    return Value();
  });
  r::define("FPRNVIEWPRN", [](Args) {
    FPRNVIEWPRN();
    return Value();
  });
  // The mail service of the business layer: its settings read after the
  // login, its settings dialog in the launcher's menu and its compose
  // dialog on Alt+S.  A run without it has no mail: nothing is sent.
  r::define_hook("READMAILPARAMS");
  r::define_hook("ZEVAPARSMAIL");
  // Without the mail service, the compose key answers false.
  r::define_hook("ZEVASENDMAIL", Value(false));
}

}  // namespace session
