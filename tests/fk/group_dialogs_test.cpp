// The group and control-level dialogs on the headless console: keys in,
// screen text and the filter state or levels out.
#include "fk/accounts/group_dialogs.h"

#include <gtest/gtest.h>

#include "console/keys.h"
#include "console/widgets/get_field.h"
#include "fk/accounts/account_structure.h"
#include "fk/data/fk_vars.h"
#include "tables/table_fixture.h"
#include "ui/register_ui.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Value;

class GroupDialogsTest : public tables_test::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    ui::register_ui();
    register_account_structure();
    register_group_dialogs();
    // DL_K is set before KON_GRUP runs and equals the 13-character width of the KONTO field
    // created below.
    set_var("DL_K", Value(13));
    KON_GRUP();
    make_table("KSO.DBF", {{"KONTO", 'C', 13, 0}, {"NAZWA", 'C', 20, 0}}, {{Value("401"), Value("Konto")}});
    // The one-record KSO table is opened as alias KSO in work area 11 and then made current, so
    // every dialog in these tests has an account table to run against.
    ASSERT_TRUE(areas_->use(11, host("KSO.DBF"), "KSO", dbf::OpenMode{false, false}).is_ok());
    areas_->select_number(11);
  }
  // Element i goes to MEMSK(i+1): {8, 0, 3, 0, 5} sets MEMSK1 = 8, MEMSK3 = 3, MEMSK5 = 5 and the
  // other two to 0.
  void levels(std::array<int, 5> k) {
    for (int i = 0; i < 5; ++i) set_var("MEMSK" + std::to_string(i + 1), Value(k[size_t(i)]));
  }
  // Keys: text, with "\n" for Enter and "\x1b" for Esc.
  void keys(std::string_view s) {
    std::string run;
    // Plain characters are gathered and sent as one text run; flushing before each Enter or Esc
    // keeps the keys in the order written, so "4?1\n" becomes text "4?1" followed by K_ENTER.
    auto flush = [&] {
      if (!run.empty()) backend_->text(run);
      run.clear();
    };
    for (char ch : s) {
      if (ch == '\n' || ch == '\x1b') {
        flush();
        backend_->key(ch == '\n' ? con::K_ENTER : con::K_ESC);
      } else {
        run += ch;
      }
    }
    // Trailing text is sent without Enter, so the dialog keeps waiting; when the scripted keys run
    // out the console throws ScriptEnded, which lets a test read the screen of a dialog that is
    // still open.
    flush();
  }
  std::string screen() {
    std::string out;
    for (int r = 0; r < 25; ++r) out += console_->screen_row(r) + "\n";
    return out;
  }
  std::string var(const char* name) { return var_text(name); }
};

TEST_F(GroupDialogsTest, GroupKeyOnTheBottomRowShowsItsPrompt) {
  keys("4?1");
  // With no Enter the dialog never returns, and the typed group is still on the bottom row after
  // the throw.
  EXPECT_THROW(POCZ_GRUP("konto", xb::pl("Grupa kont: ")), con::ScriptEnded);
  EXPECT_EQ(xb::rtrim(console_->screen_row(24)), "Grupa kont: 4?1");

  // A '?' leaves its position out of the condition, and the prefix stops at the first '?': "4?1"
  // compares positions 1 and 3 with prefix "4". Input is upper-cased, all-'?' input gives ".t."
  // with an empty prefix and group, and Esc returns false with ".T." and S_NAZPOL empty.
  struct Case {
    const char* keys;
    bool chosen;
    const char* condition;
    const char* prefix;
    const char* group;
  } cases[] = {
      {"4?1\n", true, "substr (konto,1,1)  = \"4\".and.substr (konto,3,1)  = \"1\"", "4", "4?1"},
      {"ab\n", true, "substr (konto,1,2)  = \"AB\"", "AB", "AB"},  // upper case
      {"???\n", true, ".t.", "", ""},
      {"40\x1b", false, ".T.", "", ""},  // Esc: nothing set
  };
  for (const Case& c : cases) {
    // Resetting before every case means each row's expected variables come from its own keys
    // alone, not from the row before.
    KON_GRUP();
    keys(c.keys);
    EXPECT_EQ(POCZ_GRUP("konto", "Grupa: "), c.chosen) << c.keys;
    EXPECT_EQ(var("S_WARUN"), c.condition) << c.keys;
    EXPECT_EQ(var("S_POCZ"), c.prefix) << c.keys;
    EXPECT_EQ(var("S_GRUP"), c.group) << c.keys;
    EXPECT_EQ(var("S_NAZPOL"), c.chosen ? "konto" : "") << c.keys;
  }
  // Without a prompt: the caller's RO_KOM.
  xb::memvar::PrivateFrame frame;
  // The frame scopes the private RO_KOM to this block; with an empty prompt the dialog shows
  // RO_KOM's text on row 24 instead.
  xb::memvar::make_private("RO_KOM") = Value("Konta: ");
  keys("5");
  EXPECT_THROW(POCZ_GRUP("konto", ""), con::ScriptEnded);
  EXPECT_EQ(xb::rtrim(console_->screen_row(24)), "Konta: 5");
}

TEST_F(GroupDialogsTest, RangeDialogRefusesAnUpperBoundBelowTheLower) {
  keys("");
  // With no keys at all, the dialog's labels are on screen when the script ends.
  EXPECT_THROW(POCZ_GR_Z(), con::ScriptEnded);
  const std::string shown = screen();
  for (const char* text : {"Podaj zakres", "Zakres kont  ", "do: ", ", grupa kont "})
    EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;

  keys("200\n100\n4?\n");  // the upper bound stays refused: the dialog never ends
  EXPECT_THROW(POCZ_GR_Z(), con::ScriptEnded);

  struct Case {
    const char* keys;
    const char* from;
    const char* to;
    const char* condition;
    const char* prefix;
    const char* group;
  } cases[] = {
      {"200\n300\n4?\n", "200", "300", "substr(konto,1,1)=\"4\"", "4", "4"},
      {"\n\n4??01\n", "", "", "substr(konto,1,1)=\"4\".and.substr(konto,4,2)=\"01\"", "4", "4??01"},
      {"\n100\n\n", "", "100", ".t.", "", ""},  // a lone upper bound
  };
  for (const Case& c : cases) {
    // S_WART is set to "x" before each run, so the check at the end of the loop shows that the
    // dialog clears it.
    set_var("S_WART", Value("x"));
    keys(c.keys);
    const std::optional<RangeChoice> r = POCZ_GR_Z();
    ASSERT_TRUE(r) << c.keys;
    EXPECT_EQ(r->from, c.from) << c.keys;
    EXPECT_EQ(r->to, c.to) << c.keys;
    EXPECT_EQ(r->condition, c.condition) << c.keys;
    EXPECT_EQ(r->prefix, c.prefix) << c.keys;
    EXPECT_EQ(r->group, c.group) << c.keys;
    EXPECT_EQ(var("S_NAZPOL"), "konto");
    EXPECT_EQ(var("S_WART"), "");
  }
  keys("\x1b");
  // Esc leaves the range dialog with no choice.
  EXPECT_FALSE(POCZ_GR_Z());
  // The runtime form answers through its reference arguments.
  keys("1\n2\n3\n");
  // The first argument names the field; after the call the lower bound is in args[4], the upper
  // bound in args[5] and the group text in args[8].
  std::vector<Value> args = {Value("konto"), Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value()};
  EXPECT_TRUE(xb::routines::call("POCZ_GR_Z", xb::Args(args.data(), args.size())).bool_or(false));
  EXPECT_EQ(args[4].str_or(), "1");
  EXPECT_EQ(args[5].str_or(), "2");
  EXPECT_EQ(args[8].str_or(), "3");
}

TEST_F(GroupDialogsTest, ControlLevelsDialog) {
  levels({8, 0, 3, 0, 5});
  keys("");
  // A null names pointer means no print-names question; 0 is the account-group length, which the
  // last refusal case raises to 3.
  EXPECT_THROW(SPRSTK0(nullptr, 0), con::ScriptEnded);
  std::string shown = screen();
  EXPECT_NE(shown.find("Podaj stopnie kontroli    1:  8"), std::string::npos) << shown;
  // The fifth level's field sits directly under the first, after the 26 columns of the prompt
  // text.
  EXPECT_NE(shown.find(std::string(26, ' ') + "5:  5"), std::string::npos) << shown;

  // Enter through the five fields accepts them: {8, 0, 3, 0, 5} comes back as {8, 5, 3, 0, 0},
  // with the zeros at the end, and rows 21 and 22 show the chosen levels under a heading.
  keys("\n\n\n\n\n");
  std::optional<std::array<int, 5>> k = SPRSTK0(nullptr, 0);
  ASSERT_TRUE(k);
  EXPECT_EQ(*k, (std::array<int, 5>{8, 5, 3, 0, 0}));
  EXPECT_NE(console_->screen_row(21).find(" 8    5    3    0    0"), std::string::npos);
  EXPECT_NE(console_->screen_row(22).find("WYBRANE STOPNIE KONTROLI"), std::string::npos);

  // Refusals: two equal levels, all levels 0, a level narrower than the
  // account group.
  struct Case {
    std::array<int, 5> start;
    int group;
    const char* keys;  // up to the refused field
    const char* shown;
  } refusals[] = {
      {{3, 3, 0, 0, 0}, 0, "\n", "Stopień kontroli pokrywa się ze stopniem 2"},
      {{0, 0, 0, 0, 0}, 0, "\n\n\n\n\n", "Błędnie podane stopnie kontroli!"},
      {{2, 0, 0, 0, 0}, 3, "\n", "Ilość znaków stopni kontroli"},
  };
  for (const Case& c : refusals) {
    levels(c.start);
    keys(c.keys);
    // The refusal keeps the dialog open, so the call ends in ScriptEnded and the message is read
    // off the screen.
    EXPECT_THROW(SPRSTK0(nullptr, c.group), con::ScriptEnded) << c.shown;
    shown = screen();
    EXPECT_NE(shown.find(c.shown), std::string::npos) << c.shown << "\n" << shown;
  }
  levels({4, 0, 0, 0, 0});
  keys("\x1b");
  // Esc returns no levels even when the start is valid.
  EXPECT_FALSE(SPRSTK0(nullptr, 0));
}

TEST_F(GroupDialogsTest, ControlLevelsWithThePrintNamesBox) {
  levels({4, 0, 0, 0, 0});
  bool names = false;
  keys("");
  EXPECT_THROW(SPRSTK0(&names, 0), con::ScriptEnded);
  EXPECT_NE(screen().find("Czy w podsumowaniach drukować nazwy? [ ]"), std::string::npos) << screen();
  // Five Enters pass the level fields, the space ticks the box and Enter accepts; the answer is
  // written through the pointer.
  keys("\n\n\n\n\n \n");
  std::optional<std::array<int, 5>> k = SPRSTK0(&names, 0);
  ASSERT_TRUE(k);
  EXPECT_TRUE(names);
}

TEST_F(GroupDialogsTest, LevelFieldsAddedToACallersDialog) {
  levels({6, 4, 0, 0, 0});
  Value fields = Value::array({Value("kept")});
  Value lv;
  // Five GetFields are appended after the caller's existing item, all on row 3: the first at
  // column 10, the others at 32, 36, 40 and 44, each showing its MEMSK level. lv becomes the array
  // they are bound to.
  GETSPRSTK0(fields, 3, 10, lv, 0);
  ASSERT_EQ(fields.items().size(), 6u);
  ASSERT_TRUE(lv.is_array());
  const int cols[] = {10, 32, 36, 40, 44};
  for (size_t i = 0; i < 5; ++i) {
    auto g = std::dynamic_pointer_cast<con::GetField>(fields.items()[i + 1].object());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->name(), "skkon[" + std::to_string(i + 1) + "]");
    EXPECT_EQ(g->row(), 3);
    EXPECT_EQ(g->col(), cols[i]);
    EXPECT_EQ(int(g->value().num_or(-1)), i == 0 ? 6 : i == 1 ? 4 : 0);
  }
  // Bound to the levels.
  auto first = std::dynamic_pointer_cast<con::GetField>(fields.items()[1].object());
  // Writing through the first field changes lv's first element, so the caller reads the edited
  // levels from lv.
  first->var_put(Value(7));
  EXPECT_EQ(lv.items()[0].num_or(-1), 7);
}

}  // namespace
}  // namespace fk
