/*
 * Holds prompts in the order they were added and runs a key loop over them. run() draws every
 * prompt, the current one enhanced, shows its message, and then reads keys until one gives a
 * result. Navigation keys only change `next`. When it differs from cur_, the old prompt is redrawn
 * plain, the new one enhanced and the message refreshed, all in one update batch. cur_ keeps the
 * last current prompt after run returns, and current() reports it.
 */
#include "console/widgets/prompt_menu.h"

#include <algorithm>

#include "console/console.h"
#include "xbase/collate.h"

namespace con {

void PromptMenu::add(int row, int col, std::string label, std::string message) {
  prompts_.push_back({row, col, std::move(label), std::move(message)});
}

void PromptMenu::draw(Console& c, int index, bool current) const {
  const Prompt& p = prompts_[size_t(index)];
  c.write_at(p.row, p.col, p.label, current ? c.enhanced_attr() : c.standard_attr());
}

void PromptMenu::show_message(Console& c) const {
  // A negative message row turns messages off. Otherwise the whole row is cleared before each
  // message is written.
  if (message_row_ < 0) return;
  const std::string& m = prompts_[size_t(cur_)].message;
  c.clear(message_row_, 0, message_row_, c.max_col());
  int width = c.max_col() + 1;
  // Centring, e.g. an 80-column width and a 20-byte message, gives column 30. A message wider than
  // the row starts at column 0.
  int col = centre_ ? std::max(0, (width - int(m.size())) / 2) : 0;
  c.write_at(message_row_, col, m);
}

int PromptMenu::hot_key_match(int key) const {
  // The first prompt whose first non-blank letter matches wins; an all-blank label never matches.
  if (key < 32 || key > 255) return -1;
  char want = xb::pl_upper(char(key));
  for (size_t i = 0; i < prompts_.size(); ++i) {
    const std::string& s = prompts_[i].label;
    size_t b = s.find_first_not_of(' ');
    if (b != std::string::npos && xb::pl_upper(s[b]) == want) return int(i);
  }
  return -1;
}

int PromptMenu::run(Console& c, int initial) {
  // An empty menu answers 0 without drawing or reading keys.
  if (prompts_.empty()) return 0;
  const int n = int(prompts_.size());
  cur_ = std::clamp(initial - 1, 0, n - 1);
  CursorShape old_cursor = c.set_cursor(CursorShape::None);
  {
    UpdateBatch batch(c);
    for (int i = 0; i < n; ++i) draw(c, i, i == cur_);
    show_message(c);
  }
  int result = -1;
  while (result < 0) {
    KeyEvent k = c.read_key();
    int next = cur_;
    // A bound key runs its block, and `continue` skips the key switch and the redraw.
    if (!k.is_mouse() && c.bindings().find(k.code)) {
      xb::Value args[3] = {xb::Value("MENU"), xb::Value(0), xb::Value("")};
      c.bindings().find(k.code)->call(xb::Args(args, 3));
      continue;
    }
    switch (k.code) {
      case K_LEFT:
      // At an end the cursor stays put, unless wrap is on and it jumps to the other end.
      case K_UP: next = cur_ > 0 ? cur_ - 1 : wrap_ ? n - 1 : cur_; break;
      case K_RIGHT:
      case K_DOWN: next = cur_ < n - 1 ? cur_ + 1 : wrap_ ? 0 : cur_; break;
      case K_HOME: next = 0; break;
      case K_END: next = n - 1; break;
      case K_ENTER:
      case K_PGUP:
      case K_PGDN: result = cur_ + 1; break;
      case K_ESC: result = 0; break;
      case K_LBUTTONDOWN:
      case K_LDBLCLK:
        // Both a single and a double click choose the prompt whose label covers the clicked column
        // on that row. When labels overlap, the later prompt wins.
        for (int i = 0; i < n; ++i) {
          const Prompt& p = prompts_[size_t(i)];
          if (k.wrow == p.row && k.wcol >= p.col && k.wcol < p.col + int(p.label.size())) {
            next = i;
            result = i + 1;
          }
        }
        break;
      default:
        if (int i = hot_key_match(k.code); i >= 0) {
          next = i;
          result = i + 1;
        }
        break;
    }
    if (next != cur_) {
      UpdateBatch batch(c);
      draw(c, cur_, false);
      cur_ = next;
      draw(c, cur_, true);
      show_message(c);
    }
  }
  c.set_cursor(old_cursor);
  return result;
}

}  // namespace con
