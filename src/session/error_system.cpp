#include "session/error_system.h"

#include <csignal>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "console/console.h"
#include "console/signals.h"
#include "dbf/work_areas.h"
#include "frame/error_texts.h"
#include "session/end_of_work.h"
#include "session/error_dump.h"
#include "session/session_marks.h"
#include "session/starter.h"
#include "session/table_scope.h"
#include "session/users.h"
#include "platform/clock.h"
#include "platform/end_request.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "tables/areas.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/eval/expr.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace session {
namespace {

using xb::Value;

constexpr int kErrorLogTable = 13;
constexpr size_t kBoxStackDepth = 10;

using xb::routines::call_if_defined;

std::string text_of(xb::RoutineName routine) { return call_if_defined(routine).str_or(); }

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Set while the fatal path runs.
bool g_in_fatal = false;

class FatalScope {
 public:
  FatalScope() { g_in_fatal = true; }
  ~FatalScope() { g_in_fatal = false; }
};

// One step of the fatal path: an error inside it breaks out of the step as
// a value, so it never comes back to the handler.  Only a program end
// passes (a requested end while a box waits for a key).
void step(const std::function<void()>& f) {
  try {
    (void)xb::guarded(f);  // the fatal error being handled is what is told; a step's own error has nowhere to go
  } catch (const xb::ProgramEnd&) {
    throw;
  } catch (const std::exception&) {
  }
}

void set_neterr() {
  if (dbf::WorkAreas* w = dbf::WorkAreas::installed()) w->set_neterr(true);
}

// The colours of the handler's boxes before start-up has set its own.
void default_colours() {
  static constexpr std::pair<const char*, const char*> kDefaults[] = {{"C_K", "W/N"}, {"C_I", "W/N"}, {"C_S", "N/W"}};
  for (const auto& [name, colour] : kDefaults)
    if (!xb::memvar::find(name)) xb::memvar::make_private(name) = Value(colour);
}

// The logged-user mark of this run, cleared once.
void clear_logged_user_mark() {
  static bool cleared = false;
  std::string ident = USER_IDENT();
  if (cleared || ident.empty()) return;
  cleared = true;
  call_if_defined("REGCLEARLOGGEDUSER", {Value(ident), Value(USER_SYSTEM())});
}

// ERRORLOG's ERROR field: subsystem/code, the general code, the DOS code.
std::string error_field(const xb::Error& e) {
  std::string out = e.subsystem + "/" + std::to_string(e.sub_code);
  if (e.gen_code != 0) out += " (" + std::to_string(e.gen_code) + ")";
  if (e.os_code != 0) out += std::to_string(e.os_code) + " DOS(" + frame::ERRDOSDESC(Value(e.os_code)) + ")";
  return out;
}

std::string where_arose(const xb::Error& e) { return e.call_stack.empty() ? std::string() : e.call_stack.front(); }

std::string fatal_box_text(const xb::Error& e) {
  std::string text = xb::pl("Te informacje oraz wydruk wraz z opisem wykonywanej operacji;"
                            "przekaż do firmy Vantoria sp. z o.o.:;") +
                     text_of(xb::rn::GCFGNS) + " wersja: " + text_of(xb::rn::GCFGINTERNAL) + ";" + frame::ERRDESC(e) + " (" +
                     frame::ERRTYPE(e) + ")" + frame::ERRDOS(e) + ";";
  size_t n = std::min(e.call_stack.size(), kBoxStackDepth);
  for (size_t i = 0; i < n; ++i) text += ";" + xb::padr(e.call_stack[i], 22) + xb::padr("(0)", 6);
  return text;
}

// The fatal path: the logged-user mark cleared, the error logged and shown,
// the station's lock-register entries removed.  Answers the warning for
// standard error.  A requested end while the box waits passes as
// xb::ProgramEnd.
std::string report_fatal(const xb::Error& e) {
  FatalScope scope;
  DumpScene scene = current_scene();
  step(clear_logged_user_mark);
  std::string dump;
  step([&] { dump = error_dump(e, scene); });
  bool logged = false;
  step([&] { logged = ERRORTODBF(e, dump); });
  if (!logged) step([&] { logged = ERRORTOFILE(dump); });
  int choice = 0;
  step([&] {
    choice = xb::routines::alert(fatal_box_text(e), Value::array({Value("Koniec"), Value("Wydruk")}));
  });
  if (choice == 2) step([&] { ERRORTOFILE(dump); });
  step([] { call_if_defined("BUNSETLOCKS", {Value(), Value(), Value(true)}); });
  std::string warning = frame::ERRDESC(e) + " (" + frame::ERRTYPE(e) + ")";
  if (!logged) warning += "\n" + dump;
  return warning;
}

[[noreturn]] void fatal(const xb::Error& e) { throw xb::ProgramEnd(kFatalExitCode, report_fatal(e)); }

// The error object of an exception no layer answered.
xb::Error unexpected_error(const std::exception* ex) {
  xb::Error e;
  e.severity = xb::kCatastrophic;
  if (dynamic_cast<const std::bad_alloc*>(ex)) {
    e.description = xb::pl("Brak pamięci");
  } else {
    e.description = xb::pl("Nieoczekiwany wyjątek programu: ") + (ex ? ex->what() : "nieznany");
  }
  e.call_stack = xb::call_stack();
  return e;
}

// Ends the run after an exception that reached the top level: the fatal
// path as for a runtime error; a requested end meanwhile gives its code.
int end_after_exception(const std::exception* ex, std::string* warning) {
  std::string text;
  int code = kFatalExitCode;
  try {
    text = report_fatal(unexpected_error(ex));
  } catch (const xb::ProgramEnd& end) {
    code = end.code;
    text = end.warning;
  }
  if (warning) *warning = text;
  return code;
}

xb::ErrorAnswer printer_error() {
  if (con::has_active_console()) con::active_console().tone(300, 3 / 18.2);
  int k = xb::routines::alert(xb::pl("BŁĄD WYDRUKU !;; sprawdź drukarkę (papier, włączenie)"),
                              Value::array({Value(xb::pl("Powtórzyć")), Value("Do zbioru"),
                                            Value(xb::pl("Wyjście z modułu"))}));
  static const xb::routines::Hook redirect_print(xb::rn::PRNREDIRECT, xb::routines::no_answer);
  if (k == 2) redirect_print();
  if (k == 3) throw xb::ProgramEnd(kFatalExitCode, {});
  return {xb::ErrorAction::Retry, {}};
}

}  // namespace

xb::ErrorAnswer DEFERROR(xb::Error& e) {
  if (g_in_fatal) throw xb::ErrorBreak(e);
  xb::memvar::PrivateFrame frame;
  default_colours();
  if (e.gen_code == xb::kGenZeroDiv) return {xb::ErrorAction::Substitute, Value(0)};
  if (e.can_default && ((e.gen_code == xb::kGenOpen && e.os_code == 32) || e.gen_code == xb::kGenAppendLock)) {
    set_neterr();
    return {};
  }
  if (int sig = plat::end_request()) throw xb::ProgramEnd(con::exit_code_of_signal(sig), {});
  if (e.gen_code == xb::kGenPrint) return printer_error();
  fatal(e);
}

void ERRORSYS() {
  xb::set_error_handler(DEFERROR);
  call_if_defined(xb::rn::GETSYSPREPARE);
  call_if_defined(xb::rn::INITPLSET);
}

std::optional<xb::Error> ERREXECUTE(Value& result, const Value& block, xb::Args args) {
  Value out;
  std::optional<xb::Error> failed = xb::guarded([&] {
    if (!block.is_block()) {
      xb::Error e;
      e.gen_code = xb::kGenArg;
      e.operation = "EVAL";
      e.description = "Argument error";
      e.args = {block};
      (void)xb::raise_or_break(e);  // under guarded it always breaks out
    }
    out = block.block()->call(args);
  });
  result = failed ? Value() : out;
  return failed;
}

Value S2B(const Value& text, const Value& params, std::optional<xb::Error>* error) {
  if (error) error->reset();
  if (!text.is_str() || text.str().empty()) return {};
  std::string source = "{|" + params.str_or() + "| " + text.str() + " }";
  Value block;
  std::optional<xb::Error> failed = xb::guarded([&] {
    xb::eval::CompileResult compiled = xb::eval::compile(source);
    if (!compiled.ok()) (void)xb::raise_or_break(compiled.error);  // under guarded it always breaks out
    block = compiled.expr->eval();
  });
  if (error) *error = failed;
  if (failed || !block.is_block()) return {};
  return block;
}

bool ERRORTODBF(const xb::Error& e, const std::string& dump) {
  AreaKeeper keep;
  bool ok = false;
  {
    TableScope log(kErrorLogTable, "AHPL");
    if (!log.ok()) return false;
    dbf::WorkArea& a = log.area();
    plat::LocalTime t = plat::local_now();
    std::string location = xb::padr(where_arose(e), 11) + "(0)";
    std::string operation = e.operation.empty() ? e.description : e.operation + " " + e.description;
    ok = a.append_blank().is_ok() && a.put("NS", Value(xb::left(text_of(xb::rn::GCFGNS), 3))).is_ok() &&
         a.put("DATE", Value(xb::today())).is_ok() &&
         a.put("TIME", Value(two(t.hour) + ":" + two(t.minute) + ":" + two(t.second))).is_ok() &&
         a.put("ERROR", Value(xb::left(error_field(e), 20))).is_ok() &&
         a.put("LOCATION", Value(xb::left(location, 20))).is_ok() &&
         a.put("OPERATION", Value(xb::left(operation, 40))).is_ok() && a.put("MEMO", Value(dump)).is_ok() &&
         a.commit().is_ok();
  }
  if (ok) xb::routines::alert(xb::pl("Opis błędu zapisany w ERRORLOG"));
  return ok;
}

bool ERRORTOFILE(const std::string& dump, const std::string& file) {
  std::unique_ptr<plat::File> f;
  int64_t size = 0;
  bool ok = plat::fs().open(plat::resolve(file), plat::OpenMode::kCreate, &f).is_ok() && f->size(&size).is_ok() &&
            f->write_at(size, dump.data(), dump.size()).is_ok() && f->sync().is_ok();
  xb::routines::alert(ok ? xb::pl("Opis błędu wysłany do: ") + file : xb::pl("Błąd zapisu."));
  return ok;
}

void end_of_work() {
  step([] { ENDREJMOD(); });
  step(clear_logged_user_mark);
  step(tables::close_work_areas);
}

namespace {

bool& asks_before_end() {
  static bool ask = false;
  return ask;
}

// The end handler of a run: at the first safe point after SIGTERM/SIGHUP.
void on_requested_end(int sig) {
  if (sig == SIGTERM && asks_before_end()) {
    (void)con::set_aside_end_request();  // the signal set aside is `sig` itself
    const bool end = ZEVANOTIFIER(4, IAMSHELL() ? Value() : Value(1)) == 0;
    const int again = plat::end_request();  // a signal while the question waited
    if (!end && again == 0) {
      con::set_end_handler(on_requested_end);
      return;
    }
    if (again != 0)
      sig = again;
    else
      (void)plat::request_end(sig);  // answers only whether one was pending already
  }
  throw xb::ProgramEnd(con::exit_code_of_signal(sig), {});
}

}  // namespace

void ask_before_requested_end(bool ask) { asks_before_end() = ask; }

int run_program(const std::function<void()>& body, std::string* warning) {
  con::set_end_handler(on_requested_end);
  int code = 0;
  try {
    body();
  } catch (const xb::ProgramEnd& e) {
    code = e.code;
    if (warning) *warning = e.warning;
  } catch (const xb::ErrorBreak& e) {
    code = kFatalExitCode;
    if (warning) *warning = e.what();
  } catch (const std::exception& e) {
    code = end_after_exception(&e, warning);
  } catch (...) {
    code = end_after_exception(nullptr, warning);
  }
  if (int sig = plat::end_request()) code = con::exit_code_of_signal(sig);
  con::bound_end_of_work();
  end_of_work();
  return code;
}

void register_error_system() {
  namespace r = xb::routines;
  using xb::arg;
  r::define("ERRORSYS", [](xb::Args) { ERRORSYS(); return Value(); });
  r::define_hook("ERRSYSLINK");
  r::define("ERREXECUTE", [](xb::Args a) {
    Value result;
    std::optional<xb::Error> e = ERREXECUTE(result, arg(a, 1), a.size() > 2 ? a.subspan(2, std::min<size_t>(a.size() - 2, 10)) : xb::Args());
    if (!a.empty()) a[0] = result;
    return e ? frame::error_value(*e) : Value();
  });
  r::define("S2B", [](xb::Args a) {
    std::optional<xb::Error> e;
    Value block = S2B(arg(a, 0), arg(a, 1), &e);
    if (a.size() > 2) a[2] = e ? frame::error_value(*e) : Value();
    return block;
  });
  r::define("ERRORTOFILE", [](xb::Args a) { return Value(ERRORTOFILE(arg(a, 0).str_or(), arg(a, 1).str_or("ERRORS.TXT"))); });
}

}  // namespace session
