/*
 * Runs the frame's system services against the temporary installation root and registry folder
 * that SettingsTest sets up. The tests cover registry keys and values reached by text paths, the
 * clearing of session keys, a writer killed in the middle of its writes, and names and values
 * holding odd bytes. They also cover processes looked up in the process table, version strings,
 * key states, the environment setting and the console library that is not loaded. The alerts
 * recorded by the fixture show that only CHKREGRESULT speaks to the user.
 */
#include "frame/system_services.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "frame/registry_services.h"
#include "settings_fixture.h"
#include "xbase/cp852.h"

namespace frame {
namespace {

namespace registry = plat::registry;
using xb::Value;

class SystemServices : public frame_test::SettingsTest {};

TEST_F(SystemServices, RegistryPathsCountEnumerateAndDelete) {
  // Key names are matched without regard to case: MAIL, mail and Mail all reach the same key.
  const std::string base = "HKCU\\Software\\ZUREREZ\\";
  EXPECT_TRUE(WIN_REGKEYEMPTY(base + "NONE"));
  EXPECT_FALSE(WIN_REGKEYEXIST(base + "NONE"));
  EXPECT_EQ(WIN_REGCOUNTKEYS(base + "NONE"), 0);
  ASSERT_TRUE(REGADDKEY("Mail", "m"));
  // Mail then has one subkey, Sub, and one value; that value can only be the one REGADDKEY put
  // there.
  ASSERT_TRUE(registry::set_value(registry::Root::kCurrentUser, "Software\\ZUREREZ\\Mail\\Sub", "v", "1"));
  EXPECT_TRUE(WIN_REGKEYEXIST(base + "MAIL"));
  EXPECT_FALSE(WIN_REGKEYEMPTY(base + "MAIL"));
  EXPECT_EQ(WIN_REGCOUNTKEYS(base + "mail"), 1);
  EXPECT_EQ(WIN_REGCOUNTVALUES(base + "mail"), 1);
  std::string name;
  EXPECT_EQ(WIN_REGENUMKEY(base + "Mail", 0, name), 0);
  EXPECT_EQ(name, "Sub");
  // An index past the last subkey answers 259 rather than 0.
  EXPECT_EQ(WIN_REGENUMKEY(base + "Mail", 1, name), 259);
  EXPECT_EQ(WIN_REGENUMVALUE(base + "Mail\\Sub", 0, name), 0);
  EXPECT_EQ(name, "v");
  // A key with a subkey is not deleted, but WIN_REGCLEARKEY removes it together with everything
  // under it.
  EXPECT_FALSE(WIN_REGDELETEKEY(base + "Mail"));  // has a subkey
  EXPECT_TRUE(WIN_REGDELVALUE(base + "Mail\\Sub\\v"));
  EXPECT_FALSE(WIN_REGDELVALUE(base + "None\\v"));
  EXPECT_TRUE(WIN_REGCLEARKEY(base + "Mail"));
  EXPECT_FALSE(WIN_REGKEYEXIST(base + "Mail"));
  EXPECT_TRUE(WIN_REGDELETEKEY("HKCU\\Nothing\\Here"));  // parent cannot be opened
  EXPECT_TRUE(alerts_.empty());
  // This is the only call in the test that alerts; its message is checked by its first 20
  // characters.
  CHKREGRESULT(false);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0].substr(0, 20), xb::pl("Wystąpił błąd podcza"));
}

TEST_F(SystemServices, ClearingSessionKeysKeepsTheCurrentOne) {
  // Session identifiers: 16 characters, the date as eight digits and the time with colons.
  const char* ids[] = {"2024010110:00:00", "2024010211:00:00", "2024010312:00:00", "2024010413:00:00"};
  for (const char* id : ids) ASSERT_TRUE(REGADDKEY(std::string("SHELL") + id + "\\USER", "u"));
  ASSERT_TRUE(REGADDKEY("PRINTERS", "kept"));
  // Every SHELL key except the one for the given session is deleted, which makes 3; PRINTERS lacks
  // the prefix and stays.
  EXPECT_EQ(WIN_REGCLEARZEVAKEY("HKCU\\Software\\ZUREREZ", ids[3], "SHELL"), 3);
  auto left = registry::subkeys(registry::Root::kCurrentUser, "Software\\ZUREREZ");
  ASSERT_TRUE(left);
  // The survivor is listed before PRINTERS, so subkeys are not returned in alphabetical order.
  EXPECT_EQ(*left, (std::vector<std::string>{"SHELL" + std::string(ids[3]), "PRINTERS"}));
}

// The child writes 2000-byte values with no end and signals through the pipe after its 51st write;
// the parent kills it in the middle of writing. The store must then hold v0 onward in order, each
// value whole, and must accept a new write.
TEST_F(SystemServices, RegistrySurvivesAKilledWriter) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  if (child == 0) {
    for (int i = 0;; ++i) {
      // _exit leaves the child without running the parent's test teardown.
      if (!registry::set_value(registry::Root::kCurrentUser, "Software\\ZUREREZ\\LOAD", "v" + std::to_string(i),
                          std::string(2000, char('a' + i % 26))))
        ::_exit(1);
      if (i == 50) (void)!::write(ready[1], "x", 1);
    }
  }
  char c;
  // Blocking on the pipe makes the kill come only after at least 51 values are in place.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  auto names = registry::value_names(registry::Root::kCurrentUser, "Software\\ZUREREZ\\LOAD");
  ASSERT_TRUE(names);
  ASSERT_GE(names->size(), 51u);
  for (size_t i = 0; i < names->size(); ++i) {
    EXPECT_EQ((*names)[i], "v" + std::to_string(i));
    EXPECT_EQ(registry::get_value(registry::Root::kCurrentUser, "Software\\ZUREREZ\\LOAD", (*names)[i]),
              std::string(2000, char('a' + i % 26)));
  }
  // The dead writer's lock went with it.
  EXPECT_TRUE(registry::set_value(registry::Root::kCurrentUser, "Software\\ZUREREZ\\LOAD", "after", "1"));
}

TEST_F(SystemServices, RegistryKeepsOddBytesAndSpelling) {
  // The explicit length keeps the NUL byte; the name and the value also carry separators,
  // brackets, a backslash, a percent sign and CR LF.
  std::string odd("a=b[c]\\d%e\r\nf\0g", 15);
  ASSERT_TRUE(registry::set_value(registry::Root::kCurrentUser, "Software\\Mixed", odd, odd));
  // Lookup ignores the case of the path, while subkeys reports the spelling used when the key was
  // written.
  EXPECT_EQ(registry::get_value(registry::Root::kCurrentUser, "SOFTWARE\\mixed", odd), odd);
  EXPECT_EQ(*registry::subkeys(registry::Root::kCurrentUser, "software"), (std::vector<std::string>{"Mixed"}));
  EXPECT_FALSE(registry::key_exists(registry::Root::kLocalMachine, "Software"));
  // A path with an empty segment between its backslashes is refused.
  EXPECT_FALSE(registry::create_key(registry::Root::kCurrentUser, "A\\\\B"));
}

TEST_F(SystemServices, ProcessesFromTheProcessTable) {
  int me = ::getpid();
  std::string exe = GETEXENAMEBYPID(me);
  EXPECT_FALSE(exe.empty());
  EXPECT_EQ(GETPARENTPID(me), ::getppid());
  // Asking for the parent of pid 0 answers -1.
  EXPECT_EQ(GETPARENTPID(0), -1);
  Value pids = GETPIDS(exe);
  bool found = false;
  for (const Value& p : pids.items()) found = found || int(p.num()) == me;
  EXPECT_TRUE(found);
  EXPECT_NE(GETPID(exe), 0);
  Value list = GETPROCESSESNT();
  EXPECT_EQ(list.items().size() % 2, 0u);
  // Once waitpid has reaped the child, its pid is no longer in the process table, so no name is
  // found for it.
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(GETEXENAMEBYPID(child), "");
}

TEST_F(SystemServices, VersionStringsKeyStatesAndTheAbsentConsoleLibrary) {
  // FILEVERSINFO answers one string per name asked for: a known name gives text and an unknown one
  // gives an empty string. For /bin/sh it answers an empty array.
  Value v = FILEVERSINFO(Value::array({Value("FileVersion"), Value("X")}), {}, {});
  ASSERT_EQ(v.items().size(), 2u);
  EXPECT_FALSE(v.items()[0].str().empty());
  EXPECT_EQ(v.items()[1].str(), "");
  EXPECT_TRUE(FILEVERSINFO(Value::array({Value("FileVersion")}), {}, Value("/bin/sh")).same(Value::array()));
  EXPECT_EQ(GETKEYSTATE(0x10), 0);
  // SETENVIR answers the setting in force before the call; the last call puts 0 back for later
  // tests.
  EXPECT_EQ(SETENVIR(Value(2)), 0);
  EXPECT_EQ(SETENVIR(Value()), 2);
  SETENVIR(Value(0));
  EXPECT_EQ(xb::routines::call("SECDLLCALL").str(),
            xb::pl("Biblioteka dynamiczna ConsoleUtils.dll nie jest załadowana."));
  EXPECT_TRUE(xb::routines::call("LOADDLLUTILS").same(Value(false)));
}

}  // namespace
}  // namespace frame
