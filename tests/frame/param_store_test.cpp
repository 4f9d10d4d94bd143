/*
 * Checks the parameter store built on two settings files in the installation folder. INITDEFPRMS
 * writes or completes the definitions file WPARDEF.INI from built-in sections and creates
 * WPARVAL.INI. READVALPRMS loads values for a user and an optional set, and GETPARVAL, GETPARRIGHT
 * and GETPARLEVEL answer from what was loaded. UPDATEVALPRM writes one value to the section its
 * POZIOM selects, or to the registry for PRINTERS. The printer map goes to registry keys, with
 * WPRNRAP.INI as the fallback, and most tests call INITDEFPRMS first because the getters and
 * writes work on the definitions it loads.
 */
#include "frame/param_store.h"

#include <sys/wait.h>
#include <unistd.h>

#include "frame/ini_file.h"
#include "frame/registry_services.h"
#include "frame/typed_text.h"
#include "platform/fault_fs.h"
#include "settings_fixture.h"
#include "xbase/cp852.h"

namespace frame {
namespace {

using frame_test::slurp;
using frame_test::spit;
using xb::Value;

class Params : public frame_test::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // SETDRVRPAR is registered as a hook so a test can redefine it; the printer map test makes it
    // answer 3, which appends 3 to registry key names.
    xb::routines::define_hook("SETDRVRPAR");
  }
};

TEST_F(Params, FreshInstallationGetsTheBuiltInDefinitions) {
  INITDEFPRMS();
  auto def = TIniFile::New(instal("WPARDEF.INI"));
  // A fresh installation gets these thirteen sections in this order, and PRNRAP holds these four
  // keys.
  EXPECT_EQ(def->ReadSections(),
            (std::vector<std::string>{"CARD", "MENU", "PARAMS", "CALEND", "MAIL", "SHORT", "PRINTERS",
                                      "PASSWORDS", "WINFONT", "PSPARS", "PRNRAP", "ADM_PASSWRD", "LOGLOCKS"}));
  EXPECT_EQ(def->ReadSection("PRNRAP"),
            (std::vector<std::string>{"POZIOM", "UPRAWNIENIA", "TYP_DANYCH", "WARTOSC"}));
  EXPECT_EQ(def->ReadString("PRNRAP", "POZIOM", ""), "UH");
  EXPECT_EQ(def->ReadString("LOGLOCKS", "TYP_DANYCH", ""), "C");
  EXPECT_TRUE(std::filesystem::exists(instal("WPARVAL.INI")));
  // Rights, values and POZIOM come from the definitions; an unknown name answers nil, and an unset
  // value is an empty array for MAIL and an empty text for LOGLOCKS, whose TYP_DANYCH is C.
  EXPECT_TRUE(GETPARRIGHT("PASSWORDS").same(Value(0)));
  EXPECT_TRUE(GETPARRIGHT("MAIL").same(Value(5)));
  EXPECT_TRUE(GETPARRIGHT("NONE").is_nil());
  EXPECT_TRUE(GETPARVAL("MAIL").same(Value::array()));
  EXPECT_TRUE(GETPARVAL("LOGLOCKS").same(Value("")));
  EXPECT_TRUE(GETPARVAL("NONE").is_nil());
  EXPECT_TRUE(GETPARLEVEL("PRNRAP").same(Value("UH")));
}

// Definitions that cannot be written serve the run from memory and the run
// log tells the administrator; what is missing is written when it can be.
TEST_F(Params, DefinitionsThatCannotBeWrittenAreNotedInTheRunLog) {
  {
    plat::FaultyFs faults;
    plat::ScopedFs use(faults);
    // Failing the first rename makes writing the definitions file fail; fired() confirms the fault
    // was reached.
    faults.fail_nth(1, plat::FaultyFs::kRename);
    INITDEFPRMS();
    EXPECT_TRUE(faults.fired());
  }
  // The built-in rights still answer and the run log carries the note; once the normal file system
  // is back, the file holds MAIL's rights of 5.
  EXPECT_TRUE(GETPARRIGHT("MAIL").same(Value(5)));
  EXPECT_NE(slurp(instal("ZEVAFK.LOG")).find(xb::pl("nie zapisano definicji parametrów")), std::string::npos)
      << slurp(instal("ZEVAFK.LOG"));
  EXPECT_EQ(TIniFile::New(instal("WPARDEF.INI"))->ReadString("MAIL", "UPRAWNIENIA", ""), "5");
}

TEST_F(Params, MissingBuiltInsAreCompletedAndDefaultsApply) {
  // A hand-written file with an incomplete MAIL section and an extra OWN section.
  spit(instal("WPARDEF.INI"), "[MAIL]\r\nPOZIOM=U\r\n[OWN]\r\nTYP_DANYCH=N\r\n");
  INITDEFPRMS();
  // OWN gets the defaults for type N: value 0, rights 9 and an empty POZIOM; MAIL keeps its
  // section as written, so its rights are 9 rather than the built-in 5.
  EXPECT_TRUE(GETPARVAL("OWN").same(Value(0)));
  EXPECT_TRUE(GETPARRIGHT("OWN").same(Value(9)));
  EXPECT_TRUE(GETPARLEVEL("OWN").same(Value("")));
  EXPECT_TRUE(GETPARRIGHT("MAIL").same(Value(9)));  // as the file says
  auto def = TIniFile::New(instal("WPARDEF.INI"));
  // The thirteen built-ins plus OWN, with LOGLOCKS added under POZIOM S.
  EXPECT_EQ(def->ReadSections().size(), 14u);
  EXPECT_EQ(def->ReadString("LOGLOCKS", "POZIOM", ""), "S");
}

TEST_F(Params, LevelsResolveSystemUserSetAndUserSet) {
  INITDEFPRMS();
  std::string mail_sys = A2S(Value::array({Value("sys")}));
  std::string mail_jan = A2S(Value::array({Value("jan")}));
  std::string mail_jan3 = A2S(Value::array({Value("jan3")}));
  spit(instal("WPARDEF.INI"), slurp(instal("WPARDEF.INI")) + "[MAILH]\r\nPOZIOM=UH\r\nTYP_DANYCH=A\r\n");
  std::string arr_sys = A2S(Value::array({Value("hsys")}));
  std::string arr_sys3 = A2S(Value::array({Value("hsys3")}));
  // SYSTEM holds values for everyone, SYSTEMn for set n, UZYTK_ident for a user and UZYTK_identn
  // for a user in set n; MAILH has POZIOM UH, while LOGLOCKS keeps its built-in S.
  spit(instal("WPARVAL.INI"),
       "[SYSTEM]\r\nMAIL=" + mail_sys + "\r\nLOGLOCKS=T\r\nMAILH=" + arr_sys + "\r\n" +
       "[SYSTEM3]\r\nLOGLOCKS=t\r\nMAILH=" + arr_sys3 + "\r\n" +
       "[UZYTK_JAN]\r\nMAIL=" + mail_jan + "\r\n" +
       "[UZYTK_JAN3]\r\nMAILH=" + mail_jan3 + "\r\n[UZYTK_EWA3]\r\nMAILH=A0 \r\n");
  INITDEFPRMS();
  struct Case {
    const char* ident;
    Value set;
    const char* name;
    Value want;
  };
  // JAN in set 3 takes UZYTK_JAN3; ADAM in set 3 has no user section and takes SYSTEM3; EWA in set
  // 4, with no SYSTEM4, takes SYSTEM; LOGLOCKS ignores SYSTEM3's lower-case t.
  const Case cases[] = {
      {"", Value(), "MAIL", Value::array({Value("sys")})},
      {"", Value(), "LOGLOCKS", Value("T")},
      {"JAN", Value(), "MAIL", Value::array({Value("jan")})},
      {"EWA", Value(), "MAIL", Value::array({Value("sys")})},
      {"JAN", Value(3), "MAILH", Value::array({Value("jan3")})},
      {"EWA", Value(3), "MAILH", Value::array({Value("hsys")})},  // empty set value never replaces
      {"ADAM", Value(3), "MAILH", Value::array({Value("hsys3")})},
      {"JAN", Value(3), "LOGLOCKS", Value("T")},                   // "S" only: no set values
      {"EWA", Value(4), "MAILH", Value::array({Value("hsys")})},
  };
  for (const auto& c : cases) {
    // Reinitialising for each case drops values loaded by the previous case; the user's values are
    // read without a set first, then again with the set when one is given.
    INITDEFPRMS();
    READVALPRMS(Value(c.ident), Value());
    if (!c.set.is_nil()) READVALPRMS(Value(c.ident), c.set);
    EXPECT_TRUE(GETPARVAL(c.name).same(c.want)) << c.ident << " " << c.name << " set " << c.set.num_or();
  }
}

TEST_F(Params, WritesGoToTheirLevelsAndFailuresAreAnswered) {
  INITDEFPRMS();
  // LOGLOCKS without a user goes to SYSTEM and MAIL for JAN goes to UZYTK_JAN; MAIL without a user
  // and the undefined NIEMA both answer false, and only NIEMA raises an alert.
  EXPECT_TRUE(UPDATEVALPRM("LOGLOCKS", Value(), Value("T")));
  EXPECT_TRUE(UPDATEVALPRM("MAIL", Value("JAN"), Value::array({Value("x")})));
  EXPECT_FALSE(UPDATEVALPRM("MAIL", Value(), Value::array({Value("y")})));  // no user
  EXPECT_FALSE(UPDATEVALPRM("NIEMA", Value("JAN"), Value("v")));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], xb::pl("Próba zapisu niezdefiniowanego parametru: NIEMA"));
  // Setting an undefined name in memory raises an alert of its own.
  SETPARVAL("NIEMA2", Value(1));
  EXPECT_EQ(alerts_.back(), xb::pl("Próba ustawienia niezdefiniowanego parametru: NIEMA2"));
  // PRINTERS goes to the registry, not to WPARVAL.INI, which holds only the SYSTEM and UZYTK_JAN
  // sections.
  EXPECT_TRUE(UPDATEVALPRM("PRINTERS", Value("JAN"), Value::array({Value("LPT1")})));
  auto val = TExtIniFile::New(instal("WPARVAL.INI"));
  EXPECT_EQ(val->ReadSections(), (std::vector<std::string>{"SYSTEM", "UZYTK_JAN"}));
  EXPECT_EQ(val->ReadString("SYSTEM", "LOGLOCKS", ""), "T");
  EXPECT_TRUE(val->ReadArray("UZYTK_JAN", "MAIL", {}).same(Value::array({Value("x")})));
  EXPECT_EQ(REGREADKEY("PRINTERS"), A2S(Value::array({Value("LPT1")})));
  // After a fresh load, JAN's PRINTERS value is read back from the registry.
  INITDEFPRMS();
  READVALPRMS(Value("JAN"), Value());
  EXPECT_TRUE(GETPARVAL("PRINTERS").same(Value::array({Value("LPT1")})));
}

TEST_F(Params, AValueTheFileCannotHoldIsAnsweredAsNotWritten) {
  INITDEFPRMS();
  ASSERT_TRUE(UPDATEVALPRM("LOGLOCKS", Value(), Value("T")));
  // The settings file trims blanks at a value's ends: such a value would not
  // read back as written, so the write is refused and answered false.
  EXPECT_FALSE(UPDATEVALPRM("LOGLOCKS", Value(), Value(" T ")));
  // Writing the system values after the refused update answers false as well, and the file still
  // holds T.
  EXPECT_FALSE(WRITEVALPRMS(Value()));
  EXPECT_EQ(TExtIniFile::New(instal("WPARVAL.INI"))->ReadString("SYSTEM", "LOGLOCKS", ""), "T");
}

TEST_F(Params, ABuiltInMissingFromTheFileIsDefinedOnFirstWrite) {
  spit(instal("WPARDEF.INI"), "[LOGLOCKS]\r\nPOZIOM=S\r\nUPRAWNIENIA=0\r\nTYP_DANYCH=C\r\n");
  INITDEFPRMS();  // completes the file: remove PASSWORDS again to test the first write
  auto def = TIniFile::New(instal("WPARDEF.INI"));
  def->EraseSection("PASSWORDS");
  ASSERT_TRUE(def->UpdateFile());
  INITDEFPRMS();
  // The first write of PASSWORDS, absent from the file, succeeds, keeps the value in memory,
  // defines its section with POZIOM S and stores the value under SYSTEM.
  EXPECT_TRUE(UPDATEVALPRM("PASSWORDS", Value(), Value::array({Value(8)})));
  EXPECT_TRUE(GETPARVAL("PASSWORDS").same(Value::array({Value(8)})));
  EXPECT_EQ(TIniFile::New(instal("WPARDEF.INI"))->ReadString("PASSWORDS", "POZIOM", ""), "S");
  EXPECT_TRUE(TExtIniFile::New(instal("WPARVAL.INI"))
                  ->ReadArray("SYSTEM", "PASSWORDS", {})
                  .same(Value::array({Value(8)})));
}

TEST_F(Params, PrinterMapFallsBackFromTheRegistryToTheIniFile) {
  INITDEFPRMS();
  // With set 3, the map for RAPORT is stored as key RAPORT3, holding the A2S text of the array.
  xb::routines::define("SETDRVRPAR", [](xb::Args) { return Value(3); });
  Value a = Value::array({Value("HP"), Value(1)});
  ASSERT_TRUE(WRITEPRNTORAP("RAPORT", a));
  EXPECT_EQ(REGREADKEY("RAPORT3"), A2S(a));
  Value got;
  READPRNTORAP("RAPORT", got);
  EXPECT_TRUE(got.same(a));
  // Written in no set: found from set 3 under the plain name.
  ASSERT_TRUE(REGADDKEY("PLAIN", A2S(a)));
  READPRNTORAP("PLAIN", got);
  EXPECT_TRUE(got.same(a));
  // An unknown report reads back as an empty array.
  READPRNTORAP("NOWHERE", got);
  EXPECT_TRUE(got.same(Value::array()));
  // The registry cannot be written: the map goes to WPRNRAP.INI.
  plat::registry::set_folder(instal("WPARDEF.INI") + "/reg");
  Value b = Value::array({Value("PDF")});
  // The map then goes to WPRNRAP.INI under ZESTAWIENIE-DRUKARKA and reads back from there; after
  // CLEARPRNTORAP it reads as an empty array.
  ASSERT_TRUE(WRITEPRNTORAP("INNY", b));
  EXPECT_TRUE(TExtIniFile::New(instal("WPRNRAP.INI"))
                  ->ReadArray("ZESTAWIENIE-DRUKARKA", "INNY", {})
                  .same(b));
  READPRNTORAP("INNY", got);
  EXPECT_TRUE(got.same(b));
  ASSERT_TRUE(CLEARPRNTORAP("INNY"));
  READPRNTORAP("INNY", got);
  EXPECT_TRUE(got.same(Value::array()));
}

TEST_F(Params, ReportNamesStayOneRegistryKey) {
  INITDEFPRMS();
  // Names with dot segments, slashes, an embedded zero, backslashes and a percent escape must each
  // read back unchanged.
  const std::string names[] = {"..", "../../etc/x", std::string("a\0b", 3), "A\\B\\C", "%2F"};
  for (const auto& n : names) {
    Value a = Value::array({Value(n)});
    ASSERT_TRUE(WRITEPRNTORAP(n, a)) << n;
    Value got;
    READPRNTORAP(n, got);
    EXPECT_TRUE(got.same(a)) << n;
  }
  auto keys = plat::registry::subkeys(plat::registry::Root::kCurrentUser, kZurerezKey);
  ASSERT_TRUE(keys);
  // Each name makes one subkey and the registry folder keeps a single entry, so no name opened a
  // path of its own.
  EXPECT_EQ(keys->size(), std::size(names));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.file("reg")), {}), 1);
  // A 303-character name is cut to a 255-character key.
  EXPECT_EQ(printer_map_key(std::string(300, 'x') + "END").size(), 255u);
}

TEST_F(Params, TwoProcessesWritingOneValueFileLoseNothing) {
  // In memory when the machine has a memory file system: the test is about
  // the lock, not about the disk's flush speed.
  std::string shm_root;
  // The folder comes from mkdtemp's template; if /dev/shm is missing or creation fails, the test
  // falls back to dir_.
  if (std::filesystem::is_directory("/dev/shm")) {
    std::string tmpl = "/dev/shm/zv_params_XXXXXX";
    if (::mkdtemp(tmpl.data())) shm_root = tmpl;
  }
  // Removes the memory folder however the test ends, including an ASSERT failure.
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      std::error_code ec;
      if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
  } cleanup{shm_root};
  std::string root = shm_root.empty() ? dir_.path() : shm_root;
  std::filesystem::create_directories(root + "/QZ/INSTAL");
  // The install root and the registry folder move to the chosen root before the children are
  // forked, so both children inherit them.
  plat::set_install_root(root);
  plat::registry::set_folder(root + "/reg");
  INITDEFPRMS();
  constexpr int kWrites = 1000;
  pid_t kids[2];
  for (int k = 0; k < 2; ++k) {
    kids[k] = ::fork();
    // Each child writes MAIL for ten users, its letter plus i%10, and leaves through _exit so the
    // parent's test framework and static objects do not run in the child; a failed write exits
    // with 1.
    if (kids[k] == 0) {
      std::string who = k == 0 ? "A" : "B";
      for (int i = 0; i < kWrites; ++i)
        if (!UPDATEVALPRM("MAIL", Value(who + std::to_string(i % 10)), Value::array({Value(i)})))
          ::_exit(1);
      ::_exit(0);
    }
  }
  for (pid_t kid : kids) {
    int status = 0;
    ::waitpid(kid, &status, 0);
    // Each child must have exited normally with status 0.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto val = TExtIniFile::New(kParValFile);
  // There are twenty user sections, A0 to B9; the last write for user j was i=990+j, so any lost
  // update leaves an older value.
  EXPECT_EQ(val->ReadSections().size(), 20u);
  for (const char* who : {"A", "B"})
    for (int j = 0; j < 10; ++j)
      EXPECT_TRUE(val->ReadArray("UZYTK_" + std::string(who) + std::to_string(j), "MAIL", {})
                      .same(Value::array({Value(990 + j)})))
          << who << j;
}

}  // namespace
}  // namespace frame
