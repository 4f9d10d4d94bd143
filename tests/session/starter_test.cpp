// The module start-up: STARTER answers true once, after a successful login;
// the process register and the login log hold this run's entries, also
// with two processes starting at once; the logout of a run that crosses a
// month goes next to its login.
#include <ctime>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <string>

#include "frame/ini_file.h"
#include "session/starter.h"
#include "platform/clock.h"
#include "session/session_fixture.h"

namespace session_test {
namespace {

// Fixture for the start-up tests. SetUp gives JAN an empty password and EWA the password "abc",
// creates the password history, and resets the starter so that each test's first STARTER call
// counts as the first. TearDown sets the test clock back to 0, so a fixed time set by one test
// does not carry into the next.
class Starter : public SessionTest {
 protected:
  void SetUp() override {
    add_user({" 1", "JAN", "Jan", "", "5555", "10", "1"});
    add_user({" 2", "EWA", "Ewa", "abc", "6655", "10", "1"});
    create(session::kPasswordHistory);
    session::starter_reset();
  }
  void TearDown() override { plat::set_test_clock(0); }
  // Queues the identifier and the password, each followed by Enter. STARTER's login dialog reads
  // them when it runs.
  void round(const char* ident, const char* password) {
    script().text(ident);
    script().key(con::K_ENTER);
    script().text(password);
    script().key(con::K_ENTER);
  }
  std::string file(const std::string& program_path) { return plat::resolve(program_path); }
  std::shared_ptr<frame::TIniFile> ini(const std::string& program_path) {
    return frame::TIniFile::New(program_path);
  }
  // Builds a local time with mktime, and tm_isdst = -1 lets mktime work out daylight saving. For
  // example, at(2026, 1, 31, 23, 58) fills tm_year = 126 and tm_mon = 0.
  static std::time_t at(int y, int m, int d, int hh, int mm) {
    std::tm t{};
    t.tm_year = y - 1900, t.tm_mon = m - 1, t.tm_mday = d, t.tm_hour = hh, t.tm_min = mm, t.tm_isdst = -1;
    return std::mktime(&t);
  }
};

TEST_F(Starter, TrueOnlyOnTheFirstCallAfterALoginAndTheRunIsRegistered) {
  round("EWA", "abc");
  // EWA's queued login is read here, so the first call answers true. Every later call in the same
  // run answers false.
  ASSERT_TRUE(session::STARTER(Value(4), ""));
  EXPECT_EQ(session::USER_IDENT(), "EWA");
  EXPECT_EQ(session::POZIOM_UPR(Value(4)), 5);
  EXPECT_EQ(session::POZIOM_UPR(Value(1)), 6);
  EXPECT_FALSE(session::STARTER(Value(4), ""));  // the main loop ends
  EXPECT_FALSE(session::STARTER(Value(4), ""));

  // The process register holds one section, and its name contains "*". Inside it, the key
  // "<pid>-<start stamp>" maps to the logged-in identifier.
  auto starts = ini(session::process_register_file());
  ASSERT_EQ(starts->ReadSections().size(), 1u);
  const std::string section = starts->ReadSections()[0];
  EXPECT_NE(section.find("*"), std::string::npos) << section;
  const std::string key = std::to_string(::getpid()) + "-" + session::start_stamp();
  EXPECT_EQ(starts->ReadString(section, key, "?"), "EWA");

  // The login log file is chosen by the year and month of today's date, which are the first six
  // characters of dtos.
  const std::string month = session::login_log_file(xb::dtos(xb::today()).substr(0, 6));
  auto log = ini(month);
  // A log entry's key joins the register section, "*" and the pid. Its value starts as
  // "Login-<stamp>".
  const std::string log_key = section + "*" + std::to_string(::getpid());
  EXPECT_EQ(log->ReadString("EWA", log_key, "?"), "Login-" + session::start_stamp());

  // ENDREJMOD removes this run's register key and extends the login value with "-Logout-…".
  ASSERT_TRUE(session::ENDREJMOD());
  EXPECT_EQ(ini(session::process_register_file())->ReadString(section, key, "?"), "?");
  std::string value = ini(month)->ReadString("EWA", log_key, "?");
  EXPECT_EQ(value.rfind("Login-" + session::start_stamp() + "-Logout-", 0), 0u) << value;
}

TEST_F(Starter, ARefusedLoginOrEscAnswersFalseAndRegistersNothing) {
  // Only Esc is queued, so the identifier dialog is left without a login.
  script().key(con::K_ESC);  // leaves the identifier dialog
  EXPECT_FALSE(session::STARTER(Value(4), ""));
  EXPECT_FALSE(session::STARTER(Value(4), ""));
  EXPECT_TRUE(ini(session::process_register_file())->ReadSections().empty());
}

// Without the user table no one can log in: its message is shown and the
// program ends with its own exit code, whose warning names the table; the
// launcher ends the same way.
TEST_F(Starter, WithoutTheUserTableTheProgramCannotStart) {
  // The user table is removed before any STARTER call in this test.
  std::filesystem::remove(root_ + "/QZ/INSTAL/UZYTK.DBF");
  // Both option sets must end the program in the same way.
  for (const char* options : {"", "M"}) {
    SCOPED_TRACE(options);
    session::starter_reset();
    alerts_.clear();
    // This Enter closes the table's message. pending() == 0 below proves it was read before the
    // program ended.
    script().key(con::K_ENTER);
    try {
      // STARTER must leave by throwing ProgramEnd. Returning at all is a failure.
      session::STARTER(Value(4), options);
      ADD_FAILURE() << "STARTER returned";
    } catch (const xb::ProgramEnd& e) {
      EXPECT_EQ(e.code, session::kExitCannotStart);
      // The warning is kept in CP852, so it is converted to UTF-8 before the text is searched.
      EXPECT_NE(xb::cp852_to_utf8(e.warning).find("Nie można otworzyć zbioru użytkowników \\QZ\\INSTAL\\UZYTK.DBF"),
                std::string::npos)
          << xb::cp852_to_utf8(e.warning);
    }
    EXPECT_EQ(script().pending(), 0u);
    // Exactly one alert is shown, and it names the missing table.
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find("UZYTK.DBF"), std::string::npos) << alerts_[0];
    EXPECT_TRUE(ini(session::process_register_file())->ReadSections().empty());
  }
}

TEST_F(Starter, OptionHRunsWithoutALogin) {
  // With "H", STARTER needs no queued login. It still answers true only once.
  EXPECT_TRUE(session::STARTER(Value(4), "H"));
  EXPECT_EQ(session::GETSTARTERMODE(), "H");
  EXPECT_FALSE(session::STARTER(Value(4), "H"));
}

// A run crossing a month end: the login stays in the old month's log, the
// logout goes to the new month's, its value beginning with the hyphen
// before "Logout-".
TEST_F(Starter, TheLogoutOfARunCrossingAMonthGoesToTheNewMonthsLog) {
  // The login happens at 23:58 on the last day of January. The clock then moves to 00:05 on 1
  // February before the logout.
  plat::set_test_clock(at(2026, 1, 31, 23, 58));
  round("JAN", "");
  ASSERT_TRUE(session::STARTER(Value(4), ""));
  plat::set_test_clock(at(2026, 2, 1, 0, 5));
  ASSERT_TRUE(session::ENDREJMOD());
  auto old_log = ini(session::login_log_file("202601"));
  // The old month's log holds one key for JAN, and its value has only the login part.
  auto keys = old_log->ReadSection("JAN");
  ASSERT_EQ(keys.size(), 1u);
  std::string login = old_log->ReadString("JAN", keys[0], "");
  EXPECT_EQ(login.rfind("Login-", 0), 0u) << login;
  EXPECT_EQ(login.find("Logout-"), std::string::npos) << login;
  auto new_log = ini(session::login_log_file("202602"));
  // The new month's log uses the same key, and its value starts with "-Logout-" followed by the
  // logout time.
  std::string logout = new_log->ReadString("JAN", keys[0], "?");
  EXPECT_EQ(logout.rfind("-Logout-", 0), 0u) << logout;
  EXPECT_NE(logout.find("00:05:00"), std::string::npos) << logout;
}

TEST_F(Starter, TwoProcessesStartingAtOnceAreBothRegistered) {
  // The process runs as JAN's record " 1", so both processes register the same user.
  become(" 1");
  Channel ch;
  // The child reports 'R' and then blocks until the parent sends 'G'. The parent sends it just
  // before its own STARTREJMOD, so the two registrations overlap.
  pid_t child = spawn([&] {
    ch.tell_parent('R');
    ch.from_parent();
    return session::STARTREJMOD() ? 0 : 1;
  });
  ASSERT_EQ(ch.from_child(), 'R');
  ch.tell_child('G');
  EXPECT_TRUE(session::STARTREJMOD());
  EXPECT_EQ(join(child), 0);
  auto starts = ini(session::process_register_file());
  ASSERT_EQ(starts->ReadSections().size(), 1u);
  // The register holds one section with two keys, one per pid, and the month's log holds two JAN
  // entries. Neither write may overwrite the other.
  EXPECT_EQ(starts->ReadSection(starts->ReadSections()[0]).size(), 2u);
  auto log = ini(session::login_log_file(xb::dtos(xb::today()).substr(0, 6)));
  EXPECT_EQ(log->ReadSection("JAN").size(), 2u);
}

TEST_F(Starter, AdministratorWithoutPasswordOnlyForModuleNine) {
  struct Case {
    const char* password;  // of the administrator " 0"; nullptr: no record
    bool admipass;
  } cases[] = {{"", true}, {"tajne", false}, {nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password ? c.password : "<none>");
    // The table is closed before its file and its three index files are deleted. add_user then
    // builds it again from nothing in every case.
    tables::ZEVACLOSE(session::kUserTable);
    std::filesystem::remove(root_ + "/QZ/INSTAL/UZYTK.DBF");
    for (const char* ntx : {"UZYTKA.NTX", "UZYTKID.NTX", "UZYTKALL.NTX"})
      std::filesystem::remove(root_ + "/QZ/INSTAL/" + ntx);
    add_user({" 1", "JAN", "Jan", "", "5555", "10", "1"});
    if (c.password) add_user({" 0", "ADMIN", "Admin", c.password, "0000", "10", "1"});
    session::H_SETGET(session::initial_user_record());
    // ADMIPASS is true only when the " 0" record exists with an empty password. Only then does the
    // initial user become ADMIN.
    EXPECT_EQ(session::ADMIPASS(), c.admipass);
    EXPECT_EQ(session::USER_IDENT(), c.admipass ? "ADMIN" : "");
  }
}

TEST_F(Starter, WithoutTheHandOverTheLaunchersUserIsNotTakenOver) {
  // The launcher's window is open and its session holds a user, but this
  // process was not started by the launcher: the login dialog runs.
  int asked = 0;
  // IS_SHELL claims that the launcher is present, and REGREADUSER counts its calls. Zero calls
  // shows that the launcher's user was never read and that EWA came from the dialog.
  xb::routines::define("IS_SHELL", [](xb::Args) { return Value(true); });
  xb::routines::define("REGREADUSER", [&asked](xb::Args) {
    ++asked;
    return Value("A2 C2  1C3 JAN");
  });
  round("EWA", "abc");
  EXPECT_TRUE(session::STARTER(Value(4), ""));
  EXPECT_EQ(session::USER_IDENT(), "EWA");
  EXPECT_EQ(asked, 0);
  // Both routines are redefined to return an empty Value, so later tests do not see the launcher.
  for (const char* n : {"IS_SHELL", "REGREADUSER"}) xb::routines::define(n, [](xb::Args) { return Value(); });
}

TEST_F(Starter, KbdsleepDropsTheKeysTypedMeanwhile) {
  // 'a' comes at 0 s, 'b' at 0.5 s and 'c' at 2.5 s. KBDSLEEP(1) drops the keys typed within its
  // second, so only 'c' is left to read.
  script().key('a');
  script().pause(0.5);
  script().key('b');
  script().pause(2);
  script().key('c');
  session::KBDSLEEP(Value(1));
  EXPECT_EQ(con().inkey(0), 'c');
  session::KBDSLEEP(Value("x"));  // not a number: nothing
}

}  // namespace
}  // namespace session_test

namespace session_test {
namespace {

TEST_F(Starter, LoginLogsBecomeWindows1250Csv) {
  const std::string log = session::login_log_file("202601");
  std::filesystem::create_directories(root_ + "/QZ/INSTAL/LOGS");
  auto ini = frame::TIniFile::New(log);
  // The three entries cover a finished run, a run without a logout, and an empty value. The empty
  // value becomes two empty columns.
  ini->WriteString("EWA", "/opt/zevafk*FK*12", "Login-26.01.05 08:00:00-Logout-26.01.05 16:30:00");
  ini->WriteString(xb::pl("ŁUCJA"), "/opt/zevafk*FK*13", "Login-26.01.31 23:58:00");
  ini->WriteString(xb::pl("ŁUCJA"), "/opt/zevafk*FK*14", "");
  ASSERT_TRUE(ini->UpdateFile());
  EXPECT_EQ(session::REJLOG2CSV(Value(log)), 1);
  std::ifstream in(plat::resolve(root_ + "/QZ/INSTAL/LOGS/RejLog202601.CSV"), std::ios::binary);
  std::string csv((std::istreambuf_iterator<char>(in)), {});
  // The lines end with CRLF, and the login and logout are split into separate columns. The
  // non-ASCII letters appear as the single bytes that the test's name says come from Windows-1250.
  EXPECT_EQ(csv,
            "U\xBFytkownik,Exe*Nazwa*PID,LogIn,LogOut\r\n"
            "EWA,/opt/zevafk*FK*12,26.01.05 08:00:00,26.01.05 16:30:00\r\n"
            "\xA3UCJA,/opt/zevafk*FK*13,26.01.31 23:58:00,\r\n"
            "\xA3UCJA,/opt/zevafk*FK*14,,\r\n");
}

// Without a file the open dialog "Wybór plików do konwersji" with the
// filter "Pliki RejLog" asks for one in the log folder; Esc converts none.
TEST_F(Starter, LoginLogToConvertIsChosenInTheOpenDialog) {
  std::filesystem::create_directories(root_ + "/QZ/INSTAL/LOGS");
  auto ini = frame::TIniFile::New(session::login_log_file("202601"));
  ini->WriteString("EWA", "/opt/zevafk*FK*12", "Login-26.01.05 08:00:00-Logout-26.01.05 16:30:00");
  ASSERT_TRUE(ini->UpdateFile());
  std::vector<std::string> shown;
  // Every 0.1 s of idle time, the hook copies the screen. This lets the open dialog's text be
  // checked while the dialog waits for keys.
  con().set_idle([&] { shown.push_back(con().screen_text()); }, 0.1);
  // The half-second pause gives the hook a chance to capture the dialog before Esc closes it.
  script().pause(0.5);
  script().key(con::K_ESC);
  // With Esc, the answer is 0 and no CSV file is written.
  EXPECT_EQ(session::REJLOG2CSV(), 0);
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown.back().find("Wybór plików do konwersji"), std::string::npos) << shown.back();
  EXPECT_NE(shown.back().find("Pliki RejLog"), std::string::npos) << shown.back();
  EXPECT_FALSE(std::filesystem::exists(root_ + "/QZ/INSTAL/LOGS/RejLog202601.CSV"));
  // The second run types the log's name into the dialog and confirms it with Enter, and the answer
  // is 1.
  script().key(con::K_CTRL_Y);
  script().text("RejLog202601");
  script().key(con::K_ENTER);
  EXPECT_EQ(session::REJLOG2CSV(), 1);
  // The hook is removed so that it captures nothing after this test.
  con().set_idle(nullptr);
  EXPECT_TRUE(std::filesystem::exists(root_ + "/QZ/INSTAL/LOGS/RejLog202601.CSV"));
}

}  // namespace
}  // namespace session_test
