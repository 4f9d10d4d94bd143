// The terminal back end on a real terminal: the demo program runs in a tmux
// pane of 25x80; keys go in with send-keys, the screen comes back with
// capture-pane.  Each test uses its own tmux server socket and stops it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct RunResult {
  int status = -1;
  std::string out;
};

// Runs a program with an argument vector (no shell) and collects its output.
// Without `capture` the output is discarded: a program that leaves a daemon
// behind (the tmux server) would otherwise keep the pipe open for ever.
RunResult run(const std::vector<std::string>& argv, bool capture = true) {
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

bool have_tmux() { return run({"tmux", "-V"}).status == 0; }

std::string demo_path() { return ZV_CONDEMO_PATH; }

class Tmux {
 public:
  // `term`: the terminal type the pane announces to the program.
  explicit Tmux(const std::string& term = "tmux-256color")
      : socket_("zv_condemo_" + std::to_string(getpid()) + "_" + std::to_string(counter_++)) {
    config_ = (std::filesystem::temp_directory_path() / (socket_ + ".conf")).string();
    FILE* f = std::fopen(config_.c_str(), "w");
    if (f) {
      std::fprintf(f, "set -g default-terminal %s\n", term.c_str());
      std::fclose(f);
    }
  }
  ~Tmux() {
    tmux({"kill-server"}, false);
    std::remove(config_.c_str());
  }

  RunResult tmux(std::vector<std::string> args, bool capture = true) {
    args.insert(args.begin(), {"tmux", "-L", socket_, "-f", config_});
    return run(args, capture);
  }

  // Starts the program in a pane of 25x80.  A shell runs it and then prints
  // its exit status and stays, so the status can be read from the pane.
  bool start(const std::string& program) {
    std::string command = "'" + program + "'; echo \"status=$?\"; exec sleep 600";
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

  std::string capture() { return tmux({"capture-pane", "-p", "-t", "demo"}).out; }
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
  bool wait_for(const std::string& text) {
    return wait_until([&] { return capture().find(text) != std::string::npos; });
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

  std::string socket_;
  std::string config_;
  static inline int counter_ = 0;
};

class CondemoInTmux : public ::testing::Test {
 protected:
  explicit CondemoInTmux(const std::string& term = "tmux-256color") : t_(term) {}
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(std::filesystem::exists(demo_path())) << demo_path();
    ASSERT_TRUE(t_.start(demo_path()));
    ASSERT_TRUE(t_.wait_for("Okno próbne")) << t_.capture();
  }
  void expect_keys(const std::vector<std::string>& keys, const std::vector<std::string>& lines) {
    std::vector<std::string> all = keys;
    all.push_back("Enter");
    t_.keys(all);
    ASSERT_TRUE(t_.wait_for("Kod: 13  Enter")) << t_.capture();
    std::string screen = t_.capture();
    for (const auto& line : lines) EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  }
  Tmux t_;
};

// The same demo on a terminal with 8 colours and a plain description.
class CondemoInTmux8 : public CondemoInTmux {
 protected:
  CondemoInTmux8() : CondemoInTmux("screen") {}
};

TEST_F(CondemoInTmux, DrawsTheFramedWindowWithPolishLettersAndBoxLines) {
  std::string screen = t_.capture();
  EXPECT_NE(screen.find("╔══ Konsola: próba ekranu ═══"), std::string::npos) << screen;
  EXPECT_NE(screen.find("┌───────────────────── Okno próbne ──────────────────────┐"), std::string::npos) << screen;
  EXPECT_NE(screen.find("│ Zażółć gęślą jaźń  ZAŻÓŁĆ GĘŚLĄ JAŹŃ"), std::string::npos) << screen;
  EXPECT_NE(screen.find("│ ┌────────────────────────────┐ ╔═════════════════════╗ │"), std::string::npos) << screen;
  EXPECT_NE(screen.find("│ Znaki: ► ▼ ↑ ↓ ░▒▓█ ┼ ╬"), std::string::npos) << screen;
  EXPECT_NE(screen.find("╚══ Esc Esc - koniec ═══"), std::string::npos) << screen;
  EXPECT_EQ(t_.query("#{pane_title}"), "Próba konsoli - zażółć");
}

TEST_F(CondemoInTmux, EchoesKeyCodes) {
  expect_keys({"F2", "F12", "S-F3", "Left", "C-Left", "C-PageDown", "ą", "Ż", "M-x", "C-c", "BTab"},
              {"Kod: -1  F2", "Kod: -41  F12", "Kod: -12  Shift+F3", "Kod: 19  Left", "Kod: 26  Ctrl+Left",
               "Kod: 30  Ctrl+PgDn", "Kod: 165  'ą'", "Kod: 189  'Ż'", "Kod: 301  Alt+X", "Kod: 3  Ctrl+C",
               "Kod: 271  Shift+Tab"});
}

// The demo's window has its drawing area at screen row 2, column 12.
TEST_F(CondemoInTmux, MouseEventsWithWindowPositions) {
  // Reports in both forms, sent together as a busy program finds them.
  t_.mouse({{0, 7, 13},     // left press
            {3, 7, 13},     // release
            {1, 1, 1},      // middle press outside the modal window: dropped
            {0, 8, 15},
            {32, 8, 16},    // moved with the button held
            {3, 8, 16},
            {64, 8, 15},    // wheel
            {65, 8, 15}});
  expect_keys({}, {"Kod: 1002  LeftDown  @5/1", "Kod: 1003  LeftUp  @5/1", "Kod: 1002  LeftDown  @6/3",
                   "Kod: 1011  LeftDrag  @6/4", "Kod: 1003  LeftUp  @6/4", "Kod: 1014  WheelUp  @6/3",
                   "Kod: 1015  WheelDown  @6/3"});
  t_.sgr_mouse({{0, 9, 20}, {0, 9, 20}, {2, 10, 21}});
  t_.keys({"F4"});
  ASSERT_TRUE(t_.wait_for("Kod: -3  F4")) << t_.capture();
  std::string screen = t_.capture();
  for (const char* line : {"Kod: 1002  LeftDown  @7/8", "Kod: 1006  LeftDouble  @7/8", "Kod: 1004  RightDown  @8/9"})
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  EXPECT_EQ(t_.capture().find("Middle"), std::string::npos);
}

TEST_F(CondemoInTmux, SixteenColours) {
  std::string sgr = t_.tmux({"capture-pane", "-e", "-p", "-t", "demo"}).out;
  EXPECT_NE(sgr.find("\x1b[93m Konsola"), std::string::npos) << sgr;  // yellow on blue
  EXPECT_NE(sgr.find("\x1b[106m Za"), std::string::npos) << sgr;      // bright cyan background
}

TEST_F(CondemoInTmux, FullScreenRedrawIsOneRefresh) {
  t_.keys({"F5"});
  ASSERT_TRUE(t_.wait_for("Odświeżenia:")) << t_.capture();
  std::string screen = t_.capture();
  EXPECT_NE(screen.find("Odświeżenia: 1 "), std::string::npos) << screen;
  EXPECT_NE(screen.find("║3333333333333333333333333333333333333333"), std::string::npos) << screen;
}

TEST_F(CondemoInTmux8, DrawsAndReadsKeysWithEightColours) {
  std::string screen = t_.capture();
  EXPECT_NE(screen.find("│ Zażółć gęślą jaźń  ZAŻÓŁĆ GĘŚLĄ JAŹŃ"), std::string::npos) << screen;
  std::string sgr = t_.tmux({"capture-pane", "-e", "-p", "-t", "demo"}).out;
  EXPECT_NE(sgr.find("\x1b[33m Konsola"), std::string::npos) << sgr;  // yellow as bold brown
  expect_keys({"F2", "S-F3", "C-Left", "C-PageDown", "ł"},
              {"Kod: -1  F2", "Kod: -12  Shift+F3", "Kod: 26  Ctrl+Left", "Kod: 30  Ctrl+PgDn", "Kod: 136  'ł'"});
}

TEST_F(CondemoInTmux, RestoresTheTerminalOnExit) {
  t_.keys({"Escape"});
  ASSERT_TRUE(t_.wait_for("Kod: 27  Esc")) << t_.capture();
  t_.keys({"Escape"});
  ASSERT_TRUE(t_.wait_for("status=")) << t_.capture();
  std::string screen = t_.capture();
  EXPECT_NE(screen.find("status=0"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Okno"), std::string::npos) << screen;
}

TEST_F(CondemoInTmux, RestoresTheTerminalOnAFatalSignal) {
  int pid = t_.program_pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_TRUE(t_.wait_for("status=")) << t_.capture();
  std::string screen = t_.capture();
  EXPECT_NE(screen.find("status=" + std::to_string(128 + SIGTERM)), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Okno"), std::string::npos) << screen;
}

}  // namespace
