// ./scripts/demo on a real terminal: the script writes the demo
// installation and its demo books into a temporary root and starts the built
// tool in a tmux pane; keys go in, the screen comes back.
#include <gtest/gtest.h>
#include <signal.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/temp_dir.h"
#include "common/tmux.h"
#include "frame/mem_file.h"
#include "platform/files.h"

namespace {

using zv_test::Tmux;

class DemoInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!zv_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    // The script is told to skip the machine set-up and the build: the
    // test build's programs are used.
    std::string line = "ZV_NO_SETUP=1 ZV_NO_BUILD=1 BUILD_DIR='" + std::string(ZV_BINARY_DIR) +
                       "' ZV_DEMO_ROOT='" + dir_.path() + "' '" + std::string(ZV_SOURCE_DIR) + "/scripts/demo'";
    ASSERT_TRUE(t_.start_command(line));
    ASSERT_TRUE(t_.wait_for("Enter - start the tool")) << t_.capture();
    std::string screen = t_.capture();
    EXPECT_NE(screen.find("ADMIN     / admin2026"), std::string::npos) << screen;
    EXPECT_NE(screen.find("ANNA      / ksiegi2026"), std::string::npos) << screen;
    t_.keys({"Enter"});
    ASSERT_TRUE(t_.wait_for("Podaj identyfikator")) << t_.capture();
  }
  // One round of the login dialog.
  void login(const std::string& ident, const std::string& password) {
    t_.keys({"C-y", ident, "Enter"});
    ASSERT_TRUE(t_.wait_for(ident + " podaj hasło")) << t_.capture();
    t_.keys({password, "Enter"});
  }

  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  zv_test::TempDir dir_{"zvdemo"};
  Tmux t_;
};

TEST_F(DemoInTmux, AccountantWorksOnTheDemoBooksInTheCurrentAndTheArchivedYear) {
  EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/QZ/INSTAL/UZYTK.DBF"));
  EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/DEMO/FK/FKMEM.MEM"));
  EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/DEMO/FK/FKWZOR.DBF"));
  EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/DEMO/FK/BAZA/KSO.DBF"));
  // The demo books are this year's up to this month, last year closed.
  const std::time_t now = std::time(nullptr);
  const std::tm today = *std::localtime(&now);
  const std::string year = std::to_string(today.tm_year + 1900), last = std::to_string(today.tm_year + 1899);
  login("ANNA", "ksiegi2026");
  ASSERT_TRUE(t_.wait_for("0 Zakończenie pracy modułu")) << t_.capture();
  std::string screen = t_.capture();
  EXPECT_NE(screen.find("Zestaw danych:Księgi demo"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Oddział:Centrala"), std::string::npos) << screen;
  EXPECT_NE(screen.find("(bieżący)"), std::string::npos) << screen;
  EXPECT_NE(screen.find("7 Odtwarzanie definicji rodzaju konta"), std::string::npos) << screen;
  // The year choice lists the current and the archived year; the archived
  // one is closed ("*").
  t_.keys({"5"});
  ASSERT_TRUE(t_.wait_for("od " + last + "/01 do " + last + "/12")) << t_.capture();
  EXPECT_NE(t_.capture().find("od " + year + "/01"), std::string::npos) << t_.capture();
  t_.keys({"Down", "Enter"});
  ASSERT_TRUE(t_.wait_for(last + "/01/13*(archiw.)")) << t_.capture();
  // End of work.
  t_.keys({"0"});
  ASSERT_TRUE(t_.wait_for("Koniec pracy modułu")) << t_.capture();
  t_.keys({"Enter"});
  ASSERT_TRUE(t_.wait_for("status=")) << t_.capture();
  EXPECT_NE(t_.capture().find("status=0"), std::string::npos) << t_.capture();
  // The last login is remembered in the folder the tool runs in; the run
  // left the process register and logged its login and logout.
  EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/QZ/FK/LAST_ID.CFG"));
  std::string rejstart = read(dir_.path() + "/QZ/INSTAL/RejStart.ini");
  EXPECT_EQ(rejstart.find("=ANNA"), std::string::npos) << rejstart;
  std::string log;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path() + "/QZ/INSTAL/LOGS")) log += read(e.path());
  EXPECT_NE(log.find("[ANNA]"), std::string::npos) << log;
  EXPECT_NE(log.find("=Login-"), std::string::npos) << log;
  EXPECT_NE(log.find("-Logout-"), std::string::npos) << log;
  // The registry the run wrote (the window placement) is the demo's own,
  // inside the demo folder: removing the folder starts afresh.
  bool registry = false;
  if (std::filesystem::is_directory(dir_.path() + "/registry"))
    for (const auto& e : std::filesystem::directory_iterator(dir_.path() + "/registry"))
      registry = registry || e.path().filename().string().rfind("HKCU-", 0) == 0;
  EXPECT_TRUE(registry);
}

TEST_F(DemoInTmux, ArchivedYearWithoutItsControlCopyIsRefused) {
  // An older archived year whose control copy is missing: the switch is
  // refused and the current year stays in force, header included.
  const std::time_t now = std::time(nullptr);
  const std::string older = std::to_string(std::localtime(&now)->tm_year + 1898);
  const std::string folder = dir_.path() + "/DEMO/FK/ARCH/" + older + "01";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(dir_.path() + "/DEMO/FK/FKWZOR.DBF", folder + "/FKWZOR.DBF");
  ASSERT_TRUE(plat::write_file_atomic(folder + "/fkmem.mem", frame::encode_mem({{"MEMMC", xb::Value(older + "01")},
                                                                                {"MEMMM", xb::Value("13")}})));
  login("ANNA", "ksiegi2026");
  ASSERT_TRUE(t_.wait_for("0 Zakończenie pracy modułu")) << t_.capture();
  t_.keys({"5"});
  ASSERT_TRUE(t_.wait_for("od " + older + "/01 do " + older + "/12")) << t_.capture();
  t_.keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(t_.wait_for("Brak archiwum !")) << t_.capture();
  EXPECT_NE(t_.capture().find("FKmem2.mem"), std::string::npos) << t_.capture();
  t_.keys({"Enter"});
  ASSERT_TRUE(t_.wait_for("0 Zakończenie pracy modułu")) << t_.capture();
  std::string header = t_.capture().substr(0, t_.capture().find('\n'));
  EXPECT_NE(header.find("(bieżący)"), std::string::npos) << header;
  t_.keys({"0"});
  ASSERT_TRUE(t_.wait_for("Koniec pracy modułu")) << t_.capture();
  t_.keys({"Enter"});
  ASSERT_TRUE(t_.wait_for("status=0")) << t_.capture();
}

// SIGTERM (a window being closed) asks the end-of-work question: "Nie"
// goes on, "Tak" ends the work and leaves the register.
TEST_F(DemoInTmux, SigtermAtTheMenuAsksThenEndsTheWorkAndLeavesTheRegister) {
  login("ANNA", "ksiegi2026");
  ASSERT_TRUE(t_.wait_for("0 Zakończenie pracy modułu")) << t_.capture();
  EXPECT_NE(read(dir_.path() + "/QZ/INSTAL/RejStart.ini").find("=ANNA"), std::string::npos);
  int pid = t_.program_pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(t_.wait_for("Koniec pracy modułu")) << t_.capture();
  t_.keys({"Right", "Enter"});  // "Nie"
  ASSERT_TRUE(t_.wait_gone("Koniec pracy modułu")) << t_.capture();
  EXPECT_NE(t_.capture().find("0 Zakończenie pracy modułu"), std::string::npos) << t_.capture();
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(t_.wait_for("Koniec pracy modułu")) << t_.capture();
  t_.keys({"Enter"});  // "Tak"
  ASSERT_TRUE(t_.wait_for("status=")) << t_.capture();
  EXPECT_NE(t_.capture().find("status=143"), std::string::npos) << t_.capture();
  std::string rejstart = read(dir_.path() + "/QZ/INSTAL/RejStart.ini");
  EXPECT_EQ(rejstart.find("=ANNA"), std::string::npos) << rejstart;
  std::string log;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path() + "/QZ/INSTAL/LOGS")) log += read(e.path());
  EXPECT_NE(log.find("-Logout-"), std::string::npos) << log;
}

// A hung-up terminal: nobody can answer, the work ends without a question.
TEST_F(DemoInTmux, SighupAtTheMenuEndsWithoutAsking) {
  login("ANNA", "ksiegi2026");
  ASSERT_TRUE(t_.wait_for("0 Zakończenie pracy modułu")) << t_.capture();
  int pid = t_.program_pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGHUP), 0);
  ASSERT_TRUE(t_.wait_for("status=")) << t_.capture();
  EXPECT_NE(t_.capture().find("status=129"), std::string::npos) << t_.capture();
  EXPECT_EQ(read(dir_.path() + "/QZ/INSTAL/RejStart.ini").find("=ANNA"), std::string::npos);
}

TEST_F(DemoInTmux, FiveWrongPasswordsEndWithTheWarningAndAnErrorCode) {
  for (int round = 0; round < 5; ++round) {
    login("ANNA", "zle");
    ASSERT_TRUE(t_.wait_for("Podałeś błędne dane")) << t_.capture();
    t_.keys({"Enter"});  // "Nie": stay with this user
    if (round < 4) { ASSERT_TRUE(t_.wait_for("Podaj identyfikator")) << t_.capture(); }
  }
  ASSERT_TRUE(t_.wait_for("status=")) << t_.capture();
  std::string screen = t_.capture();
  EXPECT_NE(screen.find("status=3"), std::string::npos) << screen;
  EXPECT_NE(screen.find("osobę nieupoważnioną"), std::string::npos) << screen;
}

}  // namespace
