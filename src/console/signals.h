// The program's signal handling, one set of handlers for the process.
//
// Fatal signals (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL): the terminal is
// put back (when a terminal back end registered its restorer) and the
// signal takes its normal course.
//
// SIGTERM and SIGHUP end the run through its ordinary end of work: the
// handler only records the request (plat::request_end) and arms a
// watchdog.  The program reaches a safe point by itself: every key read and
// key poll of the console (read_key, next_key, inkey) runs the end handler
// (set_end_handler) once an end is pending, and a table lock wait that the
// signal interrupts gives up.  The end handler of the program throws
// xb::ProgramEnd, so the program leaves through its top level, which
// removes its process-register entry, clears the logged-user mark, commits
// and closes the tables and restores the terminal.
//
// Bounds: when no safe point is reached within kEndGraceSeconds (the
// program is blocked outside the key read, or busy without polling keys),
// or on a second SIGTERM/SIGHUP, the watchdog restores the terminal and
// ends the process at once with the exit code 128 + signal; the end of work
// itself is bounded by kEndOfWorkSeconds (bound_end_of_work).
#pragma once

#include <functional>

namespace con {

inline constexpr unsigned kEndGraceSeconds = 5;
inline constexpr unsigned kEndOfWorkSeconds = 30;

// Installs the handlers (once per process; later calls do nothing).
void install_signal_handlers();

// The routine that puts the terminal back: async-signal-safe enough to run
// from a fatal signal (the terminal back end's restore).  Null: none.
void set_terminal_restorer(void (*restore)());

// What a pending end runs at the next safe point: the program's end
// handler (it throws to leave).  Called at most once per run; once it has
// run, a key read during the pending end answers Esc.  A program that never
// set one ends at the safe point as the signal would have ended it
// (terminal restored, exit code 128 + signal).
void set_end_handler(std::function<void(int signal)> handler);
// Runs the end handler when an end is pending and it has not run yet.
void check_end_request();

// The program asks the user before it ends (the end-of-work question of a
// live terminal's SIGTERM): the request is set aside, so key reads go on
// as usual, and the watchdog is stopped while the answer is awaited.  A
// signal that comes meanwhile is a new request.  Answers the signal of the
// request set aside (0: none).
int set_aside_end_request();

// The end of work of a requested end has started: the watchdog is set to
// kEndOfWorkSeconds from now.  Does nothing when no end is pending.
void bound_end_of_work();

// The exit code of a run ended by `signal`: 128 + signal.
inline int exit_code_of_signal(int signal) { return 128 + signal; }

}  // namespace con
