// The register driver and its stack: overflow, Esc back down the stack,
// restart versus bring-back, the actions menu, the positioning of a
// register, and what the driver leaves alone when it ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "console/keys.h"
#include "frame/trace_store.h"
#include "registers/list_context.h"
#include "registers/list_engine.h"
#include "registers/register_fixture.h"
#include "ui/dialog_window.h"

namespace reg {
namespace {

using xb::Value;

class StackTest : public testing::RegisterTest {};

// Nine action registers, each opening the next on its first visit. At the ninth, the stack is full
// at eight and register 1 has been dropped from it, so Esc walks back down only as far as register
// 2.
TEST_F(StackTest, NinthRegisterDropsTheFirstWhichNeverComesBack) {
  std::vector<int> visits;
  std::vector<bool> seen(10, false);
  for (int k = 1; k <= 9; ++k) {
    dict_add(Dict::Actions, Value(-k), block([&, k] {
               visits.push_back(k);
               // The guard makes a register that comes back through Esc take the Esc branch
               // instead of opening the next one again; R9 always takes it.
               if (!seen[size_t(k)] && k < 9) {
                 seen[size_t(k)] = true;
                 set_key_to_open(-(k + 1));
                 // Last key 0 with a key to open set has the driver open that register on top; Esc
                 // instead pops back to the one below.
                 con().set_last_key(0);
               } else {
                 if (k == 9) {
                   // SCANPOWROT(-1) giving 0 and a count of 8 while R9 runs show that the first
                   // register was pushed out to make room.
                   EXPECT_EQ(SCANPOWROT(-1), 0);
                   EXPECT_EQ(stack_count(), 8);
                 }
                 con().set_last_key(con::K_ESC);
               }
               return Value();
             }),
             Value("R" + std::to_string(k)), Value(), Value(), Value());
  }
  EWGRDO(Value(-1));
  // Sixteen visits: 1 to 9 going up, then 8 down to 2; register 1 is never visited again and the
  // stack ends empty.
  const std::vector<int> want = {1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 7, 6, 5, 4, 3, 2};
  EXPECT_EQ(visits, want);
  EXPECT_EQ(stack_count(), 0);
  // The driver must put the label width back to 0 when it ends.
  EXPECT_EQ(label_width(), 0);
}

// Enter, not Esc, as the last key ends the driver after one run. The trace slot and the dialog
// opened before it must survive.
TEST_F(StackTest, RegisterEndingWithoutEscEndsTheDriverAndLeavesTraceAndForeignDialogs) {
  int runs = 0;
  dict_add(Dict::Actions, Value(-1), block([&] {
             ++runs;
             con().set_last_key(con::K_ENTER);
             return Value();
           }),
           Value("A"), Value(), Value(), Value());
  frame::TRACESET(Value(1), Value("slad"));
  ui::DialogWindowSpec spec;
  spec.height = 3;
  spec.width = 20;
  ui::DLGALERTPROLOG(spec);
  const size_t depth = ui::dialog_depth();
  EWGRDO(Value(-1));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ui::dialog_depth(), depth);
  EXPECT_EQ(frame::TRACEGET(Value(1)).str_or(), "slad");
  // Closes the dialog this test opened itself, since the driver left it open.
  ui::DLGALERTEPILOG();
}

// Level 9 is outside the granted set {1..5}, so the block never runs. F10 snapshots the refusal
// and Enter dismisses it.
TEST_F(StackTest, FirstRegisterIsCheckedForRights) {
  int runs = 0;
  dict_add(Dict::Actions, Value(-1), block([&] {
             ++runs;
             return Value();
           }),
           Value("Zakazana"), Value(9), Value(), Value());
  capture_on(con::K_F10);
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  EWGRDO(Value(-1));
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(shows("Brak uprawnień do wykonania funkcji"));
}

// Register A over KODY (100 records) starts where its image says, else at
// the top; it goes to record 57 and asks for B.  B either brings A back
// through "Aktywne ewidencje" or opens it again by its key.
class BringBackTest : public StackTest {
 protected:
  void run(bool bring_back) {
    numbered(100);
    std::vector<uint32_t> starts;
    int a_runs = 0;
    dict_add(Dict::Actions, Value(-1), block([&] {
               ListContext c(ListContext::Kind::Register);
               c.set_num(Var::X_WP, 2);
               c.set_num(Var::X_WK, 11);
               c.set_num(Var::X_KK, 40);
               c.set_num(Var::X_LIN, 1);
               compute_page(c);
               STARTGREWID();
               // A non-bool GO_TOP counts as true, so a fresh start always homes.
               if (!c.get(Var::GO_TOP).is_bool() || c.flag(Var::GO_TOP)) LHOME(c);
               starts.push_back(list_area()->recno());
               if (a_runs++ == 0) {
                 EXPECT_TRUE(list_area()->go_to(57).is_ok());
                 c.set_line(4);
                 set_key_to_open(-2);
                 ENDEWID(9, true);
                 con().set_last_key(0);
               } else {
                 EXPECT_EQ(c.line(), bring_back ? 4 : 0);
                 con().set_last_key(con::K_ENTER);
               }
               return Value();
             }),
             Value("Kody"), Value(), Value(), Value());
    dict_add(Dict::Actions, Value(-2), block([&] {
               ListContext c(ListContext::Kind::Register);
               if (bring_back) {
                 // "Aktywne ewidencje" is the last item; A is at the bottom.
                 script().key(con::K_END);
                 script().key(con::K_ENTER);
                 script().key(con::K_HOME);
                 script().key(con::K_ENTER);
                 // A result of 0 with no restart flag marks a bring-back rather than a reopen.
                 EXPECT_EQ(EWGRMACTIONS(), 0);
                 EXPECT_FALSE(restart_flag());
               } else {
                 set_key_to_open(-1);
               }
               con().set_last_key(0);
               (void)list_area()->go_to(3);
               return Value();
             }),
             Value("Inna"), Value(), Value(), Value());
    EWGRDO(Value(-1));
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], 1u);
    EXPECT_EQ(starts[1], bring_back ? 57u : 1u);
  }
};

TEST_F(BringBackTest, ChosenFromActiveRegistersComesBackAtItsRecord) { run(true); }
TEST_F(BringBackTest, OpenedAgainByItsKeyStartsAfresh) { run(false); }

// Hot keys are listed before other registers. The register on top (Kody) is left out, and disabled
// entries are shown but skipped by Down. The two menu calls return 9 and 0.
TEST_F(StackTest, ActionsMenuListsHotKeysThenOtherRegistersWithDisabledOnesShown) {
  int printed = 0, other = 0;
  std::vector<int> answers;
  dict_add(Dict::HotKeys, Value(-3), block([&] {
             ++printed;
             return Value();
           }),
           Value("Drukuj"), Value(), Value(), Value());
  dict_add(Dict::HotKeys, Value(-4), nothing(), Value(), Value(), Value(), Value());
  dict_add(Dict::Actions, Value(-1), block([&] {
             // The register on top is not offered; the menu runs twice:
             // Enter on the first item (the hot key), then Down and Enter,
             // which passes over the two disabled registers.
             capture_on(con::K_F10);
             script().key(con::K_F10);
             script().key(con::K_ENTER);
             answers.push_back(EWGRMACTIONS());
             script().key(con::K_DOWN);
             script().key(con::K_ENTER);
             answers.push_back(EWGRMACTIONS());
             con().set_last_key(0);
             return Value();
           }),
           Value("Kody"), Value(), Value(), Value());
  // Its condition block returns false, so it is listed but disabled.
  dict_add(Dict::Actions, Value(-2), nothing(), Value("Zablokowana"), Value(), block([] { return Value(false); }),
           Value());
  // Needs right 9, which is not granted, so it is listed but disabled.
  dict_add(Dict::Actions, Value(-5), nothing(), Value("Bez prawa"), Value(9), Value(), Value());
  dict_add(Dict::Actions, Value(-3), block([&] {
             ++other;
             con().set_last_key(con::K_ENTER);
             return Value();
           }),
           Value("Ta sama"), Value(), Value(), Value());
  EWGRDO(Value(-1));
  EXPECT_EQ(answers, (std::vector<int>{9, 0}));
  EXPECT_EQ(printed, 1);
  EXPECT_EQ(other, 1);
  const std::string s = snapshot();
  // Labels are dot-padded to the longest one. Key -k shows as F(k+1): -2 as F3, -5 as F6. "Ta
  // sama" shares -3 with the hot key "Drukuj" and shows no key.
  const size_t drukuj = s.find("Drukuj..... (F4)"), zabl = s.find("Zablokowana (F3)"),
               bez = s.find("Bez prawa.. (F6)"), ta = s.find("Ta sama...."), akt = s.find("Aktywne ewidencje");
  ASSERT_NE(drukuj, std::string::npos) << s;
  EXPECT_EQ(s.find("Kody"), std::string::npos);
  EXPECT_EQ(s.find("Ta sama.... ("), std::string::npos);
  EXPECT_LT(drukuj, zabl);
  EXPECT_LT(zabl, bez);
  EXPECT_LT(bez, ta);
  EXPECT_LT(ta, akt);
}

TEST_F(StackTest, PozycjaFillsThePageOnTenAndThreeRecords) {
  struct Case {
    int records, recno, line;
  } cases[] = {{10, 1, 0}, {10, 3, 0}, {10, 7, 1}, {10, 8, 2}, {10, 10, 4},
               {3, 1, 0},  {3, 2, 1},  {3, 3, 2}};
  for (const Case& tc : cases) {
    // Each case closes the areas and deletes the table and index so that numbered() builds a table
    // of just tc.records rows.
    areas_.close_all();
    std::filesystem::remove(dir_.file("KODY.DBF"));
    std::filesystem::remove(dir_.file("KODY.NTX"));
    dbf::WorkArea& a = numbered(tc.records);
    ListContext c(ListContext::Kind::Register);
    c.set_num(Var::X_WP, 5);
    c.set_num(Var::X_WK, 9);  // five records a page
    c.set_num(Var::X_LIN, 1);
    ASSERT_TRUE(a.go_to(uint32_t(tc.recno)).is_ok());
    // The returned line must also be stored in the context, and the current record must not move.
    EXPECT_EQ(POZYCJA(), tc.line) << tc.records << " records, record " << tc.recno;
    EXPECT_EQ(c.line(), tc.line);
    EXPECT_EQ(a.recno(), uint32_t(tc.recno));
  }
}

}  // namespace
}  // namespace reg
