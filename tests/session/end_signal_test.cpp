// SIGTERM and SIGHUP end a run on a real terminal through its end of work:
// at a menu with 700 records buffered for an exclusive table, every record
// reaches the file, the process-register entry is gone and the exit code is
// 128 + signal; a run blocked outside the key read ends within the bound
// with the terminal restored; the tool itself leaves the register when
// ended at its first box after the login.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "common/temp_dir.h"
#include "common/tmux.h"
#include "dbf/table.h"

namespace {

using zv_test::Tmux;

const std::string kChild = std::string(ZV_BINARY_DIR) + "/tests/session/end_signal_child";

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class EndSignal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!zv_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    std::filesystem::create_directories(dir_.path() + "/QZ/INSTAL");
    ASSERT_TRUE(dbf::Table::create(table(), std::vector<dbf::FieldDef>{{"N", 'N', 6, 0}}));
  }
  std::string table() const { return dir_.path() + "/T.DBF"; }
  std::string register_file() const { return dir_.path() + "/QZ/INSTAL/RejStart.ini"; }
  uint32_t records() {
    std::unique_ptr<dbf::Table> t;
    if (!dbf::Table::open(table(), dbf::OpenMode{true, true}, &t)) return 0;
    return t->record_count();
  }
  // Starts the child in `mode` on terminal `t`, waits until it is ready,
  // answers its pid.
  int start(Tmux& t, const std::string& mode) {
    if (!t.start_command("'" + kChild + "' '" + dir_.path() + "' " + mode)) return 0;
    if (!t.wait_for("GOTOWY")) return 0;
    return t.program_pid();
  }
  static int status(Tmux& t) {
    if (!t.wait_for("status=")) return -1;
    std::string screen = t.capture();
    return std::atoi(screen.c_str() + screen.find("status=") + 7);
  }

  zv_test::TempDir dir_{"zvendsig"};
};

TEST_F(EndSignal, AtAMenuEveryBufferedRecordIsWrittenAndTheRegisterEntryRemoved) {
  for (int sig : {SIGTERM, SIGHUP}) {
    Tmux t;
    int pid = start(t, "menu");
    ASSERT_GT(pid, 0) << t.capture();
    ASSERT_TRUE(t.wait_for("Jeden")) << t.capture();
    EXPECT_NE(read(register_file()).find(std::to_string(pid) + "-"), std::string::npos);
    ASSERT_EQ(::kill(pid, sig), 0);
    EXPECT_EQ(status(t), 128 + sig) << t.capture();
    EXPECT_EQ(t.capture().find("Jeden"), std::string::npos) << t.capture();  // the terminal is back
    EXPECT_EQ(read(register_file()).find(std::to_string(pid) + "-"), std::string::npos) << read(register_file());
  }
  EXPECT_EQ(records(), 1400u);
}

TEST_F(EndSignal, ARunBlockedOutsideTheKeyReadEndsWithinTheBound) {
  Tmux t;
  int pid = start(t, "blocked");
  ASSERT_GT(pid, 0) << t.capture();
  auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(status(t), 128 + SIGTERM) << t.capture();
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(15));
  EXPECT_EQ(t.capture().find("GOTOWY"), std::string::npos) << t.capture();
}

TEST_F(EndSignal, ASecondSignalEndsAtOnce) {
  Tmux t;
  int pid = start(t, "blocked");
  ASSERT_GT(pid, 0) << t.capture();
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // two signals, not one pending twice
  auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(status(t), 128 + SIGTERM) << t.capture();
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(4));
}

// An exception that no layer answers (memory exhausted in a routine the
// menu called, or any other) ends the run as a fatal error: logged with its
// Polish text, shown, the buffered records written, the register entry
// removed, the terminal restored and a non-zero exit.
TEST_F(EndSignal, AnExceptionFromTheMenuLoopEndsTheRunThroughItsEndOfWork) {
  // The mode of the child and a part of the error's text.
  const std::pair<const char*, const char*> cases[] = {{"bad_alloc", "Brak pami"}, {"logic_error", "zawodna procedura"}};
  uint32_t expected = 0;
  for (const auto& [mode, text] : cases) {
    Tmux t;
    ASSERT_TRUE(t.start_command("cd '" + dir_.path() + "' && '" + kChild + "' '" + dir_.path() + "' " + mode));
    ASSERT_TRUE(t.wait_for("GOTOWY")) << t.capture();
    const int pid = t.program_pid();
    ASSERT_TRUE(t.wait_for("Jeden")) << t.capture();
    EXPECT_NE(read(register_file()).find(std::to_string(pid) + "-"), std::string::npos);
    t.keys({"Down", "Enter"});  // "Dwa"
    ASSERT_TRUE(t.wait_for("Opis błędu zapisany w ERRORLOG")) << t.capture();
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("Te informacje")) << t.capture();
    EXPECT_NE(t.capture().find(text), std::string::npos) << mode << "\n" << t.capture();
    for (int i = 0; i < 10 && t.capture().find("status=") == std::string::npos; ++i) {
      t.keys({"Enter"});
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_EQ(status(t), 2) << mode << "\n" << t.capture();
    EXPECT_EQ(t.capture().find("Jeden"), std::string::npos) << t.capture();  // the terminal is back
    EXPECT_NE(t.capture().find(text), std::string::npos) << t.capture();      // the warning on standard error
    EXPECT_EQ(read(register_file()).find(std::to_string(pid) + "-"), std::string::npos) << read(register_file());
    expected += 700;
    EXPECT_EQ(records(), expected) << mode;
  }
  const std::string log = read(dir_.path() + "/QZ/INSTAL/ERRORLOG.DBT");
  EXPECT_NE(log.find("Brak pami"), std::string::npos) << log;
  EXPECT_NE(log.find("zawodna procedura"), std::string::npos) << log;
}

// A run drawing on a terminal that is not its controlling one (a module in
// a window of its launcher) gets no SIGHUP when that terminal goes: it sees
// the hang-up in its key wait and ends as the signal would end it.
TEST_F(EndSignal, ARunWhoseTerminalHangsUpEndsThroughItsEndOfWork) {
  Tmux t;
  ASSERT_TRUE(t.start_command("tty=$(tmux new-window -d -P -F '#{pane_tty}' 'exec sleep 600') && '" + kChild + "' '" +
                              dir_.path() + "' menu </dev/null >\"$tty\""));
  ASSERT_TRUE(t.wait_for("Jeden", "demo:1")) << t.capture("demo:1");
  const std::string screen = t.capture("demo:1");
  ASSERT_NE(screen.find("GOTOWY "), std::string::npos) << screen;
  const std::string entry = std::to_string(std::atoi(screen.c_str() + screen.find("GOTOWY ") + 7)) + "-";
  EXPECT_NE(read(register_file()).find(entry), std::string::npos);
  t.tmux({"kill-window", "-t", "demo:1"});
  EXPECT_EQ(status(t), 128 + SIGHUP) << t.capture();
  EXPECT_EQ(read(register_file()).find(entry), std::string::npos) << read(register_file());
  EXPECT_EQ(records(), 700u);
}

}  // namespace
