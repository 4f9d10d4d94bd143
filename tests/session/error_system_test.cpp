// The program's error handler: expected conditions become results (0 for a
// division by zero, NETERR for a table held by another station), guarded
// evaluation answers the error object, and a fatal error is logged with its
// dump, shown, and ends the run through the end of work; the dump holds no
// secret.
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "console/signals.h"
#include "dbf/table.h"
#include "dbf/table_routines.h"
#include "frame/error_texts.h"
#include "frame/ini_file.h"
#include "session/error_dump.h"
#include "session/error_system.h"
#include "session/starter.h"
#include "platform/end_request.h"
#include "platform/registry.h"
#include "session/session_fixture.h"
#include "ui/alert.h"
#include "xbase/dates.h"
#include "xbase/eval/expr.h"

namespace session_test {
namespace {

namespace registry = plat::registry;

// Tests the program's error handler that ERRORSYS installs. Expected conditions become results
// without an alert: a division by zero gives 0, and a table held by another process gives NETERR.
// ERREXECUTE and S2B answer error objects. A fatal error inside run_program is logged to
// ERRORLOG.DBF (falling back to ERRORS.TXT, then to the warning string), shown in alerts, removed
// from the process register and ended with kFatalExitCode. Dumps hide secrets. Scripted keys are
// consumed in the order they were queued and answer the alerts whose texts collect in alerts_.
// Spawned children talk to the parent through a Channel, one character per message.
class ErrorSystem : public SessionTest {
 protected:
  // The registry folder is set first so that dumps read registry values from the test root. The
  // handler active before the test is kept in previous_, and the default handler is put in place
  // so that ERRORSYS installs its own over a known starting point. The starter's state is reset so
  // one test's registration cannot carry into the next.
  void SetUp() override {
    registry::set_folder(root_ + "/REG");
    dbf::register_table_routines();
    previous_ = xb::set_error_handler(xb::default_error_handler);
    session::ERRORSYS();
    session::starter_reset();
  }
  // Puts back the handler that was active before SetUp, whatever ERRORSYS or a run left installed.
  void TearDown() override { xb::set_error_handler(previous_); }

  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // ERRORLOG.DBF sits under QZ/INSTAL of the test root; ERRORLOG.DBT beside it holds the memo
  // texts.
  std::string log_path() const { return root_ + "/QZ/INSTAL/ERRORLOG.DBF"; }
  // The records of ERRORLOG.DBF: {ERROR, OPERATION, MEMO}.
  std::vector<std::vector<std::string>> log_records() {
    // Answers an empty list when the log was never created, so tests expecting no fatal error can
    // compare against size 0.
    std::vector<std::vector<std::string>> out;
    if (!std::filesystem::exists(log_path())) return out;
    // Area 13 is opened through the program's own open protocol with flag "H" and closed again
    // before returning, so the caller's areas are left as they were.
    EXPECT_TRUE(tables::ZEVAOPEN(13, {}, "H"));
    dbf::WorkArea& a = *areas_->area(13);
    EXPECT_TRUE(a.go_top().is_ok());
    for (; !a.eof(); (void)a.skip(1)) {
      std::vector<std::string> r;
      for (const char* f : {"ERROR", "OPERATION", "MEMO"}) {
        Value v;
        EXPECT_TRUE(a.get(a.field_pos(f), v).is_ok());
        // Field texts are stored in CP852 and converted to UTF-8 so they compare with the UTF-8
        // literals in the tests.
        r.push_back(xb::cp852_to_utf8(v.str_or()));
      }
      out.push_back(r);
    }
    tables::ZEVACLOSE(13);
    return out;
  }
  // An error no handler turns into a result: a routine that does not exist.
  static void force_error() { xb::routines::call("NIE_MA_TAKIEJ_PROCEDURY"); }

  // Handler saved in SetUp and restored in TearDown.
  xb::ErrorHandler previous_;
};

// Outside any guard, the handler turns the division error into the number 0 and raises no alert.
TEST_F(ErrorSystem, DivisionByZeroGivesZeroWithoutAMessage) {
  Value v = xb::eval::evaluate("1/0");
  ASSERT_TRUE(v.is_num());
  EXPECT_EQ(v.num(), 0);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(ErrorSystem, TableHeldByAnotherStationSetsNeterrAndGuardedOpenAnswersTheError) {
  const std::string path = root_ + "/CWD/T.DBF";
  ASSERT_TRUE(dbf::Table::create(path, std::vector<dbf::FieldDef>{{"N", 'N', 6, 0}}));
  Channel ch;
  // The child opens the table without a shared flag, tells the parent 'h' once it holds it, and
  // then waits for 'x' before exiting, so the table stays held for the whole check.
  pid_t holder = spawn([&] {
    dbf::WorkAreas own;
    own.install();
    if (!own.use(1, path, "T", dbf::OpenMode{})) return 1;  // exclusive
    ch.tell_parent('h');
    ch.from_parent();
    return 0;
  });
  // Waiting for 'h' ensures the parent's open only starts after the child already holds the table.
  ASSERT_EQ(ch.from_child(), 'h');
  std::vector<Value> use = {Value(true), Value(""), Value("T.DBF"), Value("T"), Value(false)};
  // The failed open returns false and sets NETERR instead of raising an alert.
  EXPECT_FALSE(xb::routines::call("DBUSEAREA", xb::Args(use.data(), use.size())).bool_or(true));
  EXPECT_TRUE(xb::routines::call("NETERR").bool_or(false));
  EXPECT_TRUE(alerts_.empty());

  Value result(1);
  auto block = xb::make_block([&](xb::Args) { return xb::routines::call("DBUSEAREA", xb::Args(use.data(), use.size())); });
  std::vector<Value> args = {result, Value(block)};
  // Under ERREXECUTE the same failure comes back as an error object: gen code 21 with OS code 32.
  // The result argument is left NIL, and afterwards the active handler is DEFERROR again.
  Value e = xb::routines::call("ERREXECUTE", xb::Args(args.data(), args.size()));
  std::optional<xb::Error> err = frame::error_of(e);
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->gen_code, 21);
  EXPECT_EQ(err->os_code, 32);
  EXPECT_TRUE(args[0].is_nil());
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(xb::error_handler().target_type(), xb::ErrorHandler(session::DEFERROR).target_type());
  // Lets the holder exit; join answers its return value 0.
  ch.tell_child('x');
  EXPECT_EQ(join(holder), 0);
}

TEST_F(ErrorSystem, TheOpenProtocolStillAnswersADamagedTableItself) {
  // Garbage bytes in MODULY.DBF make a damaged table; ZEVAOPEN must answer false rather than throw
  // or reach the fatal path.
  std::ofstream(root_ + "/QZ/INSTAL/MODULY.DBF", std::ios::binary) << "to nie jest tabela";
  bool opened = true;
  EXPECT_NO_THROW(opened = tables::ZEVAOPEN(7, {}, "HEP"));
  EXPECT_FALSE(opened);
  EXPECT_FALSE(std::filesystem::exists(log_path()));  // not a fatal error of the program
}

TEST_F(ErrorSystem, GuardedEvaluationAndCompiledTexts) {
  Value r;
  Value two(2);
  // S2B compiles "x + 1" with parameter list "x", and ERREXECUTE calls the result with 2, giving r
  // = 3 and no error.
  EXPECT_FALSE(session::ERREXECUTE(r, session::S2B(Value("x + 1"), Value("x")), xb::Args(&two, 1)).has_value());
  EXPECT_EQ(r.num_or(0), 3);

  std::optional<xb::Error> compile_error;
  // A syntax error, an empty text or a non-text value each give NIL. Only the syntax error fills
  // compile_error here. The parameter list may itself be NIL.
  EXPECT_TRUE(session::S2B(Value("x +"), Value("x"), &compile_error).is_nil());
  EXPECT_TRUE(compile_error.has_value());
  EXPECT_TRUE(session::S2B(Value(""), Value("x"), &compile_error).is_nil());
  EXPECT_TRUE(session::S2B(Value(5), Value()).is_nil());
  EXPECT_TRUE(session::S2B(Value("1 + 1"), Value()).is_block());

  // Inside the guard even a division by zero breaks out; outside it is 0.
  Value nought(0);
  // Inside the guard, 1/0 yields an error with gen code 5 and leaves r NIL, unlike the 0 outside.
  std::optional<xb::Error> zero = session::ERREXECUTE(r, session::S2B(Value("1/x"), Value("x")), xb::Args(&nought, 1));
  ASSERT_TRUE(zero.has_value());
  EXPECT_EQ(zero->gen_code, 5);
  EXPECT_TRUE(r.is_nil());
  // A value that is not a block also comes back as an error.
  EXPECT_TRUE(session::ERREXECUTE(r, Value("no block")).has_value());
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(ErrorSystem, FatalErrorIsLoggedShownAndEndsTheRunThroughTheEndOfWork) {
  ASSERT_TRUE(session::STARTREJMOD());
  // The register entry key is the pid, a dash and the start stamp, as STARTREJMOD writes it.
  const std::string key = std::to_string(::getpid()) + "-" + session::start_stamp();
  ASSERT_NE(read(plat::resolve(session::process_register_file())).find(key), std::string::npos);
  script().key(con::K_ENTER);  // "Opis błędu zapisany w ERRORLOG"
  script().key(con::K_ENTER);  // "Koniec"
  std::string warning;
  // The missing routine has no handler result, so the run takes the fatal path. The warning
  // carries the routine's name in CP852.
  int code = session::run_program([] { force_error(); }, &warning);
  EXPECT_EQ(code, session::kFatalExitCode);
  EXPECT_NE(xb::cp852_to_utf8(warning).find("NIE_MA_TAKIEJ_PROCEDURY"), std::string::npos) << warning;

  ASSERT_GE(alerts_.size(), 2u);
  EXPECT_EQ(alerts_[0], "Opis błędu zapisany w ERRORLOG");
  // The second alert must begin with this fixed text; rfind at position 0 checks for a prefix.
  EXPECT_EQ(alerts_[1].rfind("Te informacje oraz wydruk wraz z opisem wykonywanej operacji;"
                             "przekaż do firmy Vantoria sp. z o.o.:;FK wersja: ;",
                             0),
            0u)
      << alerts_[1];
  EXPECT_NE(alerts_[1].find("(Błąd "), std::string::npos) << alerts_[1];

  auto records = log_records();
  ASSERT_EQ(records.size(), 1u);
  // The ERROR field starts with "BASE/" and holds the gen code 12 in parentheses, the same code
  // the memo's genCode line shows.
  EXPECT_EQ(records[0][0].rfind("BASE/", 0), 0u) << records[0][0];
  EXPECT_NE(records[0][0].find("(12)"), std::string::npos) << records[0][0];
  const std::string& memo = records[0][2];
  for (const char* part : {"Uprawnienia:", "genCode:     12", "Pracujący użytkownicy:", "Databases:    (current: ",
                           "curDir:      ", "cursorPos:   ", "Rjestr", "\r\n"})
    EXPECT_NE(memo.find(part), std::string::npos) << part << "\n" << memo;
  // The memo dump opens with a row of 70 asterisks.
  EXPECT_EQ(memo.find(std::string(70, '*')), 0u);
  // The run left the process register.
  EXPECT_EQ(read(plat::resolve(session::process_register_file())).find(key), std::string::npos);
  // With the log written and no printout chosen, no ERRORS.TXT appears.
  EXPECT_FALSE(std::filesystem::exists(root_ + "/CWD/ERRORS.TXT"));
}

TEST_F(ErrorSystem, FatalErrorInAChildProcessExitsNonZeroWithOneRecordAndNoRegisterEntry) {
  script().key(con::K_ENTER);
  // Right moves the choice to "Wydruk", so the dump goes to ERRORS.TXT as well as the log.
  script().key(con::K_RIGHT);  // "Wydruk": the dump goes to ERRORS.TXT as well
  script().key(con::K_ENTER);
  script().key(con::K_ENTER);  // "Opis błędu wysłany do: ERRORS.TXT"
  con().write_at(3, 5, "EKRAN PRZED BLEDEM");
  Channel ch;
  pid_t child = spawn([&] {
    if (!session::STARTREJMOD()) return 10;
    ch.tell_parent('r');
    std::string warning;
    // run_program's answer becomes the child's exit code.
    return session::run_program([] { force_error(); }, &warning);
  });
  ASSERT_EQ(ch.from_child(), 'r');
  EXPECT_EQ(join(child), session::kFatalExitCode);
  EXPECT_EQ(log_records().size(), 1u);
  auto ini = frame::TIniFile::New(session::process_register_file());
  // After the fatal end, every section of the process register is empty.
  for (const std::string& s : ini->ReadSections()) EXPECT_TRUE(ini->ReadSection(s).empty()) << s;
  std::string text = read(root_ + "/CWD/ERRORS.TXT");
  EXPECT_NE(text.find("Rjestr"), std::string::npos) << text;
  EXPECT_NE(text.find("EKRAN PRZED BLEDEM"), std::string::npos) << text;
}

TEST_F(ErrorSystem, LogFallsBackToErrorsTxtThenToStandardError) {
  // A directory at the log's path makes the table impossible to open, so the dump falls back to
  // ERRORS.TXT and the warning stays free of the dump.
  std::filesystem::create_directories(log_path());  // the table cannot be opened
  script().key(con::K_ENTER);  // "Opis błędu wysłany do: ERRORS.TXT"
  script().key(con::K_ENTER);  // "Koniec"
  std::string warning;
  EXPECT_EQ(session::run_program([] { force_error(); }, &warning), session::kFatalExitCode);
  EXPECT_NE(read(root_ + "/CWD/ERRORS.TXT").find("Rjestr"), std::string::npos);
  EXPECT_EQ(warning.find("Rjestr"), std::string::npos);

  std::filesystem::remove(root_ + "/CWD/ERRORS.TXT");
  // When ERRORS.TXT is a directory too, a "Błąd zapisu." alert appears and the dump goes into the
  // warning instead.
  std::filesystem::create_directories(root_ + "/CWD/ERRORS.TXT");  // nor can the text file
  script().key(con::K_ENTER);  // "Błąd zapisu."
  script().key(con::K_ENTER);  // "Koniec"
  EXPECT_EQ(session::run_program([] { force_error(); }, &warning), session::kFatalExitCode);
  EXPECT_NE(warning.find("Rjestr"), std::string::npos) << warning;
  EXPECT_NE(std::find(alerts_.begin(), alerts_.end(), "Błąd zapisu."), alerts_.end());
}

TEST_F(ErrorSystem, PrinterErrorAsksAndRetriesOrRedirects) {
  int redirected = 0;
  // Counts redirections so the test can tell the "Do zbioru" path from a plain retry.
  xb::routines::define("PRNREDIRECT", [&](xb::Args) { ++redirected; return Value(true); });
  xb::Error e;
  e.gen_code = xb::kGenPrint;
  e.can_retry = true;
  // Esc at the printer question answers Retry without redirecting.
  script().key(con::K_ESC);  // Esc retries
  EXPECT_EQ(session::DEFERROR(e).action, xb::ErrorAction::Retry);
  script().key(con::K_RIGHT);
  script().key(con::K_ENTER);  // "Do zbioru"
  // "Do zbioru" calls PRNREDIRECT once and then also retries.
  EXPECT_EQ(session::DEFERROR(e).action, xb::ErrorAction::Retry);
  EXPECT_EQ(redirected, 1);
  // Each of the two questions so far produced one alert.
  ASSERT_EQ(alerts_.size(), 2u);
  EXPECT_EQ(alerts_[0], "BŁĄD WYDRUKU !;; sprawdź drukarkę (papier, włączenie)");
  script().key(con::K_END);
  script().key(con::K_ENTER);  // "Wyjście z modułu"
  // The last choice ends the module by throwing ProgramEnd.
  EXPECT_THROW(session::DEFERROR(e), xb::ProgramEnd);
}

TEST_F(ErrorSystem, TextsOfTheErrorObject) {
  xb::Error e;
  e.severity = xb::kCatastrophic;
  e.subsystem = "DBFNTX";
  e.sub_code = 1001;
  e.description = "Open error";
  e.filename = "T.DBF";
  e.operation = "USE";
  e.os_code = 32;
  // Catastrophic severity with a subsystem gives "Błąd krytyczny DBFNTX/1001", and OS code 32 adds
  // the sharing text.
  EXPECT_EQ(xb::cp852_to_utf8(frame::ERRTYPE(e)), "Błąd krytyczny DBFNTX/1001");
  EXPECT_EQ(frame::ERRDESC(e), "Open error T.DBF USE");
  EXPECT_EQ(xb::cp852_to_utf8(frame::ERRDOS(e)), ";Zbiór w użyciu z innego stanowiska (sharing). (DOS 32)");
  e.severity = 9;
  e.subsystem.clear();
  EXPECT_EQ(frame::ERRTYPE(e), "Sytuacja ?" "?" "?/1001");
  e.os_code = 0;
  // OS code 0 carries no description, only the code itself.
  EXPECT_EQ(frame::ERRDOS(e), "; (DOS 0)");
}

TEST_F(ErrorSystem, RegistryDenyList) {
  struct Case {
    const char* key;
    const char* name;
    bool hidden;
  } cases[] = {
      {"Software\\ZUREREZ\\PRINTERS", "", false},
      {"Software\\ZUREREZ\\PRINTERS", "X", false},
      {"Software\\ZUREREZ\\MAIL", "", true},
      {"Software\\ZUREREZ\\Mail3", "", true},
      {"Software\\ZUREREZ\\MAIL\\JAN", "X", true},
      {"Software\\ZUREREZ\\SHELL2026010112:00:00\\USERS", "DATA", true},
      {"Software\\ZUREREZ\\SHELL2026010112:00:00\\USERS", "", false},
      {"Software\\ZUREREZ\\SHELL2026010112:00:00\\USERS\\JAN", "4-12:00:00", false},
      {"Software\\ZUREREZ\\SHELL2026010112:00:00", "SHELL", false},
      {"Software\\ZUREREZ\\X", "Password", true},
      {"Software\\ZUREREZ\\X", "HASLO", true},
      {"Software\\ZUREREZ\\X", "SMTPPSW", true},
  };
  // From the cases: MAIL and Mail3 keys, and anything under MAIL, are hidden for any name. Under
  // USERS only the value named DATA is hidden. Names such as Password, HASLO and SMTPPSW are
  // hidden in any key. The PRINTERS key stays visible.
  for (const Case& c : cases) EXPECT_EQ(session::registry_hidden(c.key, c.name), c.hidden) << c.key << " / " << c.name;
}

TEST_F(ErrorSystem, DumpHoldsNoSecret) {
  using registry::Root;
  ASSERT_TRUE(registry::set_value(Root::kCurrentUser, "Software\\ZUREREZ\\PRINTERS", "", "drukarka-1"));
  ASSERT_TRUE(registry::set_value(Root::kCurrentUser, "Software\\ZUREREZ\\MAIL", "", "tajne-poczta"));
  ASSERT_TRUE(registry::set_value(Root::kCurrentUser, "Software\\ZUREREZ\\SHELL2026\\USERS", "DATA", "tajne-uzytkownik"));
  ASSERT_TRUE(registry::set_value(Root::kCurrentUser, "Software\\ZUREREZ\\SHELL2026\\USERS\\JAN", "4-12:00:00", "12:00:00"));
  // The public IDOPSW value counts as a secret wherever it appears among the arguments.
  xb::memvar::make_public("IDOPSW") = Value("tajne-gus");

  xb::Error in_login;
  in_login.call_stack = {"CHECKPASSWD", "H_CHECK", "UZYTKOWNIK"};
  in_login.args = {Value("tajne-haslo"), Value(4242.25), Value(true)};
  xb::Error elsewhere;
  elsewhere.call_stack = {"OLMAR"};
  elsewhere.args = {Value("jawny tekst"), Value("tajne-gus")};
  // A call stack containing CHECKPASSWD makes the dump mask that call's arguments.
  std::string masked = session::error_dump(in_login, session::current_scene());
  std::string plain = session::error_dump(elsewhere, session::current_scene());
  for (const std::string& dump : {masked, plain}) {
    for (const char* secret : {"tajne-haslo", "4242.25", "tajne-poczta", "tajne-uzytkownik", "tajne-gus"})
      EXPECT_EQ(dump.find(secret), std::string::npos) << secret << "\n" << dump;
    EXPECT_NE(dump.find("=drukarka-1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("4-12:00:00=12:00:00"), std::string::npos) << dump;
  }
  // Masked character arguments read "********", a logical shows "(.?)", and the number 4242.25
  // does not appear at all.
  EXPECT_NE(masked.find("         1 Character: ********"), std::string::npos) << masked;
  EXPECT_NE(masked.find("         3   Logical  (.?)"), std::string::npos) << masked;
  EXPECT_NE(plain.find("         1 Character: jawny tekst"), std::string::npos) << plain;
  // Outside the login path, text is shown as is, except the argument equal to IDOPSW's value,
  // which is masked.
  EXPECT_NE(plain.find("         2 Character: ********"), std::string::npos) << plain;
  EXPECT_NE(plain.find("  0. OLMAR       (0)   "), std::string::npos) << plain;
}

// A SIGTERM on a live terminal asks the end-of-work question as the closing
// of a window does: "Nie" goes on with the work, "Tak" ends it with the
// signal's exit code; a SIGHUP (the terminal hung up) ends at once.
TEST_F(ErrorSystem, RequestedEndAsksOnTerminateAndNotOnHangUp) {
  // Turns on the end-of-work question, so a SIGTERM asks before ending.
  session::ask_before_requested_end(true);
  bool went_on = false;
  std::string warning;
  // Right and Enter answer "Nie" at the first question, Enter picks "Jeden" in the menu, and the
  // last Enter answers "Tak" at the second question.
  script().key(con::K_RIGHT);  // "Nie"
  script().key(con::K_ENTER);
  script().key(con::K_ENTER);  // "Jeden"
  script().key(con::K_ENTER);  // "Tak"
  int code = session::run_program(
      [&] {
        plat::request_end(SIGTERM);
        ui::alert_choice("Menu", {"Jeden", "Dwa"});
        went_on = true;
        plat::request_end(SIGTERM);
        ui::alert_choice("Menu", {"Jeden", "Dwa"});
      },
      &warning);
  EXPECT_TRUE(went_on);
  // Ending through "Tak" answers 128 + SIGTERM, and the question was shown twice.
  EXPECT_EQ(code, 128 + SIGTERM);
  EXPECT_EQ(std::count_if(alerts_.begin(), alerts_.end(),
                          [](const std::string& a) { return a.find("Koniec pracy modułu") != std::string::npos; }),
            2);
  // A run ended by a request leaves the end-of-work watchdog armed (the
  // process ends right after it in the program); here the process goes on
  // with other tests, so the request and its alarm are set aside.
  (void)con::set_aside_end_request();

  alerts_.clear();
  went_on = false;
  code = session::run_program(
      [&] {
        // A SIGHUP ends at the next key wait without any question or alert, so went_on stays
        // false.
        plat::request_end(SIGHUP);
        ui::alert_choice("Menu", {"Jeden", "Dwa"});
        went_on = true;
      },
      &warning);
  EXPECT_FALSE(went_on);
  EXPECT_EQ(code, 128 + SIGHUP);
  EXPECT_TRUE(alerts_.empty()) << alerts_.front();
  // The test's own end request is cleared for the tests after it; its code was checked above.
  (void)con::set_aside_end_request();
  // Switches the question off again so later tests end without asking.
  session::ask_before_requested_end(false);
}

// Each kind of argument in the dump's own words; a memo text is a memo.
TEST_F(ErrorSystem, DumpNamesEachKindOfArgument) {
  xb::Error e;
  e.call_stack = {"OLMAR"};
  Value memo("notatka z pola memo");
  // The memo flag makes the text appear under "Memo" rather than "Character".
  memo.set_memo(true);
  e.args = {Value("tekst"), memo, Value(), Value(xb::date_from_dtos("20260131"))};
  const std::string dump = session::error_dump(e, session::current_scene());
  // Type names are right-aligned after the argument number. NIL has no value, and a date is
  // printed in the same YYYYMMDD form that date_from_dtos reads.
  for (const char* line : {"         1 Character: tekst", "         2      Memo: notatka z pola memo",
                           "         3       NIL", "         4      Date: 20260131"})
    EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
}

}  // namespace
}  // namespace session_test
