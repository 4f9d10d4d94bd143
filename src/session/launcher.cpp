/*
 * Starts launcher menu modules as child processes, either in the foreground on the launcher's
 * terminal, in a new tmux window or detached, sends each one the hand-over message on a pipe, and
 * tracks them in a static list of ChildRecord until reap_children finds them ended. CTRLRUNPRG
 * does the core work: it reaps, refuses a second child with the same menu identifier, splits the
 * command line, prepares the terminal, starts the child, hands over and records. WININTERVAL,
 * SHELLINKEY and launcher_key_wait run that reaping together with the user-message check during
 * key waits. The remaining routines answer queries about the children still listed.
 */
#include "session/launcher.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "console/console.h"
#include "session/handover.h"
#include "session/messages.h"
#include "session/modules.h"
#include "session/session_marks.h"
#include "platform/doserr.h"
#include "platform/paths.h"
#include "platform/processes.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace session {
namespace {

using xb::Args;
using xb::Value;

// Empty until set_hosting is called; once set, it overrides the TMUX check in hosting().
std::optional<Hosting>& chosen_hosting() {
  static std::optional<Hosting> h;
  return h;
}

std::vector<ChildRecord>& records() {
  static std::vector<ChildRecord> list;
  return list;
}

// Marking the descriptor -1 makes a second call do nothing.
void close_input(ChildRecord& c) {
  if (c.input >= 0) ::close(c.input);
  c.input = -1;
}

void close_window(const ChildRecord& c) {
  // A window gone already is what is wanted; its exit code says no more.
  if (!c.window.empty()) (void)plat::run_program("tmux", {"kill-window", "-t", c.window});
}

struct Window {
  std::string id, tty;
  int pid = 0;  // the idle program in it
};

// A tmux window holding an idle program.
std::optional<Window> open_window(const std::string& name) {
  // The pane runs sleep through exec, so the printed pane pid is the idle program itself, and its
  // life stands for the window's life.
  std::optional<std::string> out = plat::program_output({"tmux", "new-window", "-P", "-F",
                                                         "#{window_id} #{pane_pid} #{pane_tty}", "-n", name,
                                                         "exec sleep 2147483647"});
  if (!out) return std::nullopt;
  std::string line = *out;
  // Newlines become blanks so that a trailing newline does not stick to the tty word.
  std::replace_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  std::vector<std::string> words = command_words(line);
  // Exactly three words are expected, for example "@5 4321 /dev/pts/7", which gives id "@5", pid
  // 4321 and tty "/dev/pts/7".
  if (words.size() != 3) return std::nullopt;
  Window w{words[0], words[2], std::atoi(words[1].c_str())};
  if (w.pid <= 0) return std::nullopt;
  return w;
}

// A window closed by hand (its idle program is gone): the module in it is
// hung up as a closed terminal would hang it up, and ends by itself.
void watch_window(ChildRecord& c) {
  if (c.window.empty()) return;
  // The start time guards against pid reuse: a live process under that pid with another start time
  // still counts as a closed window, and a recorded 0 (start time unknown) skips this comparison.
  const bool same = c.window_started == 0 || plat::process_start_time(c.window_pid) == c.window_started;
  if (plat::process_alive(c.window_pid) && same) return;
  ::kill(c.pid, SIGHUP);
  // Clearing the window sends SIGHUP only once and keeps close_window from acting on this window
  // later.
  c.window.clear();
}

// `i` is 1-based; a non-array item, or one with fewer than `i` elements, gives "".
std::string item_text(const Value& item, size_t i) {
  return item.is_array() && item.items().size() >= i ? std::string(xb::alltrim(item.items()[i - 1].str_or())) : "";
}

}  // namespace

Hosting hosting() {
  if (chosen_hosting()) return *chosen_hosting();
  const char* tmux = std::getenv("TMUX");
  return tmux && *tmux ? Hosting::kTmuxWindow : Hosting::kForeground;
}
void set_hosting(Hosting h) { chosen_hosting() = h; }

const std::vector<ChildRecord>& children() { return records(); }

// Appending a blank flushes the last word, and runs of blanks or tabs produce no empty words: "
// a\tb " gives {"a", "b"}. Quotes have no special meaning.
std::vector<std::string> command_words(const std::string& command_line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : command_line + " ") {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

int WRITEMSGTOCHLD(int fd) {
  // The message is 27 bytes only when the identifier holds 16 characters; with the empty
  // identifier only the tag goes out.
  const std::string message = std::string(kHandOverTag) + GETINSTANCEFLAG();
  // A child that is already gone must not end the launcher with SIGPIPE.
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before);
  int code = 0;
  for (size_t done = 0; done < message.size();) {
    // outside plat::fs(): the child's input pipe, not a file.
    ssize_t n = ::write(fd, message.data() + done, message.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes is reported as a broken pipe.
    if (n <= 0) {
      code = plat::dos_error(n < 0 ? errno : EPIPE);
      break;
    }
    done += size_t(n);
  }
  ::sigaction(SIGPIPE, &before, nullptr);
  return code;
}

// watch_window runs before the end check, so a module whose window was closed by hand is sent
// SIGHUP and is taken off on a later pass once it has ended.
int reap_children() {
  int gone = 0;
  std::vector<ChildRecord>& list = records();
  for (auto it = list.begin(); it != list.end();) {
    watch_window(*it);
    if (plat::child_ended(it->pid)) {
      close_input(*it);
      close_window(*it);
      it = list.erase(it);
      ++gone;
    } else {
      ++it;
    }
  }
  return gone;
}

int CTRLRUNPRG(int module, const std::string& ident, const std::string& command_line, const std::string& folder) {
  // Reaping first keeps an already ended child with the same identifier from blocking the new
  // start.
  reap_children();
  for (const ChildRecord& c : records())
    if (c.ident == ident) return 1;
  std::vector<std::string> argv = command_words(command_line);
  if (argv.empty()) return 2;
  const Hosting how = hosting();
  plat::ChildSetup setup;
  if (!folder.empty()) setup.folder = plat::resolve(folder);
  ChildRecord record;
  record.module = module;
  record.ident = ident;
  record.name = SYSNAME(Value(module));
  // Falls back to the program word when the module number has no system name.
  if (record.name.empty()) record.name = argv[0];
  if (how == Hosting::kTmuxWindow) {
    auto window = open_window(xb::cp852_to_utf8(record.name));
    if (!window) return 2;
    record.window = window->id;
    record.window_pid = window->pid;
    // Stores 0 when the start time is unknown, which turns off the pid-reuse check in
    // watch_window.
    record.window_started = plat::process_start_time(window->pid).value_or(0);
    setup.terminal = window->tty;
  } else if (how == Hosting::kDetached) {
    setup.terminal = "/dev/null";
  }
  // The console is handed over only in foreground hosting and only when an active console exists.
  const bool foreground = how == Hosting::kForeground && con::has_active_console();
  if (foreground) con::active_console().suspend();
  std::optional<plat::Child> child = plat::start_child(argv, setup);
  if (!child) {
    if (foreground) con::active_console().resume();
    // Removes the window opened for a child that failed to start; this does nothing when no window
    // was opened.
    close_window(record);
    return 2;
  }
  record.pid = child->pid;
  record.input = child->input;
  // A hand-over that did not arrive is the child's to tell: it waits for it
  // and reports the failed read itself (READMSGFROMPRNT).
  (void)WRITEMSGTOCHLD(record.input);
  // Closing the pipe after the message gives the child end of input after its 27 bytes.
  close_input(record);
  records().push_back(record);
  // In the foreground the record sits on the list only while the blocking wait lasts; that wait
  // reaps the child, so the record is popped afterwards.
  if (foreground) {
    (void)plat::child_ended(record.pid, true);  // waits for its end; how it ended is its own to show
    records().pop_back();
    con::active_console().resume();
  } else {
    // One more reap takes off a background child that ended at once.
    reap_children();
  }
  return 0;
}

int SETPROGRAM(const Value& item) {
  // The module number is the item's second element; the command, identifier and folder come from
  // elements 7, 11 and 6.
  const int module = item.is_array() && item.items().size() >= 2 ? int(item.items()[1].num_or(0)) : 0;
  const std::string command = item_text(item, 7);
  const std::vector<std::string> words = command_words(command);
  const std::string program = words.empty() ? std::string() : words[0];
  const int code = CTRLRUNPRG(module, item_text(item, 11), command, item_text(item, 6));
  const std::string name = SYSNAME(Value(module));
  // Only refusals are reported: code 2 as a start failure, code 1 as already running; code 0 shows
  // nothing.
  if (code == 2) message(xb::pl("Błąd wywołania programu: ") + name + "(" + program + ")");
  if (code == 1) message(xb::pl("Moduł: ") + name + "(" + program + xb::pl(") jest już uruchomiony."));
  return code;
}

// Always answers true, so it can serve as an idle callback.
bool WININTERVAL() {
  reap_children();
  READMSGSFROMUSERS();
  return true;
}

void launcher_key_wait(bool on) {
  if (!con::has_active_console()) return;
  // The housekeeping runs on every 0.2 s idle tick of any console key wait.
  if (on)
    con::active_console().set_idle([] { WININTERVAL(); }, 0.2);
  else
    con::active_console().set_idle({});
}

// Loops until a key arrives; the housekeeping also runs after the read that brings the key.
int SHELLINKEY() {
  con::Console& c = con::active_console();
  for (;;) {
    con::KeyEvent e = c.read_key(0.2);
    WININTERVAL();
    if (!e.none()) return e.code;
  }
}

// Answers the pid of the first child with that identifier, else a nil Value.
Value GETPROCHANDLER(const std::string& ident) {
  for (const ChildRecord& c : records())
    if (c.ident == ident) return Value(c.pid);
  return {};
}

// Names of the children still running after a reap, joined with ';'.
std::string ISACTIVEWINDOW() {
  reap_children();
  std::string names;
  for (const ChildRecord& c : records()) names += (names.empty() ? "" : ";") + c.name;
  return names;
}

void DISPMOD() {
  const std::string names = ISACTIVEWINDOW();
  message(names.empty() ? xb::pl("Brak otwartych modułów.") : xb::pl("Otwarte moduły:;") + names);
}

// For each child, the result holds the last menu item whose 11th element equals the child's
// identifier; with no match it holds a placeholder array carrying the identifier as its fourth
// element.
Value GETACTIVEMODS(const Value& menu_items) {
  reap_children();
  Value out = Value::array();
  for (const ChildRecord& c : records()) {
    Value found;
    if (menu_items.is_array())
      for (const Value& item : menu_items.items())
        if (item_text(item, 11) == c.ident) found = item;
    if (found.is_nil())
      found = Value::array({Value("???"), Value(), Value(), Value(c.ident), Value("produkcja_2.bmp"), Value(), Value()});
    out.items().push_back(found);
  }
  return out;
}

void register_launcher() {
  namespace r = xb::routines;
  using xb::arg;
  r::define("CTRLRUNPRG", [](Args a) {
    return Value(CTRLRUNPRG(xb::int_arg(a, 0), xb::str_arg(a, 1), xb::str_arg(a, 2), xb::str_arg(a, 3)));
  });
  r::define("WRITEMSGTOCHLD", [](Args a) { return Value(WRITEMSGTOCHLD(xb::int_arg(a, 0, -1))); });
  r::define("SETPROGRAM", [](Args a) { return Value(SETPROGRAM(arg(a, 0))); });
  r::define("SHELLINKEY", [](Args) { return Value(SHELLINKEY()); });
  r::define("WININTERVAL", [](Args) { return Value(WININTERVAL()); });
  r::define("GETPROCHANDLER", [](Args a) { return GETPROCHANDLER(xb::str_arg(a, 0)); });
  r::define("ISACTIVEWINDOW", [](Args) { return Value(ISACTIVEWINDOW()); });
  r::define("DISPMOD", [](Args) {
    DISPMOD();
    return Value();
  });
  r::define("GETACTIVEMODS", [](Args a) { return GETACTIVEMODS(arg(a, 0)); });
  // The shared Value is captured by both lambdas, so what SETIDENTPROG stores persists across
  // calls and is what GETIDENTPROG returns; it is nil until set.
  auto ident = std::make_shared<Value>();
  r::define("SETIDENTPROG", [ident](Args a) {
    *ident = arg(a, 0);
    return Value();
  });
  r::define("GETIDENTPROG", [ident](Args) { return *ident; });
  // Always answers false.
  r::define("NEWPROGRAM", [](Args) { return Value(false); });
  for (const char* name : {"SETCONT", "SETKEYB", "SETALT", "SETDISPLAY", "SETCLOCK", "SETSAVER"}) r::define_hook(name);
}

}  // namespace session
