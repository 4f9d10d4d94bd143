// The launcher with real child processes and its menu script: children
// that end (by themselves or killed) leave the list within one key-wait
// round, a second start of the same item is refused, the script's tree
// with the rights filter, the scripts refused because others can have
// written them, and the per-user script written by the editor read back by
// the script reader.
#include "session/launcher.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "session/handover.h"
#include "session/launcher_menu.h"
#include "session/session_marks.h"
#include "session/starter.h"
#include "platform/registry.h"
#include "session_fixture.h"
#include "ui/menu_script.h"

namespace session_test {
namespace {

using con::K_ENTER;

class Launcher : public SessionTest {
 protected:
  void SetUp() override {
    plat::registry::set_folder(root_ + "/REG");
    session::set_hosting(session::Hosting::kDetached);
    add_user({" 1", "JAN", "Jan", "", "5555566", "10", "1"});
    become(" 1");
    session::SETUSERH(session::H_SETGET());
  }
  void TearDown() override {
    for (const session::ChildRecord& c : session::children()) ::kill(c.pid, SIGKILL);
    while (!session::children().empty()) session::reap_children();
    session::CLEARSHELL();
    session::SETINSTANCEFLAG("");
    plat::registry::set_folder({});
  }
  void write(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
  }
  // Waits (at most 30 s) until child `pid` has ended, leaving it for the
  // launcher to collect.
  static bool ended(pid_t pid) {
    for (int i = 0; i < 3000; ++i) {
      siginfo_t info{};
      if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
      if (info.si_pid == pid) return true;
      ::usleep(10000);
    }
    return false;
  }
  static Value item(const char* ident, const char* command) {
    return Value::array({Value(2), Value(4), Value("FK"), Value("F"), Value(""), Value(""), Value(command), Value(false),
                         Value(false), Value(false), Value(ident)});
  }
};

TEST_F(Launcher, EndedChildrenLeaveTheListWithinOneKeyWaitRound) {
  ASSERT_TRUE(session::SETSHELL());
  ASSERT_EQ(session::SETPROGRAM(item("5", "sleep 30")), 0);
  ASSERT_EQ(session::SETPROGRAM(item("7", "sleep 0.3")), 0);
  ASSERT_EQ(session::children().size(), 2u);
  EXPECT_EQ(session::ISACTIVEWINDOW(), "Finanse;Finanse");
  EXPECT_TRUE(session::GETPROCHANDLER("5").is_num());
  // A second start of a running item starts nothing.
  script().key(K_ENTER);
  EXPECT_EQ(session::SETPROGRAM(item("5", "sleep 30")), 1);
  EXPECT_TRUE(alerted("Moduł: Finanse(sleep) jest już uruchomiony."));
  EXPECT_EQ(session::children().size(), 2u);
  // One exits with 0 by itself, the other is killed: both go.
  ::kill(session::children()[0].pid, SIGKILL);
  for (const session::ChildRecord& c : session::children()) ASSERT_TRUE(ended(c.pid)) << c.pid;
  script().key('x');
  EXPECT_EQ(session::SHELLINKEY(), 'x');
  EXPECT_TRUE(session::children().empty());
  EXPECT_EQ(session::ISACTIVEWINDOW(), "");
  // A program that cannot be started.
  alerts_.clear();
  script().key(K_ENTER);
  EXPECT_EQ(session::SETPROGRAM(item("9", "/nonexistent/program")), 2);
  EXPECT_TRUE(alerted("Błąd wywołania programu: Finanse(/nonexistent/program)"));
  // The arguments reach the program as they are: no shell reads them.
  const std::string marker = root_ + "/made;touch$(id)";
  ASSERT_EQ(session::CTRLRUNPRG(4, "10", "touch " + marker + " " + root_ + "/second"), 0);
  for (const session::ChildRecord& c : session::children()) ASSERT_TRUE(ended(c.pid)) << c.pid;
  session::reap_children();
  EXPECT_TRUE(std::filesystem::exists(marker));
  EXPECT_TRUE(std::filesystem::exists(root_ + "/second"));
  // A program of no module is named by the program: it is still open.
  ASSERT_EQ(session::CTRLRUNPRG(0, "11", "sleep 30"), 0);
  EXPECT_EQ(session::ISACTIVEWINDOW(), "sleep");
}

TEST_F(Launcher, TheScriptGivesTheTreeTheUserMayUse) {
  const std::string path = root_ + "/QZ/INSTAL/wmenu.scr";
  write(path,
        "# komentarz\r\n"
        "POSITION;4;6\r\nOFFSET;2;12\r\n"
        "SUBMENU;Finanse;F;4;\r\n"
        "ACTION;Program FK;P;4;\r\n\\QZ\\FK;zevafk -x;T;f;TAK\r\n"
        "END\r\n"
        "SUBMENU;Kadry;K;0;\r\n"  // module 6: no rights
        "ACTION;Kadry;K;6;\r\n\\QZ\\KP;kadry;N;N;N\r\n"
        "END\r\n"
        "  shell;Lista;L;0;x\r\n;ls -l;n;t;n\r\n"
        "FUNCTION;;;COLORS\r\nFUNCTION;Moje;M;USERMENU\r\nFUNCTION;;;CLOCK\r\n"
        "FUNCTION;" + std::string(90, 'a') + ";;ENDMENU\r\n"
        "BLEDNE;x\r\nFUNCTION;;;ENDMENU\r\nEND\r\n");
  ASSERT_TRUE(session::MAKE_MENU(path));
  const Value& tree = session::launcher_tree();
  std::vector<std::string> labels;
  for (const Value& i : tree.items()) labels.push_back(xb::cp852_to_utf8(i.items()[2].str()));
  // Kadry went for want of rights, the clock without the launcher's window,
  // the long line was cut at 79, the rest after the unknown keyword dropped.
  EXPECT_EQ(labels, (std::vector<std::string>{"Finanse", "Lista", "Ustawianie kolorów", "Moje"}));
  const Value& fk = tree.items()[0].items()[5].items()[0];
  EXPECT_EQ(fk.items()[6].str(), "zevafk -x");
  EXPECT_EQ(fk.items()[5].str(), "\\QZ\\FK");
  EXPECT_TRUE(fk.items()[7].bool_or(false));
  EXPECT_FALSE(fk.items()[8].bool_or(true));
  EXPECT_TRUE(fk.items()[9].bool_or(false));
  EXPECT_EQ(fk.items()[10].str(), "5");
  EXPECT_EQ(tree.items()[1].items()[0].num(), 3);
  EXPECT_EQ(session::MENU_Y(1, 0), 0);  // not shown yet: the default
  Value flat;
  ASSERT_TRUE(session::MAKE_MENU(path, &flat));
  EXPECT_EQ(flat.items()[3].items()[0].str(), "SUBME");
  EXPECT_EQ(flat.items()[3].items()[3].num(), 4);

  // A script others may change is refused.
  ::chmod(path.c_str(), 0666);
  alerts_.clear();
  script().key(K_ENTER);
  EXPECT_FALSE(session::MAKE_MENU(path));
  EXPECT_EQ(alerts_.size(), 1u);
  alerts_.clear();
  script().key(K_ENTER);
  EXPECT_FALSE(session::MAKE_MENU(root_ + "/none.scr"));
  EXPECT_TRUE(alerted("Brak skryptu zawierjącego menu (" + root_ + "/none.scr).; Dalsza praca nie jest możliwa."));
}

// A script whose SHELL items would run commands of another user is refused
// with a message naming the reason, noted in the run log; the checks hold
// for the file that is read (a link or a pipe in its place is refused).
TEST_F(Launcher, AScriptOthersCanHaveWrittenIsRefused) {
  constexpr uid_t kOther = 65534;
  struct Case {
    const char* name;
    mode_t file_mode;  // 0: a symbolic link to a good script; 1: a pipe
    uid_t owner;       // 0: the running user
    mode_t folder_mode;
    const char* refusal;  // "" when the script is read
  };
  const Case cases[] = {
      {"0644", 0644, 0, 0755, ""},
      {"0600", 0600, 0, 0700, ""},
      {"0666", 0666, 0, 0755, " mogą zmieniać inni użytkownicy."},
      {"0664", 0664, 0, 0755, " mogą zmieniać inni użytkownicy."},
      {"another owner", 0644, kOther, 0755,
       " nie należy ani do administratora (root), ani do użytkownika uruchamiającego program."},
      {"a 0777 folder", 0644, 0, 0777, " leży w folderze, w którym mogą zapisywać wszyscy użytkownicy."},
      {"a 0775 folder", 0644, 0, 0775, ""},
      {"a sticky folder", 0644, 0, 01777, ""},
      {"another owner in a sticky folder", 0644, kOther, 01777,
       " nie należy ani do administratora (root), ani do użytkownika uruchamiającego program."},
      {"a symlink", 0, 0, 0755, " jest dowiązaniem symbolicznym."},
      {"a pipe", 1, 0, 0755, " nie jest zwykłym plikiem."},
  };
  const std::string good = root_ + "/dobry.scr";
  write(good, "SHELL;Lista;L;0;\r\n;ls;N;N;N\r\nFUNCTION;;;ENDMENU\r\n");
  const std::string log = root_ + "/QZ/INSTAL/ZEVAFK.LOG";
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uid_t owner = c.owner ? c.owner : ::geteuid();
    if (owner != ::geteuid() && ::geteuid() != 0) continue;  // another owner needs root to make
    const std::string folder = root_ + "/case" + std::to_string(++n);
    const std::string path = folder + "/wmenu.scr";
    std::filesystem::create_directory(folder);
    if (c.file_mode == 0) {
      std::filesystem::create_symlink(good, path);
    } else if (c.file_mode == 1) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    } else {
      write(path, "SHELL;Lista;L;0;\r\n;ls;N;N;N\r\nFUNCTION;;;ENDMENU\r\n", c.file_mode);
      ASSERT_EQ(::chown(path.c_str(), owner, gid_t(-1)), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
    alerts_.clear();
    const std::string refusal = c.refusal;
    if (!refusal.empty()) script().key(K_ENTER);
    EXPECT_EQ(session::MAKE_MENU(path), refusal.empty());
    if (refusal.empty()) {
      EXPECT_TRUE(alerts_.empty());
      ASSERT_EQ(session::launcher_tree().items().size(), 2u);  // the command and the end
      EXPECT_EQ(session::launcher_tree().items()[0].items()[6].str(), "ls");
      continue;
    }
    const std::string text = "Skrypt menu (" + path + ")" + refusal;
    EXPECT_TRUE(alerted(text + "; Dalsza praca nie jest możliwa.")) << (alerts_.empty() ? "" : alerts_[0]);
    std::ifstream in(log, std::ios::binary);
    const std::string logged = xb::cp852_to_utf8(std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_NE(logged.find(text), std::string::npos) << logged;
    if (owner != ::geteuid()) {
      EXPECT_NE(logged.find("Właściciel: użytkownik nr 65534."), std::string::npos) << logged;
    }
  }
}

TEST_F(Launcher, OneEscLeavesASubmenuAfterItsItemRan) {
  const std::string path = root_ + "/QZ/INSTAL/wmenu.scr";
  write(path, "SUBMENU;Narzedzia;N;0;\r\nSHELL;Polecenie;P;0;\r\n;true;N;N;N\r\nEND\r\nFUNCTION;;;ENDMENU\r\n");
  ASSERT_TRUE(session::SETSHELL());
  ASSERT_TRUE(session::MAKE_MENU(path));
  capture_on(con::K_F12);
  script().key(K_ENTER);  // the submenu
  script().key(K_ENTER);  // its command runs
  script().key(con::K_ESC);  // leaves the submenu for the top level
  script().key(con::K_F12);
  script().key(con::K_ESC);  // the end-of-work question
  script().key(K_ENTER);     // "Tak"
  EXPECT_FALSE(session::START_MENU());
  EXPECT_EQ(script().pending(), 0u);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(shows("N Narzedzia"));
  EXPECT_FALSE(shows("P Polecenie")) << snapshot();
}

TEST_F(Launcher, TheKeyboardDialogSetsTheStandardAndBothAltKeys) {
  const std::string path = root_ + "/QZ/INSTAL/wmenu.scr";
  write(path, "FUNCTION;;;STANDARD\r\nFUNCTION;;;ENDMENU\r\n");
  ASSERT_TRUE(session::SETSHELL());
  ASSERT_TRUE(session::MAKE_MENU(path));
  auto calls = std::make_shared<std::vector<std::string>>();
  std::vector<std::pair<xb::Routine*, xb::Routine>> before;
  for (const char* name : {"SETKEYB", "SETALT", "SETDISPLAY"}) {
    xb::Routine* r = xb::routines::find(xb::RoutineName::held(name));
    ASSERT_NE(r, nullptr);
    before.emplace_back(r, *r);
    xb::routines::define(name, [calls, name](xb::Args a) {
      calls->push_back(std::string(name) + "(" + std::to_string(int(xb::arg(a, 0).num_or(-1))) + ")");
      return Value();
    });
  }
  script().key(K_ENTER);  // "Polskie znaki"
  script().key(con::K_SPACE);  // the standard's list: "Latin 2"
  script().key(con::K_DOWN);
  script().key(K_ENTER);
  script().key(con::K_PGDN);  // OK, no Alt box ticked
  script().key(con::K_ESC);  // the menu again: the end-of-work question
  script().key(K_ENTER);
  EXPECT_FALSE(session::START_MENU());
  EXPECT_EQ(script().pending(), 0u);
  EXPECT_EQ(*calls, (std::vector<std::string>{"SETKEYB(3)", "SETALT(10)", "SETDISPLAY(0)"}));
  for (auto& [r, old] : before) *r = old;
}

TEST_F(Launcher, TheEditorWritesTheUsersScriptThatTheReaderGivesBack) {
  const std::string own = root_ + "/QZ/INSTAL/wmenu.scr001.scr";
  Value items = Value::array();
  // New item: Insert, the dialog filled, OK; Esc ends the list; saved.
  script().key(con::K_DOWN);
  script().key(K_ENTER);  // "--- Nowa pozycja ---"
  script().key(K_ENTER);  // "Wstaw"
  script().key(con::K_SPACE);  // the kind's list: "Szybkie wywołanie" is SHELL
  script().key(con::K_DOWN);
  script().key(K_ENTER);
  script().key(K_ENTER);
  script().text("K");  // one character: the next field at once
  script().text("Kalkulator");
  script().key(K_ENTER);
  script().text("\\QZ");
  script().key(K_ENTER);
  script().text("bc -q");
  script().key(con::K_PGDN);
  script().key(con::K_ESC);
  script().key(K_ENTER);  // "Tak"
  ASSERT_TRUE(session::DEF_MENU(items, own));
  EXPECT_EQ(script().pending(), 0u);
  std::ifstream in(own, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "SHELL;Kalkulator;K;0;;\r\n\\QZ;bc -q;Nie;Nie;Nie;\r\n\x1A");
  Value parent = Value::array();
  ui::MENU_UZYT(parent, own, true, "Moje", "M");
  const Value& children = parent.items()[0].items()[5];
  ASSERT_EQ(children.items().size(), 2u);
  EXPECT_EQ(children.items()[0].items()[2].str(), "Kalkulator");
  EXPECT_EQ(children.items()[0].items()[0].num(), 3);
  EXPECT_EQ(children.items()[0].items()[6].str(), "bc -q");
  // Not the identifier of line 1 of the main script.
  EXPECT_EQ(children.items()[0].items()[10].str(), "wmenu.scr001.scr:1");
  EXPECT_EQ(children.items()[1].items()[2].str(), "--- DEFINIOWANIE MENU ---");
}

TEST_F(Launcher, TheEditorHoldsFourteenOwnItemsAndDeletesOne) {
  const std::string own = root_ + "/QZ/INSTAL/wmenu.scr001.scr";
  Value items = Value::array();
  for (int i = 1; i <= 14; ++i) {
    Value one = item("", "prog");
    one.items()[2] = Value("P" + std::to_string(i));
    items.items().push_back(one);
  }
  capture_on(con::K_F12);
  script().key(con::K_F12);  // the list: no room for a new item
  script().key(K_ENTER);     // P1
  script().key(con::K_F12);  // its operations: no "Wstaw"
  script().key(con::K_RIGHT);
  script().key(K_ENTER);     // "Usuń"
  script().key(con::K_F12);  // room again
  script().key(con::K_ESC);
  script().key(K_ENTER);  // "Tak"
  ASSERT_TRUE(session::DEF_MENU(items, own));
  EXPECT_EQ(script().pending(), 0u);
  ASSERT_EQ(snapshots_.size(), 3u);
  EXPECT_TRUE(shows("P14", 0));
  EXPECT_FALSE(shows("--- Nowa pozycja ---", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Edytuj", 1));
  EXPECT_FALSE(shows("Wstaw", 1)) << snapshot(1);
  EXPECT_TRUE(shows("--- Nowa pozycja ---", 2)) << snapshot(2);
  Value parent = Value::array();
  ui::MENU_UZYT(parent, own, false, "Moje", "M");
  const Value& children = parent.items()[0].items()[5];
  ASSERT_EQ(children.items().size(), 13u);
  EXPECT_EQ(children.items()[0].items()[2].str(), "P2");
}

}  // namespace
}  // namespace session_test
