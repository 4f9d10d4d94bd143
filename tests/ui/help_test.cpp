// Context help over a real help table (look-up, hint line, F1 viewer,
// references, EDITHELP) and the function-key macros from a macro file,
// through the headless console.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dbf/order.h"
#include "frame/mem_file.h"
#include "ui/alert.h"
#include "ui/dialog_window.h"
#include "ui/help.h"
#include "ui/macros.h"
#include "ui/menu.h"
#include "ui/table_fixture.h"
#include "xbase/dates.h"
#include "xbase/routines.h"

namespace ui {
namespace {

using xb::Value;

struct Entry {
  const char* key;
  int module;
  const char* line;
  const char* text;
};

class HelpTest : public testing::TableUiTest {
 protected:
  HelpTest() {
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    SETHELPING(true);
    HLPINIT();
    xb::routines::define("USER_SYSTEM", [this](xb::Args) { return Value(module_); });
    xb::routines::define("USER_RIGHT", [this](xb::Args a) {
      return Value(a.size() > 0 && a[0].is_num() && rights_ <= int(a[0].num()));
    });
    ::unsetenv("RMAKE");
  }
  ~HelpTest() override {
    ::unsetenv("RMAKE");
    std::filesystem::current_path(old_cwd_);
  }

  dbf::WorkArea& help_table(const std::vector<Entry>& entries) {
    const std::vector<dbf::FieldDef> fields = {
        {"POLE", 'C', 10, 0}, {"SYSTEM", 'N', 2, 0}, {"LINIA", 'C', 80, 0}, {"TEKST", 'M', 10, 0}};
    EXPECT_TRUE(dbf::Table::create(dir_.file("ZEVAHELP.DBF"), fields).is_ok());
    EXPECT_TRUE(areas_.use(1, dir_.file("ZEVAHELP.DBF"), "ZEVAHELP", dbf::OpenMode{true, false}).is_ok());
    dbf::WorkArea& a = *areas_.area(1);
    for (const Entry& e : entries) {
      EXPECT_TRUE(a.append_blank().is_ok());
      EXPECT_TRUE(a.put("POLE", Value(std::string(e.key))).is_ok());
      EXPECT_TRUE(a.put("SYSTEM", Value(e.module)).is_ok());
      EXPECT_TRUE(a.put("LINIA", Value(xb::pl(e.line))).is_ok());
      EXPECT_TRUE(a.put("TEKST", Value(xb::pl(e.text))).is_ok());
    }
    dbf::IndexSpec spec;
    spec.file = dir_.file("ZEVAHELP.NTX");
    spec.key = "POLE+STR(SYSTEM,2,0)";
    EXPECT_TRUE(a.create_order(spec).is_ok());
    EXPECT_TRUE(a.set_order(1).is_ok());
    (void)a.go_top();
    (void)areas_.select(2);
    return a;
  }
  static std::vector<Entry> entries() {
    return {{"KLUCZ1", 0, "Ogólny klucza 1", ""},
            {"KLUCZ1", 4, "Modułu klucza 1", "Tekst modułu"},
            {"KLUCZ2", 0, "Tylko ogólny", "Tekst ogólny"},
            {"ODSYLACZ", 4, "#KLUCZ2", ""},
            {"CYKL_A", 0, "A", "Początek A\r\n#CYKL_B    \r\nKoniec A"},
            {"CYKL_B", 0, "B", "Tekst B\r\n#CYKL_A    "},
            {"POMOC", 0, "Pomoc", "Wiersz 1\r\nWiersz 2\r\n$KLAWISZEGETA\r\n\r\nPo przerwie"}};
  }

  int module_ = 4;
  int rights_ = 6;
  std::filesystem::path old_cwd_;
};

TEST_F(HelpTest, LookUpTable) {
  dbf::WorkArea& a = help_table(entries());
  (void)a.go_to(3);
  struct Case {
    int module;
    const char* key;
    const char* hint;  // nullptr: no entry
    bool text;
  } cases[] = {
      {4, "klucz1", "Modułu klucza 1", true},   // the module's entry wins
      {5, "KLUCZ1", "Ogólny klucza 1", false},  // another module: the general one
      {4, "KLUCZ2", "Tylko ogólny", true},      // only a general entry
      {4, "KL->KLUCZ2\r\n", "Tylko ogólny", true},
      {4, "ODSYLACZ", "Tylko ogólny", true},    // "#" names another entry
      {4, "BRAK", nullptr, false},
  };
  for (const Case& tc : cases) {
    module_ = tc.module;
    Value r = GETHELPITEM(Value(std::string(tc.key)));
    if (!tc.hint) {
      EXPECT_TRUE(r.is_nil()) << tc.key;
      continue;
    }
    ASSERT_TRUE(r.is_array()) << tc.key;
    EXPECT_EQ(r.items()[0].str(), xb::pl(tc.hint)) << tc.key;
    EXPECT_EQ(r.items()[1].num() > 0, tc.text) << tc.key;
  }
  EXPECT_EQ(a.recno(), 3u);  // the table's position is kept
  EXPECT_EQ(areas_.selected(), 2);
}

TEST_F(HelpTest, HintLineOutsideAndInsideADialog) {
  help_table(entries());
  DISPHELPLINE(Value("KLUCZ2"));
  const std::string bottom = con().screen_row(24);
  EXPECT_EQ(bottom.substr(bottom.size() - std::string(" F1-POMOC ").size()), " F1-POMOC ");
  EXPECT_NE(bottom.find("Tylko ogólny"), std::string::npos);
  con().clear_window();
  DialogWindowSpec s;
  s.height = 3;
  s.width = 20;
  DLGALERTPROLOG(s);
  DISPHELPLINE(Value("KLUCZ2"));
  DLGALERTEPILOG();
  EXPECT_EQ(con().screen_row(24).find("Tylko"), std::string::npos);
}

// Moving the highlight of a menu onto an item without a hint (no help
// identifier, or one with no entry) puts back the bottom row as it was
// before the menu: the hint of the item before does not stay.
TEST_F(HelpTest, AMenuItemWithoutAHintClearsTheHintLine) {
  help_table(entries());
  capture_on(con::K_F10);
  const Value labels = Value::array({Value("Pierwsza"), Value("Druga"), Value("Trzecia")});
  for (bool bar : {false, true}) {
    SCOPED_TRACE(bar ? "bar" : "vertical");
    snapshots_.clear();
    con().write_at(24, 0, "dolny wiersz");
    Value helps = Value::array({Value("KLUCZ2"), Value(""), Value("BRAK")});
    for (int k : {0, con::K_DOWN, con::K_DOWN, con::K_HOME}) {
      if (k) script().key(k);
      script().pause(0.1);
      script().key(con::K_F10);
    }
    script().key(con::K_ESC);
    EXPECT_EQ(bar ? HACHOICE(0, 0, 2, labels, 1, &helps) : VACHOICE(3, 2, labels, 1, Value(), &helps), 0);
    ASSERT_EQ(snapshots_.size(), 4u);
    const char* expected[] = {"Tylko ogólny", "dolny wiersz", "dolny wiersz", "Tylko ogólny"};
    for (size_t i = 0; i < 4; ++i) {
      const std::string bottom = snapshots_[i].back();
      EXPECT_NE(bottom.find(expected[i]), std::string::npos) << "item " << i << ": " << bottom;
    }
    EXPECT_EQ(snapshots_[1].back(), "dolny wiersz");
    EXPECT_EQ(rows(24, 24)[0], "dolny wiersz");
  }
}

TEST_F(HelpTest, F1ViewerOnTheFullScreen) {
  help_table(entries());
  HLPPUT(Value("KLAWISZEGETA"), Value(xb::pl("Klawisze pól: Enter, Esc")));
  capture_on(con::K_ALT_X);
  for (int k : {con::K_ALT_X, con::K_ESC}) script().key(k);
  EXPECT_TRUE(DISPHELPTEXT(Value("POMOC")));
  const std::vector<std::string>& rows = snapshots_.at(0);
  ASSERT_EQ(rows.size(), 25u);
  // Three leading lines: height 4; the frame from row 24 - 4 - 3 to 23.
  EXPECT_EQ(rows[17].rfind("┌", 0), 0u) << snapshot();
  EXPECT_NE(rows[17].find("┐"), std::string::npos);
  EXPECT_EQ(rows[23].rfind("└", 0), 0u);
  EXPECT_NE(rows[18].find("P O M O C"), std::string::npos);
  EXPECT_NE(rows[19].find("Wiersz 1"), std::string::npos);
  EXPECT_NE(rows[21].find("Klawisze pól: Enter, Esc"), std::string::npos);
  EXPECT_NE(rows[24].find("Strzałki - przewijanie, Esc - wyjście"), std::string::npos);
  EXPECT_EQ(con().screen_text().find("P O M O C"), std::string::npos);  // put back
  // An entry without a long text shows nothing.
  module_ = 5;
  EXPECT_FALSE(DISPHELPTEXT(Value("KLUCZ1")));
}

// F1 where no long text exists (no entry; a hint without a text; help
// switched off) says so on the bottom row, then puts the row back; the key
// that ends the note is left for the screen.
TEST_F(HelpTest, F1WithoutATextSaysSoInOneLine) {
  help_table(entries());
  module_ = 0;
  struct Case {
    const char* key;
    bool help_on;
  };
  for (const Case& tc : {Case{"BRAK", true}, Case{"KLUCZ1", true}, Case{"KLUCZ2", false}}) {
    SETHELPING(tc.help_on);
    std::vector<std::string> bottom;
    con().set_idle([&] { bottom.push_back(rows(24, 24)[0]); }, 0.1);
    con().write_at(24, 0, "dolny wiersz");
    script().pause(1.0);
    script().key(con::K_ENTER);
    EXPECT_FALSE(DISPHELPTEXT(Value(tc.key))) << tc.key;
    con().set_idle(nullptr);
    ASSERT_FALSE(bottom.empty()) << tc.key;
    EXPECT_NE(bottom.front().find(kNoHelpText), std::string::npos) << bottom.front();
    EXPECT_EQ(rows(24, 24)[0], "dolny wiersz");
    EXPECT_EQ(con().read_key().code, con::K_ENTER) << tc.key;
  }
  SETHELPING(true);
}

// F1 inside a question box: the note is on the screen's bottom row, not
// on the box's last row inside its frame.
TEST_F(HelpTest, F1InsideAQuestionBoxSaysSoOnTheScreensBottomRow) {
  help_table(entries());
  module_ = 0;
  std::vector<std::vector<std::string>> shown;
  con().set_idle([&] { shown.push_back(rows(0, 24)); }, 0.1);
  con().bindings().bind(con::K_F1, xb::make_block([](xb::Args) {
    DISPHELPTEXT(Value("BRAK"));
    return Value();
  }));
  script().key(con::K_F1);
  script().pause(1.0);
  script().key(con::K_ESC);  // ends the note, then the question
  alert(xb::pl("Czy kontynuować?;Druga linia pytania"), {"Tak", "Nie"});
  con().set_idle(nullptr);
  con().bindings().unbind(con::K_F1);
  bool seen = false;
  for (const std::vector<std::string>& screen : shown) {
    for (int r = 0; r < 24; ++r) EXPECT_EQ(screen[size_t(r)].find(kNoHelpText), std::string::npos) << r;
    seen = seen || screen[24].find(kNoHelpText) != std::string::npos;
  }
  EXPECT_TRUE(seen);
}

TEST_F(HelpTest, CycleOfReferencesEnds) {
  help_table(entries());
  Value r = GETHELPITEM(Value("CYKL_A"));
  ASSERT_TRUE(r.is_array());
  const std::string text = expanded_help_text(uint32_t(r.items()[1].num()));
  EXPECT_EQ(text, xb::pl("Początek A\r\nTekst B\r\n#CYKL_A    \r\nKoniec A"));
}

TEST_F(HelpTest, EditHelpRefusedWithoutRightsAndItsMessages) {
  capture_on(con::K_ALT_X);
  // Without RMAKE nothing opens.
  EXPECT_TRUE(EDITHELP("KLUCZ1"));
  ::setenv("RMAKE", "1", 1);
  script().key(con::K_ALT_X);
  script().key(con::K_ENTER);
  EXPECT_TRUE(EDITHELP("KLUCZ1"));
  EXPECT_TRUE(shows("Brak uprawnień do edycji helpa.")) << snapshot();
  rights_ = 0;
  struct Case {
    const char* key;
    const char* message;
  } cases[] = {{"  ", "Brak nazwy dla pozycji helpa"}, {"KLUCZ1", "Zbiór HELP'a nie jest dostępny"}};
  SETHELPING(false);  // a table that could not be opened
  for (const Case& tc : cases) {
    snapshots_.clear();
    script().key(con::K_ALT_X);
    script().key(con::K_ENTER);
    EXPECT_TRUE(EDITHELP(tc.key));
    EXPECT_TRUE(shows(tc.message)) << snapshot();
  }
}

TEST_F(HelpTest, EditHelpCreatesAndAbortedCreationLeavesNothing) {
  dbf::WorkArea& a = help_table(entries());
  ::setenv("RMAKE", "1", 1);
  rights_ = 0;
  const uint32_t before = a.reccount();
  // Creation of the module's entry, then Esc at the hint-line question.
  capture_on(con::K_ALT_X);
  for (int k : {con::K_ALT_X, con::K_ENTER, con::K_ESC}) script().key(k);
  EXPECT_TRUE(EDITHELP("NOWY"));
  EXPECT_TRUE(shows("Help dla pola NOWY")) << snapshot();
  EXPECT_TRUE(shows("Tworzenie helpa dla systemu 4"));
  EXPECT_TRUE(shows("Tworzenie helpa ogólnego"));
  EXPECT_TRUE(GETHELPITEM(Value("NOWY")).is_nil());
  // Created with a hint and a text.
  script().key(con::K_ENTER);
  script().text("Nowa podpowiedz");
  script().key(con::K_ENTER);
  script().text("Dlugi tekst");
  script().key(con::K_CTRL_W);
  EXPECT_TRUE(EDITHELP("NOWY"));
  Value r = GETHELPITEM(Value("NOWY"));
  ASSERT_TRUE(r.is_array());
  EXPECT_EQ(r.items()[0].str(), "Nowa podpowiedz");
  EXPECT_EQ(expanded_help_text(uint32_t(r.items()[1].num())), "Dlugi tekst");
  EXPECT_LE(a.reccount(), before + 1);
}

TEST_F(HelpTest, MacrosFromTheMacroFile) {
  const std::string today = xb::dtoc(xb::today());
  std::ofstream("FKDEF.MEM", std::ios::binary)
      << frame::encode_mem({{"DEFMEM2", Value("ABC")},
                            {"DEFMEM11", Value("{|| DTOC(DATE())}")},
                            {"DEFMEM12", Value("{|| FERASE(\"FKDEF.MEM\")}")}});
  xb::memvar::make_public("TKLAWEVAL") = macro_key_blocks();  // as the frame set-up declares it
  READTKLAW("FKDEF.MEM");
  CZYT_DEF_KLAW();
  struct Case {
    int key;
    std::string typed;
  } cases[] = {{con::K_F2, "ABC"}, {con::K_F11, today}, {con::K_F12, "{|| FERASE(\"FKDEF.MEM\")}"}};
  for (const Case& tc : cases) {
    con().clear_keys();
    xb::BlockPtr b = con().bindings().find(tc.key);
    ASSERT_TRUE(b) << tc.key;
    b->call({});
    std::string got;
    while (con().buffered_keys() > 0) got += char(con().read_key().code);
    EXPECT_EQ(got, tc.typed) << tc.key;
  }
  EXPECT_TRUE(std::filesystem::exists("FKDEF.MEM"));
  // A key without a macro text is not bound: the screen it is pressed on
  // keeps it (F3 of the print-file viewer repeats its search).
  for (int key : {con::K_F3, con::K_F4, con::K_F10}) EXPECT_FALSE(con().bindings().bound(key)) << key;
  ZER_DEF_KLAW();
  EXPECT_FALSE(con().bindings().bound(con::K_F2));
}

TEST_F(HelpTest, DeffSavesOnOkAndDiscardsOnEsc) {
  READTKLAW("BRAK.MEM");
  // Esc: nothing changes.
  script().text("XYZ");
  script().key(con::K_ESC);
  EXPECT_FALSE(DEFF());
  EXPECT_EQ(xb::memvar::find("TKLAWSTRING")->items()[1].str(), "");
  // OK (PgDn): trimmed, compiled and saved.
  script().text("XYZ");
  script().key(con::K_PGDN);
  EXPECT_TRUE(DEFF());
  EXPECT_EQ(xb::memvar::find("TKLAWSTRING")->items()[1].str(), "XYZ");
  READTKLAW();
  EXPECT_EQ(xb::memvar::find("TKLAWSTRING")->items()[1].str(), "XYZ");
}

// The dialog's changes reach the keys at once: F2 bound with its new text,
// freed again when its text is removed; a key held by something else is
// left to it.
TEST_F(HelpTest, DeffBindsOnlyKeysWithATextAndLeavesOtherBindings) {
  xb::memvar::make_public("TKLAWEVAL") = macro_key_blocks();
  READTKLAW("BRAK.MEM");
  CZYT_DEF_KLAW();
  EXPECT_FALSE(con().bindings().bound(con::K_F2));
  auto other = xb::make_block([](xb::Args) { return Value(); });
  con().bindings().bind(con::K_F4, other);
  script().text("XYZ");
  script().key(con::K_DOWN);
  script().key(con::K_DOWN);
  script().text("Q");
  script().key(con::K_PGDN);
  ASSERT_TRUE(DEFF());
  EXPECT_TRUE(con().bindings().bound(con::K_F2));
  EXPECT_EQ(con().bindings().find(con::K_F4), other);
  EXPECT_FALSE(con().bindings().bound(con::K_F3));
  script().key(con::K_CTRL_Y);
  script().key(con::K_PGDN);
  ASSERT_TRUE(DEFF());
  EXPECT_EQ(xb::memvar::find("TKLAWSTRING")->items()[1].str(), "");
  EXPECT_FALSE(con().bindings().bound(con::K_F2));
  EXPECT_EQ(con().bindings().find(con::K_F4), other);
  con().bindings().unbind(con::K_F4);
}

}  // namespace
}  // namespace ui
