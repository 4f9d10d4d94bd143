// The program's error handler, the guarded evaluation, the error log and
// the end of a run.
//
// ERRORSYS installs DEFERROR as the runtime's error handler for the run.
// DEFERROR answers an error object (xb::Error) as follows:
//   - an end of the run is pending (SIGTERM/SIGHUP, console/signals.h): the
//     failed operation is the safe point, xb::ProgramEnd leaves for the end
//     of work (exit code 128 + signal), nothing is logged;
//   - division by zero (5): the operation yields 0, silently;
//   - an open refused by a sharing violation (21 with DOS code 32) or a
//     refused append lock (40), when a default is allowed: the network-error
//     flag (NETERR) is set and the operation fails; the caller retries;
//   - a printer error (25): a tone and the question "BŁĄD WYDRUKU !..."
//     with "Powtórzyć" (also Esc: the output is retried), "Do zbioru" (the
//     print file is asked for by PRNREDIRECT, then retried) and "Wyjście z
//     modułu" (tables committed and closed, the program ends);
//   - anything else is fatal: the logged-user mark is cleared, the error is
//     logged (below), the box "Te informacje oraz wydruk..." shows the error
//     with "Koniec" and "Wydruk" ("Wydruk" also writes ERRORS.TXT), the
//     lock-register entries of the station are removed and xb::ProgramEnd
//     ends the program with kFatalExitCode (never 0: a fatal end must be seen
//     by whoever started the program).
//
// The log of a fatal error: one record in \QZ\INSTAL\ERRORLOG.DBF with the
// dump (error_dump.h) in its memo (ERRORTODBF); when that table cannot be
// written, the dump goes to ERRORS.TXT in the current folder (ERRORTOFILE);
// when that fails too, the dump becomes the ProgramEnd warning, which the
// program writes to standard error once the terminal is restored.
//
// Re-entry: the fatal path runs every step under a guard (xb::guarded), so
// an error raised while it logs or shows something breaks out of that step
// as a value and never reaches DEFERROR again; should DEFERROR be entered
// while the fatal path runs all the same, it breaks out at once.
//
// The end of a run (run_program/end_of_work): whatever way the program
// leaves (a normal return, xb::ProgramEnd of a fatal error, a refused login
// or a requested end), its process-register entry is removed with the logout
// logged, the logged-user mark is cleared, every table is committed and
// closed (records buffered for an exclusive table are written) and the
// terminal is restored when the console goes.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "xbase/error.h"
#include "xbase/value.h"

namespace session {

inline constexpr int kFatalExitCode = 2;

// ERRORSYS: installs DEFERROR, extends the entry fields (GETSYSPREPARE,
// when there is one) and sets the internal code page (INITPLSET).
void ERRORSYS();
xb::ErrorAnswer DEFERROR(xb::Error& e);

// ERREXECUTE: evaluates `block` with `args` under a handler that breaks out
// on any error; `result` gets the block's value, NIL after an error.
// Answers the error object, nullopt when none.  The previous handler is in
// force again afterwards.  A value that is not a block is an argument error.
std::optional<xb::Error> ERREXECUTE(xb::Value& result, const xb::Value& block, xb::Args args = {});
// S2B: compiles "{|" + params + "| " + text + " }" into a block under
// ERREXECUTE; NIL when `text` is empty or not a text, when the text does not
// compile or gives no block.  `error` gets the error object (nullopt on
// success).  For expression texts of the program only: a text typed by a
// user goes through the evaluator's restricted mode instead.
xb::Value S2B(const xb::Value& text, const xb::Value& params, std::optional<xb::Error>* error = nullptr);

// ERRORTODBF: appends the log record of `e` with `dump` as its memo to
// ERRORLOG.DBF and tells "Opis błędu zapisany w ERRORLOG".  False (nothing
// written) when the table cannot be opened or written.
bool ERRORTODBF(const xb::Error& e, const std::string& dump);
// ERRORTOFILE: appends `dump` to `file` in the current folder (created
// when missing) and tells "Opis błędu wysłany do: " + file; "Błąd zapisu."
// and false when it cannot be written.
bool ERRORTOFILE(const std::string& dump, const std::string& file = "ERRORS.TXT");

// The end of work of a run (see above); safe to call more than once.
void end_of_work();

// Runs the program's body and ends the run: a requested end (signal) leaves
// the body through xb::ProgramEnd at its next safe point; xb::ProgramEnd
// gives the exit code and `warning` (CP852, for standard error once the
// screen is gone); an xb::ErrorBreak that reaches this level (an error
// raised before ERRORSYS) ends with kFatalExitCode.  Any other exception
// (memory exhausted: "Brak pamięci"; else "Nieoczekiwany wyjątek programu: "
// and its text) is a fatal error: logged, shown and the station's locks
// removed as above, exit code kFatalExitCode.  Then end_of_work, whichever
// way the body left.  Answers the exit code (0 after a normal return).
int run_program(const std::function<void()>& body, std::string* warning);

// With `ask` (a program on a live terminal) a SIGTERM asks the end-of-work
// question first (ZEVANOTIFIER, event 4: the launcher's question in the
// launcher, KONIECPRACY in a module) as the closing of a window would: "no"
// goes on with the work, and so does Esc; a second signal while the
// question waits ends the run.  A SIGHUP (the terminal hung up: nobody could
// answer) ends the run without asking, and so does any SIGTERM without
// `ask`.
void ask_before_requested_end(bool ask);

void register_error_system();

}  // namespace session
