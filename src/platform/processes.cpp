/*
 * Reads the process table from /proc and starts other programs with posix_spawn. The /proc readers
 * share read_stat, which splits the stat line after the last ')' so a command name with blanks or
 * parentheses cannot shift the fields; the parent id, liveness and start time are taken from those
 * fields by position. The starters build a null-terminated argument vector and redirect standard
 * streams through spawn file actions. They then hand back the child (start_child), wait for it
 * (run_program, program_output) or detach it through a middle process (start_program). The waits
 * turn a wait status into an exit code, or 128 plus the signal number.
 */
#include "platform/processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace plat {
namespace {

// proc(42, "stat") gives "/proc/42/stat".
std::string proc(int pid, const char* what) { return "/proc/" + std::to_string(pid) + "/" + what; }

// The fields of /proc/<pid>/stat after the command name (which may hold
// blanks and parentheses); `comm` receives the name.
bool read_stat(int pid, std::string& comm, std::vector<std::string>& rest) {
  std::ifstream in(proc(pid, "stat"));
  std::string line;
  if (!std::getline(in, line)) return false;
  // rfind takes the last ')', so a name such as "a) b" stays whole.
  size_t open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  comm = line.substr(open + 1, close - open - 1);
  std::istringstream tail(line.substr(close + 1));
  rest.clear();
  // The remaining fields split on whitespace: rest[0] is the state and rest[1] the parent id.
  for (std::string f; tail >> f;) rest.push_back(f);
  return true;
}

// The argument vector of exec: the texts and a null.
std::vector<char*> exec_args(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // The pointers point into argv's strings, so argv must outlive args; exec takes char*, which is
  // why const_cast is needed.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  return args;
}

}  // namespace

std::optional<std::string> process_exe(int pid) {
  char buf[4096];
  // readlink adds no terminator, so the string is built from the returned length.
  ssize_t n = ::readlink(proc(pid, "exe").c_str(), buf, sizeof buf - 1);
  if (n <= 0) return std::nullopt;
  std::string exe(buf, size_t(n));
  constexpr std::string_view kDeleted = " (deleted)";
  // The kernel appends " (deleted)" to the link when the executable was removed or replaced;
  // removing it gives the path the process was started from.
  if (exe.size() > kDeleted.size() && exe.ends_with(kDeleted)) exe.resize(exe.size() - kDeleted.size());
  return exe;
}

std::optional<int> parent_pid(int pid) {
  std::string comm;
  std::vector<std::string> rest;
  if (pid <= 0 || !read_stat(pid, comm, rest) || rest.size() < 2) return std::nullopt;
  // rest[1] is the fourth field of the stat line, the parent id.
  return std::atoi(rest[1].c_str());
}

bool process_alive(int pid) {
  std::string comm;
  std::vector<std::string> rest;
  // A zombie has finished: it has no executable any more.
  return pid > 0 && read_stat(pid, comm, rest) && !rest.empty() && rest[0] != "Z";
}

std::optional<unsigned long long> process_start_time(int pid) {
  std::string comm;
  std::vector<std::string> rest;
  // After the name: state is field 3, the start time field 22.
  if (pid <= 0 || !read_stat(pid, comm, rest) || rest.size() < 20) return std::nullopt;
  // rest[19] is field 22, because the pid and the name are not in rest.
  return std::strtoull(rest[19].c_str(), nullptr, 10);
}

std::optional<Child> start_child(const std::vector<std::string>& argv, const ChildSetup& setup) {
  if (argv.empty()) {
    // errno is set as a failed exec would set it, so callers see ENOENT.
    errno = ENOENT;
    return std::nullopt;
  }
  int fds[2];
  // Both ends are close-on-exec; the child gets the read end only through the dup2 onto descriptor
  // 0, which clears that flag on the copy.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  std::vector<char*> args = exec_args(argv);
  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return std::nullopt;
  }
  ::posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  // The terminal is opened in the child as descriptor 1; without one, standard output stays the
  // parent's.
  if (!setup.terminal.empty()) ::posix_spawn_file_actions_addopen(&actions, 1, setup.terminal.c_str(), O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The child changes folder before its exec; the parent's folder is untouched.
  if (!setup.folder.empty()) ::posix_spawn_file_actions_addchdir_np(&actions, setup.folder.c_str());
  pid_t pid = 0;
  // posix_spawnp searches PATH for argv[0] when it has no slash.
  int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), ::environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    // posix_spawn answers an error number instead of setting errno, so the number is copied into
    // errno.
    errno = rc;
    return std::nullopt;
  }
  // Only the child keeps the read end; the parent writes to the child through fds[1].
  return Child{int(pid), fds[1]};
}

std::optional<int> child_ended(int pid, bool wait) {
  int status = 0;
  for (;;) {
    // With WNOHANG, waitpid answers 0 while the child runs, which becomes nullopt.
    pid_t r = ::waitpid(pid, &status, wait ? 0 : WNOHANG);
    if (r == 0) return std::nullopt;
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;  // not a child of this process (any more)
    }
    break;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by signal 9 gives 137.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

std::vector<ProcessInfo> list_processes() {
  std::vector<ProcessInfo> out;
  DIR* d = ::opendir("/proc");
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    // Only all-digit names are processes; entries such as "self" are skipped.
    if (pid <= 0 || *end != 0) continue;
    ProcessInfo p;
    p.pid = int(pid);
    p.exe = process_exe(p.pid).value_or("");
    std::vector<std::string> rest;
    // If the process ends before its stat file is read, the name stays empty.
    read_stat(p.pid, p.name, rest);
    out.push_back(std::move(p));
  }
  ::closedir(d);
  // readdir gives no set order, so the list is sorted by pid.
  std::sort(out.begin(), out.end(), [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
  return out;
}

std::optional<int> run_program(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // `program` is both the file searched on PATH and argv[0].
  int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), ::environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::nullopt;
  int status = 0;
  // Only EINTR restarts the wait; any other error gives nullopt.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return std::nullopt;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

std::optional<std::string> program_output(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::nullopt;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  std::vector<char*> args = exec_args(argv);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), ::environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return std::nullopt;
  }
  std::string out;
  char buf[4096];
  // The output is read to end of file before the wait, so a child with much output cannot block on
  // a full pipe.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    out.append(buf, size_t(n));
  }
  ::close(fds[0]);
  std::optional<int> code = child_ended(int(pid), true);
  // A non-zero exit code throws away the output.
  if (!code || *code != 0) return std::nullopt;
  return out;
}

int start_program(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The middle child starts the program and ends at once, so the program is
  // adopted by init; the start's outcome comes back through a pipe.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  // The middle process spawns the program and exits; the program is left without a parent, so init
  // reaps it.
  const pid_t middle = ::fork();
  if (middle < 0) {
    const int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    return err;
  }
  if (middle == 0) {
    ::close(report[0]);
    ::setsid();
    posix_spawn_file_actions_t actions;
    int rc = ::posix_spawn_file_actions_init(&actions);
    if (rc == 0) {
      ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
      ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      pid_t pid = 0;
      rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), ::environ);
    }
    // A report that cannot be written reads short, and the parent then
    // answers ECHILD: this process has nobody else to tell.
    (void)!::write(report[1], &rc, sizeof rc);
    ::_exit(0);
  }
  ::close(report[1]);
  int rc = 0;
  ssize_t got;
  // If the read fails or comes up short, `got` shows it and the return value becomes ECHILD.
  while ((got = ::read(report[0], &rc, sizeof rc)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  int status = 0;
  // The middle process is reaped so it does not stay a zombie.
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  // A report that arrives whole gives the spawn result (0 when started); if the middle process
  // ended without writing one, the answer is ECHILD.
  return got == sizeof rc ? rc : ECHILD;
}

KernelVersion kernel_version() {
  KernelVersion v;
  struct utsname u {};
  if (::uname(&u) != 0) return v;
  v.name = u.sysname;
  v.release = u.release;
  // sscanf stops at the first character that does not fit, so text after the two numbers is
  // ignored and a number not parsed stays 0.
  std::sscanf(u.release, "%d.%d", &v.major, &v.minor);
  return v;
}

unsigned usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask lists the cores this thread may use; hardware_concurrency may answer 0,
  // which is why the result is at least 1.
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace plat
