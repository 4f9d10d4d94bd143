// Console, input: the keyboard buffer, the event mask, mouse positions
// relative to the current window and the modal window's mouse filter.
#include "console/console.h"

#include <algorithm>
#include <vector>

#include "console/internal/window.h"
#include "console/signals.h"
#include "platform/end_request.h"

namespace con {

// --- input -------------------------------------------------------------------------

KeyEvent Console::with_window_pos(KeyEvent e) const {
  const Window& w = cur();
  if (!e.is_mouse()) {
    e.row = mouse_row_;
    e.col = mouse_col_;
  }
  e.wrow = e.row - w.area_top();
  e.wcol = e.col - w.area_left();
  return e;
}

bool Console::accepted(const KeyEvent& e) const {
  if (!(event_class(e.code) & mask_)) return false;
  if (!e.is_mouse()) return true;
  // Mouse events outside the topmost modal window go nowhere.
  std::vector<WindowId> stack = window_stack();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    const Window& w = *find(*it);
    if (w.id != kMainWindow && w.modal) return w.outer_contains(e.row, e.col);
  }
  return true;
}

// A key read while an end of the run is pending: the end handler leaves
// (signals.h); once it has run, every read answers Esc so that whatever
// still reads keys on the way out closes.
std::optional<KeyEvent> Console::end_requested() {
  if (plat::end_request() == 0) return std::nullopt;
  check_end_request();
  // The program asked whether to end and the answer was no: the read goes on.
  if (plat::end_request() == 0) return std::nullopt;
  KeyEvent e;
  e.code = K_ESC;
  last_ = with_window_pos(e);
  return last_;
}

KeyEvent Console::read_key(std::optional<double> timeout) {
  present_if_dirty();
  std::optional<double> deadline;
  if (timeout) deadline = backend_->now() + std::max(*timeout, 0.0);
  for (;;) {
    if (auto end = end_requested()) return *end;
    KeyEvent e;
    if (!buffer_.empty()) {
      e = buffer_.front();
      buffer_.pop_front();
    } else {
      std::optional<double> until = deadline;
      const bool idle = idle_ && !in_idle_;
      if (idle) {
        const double round = backend_->now() + idle_period_;
        if (!until || round < *until) until = round;
      }
      e = backend_->wait_event(until);
      if (auto end = end_requested()) return *end;
      if (e.none()) {
        if (!idle || (deadline && backend_->now() >= *deadline)) return e;
        in_idle_ = true;
        try {
          idle_();
        } catch (...) {
          in_idle_ = false;
          throw;
        }
        in_idle_ = false;
        present_if_dirty();
        continue;
      }
    }
    if (e.is_mouse()) {
      mouse_row_ = e.row;
      mouse_col_ = e.col;
    }
    if (!accepted(e)) continue;
    last_ = with_window_pos(e);
    return last_;
  }
}

void Console::set_idle(std::function<void()> idle, double period) {
  idle_ = std::move(idle);
  idle_period_ = period;
}

void Console::suspend() {
  present_if_dirty();
  backend_->suspend();
}

void Console::resume() {
  backend_->resume();
  dirty_ = true;
  present_if_dirty();
}

int Console::inkey(std::optional<double> seconds) {
  std::optional<double> timeout = 0.0;
  if (seconds) timeout = *seconds > 0 ? seconds : std::nullopt;
  return read_key(timeout).code;
}

KeyEvent Console::next_key() {
  for (;;) {
    if (auto end = end_requested()) return *end;
    if (buffer_.empty()) {
      KeyEvent e = backend_->wait_event(backend_->now());
      if (e.none()) return e;
      buffer_.push_back(e);
    }
    const KeyEvent& e = buffer_.front();
    if (accepted(e)) return with_window_pos(e);
    buffer_.pop_front();
  }
}

void Console::set_last_key(int code, uint8_t mods) {
  last_ = KeyEvent{};
  last_.code = code;
  last_.mods = mods;
  last_ = with_window_pos(last_);
}

void Console::push_key(int code, uint8_t mods) {
  KeyEvent e;
  e.code = code;
  e.mods = mods;
  buffer_.push_back(e);
}

void Console::push_event(const KeyEvent& e) { buffer_.push_back(e); }

void Console::push_text(std::string_view cp852) {
  for (char c : cp852)
    if (c != '\0') push_key(uint8_t(c));
}

void Console::keyboard(std::string_view cp852) {
  clear_keys();
  push_text(cp852);
}

void Console::clear_keys() { buffer_.clear(); }

int Console::set_event_mask(int mask) {
  int old = mask_;
  mask_ = mask;
  return old;
}

int Console::mouse_row() const { return mouse_row_ - cur().area_top(); }
int Console::mouse_col() const { return mouse_col_ - cur().area_left(); }

}  // namespace con
