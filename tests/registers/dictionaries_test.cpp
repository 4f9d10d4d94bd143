// Key names, the two dictionaries with their shared label width, the key
// help text, the availability and rights test and the work-area snapshot.
#include <gtest/gtest.h>

#include "console/keys.h"
#include "platform/fault_fs.h"
#include "registers/area_snapshot.h"
#include "registers/key_names.h"
#include "registers/list_context.h"
#include "registers/register_fixture.h"
#include "ui/help.h"
#include "xbase/cp852.h"
#include "xbase/error.h"

namespace reg {
namespace {

using xb::Value;

class DictionaryTest : public testing::RegisterTest {};

// F1 is 28, but F2..F10 are -1..-9, and F11/F12 are -40/-41. The Shift, Ctrl and Alt groups each
// take ten codes from -10, -20 and -30, with their F11 and F12 codes after -41 (Shift -42/-43 up
// to Alt -46/-47). Codes 0, 999 and -48 have no name.
TEST(KeyNames, FollowTheTable) {
  struct Case {
    int key;
    const char* name;
  } cases[] = {
      {28, "F1"},           {32, "[Spacja]"},       {281, "ALT+P"},         {305, "ALT+N"},
      {274, "ALT+E"},       {401, "Ctrl+\x19"},     {397, "Ctrl+\x18"},     {30, "Ctrl+PgDn"},
      {31, "Ctrl+PgUp"},    {23, "Ctrl+End"},       {29, "Ctrl+Home"},      {-1, "F2"},
      {-9, "F10"},          {-40, "F11"},           {-41, "F12"},           {-10, "Shift+F1"},
      {-19, "Shift+F10"},   {-42, "Shift+F11"},     {-43, "Shift+F12"},     {-20, "Ctrl+F1"},
      {-29, "Ctrl+F10"},    {-44, "Ctrl+F11"},      {-45, "Ctrl+F12"},      {-30, "Alt+F1"},
      {-39, "Alt+F10"},     {-46, "Alt+F11"},       {-47, "Alt+F12"},       {1, "CTRL+A"},
      {26, "CTRL+Z"},       {286, "ALT+A"},         {300, "ALT+Z"},         {293, "ALT+K"},
      {0, ""},              {999, ""},              {-48, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FKEYDESC(c.key), c.name) << "key " << c.key;
  // A non-numeric value and nil both give an empty name.
  EXPECT_EQ(FKEYDESC(Value("F1")), "");
  EXPECT_EQ(FKEYDESC(Value()), "");
  std::string name = "x";
  // Code 500 makes KEYMORECNV return true, but the name passed in stays unchanged.
  EXPECT_TRUE(KEYMORECNV(500, name));
  EXPECT_EQ(name, "x");
}

TEST_F(DictionaryTest, OneLabelWidthForBothDictionariesFilledWithDots) {
  dict_add(Dict::Actions, Value(-1), nothing(), Value("Konta"), Value(), Value(), Value());
  dict_add(Dict::HotKeys, Value(-4), nothing(), Value("Drukuj"), Value(), Value(), Value());
  dict_add(Dict::HotKeys, Value(-5), nothing(), Value(), Value(), Value(), Value());
  dict_add(Dict::Actions, Value(-2), nothing(), Value(), Value(), Value(), Value());
  // The width is the longest text label over both dictionaries: "Drukuj" (6) beats "Konta" (5),
  // and entries without a label add nothing.
  EXPECT_EQ(label_width(), 6);
  EXPECT_EQ(dict_element(Dict::Actions, Value(-1), 2).str(), "Konta.");
  // An action with no label is padded from empty, so it reads as width dots.
  EXPECT_EQ(dict_element(Dict::Actions, Value(-2), 2).str(), "......");
  // A longer label widens every text label of both dictionaries.
  dict_add(Dict::Actions, Value(-3), nothing(), Value("Dokumenty"), Value(), Value(), Value());
  // "Dokumenty" has 9 letters, so every padded label grows to 9, including those added before it.
  EXPECT_EQ(label_width(), 9);
  EXPECT_EQ(dict_element(Dict::Actions, Value(-1), 2).str(), "Konta....");
  EXPECT_EQ(dict_element(Dict::Actions, Value(-2), 2).str(), ".........");
  EXPECT_EQ(dict_element(Dict::HotKeys, Value(-4), 2).str(), "Drukuj...");
  // A hot key without a label has none, and reads as "".
  EXPECT_TRUE(dict_element(Dict::HotKeys, Value(-5), 2).is_str());
  EXPECT_EQ(dict_element(Dict::HotKeys, Value(-5), 2).str(), "");
  // A key never added gives nil, unlike the empty string of a hot key without a label.
  EXPECT_TRUE(dict_element(Dict::HotKeys, Value(-6), 2).is_nil());
  // Defaults: level 6, a condition that holds, text "".
  Value e = dict_entry(Dict::Actions, Value(-1));
  // Items 2 and 4 of the entry array hold the level and the text when none were given.
  EXPECT_EQ(e.items()[2].num(), 6);
  EXPECT_TRUE(dict_condition(Dict::Actions, Value(-1)));
  EXPECT_EQ(e.items()[4].str(), "");
  // A key missing from the dictionary has no condition to pass, so the answer is false.
  EXPECT_FALSE(dict_condition(Dict::Actions, Value(-9)));
}

TEST_F(DictionaryTest, KeyHelpTextListsHotKeysThenActionsWithLabelsOnly) {
  dict_add(Dict::HotKeys, Value(-4), nothing(), Value("Drukuj"), Value(), Value(), Value());
  dict_add(Dict::HotKeys, Value(-5), nothing(), Value(), Value(), Value(), Value());
  dict_add(Dict::Actions, Value(23), nothing(), Value("Konta"), Value(), Value(), Value());
  dict_add(Dict::Actions, Value(-4), nothing(), Value("Inne"), Value(), Value(), Value());
  // Key names are padded to 10 columns ("F5" plus 8 spaces, "Ctrl+End" plus 2) and labels to width
  // 6. The unlabelled hot key -5 is left out, and so is the action on -4 even though it has a
  // label.
  const std::string rule = std::string(76, '\xC4') + "\r\n";
  const std::string want = "Klawisze funkcyjne\r\n" + rule + "F5        Drukuj\r\n" + rule +
                           "Ctrl+End  Konta.\r\n";
  EXPECT_EQ(EWGRDESCRIPT(), want);
  // The same text is served as the help topic KLAWISZEFUNKCYJNE.
  EXPECT_EQ(ui::HLPGET("KLAWISZEFUNKCYJNE").str_or(), want);
}

TEST_F(DictionaryTest, CondrightGivesFiveAnswers) {
  bool available = true;
  dict_add(Dict::Actions, Value(-1), nothing(), Value("Otwarta"), Value(6), Value(), Value());
  dict_add(Dict::Actions, Value(-2), nothing(), Value("Warunek"), Value(6),
           block([&] { return Value(available); }), Value());
  dict_add(Dict::Actions, Value(-3), nothing(), Value("Dozwolona"), Value(3), Value(), Value());
  dict_add(Dict::Actions, Value(-4), nothing(), Value("Zabroniona"), Value(8), Value(), Value());
  struct Case {
    int key;
    bool cond;
    bool answer;
    const char* message;  // UTF-8; "" none
  } cases[] = {
      {-5, true, false, "Błędny opis ewidencji/funkcji"},
      {-2, false, false, ""},
      {-1, true, true, ""},
      {-3, true, true, ""},
      {-4, true, false, "Brak uprawnień do wykonania funkcji"},
  };
  // Only cases that expect a message queue F10 and Enter to close the box. capture_on(K_F10)
  // snapshots the screen when F10 is read, and pending() == 0 shows every queued key was used. So
  // exactly the cases with a message open a box: -5 is unknown, -2 fails its condition silently,
  // levels 6 and 3 pass, and level 8 is refused with a box.
  for (const Case& c : cases) {
    available = c.cond;
    snapshots_.clear();
    capture_on(con::K_F10);
    if (*c.message) {
      script().key(con::K_F10);
      script().key(con::K_ENTER);
    }
    EXPECT_EQ(CONDRIGHT(Value(c.key), Dict::Actions), c.answer) << c.key;
    if (*c.message) {
      EXPECT_TRUE(shows(c.message)) << c.key;
    } else {
      EXPECT_TRUE(snapshots_.empty()) << c.key;
    }
    EXPECT_EQ(script().pending(), 0u);
  }
}

// The register is marked open before SET_T, which leaves keys of both dictionaries bound. The
// hand-made binding on -7 must survive both clears.
TEST_F(DictionaryTest, EmptyingOrDeletingUnbindsOnlyItsOwnKeys) {
  set_register_open(true);
  dict_add(Dict::Actions, Value(-1), nothing(), Value("A"), Value(), Value(), Value());
  dict_add(Dict::Actions, Value(-2), nothing(), Value("B"), Value(), Value(), Value());
  dict_add(Dict::HotKeys, Value(-3), nothing(), Value("C"), Value(), Value(), Value());
  auto other = xb::make_block([](xb::Args) { return Value(); });
  con().bindings().bind(-7, other);
  SET_T();
  EXPECT_TRUE(con().bindings().bound(-1));
  EXPECT_TRUE(con().bindings().bound(-3));
  // Deleting one action unbinds only its own key, -2.
  dict_delete(Dict::Actions, Value(-2));
  EXPECT_FALSE(con().bindings().bound(-2));
  dict_clear(Dict::Actions);
  EXPECT_FALSE(con().bindings().bound(-1));
  EXPECT_TRUE(con().bindings().bound(-3));
  dict_clear(Dict::HotKeys);
  EXPECT_FALSE(con().bindings().bound(-3));
  // find returns the very block bound by hand, so each clear released only its own dictionary's
  // keys.
  EXPECT_EQ(con().bindings().find(-7), other);
}

TEST_F(DictionaryTest, ChangedEntryKeepsItsCondition) {
  dict_add(Dict::HotKeys, Value(-1), nothing(), Value("Stara"), Value(6), block([] { return Value(false); }),
           Value());
  // dict_change moves the entry from -1 to -2, returns the old label and keeps the old condition,
  // which returns false. Changing a key that is not there returns nil.
  EXPECT_EQ(dict_change(Dict::HotKeys, Value(-1), Value(-2), nothing(), Value("Nowa"), Value(6), Value()).str(),
            "Stara");
  EXPECT_TRUE(dict_entry(Dict::HotKeys, Value(-1)).is_nil());
  EXPECT_FALSE(dict_condition(Dict::HotKeys, Value(-2)));
  EXPECT_TRUE(dict_change(Dict::HotKeys, Value(-9), Value(-8), nothing(), Value("X"), Value(), Value()).is_nil());
}

TEST_F(DictionaryTest, OffModiBlanksCommandsTheUserLacks) {
  ListContext c(ListContext::Kind::Register);
  c.set(Var::AM_K, Value::array({Value("Szukaj"), Value("Dopisz"), Value("Kasuj")}));
  // Only the call with numeric 9 blanks commands: AM_K's second and third items (1-based 2 and 3)
  // become 0. The calls with 3 and with the string "9" leave the first command.
  OFF_MODI(Value(9), Value::array({Value(2), Value(3)}));
  OFF_MODI(Value(3), Value::array({Value(1)}));
  OFF_MODI(Value("9"), Value::array({Value(1)}));
  const auto& k = c.get(Var::AM_K).items();
  EXPECT_EQ(k[0].str(), "Szukaj");
  EXPECT_EQ(k[1].num(), 0);
  EXPECT_EQ(k[2].num(), 0);
}

TEST_F(DictionaryTest, SnapshotPutsBackNaturalOrderAndEmptySnapshotChangesNothing) {
  dbf::WorkArea& a = numbered(5);
  ASSERT_TRUE(a.set_order(0).is_ok());
  ASSERT_TRUE(a.go_to(3).is_ok());
  // The snapshot records area 1, record 3 and order 0, the natural order, which restoring through
  // its array form puts back.
  const AreaSnapshot s = SS_AREA();
  EXPECT_EQ(s.area, 1);
  EXPECT_EQ(s.recno, 3u);
  EXPECT_EQ(s.order, 0);
  const Value v = snapshot_value(s);
  ASSERT_TRUE(a.set_order(1).is_ok());
  ASSERT_TRUE(a.go_to(1).is_ok());
  SR_AREA(snapshot_from(v));
  EXPECT_EQ(a.order_number(), 0);
  EXPECT_EQ(a.recno(), 3u);
  ASSERT_TRUE(a.set_order(1).is_ok());
  // An array naming area 0 changes neither the order nor the record.
  SR_AREA(snapshot_from(Value::array({Value(0), Value(5), Value(0)})));
  EXPECT_EQ(a.order_number(), 1);
  EXPECT_EQ(a.recno(), 3u);
}

// A register putting its area back (SR_AREA) meets a changed record it
// cannot write: the failure reaches the run's error handler (the error log
// and the user's box), as the same call by name would raise it, instead of
// being dropped.
TEST_F(DictionaryTest, SnapshotThatCannotWriteTheChangedRecordTellsIt) {
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  numbered(5);
  // Shared, as at a station: a changed record is written when the area
  // moves or changes its order.
  ASSERT_TRUE(areas_.close(1).is_ok());
  ASSERT_TRUE(areas_.use(1, dir_.file("KODY.DBF"), "", dbf::OpenMode{true, false}).is_ok());
  dbf::WorkArea& a = *areas_.area(1);
  ASSERT_TRUE(a.add_order_file(dir_.file("KODY.NTX")).is_ok());
  ASSERT_TRUE(a.go_to(3).is_ok());
  const AreaSnapshot s = SS_AREA();
  ASSERT_TRUE(a.go_to(2).is_ok());
  // Record 2 is locked and changed, so restoring to record 3 must write it first.
  ASSERT_TRUE(a.lock_record().is_ok());
  ASSERT_TRUE(a.put("NAZWA", Value("Zmiana")).is_ok());
  std::vector<xb::Error> told;
  // The handler records each error and returns a default-built answer, so the test can check what
  // SR_AREA raised.
  xb::ErrorHandler old = xb::set_error_handler([&](xb::Error& e) {
    told.push_back(e);
    return xb::ErrorAnswer{};
  });
  // Only the next write fails; fired() confirms the restore reached that write.
  faults.fail_nth(1, plat::FaultyFs::kWrite);
  SR_AREA(s);
  const bool fired = faults.fired();
  faults.fail_nth(0);
  xb::set_error_handler(std::move(old));
  ASSERT_TRUE(fired);
  ASSERT_EQ(told.size(), 1u);
  // The error carries ORDSETFOCUS and DBFNTX, the names the write failure is raised under while
  // SR_AREA puts the order back.
  EXPECT_EQ(told[0].operation, "ORDSETFOCUS");
  EXPECT_EQ(told[0].subsystem, "DBFNTX");
  areas_.close_all();  // while the files' file system is there
}

}  // namespace
}  // namespace reg
