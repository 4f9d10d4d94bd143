/*
 * Builds a menu bar whose items are commands with identifiers unique across all bars, or nested
 * MenuBar pull-downs. A "~" in a caption marks the item's letter; letter, plain and columns derive
 * the hot key, the shown text and the bar positions from the caption, and opens, item_at_column,
 * item_of_alt and item_of_letter map key and click events to items. run drives a modal loop in
 * which the event that opened the bar is handled first without a read. While the current item's
 * pull-down is open, pull_down takes the keys in its own window and answers a command id or a
 * negative code, which run turns into a move along the bar, a different pull-down or the end.
 */
#include "console/widgets/menu_bar.h"

#include <algorithm>

#include "console/console.h"
#include "console/screen_keeper.h"
#include "xbase/collate.h"

namespace con {

namespace {

// Shared by every bar, so identifiers never repeat within the run. It starts at 1 so that 0 can
// mean no command.
int g_next_id = 1;

constexpr int kGap = 2;  // blanks between two items of the bar

// A single or a double left click both choose.
bool choose_click(int code) { return code == K_LBUTTONDOWN || code == K_LDBLCLK; }

// Screen position of the current window's drawing area.
std::pair<int, int> origin(Console& c) {
  // Events carry screen positions, so bar columns are shifted by the window's origin; without
  // window info the origin is (0,0).
  const std::optional<WindowInfo> w = c.window_info(c.current_window());
  return w ? std::pair{w->top, w->left} : std::pair{0, 0};
}

}  // namespace

int MenuBar::add_command(std::string caption) {
  Item it;
  it.caption = std::move(caption);
  it.id = g_next_id++;
  items_.push_back(std::move(it));
  return items_.back().id;
}

// A pull-down item keeps id 0, so find_command and a choice never treat it as a command.
bool MenuBar::add_submenu(std::string caption, std::shared_ptr<MenuBar> submenu) {
  if (!submenu) return false;
  Item it;
  it.caption = std::move(caption);
  it.submenu = std::move(submenu);
  items_.push_back(std::move(it));
  return true;
}

bool MenuBar::del_item(int n) {
  // n is 1-based.
  if (n < 1 || n > count()) return false;
  items_.erase(items_.begin() + (n - 1));
  return true;
}

bool MenuBar::enable_item(int n, bool on) {
  if (n < 1 || n > count()) return false;
  items_[size_t(n - 1)].enabled = on;
  return true;
}

const MenuBar::Item* MenuBar::item(int n) const {
  return n >= 1 && n <= count() ? &items_[size_t(n - 1)] : nullptr;
}

// Searches depth first, pull-downs included. Ids of 0 or below are refused because pull-down items
// carry 0.
const MenuBar::Item* MenuBar::find_command(int id) const {
  if (id <= 0) return nullptr;
  for (const Item& it : items_) {
    if (it.id == id) return &it;
    if (it.submenu)
      if (const Item* found = it.submenu->find_command(id)) return found;
  }
  return nullptr;
}

int MenuBar::letter(std::string_view caption) {
  // Only the first "~" counts; one at the very end gives 0. The letter is upper-cased with
  // pl_upper and read as an unsigned byte.
  const size_t t = caption.find('~');
  if (t == std::string_view::npos || t + 1 >= caption.size()) return 0;
  return static_cast<unsigned char>(xb::pl_upper(caption[t + 1]));
}

std::string MenuBar::plain(std::string_view caption) {
  std::string out;
  for (char ch : caption)
    if (ch != '~') out += ch;
  return out;
}

// Each item starts after the previous plain caption plus kGap; "~File" and "~Edit" start at 0 and
// 6.
std::vector<int> MenuBar::columns() const {
  std::vector<int> out;
  int col = 0;
  for (const Item& it : items_) {
    out.push_back(col);
    col += int(plain(it.caption).size()) + kGap;
  }
  return out;
}

// Columns in a gap between items give -1.
int MenuBar::item_at_column(int col) const {
  const std::vector<int> cols = columns();
  for (size_t i = 0; i < items_.size(); ++i)
    if (col >= cols[i] && col < cols[i] + int(plain(items_[i].caption).size())) return int(i);
  return -1;
}

int MenuBar::item_of_alt(int code) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    const int l = letter(items_[i].caption);
    // Only letters below 128 are tried against alt_letter.
    if (l > 0 && l < 128 && alt_letter(char(l)) == code) return int(i);
  }
  return -1;
}

int MenuBar::item_of_letter(int code) const {
  // Codes outside 32..255 match nothing; otherwise the first item with that letter wins.
  if (code < 32 || code > 255) return -1;
  const int want = static_cast<unsigned char>(xb::pl_upper(char(code)));
  for (size_t i = 0; i < items_.size(); ++i)
    if (letter(items_[i].caption) == want) return int(i);
  return -1;
}

// Searches cyclically, k = 1..n. From 0 with dir -1 it reaches n-1 first, so step(0,-1) finds the
// last enabled item. If only from is enabled, k = n returns it; with none enabled, from comes back
// unchanged.
int MenuBar::step(int from, int dir) const {
  const int n = count();
  for (int k = 1; k <= n; ++k) {
    const int i = ((from + dir * k) % n + n) % n;
    if (items_[size_t(i)].enabled) return i;
  }
  return from;
}

void MenuBar::draw_current(Console& c, int row, int current) const {
  const std::vector<int> cols = columns();
  // The whole row is cleared first. Drawing stops at the first item that would not fit entirely,
  // and the current item shows no letter highlight.
  c.clear(row, 0, row, c.max_col(), colors_.normal);
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& it = items_[i];
    const std::string text = plain(it.caption);
    if (cols[i] + int(text.size()) - 1 > c.max_col()) break;
    const bool cur = int(i) == current;
    const Attr base = !it.enabled ? colors_.disabled : cur ? colors_.current : colors_.normal;
    c.write_at(row, cols[i], text, base);
    const size_t t = it.caption.find('~');
    if (it.enabled && !cur && t != std::string::npos && t + 1 < it.caption.size())
      c.write_at(row, cols[i] + int(t), it.caption.substr(t + 1, 1), colors_.letter);
  }
}

void MenuBar::draw(Console& c, int row) const { draw_current(c, row, -1); }

bool MenuBar::opens(Console& c, const KeyEvent& e, int row) const {
  if (items_.empty()) return false;
  if (e.code == K_F10) return true;
  if (item_of_alt(e.code) >= 0) return true;
  if (choose_click(e.code)) {
    const auto [top, left] = origin(c);
    // A click opens the bar only on its row and over an item's caption, not over a gap.
    return e.row == top + row && item_at_column(e.col - left) >= 0;
  }
  return false;
}

// An empty pull-down answers 0 without opening a window. The list opens one row under the bar and
// one column left of the item, clamped to column 0.
int MenuBar::pull_down(Console& c, int row, int index) {
  MenuBar& sub = *items_[size_t(index)].submenu;
  if (sub.items_.empty()) return 0;
  const WindowId bar_window = c.current_window();
  const auto [top, left] = origin(c);
  // A caption "label\tkey" shows its key after the longest label.
  size_t label_width = 0;
  for (const Item& it : sub.items_) {
    const std::string p = plain(it.caption);
    if (p.find('\t') != std::string::npos) label_width = std::max(label_width, p.find('\t'));
  }
  auto shown = [label_width](const std::string& caption) {
    std::string p = plain(caption);
    const size_t tab = p.find('\t');
    if (tab == std::string::npos) return p;
    return p.substr(0, tab) + std::string(label_width - tab, ' ') + p.substr(tab + 1);
  };
  size_t width = 0;
  for (const Item& it : sub.items_) width = std::max(width, shown(it.caption).size());
  WindowSpec spec;
  spec.top = top + row + 1;
  spec.left = std::max(0, left + columns()[size_t(index)] - 1);
  spec.rows = sub.count();
  // Two extra columns leave one blank on each side of the longest shown caption.
  spec.cols = int(width) + 2;
  spec.modal = false;
  spec.on_top = true;
  spec.frame_attr = colors_.normal;
  const WindowId win = c.open_window(spec);
  // The first enabled item starts current; if none is enabled, step leaves it at 0.
  int cur = sub.items_[0].enabled ? 0 : sub.step(0, 1);
  auto finish = [&](int answer) {
    c.close_window(win);
    c.select_window(bar_window);
    return answer;
  };
  while (true) {
    c.select_window(win);
    c.clear(0, 0, c.max_row(), c.max_col(), colors_.normal);
    for (int i = 0; i < sub.count(); ++i) {
      const Item& it = sub.items_[size_t(i)];
      const Attr a = !it.enabled ? colors_.disabled : i == cur ? colors_.current : colors_.normal;
      c.write_at(i, 0, std::string(width + 2, ' '), a);
      c.write_at(i, 1, shown(it.caption), a);
      // The "~" sits at index t of the caption, which is where its letter falls in the plain text,
      // so 1 + t places the highlight after the left blank.
      const size_t t = it.caption.find('~');
      if (it.enabled && i != cur && t != std::string::npos && t + 1 < it.caption.size())
        c.write_at(i, 1 + int(t), it.caption.substr(t + 1, 1), colors_.letter);
    }
    c.select_window(bar_window);
    const KeyEvent e = c.read_key();
    // A disabled or out-of-range row gives no choice and the list stays open. A nested pull-down
    // item gives 0, which closes with no command.
    const auto choose = [&](int i) -> std::optional<int> {
      if (i < 0 || i >= sub.count() || !sub.items_[size_t(i)].enabled) return std::nullopt;
      const Item& it = sub.items_[size_t(i)];
      return it.id > 0 ? it.id : 0;
    };
    switch (e.code) {
      case K_ESC:
      case K_F10: return finish(0);
      case K_UP: cur = sub.step(cur, -1); break;
      case K_DOWN: cur = sub.step(cur, 1); break;
      case K_HOME: cur = sub.items_[0].enabled ? 0 : sub.step(0, 1); break;
      case K_END: cur = sub.step(0, -1); break;
      case K_LEFT: return finish(-1);
      case K_RIGHT: return finish(-2);
      case K_ENTER:
        if (auto id = choose(cur)) return finish(*id);
        break;
      default:
        // The frame columns count as inside; a click anywhere else closes with -3.
        if (choose_click(e.code)) {
          const std::optional<WindowInfo> w = c.window_info(win);
          if (w && e.row >= w->top && e.row < w->top + w->rows && e.col >= w->left - 1 &&
              e.col <= w->left + w->cols) {
            if (auto id = choose(e.row - w->top)) return finish(*id);
            break;
          }
          return finish(-3);
        }
        // The Alt letters tested here belong to the bar's items, not the pull-down's, so run can
        // switch to that item.
        if (item_of_alt(e.code) >= 0) return finish(-10 - item_of_alt(e.code));
        if (const int i = sub.item_of_letter(e.code); i >= 0)
          if (auto id = choose(i)) return finish(*id);
    }
  }
}

int MenuBar::run(Console& c, int row, const KeyEvent& start) {
  // last_ is reset first, so an empty bar leaves last_command() at 0.
  last_ = 0;
  if (items_.empty()) return 0;
  ScreenKeeper under(c, row, 0, row, c.max_col());
  int cur = items_[0].enabled ? 0 : step(0, 1);
  bool open = false;
  const auto [top, left] = origin(c);
  bool initial = true;
  // An opening event that names a disabled item ends the run with 0; afterwards such an item is
  // ignored.
  auto pick = [&](int i, bool opening) -> std::optional<int> {
    // A command is chosen at once; a pull-down opens.  A disabled item
    // that opened the bar closes it again.
    if (i < 0 || !items_[size_t(i)].enabled) {
      if (initial) return 0;
      return std::nullopt;
    }
    cur = i;
    if (items_[size_t(i)].submenu) {
      open = opening;
      return std::nullopt;
    }
    return items_[size_t(i)].id;
  };
  std::optional<int> answer;
  // An open pull-down runs until the bar has an answer or the item it
  // moved to opens none.
  auto pull_downs = [&] {
    // answer is an optional, so an answer of 0 also ends. After -1 or -2 the bar moves and reopens
    // when the new current item has a pull-down; after -10 - i item i is picked as though its Alt
    // letter were pressed.
    while (open && !answer) {
      draw_current(c, row, cur);
      const int r = pull_down(c, row, cur);
      if (r > 0) answer = r;
      else if (r == 0 || r == -3) answer = 0;
      else if (r == -1 || r == -2) cur = step(cur, r == -1 ? -1 : 1);
      else if (r <= -10) {
        const int i = -10 - r;
        open = true;
        if (auto id = pick(i, true)) answer = *id;
      }
      if (answer) break;
      open = items_[size_t(cur)].submenu != nullptr;
    }
  };
  auto key = [&](const KeyEvent& e) {
    // On the opening event F10 or Esc only leaves the first item current; any later one ends with
    // no choice.
    if (e.code == K_F10 || e.code == K_ESC) {
      // F10 opened the bar: its first item is current; a second F10 closes.
      if (!initial) answer = 0;
      return;
    }
    if (const int i = item_of_alt(e.code); i >= 0) {
      if (auto id = pick(i, true)) answer = *id;
      return;
    }
    if (choose_click(e.code)) {
      // A click off the bar row or over a gap ends with 0.
      const int i = e.row == top + row ? item_at_column(e.col - left) : -1;
      if (i < 0) {
        answer = 0;
        return;
      }
      if (auto id = pick(i, true)) answer = *id;
      return;
    }
    switch (e.code) {
      case K_LEFT: cur = step(cur, -1); break;
      case K_RIGHT: cur = step(cur, 1); break;
      // On a command this chooses it; on a pull-down it opens the list.
      case K_DOWN:
      case K_ENTER:
        if (auto id = pick(cur, true)) answer = *id;
        break;
      default:
        if (const int i = item_of_letter(e.code); i >= 0)
          if (auto id = pick(i, true)) answer = *id;
    }
  };
  // The key that opened the bar is the first one handled, without a read.
  bool first = true;
  ModalLoop loop;
  loop.draw = [&] {
    // Nothing is drawn before the opening event has been handled.
    if (!first) draw_current(c, row, cur);
  };
  loop.read = [&] {
    initial = first;
    first = false;
    return initial ? start : c.read_key();
  };
  loop.on_key = [&](const KeyEvent& e) {
    key(e);
    pull_downs();
    // Turn::End comes as soon as answer holds a value, 0 included.
    return answer ? Turn::End : Turn::Go;
  };
  run_modal(c, loop);
  // The loop ends only once answer holds a value, and that value is kept as last_command().
  last_ = *answer;
  return last_;
}

}  // namespace con
