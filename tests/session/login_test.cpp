/*
 * Tests of the interactive login, its rights check, password rules and screen lock, driven by keys
 * queued with script() before each call that reads them. The fixture's seven users cover an empty
 * password, a set password, an inactive record, a password longer than eleven characters and two
 * records whose rights fail for the module. Each test queues the whole dialog first, then calls
 * H_CHECK or another session routine, which consumes the keys in order. pending() of zero
 * afterwards proves that every dialog the test expected actually appeared. alerts_ gathers the
 * message-box texts, so a test clears it before the step it checks.
 */
#include "session/dialogs.h"
#include "session/logged_users.h"
#include "session_fixture.h"
#include "xbase/error.h"

namespace session_test {
namespace {

using con::K_ENTER;
using con::K_ESC;
using con::K_RIGHT;

// Adds the seven users and an empty password history to the fixture, plus helpers that turn one
// login attempt into queued keys.
class Login : public SessionTest {
 protected:
  // Read relative to the current folder, which the fixture sets to the root's CWD folder.
  static constexpr const char* kLastId = "LAST_ID.CFG";
  // Rights strings are read one digit per module. With the fixture's module 4, "5556" gives digit
  // 6 and "55" has no fourth digit, so BRAK and KROTKI both fail RightsOfTheModule.
  void SetUp() override {
    add_user({" 1", "JAN", "Jan", "", "5555", "10", "1"});
    add_user({" 2", "EWA", "Ewa", "abc", "5555", "10", "1"});
    add_user({" 3", "OLA", "Ola", "", "5555", "10", "1", false});
    add_user({" 5", "ZOSIA", "Zosia", "abcdefghijk", "5555", "10", "1"});
    add_user({" 6", "BRAK", "Brak", "", "5556", "10", "1"});
    add_user({" 7", "KROTKI", "Krotki", "", "55", "10", "1"});
    add_user({" 8", "PIOTR", "Piotr", "", "5555", "10", "1"});
    // Created empty so the table exists. Tests that need password dates add them with add_history.
    create(session::kPasswordHistory);
  }
  // One interactive round: the identifier dialog and the password box.
  void round(const char* ident, const char* password) {
    script().text(ident);
    script().key(K_ENTER);
    script().text(password);
    script().key(K_ENTER);
  }
  // K_RIGHT moves to the second button before Enter. In these tests "yes" makes a plain H_CHECK
  // return false, while "no" leads to another identifier-and-password round.
  void answer_other_user(bool yes) {
    if (yes) script().key(K_RIGHT);
    script().key(K_ENTER);
  }
  // A default LoginRequest: no preset identifier, no skipped rights, no another_login flag.
  bool login() { return session::H_CHECK({}); }
};

// Only checks that the checksum depends on both the password and the user number, and that
// characters after the eleventh are ignored. ZOSIA's case in PasswordsAsTyped relies on the same
// limit.
TEST_F(Login, ChecksumIsTheFamilysOwn) {
  EXPECT_EQ(session::H_CHKSUM("", " 1"), 1188);
  EXPECT_EQ(session::H_CHKSUM("abc", " 1"), 1984);
  EXPECT_EQ(session::H_CHKSUM("abc", " 0"), 992);
  EXPECT_EQ(session::H_CHKSUM("abcdefghijkLMN", " 1"), session::H_CHKSUM("abcdefghijk", " 1"));
}

TEST_F(Login, PasswordsAsTyped) {
  struct Case {
    const char* ident;
    const char* typed;
    bool logged;
  };
  const Case cases[] = {
      {"JAN", "cokolwiek", true},          // no password: any text
      {"JAN", "", true},                   // ... also an empty one
      {"EWA", "abc", true},
      {"EWA", "ab c", true},               // blanks never count
      {"EWA", "abd", false},
      {"ZOSIA", "abcdefghijkLMN", true},   // only 11 characters count
      {"OLA", "", false},                  // inactive: not found
      {"NIKT", "", false},
  };
  // Each failing case answers "yes" to the wrong-data question, so H_CHECK returns false instead
  // of waiting for another round.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ident << " '" << c.typed << "'");
    alerts_.clear();
    round(c.ident, c.typed);
    if (!c.logged) answer_other_user(true);
    EXPECT_EQ(login(), c.logged);
    // A leftover key would mean a dialog the case expected never appeared.
    EXPECT_EQ(script().pending(), 0u);
    if (c.logged) {
      EXPECT_EQ(session::USER_IDENT(), c.ident);
      // A successful login writes its identifier to the last-identifier file, which read_last_id
      // then returns.
      EXPECT_EQ(session::read_last_id(), c.ident);
    } else {
      EXPECT_TRUE(alerted("Podałeś błędne dane !;Czy chcesz zalogować się;jako inny użytkownik?"));
    }
  }
}

// At the module's start "Tak" to the wrong-data question starts another
// login with an empty identifier box (not the end of the run); the rounds
// still count towards the five.
TEST_F(Login, YesToAnotherUserStartsAnotherLogin) {
  // Takes a screen snapshot when F10 is read. The F10 queued after "Tak" therefore records the
  // fresh identifier box.
  capture_on(con::K_F10);
  session::LoginRequest r;
  r.another_login = true;
  round("EWA", "zle");
  answer_other_user(true);
  script().key(con::K_F10);  // the identifier box again
  round("JAN", "");
  EXPECT_TRUE(session::H_CHECK(r));
  EXPECT_EQ(script().pending(), 0u);
  EXPECT_EQ(session::USER_IDENT(), "JAN");
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_NE(snapshot(0).find("Podaj identyfikator"), std::string::npos) << snapshot(0);
  // The new box starts empty; the rejected identifier is not carried over.
  EXPECT_EQ(snapshot(0).find("EWA"), std::string::npos) << snapshot(0);
  // Without the flag (another caller) "Tak" still answers false.
  round("EWA", "zle");
  answer_other_user(true);
  EXPECT_FALSE(login());
}

// A last-identifier file a crash left full of zeros or other bytes no one
// types proposes nothing (the typed identifier would keep them and every
// round fail); a good one is proposed as written.
TEST_F(Login, ADamagedLastIdentifierIsNotProposed) {
  // Each case writes raw bytes to the last-identifier file and gives the proposal expected from
  // them, and whether the install log must record the damage.
  const struct Case {
    const char* what;
    std::string bytes;
    const char* proposed;
    bool noted;
  } cases[] = {
      {"zeros", std::string(512, '\0'), "", true},
      {"0xFF bytes", std::string(40, '\xFF'), "", true},
      {"control byte inside", "JA\x07N\x1A", "", true},
      {"zeros after the name", std::string("JAN") + std::string(5, '\0'), "", true},
      {"as written", "EWA\x1A", "EWA", false},
      {"end mark and rubbish after it", "EWA\x1A\0\xFF", "EWA", false},
      {"empty", "", "", false},
  };
  // A damaged file is reported in this log. It is removed at the start of every case so a note
  // always comes from the current case.
  const std::string log = root_ + "/QZ/INSTAL/ZEVAFK.LOG";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(log);
    // A temporary ofstream writes the bytes and closes at the end of the statement, before
    // read_last_id opens the file.
    std::ofstream(kLastId, std::ios::binary) << c.bytes;
    EXPECT_EQ(session::read_last_id(), c.proposed);
    EXPECT_EQ(std::filesystem::exists(log), c.noted);
    if (c.noted) {
      std::ifstream in(log, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_NE(text.find("LAST_ID.CFG"), std::string::npos) << text;
    }
    // The identifier typed over the proposal logs in.
    round("JAN", "");
    // Whatever was proposed, typing JAN must log in, so no damaged bytes remain in the identifier
    // box.
    ASSERT_TRUE(login());
    EXPECT_EQ(session::USER_IDENT(), "JAN");
    EXPECT_EQ(script().pending(), 0u);
  }
}

// Four failed rounds answered "no" stay within the limit; the fifth round succeeds and holds a
// record lock on EWA's record.
TEST_F(Login, FourWrongRoundsThenTheRightOne) {
  for (int i = 0; i < 4; ++i) {
    round("EWA", "zle");
    answer_other_user(false);
  }
  round("EWA", "abc");
  ASSERT_TRUE(login());
  EXPECT_EQ(session::USER_STR(), " 2");
  EXPECT_NE(session::login_lock(), 0u);
  dbf::WorkArea& users = *areas_->area(session::kUserTable);
  EXPECT_TRUE(users.record_locked(session::login_lock()));
  Value nrmod;
  ASSERT_TRUE(users.go_to(session::login_lock()).is_ok());
  ASSERT_TRUE(users.get("NRMOD", nrmod).is_ok());
  // The locked record's NRMOD field reads 4 after the login.
  EXPECT_EQ(nrmod.num(), 4);
}

TEST_F(Login, FiveWrongRoundsEndTheProgramWithTheWarning) {
  // History is opened first under alias "H" so the test can check that ending the program closes
  // it as well.
  ASSERT_TRUE(tables::ZEVAOPEN(session::kPasswordHistory, {}, "H"));
  for (int i = 0; i < 5; ++i) {
    round("EWA", "zle");
    answer_other_user(false);
  }
  try {
    login();
    FAIL() << "the program went on";
  } catch (const xb::ProgramEnd& e) {
    EXPECT_EQ(e.code, session::kExitLoginRefused);
    EXPECT_NE(e.code, 0);
    EXPECT_EQ(xb::cp852_to_utf8(e.warning),
              "U W A G A !!! - Próba uruchomienia programu przez osobę nieupoważnioną");
  }
  // Both tables are closed before the exception leaves H_CHECK.
  for (int n : {session::kUserTable, session::kPasswordHistory}) EXPECT_FALSE(areas_->area(n)->in_use()) << n;
  EXPECT_EQ(script().tone_count(), 6);  // five wrong answers and the warning
  EXPECT_EQ(session::USER_IDENT(), "");
}

// Without skip_rights, a rights failure shows a message and another round, which the queued Esc
// cancels. With skip_rights the same user logs in but still lacks right 5.
TEST_F(Login, RightsOfTheModule) {
  for (const char* ident : {"BRAK", "KROTKI"}) {
    SCOPED_TRACE(ident);
    alerts_.clear();
    round(ident, "");
    script().key(K_ENTER);  // BRAK UPRAWNIEŃ
    script().key(K_ESC);    // the next round's identifier dialog
    EXPECT_FALSE(login());
    EXPECT_EQ(session::USER_IDENT(), "");  // the previous user is back
    ASSERT_FALSE(alerts_.empty());
    EXPECT_NE(alerts_[0].find("BRAK UPRAWNIEŃ"), std::string::npos) << alerts_[0];
    session::LoginRequest skip;
    skip.skip_rights = true;
    round(ident, "");
    EXPECT_TRUE(session::H_CHECK(skip));
    EXPECT_EQ(session::USER_IDENT(), ident);
    EXPECT_FALSE(session::USER_RIGHT(Value(5)));
    // Resets to the initial record so the next identifier starts from no user.
    session::H_SETGET(session::initial_user_record());
  }
}

// Worked cases: the level is the rights digit at the 1-based module position ("5535", module 3
// gives 3), a blank gives 0, and a missing digit or a module of 0 or below gives 6. Level 3 passes
// required 3 but not 2, and level 6 fails even required 6.
TEST_F(Login, RightsDigits) {
  struct Case {
    const char* rights;
    int module;
    int level;
    int required;
    bool right;
  };
  const Case cases[] = {{"5535", 3, 3, 3, true},  {"5535", 3, 3, 2, false}, {"55 5", 3, 0, 0, true},
                        {"5565", 3, 6, 6, false}, {"55", 3, 6, 5, false},   {"5555", 0, 6, 5, false},
                        {"5555", -1, 6, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rights << " module " << c.module);
    Value r = session::initial_user_record();
    // Item 4 of the user record holds the rights string, the field add_user fills from UPR.
    r.items()[4] = Value(c.rights);
    session::H_SETGET(r);
    session::USER_SYSTEM(c.module);
    EXPECT_EQ(session::USER_LEVEL(), c.level);
    EXPECT_EQ(session::USER_RIGHT(Value(c.required)), c.right);
  }
}

// With a 30-day validity, a password set 29 days ago warns "tomorrow", 27 days ago warns "in 3
// days", and 10 days ago gives nothing. A password set 30 days ago, or with no history at all,
// counts as expired and forces a change.
TEST_F(Login, PasswordValidity) {
  struct Case {
    int set_days_ago;  // -1: no history
    bool expired;
    const char* warning;
  };
  const Case cases[] = {{29, false, "Uwaga ! Jutro hasło straci ważność !"},
                        {27, false, "Uwaga ! Hasło straci ważność za 3 dni !"},
                        {10, false, nullptr},
                        {30, true, nullptr},
                        {-1, true, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set_days_ago);
    // Deleting the history file and recreating it gives each case a history with at most one
    // entry.
    std::filesystem::remove(root_ + "/QZ/INSTAL/UZPSSWD.DBF");
    create(session::kPasswordHistory);
    if (c.set_days_ago >= 0) add_history(" 2", "abc", c.set_days_ago);
    // The first policy field is validity_days; the others are off here.
    session::set_password_policy({30, 0, false, false, 0});
    alerts_.clear();
    round("EWA", "abc");
    if (c.warning) script().key(K_ENTER);
    // An expired password leads into the change dialog: the message, then the old password, then
    // the new one twice, then a confirmation.
    if (c.expired) {
      script().key(K_ENTER);  // "Hasło straciło ważność"
      script().text("abc");   // the old password
      script().key(K_ENTER);
      script().text("nowe1");
      script().key(K_ENTER);
      script().text("nowe1");
      script().key(K_ENTER);
      script().key(K_ENTER);  // "masz nowe hasło"
    }
    ASSERT_TRUE(login());
    EXPECT_EQ(script().pending(), 0u);
    if (c.warning) { EXPECT_TRUE(alerted(c.warning)); }
    EXPECT_EQ(alerted("Uwaga !;Hasło straciło ważność. Bez zmiany hasła dalsza praca będzie niemożliwa."),
              c.expired);
    if (c.expired) {
      EXPECT_EQ(session::user_checksum(), session::H_CHKSUM("nowe1", " 2"));
      EXPECT_TRUE(session::CHECKOUTDATE("nowe1"));
      EXPECT_TRUE(alerted("EWA masz nowe hasło;;NIE ZAPOMNIJ !"));
      // Back to the old password for the next case.
      ASSERT_TRUE(session::H_SETPASSWD("abc"));
    }
    // Resets to the initial record so the next case's login starts from no user.
    session::H_SETGET(session::initial_user_record());
  }
}

TEST_F(Login, RepeatPeriodOfAPassword) {
  // No login is needed: become makes EWA current, and CHECKPASSWD tests her password against the
  // history entry from 10 days ago.
  become(" 2");
  add_history(" 2", "stare", 10);
  struct Case {
    int repeat_days;
    bool accepted;
  };
  // A 30-day repeat period rejects a password used 10 days ago; 5 days accepts it, and 0 accepts
  // it too.
  for (const Case& c : {Case{30, false}, Case{5, true}, Case{0, true}}) {
    SCOPED_TRACE(c.repeat_days);
    session::set_password_policy({0, 0, false, false, c.repeat_days});
    alerts_.clear();
    // Only a rejection shows a box, so only that case queues the Enter that closes it.
    if (!c.accepted) script().key(K_ENTER);
    EXPECT_EQ(session::CHECKPASSWD("stare"), c.accepted);
    EXPECT_EQ(alerted("Hasło było już wykorzystane w ciągu ostatnich 30 dni."), !c.accepted);
  }
  struct Rule {
    session::PasswordPolicy policy;
    const char* password;
    const char* message;
  };
  // Policy fields in order: validity_days, min_length, digits, upper, repeat_days. The last rule
  // meets all three checks at once.
  const Rule rules[] = {{{0, 6, false, false, 0}, "krotk", "Hasło za krótkie."},
                        {{0, 0, true, false, 0}, "bezcyfr", "Hasło musi zawierać cyfry."},
                        {{0, 0, false, true, 0}, "male1", "Hasło musi zawierać duże litery."},
                        {{0, 6, true, true, 0}, "Dobre12", nullptr}};
  for (const Rule& r : rules) {
    SCOPED_TRACE(r.password);
    session::set_password_policy(r.policy);
    alerts_.clear();
    if (r.message) script().key(K_ENTER);
    EXPECT_EQ(session::CHECKPASSWD(r.password), r.message == nullptr);
    if (r.message) { EXPECT_TRUE(alerted(r.message)); }
  }
}

// spawn runs the lambda in a child process. The Channel handshake keeps JAN logged in there until
// the parent sends 'Q'.
TEST_F(Login, ASecondProcessCannotLogInTheSameUser) {
  Channel ch;
  pid_t first = spawn([&] {
    session::LoginRequest r;
    r.ident = "JAN";
    r.password = "";
    bool ok = session::H_CHECK(r);
    ch.tell_parent(ok ? 'L' : 'F');
    ch.from_parent();
    return ok ? 0 : 1;
  });
  // Waiting for 'L' ensures the child holds JAN's lock before the parent tries.
  ASSERT_EQ(ch.from_child(), 'L');
  alerts_.clear();
  round("JAN", "");
  script().key(K_ENTER);  // the login error
  script().key(K_ESC);    // no further round
  EXPECT_FALSE(login());
  EXPECT_TRUE(alerted("Błąd podczas logowania. Prawdopodobnie użytkownik już pracuje."));
  EXPECT_EQ(session::USER_IDENT(), "");
  ch.tell_child('Q');
  EXPECT_EQ(join(first), 0);
  // Once the first run has ended the user may log in.
  round("JAN", "");
  // The lock ends with the child process, so the same login now succeeds.
  EXPECT_TRUE(login());
}

// A failed relogin must keep JAN's user and lock unchanged. A successful one moves the lock to
// EWA's record and releases JAN's.
TEST_F(Login, ReloginKeepsThePreviousUserWhenItFails) {
  round("JAN", "");
  ASSERT_TRUE(login());
  const uint32_t jan = session::login_lock();
  round("EWA", "zle");
  answer_other_user(true);
  EXPECT_FALSE(login());
  EXPECT_EQ(session::USER_IDENT(), "JAN");
  EXPECT_EQ(session::login_lock(), jan);
  EXPECT_TRUE(areas_->area(session::kUserTable)->record_locked(jan));
  round("EWA", "abc");
  ASSERT_TRUE(login());
  EXPECT_EQ(session::USER_IDENT(), "EWA");
  EXPECT_FALSE(areas_->area(session::kUserTable)->record_locked(jan));
  EXPECT_TRUE(areas_->area(session::kUserTable)->record_locked(session::login_lock()));
}

// Two child processes hold JAN's and EWA's login locks while the parent lists logged users by
// probing record locks.
TEST_F(Login, LoggedInUsersFoundByProbingLocksWithoutWaiting) {
  Channel jan, ewa;
  auto station = [](Channel& ch, const char* ident, const char* password) {
    return [&ch, ident, password] {
      session::LoginRequest r;
      r.ident = ident;
      r.password = password;
      bool ok = session::H_CHECK(r);
      ch.tell_parent(ok ? 'L' : 'F');
      ch.from_parent();
      return ok ? 0 : 1;
    };
  };
  pid_t a = spawn(station(jan, "JAN", ""));
  ASSERT_EQ(jan.from_child(), 'L');
  pid_t b = spawn(station(ewa, "EWA", "abc"));
  ASSERT_EQ(ewa.from_child(), 'L');
  xb::memvar::assign("PRNTR", Value(5));
  // Not logged in here: exactly the two other stations' users.
  ASSERT_TRUE(session::OPENUSER());
  Value others = session::AKTUZ(true);
  ASSERT_EQ(others.items().size(), 2u);
  EXPECT_EQ(others.items()[0].items()[1].str(), "JAN");
  EXPECT_EQ(others.items()[1].items()[1].str(), "EWA");
  round("PIOTR", "");
  ASSERT_TRUE(login());
  // Neither the console clock nor the tone count may change: the probe neither waits nor beeps on
  // locked records.
  const double clock = con().now();
  const int tones = script().tone_count();
  Value list = session::AKTUZ(true);
  EXPECT_EQ(con().now(), clock);
  EXPECT_EQ(script().tone_count(), tones);
  std::vector<std::string> idents;
  for (const Value& e : list.items()) idents.push_back(e.items()[1].str());
  // The current user comes first, then the others in record order.
  EXPECT_EQ(idents, (std::vector<std::string>{"PIOTR", "JAN", "EWA"}));
  // The probe takes no lock it keeps, and leaves its own.
  dbf::WorkArea& users = *areas_->area(session::kUserTable);
  EXPECT_TRUE(users.record_locked(session::login_lock()));
  // Checks every record except the own login lock, so a lock left behind by the probe on any
  // record would show.
  for (uint32_t r = 1; r <= users.reccount(); ++r)
    if (r != session::login_lock()) { EXPECT_FALSE(users.record_locked(r)) << r; }
  capture_on(con::K_F10);
  script().key(con::K_F10);
  script().key(K_ESC);
  session::AKTUZ(false);
  EXPECT_TRUE(shows("Lista zalogowanych użytkowników -  3")) << snapshot();
  EXPECT_TRUE(shows(" 2 EWA      Ewa                  Finanse"));
  jan.tell_child('Q');
  ewa.tell_child('Q');
  EXPECT_EQ(join(a), 0);
  EXPECT_EQ(join(b), 0);
}

// HASLO0 keeps the screen locked until the right password is entered. "Nie" after a wrong one asks
// again, "Tak" ends the program, and a user without a password cannot lock.
TEST_F(Login, ScreenLockNeedsThePassword) {
  round("EWA", "abc");
  ASSERT_TRUE(login());
  con().write_at(5, 5, "EKRAN");
  script().text("zle");
  script().key(K_ENTER);
  script().key(K_ENTER);  // "Nie": the password again
  script().text("abc");
  script().key(K_ENTER);
  session::HASLO0();
  EXPECT_EQ(script().pending(), 0u);
  // The text written before the lock is back after unlocking, so the screen was restored.
  EXPECT_EQ(rows(5, 5)[0], "     EKRAN");

  script().text("zle");
  script().key(K_ENTER);
  answer_other_user(true);
  EXPECT_THROW(session::HASLO0(), xb::ProgramEnd);

  // Clears EWA so JAN's login starts fresh after the ProgramEnd.
  session::H_SETGET(session::initial_user_record());
  round("JAN", "");
  ASSERT_TRUE(login());
  alerts_.clear();
  script().key(K_ENTER);
  session::HASLO0();
  EXPECT_TRUE(alerted("Nie możesz zablokować programu;ponieważ nie masz ustawionego hasła"));
}

TEST_F(Login, MaskedBoxKeepsElevenCharactersWithoutBlanks) {
  struct Case {
    std::vector<int> keys;
    std::optional<std::string> answer;
  };
  // Each character becomes its own key code, followed by the given closing keys.
  auto typed = [](std::string_view text, std::vector<int> tail) {
    std::vector<int> keys(text.begin(), text.end());
    keys.insert(keys.end(), tail.begin(), tail.end());
    return keys;
  };
  const Case cases[] = {
      {typed("abcdefghijkLMN", {K_ENTER}), "abcdefghijk"},
      {typed("ab c", {K_ENTER}), "abc"},
      {typed(" abc ", {K_ENTER}), "abc"},
      {typed("abcd", {con::K_BS, K_ENTER}), "abc"},
      {typed("abc", {K_ESC}), std::nullopt},
      {typed("", {K_ENTER}), ""},
  };
  for (const Case& c : cases) {
    for (int k : c.keys) script().key(k);
    EXPECT_EQ(session::H_GETBOXED(xb::pl("EWA podaj hasło"), "_PASSCHECK"), c.answer);
    EXPECT_EQ(script().pending(), 0u);
  }
  // While typing only stars are shown, one per character, padded to the
  // length (the screen as it was when the box waited for the next key).
  script().text("tajne");
  // ScriptEnded is thrown when the box reads past the queued keys, leaving the screen as it was at
  // that point.
  EXPECT_THROW((void)session::H_GETBOXED(xb::pl("EWA podaj hasło"), "_PASSCHECK"), con::ScriptEnded);
  std::string shown = script().shown().text();
  EXPECT_NE(shown.find("EWA podaj hasło"), std::string::npos) << shown;
  EXPECT_NE(shown.find("*****      "), std::string::npos) << shown;
  EXPECT_EQ(shown.find("tajne"), std::string::npos);
}

TEST_F(Login, PolicyDialogStoresThePolicyInTheParameterStore) {
  xb::routines::call("INITDEFPRMS");
  add_user({" 0", "ADMIN", "Administrator", "", "0000", "10", "1"});
  // The user record comes straight from the table, so JAN's rights digit decides.
  become(" 1");  // rights digit 5: the policy asks for 0
  script().key(K_ENTER);
  session::ZEVAPARSPW();
  EXPECT_TRUE(alerted("Za niski poziom uprawnień do wykonania tej funkcji."));

  become(" 0");
  script().key(K_ENTER);  // "Hasła użytkowników"
  // The three numeric fields in order: validity, minimum length, repeat days.
  for (const char* v : {"30", "8", "15"}) {
    script().text(v);
    script().key(K_ENTER);
  }
  script().text("Y");  // a one-character field is left when typed out
  script().text("N");
  script().key(K_ENTER);  // "Dokonano zmiany"
  session::ZEVAPARSPW();
  EXPECT_EQ(script().pending(), 0u);
  EXPECT_TRUE(alerted("Dokonano zmiany"));
  // Reloads the policy from the parameter store, so the checks read what the dialog saved.
  session::INITPASSWDPARAMS(false);
  const session::PasswordPolicy& p = session::password_policy();
  EXPECT_EQ(p.validity_days, 30);
  EXPECT_EQ(p.min_length, 8);
  EXPECT_EQ(p.repeat_days, 15);
  EXPECT_TRUE(p.digits);
  EXPECT_FALSE(p.upper);

  // Esc leaves the stored policy as it was.
  alerts_.clear();
  script().key(K_ENTER);
  script().key(K_ESC);
  script().key(K_ENTER);  // "Rezygnacja"
  session::ZEVAPARSPW();
  EXPECT_TRUE(alerted("Rezygnacja"));
  session::INITPASSWDPARAMS(false);
  EXPECT_EQ(session::password_policy().validity_days, 30);
}

}  // namespace
}  // namespace session_test
