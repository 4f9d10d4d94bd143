// The read loop with buttons through the headless console: keys in, values,
// visits and screen text out.
#include "ui/read_modal.h"

#include <gtest/gtest.h>

#include "console/widgets/get_reader.h"
#include "ui/get_ext.h"
#include "ui/ui_fixture.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace ui {
namespace {

using namespace con;  // key codes
using xb::pl;
using xb::Value;

// Each scripted key carries a code and its modifier bits; `mods` defaults to none so a case can
// write just {K_ENTER}.
struct Key {
  int code;
  uint8_t mods = kModNone;
};

// Each test starts from default read settings and an empty clipboard. The destructor resets the
// read settings again, so an insert-mode toggle left by one test cannot change how the next one
// types.
class ReadModalTest : public testing::UiTest {
 protected:
  ReadModalTest() {
    read_settings() = ReadSettings{};
    set_clipboard("");
  }
  ~ReadModalTest() override { read_settings() = ReadSettings{}; }

  // An entry field named `name` on `row` whose WHEN appends the name to the
  // visit log.
  BGetPtr field(const char* name, int row, Value& place, std::string picture = {}) {
    // Each field starts at column 10 of its row, which the screen checks below rely on.
    BGetPtr g = GETNEW(row, 10, ref_binding(place), name, std::move(picture));
    // The name is copied into a std::string so the block owns it rather than holding the caller's
    // pointer.
    std::string n = name;
    // The log gains the name each time focus enters the field, so a string such as "abcc" records
    // the order of visits, including a re-entry into the same field.
    g->set_pre_block(xb::make_block([this, n](xb::Args a) {
      if (!xb::arg(a, 1).bool_or(false)) visits_ += n;  // not the validation pass
      return Value(true);
    }));
    return g;
  }
  // All keys are queued before READMODAL starts, and the read then takes them in order.
  void keys(const std::vector<Key>& ks) {
    for (const Key& k : ks) script().key(k.code, k.mods);
  }
  // Lets fields and buttons of different pointer types be passed together as one vector of GetPtr.
  static std::vector<GetPtr> list(std::initializer_list<GetPtr> l) { return l; }

  // The concatenated field names, in the order the fields were entered.
  std::string visits_;
  xb::SettingsScope settings_scope_;
};

// Traced: "down on the last field stays there" moves a to b to c, and the third Down re-enters c,
// giving "abcc". PgDn then ends the read. Without READEXIT, Up on the first field re-enters a in
// the same way.
TEST_F(ReadModalTest, MovementRules) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    bool read_exit;
    const char* visits;
  } cases[] = {
      {"enter through all fields ends the read", {{K_ENTER}, {K_ENTER}, {K_ENTER}}, false, "abc"},
      {"down on the last field stays there", {{K_DOWN}, {K_DOWN}, {K_DOWN}, {K_PGDN}}, false, "abcc"},
      {"up on the first field stays there", {{K_UP}, {K_PGDN}}, false, "aa"},
      {"with READEXIT down past the last ends", {{K_DOWN}, {K_DOWN}, {K_DOWN}}, true, "abc"},
      {"with READEXIT up before the first ends", {{K_UP}}, true, "a"},
      {"ctrl+end and ctrl+home", {{K_CTRL_END}, {K_CTRL_HOME}, {K_PGUP}}, false, "aca"},
      {"up from the second field", {{K_DOWN}, {K_UP}, {K_ESC}}, false, "aba"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    visits_.clear();
    Value a("   "), b("   "), c("   ");
    // READEXIT is set per case and turned off again at the end of the loop, so it cannot carry
    // into the next case.
    READEXIT(tc.read_exit);
    keys(tc.keys);
    READMODAL(list({field("a", 1, a), field("b", 2, b), field("c", 3, c)}));
    EXPECT_EQ(visits_, tc.visits);
    // Zero pending keys shows the read ended on the last scripted key, not before it.
    EXPECT_EQ(script().pending(), 0u);
    READEXIT(false);
  }
}

// Down from a skips the static text and lands on b, and Up skips it back to a, giving "abab". Its
// WHEN block never runs, and its label is drawn in brackets on row 2.
TEST_F(ReadModalTest, StaticTextIsSkippedBothWays) {
  Value a("  "), b("  ");
  ButtonSpec s;
  s.label = Value("Tekst");
  s.kind = kStaticText;
  s.row = 2;
  s.col = 10;
  int entered = 0;
  s.when = xb::make_block([&](xb::Args) {
    ++entered;
    return Value(true);
  });
  keys({{K_DOWN}, {K_UP}, {K_DOWN}, {K_PGDN}});
  READMODAL(list({field("a", 1, a), BUTTONNEW(s), field("b", 3, b)}));
  EXPECT_EQ(visits_, "abab");
  EXPECT_EQ(entered, 0);
  EXPECT_TRUE(con().screen_row(2).find("[Tekst]") != std::string::npos);
}

// Enter on the OK button leaves K_PGDN as the last key, and Space on Cancel leaves K_ESC. Both
// buttons therefore end the read the same way as the keys they stand for. Cancel keeps the old
// value even after 'z' was typed.
TEST_F(ReadModalTest, OkAndCancelButtons) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    int ok_runs, cancel_runs, last_key;
    const char* value;
  } cases[] = {
      {"PgDn in a field runs the OK action", {{'x'}, {K_PGDN}}, 1, 0, K_PGDN, "x  "},
      {"Enter on the OK button", {{'y'}, {K_DOWN}, {K_ENTER}}, 1, 0, K_PGDN, "y  "},
      {"Esc runs the Cancel action", {{'z'}, {K_ESC}}, 0, 1, K_ESC, "   "},
      {"Space on the Cancel button", {{K_DOWN}, {K_DOWN}, {K_SPACE}}, 0, 1, K_ESC, "   "},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    Value v("   ");
    int ok = 0, cancel = 0;
    keys(tc.keys);
    // OK sits on row 3 at column 10 and Cancel at column 20, so from field a one Down reaches OK
    // and two reach Cancel.
    auto okb = BUTTONOK(xb::make_block([&](xb::Args) {
      ++ok;
      return Value();
    }), "", 3, 10);
    auto cb = BUTTONCANCEL(xb::make_block([&](xb::Args) {
      ++cancel;
      return Value();
    }), "", 3, 20);
    READMODAL(list({field("a", 1, v), okb, cb}));
    EXPECT_EQ(ok, tc.ok_runs);
    EXPECT_EQ(cancel, tc.cancel_runs);
    EXPECT_EQ(con().last_key(), tc.last_key);
    EXPECT_EQ(v.str(), tc.value);
  }
}

// On its first run, the action sets GE_NOEXIT on the get passed as its first argument. The read
// therefore stays open and field a is entered again ("aa"), takes 'q', and the second PgDn ends
// the read.
TEST_F(ReadModalTest, OkActionThatClearsTheExitStateKeepsTheDialogOpen) {
  Value v("   ");
  int runs = 0;
  auto okb = BUTTONOK(xb::make_block([&](xb::Args a) {
    if (++runs == 1) std::dynamic_pointer_cast<GetField>(a[0].object())->set_exit_state(GE_NOEXIT);
    return Value();
  }), "", 3, 10);
  keys({{K_PGDN}, {'q'}, {K_PGDN}});
  READMODAL(list({field("a", 1, v), okb}));
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(v.str(), "q  ");
  EXPECT_EQ(visits_, "aa");
}

// With validate on, PgDn runs b's post block. Blank b fails, so focus goes to b ("ab"), 'k' is
// typed, and the next PgDn ends the read. With validate off, the first PgDn ends at once and b
// stays blank.
TEST_F(ReadModalTest, ValidateFlagMovesTheFocusToTheInvalidField) {
  Value a("   "), b("   "), c("   "), d("   ");
  auto fb = field("b", 2, b);
  fb->set_post_block(xb::make_block([&](xb::Args) { return Value(!xb::blank_text(b.str())); }));
  for (bool validate : {true, false}) {
    SCOPED_TRACE(validate);
    visits_.clear();
    // fb is shared by both passes, so b is blanked again before each pass.
    b = Value("   ");
    if (validate)
      keys({{K_PGDN}, {'k'}, {K_PGDN}});
    else
      keys({{K_PGDN}});
    ReadOptions o;
    o.validate = validate;
    READMODAL(list({field("a", 1, a), fb, field("c", 3, c), field("d", 4, d)}), o);
    EXPECT_EQ(visits_, validate ? "ab" : "a");
    EXPECT_EQ(b.str(), validate ? "k  " : "   ");
  }
}

// The snapshot taken on F10, before Enter, shows the field while it has focus: digits with the
// picture's decimal mark and no group separators. After the read, the field shows the full
// picture, and "@E" swaps the two marks: 1,234.50 versus 1.234,50.
TEST_F(ReadModalTest, CommaAndEuropeanPicturesWhileFocusedAndAfter) {
  struct Case {
    const char* picture;
    const char* typed;
    double expected;
    const char* focused;  // the field while typing, UTF-8
    const char* after;
  } cases[] = {
      {"999,999.99", "1234.5", 1234.5, "▒  1234.50", "  1,234.50"},
      {"@E 999,999.99", "1234,5", 1234.5, "▒  1234,50", "  1.234,50"},
      {"999.99", "12.5", 12.5, " 12.50", " 12.50"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.picture);
    snapshots_.clear();
    capture_on(K_F10);
    // A numeric value of width 9 with 2 decimals.
    Value v = Value::num(0, 9, 2);
    script().text(tc.typed);
    script().key(K_F10);
    script().key(K_ENTER);
    READMODAL(list({field("n", 1, v, tc.picture)}));
    EXPECT_DOUBLE_EQ(v.num(), tc.expected);
    // Row 1 of the first snapshot; the field text begins at column 10.
    std::string row1 = snapshots_.at(0).at(1);
    EXPECT_EQ(row1.substr(10, std::string(tc.focused).size()), tc.focused);
    std::string shown = con().screen_row(1);
    EXPECT_EQ(shown.substr(10, std::string(tc.after).size()), tc.after);
  }
}

// Insert mode is off at the start of each case. Ins turns it on and it stays on after the read, so
// 'x' shifts "abc " to "xabc". In overwrite mode, Ctrl+Ins pastes "Q" over 'a'. Two Shift+Right
// select "ab", and Ctrl+PgDn copies it.
TEST_F(ReadModalTest, CtrlAndShiftModifiers) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    const char* value;
    const char* clipboard;
    bool insert_after;
  } cases[] = {
      {"Ins toggles insert mode", {{K_INS}, {'x'}, {K_ENTER}}, "xabc", "", true},
      {"Ctrl+V pastes", {{K_INS, kModCtrl}, {K_ENTER}}, "Qbc ", "Q", false},
      {"PgDn accepts", {{'z'}, {K_PGDN}}, "zbc ", "", false},
      {"Ctrl+C copies the Shift selection",
       {{K_RIGHT, kModShift}, {K_RIGHT, kModShift}, {K_PGDN, kModCtrl}, {K_ENTER}},
       "abc ",
       "ab",
       false},
      {"Shift+End then Del deletes the selection",
       {{K_RIGHT}, {K_END, kModShift}, {K_DEL}, {K_ENTER}},
       "a   ",
       "",
       false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    read_settings().insert = false;
    // Only the paste case starts with "Q" on the clipboard; every other case starts empty.
    set_clipboard(std::string(tc.what).find("pastes") != std::string::npos ? "Q" : "");
    Value v("abc ");
    keys(tc.keys);
    READMODAL(list({field("a", 1, v)}));
    EXPECT_EQ(v.str(), tc.value);
    // The clipboard is checked only for the copy case.
    if (std::string(tc.what).find("copies") != std::string::npos) { EXPECT_EQ(clipboard(), tc.clipboard); }
    EXPECT_EQ(read_settings().insert, tc.insert_after);
  }
}

// The carriage return and escape bytes are dropped. The printable "abcdefghij" is then cut to the
// five-character width of field a, giving "abcde".
TEST_F(ReadModalTest, PasteTypesOnlyPrintableCharactersCutToTheField) {
  set_clipboard("ab\rc\x1b" "defghij");
  Value v("     "), w("  ");
  keys({{K_INS, kModCtrl}, {K_PGDN}});
  READMODAL(list({field("a", 1, v), field("b", 2, w)}));
  EXPECT_EQ(v.str(), "abcde");
  EXPECT_EQ(w.str(), "  ");
  EXPECT_EQ(visits_, "ab");  // typed out: Enter moved on, nothing answered a question
}

// Each control is placed on its own row, 1 to 5, with OK on row 6. The scripted keys walk down
// them one at a time and end with PgDn.
TEST_F(ReadModalTest, EveryControlKind) {
  bool checked = false;
  int dropdown_opened = 0, radio_runs = 0, pushed = 0, combo_checks = 0;
  Value combo("    ");
  ButtonSpec check;
  check.kind = kCheckBox;
  check.row = 1;
  // The check box label is a block evaluated on drawing, so after Space flips `checked`, row 1
  // shows "[X]".
  check.label = Value(xb::BlockPtr(xb::make_block([&](xb::Args) { return Value(checked ? "[X]" : "[ ]"); })));
  check.action = xb::make_block([&](xb::Args) {
    checked = !checked;
    return Value();
  });
  ButtonSpec drop;
  drop.kind = kDropDown;
  drop.row = 2;
  drop.label = Value("lista");
  drop.action = xb::make_block([&](xb::Args) {
    ++dropdown_opened;
    return Value();
  });
  // Starts as a copy of the drop-down spec, then replaces kind, row, label and action.
  ButtonSpec radio = drop;
  radio.kind = kRadio;
  radio.row = 3;
  radio.label = Value("( )");
  radio.action = xb::make_block([&](xb::Args) {
    ++radio_runs;
    return Value();
  });
  ButtonSpec cb;
  cb.kind = kComboBox;
  cb.row = 4;
  // The combo's label is a binding to `combo`, so 'a', Space and 'b' are typed into it, giving "a
  // b ".
  cb.label = Value(ref_binding(combo));
  cb.action = xb::make_block([&](xb::Args) { return Value(true); });
  cb.valid = xb::make_block([&](xb::Args) {
    ++combo_checks;
    return Value(true);
  });
  ButtonSpec push;
  push.kind = kPushButton;
  push.row = 5;
  push.label = Value("Akcja");
  push.action = xb::make_block([&](xb::Args) {
    ++pushed;
    return Value();
  });
  keys({{K_SPACE}, {K_DOWN},            // check box: Space toggles
        {K_TAB}, {K_DOWN},              // drop-down: Tab opens the list
        {K_SPACE}, {K_DOWN},            // radio button: Space runs the action
        {'a'}, {K_SPACE}, {'b'}, {K_DOWN},  // combo: Space is typed
        {K_ENTER}, {K_SPACE}, {K_DOWN},     // push button: Enter and Space
        {K_PGDN}});
  READMODAL(list({BUTTONNEW(check), BUTTONNEW(drop), BUTTONNEW(radio), BUTTONNEW(cb), BUTTONNEW(push),
                  BUTTONOK({}, "", 6, 0)}));
  EXPECT_TRUE(checked);
  EXPECT_EQ(dropdown_opened, 1);
  EXPECT_EQ(radio_runs, 1);
  EXPECT_EQ(combo.str(), "a b ");
  EXPECT_GE(combo_checks, 1);
  // Two pushes: one from Enter and one from Space.
  EXPECT_EQ(pushed, 2);
  EXPECT_EQ(con().screen_row(1).substr(0, 3), "[X]");
}

// The key check returns false whenever the buffer holds a digit, so '1' and '2' are refused and
// "ab  " remains. EXPECT_GE checks that at least two tones sounded.
TEST_F(ReadModalTest, KeyValidationRefusesAKey) {
  Value v("    ");
  auto g = field("a", 1, v);
  ext_slot(*g, kValidKey, Value(xb::BlockPtr(xb::make_block([&](xb::Args a) {
    auto f = std::dynamic_pointer_cast<GetField>(a[0].object());
    return Value(f->buffer().find_first_of("0123456789") == std::string::npos);
  }))));
  script().text("a1b2");
  script().key(K_ENTER);
  READMODAL(list({g}));
  EXPECT_EQ(v.str(), "ab  ");
  EXPECT_GE(script().tone_count(), 2);
}

// Two-digit years 00 to 39 become 20xx and 40 to 99 become 19xx. 39 gives 2039 and 40 gives 1940.
// "000229" resolves to 2000, where 29 February exists.
TEST_F(ReadModalTest, TwoDigitYearsAroundThe1940Window) {
  struct Case {
    const char* typed;
    xb::Date expected;
  } cases[] = {
      {"391231", xb::make_date(2039, 12, 31)},
      {"400101", xb::make_date(1940, 1, 1)},
      {"991231", xb::make_date(1999, 12, 31)},
      {"000229", xb::make_date(2000, 2, 29)},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.typed);
    // An empty date makes the field a date field.
    Value d = Value(xb::Date{});
    script().text(tc.typed);
    READMODAL(list({field("d", 1, d)}));
    ASSERT_TRUE(d.is_date());
    EXPECT_EQ(xb::dtos(d.date()), xb::dtos(tc.expected));
  }
}

// The offsets move the drawing to row 1+2=3 and column 2+3=5, hence the five leading spaces before
// the prompt. The get itself still reports row 1 and column 2.
TEST_F(ReadModalTest, PromptsDescriptionsAndOffsets) {
  Value v("abc");
  AlertGetSpec s;
  s.binding = ref_binding(v);
  s.name = "A";
  s.prompt = pl("Nazwa: ");
  s.descript = pl(" (opis)");
  s.row = 1;
  s.col = 2;
  auto g = ALERTGET(s);
  snapshots_.clear();
  capture_on(K_F10);
  keys({{K_F10}, {K_ENTER}});
  ReadOptions o;
  o.row_offset = 2;
  o.col_offset = 3;
  READMODAL(list({g}), o);
  EXPECT_EQ(snapshots_.at(0).at(3), "     Nazwa: abc (opis)");
  EXPECT_EQ(g->row(), 1);
  EXPECT_EQ(g->col(), 2);
}

// The hot key block reads the current get's name from argument 2 and runs its own read, which
// takes 'i' and Enter. The outer read then resumes with 'o' and Enter.
TEST_F(ReadModalTest, ReadsNestAndHotKeysSeeTheCaller) {
  Value outer("  "), inner("  ");
  std::string seen;
  con().bindings().bind(K_F2, xb::make_block([&](xb::Args a) {
    seen = xb::arg(a, 2).str_or();
    READMODAL({GETNEW(5, 0, ref_binding(inner), "INNER")});
    return Value();
  }));
  keys({{K_F2}, {'i'}, {K_ENTER}, {'o'}, {K_ENTER}});
  READMODAL({GETNEW(1, 0, ref_binding(outer), "OUTER")});
  con().bindings().unbind(K_F2);
  EXPECT_EQ(seen, "OUTER");
  EXPECT_EQ(inner.str(), "i ");
  EXPECT_EQ(outer.str(), "o ");
  // After both reads, Ins has no binding in the console's binding table.
  EXPECT_FALSE(con().bindings().bound(K_INS));
}

// Five help texts in a fixed order. The last one is two CRLF-separated lines between two rules of
// 76 identical bytes.
TEST_F(ReadModalTest, BuiltInHelpTexts) {
  const auto& texts = read_help_texts();
  ASSERT_EQ(texts.size(), 5u);
  const char* keys[] = {"KLAWISZEGETA", "KLAWISZEDROPDOWNA", "KLAWISZEBUTTONA", "KLAWISZEBOOLEANA", "KLAWISZERADIO"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(texts[i].first, keys[i]);
  const std::string rule(76, '\xC4');
  EXPECT_EQ(texts[4].second, rule + "\r\n" + pl("Naciśnięcie klawisza spacji na tym polu") + "\r\n" +
                                 pl("wybierze opcję dotyczącą tego pola.") + "\r\n" + rule);
  EXPECT_NE(texts[0].second.find("\r\n" + rule + "\r\n" + pl("Klawisze funkcyjne (klawisze edycyjne):")),
            std::string::npos);
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// Resets the read settings and clipboard on construction only.
class ReadModalMouseTest : public testing::UiTest {
 protected:
  ReadModalMouseTest() {
    con::read_settings() = con::ReadSettings{};
    set_clipboard("");
  }
};

TEST_F(ReadModalMouseTest, ClickOnAnotherFieldMovesThereAndF1ShowsTheFieldsHelp) {
  xb::Value a("    "), b("    ");
  std::vector<std::string> help_asked;
  // These routines capture locals by reference, so they are redefined as empty stubs at the end of
  // the test. Later callers then never reach the dead locals.
  xb::routines::define("GETHELPITEM", [&](xb::Args x) {
    help_asked.push_back(xb::arg(x, 0).str_or());
    return xb::Value::array({xb::Value("linia"), xb::Value(1)});
  });
  int shown = 0;
  xb::routines::define("DISPHELPTEXT", [&](xb::Args) {
    ++shown;
    return xb::Value(true);
  });
  auto fa = GETNEW(1, 10, con::ref_binding(a), "POLEA");
  auto fb = GETNEW(3, 10, con::ref_binding(b), "POLEB");
  // The first cargo value, "POMOCB", is the key that F1 passes to GETHELPITEM.
  GETCARGOPREPARE(*fb, xb::Value("POMOCB"), xb::Value(), xb::Value(), xb::Value(), xb::Value());
  // Row 3, column 12 lies inside field b, which starts at column 10.
  script().mouse(con::K_LBUTTONDOWN, 3, 12);  // on field b
  script().key(con::K_F1);
  script().text("z");
  script().key(con::K_PGDN);
  READMODAL({fa, fb});
  EXPECT_EQ(b.str(), "z   ");
  EXPECT_EQ(shown, 1);
  ASSERT_FALSE(help_asked.empty());
  EXPECT_EQ(help_asked.back(), "POMOCB");
  xb::routines::define("GETHELPITEM", [](xb::Args) { return xb::Value(); });
  xb::routines::define("DISPHELPTEXT", [](xb::Args) { return xb::Value(); });
}

// Two Shift+Right select "ab". The right click at column 11 lies inside field a, and 'K' moves the
// menu to "Kopiuj". The copy leaves a unchanged, and Ctrl+Ins in b pastes "ab".
TEST_F(ReadModalMouseTest, ContextMenuCopiesTheSelection) {
  xb::Value a("abcd"), b("    ");
  auto fa = GETNEW(1, 10, con::ref_binding(a), "A");
  auto fb = GETNEW(3, 10, con::ref_binding(b), "B");
  script().key(con::K_RIGHT, con::kModShift);
  script().key(con::K_RIGHT, con::kModShift);
  script().mouse(con::K_RBUTTONDOWN, 1, 11);
  script().text("K");  // to "Kopiuj"
  script().key(con::K_ENTER);
  script().key(con::K_DOWN);
  script().key(con::K_INS, con::kModCtrl);  // paste into the next field
  script().key(con::K_PGDN);
  READMODAL({fa, fb});
  EXPECT_EQ(clipboard(), "ab");
  EXPECT_EQ(b.str(), "ab  ");
  EXPECT_EQ(a.str(), "abcd");
}

// A message box leaves the read's mouse events on: the second field takes
// its own right click after the menu of the first.
TEST_F(ReadModalMouseTest, ContextMenuPastesIntoTheNextFieldAfterACopy) {
  xb::Value a("abcd"), b("    ");
  auto fa = GETNEW(1, 10, con::ref_binding(a), "A");
  auto fb = GETNEW(3, 10, con::ref_binding(b), "B");
  script().key(con::K_RIGHT, con::kModShift);
  script().key(con::K_RIGHT, con::kModShift);
  script().mouse(con::K_RBUTTONDOWN, 1, 11);
  script().text("K");  // to "Kopiuj"
  script().key(con::K_ENTER);
  script().key(con::K_DOWN);
  // This time the paste comes from b's own context menu, opened by a right click inside b.
  script().mouse(con::K_RBUTTONDOWN, 3, 11);
  script().text("W");  // "Wklej", the only label that can be chosen
  script().key(con::K_ENTER);
  script().key(con::K_PGDN);
  READMODAL({fa, fb});
  EXPECT_EQ(clipboard(), "ab");
  EXPECT_EQ(b.str(), "ab  ");
  EXPECT_EQ(a.str(), "abcd");
}

}  // namespace
}  // namespace ui
