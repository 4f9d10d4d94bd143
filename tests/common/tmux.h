// Programs on a real terminal: a tmux pane of 25x80 with its own server
// socket; keys go in with send-keys, the screen comes back with
// capture-pane.  The server is stopped when the object goes, and the object
// waits until the programs it ran are gone (a program ends its work on the
// hang-up and may still write to the test's folder for a moment); its
// socket and configuration live in a temporary folder of its own, removed
// with it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "common/temp_dir.h"

extern char** environ;

namespace zv_test {

struct RunResult {
  int status = -1;
  std::string out;
};

// Runs a program with an argument vector (no shell) and collects its output.
// Without `capture` the output is discarded: a program that leaves a daemon
// behind (the tmux server) would otherwise keep the pipe open for ever.
inline RunResult run(const std::vector<std::string>& argv, bool capture = true) {
  RunResult r;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (capture) {
    posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_addclose(&fa, fds[1]);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return r;
  }
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, size_t(n));
  close(fds[0]);
  waitpid(pid, &r.status, 0);
  return r;
}

inline bool have_tmux() { return run({"tmux", "-V"}).status == 0; }

class Tmux {
 public:
  // `term`: the terminal type the pane announces to the program.
  explicit Tmux(const std::string& term = "tmux-256color")
      : dir_("zv_tmux"), socket_(dir_.file("socket")), config_(dir_.file("tmux.conf")) {
    FILE* f = std::fopen(config_.c_str(), "w");
    if (f) {
      std::fprintf(f, "set -g default-terminal %s\n", term.c_str());
      std::fclose(f);
    }
  }
  ~Tmux() {
    const std::vector<pid_t> ran = server_processes();
    tmux({"kill-server"}, false);
    wait_ended(ran);
  }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  RunResult tmux(std::vector<std::string> args, bool capture = true) {
    args.insert(args.begin(), {"tmux", "-S", socket_, "-f", config_});
    return run(args, capture);
  }

  // Starts the program in a pane of 25x80.  A shell runs it and then prints
  // its exit status and stays, so the status can be read from the pane.
  bool start(const std::string& program) { return start_command("'" + program + "'"); }
  // The same for a shell command line.
  bool start_command(const std::string& line) {
    std::string command = line + "; echo \"status=$?\"; exec sleep 600";
    RunResult r = tmux({"new-session", "-d", "-s", "demo", "-x", "80", "-y", "25", "-e", "LANG=C.UTF-8", "-e",
                        "LC_ALL=", "-e", "ASAN_OPTIONS=detect_leaks=0", command},
                       false);
    return r.status == 0;
  }

  // The program's process id (the pane's shell's child).
  int program_pid() {
    std::string shell = query("#{pane_pid}");
    std::string path = "/proc/" + shell + "/task/" + shell + "/children";
    FILE* f = std::fopen(path.c_str(), "r");
    int pid = 0;
    if (f) {
      if (std::fscanf(f, "%d", &pid) != 1) pid = 0;
      std::fclose(f);
    }
    return pid;
  }

  // `target`: the session's current window, or "demo:<index>".
  std::string capture(const std::string& target = "demo") { return tmux({"capture-pane", "-p", "-t", target}).out; }
  std::string query(const std::string& format) {
    std::string s = tmux({"display-message", "-p", "-t", "demo", format}).out;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  struct Mouse {
    int button, row, col;
  };
  // Mouse reports as the terminal sends them (older form: Esc [ M and three
  // bytes: 32 + button, 32 + 1 + column, 32 + 1 + row), in one write.
  void mouse(const std::vector<Mouse>& events) {
    std::vector<std::string> args{"send-keys", "-t", "demo", "-H"};
    for (const Mouse& m : events) {
      for (int byte : std::initializer_list<int>{0x1b, '[', 'M', 32 + m.button, 33 + m.col, 33 + m.row}) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%x", byte);
        args.push_back(hex);
      }
    }
    tmux(args);
  }
  // The same in the SGR form (Esc [ < button ; column ; row M), 1-based.
  void sgr_mouse(const std::vector<Mouse>& events) {
    std::string text;
    for (const Mouse& m : events)
      text += "\x1b[<" + std::to_string(m.button) + ";" + std::to_string(m.col + 1) + ";" +
              std::to_string(m.row + 1) + "M";
    std::vector<std::string> args{"send-keys", "-t", "demo", "-H"};
    for (unsigned char ch : text) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%x", ch);
      args.push_back(hex);
    }
    tmux(args);
  }
  void keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args{"send-keys", "-t", "demo"};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(args);
  }

  // Waits (at most 20 s) until the pane shows `text`.
  bool wait_for(const std::string& text, const std::string& target = "demo") {
    return wait_until([&] { return capture(target).find(text) != std::string::npos; });
  }
  // Waits (at most 20 s) until the pane no longer shows `text`.
  bool wait_gone(const std::string& text, const std::string& target = "demo") {
    return wait_until([&] { return capture(target).find(text) == std::string::npos; });
  }

 private:
  template <class F>
  bool wait_until(F done) {
    for (int i = 0; i < 400; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // The server and every process under it.
  std::vector<pid_t> server_processes() {
    std::vector<pid_t> out;
    const int server = std::atoi(tmux({"display-message", "-p", "#{pid}"}).out.c_str());
    if (server > 0) out.push_back(pid_t(server));
    for (size_t i = 0; i < out.size(); ++i) {
      std::error_code ec;
      for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(out[i]) + "/task", ec)) {
        FILE* f = std::fopen((task.path() / "children").c_str(), "r");
        if (!f) continue;
        int pid = 0;
        while (std::fscanf(f, "%d", &pid) == 1) out.push_back(pid_t(pid));
        std::fclose(f);
      }
    }
    return out;
  }
  // Whether `pid` still runs (a zombie has ended).
  static bool running(pid_t pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return false;
    char state = 'Z';
    if (std::fscanf(f, "%*d (%*[^)]) %c", &state) != 1) state = 'Z';
    std::fclose(f);
    return state != 'Z' && state != 'X';
  }
  // Waits (at most 15 s: a program's own watchdog ends it 5 s after the
  // hang-up) until none of `pids` runs.
  static void wait_ended(const std::vector<pid_t>& pids) {
    for (int i = 0; i < 300; ++i) {
      bool any = false;
      for (pid_t p : pids) any = any || running(p);
      if (!any) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  TempDir dir_;
  std::string socket_;
  std::string config_;
};

}  // namespace zv_test
