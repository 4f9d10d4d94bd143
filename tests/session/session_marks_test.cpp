// The launcher session in the registry with real processes: logged-user
// marks, the session user a module takes over, user messages and the
// clean-up of sessions whose launcher is gone.
#include "session/session_marks.h"

#include <filesystem>
#include <set>

#include "session/handover.h"
#include "session/starter.h"
#include "frame/typed_text.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "session_fixture.h"

namespace session_test {
namespace {

namespace registry = plat::registry;
using con::K_ENTER;
using con::K_ESC;

constexpr registry::Root kUser = registry::Root::kCurrentUser;

class SessionMarks : public SessionTest {
 protected:
  void SetUp() override {
    registry::set_folder(root_ + "/REG");
    add_user({" 1", "JAN", "Jan", "", "6666", "10", "1"});
    add_user({" 2", "JANEK", "Janek", "", "5555", "10", "1"});
    add_user({" 3", "EWA", "Ewa", "abc", "5555", "10", "1"});
    create(session::kPasswordHistory);
    session::SETLOGGEDTIME();
  }
  void TearDown() override {
    for (auto& [ch, pid] : stations_) {
      ch->tell_child('Q');
      join(pid);
    }
    session::CLEARSHELL();
    session::SETINSTANCEFLAG("");
    registry::set_folder({});
  }
  std::string key(const std::string& sub = {}) {
    return session::session_key(session::GETINSTANCEFLAG()) + (sub.empty() ? "" : "\\" + sub);
  }
  // A session of another launcher: process `pid` (its start time stored).
  void other_session(const std::string& id, int pid) {
    const std::string k = session::session_key(id);
    ASSERT_TRUE(registry::set_value(kUser, k, "SHELL", "1").is_ok());
    ASSERT_TRUE(registry::set_value(kUser, k, "PID", std::to_string(pid)).is_ok());
    ASSERT_TRUE(
        registry::set_value(kUser, k, "STARTED", std::to_string(plat::process_start_time(pid).value_or(0))).is_ok());
  }
  // A station logged in as `ident` until the test ends.
  pid_t station(const char* ident, const char* password = "") {
    stations_.emplace_back(std::make_unique<Channel>(), 0);
    Channel& ch = *stations_.back().first;
    pid_t pid = spawn([&ch, ident, password] {
      session::LoginRequest r;
      r.ident = ident;
      r.password = password;
      r.skip_rights = true;
      bool ok = session::H_CHECK(r);
      ch.tell_parent(ok ? 'L' : 'F');
      ch.from_parent();
      return ok ? 0 : 1;
    });
    stations_.back().second = pid;
    EXPECT_EQ(ch.from_child(), 'L');
    return pid;
  }
  void end_station(pid_t pid) {
    for (auto it = stations_.begin(); it != stations_.end(); ++it)
      if (it->second == pid) {
        it->first->tell_child('Q');
        EXPECT_EQ(join(pid), 0);
        stations_.erase(it);
        return;
      }
  }
  // A process that has ended: its id names nobody (or somebody else).
  static int dead_pid() {
    pid_t pid = spawn([] { return 0; });
    join(pid);
    return int(pid);
  }
  std::set<std::string> messages() {
    std::set<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(root_ + "/QZ/INSTAL/MSGS"))
      names.insert(e.path().filename().string());
    return names;
  }
  std::vector<std::pair<std::unique_ptr<Channel>, pid_t>> stations_;
};

TEST_F(SessionMarks, LoggedUserMarksAreAddedAndClearedWithTheKeysTheyLeaveEmpty) {
  ASSERT_TRUE(session::SETSHELL());
  EXPECT_TRUE(session::IAMSHELL());
  EXPECT_TRUE(session::IS_SHELL());
  EXPECT_EQ(session::GETINSTANCEFLAG().size(), 16u);
  EXPECT_EQ(session::KEYZUREREZ(), "HKCU\\Software\\ZUREREZ\\SHELL" + session::GETINSTANCEFLAG() + "\\");
  EXPECT_EQ(registry::get_value(kUser, key(), "SHELL").value_or(""), "1");

  EXPECT_FALSE(session::ISUSERLOGGED("JAN"));
  ASSERT_TRUE(session::REGADDLOGGEDUSER("JAN", 0));
  ASSERT_TRUE(session::REGADDLOGGEDUSER("JAN", 4));
  EXPECT_TRUE(session::ISUSERLOGGED("JAN"));
  EXPECT_TRUE(session::ISUSERLOGGED(" JAN "));
  EXPECT_FALSE(session::ISUSERLOGGED("JANEK"));
  const std::string t = session::GETLOGGEDTIME();
  EXPECT_EQ(registry::get_value(kUser, key("USERS\\JAN"), "4-" + t).value_or("<none>"), t);

  // One module's mark goes, the other keeps the user's key.
  EXPECT_TRUE(session::REGCLEARLOGGEDUSER("JAN", Value(4), false));
  EXPECT_TRUE(session::ISUSERLOGGED("JAN"));
  // Cleared twice (the end of work, then the end of the run): no message.
  EXPECT_FALSE(session::REGCLEARLOGGEDUSER("JAN", Value(4), false));
  EXPECT_TRUE(alerts_.empty());
  // Nothing without a module number or an identifier.
  EXPECT_FALSE(session::REGCLEARLOGGEDUSER("JAN", Value("0"), false));
  EXPECT_FALSE(session::REGCLEARLOGGEDUSER("", Value(0), false));
  EXPECT_TRUE(session::ISUSERLOGGED("JAN"));
  // The last mark: the user's key and USERS go, the session stays (SHELL).
  EXPECT_TRUE(session::REGCLEARLOGGEDUSER("JAN", Value(0), false));
  EXPECT_FALSE(session::ISUSERLOGGED("JAN"));
  EXPECT_FALSE(registry::key_exists(kUser, key("USERS")));
  EXPECT_TRUE(registry::key_exists(kUser, key()));

  // A module's session (no SHELL value of its own to keep it): the last
  // mark takes the session key with it.
  session::CLEARSHELL();
  EXPECT_FALSE(registry::key_exists(kUser, key()));
  session::SETINSTANCEFLAG("2026121500:10:00");
  ASSERT_TRUE(session::REGADDLOGGEDUSER("EWA", 4));
  EXPECT_TRUE(session::REGCLEARLOGGEDUSER("EWA", Value(4), false));
  EXPECT_FALSE(registry::key_exists(kUser, key()));

  // Outside a session nothing is written and nobody is logged.
  session::SETINSTANCEFLAG("");
  EXPECT_TRUE(session::REGADDLOGGEDUSER("JAN", 4));
  EXPECT_FALSE(session::ISUSERLOGGED("JAN"));
  EXPECT_FALSE(session::IS_SHELL());
}

TEST_F(SessionMarks, AModuleTakesOnlyTheUsersNumberFromTheSession) {
  // The launcher: another process holding JANEK's login lock, with its
  // session in the registry.
  pid_t pid = station("JANEK");
  other_session("2026121500:20:00", pid);
  session::SETINSTANCEFLAG("2026121500:20:00");
  ASSERT_TRUE(session::IS_SHELL());
  ASSERT_TRUE(session::OPENUSER());
  become(" 2");  // the record as the launcher logged it
  Value record = session::H_SETGET();
  Value tampered = record.deep_copy();
  tampered.items()[4] = Value(std::string(25, '0'));  // every right
  tampered.items()[2] = Value("Ktoś inny");
  session::H_SETGET(session::initial_user_record());
  ASSERT_TRUE(session::REGADDUSER(frame::A2S(tampered)));

  // The tampered rights and name are ignored: the table's record counts.
  ASSERT_TRUE(session::session_user());
  ASSERT_TRUE(session::UZYTKOWNIK(false, Value(4), ""));
  EXPECT_EQ(session::USER_IDENT(), "JANEK");
  EXPECT_EQ(session::USER_NAME(), "Janek");
  EXPECT_EQ(session::H_SETGET().items()[4].str().substr(0, 4), "5555");
  EXPECT_TRUE(session::ISUSERLOGGED("JANEK"));
  // The session keeps no checksum.
  EXPECT_EQ(frame::S2A(session::session_user_text(record)).items()[3].num_or(-1), 0);

  // A number whose record nobody holds locked is not taken over: the login
  // dialog runs.
  tampered.items()[0] = Value(" 3");
  ASSERT_TRUE(session::REGADDUSER(frame::A2S(tampered)));
  EXPECT_FALSE(session::session_user());
  script().key(con::K_CTRL_Y);  // the identifier proposed (the last login's) cleared
  script().text("EWA");
  script().key(K_ENTER);
  script().text("abc");
  script().key(K_ENTER);
  ASSERT_TRUE(session::UZYTKOWNIK(false, Value(4), ""));
  EXPECT_EQ(session::USER_IDENT(), "EWA");
  EXPECT_EQ(script().pending(), 0u);

  // Once the launcher has ended its session counts for nothing.
  end_station(pid);
  EXPECT_FALSE(session::IS_SHELL());
  EXPECT_FALSE(session::session_user());
}

TEST_F(SessionMarks, MessagesReachOtherLoggedUsersAndStayInTheirFolder) {
  pid_t pid = station("JANEK");
  ASSERT_TRUE(session::OPENUSER());
  become(" 1");
  ASSERT_TRUE(areas_->area(session::kUserTable)->lock_record(session::user_recno(), true).is_ok());

  EXPECT_TRUE(session::SENDMSGTOUSERS("Zadzwoń do mnie   "));
  EXPECT_TRUE(session::SENDMSGTOUSERS("../x"));
  EXPECT_TRUE(session::SENDMSGTOUSERS("/etc/y"));
  EXPECT_TRUE(session::SENDMSGTOUSERS(xb::pl("Proszę o telefon")));  // CP852, as typed
  // Polish letters take two bytes on the host: the name is cut to fit.
  EXPECT_TRUE(session::SENDMSGTOUSERS(std::string(300, '\xA5')));
  std::string long_name = "$$$-JANEK-";
  for (int i = 0; i < 122; ++i) long_name += "ą";
  // JAN's own messages are not sent to JAN, and JANEK's name does not
  // catch a message to JAN.
  EXPECT_EQ(messages(), (std::set<std::string>{xb::cp852_to_utf8(xb::pl("$$$-JANEK-Zadzwoń do mnie JAN")),
                                               "$$$-JANEK-.._x JAN", "$$$-JANEK-_etc_y JAN",
                                               "$$$-JANEK-Proszę o telefon JAN", long_name}));  // UTF-8 on the disk
  EXPECT_FALSE(std::filesystem::exists(root_ + "/QZ/INSTAL/x JAN"));
  for (auto& e : std::filesystem::recursive_directory_iterator(root_)) {
    if (e.path().filename().string().find(" JAN") != std::string::npos) {
      EXPECT_EQ(e.path().parent_path(), root_ + "/QZ/INSTAL/MSGS");
    }
  }
  // A long text gives a name of at most 255 bytes.
  EXPECT_EQ(session::message_file_name("JANEK", std::string(300, 'a'), "JAN").size(), 255u);
  // A link put in the shared folder under a message's name is not followed.
  const std::string outside = root_ + "/QZ/INSTAL/CEL";
  const std::string link = root_ + "/QZ/INSTAL/MSGS/$$$-JANEK-Link JAN";
  std::filesystem::create_symlink(outside, link);
  EXPECT_FALSE(session::SENDMSGTOUSERS("Link"));
  EXPECT_FALSE(std::filesystem::exists(outside));
  std::filesystem::remove(link);
  // Nobody else logged in: no file, false.
  end_station(pid);
  EXPECT_FALSE(session::SENDMSGTOUSERS("Halo"));

  // JANEK reads them: each shown once and deleted.
  become(" 2");
  alerts_.clear();
  for (int i = 0; i < 5; ++i) script().key(K_ENTER);
  session::READMSGSFROMUSERS();
  ASSERT_EQ(alerts_.size(), 5u);
  const std::string today = xb::cp852_to_utf8(xb::dtoc(xb::today()));
  EXPECT_EQ(alerts_[0].substr(0, 9 + today.size()), ".._x JAN " + today);
  // The Polish letters of the names show (the screen shows CP852).
  EXPECT_EQ(alerts_[1].substr(0, std::string("Proszę o telefon JAN ").size()), "Proszę o telefon JAN ");
  EXPECT_EQ(alerts_[2].substr(0, std::string("Zadzwoń do mnie JAN ").size()), "Zadzwoń do mnie JAN ");
  EXPECT_TRUE(messages().empty());
  session::READMSGSFROMUSERS();
  EXPECT_EQ(alerts_.size(), 5u);
}

TEST_F(SessionMarks, RegistryCleanUpRemovesOnlySessionsWhoseLauncherIsGone) {
  ASSERT_TRUE(session::SETSHELL());
  const std::string own = session::GETINSTANCEFLAG();
  for (const char* id : {"2026010100:00:01", "2026010100:00:02", "2026010100:00:03"}) other_session(id, dead_pid());
  // A session whose process id now names another process started later.
  pid_t live = station("EWA", "abc");
  other_session("2026010100:00:04", live);
  ASSERT_TRUE(registry::set_value(kUser, session::session_key("2026010100:00:04"), "STARTED", "1").is_ok());
  other_session("2026010100:00:05", live);  // a launcher that runs
  ASSERT_TRUE(registry::set_value(kUser, "Software\\ZUREREZ\\WINDOWS", "FK", "x").is_ok());

  capture_on(con::K_F10);
  script().key(con::K_DOWN);
  script().key(con::K_SPACE);  // the sessions
  script().key(con::K_F10);
  script().key(con::K_PGDN);   // OK
  script().key(K_ENTER);       // the message
  session::REGCLEAR();
  EXPECT_TRUE(alerted("Usunięto informacje o   4 niepoprawnie zakończonych sesjach Win ZEVA.")) << snapshot();
  EXPECT_TRUE(shows("Usunięcie informacji o niepoprawnie zakończonych sesjach Win ZEVA")) << snapshot();
  auto keys = registry::subkeys(kUser, "Software\\ZUREREZ");
  ASSERT_TRUE(keys);
  EXPECT_EQ(*keys, (std::vector<std::string>{"SHELL" + own, "SHELL2026010100:00:05", "WINDOWS"}));
  // Nothing stale left.
  alerts_.clear();
  script().key(con::K_DOWN);
  script().key(con::K_SPACE);
  script().key(con::K_PGDN);
  script().key(K_ENTER);
  session::REGCLEAR();
  EXPECT_TRUE(alerted("Nie usunięto informacji o niepoprawnie zakończonych sesjach Win ZEVA."));
}

}  // namespace
}  // namespace session_test
