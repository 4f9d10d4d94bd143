// Drop-downs, combo boxes, hints and validators through the headless
// console: keys in, stored values, messages and screen text out.
#include "ui/dropdown.h"

#include <gtest/gtest.h>

#include "console/keys.h"
#include "platform/fault_fs.h"
#include "ui/get_ext.h"
#include "ui/read_modal.h"
#include "ui/table_fixture.h"
#include "xbase/error.h"
#include "xbase/strfun.h"

namespace ui {
namespace {

using namespace con;  // key codes
using xb::Value;

class DropdownTest : public testing::TableUiTest {
 protected:
  static Value labels(int n) {
    Value list = DDARNEW();
    for (int i = 1; i <= n; ++i) {
      char l[16];
      std::snprintf(l, sizeof l, "Poz %02d", i);
      DDARADD(list, Value(l), Value(i));
    }
    return list;
  }
  // The screen row (of the n-th capture) holding `text`, -1 when none.
  int row_of(const std::string& text, size_t n = 0) const {
    const auto& rows = snapshots_.at(n);
    for (size_t r = 0; r < rows.size(); ++r)
      if (rows[r].find(text) != std::string::npos) return int(r);
    return -1;
  }
  // A combo over KODY: the code typed, the name as description.
  TableCombo combo(Value* place) {
    TableCombo t;
    t.list.value = con::ref_binding(*place);
    t.list.key = xb::make_block([](xb::Args) { return Value(std::string(xb::rtrim(field("KOD")))); });
    t.list.display = xb::make_block([](xb::Args) { return Value(field("KOD")); });
    t.list.lookup_order = t.list.list_order = 1;
    t.in_list = true;
    t.description = xb::make_block([](xb::Args) { return Value(field("NAZWA")); });
    return t;
  }
  static std::string field(const char* name) {
    Value v;
    (void)dbf::WorkAreas::installed()->selected_area().get(name, v);
    return v.str_or();
  }
  // A combo box showing `display`'s text, focused, with `typed` over the
  // start of its buffer and exit state `state`.
  static BGetPtr combo_field(xb::BlockPtr display, const std::string& typed, int state) {
    ButtonSpec s;
    s.kind = kComboBox;
    s.label = Value(std::move(display));
    BGetPtr g = BUTTONNEW(s);
    g->set_focus();
    retype(*g, typed, state);
    return g;
  }
  static void retype(con::GetField& g, const std::string& typed, int state) {
    g.home();
    for (char ch : typed) g.overstrike(uint8_t(ch));
    g.set_exit_state(state);
  }
  // The combo field with `typed` in its typed part, being left with Enter.
  static BGetPtr leaving(const TableCombo& t, const std::string& typed) {
    return combo_field(xb::make_block([t](xb::Args) { return Value(CBDBDISPLAY(t)); }), typed, GE_ENTER);
  }
};

TEST_F(DropdownTest, DisplayStoresTheDefaultAndMarksTheFieldChanged) {
  Value list = DDARNEW(Value(2));
  DDARADD(list, Value("Jeden"), Value(1));
  DDARADD(list, Value("Dwa"), Value(2));
  Value place(7);
  BGetPtr g = GETNEW(1, 1, con::ref_binding(place), "X");
  EXPECT_EQ(DDARDISPLAY(list, con::ref_binding(place), g.get()), "[Dwa  ]v");
  EXPECT_EQ(place.num(), 2);
  EXPECT_TRUE(g->changed());
  EXPECT_EQ(DDARDESC(list, Value(1)), " Jeden  ");
  // No default: question marks of the widest label, nothing stored.
  Value bare = DDARNEW();
  DDARADD(bare, Value("Jeden"), Value(1));
  Value other(5);
  EXPECT_EQ(DDARDISPLAY(bare, con::ref_binding(other)), "[?????]v");
  EXPECT_EQ(other.num(), 5);
}

TEST_F(DropdownTest, ListOfTwentyFiveLabelsScrollsInTwelveRows) {
  Value list = labels(25);
  Value place(1);
  BGetPtr g = GETNEW(3, 10, con::ref_binding(place), "X");
  capture_on(K_F10);
  keys({K_F10});
  for (int i = 0; i < 12; ++i) keys({K_DOWN});
  keys({K_F10, K_ENTER});
  DDAREDIT(*g, list, con::ref_binding(place));
  EXPECT_EQ(place.num(), 13);
  EXPECT_EQ(ext_slot(*g, kControlValue).num(), 13);
  EXPECT_TRUE(g->changed());
  // Just below the field: 10 labels between the frame rows 4 and 15.
  EXPECT_EQ(row_of("Poz 01"), 5);
  EXPECT_EQ(snapshots_[0][5], std::string(10, ' ') + "│Poz 01│");  // as wide as the widest label
  EXPECT_EQ(row_of("Poz 10"), 14);
  EXPECT_EQ(row_of("Poz 11"), -1);
  EXPECT_EQ(row_of("Poz 13", 1), 14);
  EXPECT_EQ(row_of("Poz 03", 1), -1);
  EXPECT_EQ(dropdown_depth(), 0u);
}

TEST_F(DropdownTest, ListOfALowFieldOpensAboveIt) {
  Value list = labels(10);
  Value place(1);
  BGetPtr g = GETNEW(22, 10, con::ref_binding(place), "X");
  capture_on(K_F10);
  keys({K_F10, K_ESC});
  DDAREDIT(*g, list, con::ref_binding(place));
  EXPECT_EQ(row_of("Poz 01"), 11);
  EXPECT_EQ(row_of("Poz 10"), 20);
  EXPECT_EQ(place.num(), 1);
}

TEST_F(DropdownTest, EmptyListBeepsAndKeepsTheValue) {
  Value place(3);
  BGetPtr g = GETNEW(3, 10, con::ref_binding(place), "X");
  DDAREDIT(*g, DDARNEW(), con::ref_binding(place));
  EXPECT_EQ(place.num(), 3);
}

TEST_F(DropdownTest, TableComboWithTheInListFlag) {
  dbf::WorkArea& a = table({{"1", "Jeden"}, {"10", "Dziesiec"}, {"20", "Dwadziescia"}});
  ASSERT_TRUE(a.set_order(0).is_ok());
  ASSERT_TRUE(a.go_to(2).is_ok());
  Value place("");
  TableCombo t = combo(&place);

  // A code that matches no record is refused with the message.
  capture_on(K_F10);
  keys({K_F10, K_ENTER});
  BGetPtr g = leaving(t, "99");
  EXPECT_FALSE(CBDBEDIT(*g, t));
  EXPECT_TRUE(shows("Wartość spoza listy"));
  EXPECT_EQ(place.str(), "");

  // "1" is the code 1, not the first code beginning with it.
  g = leaving(t, "1");
  EXPECT_TRUE(CBDBEDIT(*g, t));
  EXPECT_EQ(place.str(), "1");
  EXPECT_EQ(ext_slot(*g, kControlValue).str(), "1");
  EXPECT_NE(g->buffer().find("Jeden"), std::string::npos);

  // The work area's order and record are as they were.
  EXPECT_EQ(a.order_number(), 0);
  EXPECT_EQ(a.recno(), 2u);
}

TEST_F(DropdownTest, ComboDisplayComparesExactly) {
  table({{"10", "Dziesiec"}});
  Value place("1");
  TableCombo t = combo(&place);
  t.in_list = false;
  std::string shown = CBDBDISPLAY(t);
  EXPECT_EQ(shown.find("Dziesiec"), std::string::npos) << shown;
  EXPECT_EQ(shown.substr(0, 5), "1    ");
  long pos = 0;
  Value rows = Value::array({Value::array({Value("10"), Value("Dziesiec")}), Value::array({Value("1"), Value("Jeden")})});
  EXPECT_TRUE(CBARSEEK(Value("1"), 1, rows, &pos));
  EXPECT_EQ(pos, 2);
  EXPECT_FALSE(CBARSEEK(Value("2"), 1, rows, &pos));
}

TEST_F(DropdownTest, ComboDisplaySubstituteMarksTheFieldChanged) {
  table({{"A", "Alfa"}, {"B", "Beta"}});
  Value place("Q");  // a code that has left the dictionary
  TableCombo t = combo(&place);
  t.field_name = "KOMBO";
  ButtonSpec s;
  s.kind = kComboBox;
  s.help = "KOMBO";  // the field's name
  s.label = Value(xb::make_block([t](xb::Args) { return Value(CBDBDISPLAY(t)); }));
  BGetPtr g = BUTTONNEW(s);
  keys({K_ESC});
  EXPECT_TRUE(READMODAL({g}));  // the read answers that a save writes the substitute
  EXPECT_EQ(place.str(), "A");
}

TEST_F(DropdownTest, ComboInAReadRefusesAValueOutsideTheListAndKeepsTheFocus) {
  table({{"1", "Jeden"}, {"10", "Dziesiec"}});
  Value place("");
  TableCombo t = combo(&place);
  t.field_name = "KOMBO";
  ButtonSpec s;
  s.kind = kComboBox;
  s.help = "KOMBO";
  s.label = Value(xb::make_block([t](xb::Args) { return Value(CBDBDISPLAY(t)); }));
  std::vector<std::string> left_with;  // the buffers the field was left with
  s.action = xb::make_block([t, &left_with](xb::Args a) {
    auto* g = dynamic_cast<con::GetField*>(a[0].object().get());
    left_with.push_back(g->buffer());
    return Value(CBDBEDIT(*g, t));
  });
  BGetPtr g = BUTTONNEW(s);
  capture_on(K_F10);
  type("99");
  keys({K_ENTER, K_F10, K_ENTER, K_BS, K_BS});
  type("10");
  keys({K_ENTER});
  EXPECT_TRUE(READMODAL({g}));
  EXPECT_TRUE(shows("Wartość spoza listy", 0));
  // Backspace edits the typed part only: the separator stays in place.
  ASSERT_EQ(left_with.size(), 2u);
  EXPECT_EQ(left_with[1].substr(0, 6), "10   \xAF");
  EXPECT_EQ(place.str(), "10");
}

TEST_F(DropdownTest, TableDropDown) {
  dbf::WorkArea& a = table({{"A1", "Alfa"}, {"A2", "Beta"}, {"A3", "Gamma"}, {"B1", "Delta"}});
  Value place("Q");
  TableList t;
  t.value = con::ref_binding(place);
  // The stored value is the code after the prefix.
  t.key = xb::make_block([](xb::Args) { return Value(std::string(xb::rtrim(field("KOD").substr(1)))); });
  t.display = xb::make_block([](xb::Args) { return Value(field("NAZWA")); });
  t.lookup_order = t.list_order = 1;
  t.prefix = "A";
  BGetPtr g = GETNEW(3, 10, con::ref_binding(place), "X");
  // A value outside the dictionary: the first record of the prefix.
  EXPECT_EQ(DDDBDISPLAY(t, g.get()), "[Alfa        ]v");
  EXPECT_EQ(place.str(), "1");
  EXPECT_TRUE(g->changed());
  // The list holds the prefix only, opens on the current value; Down, Enter.
  place = Value("2");
  capture_on(K_F10);
  keys({K_F10, K_DOWN, K_ENTER});
  DDDBEDIT(*g, t);
  EXPECT_EQ(place.str(), "3");
  EXPECT_TRUE(shows("Beta"));
  EXPECT_FALSE(shows("Delta"));
  EXPECT_EQ(row_of("Alfa"), 5);  // below the field, in a window of 3 + 2 rows
  // Nothing in the prefix: blanks and the end of the table.
  t.prefix = "Z";
  EXPECT_EQ(DDDBDISPLAY(t), "[            ]v");
  EXPECT_TRUE(a.eof());
}

TEST_F(DropdownTest, ArrayCombo) {
  Value place("10");
  ArrayCombo t;
  t.value = con::ref_binding(place);
  t.rows = Value::array({Value::array({Value("1"), Value("Jeden")}), Value::array({Value("10"), Value("Dziesiec")})});
  t.key = Value(1);
  t.display_column = 2;
  t.in_list = true;
  EXPECT_EQ(CBARDISPLAY(t).substr(0, 9), "Dziesiec\xAF");
  BGetPtr g = combo_field(xb::make_block([t](xb::Args) { return Value(CBARDISPLAY(t)); }), "Jeden   ", GE_DOWN);
  EXPECT_TRUE(CBAREDIT(*g, t));
  EXPECT_EQ(place.str(), "1");
  // Activation: the rows in a browse below the field; Down, Enter.
  g->set_exit_state(GE_NOEXIT);
  keys({K_DOWN, K_ENTER});
  EXPECT_TRUE(CBAREDIT(*g, t));
  EXPECT_EQ(place.str(), "10");
  // Leaving with a text outside the list.
  keys({K_ENTER});
  retype(*g, "Xyz     ", GE_DOWN);
  EXPECT_FALSE(CBAREDIT(*g, t));
}

TEST_F(DropdownTest, ComboListOpensOnTheTypedTextWithinThePrefix) {
  dbf::WorkArea& a = table({{"A1", "Alfa"}, {"B1", "Beta"}, {"B2", "Bravo"}, {"B3", "Bis"}, {"C1", "Gamma"}});
  ASSERT_TRUE(a.go_to(5).is_ok());
  Value place("");
  TableCombo t = combo(&place);
  t.list.key = xb::make_block([](xb::Args) { return Value(std::string(xb::rtrim(field("KOD").substr(1)))); });
  t.list.display = xb::make_block([](xb::Args) { return Value(field("NAZWA")); });
  t.list.prefix = "B";
  BGetPtr g = combo_field(xb::make_block([t](xb::Args) { return Value(CBDBDISPLAY(t)); }), "2", GE_NOEXIT);
  capture_on(K_F10);
  keys({K_F10, K_DOWN, K_ENTER});
  EXPECT_TRUE(CBDBEDIT(*g, t));
  EXPECT_EQ(place.str(), "3");
  EXPECT_TRUE(shows("Bravo"));
  EXPECT_FALSE(shows("Alfa"));
  EXPECT_FALSE(shows("Gamma"));
  EXPECT_EQ(g->buffer().substr(0, 3), "Bis");
  EXPECT_EQ(a.recno(), 5u);  // the work area as it was
}

TEST_F(DropdownTest, HintSearchAndChoose) {
  dbf::WorkArea& a = table({{"AB1", "Alfa"}, {"AC1", "Beta"}, {"AC2", "Gamma"}});
  HintList h;
  h.line = xb::make_block([](xb::Args) { return Value(field("KOD") + " " + field("NAZWA")); });
  h.order = 1;
  h.prefix = "AC";
  // MYDBCHOOSE: the list of the prefix, Down, Enter: the record number.
  capture_on(K_F10);
  keys({K_F10, K_DOWN, K_ENTER});
  EXPECT_EQ(MYDBCHOOSE(h), 3);
  EXPECT_TRUE(shows("AC1   Beta"));
  EXPECT_FALSE(shows("Alfa"));
  h.prefix = "";
  // MYDBSEARCH acts only for a field left with Enter; nothing found shows
  // the message and keeps the dialog open.
  Value place("Z");
  BGetPtr g = GETNEW(1, 1, con::ref_binding(place), "X");
  g->set_exit_state(GE_ENTER);
  con().set_last_key(K_TAB);
  EXPECT_TRUE(MYDBSEARCH(*g, h, Value("")));
  EXPECT_EQ(g->exit_state(), GE_ENTER);
  con().set_last_key(K_ENTER);
  keys({K_F10, K_ENTER});
  EXPECT_TRUE(MYDBSEARCH(*g, h, Value("")));
  EXPECT_EQ(g->exit_state(), GE_NOEXIT);
  EXPECT_TRUE(shows("Brak danych dla podanego zakresu", 1));
  // One match ends the dialog, the table on the record.
  place = Value("AB");
  EXPECT_TRUE(MYDBSEARCH(*g, h, Value("")));
  EXPECT_EQ(g->exit_state(), GE_ESCAPE);
  EXPECT_EQ(a.recno(), 1u);
}

TEST_F(DropdownTest, Validators) {
  dbf::WorkArea& a = table({{"A", "Alfa"}, {"B", "Beta"}});
  struct Case {
    const char* what;
    Value value;
    std::function<bool(con::GetField&)> check;
    bool passes;
    const char* message;
  } cases[] = {
      {"NKONTRW empty", Value("   "), [](con::GetField& g) { return NKONTRW(g); }, false,
       "Pole musi być wypełnione!"},
      {"NKONTRW filled", Value("x"), [](con::GetField& g) { return NKONTRW(g); }, true, ""},
      {"NKONTRS apostrophe", Value("O'Neil"), [](con::GetField& g) { return NKONTRS(g); }, false,
       "Niedozwolony znak: \"'\""},
      {"NKONTRS extra", Value("a#b"), [](con::GetField& g) { return NKONTRS(g, "#"); }, false,
       "Niedozwolony znak: \"#\""},
      {"NKONTRS clean", Value("Abc"), [](con::GetField& g) { return NKONTRS(g); }, true, ""},
      {"NKONTRD itself", Value("B"), [](con::GetField& g) { return NKONTRD(g, false, Value(1)); }, true, ""},
      {"NKONTRD new", Value("B"), [](con::GetField& g) { return NKONTRD(g, true, Value(1)); }, false,
       "Powtórzenie wartości pola!"},
      {"NKONTRR present", Value("A"), [](con::GetField& g) { return NKONTRR(g, Value(1)); }, true, ""},
      {"NKONTRR missing", Value("Q"), [](con::GetField& g) { return NKONTRR(g, Value(1)); }, false, "Brak Q"},
  };
  capture_on(K_F10);
  size_t captured = 0;
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(a.go_to(2).is_ok());  // record B
    Value place = c.value;
    BGetPtr g = GETNEW(1, 1, con::ref_binding(place), "X");
    if (!c.passes) keys({K_F10, K_ENTER});
    EXPECT_EQ(c.check(*g), c.passes);
    if (!c.passes) {
      EXPECT_TRUE(shows(c.message, captured++));
    }
  }
  ASSERT_TRUE(a.go_to(2).is_ok());
  Value b("B");
  BGetPtr g = GETNEW(1, 1, con::ref_binding(b), "X");
  EXPECT_TRUE(NKONTRD(*g, false, Value(1)));
  EXPECT_EQ(a.recno(), 2u);  // restored
}

TEST_F(DropdownTest, HintWithOneMatchFillsTheFieldWithoutAList) {
  dbf::WorkArea& a = table({{"AB1", "Alfa"}, {"AC1", "Beta"}, {"AC2", "Gamma"}});
  Value place("AB");
  BGetPtr g = GETNEW(1, 1, con::ref_binding(place), "X");
  HintList h;
  h.line = xb::make_block([](xb::Args) { return Value(field("KOD") + " " + field("NAZWA")); });
  h.order = 1;
  auto value = xb::make_block([](xb::Args) { return Value(field("KOD")); });
  EXPECT_TRUE(MYDBDEFAULT(*g, value, h, Value("")));
  EXPECT_EQ(place.str(), "AB1  ");
  EXPECT_EQ(a.recno(), 1u);
  // Two matches: the list, Down, Enter.
  place = Value("AC");
  keys({K_DOWN, K_ENTER});
  EXPECT_TRUE(MYDBDEFAULT(*g, value, h, Value("")));
  EXPECT_EQ(place.str(), "AC2  ");
  // None: false.
  place = Value("Z");
  EXPECT_FALSE(MYDBDEFAULT(*g, value, h, Value("")));
}

// A validator whose walk of the table fails (a changed record that cannot
// be written out before the move): the failure reaches the error handler
// as the move's error and the value is refused, never passed as checked.
TEST_F(DropdownTest, ValidatorsRefuseWhenTheTableCannotBeWalked) {
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);  // before the table is opened
  const xb::BlockPtr kod = xb::make_block([](xb::Args) { return Value(field("KOD")); });
  struct Case {
    const char* what;
    std::function<bool(con::GetField&)> check;
    const char* operation;
  } cases[] = {
      {"NKONTRD by order", [](con::GetField& g) { return NKONTRD(g, true, Value(1)); }, "ORDSETFOCUS"},
      {"NKONTRD by block", [&](con::GetField& g) { return NKONTRD(g, true, Value(kod)); }, "DBGOTOP"},
      {"NKONTRR by order", [](con::GetField& g) { return NKONTRR(g, Value(1)); }, "ORDSETFOCUS"},
      {"NKONTRR by block", [&](con::GetField& g) { return NKONTRR(g, Value(kod)); }, "DBGOTOP"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    areas_.close_all();  // the last case's table, in its failed state
    dbf::WorkArea& a = table({{"A", "Alfa"}, {"B", "Beta"}});
    ASSERT_TRUE(a.commit().is_ok());
    ASSERT_TRUE(a.go_to(1).is_ok());
    ASSERT_TRUE(a.put("NAZWA", Value("Zmiana")).is_ok());
    Value place("Q");
    BGetPtr g = GETNEW(1, 1, con::ref_binding(place), "X");
    std::vector<xb::Error> raised;
    xb::ScopedErrorHandler h([&](xb::Error& e) {
      raised.push_back(e);
      return xb::ErrorAnswer{};
    });
    faults.fail_nth(1, plat::FaultyFs::kWrite);
    EXPECT_FALSE(c.check(*g));
    EXPECT_TRUE(faults.fired());
    faults.fail_nth(0);
    ASSERT_FALSE(raised.empty());
    EXPECT_EQ(raised[0].operation, c.operation);
    EXPECT_EQ(raised[0].gen_code, xb::kGenWrite);
  }
  areas_.close_all();
}

}  // namespace
}  // namespace ui
