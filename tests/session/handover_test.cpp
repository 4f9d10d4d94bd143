// The launcher hand-over with real processes: the module reads the 27
// bytes only when its parent's program file is the launcher's, and a
// module started by anything else never touches its standard input.
#include "session/handover.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/temp_dir.h"

extern char** environ;

namespace session_test {
namespace {


const std::string kProbe = std::string(ZV_BINARY_DIR) + "/tests/session/handover_probe";

// Runs argv with `input` on its standard input (the pipe kept open until
// the child ends when `keep_open`) and answers what it printed.
std::string run(const std::vector<std::string>& argv, const std::string& input, bool keep_open = false) {
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) return "pipe";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&fa, fd);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) return "spawn";
  if (!input.empty()) {
    // The child may already have ended without reading: the write then
    // fails with EPIPE instead of killing the test with SIGPIPE.
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);
    (void)!::write(in[1], input.data(), input.size());
    ::sigaction(SIGPIPE, &before, nullptr);
  }
  if (!keep_open) ::close(in[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (keep_open) ::close(in[1]);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

class HandOver : public ::testing::Test {
 protected:
  // The probe and a copy of the system shell as the launcher's program
  // file beside it: the probe the shell starts in a pipeline is its child.
  HandOver() {
    std::filesystem::copy_file(kProbe, probe_);
    std::filesystem::copy_file("/bin/sh", launcher_);
  }
  std::string under(const std::string& shell, const std::string& printed) {
    return run({shell, "-c", "printf '%s' \"$1\" | \"$0\"", probe_, printed}, "");
  }
  std::string under_launcher(const std::string& printed) { return under(launcher_, printed); }
  zv_test::TempDir dir_{"zvhandover"};
  std::string probe_ = dir_.file("handover_probe");
  std::string launcher_ = dir_.file("zevashell");
};

TEST_F(HandOver, TheLauncherIsTheProgramFileBesideTheModuleNotAName) {
  // A shell of the same name elsewhere, or the launcher's name in another
  // case, is another program: the probe reads nothing.
  std::filesystem::create_directories(dir_.file("other"));
  std::filesystem::copy_file("/bin/sh", dir_.file("other/zevashell"));
  std::filesystem::copy_file("/bin/sh", dir_.file("ZEVASHELL.EXE"));
  EXPECT_EQ(under(dir_.file("other/zevashell"), "WIN_ZEVA_IF2026121421:30:05"), "-4|-4|");
  EXPECT_EQ(under(dir_.file("ZEVASHELL.EXE"), "WIN_ZEVA_IF2026121421:30:05"), "-4|-4|");
  // The same file under another path (a hard link) is the launcher.
  std::filesystem::create_hard_link(launcher_, dir_.file("other/link"));
  EXPECT_EQ(under(dir_.file("other/link"), "WIN_ZEVA_IF2026121421:30:05"), "0|0|2026121421:30:05");
  EXPECT_FALSE(session::is_launcher_program(""));
  EXPECT_FALSE(session::is_launcher_program("/bin/sh"));
}

TEST_F(HandOver, UnderTheLauncherTheMessageNamesTheSession) {
  struct Case {
    const char* what;
    std::string printed;
    const char* probe;  // PARENTCALL code | answer | session identifier
  } cases[] = {
      {"the 27 bytes", "WIN_ZEVA_IF2026121421:30:05", "0|0|2026121421:30:05"},
      {"more than 27: the rest is left", "WIN_ZEVA_IF2026121421:30:05xyz", "0|0|2026121421:30:05"},
      {"26 bytes", "WIN_ZEVA_IF2026121421:30:0", "0|0|"},
      {"another tag", "WIN_ZEVA_XX2026121421:30:05", "0|0|"},
      {"nothing, the pipe closed", "", "0|0|"},
  };
  for (const Case& tc : cases) EXPECT_EQ(under_launcher(tc.printed), tc.probe) << tc.what;
}

TEST_F(HandOver, AModuleStartedByAnotherProgramNeverReadsItsInput) {
  // Started by this test (not the launcher) with a message waiting and the
  // pipe left open: it answers at once that the parent is not the launcher.
  EXPECT_EQ(run({kProbe}, "WIN_ZEVA_IF2026121421:30:05", true), "-4|-4|");
  // Started by an ordinary shell the same.
  std::filesystem::copy_file("/bin/sh", dir_.file("sh"));
  EXPECT_EQ(run({dir_.file("sh"), "-c", "printf WIN_ZEVA_IF2026121421:30:05 | \"$0\"", kProbe}, ""), "-4|-4|");
}

}  // namespace
}  // namespace session_test
