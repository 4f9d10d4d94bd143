#include "console/headless_backend.h"

#include "xbase/cp852.h"

namespace con {
namespace {

// After the script's end, a loop that keeps reading is taken for one that
// waits for input which will never come once it has looked this many times
// without time passing, or has waited this long on the clock.
constexpr int kMaxIdlePolls = 100000;
constexpr double kMaxIdleSeconds = 3600;

}  // namespace

void HeadlessBackend::key(int code, uint8_t mods) {
  Step s;
  s.event.code = code;
  s.event.mods = mods;
  script_.push_back(s);
}

void HeadlessBackend::text(std::string_view utf8) {
  for (char c : xb::utf8_to_cp852(utf8)) key(uint8_t(c));
}

void HeadlessBackend::mouse(int code, int row, int col, uint8_t mods) {
  Step s;
  s.event.code = code;
  s.event.mods = mods;
  s.event.row = row;
  s.event.col = col;
  script_.push_back(s);
}

void HeadlessBackend::pause(double seconds) {
  if (seconds <= 0) return;
  Step s;
  s.pause = seconds;
  script_.push_back(s);
}

void HeadlessBackend::present(const CellGrid& screen, const CursorState& cursor) {
  shown_ = screen;
  cursor_ = cursor;
  ++presents_;
}

KeyEvent HeadlessBackend::wait_event(std::optional<double> deadline) {
  for (;;) {
    if (script_.empty()) {
      if (!deadline) throw ScriptEnded();
      if (idle_polls_ == 0) idle_since_ = clock_.now();
      if (++idle_polls_ > kMaxIdlePolls || clock_.now() - idle_since_ > kMaxIdleSeconds) throw ScriptEnded();
      if (*deadline > clock_.now()) clock_.advance(*deadline - clock_.now());
      return KeyEvent{};
    }
    idle_polls_ = 0;
    Step& s = script_.front();
    if (s.pause <= 0) {
      KeyEvent e = s.event;
      script_.pop_front();
      return e;
    }
    // A pause: time passes up to the deadline or to the pause's end.
    if (deadline) {
      double left = *deadline - clock_.now();
      if (left < s.pause) {
        if (left > 0) {
          clock_.advance(left);
          s.pause -= left;
        }
        return KeyEvent{};
      }
    }
    clock_.advance(s.pause);
    script_.pop_front();
  }
}

}  // namespace con
