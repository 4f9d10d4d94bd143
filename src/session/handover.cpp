/*
 * Lets a module confirm that its parent process is the launcher program beside its own executable,
 * and only then read a fixed-size tagged message from standard input within a time limit, keeping
 * the part after the tag as the run's session identifier. PARENTCALL gates READMSGFROMPRNT, and
 * read_within does the deadline-bounded polling read. The identifier lives in one function-local
 * static that READMSGFROMPRNT, GETINSTANCEFLAG and SETINSTANCEFLAG share. register_handover
 * exposes three of these as runtime routines.
 */
#include "session/handover.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

#include "platform/doserr.h"
#include "platform/processes.h"
#include "xbase/routines.h"

namespace session {
namespace {

// DOS code answered when the deadline has passed or poll reports nothing ready.
constexpr int kDosTimeout = 121;

// A function-local static is built on first use, so it does not depend on static initialisation
// order; it stays empty until set.
std::string& instance_id() {
  static std::string id;
  return id;
}

// Reads up to `size` bytes from `fd` into `out`, waiting at most `seconds`
// in all; answers 0 (also at the end of the input) or a DOS code.
int read_within(int fd, std::string& out, size_t size, int seconds) {
  using clock = std::chrono::steady_clock;
  // One deadline covers the whole read: each poll gets only the time left, so several short reads
  // cannot stretch the total wait beyond `seconds`.
  const auto until = clock::now() + std::chrono::seconds(seconds);
  char buf[kHandOverSize];
  while (out.size() < size) {
    // Recomputed on every pass; for example, with seconds = 10 and 4 s already spent, the next
    // poll waits at most 6000 ms.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - clock::now()).count();
    if (left <= 0) return kDosTimeout;
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, int(left));
    if (ready < 0) {
      // A signal that interrupts poll retries with whatever time remains.
      if (errno == EINTR) continue;
      return plat::dos_error(errno);
    }
    if (ready == 0) return kDosTimeout;
    // outside plat::fs(): the launcher's pipe, not a file.
    ssize_t n = ::read(fd, buf, std::min(sizeof buf, size - out.size()));
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return plat::dos_error(errno);
    }
    if (n == 0) break;  // the launcher closed the pipe
    out.append(buf, size_t(n));
  }
  return 0;
}

}  // namespace

// Keeps the own executable's path up to and including the last slash and appends the launcher
// name; with no slash, npos + 1 wraps to 0 and only the name remains.
std::string launcher_program() {
  std::optional<std::string> own = plat::process_exe(int(::getpid()));
  if (!own) return {};
  return own->substr(0, own->find_last_of('/') + 1) + kLauncherProgram;
}

// Comparing device and inode matches the same file reached through another spelling or a hard
// link, and rejects a same-named program elsewhere; an empty path or a failing stat answers false.
bool is_launcher_program(const std::string& exe_path) {
  struct stat a {}, b {};
  const std::string launcher = launcher_program();
  return !exe_path.empty() && !launcher.empty() && ::stat(exe_path.c_str(), &a) == 0 &&
         ::stat(launcher.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The checks run in order and the first failure decides the code; a parent pid of 0 or below
// counts as parent not found (-3) without looking up its executable.
bool PARENTCALL(int* code) {
  int result = 0;
  std::optional<int> parent = plat::parent_pid(int(::getpid()));
  if (!parent) {
    result = -2;
  } else if (std::optional<std::string> exe = *parent > 0 ? plat::process_exe(*parent) : std::nullopt; !exe) {
    result = -3;
  } else if (!is_launcher_program("/proc/" + std::to_string(*parent) + "/exe")) {
    // The link itself is stat'ed: it reaches the running file even when
    // its path was renamed meanwhile.
    result = -4;
  }
  if (code) *code = result;
  return result == 0;
}

int READMSGFROMPRNT() {
  int code = 0;
  // Outside the launcher this answers PARENTCALL's negative code and never touches standard input.
  if (!PARENTCALL(&code)) return code;
  std::string message;
  int error = read_within(STDIN_FILENO, message, kHandOverSize, kHandOverWait);
  if (error != 0) return error;
  const std::string_view tag = kHandOverTag;
  // A short message or one with a wrong tag leaves the identifier as it was, yet the routine still
  // answers 0.
  if (message.size() == kHandOverSize && message.compare(0, tag.size(), tag) == 0)
    instance_id() = message.substr(tag.size());
  return 0;
}

std::string GETINSTANCEFLAG() { return instance_id(); }
void SETINSTANCEFLAG(std::string id) { instance_id() = std::move(id); }

void register_handover() {
  namespace r = xb::routines;
  r::define("PARENTCALL", [](xb::Args a) {
    int code = 0;
    bool is = PARENTCALL(&code);
    // When called with an argument, the first argument receives the numeric code and the routine
    // answers the boolean.
    if (!a.empty()) a[0] = xb::Value(code);
    return xb::Value(is);
  });
  r::define("READMSGFROMPRNT", [](xb::Args) { return xb::Value(READMSGFROMPRNT()); });
  r::define("GETINSTANCEFLAG", [](xb::Args) { return xb::Value(GETINSTANCEFLAG()); });
}

}  // namespace session
