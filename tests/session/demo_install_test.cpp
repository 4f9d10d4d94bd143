// The demo installation written into a fresh root: its users log in with
// the passwords the script prints, the data-set choice finds the one set
// enabled for the module and restores its parameter file, and a second
// run leaves the installation as it is.
#include <filesystem>
#include <string>

#include "frame/param_store.h"
#include "session/demo_install.h"
#include "session/frame_setup.h"
#include "session/set_choice.h"
#include "ui/help.h"
#include "ui/menu_script.h"
#include "ui/screen.h"
#include "session/session_fixture.h"
#include "xbase/strfun.h"

namespace session_test {
namespace {

class DemoInstall : public SessionTest {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(session::write_demo_installation(root_, &error)) << error;
  }
  bool login_as(const char* ident, const char* password) {
    session::LoginRequest r;
    r.ident = ident;
    r.password = password;
    return session::H_CHECK(r);
  }
};

TEST_F(DemoInstall, UsersLogInWithThePrintedPasswordsOnly) {
  struct Case {
    const char* ident;
    const char* password;
    bool ok;
  } cases[] = {{"ADMIN", "admin2026", true}, {"ANNA", "ksiegi2026", true}, {"ANNA", "admin2026", false},
               {"ANNA", "KSIEGI2026", false}, {"ANNA", "", false},        {"NOBODY", "x", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(login_as(c.ident, c.password), c.ok) << c.ident << " / " << c.password;
  }
  // The accountant works in the finance module only; the administrator
  // everywhere.
  ASSERT_TRUE(login_as("ANNA", "ksiegi2026"));
  EXPECT_EQ(session::user_level_in(4), 1);
  EXPECT_EQ(session::user_level_in(5), 6);
  ASSERT_TRUE(login_as("ADMIN", "admin2026"));
  EXPECT_EQ(session::user_level_in(5), 0);
}

TEST_F(DemoInstall, TheChoiceTakesTheOneSetAndItsParameterFile) {
  ASSERT_TRUE(login_as("ANNA", "ksiegi2026"));
  session::GetRequest r;
  r.key = Value("00_FIN");
  r.quiet = true;
  ASSERT_TRUE(session::SETDRVRGET(r));
  EXPECT_EQ(current_set(), 1);
  EXPECT_EQ(xb::cp852_to_utf8(std::string(xb::alltrim(session::SETDRVRPAR(Value(2)).str_or()))), "Księgi demo");
  std::string year = std::to_string(xb::year(xb::today()));
  EXPECT_EQ(memvar_text("MEMMC"), year + "01");
  EXPECT_EQ(memvar_text("MEMMM"), "01");
  bool found = false;
  for (const char* key : {"00_FIN", "01_BA1", "09_FIN"}) {
    std::string folder = session::SETDRVRPATH(Value(key), &found);
    EXPECT_TRUE(found) << key;
    std::string local = folder;
    for (char& ch : local)
      if (ch == '\\') ch = '/';
    EXPECT_TRUE(std::filesystem::is_directory(root_ + local)) << key << " " << folder;
  }
}

TEST_F(DemoInstall, ASecondRunChangesNothing) {
  const std::string users = root_ + "/QZ/INSTAL/UZYTK.DBF";
  auto size = std::filesystem::file_size(users);
  auto when = std::filesystem::last_write_time(users);
  EXPECT_TRUE(session::demo_installed(root_));
  std::string error;
  ASSERT_TRUE(session::write_demo_installation(root_, &error)) << error;
  EXPECT_EQ(std::filesystem::file_size(users), size);
  EXPECT_EQ(std::filesystem::last_write_time(users), when);
}

// F1 on the demo: every entry of the FK tool's main menu that has a help
// key finds a hint line and a long text in the demo's help table.
TEST_F(DemoInstall, HelpTableHoldsATextForEveryMainMenuEntry) {
  std::string error;
  ASSERT_TRUE(session::write_demo_help(root_, &error)) << error;
  ui::SETHELPING(true);
  const std::vector<std::string> keys = {"__KONIEC",   "OLM_KO_BD",  "OLM_FECHZB", "OLM_DODM",
                                         "AD_WYB_ZDA", "PC_WYB_ROK", "__INFO"};
  for (const std::string& key : keys) {
    Value r = ui::GETHELPITEM(Value(key));
    ASSERT_TRUE(r.is_array()) << key;
    EXPECT_FALSE(r.items()[0].str().empty()) << key;
    ASSERT_GT(r.items()[1].num_or(0), 0) << key;
    EXPECT_FALSE(ui::expanded_help_text(uint32_t(r.items()[1].num())).empty()) << key;
  }
  EXPECT_EQ(session::demo_help_keys().size(), keys.size());
  // A second run keeps the table as it is.
  tables::ZEVACLOSE(1);
  const auto when = std::filesystem::last_write_time(root_ + "/QZ/INSTAL/ZEVAHELP.DBF");
  ASSERT_TRUE(session::write_demo_help(root_, &error)) << error;
  EXPECT_EQ(std::filesystem::last_write_time(root_ + "/QZ/INSTAL/ZEVAHELP.DBF"), when);
}

// The launcher's menu of the demo: Polish letters in CP852 as in every text
// of the family, and a script only its owner may change, which the
// launcher's reader takes.
TEST_F(DemoInstall, LauncherMenuKeepsItsPolishLetters) {
  std::string error;
  ASSERT_TRUE(session::write_demo_menu(root_, &error)) << error;
  const std::string path = root_ + "/QZ/INSTAL/wmenu.scr";
  EXPECT_EQ(std::filesystem::status(path).permissions() &
                (std::filesystem::perms::group_write | std::filesystem::perms::others_write),
            std::filesystem::perms::none);
  ui::ScriptState state;
  const std::vector<std::string> lines = ui::read_script_lines(path, &state);
  ASSERT_EQ(state, ui::ScriptState::kRead);
  ui::MenuGeometry g;
  Value tree = ui::parse_menu(lines, {}, g);
  ASSERT_TRUE(tree.is_array());
  ASSERT_FALSE(tree.items().empty());
  const Value& sub = tree.items()[0];
  EXPECT_EQ(xb::cp852_to_utf8(sub.items()[2].str()), "Finanse i księgowość");
  EXPECT_EQ(xb::cp852_to_utf8(sub.items()[5].items()[0].items()[2].str()), "Narzędzie FK");
  EXPECT_EQ(sub.items()[5].items()[0].items()[6].str(), "zevafk");
}

// The frame set-up of the demo draws the header every screen starts with,
// the login's included: row 2 holds the product name and the maker's
// legal-form suffix and, at its right end, the maker's town and telephone,
// never the product name alone.  A value the installation already has is
// kept.
TEST_F(DemoInstall, HeaderRowTwoNamesTheMakerAndItsContact) {
  std::string error;
  ASSERT_TRUE(session::write_demo_maker(&error)) << error;
  session::SAMBA("P");
  const std::string row = rows(1, 1).at(0);
  const std::string left = "Vantoria sp. z o.o.", right = "Warszawa, tel. 22 555 01 00";
  EXPECT_EQ(row, left + std::string(80 - left.size() - right.size(), ' ') + right);
  // Another installation's own texts stay as they are.
  ASSERT_TRUE(frame::UPDATEVALPRM(ui::kMakerContact, Value(), Value(xb::pl("Kraków, tel. 12 000 00 00"))));
  ASSERT_TRUE(session::write_demo_maker(&error)) << error;
  frame::INITDEFPRMS();
  EXPECT_EQ(xb::cp852_to_utf8(frame::GETPARVAL(ui::kMakerContact).str_or()), "Kraków, tel. 12 000 00 00");
  EXPECT_EQ(frame::GETPARVAL(ui::kMakerSuffix).str_or(), session::kDemoMakerSuffix);
}

}  // namespace
}  // namespace session_test
