#include "console/terminal_backend.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/signals.h"
#include "console/terminal_keys.h"
#include "platform/end_request.h"
#include "xbase/cp852.h"

namespace con {
namespace {

// The one terminal back end alive (ncurses has one screen); read by the
// exit and signal handlers.
std::atomic<bool> g_active{false};
std::atomic<bool> g_mouse_on{false};
std::atomic<bool> g_title_pushed{false};

// Longest stretch of a key wait between two looks at a requested end.
constexpr int kEndPollMs = 200;

// PC colour order (N B G BG R RB GR W) to curses colour numbers.
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                   COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Mouse reporting of xterm-like terminals: clicks, drags and any motion, in
// the SGR form.  The reports are read as escape sequences (see
// parse_mouse_report), not through ncurses' mouse support, which merges or
// loses reports that arrive together.
constexpr char kMouseOn[] = "\033[?1000h\033[?1002h\033[?1003h\033[?1006h";
constexpr char kMouseOff[] = "\033[?1006l\033[?1003l\033[?1002l\033[?1000l";
// xterm's title stack: the title before ours is saved and put back at the end.
constexpr char kTitlePush[] = "\033[22;0t";
constexpr char kTitlePop[] = "\033[23;0t";

void write_all(const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(STDOUT_FILENO, s, n);  // outside plat::fs(): the terminal
    if (w <= 0) return;
    s += w;
    n -= size_t(w);
  }
}

// Puts the terminal back as it was: leaves curses mode and stops the
// any-motion mouse reports.  Used on close, at exit, on fatal signals and
// when a requested end cannot wait for the end of work (signals.h).
void restore_terminal() {
  if (!g_active.exchange(false)) return;
  if (g_mouse_on.exchange(false)) write_all(kMouseOff, sizeof kMouseOff - 1);
  endwin();
  if (g_title_pushed.exchange(false)) write_all(kTitlePop, sizeof kTitlePop - 1);
}

// The terminal the keys come from has hung up: its other side closed (the
// pty of a closed tmux window, a dropped connection).  Reads then fail at
// once, so a key wait would spin instead of waiting.
bool input_hung_up(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool xterm_like() {
  const char* t = std::getenv("TERM");
  if (!t) return false;
  for (const char* p : {"xterm", "tmux", "screen", "rxvt", "alacritty", "kitty", "foot", "vte"})
    if (std::strncmp(t, p, std::strlen(p)) == 0) return true;
  return false;
}

// Box characters and Polish letters need a UTF-8 character type; the rest of
// the program's locale (numbers, collation) stays "C".
void ensure_utf8_ctype() {
  std::setlocale(LC_CTYPE, "");
  const char* cs = nl_langinfo(CODESET);
  if (cs && std::strcmp(cs, "UTF-8") == 0) return;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
}

}  // namespace

double SystemClock::now() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct TerminalBackend::Impl {
  SCREEN* screen = nullptr;
  enum class Palette { Mono, Eight, Sixteen } palette = Palette::Mono;
  CellGrid shown;       // what the terminal shows (valid when !full_redraw)
  bool full_redraw = true;
  CursorState cursor{-1, -1, CursorShape::Normal};
  int curs_mode = -1;
  ExtendedKeys ext;
  bool del_is_backspace = true;
  MouseTracker mouse;
  int input_fd = STDIN_FILENO;
  int size_asked_rows = 0, size_asked_cols = 0;  // the size last asked of the terminal

  void init_colors();
  void init_extended_keys();
  short pair_for(Attr a, attr_t* extra) const;
  KeyEvent read_escape_sequence(std::string body, double now);
  std::string mouse_prefix = "[M";  // the terminal's kmous without its Esc
};

void TerminalBackend::Impl::init_colors() {
  if (!has_colors() || start_color() == ERR) return;
  if (COLORS >= 16 && COLOR_PAIRS >= 257) {
    palette = Palette::Sixteen;
    for (int bg = 0; bg < 16; ++bg)
      for (int fg = 0; fg < 16; ++fg) {
        short cf = short(kCursesColor[fg & 7] + (fg & 8)), cb = short(kCursesColor[bg & 7] + (bg & 8));
        init_pair(short(1 + fg + bg * 16), cf, cb);
      }
  } else if (COLOR_PAIRS >= 64) {
    palette = Palette::Eight;
    // Pair 0 is fixed at white on black; the slot black-on-black would use
    // (0) takes pair 7 instead.
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 8; ++fg) {
        int idx = fg + bg * 8;
        if (idx == 7) continue;
        init_pair(short(idx == 0 ? 7 : idx), kCursesColor[fg], kCursesColor[bg]);
      }
  }
}

short TerminalBackend::Impl::pair_for(Attr a, attr_t* extra) const {
  int fg = attr_fg(a), bg = attr_bg(a);
  switch (palette) {
    case Palette::Sixteen:
      return short(1 + fg + bg * 16);
    case Palette::Eight: {
      if (fg & 8) *extra |= A_BOLD;
      int idx = (fg & 7) + (bg & 7) * 8;
      return short(idx == 0 ? 7 : idx == 7 ? 0 : idx);
    }
    case Palette::Mono:
      if ((bg & 7) != 0) *extra |= A_REVERSE;
      if (fg & 8) *extra |= A_BOLD;
      return 0;
  }
  return 0;
}

// Keys with modifiers that terminfo lists as extended capabilities: kLFT5 is
// Ctrl+Left, kUP3 Alt+Up, kHOM2 Shift+Home ...  (2 Shift, 3 Alt, 4 Shift+Alt,
// 5 Ctrl, 6 Ctrl+Shift, 7 Ctrl+Alt).
void TerminalBackend::Impl::init_extended_keys() {
  struct Base {
    const char* name;
    int code;
  };
  static constexpr Base kBases[] = {{"kLFT", K_LEFT}, {"kRIT", K_RIGHT}, {"kUP", K_UP},   {"kDN", K_DOWN},
                                    {"kHOM", K_HOME}, {"kEND", K_END},   {"kPRV", K_PGUP}, {"kNXT", K_PGDN},
                                    {"kDC", K_DEL},   {"kIC", K_INS}};
  static constexpr uint8_t kMods[8] = {0, 0, kModShift, kModAlt, kModShift | kModAlt, kModCtrl,
                                       kModCtrl | kModShift, kModCtrl | kModAlt};
  for (const Base& b : kBases) {
    for (int m = 2; m <= 7; ++m) {
      std::string cap = std::string(b.name) + char('0' + m);
      char* s = tigetstr(cap.c_str());
      if (!s || s == reinterpret_cast<char*>(-1)) continue;
      int code = key_defined(s);
      if (code > 0) ext[code] = ExtendedKey{b.code, kMods[m]};
    }
  }
  char* kmous = tigetstr("kmous");
  if (kmous && kmous != reinterpret_cast<char*>(-1) && kmous[0] == '\033' && kmous[1]) mouse_prefix = kmous + 1;
  char* kbs = tigetstr("kbs");
  del_is_backspace = !(kbs && kbs != reinterpret_cast<char*>(-1) && std::strcmp(kbs, "\b") == 0);
}

// The rest of an escape sequence that ncurses did not recognise, after Esc
// and `body` (so far '[' or 'O', or the mouse prefix that ncurses reported
// as KEY_MOUSE): a mouse report or a key the terminal description lacks.
// Its bytes arrive together, so a short wait suffices; Esc followed by '['
// alone is Alt+[.
KeyEvent TerminalBackend::Impl::read_escape_sequence(std::string body, double now) {
  wtimeout(stdscr, 10);
  while (escape_sequence_needs_more(body) && body.size() < 32) {
    wint_t ch = 0;
    if (wget_wch(stdscr, &ch) != OK || ch > 0xFF) break;
    body += char(ch);
  }
  if (body.size() == 1) return decode_char(char32_t(body[0]), true, del_is_backspace);
  if (auto report = parse_mouse_report(body)) return mouse.decode(*report, now);
  return decode_escape_sequence(body);
}

std::unique_ptr<TerminalBackend> TerminalBackend::open(std::string* error) {
  auto fail = [&](const char* msg) {
    if (error) *error = msg;
    return nullptr;
  };
  if (g_active) return fail("a terminal console is already open");
  if (!isatty(STDOUT_FILENO)) return fail("standard output must be a terminal");
  FILE* input = stdin;
  if (!isatty(STDIN_FILENO)) {
    const char* name = ttyname(STDOUT_FILENO);
    input = name ? std::fopen(name, "re") : nullptr;  // outside plat::fs(): the terminal
    if (!input) return fail("the terminal of the standard output cannot be read");
  }
  ensure_utf8_ctype();
  std::unique_ptr<TerminalBackend> t(new TerminalBackend());
  t->impl_ = std::make_unique<Impl>();
  Impl& im = *t->impl_;
  set_escdelay(25);
  im.input_fd = fileno(input);
  im.screen = newterm(nullptr, stdout, input);
  if (!im.screen) return fail("the terminal type is unknown (TERM)");
  set_term(im.screen);
  g_active = true;
  static bool handlers = false;
  if (!handlers) {
    handlers = true;
    std::atexit(restore_terminal);
    set_terminal_restorer(restore_terminal);
    install_signal_handlers();
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  im.init_colors();
  t->colors16_ = im.palette == Impl::Palette::Sixteen;
  im.init_extended_keys();
  keyok(KEY_MOUSE, FALSE);
  if (xterm_like()) {
    fflush(stdout);
    write_all(kMouseOn, sizeof kMouseOn - 1);
    g_mouse_on = true;
  }
  return t;
}

void TerminalBackend::suspend() {
  def_prog_mode();
  if (g_mouse_on) write_all(kMouseOff, sizeof kMouseOff - 1);
  endwin();
}

void TerminalBackend::resume() {
  reset_prog_mode();
  if (g_mouse_on) write_all(kMouseOn, sizeof kMouseOn - 1);
  impl_->full_redraw = true;
  clearok(curscr, TRUE);
}

TerminalBackend::~TerminalBackend() {
  restore_terminal();
  if (impl_ && impl_->screen) delscreen(impl_->screen);
}

void TerminalBackend::present(const CellGrid& screen, const CursorState& cursor) {
  Impl& im = *impl_;
  if (im.full_redraw || im.shown.rows() != screen.rows() || im.shown.cols() != screen.cols()) {
    erase();
    im.shown = CellGrid();
  }
  // A terminal smaller than the screen shows only its top left part: an
  // xterm-like terminal is asked once to take the screen's size (one that
  // cannot, or may not, ignores the request).
  if ((LINES < screen.rows() || COLS < screen.cols()) && xterm_like() &&
      (im.size_asked_rows != screen.rows() || im.size_asked_cols != screen.cols())) {
    im.size_asked_rows = screen.rows();
    im.size_asked_cols = screen.cols();
    const std::string ask = "\033[8;" + std::to_string(screen.rows()) + ";" + std::to_string(screen.cols()) + "t";
    fflush(stdout);
    write_all(ask.data(), ask.size());
  }
  int rows = std::min(screen.rows(), LINES), cols = std::min(screen.cols(), COLS);
  bool fresh = im.shown.rows() == 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      Cell cell = screen.at(r, c);
      if (!fresh && im.shown.at(r, c) == cell) continue;
      wchar_t wch[2] = {wchar_t(xb::cp852_to_unicode(cell.ch, true)), 0};
      attr_t extra = A_NORMAL;
      short pair = im.pair_for(cell.attr, &extra);
      cchar_t cc;
      setcchar(&cc, wch, extra, pair, nullptr);
      mvwadd_wch(stdscr, r, c, &cc);
    }
  }
  im.shown = screen;
  im.cursor = cursor;
  im.full_redraw = false;
  int mode = cursor.shape == CursorShape::None ? 0 : cursor.shape == CursorShape::Normal ? 1 : 2;
  bool on_screen = cursor.row >= 0 && cursor.col >= 0 && cursor.row < rows && cursor.col < cols;
  if (!on_screen) mode = 0;
  if (mode != im.curs_mode) {
    curs_set(mode);
    im.curs_mode = mode;
  }
  if (on_screen) wmove(stdscr, cursor.row, cursor.col);
  wnoutrefresh(stdscr);
  doupdate();
  ++refreshes_;
}

KeyEvent TerminalBackend::wait_event(std::optional<double> deadline) {
  Impl& im = *impl_;
  for (;;) {
    // The wait is cut into short slices, so a requested end (signals.h) is
    // seen soon even where the terminal library restarts an interrupted read.
    if (plat::end_request() != 0) return KeyEvent{};
    int ms = kEndPollMs;
    if (deadline) {
      double left = *deadline - clock_.now();
      ms = left <= 0 ? 0 : std::min(kEndPollMs, int(left * 1000 + 0.999));
    }
    wtimeout(stdscr, ms);
    wint_t wch = 0;
    int rc = wget_wch(stdscr, &wch);
    if (rc == ERR) {
      // A hung-up terminal ends the run as its SIGHUP would; a module whose
      // terminal is not its controlling one gets no such signal.
      if (input_hung_up(im.input_fd)) {
        ::raise(SIGHUP);
        continue;
      }
      if (deadline && clock_.now() >= *deadline) return KeyEvent{};
      continue;  // a slice ended, or the wait was interrupted
    }
    KeyEvent e;
    if (rc == KEY_CODE_YES) {
      if (wch == KEY_RESIZE) {
        im.full_redraw = true;
        if (im.shown.rows() > 0) {
          CellGrid again = im.shown;
          present(again, im.cursor);
        }
        continue;
      }
      // The terminal description's mouse prefix (kmous): the report follows.
      e = wch == KEY_MOUSE ? im.read_escape_sequence(im.mouse_prefix, clock_.now())
                           : decode_keypad(int(wch), im.ext);
    } else if (wch == 27) {
      // Esc followed at once by a character is the terminal's Alt+character.
      wtimeout(stdscr, 0);
      wint_t next = 0;
      int rc2 = wget_wch(stdscr, &next);
      if (rc2 == OK && (next == '[' || next == 'O')) {
        e = im.read_escape_sequence(std::string(1, char(next)), clock_.now());
      } else if (rc2 == OK && next != 27) {
        e = decode_char(char32_t(next), true, im.del_is_backspace);
      } else {
        if (rc2 != ERR) unget_wch(next);
        e = decode_char(27, false, im.del_is_backspace);
      }
    } else {
      e = decode_char(char32_t(wch), false, im.del_is_backspace);
    }
    if (!e.none()) return e;
    if (deadline && clock_.now() >= *deadline) return KeyEvent{};
  }
}

void TerminalBackend::set_title(std::string_view cp852) {
  if (!xterm_like()) return;
  std::string seq = "\033]2;" + xb::cp852_to_utf8(cp852) + "\007";
  if (!g_title_pushed.exchange(true)) seq = kTitlePush + seq;
  fflush(stdout);
  write_all(seq.data(), seq.size());
}

void TerminalBackend::tone(double hz, double seconds) { beep(); }

}  // namespace con
