#include "console/signals.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

#include "platform/end_request.h"

namespace con {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kEndSignals[] = {SIGTERM, SIGHUP};

std::atomic<void (*)()> g_restore{nullptr};
struct sigaction g_previous[NSIG];

std::function<void(int)>& end_handler() {
  static std::function<void(int)> h;
  return h;
}

void restore_terminal() {
  if (void (*restore)() = g_restore.load()) restore();
}

// The end of the process without its end of work: the terminal back and
// the exit code of the signal.
[[noreturn]] void end_at_once(int sig) {
  restore_terminal();
  ::_exit(exit_code_of_signal(sig));
}

// A fault happens again when the handler returns and goes to the handler
// that was there before (the default, or a sanitizer's report); SIGABRT is
// raised again by abort().
void on_fatal_signal(int sig) {
  restore_terminal();
  sigaction(sig, &g_previous[sig], nullptr);
}

void on_end_signal(int sig) {
  if (!plat::request_end(sig)) end_at_once(plat::end_request());
  ::alarm(kEndGraceSeconds);
}

void on_watchdog(int) {
  int sig = plat::end_request();
  end_at_once(sig != 0 ? sig : SIGALRM);
}

void install(int sig, void (*fn)(int)) {
  struct sigaction sa {};
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a blocking wait returns EINTR and looks at the request
  sigaction(sig, &sa, &g_previous[sig]);
}

}  // namespace

void install_signal_handlers() {
  static const bool installed = [] {
    for (int sig : kFatalSignals) install(sig, on_fatal_signal);
    for (int sig : kEndSignals) install(sig, on_end_signal);
    install(SIGALRM, on_watchdog);
    return true;
  }();
  (void)installed;
}

void set_terminal_restorer(void (*restore)()) { g_restore.store(restore); }

void set_end_handler(std::function<void(int)> handler) { end_handler() = std::move(handler); }

void check_end_request() {
  static bool handled = false;
  int sig = plat::end_request();
  if (sig == 0) return;
  if (end_handler()) {
    std::function<void(int)> h = std::move(end_handler());
    end_handler() = nullptr;
    handled = true;
    h(sig);
    return;
  }
  // A program without an end of work of its own ends as the signal would.
  if (!handled) end_at_once(sig);
}

int set_aside_end_request() {
  const int sig = plat::end_request();
  plat::clear_end_request();
  ::alarm(0);
  return sig;
}

void bound_end_of_work() {
  if (plat::end_request() != 0) ::alarm(kEndOfWorkSeconds);
}

}  // namespace con
