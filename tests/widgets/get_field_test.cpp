// Entry fields through the headless console: keys in, screen text and
// stored values out.
#include <gtest/gtest.h>

#include "console/headless_fixture.h"
#include "console/widgets/get_reader.h"
#include "dbf/test_util.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/settings.h"

namespace con {
namespace {

using xb::pl;

// The read settings are global, so both the constructor and the destructor reset them; flags such
// as confirm then do not carry between tests.
class GetFieldTest : public testing::HeadlessTest {
 protected:
  GetFieldTest() { read_settings() = ReadSettings{}; }
  ~GetFieldTest() override { read_settings() = ReadSettings{}; }

  // Screen text of `width` columns at (row, col), UTF-8.
  std::string at(int row, int col, int width) const {
    return console_->screen_row(row).substr(0, 200).size() ? slice(console_->screen_row(row), col, width) : "";
  }
  // One screen cell holds one CP852 byte, while Polish letters take two bytes in UTF-8. Counting
  // in CP852 makes col and width count cells: "ŻÓŁWE" is 5 cells but 10 bytes.
  static std::string slice(const std::string& utf8, int col, int width) {
    // screen rows are UTF-8; go through CP852 to count columns
    std::string cp = xb::utf8_to_cp852(utf8);
    return xb::cp852_to_utf8(cp.substr(size_t(col), size_t(width)));
  }
  xb::SettingsScope settings_scope_;
};

struct EntryCase {
  const char* picture;
  xb::Value initial;
  const char* typed;       // UTF-8 keys, then Enter
  xb::Value expected;      // stored value
  const char* shown;       // the field on screen afterwards (UTF-8)
};

TEST_F(GetFieldTest, PictureMasksOnEntry) {
  // Worked examples: "@R" shows the '/' but does not store it; letters in 9 positions are refused;
  // the first key in a number field clears it, so "-3.5" replaces 17.25. "@!" uppercases, and
  // "żółw" overwrites only 4 of 5, leaving "E". "!" uppercases one position. "@K" clears on the
  // first key, while no picture overwrites in place ("NEW text"). A logical field shows Y under
  // "Y" and F without a picture.
  const EntryCase cases[] = {
      {"@R 9999/99", xb::Value(std::string(6, ' ')), "202612", xb::Value("202612"), "2026/12"},
      {"@R 9999/99", xb::Value(std::string(6, ' ')), "20a2x612", xb::Value("202612"), "2026/12"},
      {"@E 999,999.99", xb::Value::num(0, 9, 2), "1234,5", xb::Value::num(1234.5, 9, 2), "  1.234,50"},
      {"999,999.99", xb::Value::num(0, 9, 2), "1234.5", xb::Value::num(1234.5, 9, 2), "  1,234.50"},
      {"999.99", xb::Value::num(17.25, 6, 2), "-3.5", xb::Value::num(-3.5, 6, 2), " -3.50"},
      {"", xb::Value::num(42, 5, 0), "7", xb::Value::num(7, 5, 0), "    7"},
      {"@!", xb::Value(pl("abcde")), "żółw", xb::Value(pl("ŻÓŁWE")), "ŻÓŁWE"},
      {"!XXX", xb::Value("    "), "abcd", xb::Value("Abcd"), "Abcd"},
      {"AAAA", xb::Value("    "), "a1b2c", xb::Value("abc "), "abc "},
      {"9999", xb::Value("    "), "1x2y3z4", xb::Value("1234"), "1234"},
      {"@K", xb::Value("old text"), "new", xb::Value("new     "), "new     "},
      // A letter in a pre-filled number field is refused and keeps the
      // number; the first digit then clears it as usual.
      {"99", xb::Value::num(14, 2, 0), "x", xb::Value::num(14, 2, 0), "14"},
      {"99", xb::Value::num(14, 2, 0), "x7", xb::Value::num(7, 2, 0), " 7"},
      {"", xb::Value("old text"), "NEW", xb::Value("NEW text"), "NEW text"},
      {"Y", xb::Value(false), "y", xb::Value(true), "Y"},
      {"", xb::Value(true), "n", xb::Value(false), "F"},
      {"", xb::Value(xb::Date{}), "261214", xb::Value(xb::make_date(2026, 12, 14)), "26.12.14"},
  };
  for (const EntryCase& tc : cases) {
    SCOPED_TRACE(std::string("picture \"") + tc.picture + "\" typed \"" + tc.typed + "\"");
    xb::Value v = tc.initial;
    // The field stands on row 3 at column 10 and writes back through the binding to v.
    GetPtr g = GetField::make(3, 10, ref_binding(v), "V", tc.picture);
    script().text(tc.typed);
    script().key(K_ENTER);
    read_settings().confirm = true;  // stay in the field until Enter
    read_fields(con(), {g});
    EXPECT_TRUE(v.same(tc.expected)) << "got " << xb::cp852_to_utf8(v.is_str() ? v.str() : "") << " "
                                     << (v.is_num() ? v.num() : 0.0);
    std::string shown = tc.shown;
    // The check covers exactly the shown width, in cells, starting at column 10.
    EXPECT_EQ(slice(con().screen_row(3), 10, int(xb::utf8_to_cp852(shown).size())), shown);
  }
}

TEST_F(GetFieldTest, PicturesOnDisplay) {
  struct Case {
    const char* picture;
    xb::Value value;
    const char* shown;
  } cases[] = {
      {"@E 999,999.99", xb::Value::num(1234.5, 9, 2), "  1.234,50"},
      {"@E 999,999,999.99", xb::Value::num(-1234567.891, 12, 2), " -1.234.567,89"},
      {"@R 9999/99", xb::Value("202612"), "2026/12"},
      {"@Z 999.99", xb::Value::num(0, 6, 2), "      "},
      {"@B 99999", xb::Value::num(42, 5, 0), "42   "},
      {"@S4", xb::Value("abcdefgh"), "abcd"},
      {"@!", xb::Value(pl("łódź")), "ŁÓDŹ"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.picture);
    xb::Value v = tc.value;
    GetPtr g = GetField::make(1, 0, ref_binding(v), "V", tc.picture);
    con().clear_window();
    g->display(con());
    std::string shown = tc.shown;
    // The extra cell must stay blank, which shows display writes no more than width() cells. "@Z"
    // blanks a zero, "@B" left-aligns, and "@S4" shows 4 of 8.
    EXPECT_EQ(slice(con().screen_row(1), 0, int(xb::utf8_to_cp852(shown).size()) + 1), shown + " ");
    EXPECT_EQ(g->width(), int(xb::utf8_to_cp852(shown).size()));
  }
}

TEST_F(GetFieldTest, ScrollingFieldShowsTheCursorsPart) {
  xb::Value v = xb::Value(std::string(10, ' '));
  GetPtr g = GetField::make(0, 0, ref_binding(v), "V", "@S4");
  g->set_focus();
  for (char c : std::string("abcdef")) g->overstrike(uint8_t(c));
  g->display(con());
  // After six overstrikes the cursor is on buffer position 6. The 4-cell window shows positions
  // 3..6, "def" and a blank, and the screen cursor is at cell 3.
  EXPECT_EQ(slice(con().screen_row(0), 0, 5), "def  ");
  EXPECT_EQ(con().col(), 3);
}

TEST_F(GetFieldTest, EditingKeys) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    const char* expected;
  } cases[] = {
      {"overstrike", {'X', 'Y'}, "XYcde "},
      {"insert", {K_INS, 'X', K_INS}, "Xabcde"},
      {"end then backspace", {K_END, K_BS}, "abcd  "},
      {"del", {K_RIGHT, K_DEL}, "acde  "},
      {"ctrl+y", {K_RIGHT, K_RIGHT, K_CTRL_Y}, "ab    "},
      {"ctrl+u undoes", {'Q', 'Q', 21}, "abcde "},
      {"home after moving", {K_END, K_HOME, 'Z'}, "Zbcde "},
      {"word right", {K_CTRL_RIGHT, 'Q'}, "abcdeQ"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Reset on every case because K_INS toggles the shared insert flag.
    read_settings() = ReadSettings{};
    read_settings().confirm = true;
    xb::Value v("abcde ");
    GetPtr g = GetField::make(0, 0, ref_binding(v), "V");
    for (int k : tc.keys) script().key(k);
    script().key(K_ENTER);
    read_fields(con(), {g});
    EXPECT_EQ(v.str(), tc.expected);
  }
}

// A 3-wide field holding "abc" has no trailing blank to push out, so an insert is refused rather
// than dropping the 'c'.
TEST_F(GetFieldTest, InsertIntoAFullFieldIsRefusedNotTruncated) {
  xb::Value v("abc");
  GetPtr g = GetField::make(0, 0, ref_binding(v), "V");
  g->set_focus();
  g->insert('Z');
  EXPECT_TRUE(g->rejected());
  EXPECT_EQ(g->buffer(), "abc");
}

TEST_F(GetFieldTest, ValidationRefusesAValue) {
  xb::Value amount = xb::Value::num(0, 6, 2);
  xb::Value name("    ");
  int valid_calls = 0;
  GetPtr a = GetField::make(2, 5, ref_binding(amount), "KWOTA", "999.99");
  // The block receives the field itself as its first argument, which is how it reads cargo and the
  // value. It is called once for each Enter: once for -5, once for 12.
  a->set_post_block(xb::make_block([&](xb::Args args) -> xb::Value {
    ++valid_calls;
    auto* g = dynamic_cast<GetField*>(args[0].object().get());
    return g && g->cargo().str_or() == "kwota" && g->value().num() > 0;
  }));
  a->cargo() = xb::Value("kwota");
  GetPtr b = GetField::make(3, 5, ref_binding(name), "NAZWA");
  // -5 is refused: the field keeps the focus and the cursor; 12 then passes.
  script().text("-5");
  script().key(K_ENTER);
  script().text("12");
  script().key(K_ENTER);
  script().text("ok");
  script().key(K_PGDN);
  // The refused Enter sounds a tone; "ok" goes into the 4-wide name as "ok  ", and PgDn ends the
  // read with the changes, so it answers true.
  bool updated = read_fields(con(), {a, b});
  EXPECT_TRUE(updated);
  EXPECT_EQ(valid_calls, 2);
  EXPECT_DOUBLE_EQ(amount.num(), 12);
  EXPECT_EQ(name.str(), "ok  ");
  EXPECT_EQ(slice(con().screen_row(2), 5, 6), " 12.00");
  EXPECT_GE(script().tone_count(), 1);
}

TEST_F(GetFieldTest, WhenRefusalSkipsTheFieldInTheDirectionOfTravel) {
  xb::Value x("a"), y("b"), z("c");
  GetPtr gx = GetField::make(0, 0, ref_binding(x), "X");
  GetPtr gy = GetField::make(1, 0, ref_binding(y), "Y");
  GetPtr gz = GetField::make(2, 0, ref_binding(z), "Z");
  // A pre block answering false makes the reader pass over y in whichever direction it was moving,
  // so y keeps "b".
  gy->set_pre_block(xb::make_block([](xb::Args) -> xb::Value { return false; }));
  script().text("1");   // types x out: next field
  script().text("3");   // y refused, so z
  script().key(K_UP);   // y refused going up: x
  script().key(K_ESC);
  // Esc abandons only the field it is pressed in; x and z were stored when the cursor left them,
  // so they keep 1 and 3.
  read_fields(con(), {gx, gy, gz});
  EXPECT_EQ(x.str(), "1");
  EXPECT_EQ(y.str(), "b");
  EXPECT_EQ(z.str(), "3");
}

TEST_F(GetFieldTest, BadDateKeepsTheFocus) {
  xb::Value d = xb::Value(xb::Date{});
  GetPtr g = GetField::make(0, 0, ref_binding(d), "D");
  // Month 13 keeps the focus; key 21 undoes it back to the empty date, and the next six digits
  // fill the field, which ends the read because confirm is off.
  script().text("261340");  // month 13
  script().key(21);         // undo
  script().text("260101");
  read_fields(con(), {g});
  EXPECT_EQ(d.date(), xb::make_date(2026, 1, 1));
}

TEST_F(GetFieldTest, KeysGiveTheExitStates) {
  struct Case {
    KeyEvent key;
    int state;
  } cases[] = {
      {{K_UP}, GE_UP},          {{K_DOWN}, GE_DOWN},          {{K_CTRL_HOME}, GE_TOP},
      {{K_CTRL_END}, GE_BOTTOM}, {{K_ENTER}, GE_ENTER},       {{K_PGDN}, GE_WRITE},
      {{K_PGUP}, GE_WRITE},      {{K_ESC}, GE_ESCAPE},        {{K_PGDN, kModCtrl}, GE_NOEXIT},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(key_name(tc.key.code, tc.key.mods));
    xb::Value v("abc");
    GetPtr g = GetField::make(0, 0, ref_binding(v), "V");
    g->set_focus();
    get_apply_key(con(), *g, tc.key);
    EXPECT_EQ(g->exit_state(), tc.state);
  }
}

TEST_F(GetFieldTest, DatesFollowTheDateFormat) {
  xb::settings().date_format = "dd.mm.yyyy";
  xb::Value d = xb::Value(xb::make_date(2026, 3, 1));
  GetPtr g = GetField::make(0, 0, ref_binding(d), "D");
  g->set_focus();
  // The buffer follows the date format: the dots are fixed positions, so eight digits fill the
  // 10-cell field.
  EXPECT_EQ(g->buffer(), "01.03.2026");
  script().text("14122026");
  read_fields(con(), {g});
  EXPECT_EQ(d.date(), xb::make_date(2026, 12, 14));
  EXPECT_EQ(slice(con().screen_row(0), 0, 10), "14.12.2026");
}

TEST_F(GetFieldTest, BindsToATableField) {
  dbf::test::TempDir dir;
  dbf::WorkAreas areas;
  std::string path = dir.file("T.DBF");
  ASSERT_TRUE(dbf::Table::create(path, std::vector<dbf::FieldDef>{{"NAZWA", 'C', 6, 0}, {"KWOTA", 'N', 8, 2}}));
  ASSERT_TRUE(areas.use(1, path, "", dbf::OpenMode{false, false}));
  dbf::WorkArea& a = *areas.area(1);
  ASSERT_TRUE(a.append_blank());
  GetPtr name = GetField::make(0, 0, field_binding(a, a.field_pos("NAZWA")), "NAZWA", "@!");
  // Both fields write into the current record of the table, which append_blank has just added.
  GetPtr amount = GetField::make(1, 0, field_binding(a, a.field_pos("KWOTA")), "KWOTA", "@E 9,999.99");
  script().text("kasa");
  script().key(K_ENTER);
  script().text("1234,56");
  script().key(K_ENTER);
  EXPECT_TRUE(read_fields(con(), {name, amount}));
  xb::Value v;
  ASSERT_TRUE(a.get("NAZWA", v));
  // "@!" uppercased "kasa", and the 6-wide field pads the result with blanks.
  EXPECT_EQ(v.str(), "KASA  ");
  ASSERT_TRUE(a.get("KWOTA", v));
  EXPECT_DOUBLE_EQ(v.num(), 1234.56);
  EXPECT_EQ(slice(con().screen_row(1), 0, 8), "1.234,56");
  areas.close_all();
}

TEST_F(GetFieldTest, FieldWithoutEditablePositionsIgnoresEditingKeys) {
  xb::Value v;
  GetPtr g = GetField::make(0, 0, ref_binding(v), "V");
  g->set_focus();
  // A default Value gives a field of width 0, so each editing key, including 20, must leave the
  // empty buffer alone.
  for (int k : {K_CTRL_RIGHT, K_CTRL_LEFT, K_BS, K_DEL, K_CTRL_Y, K_END, int('a'), 20, K_CTRL_BS})
    get_apply_key(con(), *g, KeyEvent{k});
  EXPECT_EQ(g->buffer(), "");
  EXPECT_EQ(g->width(), 0);
}

TEST_F(GetFieldTest, BindsToAMemoryVariable) {
  xb::memvar::clear_all();
  xb::memvar::assign("NAZWISKO", xb::Value("      "));
  // var_binding writes to the memory variable by name, so the variable must exist before the read.
  GetPtr g = GetField::make(0, 0, var_binding("NAZWISKO"), "NAZWISKO", "@!");
  script().text("nowak");
  script().key(K_ENTER);
  read_fields(con(), {g});
  EXPECT_EQ(xb::memvar::find("NAZWISKO")->str(), "NOWAK ");
  xb::memvar::clear_all();
}

TEST_F(GetFieldTest, EscapeRestoresTheOriginalValue) {
  xb::Value v("abc");
  GetPtr g = GetField::make(0, 0, ref_binding(v), "V");
  script().text("xy");
  script().key(K_ESC);
  // Esc makes read_fields answer false and puts back the value the field started with.
  EXPECT_FALSE(read_fields(con(), {g}));
  EXPECT_EQ(v.str(), "abc");
  EXPECT_EQ(g->exit_state(), GE_ESCAPE);
}

}  // namespace
}  // namespace con
