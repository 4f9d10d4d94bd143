// TerminalBackend: the console on a real terminal through ncurses.
//
// The terminal runs raw (Ctrl+C, Ctrl+S, Ctrl+Q ... arrive as keys), with
// keypad decoding; key sequences the terminal description lacks (xterm's
// modified keys) are decoded here.  xterm-like terminals report the mouse
// (clicks, double clicks, drag, wheel); the reports are parsed here rather
// than by ncurses so that reports arriving together are all kept.
// Cells are shown as UTF-8 (every CP852 byte, box characters and control-
// byte glyphs included) in 16 colours, or 8 colours with bold for bright
// foregrounds when the terminal has fewer.  Only cells that changed since
// the previous refresh are sent.  The main window title goes to the
// terminal's title (xterm OSC 2); the previous title is put back at the end.
//
// The terminal is restored when the back end is destroyed, at exit, and on
// a fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL), after which the
// signal takes its normal course.  SIGTERM and SIGHUP request the end of the
// run, which a key wait notices within a fraction of a second (signals.h);
// a key wait that finds the terminal hung up raises SIGHUP itself (a child
// drawing on a terminal that is not its controlling one gets no signal).
// Only one may exist at a time.
#pragma once

#include <memory>
#include <string>

#include "console/backend.h"

namespace con {

class SystemClock : public Clock {
 public:
  double now() const override;
};

class TerminalBackend : public Backend {
 public:
  // Takes over the terminal on stdin/stdout; a program whose standard input
  // is not a terminal (a module started by the launcher reads its hand-over
  // there) reads the keys from the terminal of its standard output.  Answers null with a message
  // (UTF-8) in `error` when there is no usable terminal or one is active.
  static std::unique_ptr<TerminalBackend> open(std::string* error);
  ~TerminalBackend() override;

  // Number of refreshes sent to the terminal so far.
  int refresh_count() const { return refreshes_; }
  bool has_16_colors() const { return colors16_; }

  void present(const CellGrid& screen, const CursorState& cursor) override;
  KeyEvent wait_event(std::optional<double> deadline) override;
  void set_title(std::string_view cp852) override;
  void tone(double hz, double seconds) override;
  void suspend() override;
  void resume() override;
  const Clock& clock() const override { return clock_; }

 private:
  TerminalBackend() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  SystemClock clock_;
  int refreshes_ = 0;
  bool colors16_ = false;
};

}  // namespace con
