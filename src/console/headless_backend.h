// HeadlessBackend: a display that only records and an input source that
// plays a script, for tests.
//
// Script: keys, text and mouse events are queued in order; pause(s) makes
// time pass before the next event.  The clock starts at 0 and moves only
// through pauses, time-outs and advance().  A read with a time-out that
// finds a pause longer than the time-out consumes that part of the pause
// and times out; a read with a time-out after the script ends times out at
// once (the clock moves by the time-out).
//
// A read without time-out after the script ends throws ScriptEnded, so a
// widget that waits for input the test did not provide fails the test
// instead of hanging.  So does a polling loop after the end: 100000 reads,
// or reads with time-outs adding up to an hour on the clock.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/backend.h"

namespace con {

class ScriptEnded : public std::runtime_error {
 public:
  ScriptEnded() : std::runtime_error("headless console: input read after the end of the key script") {}
};

class ManualClock : public Clock {
 public:
  double now() const override { return t_; }
  void advance(double seconds) { t_ += seconds; }

 private:
  double t_ = 0;
};

class HeadlessBackend : public Backend {
 public:
  // --- script -------------------------------------------------------------
  void key(int code, uint8_t mods = kModNone);
  // Each character of the UTF-8 text as the key of its CP852 byte.
  void text(std::string_view utf8);
  void mouse(int code, int row, int col, uint8_t mods = kModNone);
  void pause(double seconds);
  size_t pending() const { return script_.size(); }

  void advance(double seconds) { clock_.advance(seconds); }

  // --- what was shown -------------------------------------------------------
  int present_count() const { return presents_; }
  const CellGrid& shown() const { return shown_; }
  const CursorState& shown_cursor() const { return cursor_; }
  const std::string& shown_title() const { return title_; }  // CP852
  int tone_count() const { return tones_; }

  // --- Backend ----------------------------------------------------------------
  void present(const CellGrid& screen, const CursorState& cursor) override;
  KeyEvent wait_event(std::optional<double> deadline) override;
  void set_title(std::string_view cp852) override { title_ = std::string(cp852); }
  void tone(double hz, double seconds) override { ++tones_; }
  const Clock& clock() const override { return clock_; }

 private:
  struct Step {
    KeyEvent event;
    double pause = 0;  // > 0: a pause step
  };
  std::deque<Step> script_;
  ManualClock clock_;
  CellGrid shown_;
  CursorState cursor_;
  std::string title_;
  int presents_ = 0;
  int tones_ = 0;
  int idle_polls_ = 0;      // reads since the script ran out
  double idle_since_ = 0;   // clock when it ran out
};

}  // namespace con
