// Other stations for tests: a forked process running a body, and a pipe
// pair carrying one byte each way between the test and that process.  The
// one helper of the kind: every multi-process test uses it.  Beside them,
// the output lines of an outside program a test runs.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace zv_test {

class Channel {
 public:
  Channel() {
    if (::pipe(up_) != 0 || ::pipe(down_) != 0) std::abort();
  }
  ~Channel() {
    for (int fd : {up_[0], up_[1], down_[0], down_[1]}) ::close(fd);
  }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Child -> parent.
  void tell_parent(char c) { (void)!::write(up_[1], &c, 1); }
  char from_child() {
    char c = 0;
    return ::read(up_[0], &c, 1) == 1 ? c : 0;
  }
  // Parent -> child.
  void tell_child(char c) { (void)!::write(down_[1], &c, 1); }
  char from_parent() {
    char c = 0;
    return ::read(down_[0], &c, 1) == 1 ? c : 0;
  }

 private:
  int up_[2];
  int down_[2];
};

// Runs `body` in a forked process (another station); answers its pid.  The
// child ends with _exit(body()).
inline pid_t spawn(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  return pid;
}
// The child's exit code, -1 when it did not exit normally.
inline int join(pid_t pid) {
  int st = 0;
  ::waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The lines an outside program writes on its standard output (a reader a
// test runs over the files the program wrote), without their line ends;
// "?" is the last line when the command did not end with code 0.
inline std::vector<std::string> command_lines(const std::string& cmd) {
  std::vector<std::string> out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return {"?"};
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p)) {
    std::string s(buf);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    out.push_back(s);
  }
  if (::pclose(p) != 0) out.push_back("?");
  return out;
}

}  // namespace zv_test
