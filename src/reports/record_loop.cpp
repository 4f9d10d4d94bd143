/*
 * Runs the record-loop report and its page routines. WYDRUKUJ walks the selected work area and
 * calls the caller's procedures, which it finds by a name prefix plus the NZ suffix. Every line
 * they print goes through line_out, which advances LW. SPR_STRONY starts a new page once LW passes
 * the page length: it bumps LS, resets LW and calls the WNAG header procedure, while N_POCZ prints
 * the standard header. One shared report value passes by reference through every procedure;
 * RunGuard clears it for a run and restores it, along with the screen device, however the run
 * ends.
 */
#include "reports/record_loop.h"

#include <algorithm>
#include <cstdint>

#include "console/console.h"
#include "dbf/table_routines.h"
#include "dbf/work_areas.h"
#include "frame/type_tests.h"
#include "platform/clock.h"
#include "reports/export_lines.h"
#include "reports/internal/ticker.h"
#include "reports/outline.h"
#include "reports/plain_output.h"
#include "reports/router.h"
#include "reports/printer.h"
#include "ui/alert.h"
#include "ui/status_line.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace rpt {
namespace {

using xb::Value;

// A memory variable found once and looked up again only when variables
// were created or removed since.
class VarRef {
 public:
  // Keeps the pointer, not a copy, so the name must outlive the reference; the callers here pass
  // string literals.
  explicit VarRef(const char* name) : name_(name) {}
  // Looks the name up again only when the variable generation differs from the stored one.
  // Otherwise it returns the cached pointer, which stays null if the variable did not exist at the
  // last lookup.
  Value* get() {
    if (gen_ != xb::memvar::generation()) {
      v_ = xb::memvar::find(name_);
      gen_ = xb::memvar::generation();
    }
    return v_;
  }

 private:
  const char* name_;
  Value* v_ = nullptr;
  // All ones, so the first get() looks the name up unless generation() itself returns that value.
  uint64_t gen_ = ~uint64_t(0);
};

// One shared reference for LW, used by line_out, SPR_STRONY and WYDRUKUJ, so all of them use the
// same cached lookup.
VarRef& lw_ref() {
  static VarRef r("LW");
  return r;
}

// The engine variables of the page check, found again only when variables
// were created or removed.
int var_int(VarRef& ref) {
  // A missing or non-numeric variable reads as 0; the int cast truncates toward zero, e.g. 3.9
  // reads as 3.
  const Value* v = ref.get();
  return v && v->is_num() ? int(v->num()) : 0;
}

// Writes through the cached pointer when the variable exists; otherwise it creates the variable by
// assignment under the given name.
void set_var_int(VarRef& ref, std::string_view name, int n) {
  if (Value* v = ref.get())
    *v = Value(n);
  else
    xb::memvar::assign(name, Value(n));
}

// The header procedure "WNAG" + suffix, looked up again only when the
// suffix changes (routine entries never move; a later definition replaces
// the body in place).
const xb::Routine* header_proc(const std::string& suffix) {
  // Cached across calls and keyed by the suffix text; a null result is looked up again on every
  // call.
  static std::string cached_suffix;
  static const xb::Routine* cached = nullptr;
  if (!cached || suffix != cached_suffix) {
    cached = xb::routines::find(xb::RoutineName::held(std::string("WNAG") + suffix));
    cached_suffix = suffix;
  }
  return cached;
}

using xb::routines::call_if_defined;

// Gives the trimmed text of a string value; any other type gives an empty string.
std::string text_of(const Value& v) { return v.is_str() ? std::string(xb::alltrim(v.str())) : std::string(); }

}  // namespace

Value& shared_value() {
  static Value v;
  return v;
}

// Returns the value in force before the call. An empty argument only reads, so this routine can
// never clear the shared value.
Value SETCARGODR(const Value& v) {
  Value old = shared_value();
  if (!frame::is_empty_value(v)) shared_value() = v;
  return old;
}

ReportClock& report_clock() {
  static ReportClock c;
  return c;
}

std::string report_date() {
  // A date function set in report_clock wins; otherwise today's date is shown in the current date
  // format.
  if (report_clock().date) return report_clock().date();
  return xb::dtoc(xb::today());
}

std::string report_time() {
  if (report_clock().time) return report_clock().time();
  // Calls TIME only when that routine is registered; otherwise the time text is empty.
  return xb::routines::exists(xb::rn::TIME) ? xb::routines::call(xb::rn::TIME).str_or() : std::string();
}

int engine_int(std::string_view name) {
  const Value* v = xb::memvar::find(name);
  return v && v->is_num() ? int(v->num()) : 0;
}

void set_engine_int(std::string_view name, int v) { xb::memvar::assign(name, Value(v)); }

// NZ as a string is trimmed; as a number it is truncated to a long, e.g. 3.7 gives "3". A missing
// NZ or any other type gives an empty suffix.
std::string report_suffix() {
  const Value* v = xb::memvar::find("NZ");
  if (!v) return {};
  if (v->is_str()) return std::string(xb::alltrim(v->str()));
  if (v->is_num()) return std::to_string(long(v->num()));
  return {};
}

Value call_report_proc(std::string_view prefix, std::vector<Value>& args) {
  // With NZ of 12, prefix WGLO calls WGLO12. The args vector is passed by reference, so the caller
  // reads back whatever the procedure changed.
  std::string name = std::string(prefix) + report_suffix();
  return xb::routines::call(xb::RoutineName::held(name), xb::Args(args.data(), args.size()));
}

void line_out(std::string_view cp852) {
  Value* lw = lw_ref().get();
  // A missing or non-numeric LW counts as 0, so the first line goes to row 1.
  int line = (lw && lw->is_num() ? int(lw->num()) : 0) + 1;
  if (lw)
    *lw = Value(line);
  else
    xb::memvar::assign("LW", Value(line));
  WINDEVPOS(line, 0);
  WINDEVOUT(cp852);
}

bool esc_requested(std::string_view prefix) {
  // Without a console no key can be waiting, so the question is never asked.
  if (!con::has_active_console()) return false;
  con::Console& c = con::active_console();
  // Keys typed ahead for later questions stay in the buffer.
  if (c.next_key().code != con::K_ESC) return false;
  // Only now is the Esc taken from the buffer, so the next poll does not see it again.
  c.read_key(0.0);
  std::string text = prefix.empty() ? xb::pl("Wciśnięto klawisz ESC;Przerwać wydruk ?")
                                    : std::string(prefix) + xb::pl(". Wciśnięto klawisz ESC.;Przerwać wydruk ?");
  // Only the second button stops the printout; any other answer continues.
  return ui::alert(text, {"Nie", "Tak"}) == 2;
}

bool PAPIER() {
  // Continuous paper needs no prompt. Otherwise any answer but the second button continues.
  if (continuous_paper()) return true;
  return ui::alert(xb::pl("Proszę założyć papier na drukarkę"), {"Kontynuacja", "Rezygnacja"}) != 2;
}

bool PRNREADY(std::string_view port) {
  std::string p = xb::pl_upper(std::string(xb::alltrim(port)));
  // Any port not starting with LPT1, after trimming and upper-casing, is taken as ready without
  // asking.
  if (p.rfind("LPT1", 0) != 0) return true;
  // The plain device has no port to ask: a parallel port is never ready.
  return ui::alert(xb::pl("Proszę przygotować drukarkę"), {"Kontynuacja", "Rezygnacja"}) != 2;
}

void KOMESC() {
  if (!con::has_active_console()) return;
  std::string text = xb::pl("Trwa wydruk - klawisz Esc przerywa drukowanie");
  const Value* ls = xb::memvar::find("LS");
  // The page number is appended only when LS is numeric and no variable named czynrstr exists.
  if (ls && ls->is_num() && !xb::memvar::exists("czynrstr")) text += ",  strona: " + std::to_string(long(ls->num()));
  ui::KOMENT(text);
}

bool POCZDR() {
  // Paper comes first, so declining leaves the device on the screen. Then comes the status line,
  // then the printer as target with the print position at 0,0.
  if (!PAPIER()) return false;
  KOMESC();
  PlainPrinter::instance().set_to_printer(true);
  WINSETPRC(0, 0);
  return true;
}

void KONDR(const Value& completed) {
  // If NIEDRUKKOM exists, no footer is printed at all, even for an aborted run.
  if (xb::memvar::exists("NIEDRUKKOM")) return;
  WholeLines whole;
  // Only a logical false gives the abort line; true or any non-logical value gives the normal
  // footer with date, time and user name.
  if (completed.is_bool() && !completed.boolean()) {
    line_out("***** WYDRUK PRZERWANY !!! *****");
    return;
  }
  line_out("KONIEC ZESTAWIENIA   DATA: " + report_date() + " GODZ:" + report_time() + xb::pl("  WYKONAŁ: ") +
           call_if_defined(xb::rn::USER_NAME).str_or());
}

bool SPR_STRONY(int lines_needed, int line) {
  // During an export there are no pages, so the check always passes.
  if (active_export() != ExportKind::kNone) return true;
  if (line + lines_needed <= page_length()) return true;
  static VarRef ls("LS"), lp("LP");
  PRNOUTCODE(6);
  WINSETPRC(1, 0);
  // LS + 1 and LW = 1 are written to the variables before the header procedure reads them.
  set_var_int(ls, "LS", var_int(ls) + 1);
  set_var_int(lw_ref(), "LW", 1);
  // Declining paper answers false and prints no header; WYDRUKUJ then treats the run as aborted.
  if (!PAPIER()) return false;
  static internal::Ticker status_ticker;  // the status line on a timer, not per page
  // On sheet paper the status line is refreshed on every page; on continuous paper only when the
  // ticker is due.
  if (!continuous_paper() || status_ticker.due()) KOMESC();
  // The header procedure gets LP, LS and LW as values and the shared value fourth; it may replace
  // the fourth, which is copied back after the call.
  Value args[] = {Value(var_int(lp)), Value(var_int(ls)), Value(var_int(lw_ref())), shared_value()};
  // Calls through the cached routine when one was found; otherwise calls by name, leaving a
  // missing procedure to the registry.
  if (const xb::Routine* wnag = header_proc(report_suffix()))
    wnag->call(xb::Args(args, 4));
  else
    xb::routines::call(xb::RoutineName::held(std::string("WNAG") + report_suffix()), xb::Args(args, 4));
  shared_value() = args[3];
  return true;
}

void N_POCZ(int width, const Value& t1, const Value& t2, const Value& t3) {
  WholeLines whole;  // an exported header line is one cell, never cut into columns
  // A string title widens the line to at least 38 plus its length, e.g. a 50-character title with
  // width 80 gives 88.
  if (t1.is_str()) width = std::max(width, 38 + int(t1.str().size()));
  const std::string date = report_date();
  const std::string page = " Str. " + std::to_string(engine_int("LS"));
  const std::string head = "DATA " + date + " ";
  // This is the room left for the centred heading. With width 80, an 8-character date (head of 14)
  // and " Str. 1" (7 characters), it gives 59; it is never negative.
  const int rest = std::max(0, width - int(head.size()) - int(page.size()));
  line_out(PRNWIDTH(width) + head + xb::padc(text_of(call_if_defined(xb::rn::GCFGNSSS)), rest) + page);
  // The framed box of titles and filter lines is printed on the first page only.
  if (engine_int("LS") == 1) {
    line_out(std::string(size_t(width), '='));
    std::vector<std::string> left, right;
    Value filter = call_if_defined(xb::rn::JAKIFILTR);
    for (int i = 7; i <= 9; ++i) right.push_back(text_of(call_if_defined(xb::rn::SETDRVRPAR, {Value(i)})));
    // With filter lines, blank titles are dropped and the filter lines follow. Otherwise all three
    // titles keep their rows, with non-strings shown blank.
    if (filter.is_array()) {
      for (const Value* t : {&t1, &t2, &t3})
        if (t->is_str() && !xb::blank_text(t->str())) left.push_back(t->str());
      for (const Value& f : filter.items()) left.push_back(f.str_or());
    } else {
      for (const Value* t : {&t1, &t2, &t3}) left.push_back(t->is_str() ? t->str() : std::string());
    }
    // The box has at least three rows; the shorter column is padded with empty texts.
    size_t rows = std::max({left.size(), right.size(), size_t(3)});
    left.resize(rows);
    right.resize(rows);
    for (size_t i = 0; i < rows; ++i)
      line_out("|" + xb::padc(left[i], std::max(0, width - 38)) + "|" + xb::padc(right[i], 35) + "|");
  }
  line_out(std::string(size_t(width), '-'));
}

namespace {
// Puts the shared value back and the device back to the screen however the
// run ends (a report procedure's error leaves through here too).
class RunGuard {
 public:
  // Saves the value in force and starts the run with an empty shared value.
  RunGuard() : saved_(shared_value()) { shared_value() = Value(); }
  // If the printer is still the target, e.g. after an early return or a procedure's error, the
  // document is ended and output goes back to the screen.
  ~RunGuard() {
    if (PlainPrinter::instance().to_printer()) {
      ENDPRINTDOC();
      PlainPrinter::instance().set_to_printer(false);
    }
    shared_value() = saved_;
  }

 private:
  Value saved_;
};
}  // namespace

bool WYDRUKUJ(const Value& scope, std::string_view document) {
  // May be null; then no record is printed, but the header and footer procedures still run.
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  RunGuard guard;
  if (!POCZDR()) return false;
  // When POCZWYDR is a string, it names a procedure that is called before the document starts.
  if (const Value* p = xb::memvar::find("POCZWYDR"); p && p->is_str())
    xb::routines::call(xb::RoutineName::held(p->str()));
  STARTPRINTDOC(document);
  {
    // WGLO and then WNAG each get the shared value by reference; copying it back lets later
    // procedures see their changes.
    std::vector<Value> args = {shared_value()};
    call_report_proc("WGLO", args);
    shared_value() = args[0];
  }
  {
    // The first header gets empty LP, LS and LW arguments, unlike the page-break call in
    // SPR_STRONY.
    std::vector<Value> args = {Value(), Value(), Value(), shared_value()};
    call_report_proc("WNAG", args);
    shared_value() = args[3];
  }
  const bool scoped = !frame::is_empty_value(scope);
  // The scope of a register (registers layer): without it every record is in.
  static const xb::routines::Hook scope_home(xb::rn::SCOPEHOME, xb::routines::no_answer);
  static const xb::routines::Hook is_in_scope(xb::rn::ISINSCOPE, [](xb::Args) { return Value(true); });
  // Positions the register at the scope's start, only for a scoped run.
  if (scoped) scope_home({scope});
  const std::string line_name = "WLIN" + report_suffix();
  // Looked up once per run. If it is not found, each record calls it by name instead.
  xb::Routine* wlin = xb::routines::find(xb::RoutineName::held(line_name));
  const xb::Routine* in_scope = scoped ? &is_in_scope.routine() : nullptr;
  xb::Routine* skipper = nullptr;
  // SKIPWYDR names a procedure that replaces the one-record skip. If that name is not found, the
  // plain skip is used.
  if (const Value* s = xb::memvar::find("SKIPWYDR"); s && s->is_str())
    skipper = xb::routines::find(xb::RoutineName::held(s->str()));
  VarRef lp("LP");
  bool aborted = false;
  internal::Ticker ticker;
  unsigned stepped = 0;
  // During an export the page length is effectively unlimited, so the page check never fires.
  const int page_len = active_export() == ExportKind::kNone ? page_length() : INT32_MAX;
  Value scope_arg = scope;
  dbf::WorkArea* area = areas ? &areas->selected_area() : nullptr;
  while (area && !area->eof()) {
    // A record outside the scope ends the loop; a non-logical answer counts as outside.
    if (in_scope && !in_scope->call(xb::Args(&scope_arg, 1)).bool_or(false)) break;
    // The clock is read every 64 records, the Esc poll and the status line
    // run when a tenth of a second has passed.
    if ((++stepped & 63) == 1 && ticker.due()) {
      if (esc_requested()) {
        aborted = true;
        break;
      }
      KOMESC();
    }
    Value* count = lp.get();
    // LP is bumped only when it exists; a non-numeric LP restarts at 1.
    if (count) *count = Value(int(count->num_or(0)) + 1);
    // The page check, with the page length read once per run: SPR_STRONY
    // runs only when the page is full.
    Value* lw = lw_ref().get();
    const int line = lw && lw->is_num() ? int(lw->num()) : 0;
    // With a page length of 60, the record that finds LW at 61 gets a new page before its line.
    if (line > page_len && !SPR_STRONY(0, line)) {
      aborted = true;
      break;
    }
    if (wlin)
      wlin->call(xb::Args(&shared_value(), 1));
    else
      xb::routines::call(xb::RoutineName::held(line_name), xb::Args(&shared_value(), 1));
    if (skipper) {
      // The skipper's answer is not checked, so the skipper itself must move the record pointer,
      // or the same record is printed again.
      skipper->call({});
    } else if (!dbf::checked("DBSKIP", [&] { return area->skip(1); })) {
      aborted = true;  // a damaged index: the report stops where it is
      break;
    }
  }
  bool completed = false;
  if (!aborted) {
    // The final page check uses the current LW. It answers false only when paper is declined at a
    // last page break.
    completed = SPR_STRONY(0, engine_int("LW"));
    if (completed) {
      // WKON runs only when the shared value is not empty.
      if (!frame::is_empty_value(shared_value())) {
        std::vector<Value> args = {shared_value()};
        call_report_proc("WKON", args);
        shared_value() = args[0];
      }
      call_if_defined(xb::rn::KONWYDR);
    }
  }
  KONDR(Value(completed));
  ENDPRINTDOC();
  PlainPrinter::instance().set_to_printer(false);
  if (con::has_active_console()) {
    con::Console& c = con::active_console();
    // Clears the last screen row once the run is over.
    c.clear(c.max_row(), 0, c.max_row(), c.max_col());
  }
  return completed;
}

void register_record_loop() {
  namespace r = xb::routines;
  // The line argument defaults to the current LW.
  r::define("SPR_STRONY", [](xb::Args a) { return Value(SPR_STRONY(xb::int_arg(a, 0, 0), xb::int_arg(a, 1, engine_int("LW")))); });
  r::define("POCZDR", [](xb::Args) { return Value(POCZDR()); });
  r::define("KONDR", [](xb::Args a) {
    // KONDR reads its completion flag from the third argument; the first two are not used.
    KONDR(xb::arg(a, 2));
    return Value();
  });
  r::define("KOMESC", [](xb::Args) {
    KOMESC();
    return Value();
  });
  r::define("PAPIER", [](xb::Args) { return Value(PAPIER()); });
  r::define("PRNREADY", [](xb::Args a) { return Value(PRNREADY(xb::arg(a, 0).str_or())); });
  r::define("N_POCZ", [](xb::Args a) {
    N_POCZ(xb::int_arg(a, 0, 0), xb::arg(a, 1), xb::arg(a, 2), xb::arg(a, 3));
    return Value();
  });
  r::define("WYDRUKUJ", [](xb::Args a) { return Value(WYDRUKUJ(xb::arg(a, 0), xb::arg(a, 1).str_or())); });
  r::define("SETCARGODR", [](xb::Args a) { return SETCARGODR(xb::arg(a, 0)); });
  r::define("JESTESC", [](xb::Args) { return Value(); });
}

}  // namespace rpt
