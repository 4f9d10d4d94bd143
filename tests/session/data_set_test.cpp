#include "session/modules.h"
#include "session/set_choice.h"
#include "session_fixture.h"

namespace session_test {
namespace {

using con::K_DOWN;
using con::K_ENTER;
using con::K_ESC;
using con::K_F10;

class DataSets : public SessionTest {
 protected:
  void SetUp() override {
    make_sets();
    add_user({" 1", "JAN", "Jan", "", "5555", "10 11 12 20", "1 2"});
    add_user({" 2", "EWA", "Ewa", "abc", "5555", "10", "1"});
    add_user({" 3", "PIOTR", "Piotr", "", "5555", "10", "1 2"});
    add_user({" 4", "OLA", "Ola", "", "5555", "10 11", "1"});
    capture_on(K_F10);
  }
  bool get(bool reuse = false, bool quiet = false) {
    session::GetRequest r;
    r.key = Value("00_FIN");
    r.reuse = reuse;
    r.quiet = quiet;
    return session::SETDRVRGET(r);
  }
  // Every table the choice opened is closed again; the user table only
  // when it was not open before.
  void expect_choice_tables_closed() {
    for (int n : {session::kSetHeads, session::kSetItems, session::kSetClasses, session::kSetGroups, session::kSetDepts})
      EXPECT_FALSE(areas_->area(n)->in_use()) << n;
  }
};

TEST_F(DataSets, ListsShowTheUsableBranchesAndSetsWithYesterdaysChoicePreselected) {
  become(" 1");
  last_choice(1, 10, 1);  // yesterday: asked again, but preselected
  script().key(K_F10);
  script().key(K_ENTER);  // the preselected branch CENTRALA
  script().key(K_F10);
  script().key(K_ENTER);  // the preselected set
  ASSERT_TRUE(get(true));
  EXPECT_EQ(current_set(), 10);
  EXPECT_EQ(memvar_text("MEMMC"), "202601");
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_TRUE(shows("Wybierz oddział", 0)) << snapshot(0);
  EXPECT_TRUE(shows("CENTRALA", 0));
  EXPECT_TRUE(shows("ODDZIAL", 0));
  EXPECT_TRUE(shows("Wybierz zestaw danych", 1)) << snapshot(1);
  EXPECT_TRUE(shows("Archiwum", 1));
  EXPECT_TRUE(shows("Księgi 2026", 1));
  EXPECT_FALSE(shows("Magazyn", 1));  // not enabled for this module
  // The choice is remembered for today.
  Value g, s;
  EXPECT_TRUE(session::SETDCOLD(false, g, s));
  EXPECT_EQ(g.num(), 1);
  EXPECT_EQ(s.num(), 10);
  expect_choice_tables_closed();
}

TEST_F(DataSets, TodaysChoiceIsReusedOnlyWhenStillAllowedAndAskedFor) {
  struct Case {
    int group, set, days_ago;
    bool reuse;
    bool asked;  // the lists are shown (and Enter takes the preselected items)
    int chosen;
  };
  const Case cases[] = {
      {2, 20, 0, true, false, 20},   // today's, reuse: no dialog
      {2, 20, 0, false, true, 20},   // today's without reuse: asked, preselected
      {2, 20, 1, true, true, 20},    // yesterday's: asked, preselected
      {1, 12, 0, true, true, 10},    // today's set no longer enabled for the module
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.group << "/" << c.set << " days " << c.days_ago << " reuse " << c.reuse);
    become(" 1");
    session::SETDRVRNEW(session::empty_set_record());
    last_choice(c.group, c.set, c.days_ago);
    snapshots_.clear();
    if (c.asked) {
      script().key(K_F10);
      script().key(K_ENTER);
      if (c.group == 1) {  // CENTRALA has two sets for FK; set 12 is not among them
        script().key(K_DOWN);
        script().key(K_ENTER);
      }
    }
    ASSERT_TRUE(get(c.reuse));
    EXPECT_EQ(current_set(), c.chosen);
    EXPECT_EQ(snapshots_.size(), c.asked ? 1u : 0u);
    EXPECT_EQ(script().pending(), 0u);
  }
}

TEST_F(DataSets, EscInTheSetListGoesBackToTheBranchesOrEndsWithOneBranch) {
  become(" 1");  // two branches
  script().key(K_ENTER);  // CENTRALA
  script().key(K_ESC);    // its set list
  script().key(K_F10);    // the branch list again
  script().key(K_DOWN);
  script().key(K_ENTER);  // ODDZIAL: its one set is taken
  ASSERT_TRUE(get());
  EXPECT_EQ(current_set(), 20);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(shows("Wybierz oddział", 0)) << snapshot(0);

  become(" 4");  // one branch: Esc ends the choice, the set stays
  script().key(K_ESC);
  EXPECT_FALSE(get());
  EXPECT_EQ(current_set(), 20);
  EXPECT_EQ(memvar_text("MEMMC"), "202602");
  expect_choice_tables_closed();
}

TEST_F(DataSets, OneSetMessageOnlyWithoutReuseAndQuiet) {
  struct Case {
    bool reuse, quiet, message;
  };
  for (const Case& c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false},
                        Case{true, true, false}}) {
    SCOPED_TRACE(testing::Message() << "reuse " << c.reuse << " quiet " << c.quiet);
    become(" 2");
    alerts_.clear();
    if (c.message) script().key(K_ENTER);
    ASSERT_TRUE(get(c.reuse, c.quiet));
    EXPECT_EQ(current_set(), 10);
    EXPECT_TRUE(session::SETDRVRSINGLETON());
    EXPECT_EQ(alerted("W module: Finanse;masz dostęp do jednego zestawu danych:;Księgi 2026 (Centrala)"), c.message);
    EXPECT_EQ(script().pending(), 0u);
  }
}

TEST_F(DataSets, SetWithoutParameterFileIsRefusedAndPreviousParametersRestored) {
  become(" 4");  // one branch, sets "Archiwum" and "Księgi 2026" in name order
  script().key(K_DOWN);
  script().key(K_ENTER);
  ASSERT_TRUE(get());
  ASSERT_EQ(current_set(), 10);
  xb::memvar::assign("MEMMC", Value("changed"));
  alerts_.clear();
  script().key(con::K_UP);  // from the preselected "Księgi 2026" to "Archiwum"
  script().key(K_ENTER);
  script().key(K_ENTER);  // the message
  EXPECT_FALSE(get());
  EXPECT_TRUE(alerted("Brak zbioru parametrów modułu: Finanse")) << (alerts_.empty() ? "" : alerts_[0]);
  EXPECT_EQ(current_set(), 10);
  EXPECT_EQ(memvar_text("MEMMC"), "202601");
  EXPECT_EQ(session::SETDRVRPATH(Value("00_FIN")), "\\DANE10\\");
  expect_choice_tables_closed();
}

TEST_F(DataSets, SetsOutsideTheUsersSetsAreNeverOffered) {
  become(" 3");  // SETS "10", GROUPS "1 2": ODDZIAL's set 20 is not his
  last_choice(2, 20, 0);
  ASSERT_TRUE(get(true, true));  // no list at all: one branch, one set
  EXPECT_EQ(current_set(), 10);
  EXPECT_EQ(script().pending(), 0u);

  Value sets = session::GETSETS(Value(4), Value(true));
  ASSERT_EQ(sets.items().size(), 1u);
  EXPECT_EQ(sets.items()[0].items()[1].num(), 10);
  Value chosen = session::CHOOSESETS(Value(4), false);
  ASSERT_EQ(chosen.items().size(), 1u);
  EXPECT_EQ(chosen.items()[0].items()[3].num(), 10);
  EXPECT_EQ(chosen.items()[0].items()[1].num(), 1);
  expect_choice_tables_closed();
}

TEST_F(DataSets, TablesOpenInTheFoldersOfTheCurrentSet) {
  become(" 2");
  script().key(K_ENTER);
  ASSERT_TRUE(get());
  bool found = false;
  EXPECT_EQ(session::SETDRVRPATH(Value("01_BA1"), &found), "\\DANE10\\FK\\");
  EXPECT_TRUE(found);
  EXPECT_EQ(session::SETDRVRPATH(Value("07_XXX"), &found), "");
  EXPECT_FALSE(found);
  EXPECT_TRUE(session::SETDRVRCLASS(Value(7)).is_nil());
  Value cls = session::SETDRVRCLASS(Value("01_BA1"));
  ASSERT_TRUE(cls.is_array());
  EXPECT_EQ(cls.items()[1].num(), 101);
  EXPECT_TRUE(session::ISMOD(Value(4)));
  EXPECT_FALSE(session::ISMOD(Value(5)));

  // A table of class "01_BA1" resolves into the set's folder; one whose
  // class the set lacks keeps its default folder.
  tables::AdHoc in_class{"ROB", "", "ROB.DBF", "", "01_BA1", {}, {}};
  std::optional<tables::TableDesc> d = tables::ZEVAFILE(600, &in_class);
  ASSERT_TRUE(d);
  tables::ZEVAPREPARE(*d);
  EXPECT_EQ(d->dir, "\\DANE10\\FK\\");
  tables::AdHoc other{"ROB", "", "ROB.DBF", "", "07_XXX", {}, {}};
  d = tables::ZEVAFILE(600, &other);
  tables::ZEVAPREPARE(*d);
  EXPECT_EQ(d->dir, ".\\");
}

TEST_F(DataSets, ModuleList) {
  EXPECT_EQ(session::SETDRVRPAR(Value(2)).str(), "");
  EXPECT_EQ(xb::cp852_to_utf8(session::SYSNAME(Value(14))), "Środki trwałe");
  EXPECT_EQ(xb::cp852_to_utf8(session::SYSNAME()), "Finanse");
  EXPECT_EQ(session::SYSNAME(Value(10)), "");
  script().key(K_DOWN);
  script().key(K_ENTER);
  EXPECT_EQ(session::SYSCHOOSE(4, true), 5);
  script().key(K_ESC);
  EXPECT_EQ(session::SYSCHOOSE(4, false), -1);
}

TEST_F(DataSets, NoChangeWhileRegisterWindowsAreOpen) {
  become(" 2");
  xb::routines::define("CHECKMTEWID", [](xb::Args) { return Value::array({Value("Rejestr")}); });
  script().key(K_ENTER);
  EXPECT_FALSE(get());
  EXPECT_TRUE(alerted("Przed zmianą zestawu należy zamknąć wszystkie ewidencje"));
  EXPECT_EQ(current_set(), 0);
  xb::routines::define("CHECKMTEWID", [](xb::Args) { return Value::array(); });
}

TEST_F(DataSets, DepartmentsOfTheSetsRegisterClasses) {
  add_class(10, 102, "03_BA1", "\\DANE10\\FA\\");
  add_class(10, 103, "03_BA2", "\\DANE10\\DO\\");
  add(session::kSetDepts, {{"CLASS", Value(102)}, {"DEPT", Value("fa1")}, {"TYPE", Value("F")}, {"STATE", Value("A")}});
  add(session::kSetDepts, {{"CLASS", Value(103)}, {"DEPT", Value("DO1")}, {"TYPE", Value("D")}, {"STATE", Value("B")}});
  become(" 2");
  script().key(K_ENTER);
  ASSERT_TRUE(get());
  EXPECT_EQ(session::IDENTFA(), "fa1   ");
  EXPECT_EQ(session::IDENTDO(), "DO1   ");
  EXPECT_TRUE(session::REJESTRFA("A"));
  EXPECT_FALSE(session::REJESTRFA("B"));
  EXPECT_TRUE(session::REJESTRDO("B"));
  EXPECT_EQ(session::DEPTPATH("FA1", "F"), std::optional<std::string>("\\DANE10\\FA\\"));
  EXPECT_EQ(session::DEPTPATH("FA1", "D"), std::nullopt);
  expect_choice_tables_closed();
}

TEST_F(DataSets, SeveralSetsChosenAtOnce) {
  become(" 1");
  script().key(K_ENTER);  // CENTRALA
  script().key(K_DOWN);
  script().key(K_ENTER);  // "Księgi 2026"
  ASSERT_TRUE(get());
  // All sets of the user, the current one marked; Space marks "Filia" too.
  script().key(K_F10);
  for (int i = 0; i < 4; ++i) script().key(K_DOWN);
  script().key(' ');
  script().key(K_ENTER);
  Value chosen = session::CHOOSESETS(Value(4), true);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(shows("Wybierz zestawy danych:", 0)) << snapshot(0);
  EXPECT_TRUE(shows("WSZYSTKIE", 0));
  EXPECT_TRUE(shows("> CENTRALA Księgi 2026", 0));
  EXPECT_FALSE(shows("Magazyn", 0));
  std::vector<int> numbers;
  for (const Value& e : chosen.items()) numbers.push_back(int(e.items()[3].num()));
  EXPECT_EQ(numbers, (std::vector<int>{10, 20}));  // in name order
  expect_choice_tables_closed();
}

}  // namespace
}  // namespace session_test
