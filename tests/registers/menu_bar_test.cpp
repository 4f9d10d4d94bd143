// The menu bar of the registers: its items and letter keys, F10, Alt with
// a letter and the mouse, items disabled by the user's rights or by their
// condition, the "NM" routines, the F-Spec items, and the key bindings
// after the register ends whichever way.
#include "registers/menu_bar.h"

#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "frame/trace_store.h"
#include "registers/form_engine.h"
#include "xbase/error.h"

namespace reg {
namespace {

using xb::Value;

class MenuBarTest : public testing::MenuTest {};

const std::vector<int> kLetters = {83, 115, 78, 110, 80, 112, 68, 100, 65, 97, 75, 107, 71, 103, 87, 119, 70, 102};

TEST_F(MenuBarTest, BarShowsTheCommandsAndEveryWayOfChoosingRunsThem) {
  record();
  // A page of 10 records: Następny goes to its foot, Poprzedni back up.
  script().key(kCapture);
  script().key('n');                                    // lower-case letter
  script().key(kCapture);
  script().key('P');                                    // upper-case letter
  script().key(kCapture);
  script().key(con::alt_letter('n'), con::kModAlt);     // Alt+N: a command runs at once
  script().key(kCapture);
  script().key(con::K_F10);                             // F10: the first item current
  script().key(con::K_RIGHT);
  script().key(con::K_RIGHT);
  script().key(con::K_ENTER);                           // Poprzedni
  script().key(kCapture);
  script().mouse(con::K_LBUTTONDOWN, 0, 10);            // a click on "Następny"
  script().mouse(con::K_LBUTTONUP, 0, 10);
  script().key(kCapture);
  script().key(con::K_ESC);
  MTEWIDENGR(spec(), false);
  EXPECT_EQ(seen_, (std::vector<std::string>{"1", "10", "1", "10", "1", "10"}));
  EXPECT_EQ(menu_line(0), "Szukaj  Następny  Poprzedni  Dopisz  Aktualizuj  Kasuj  Grupa  Wydrukuj  F-Spec");
}

TEST_F(MenuBarTest, AClickOnARecordMakesItCurrent) {
  record();
  script().mouse(con::K_LBUTTONDOWN, 7, 5);  // the fifth line of the list (rows 3-12)
  script().key(kCapture);
  script().mouse(con::K_LBUTTONDOWN, 3, 5);
  script().key(kCapture);
  script().mouse(con::K_LBUTTONDOWN, 7, 60);  // beside the list: nothing
  script().key(kCapture);
  script().key(con::K_ESC);
  MTEWIDENGR(spec(), false);
  EXPECT_EQ(seen_, (std::vector<std::string>{"5", "1", "1"}));
  EXPECT_NE(snapshots_[0][7].find(">00005 Nazwa 5"), std::string::npos) << snapshot(0);
}

TEST_F(MenuBarTest, PullDownOpensWithAltAndTheMouseAndListsTheRegisters) {
  int opened = 0;
  dict_add(Dict::Actions, Value(-4), block([&] {
             ++opened;
             return Value();
           }),
           Value("Kontrahenci....."), Value(), Value(), Value());
  dict_add(Dict::HotKeys, Value(-6), block([&] { return Value(); }), Value("Drukuj"), Value(), Value(), Value());
  capture_on(kCapture);
  script().key(con::alt_letter('f'), con::kModAlt);  // the pull-down opens
  script().key(kCapture);  // not a key of the list: nothing happens
  script().key(con::K_ESC);  // the list closes, the register goes on
  script().key(kCapture);
  script().mouse(con::K_LBUTTONDOWN, 0, 74);  // a click on "F-Spec"
  script().key(con::K_DOWN);  // "Drukuj", then the register
  script().key(con::K_ENTER);  // opens in its own window
  script().key(con::K_ESC);
  MTEWIDENGR(spec(), true);
  EXPECT_EQ(opened, 1);
  ASSERT_EQ(snapshots_.size(), 1u);  // the capture key is not read inside the bar
  EXPECT_EQ(CHECKMTEWID().items().size(), 0u);
}

TEST_F(MenuBarTest, RightsDigitFiveDisablesAddUpdateDeleteAndDigitFourEnablesThem) {
  struct Case {
    int digit;
    bool enabled;
  };
  for (Case c : {Case{5, false}, Case{4, true}}) {
    SCOPED_TRACE(c.digit);
    digit_ = c.digit;
    prepared_ = 0;
    std::vector<bool> bound;
    con().bindings().bind(kCapture, xb::make_block([&](xb::Args) {
      std::shared_ptr<BJytMenu> m = current_menu_bar();
      for (int n : {1, 4, 5, 6}) bound.push_back(m->item_enabled(n));
      return Value();
    }));
    script().key(kCapture);
    script().key('d');                                 // Dopisz by its letter
    if (c.enabled) script().key(con::K_ESC);           // ends adding
    script().key(con::alt_letter('d'), con::kModAlt);  // and from the bar
    if (c.enabled) script().key(con::K_ESC);
    script().key(con::K_ESC);
    MTEWIDENGR(spec(), false);
    EXPECT_EQ(bound, (std::vector<bool>{true, c.enabled, c.enabled, c.enabled}));
    EXPECT_EQ(prepared_ > 0, c.enabled);
    EXPECT_EQ(script().pending(), 0u);
  }
}

TEST_F(MenuBarTest, SetMenuBindsEnabledItemsOnlyAndCaptionsCompareAsStored) {
  digit_ = 5;
  int runs = 0;
  const Value act = block([&] {
    ++runs;
    return Value();
  });
  const Value items = Value::array(
      {Value::array({Value(xb::pl("~Następny")), Value::array({Value(78), Value(110)}), act}),
       Value::array({Value("~Dopisz"), Value::array({Value(68), Value(100)}), act, Value(4)}),
       Value::array({Value("~Inne"), Value(73), act, Value(), block([] { return Value(false); })}),
       Value::array({Value("~Pusta"), Value(80), Value(7)})});  // no action: skipped
  std::shared_ptr<BJytMenu> m = menu_of(SETMENU(items));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->count(), 3);
  EXPECT_EQ(m->FindItembyCaption(xb::pl("~Następny")), 1);
  EXPECT_TRUE(con().bindings().bound(78) && con().bindings().bound(110));
  for (int k : {68, 100, 73}) EXPECT_FALSE(con().bindings().bound(k)) << k;
  EXPECT_FALSE(m->item_enabled(2));
  EXPECT_FALSE(m->item_enabled(3));
  m->EnableItem(2);
  EXPECT_TRUE(con().bindings().bound(68) && con().bindings().bound(100));
  m->DisableItem(1);
  EXPECT_FALSE(con().bindings().bound(78));
  // A key bound to something else since is not taken away.
  const xb::BlockPtr other = xb::make_block([](xb::Args) { return Value(); });
  con().bindings().bind(100, other);
  m->UnSetHotKeys();
  EXPECT_EQ(con().bindings().find(100), other);
  EXPECT_FALSE(con().bindings().bound(68));
  script().key(con::K_ENTER);  // "Błędne parametry."
  EXPECT_TRUE(SETMENU(Value::array()).is_nil());
}

TEST_F(MenuBarTest, NmRoutinesActOnlyWhereTheCommandStillIs) {
  con().bindings().bind(kCapture, xb::make_block([&](xb::Args) {
    NMDISABLEMENU(2);  // "~Następny": a Polish caption, found as stored
    NMDELMENU(4);      // "~Dopisz" goes
    NMDISABLEMENU(4);  // now "~Aktualizuj" stands there: nothing happens
    NMENABLEMENU(9);   // beyond the bar
    std::shared_ptr<BJytMenu> m = current_menu_bar();
    EXPECT_EQ(m->count(), 8);
    EXPECT_FALSE(m->item_enabled(2));
    EXPECT_EQ(m->caption(4), "~Aktualizuj");
    EXPECT_TRUE(m->item_enabled(4));
    return Value();
  }));
  script().key(kCapture);
  script().key('n');  // disabled: no page down
  script().key(con::K_ESC);
  MTEWIDENGR(spec(), false);
  EXPECT_EQ(areas_.area(1)->recno(), 1u);
  // Without the option the form's command bar is changed instead.
  xb::memvar::assign("FLAGMTEWID", Value(false));
  EXPECT_NO_THROW(NMADISABLEMENU(4));
  EXPECT_NO_THROW(NMAENABLEMENU(4));
}

TEST_F(MenuBarTest, HotKeyAndActionItemsAndRemoveDot) {
  struct Dot {
    const char* in;
    const char* out;
  };
  for (Dot d : {Dot{"Kody......", "Kody"}, Dot{"  Kasa . . .  ", "Kasa"}, Dot{"Bez kropek", "Bez kropek"},
                Dot{"...", ""}})
    EXPECT_EQ(REMOVEDOT(d.in), d.out) << d.in;
  dict_add(Dict::Actions, Value(-4), nothing(), Value("Kody"), Value(3), Value(), Value());
  dict_add(Dict::HotKeys, Value(-6), nothing(), Value("Drukuj"), Value(), Value(), Value());
  Value hot, actions;
  REDACTHOTACT(hot, actions);
  ASSERT_EQ(actions.items().size(), 1u);
  ASSERT_EQ(hot.items().size(), 1u);
  // The label width fills "Kody" and "Drukuj" with full stops: they go.
  EXPECT_EQ(actions.items()[0].items()[0].str(), "Kody\t [F5] ");
  EXPECT_EQ(actions.items()[0].items()[3].num(), 3);
  EXPECT_EQ(hot.items()[0].items()[0].str(), "Drukuj\t [F7]");
}

TEST_F(MenuBarTest, KeysAreUnboundWhenTheRegisterEndsWhicheverWay) {
  const xb::BlockPtr mine = xb::make_block([](xb::Args) { return Value(); });
  // A hot key of the module whose action fails: chosen from "F-Spec".
  dict_add(Dict::HotKeys, Value(-6), block([]() -> Value { throw xb::ErrorBreak(xb::Error{}); }), Value("Błąd"),
           Value(), Value(), Value());
  enum class End { Esc, Error, MenuError, Leaving };
  for (End how : {End::Esc, End::Error, End::MenuError, End::Leaving}) {
    SCOPED_TRACE(int(how));
    con().bindings().clear();
    con().bindings().bind(con::K_F5, mine);
    con().bindings().bind(kCapture, xb::make_block([how](xb::Args) {
      if (how == End::Error) throw xb::ErrorBreak(xb::Error{});
      if (how == End::Leaving) ListContext::current()->leaving = true;
      return Value();
    }));
    script().key(con::K_DOWN);
    if (how == End::MenuError) {
      script().key(con::alt_letter('f'), con::kModAlt);
      script().key(con::K_ENTER);
    } else {
      script().key(how == End::Esc ? con::K_ESC : kCapture);
    }
    const bool fails = how == End::Error || how == End::MenuError;
    if (fails) EXPECT_THROW(MTEWIDENGR(spec(), how == End::MenuError), xb::ErrorBreak);
    else MTEWIDENGR(spec(), false);
    for (int k : kLetters) EXPECT_FALSE(con().bindings().bound(k)) << k;
    for (int k : {con::K_UP, con::K_DOWN, con::K_PGDN, con::K_F7, con::K_F10, con::K_MENUEVENT})
      EXPECT_FALSE(con().bindings().bound(k)) << k;
    EXPECT_EQ(con().bindings().find(con::K_F5), mine);
    EXPECT_EQ(con().event_mask(), con::INKEY_KEYBOARD);
    EXPECT_FALSE(current_menu_bar());  // the bar of the register that ended is not left current
    EXPECT_EQ(script().pending(), 0u);
  }
}

class MenuFormTest : public testing::MenuTest {
 protected:
  MenuFormTest() {
    frame::TR35CLEAR(Value("NFORM1"));  // no key remembered from another test
    form::BLCHANGE(form::kAssign, Value(xb::make_block([](xb::Args a) {
                     a[1] = Value::array({Value::array({Value(), Value(), Value(), Value(""), Value(), Value(0),
                                                        Value(2), Value("KOD")}),
                                          Value::array({Value(), Value(), Value(), Value(""), Value(), Value(0),
                                                        Value(8), Value("NAZWA")})});
                     return Value();
                   })));
  }
  form::FormSpec spec() {
    form::FormSpec s;
    s.p_top = 3, s.p_left = 1, s.p_bottom = 12, s.p_right = 40;
    s.p_area = 1;
    s.p_rows = 1;
    return s;
  }
};

TEST_F(MenuFormTest, FormRunsFromItsBarAndMovementKeys) {
  record([] { return std::to_string(form::GETPOSITION()); });
  script().key(con::K_DOWN);
  script().key(con::K_DOWN);
  script().key(kCapture);
  script().key(con::K_PGDN);
  script().key(kCapture);
  script().key(con::K_F10);
  script().key(con::K_RIGHT);
  script().key(con::K_ENTER);  // Następny
  script().key(kCapture);
  script().key(con::K_HOME);
  script().key(kCapture);
  script().key(con::K_ESC);
  EXPECT_TRUE(MTANFORM(spec(), false));
  ASSERT_EQ(seen_.size(), 4u);
  EXPECT_EQ(seen_[0], "3 2");
  EXPECT_NE(seen_[1], seen_[0]);
  EXPECT_NE(seen_[2], seen_[1]);
  EXPECT_EQ(seen_[3], "1 0");
  EXPECT_EQ(form::GETEXIT(), 1);
  EXPECT_EQ(menu_line(0).substr(0, 6), "Szukaj");
  for (int k : kLetters) EXPECT_FALSE(con().bindings().bound(k)) << k;
  for (int k : {con::K_UP, con::K_DOWN, con::K_HOME, con::K_F2}) EXPECT_FALSE(con().bindings().bound(k)) << k;
}

TEST_F(MenuFormTest, TheExitOperationLeavesNoKeysBehind) {
  con().bindings().bind(kCapture, xb::make_block([](xb::Args) {
    form::F_EXIT();
    return Value();
  }));
  script().key(con::K_DOWN);
  script().key(kCapture);
  script().key('x');  // the key the exit waits for
  EXPECT_TRUE(MTNFORM(spec(), false));
  EXPECT_FALSE(form::form_running());
  for (int k : kLetters) EXPECT_FALSE(con().bindings().bound(k)) << k;
  for (int k : {con::K_UP, con::K_DOWN, con::K_F2, con::K_MENUEVENT}) EXPECT_FALSE(con().bindings().bound(k)) << k;
  EXPECT_TRUE(con().bindings().bound(kCapture));
}

}  // namespace
}  // namespace reg
