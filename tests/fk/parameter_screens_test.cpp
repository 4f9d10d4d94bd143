// The settings screens: rows mapped to their variables, the saves (one
// station's screen never undoes another's), the validators, the rights,
// the PK screen leaving MEMGRDEN alone, the cost-sheet headers' file and
// the printout's lines.
#include "fk/settings/parameter_screens.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "common/temp_dir.h"
#include "fk/data/fk_vars.h"
#include "fk/settings/parameters.h"
#include "fk/shell_fixture.h"
#include "frame/mem_file.h"
#include "platform/files.h"
#include "xbase/memvar.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Value;

class ParameterScreensTest : public testing::ShellTest {
 protected:
  ParameterScreensTest() {
    std::filesystem::create_directories(dir_.path() + "/fin");
    std::filesystem::create_directories(dir_.path() + "/ba1");
    const std::string root = dir_.path();
    // Each path key its own folder: a save into the wrong one shows.
    xb::routines::define("SETARCH", [root](xb::Args a) {
      const std::string key = xb::arg(a, 0).str_or();
      return Value(root + (key == "00_FIN" ? "/fin/" : "/ba1/"));
    });
    answer("TB_UWAGA", {Value()});
    answer("GCFGNS", {Value("FK")});
    xb::memvar::make_public("DL_K") = Value(13);
    FKSTART();
    EXPECT_TRUE(FKVARSAVE(params(), "mem*"));
    capture_on(con::K_F12);
  }
  ~ParameterScreensTest() override { xb::routines::define("SETARCH", [](xb::Args) { return Value(); }); }
  std::string params() const { return dir_.path() + "/fin/FKmem.mem"; }
  std::map<std::string, Value> stored(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(plat::read_file(path, bytes));
    std::map<std::string, Value> out;
    for (const frame::MemRecord& r : frame::decode_mem(bytes)) out[r.name] = r.value;
    return out;
  }
  static Value list_of(std::vector<Value> values) {
    Value list = Value::array();
    for (Value& v : values) list.items().push_back(Value::array({v, Value("")}));
    return list;
  }
  Value loaded() {
    Value list;
    EXPECT_TRUE(INIC_PAR(list));
    return list;
  }
  // USER_RIGHT(level) as a user with rights digit `digit` answers it.
  void digit(int d) {
    xb::routines::define("USER_RIGHT", [d](xb::Args a) { return Value(d <= int(xb::arg(a, 0).num_or(0))); });
  }

  zv_test::TempDir dir_{"fk_param_screens"};
};

// Every row a screen saves reaches the variable the table names, in the
// variable's own form, and the file; checked row by row through the three
// saves.
TEST_F(ParameterScreensTest, RowsReachTheirVariablesByTheTable) {
  struct Case {
    int row;
    const char* variable;
    Value screen, stored;
  } cases[] = {
      {2, "MEMK1", Value(3), Value(3)},           {6, "MEMK5", Value(13), Value(13)},
      {7, "MEMSK1", Value(8), Value(8)},          {11, "MEMSK5", Value(0), Value(0)},
      {14, "MEMGR", Value(true), Value("T")},     {15, "MEMGRDEN", Value(false), Value("N")},
      {16, "MEMMC2", Value(false), Value(false)}, {17, "MEMSPROZ", Value(true), Value(true)},
      {18, "MEMBO", Value(false), Value(false)},  {19, "MEMDZDAT", Value(true), Value(true)},
      {30, "MEMKOSZ", Value(true), Value(true)},  {35, "MEMAUTO", Value(false), Value(false)},
      {37, "MEMDEKR0", Value(false), Value(false)}, {38, "MEMTYPE", Value(true), Value(true)},
      {39, "MEMKTRSUM", Value(true), Value(true)}, {40, "MEMPAAUTO", Value(true), Value(true)},
      {41, "MEMGENDOW", Value(true), Value(true)}, {42, "MEMLASTNR", Value(77), Value(77)},
      {63, "MEMEMPTRE", Value(false), Value(false)}, {43, "MEMWAR", Value(" 999,999.99 "), Value("999,999.99")},
      {44, "MEMNAG", Value(true), Value(true)},   {46, "MEMZERO", Value(false), Value(false)},
      {48, "MEMKALK", Value(true), Value("T")},   {51, "MEMCZYBILA", Value("P"), Value("P")},
      {52, "MEMKNAG1", Value("501/502/"), Value("501/502/")}, {59, "MEMKNAG8", Value("601/"), Value("601/")},
      {60, "MEMOSDATA", Value("O"), Value("O")},  {61, "MEMSZERO", Value(true), Value(true)},
      {62, "MEMKONTOP", Value(true), Value(true)},
  };
  Value list = loaded();
  for (const Case& c : cases) list.items()[size_t(c.row - 1)].items()[0] = c.screen;
  // Rows 2-11 must hold a split and levels the validators accept.
  for (int r = 3; r <= 5; ++r) list.items()[size_t(r - 1)].items()[0] = Value(3 + 2 * (r - 2));
  for (int r = 8; r <= 10; ++r) list.items()[size_t(r - 1)].items()[0] = Value(0);
  ASSERT_TRUE(ZAPISZ2_PAR(list));
  ASSERT_TRUE(ZAPISZ_PAR(list, false));
  ASSERT_TRUE(ZAPISZ3_PAR(list));
  std::map<std::string, Value> file = stored(params());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    ASSERT_NE(parameter_row(c.row), nullptr);
    EXPECT_STREQ(parameter_row(c.row)->variable, c.variable);
    EXPECT_TRUE(file[c.variable].same(c.stored)) << file[c.variable].str_or("?");
    const Value& now = *xb::memvar::find(c.variable);
    if (std::string(c.variable) == "MEMWAR") EXPECT_TRUE(now.same(Value("@E 999,999.99")));
    else EXPECT_TRUE(now.same(c.stored));
  }
  for (int r = 21; r <= 29; ++r) EXPECT_EQ(parameter_row(r), nullptr) << r;
}

// Splits, control levels and the amount picture: the Part's cases and the
// lower bounds.
TEST_F(ParameterScreensTest, Validators) {
  struct Split {
    std::vector<int> k;
    std::string error;
  } splits[] = {
      {{3, 5, 13, 13, 13}, ""},
      {{3, 3, 13, 13, 13}, "Błędny podział konta."},
      {{3, 5, 14, 13, 13}, "Liczba znaków w polu przekracza maksymalną długość konta (13)."},
      {{0, 5, 13, 13, 13}, "Błędny podział konta."},
      {{2, 5, 13, 13, 13}, "Błędny podział konta."},  // below the synthetic account (3)
  };
  for (const Split& s : splits) {
    std::vector<Value> rows = {Value(3)};
    for (int v : s.k) rows.emplace_back(v);
    Value list = list_of(rows);
    std::string first;
    for (int k = 0; k < 5 && first.empty(); ++k) first = account_split_error(list, k);
    EXPECT_EQ(first, xb::pl(s.error)) << s.k[0] << " " << s.k[1] << " " << s.k[2];
  }
  struct Level {
    std::vector<int> l;
    std::string error;
  } levels[] = {
      {{8, 5, 3, 0, 0}, ""},
      {{3, 5, 0, 0, 0}, "Błędne określenie struktury konta."},
      {{8, -1, 0, 0, 0}, "Błędne określenie struktury konta."},
      {{14, 5, 0, 0, 0}, "Liczba znaków w polu przekracza maksymalną długość konta (13)."},
  };
  for (const Level& l : levels) {
    std::vector<Value> rows(6, Value(0));
    for (int v : l.l) rows.emplace_back(v);
    Value list = list_of(rows);
    std::string first;
    for (int k = 0; k < 5 && first.empty(); ++k) first = control_level_error(list, k);
    EXPECT_EQ(first, xb::pl(l.error)) << l.l[0] << " " << l.l[1];
  }
  EXPECT_EQ(amount_picture_error("99,999,999.99"), "");
  EXPECT_NE(amount_picture_error(" ,.,"), "");
  EXPECT_NE(amount_picture_error("99A.99"), "");
  EXPECT_NE(amount_picture_error(""), "");
  // An empty second group: the later groups move left.
  EXPECT_EQ(CZYSC_KONT("501/   /502/503/"), "501/502/503/    ");
  std::string empty(35, ' ');
  EXPECT_EQ(cost_header_error(&empty), "");
}

// The screens need rights level 4: a user with digit 5 gets the message and
// no screen.
TEST_F(ParameterScreensTest, ScreensNeedRightsLevelFour) {
  digit(5);
  for (auto* screen : {+[] { return FKA_SET_INNE(); }, +[] { return FKA_SET_PK(false); }, +[] { return FKASETDR(); }}) {
    snapshots_.clear();
    script().key(con::K_F12);
    script().key(con::K_ENTER);
    EXPECT_FALSE(screen());
    ASSERT_EQ(snapshots_.size(), 1u);
    EXPECT_TRUE(shows("Musisz mieć wyższy poziom uprawnień.", 0)) << snapshot(0);
    EXPECT_EQ(script().pending(), 0u);
  }
}

// Each screen shows its section headings as written, the colons included:
// the general screen its five, the PK screen the one above its radio
// buttons, the second printing page the one above its header sets.
TEST_F(ParameterScreensTest, ScreensShowTheirSectionHeadings) {
  digit(4);
  const struct {
    bool (*screen)();
    std::vector<int> keys;
    std::vector<const char*> texts;
  } cases[] = {
      {+[] { return FKA_SET_INNE(); }, {con::K_F12, con::K_ESC},
       {"Struktura konta", "Długość konta syntetycznego :", "Rozrachunki", "Zasada kojarzenia rozrachunków",
        "Obsługa Bilansu Otwarcia", "Numeracja dzienników:", "( ) w ramach konta i identyfikatora",
        " Ewidencja z możliwością zmiany", "  wg dat księgowania"}},
      {+[] { return FKA_SET_PK(false); }, {con::K_F12, con::K_ESC},
       {"   Sposób odświetlania dowodów:", " Treść w linii bieżącej"}},
      {+[] { return FKASETDR(); }, {con::K_CTRL_END, con::K_UP, con::K_UP, con::K_ENTER, con::K_F12, con::K_ESC},
       {"Nagłówki arkuszy kosztów:", "Zestaw 1"}},
  };
  for (const auto& c : cases) {
    snapshots_.clear();
    for (int k : c.keys) script().key(k);
    EXPECT_FALSE(c.screen());
    EXPECT_EQ(script().pending(), 0u);
    ASSERT_EQ(snapshots_.size(), 1u);
    for (const char* text : c.texts) EXPECT_TRUE(shows(text, 0)) << text << "\n" << snapshot(0);
  }
}

// Opening the PK screen completes the settings but leaves MEMGRDEN as the
// user set it; Esc saves nothing, confirming saves the screen's rows.
TEST_F(ParameterScreensTest, PkScreenLeavesMemgrdenAlone) {
  digit(4);
  set_var("MEMGR", Value("N"));
  set_var("MEMGRDEN", Value("T"));
  set_var("MEMKOSZ", Value(false));
  ASSERT_TRUE(FKVARSAVE(params(), "mem*"));
  script().key(con::K_F12);
  script().key(con::K_SPACE);  // " Kontrola kosztów w PK"
  script().key(con::K_ESC);
  EXPECT_FALSE(FKA_SET_PK(false));
  EXPECT_TRUE(shows("Parametry związane z dowodami PK", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Kontrola kosztów w PK", 0)) << snapshot(0);
  EXPECT_EQ(var_text("MEMGRDEN"), "T");
  EXPECT_TRUE(stored(params())["MEMKOSZ"].same(Value(false)));

  script().key(con::K_SPACE);
  script().key(con::K_PGDN);
  EXPECT_TRUE(FKA_SET_PK(false));
  EXPECT_EQ(script().pending(), 0u);
  std::map<std::string, Value> file = stored(params());
  EXPECT_TRUE(file["MEMKOSZ"].same(Value(true)));
  EXPECT_TRUE(file["MEMGRDEN"].same(Value("T")));
  EXPECT_EQ(var_text("MEMGRDEN"), "T");
}

// The general screen: a split that is not above the one before is refused
// with its message and the focus stays; corrected, the screen saves its
// rows.
TEST_F(ParameterScreensTest, GeneralScreenRefusesAWrongSplit) {
  digit(4);
  const int splits[] = {3, 5, 13, 13, 13};
  for (int i = 0; i < 5; ++i) set_var("MEMK" + std::to_string(i + 1), Value(splits[i]));
  ASSERT_TRUE(FKVARSAVE(params(), "mem*"));
  script().key(con::K_ENTER);  // the first split, 3, kept
  script().text("03");         // the second one (full: the field is left) no longer above it
  script().key(con::K_F12);    // the message
  script().key(con::K_ENTER);  // the field keeps the focus
  script().key(con::K_HOME);
  script().text("07");
  script().key(con::K_F12);
  script().key(con::K_PGDN);
  EXPECT_TRUE(FKA_SET_INNE());
  EXPECT_EQ(script().pending(), 0u);
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_TRUE(shows("Błędny podział konta.", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Parametry przetwarzania", 1)) << snapshot(1);
  EXPECT_TRUE(shows("Grosze w roku bieżącym", 1)) << snapshot(1);
  EXPECT_TRUE(shows("globalne w ramach konta", 1)) << snapshot(1);
  EXPECT_TRUE(shows("Podział konta   :  3   7  13  13  13", 1)) << snapshot(1);
  std::map<std::string, Value> file = stored(params());
  EXPECT_EQ(file["MEMK1"].num_or(-1), 3);
  EXPECT_EQ(file["MEMK2"].num_or(-1), 7);
}

// Printing parameters: setting " Wydruk kont z zerowym saldem, obrotami i
// BO" sets " Wydruk kont z zerowym saldem" too and makes its box
// unreachable; confirming saves both.
TEST_F(ParameterScreensTest, ZeroBalancesBoxFollowsTheFullBox) {
  digit(4);
  set_var("MEMZERO", Value(false));
  set_var("MEMSZERO", Value(false));
  ASSERT_TRUE(FKVARSAVE(params(), "mem*"));
  for (int k : {con::K_ENTER, con::K_ENTER, con::K_ENTER}) script().key(k);  // to the fourth field
  script().key(con::K_SPACE);
  script().key(con::K_ENTER);  // leaves the box: the next reachable field is 47's
  script().key(con::K_SPACE);
  script().key(con::K_F12);
  script().key(con::K_PGDN);
  EXPECT_TRUE(FKASETDR());
  EXPECT_EQ(script().pending(), 0u);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(shows(" Wydruk kont z zerowym saldem, obrotami i BO[X]", 0)) << snapshot(0);
  EXPECT_TRUE(shows(" Wydruk kont z zerowym saldem[X]", 0)) << snapshot(0);
  EXPECT_TRUE(shows(" Pomijanie kont z zerowym saldem w rozrachunkach[X]", 0)) << snapshot(0);
  std::map<std::string, Value> file = stored(params());
  EXPECT_TRUE(file["MEMZERO"].same(Value(true)));
  EXPECT_TRUE(file["MEMSZERO"].same(Value(true)));
}

// Printing parameters: "Dalej" shows the second page, "Wstecz" the first
// again; what was set on both pages is saved on confirmation.
TEST_F(ParameterScreensTest, PrintingPagesTurnWithTheirButtons) {
  digit(4);
  set_var("MEMNAG", Value(false));
  set_var("MEMKALK", Value("N"));
  ASSERT_TRUE(FKVARSAVE(params(), "mem*"));
  script().key(con::K_ENTER);
  script().key(con::K_SPACE);  // " Pomijanie nagłówków na kolejnych stronach"
  // The last fields are "Dalej", OK and Cancel.
  for (int k : {con::K_CTRL_END, con::K_UP, con::K_UP, con::K_ENTER}) script().key(k);
  script().key(con::K_F12);
  // The last fields are the second radio, "Wstecz", OK and Cancel.
  for (int k : {con::K_CTRL_END, con::K_UP, con::K_UP, con::K_UP, con::K_SPACE, con::K_DOWN, con::K_ENTER})
    script().key(k);
  script().key(con::K_F12);
  script().key(con::K_PGDN);
  EXPECT_TRUE(FKASETDR());
  EXPECT_EQ(script().pending(), 0u);
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_TRUE(shows("Zestaw 1", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Wstecz", 0)) << snapshot(0);
  EXPECT_FALSE(shows("Format wyświetlania kwoty", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Format wyświetlania kwoty", 1)) << snapshot(1);
  EXPECT_TRUE(shows(" Pomijanie nagłówków na kolejnych stronach[X]", 1)) << snapshot(1);
  EXPECT_TRUE(shows("Dalej", 1)) << snapshot(1);
  EXPECT_FALSE(shows("Zestaw 1", 1)) << snapshot(1);
  std::map<std::string, Value> file = stored(params());
  EXPECT_TRUE(file["MEMNAG"].same(Value(true)));
  EXPECT_TRUE(file["MEMKALK"].same(Value("T")));
}

// The cost-sheet headers go into the parameter file of "00_FIN", like every
// other setting; without that file nothing is saved.
TEST_F(ParameterScreensTest, CostHeadersAreSavedInTheFinFolder) {
  ASSERT_TRUE(ZAPIS_NK({"501", "   ", "502"}, 1));
  std::map<std::string, Value> file = stored(params());
  EXPECT_TRUE(file["MEMKNAG1"].same(Value("501/502/")));
  EXPECT_TRUE(file["MEMKNAG"].same(Value("501/502/")));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/ba1/FKmem.mem"));

  std::filesystem::remove(params());
  script().key(con::K_F12);
  script().key(con::K_ENTER);
  EXPECT_FALSE(ZAPIS_NK({"503"}, 2));
  EXPECT_TRUE(shows("Brak zbioru", 0)) << snapshot(0);
  EXPECT_EQ(var_text("MEMKNAG2"), "503/");  // the screen's value stays for the run
}

// Without the full program's loader the header editor shows nothing and
// clears nothing.
TEST_F(ParameterScreensTest, HeaderEditorClearsOnlyAfterALoad) {
  digit(4);
  set_var("MEMKNAG1", Value("501/"));
  EXPECT_FALSE(FKA_SET_NK());
  EXPECT_EQ(var_text("MEMKNAG1"), "501/");
  // The parameter menu declares the header variables without resetting
  // those that exist.
  script().key(con::K_F12);
  script().key(con::K_ESC);
  FKA_SET();
  EXPECT_TRUE(shows("Parametry globalne modułu FK", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Wydruk parametrów systemu", 0)) << snapshot(0);
  EXPECT_EQ(var_text("MEMKNAG1"), "501/");
  EXPECT_TRUE(xb::memvar::exists("MEMKNAG8"));
}

// The parameter menu's box goes with the menu: after Esc the screen is the
// one it opened over.
TEST_F(ParameterScreensTest, MenuBoxGoesWhenTheMenuIsLeft) {
  con().say(13, 30, "Ekran pod menu");
  const std::vector<std::string> before = rows(0, con().screen_rows() - 1);
  script().key(con::K_F12);
  script().key(con::K_ESC);
  FKA_SET();
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(shows("Parametry dowodów PK", 0)) << snapshot(0);
  EXPECT_EQ(rows(0, con().screen_rows() - 1), before);
}

// A station has the general screen open while another saves the PK
// screen: confirming the general screen keeps the other station's value.
// Then both save again and again at the same moment: each keeps the other's
// settings.
TEST_F(ParameterScreensTest, TwoProcessesSavingDifferentScreensLoseNothing) {
  Value open_here = loaded();
  pid_t other = ::fork();
  if (other == 0) {
    Value list = loaded();
    list.items()[41].items()[0] = Value(99);  // MEMLASTNR
    ::_exit(ZAPISZ_PAR(list, false) ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  open_here.items()[13].items()[0] = Value(true);  // MEMGR
  ASSERT_TRUE(ZAPISZ2_PAR(open_here));
  EXPECT_EQ(stored(params())["MEMLASTNR"].num_or(-1), 99);
  EXPECT_TRUE(stored(params())["MEMGR"].same(Value("T")));
  EXPECT_EQ(xb::memvar::find("MEMLASTNR")->num(), 99);  // read back after the save

  constexpr int kRounds = 40;
  auto station = [this](bool general) {
    Value list = loaded();
    for (int i = 1; i <= kRounds; ++i) {
      if (general) {
        list.items()[13].items()[0] = Value(i % 2 == 0);  // MEMGR
        if (!ZAPISZ2_PAR(list)) return 1;
      } else {
        list.items()[41].items()[0] = Value(i);  // MEMLASTNR
        if (!ZAPISZ_PAR(list, false)) return 1;
      }
    }
    return 0;
  };
  pid_t a = ::fork();
  if (a == 0) ::_exit(station(true));
  pid_t b = ::fork();
  if (b == 0) ::_exit(station(false));
  int sa = -1, sb = -1;
  ASSERT_EQ(::waitpid(a, &sa, 0), a);
  ASSERT_EQ(::waitpid(b, &sb, 0), b);
  EXPECT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0);
  EXPECT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0);
  std::map<std::string, Value> file = stored(params());
  EXPECT_EQ(file["MEMLASTNR"].num_or(-2), kRounds);
  EXPECT_TRUE(file["MEMGR"].same(Value("T")));  // round 40 of the other station
}

// The printout's lines: the section headings, a label and a text per row
// with a text, no line for the rows without one.
TEST_F(ParameterScreensTest, PrintoutLines) {
  Value list = loaded();
  for (Value& r : list.items()) {
    if (!r.is_array()) r = Value::array();  // rows 21-29 are not used
    r.items().resize(3);
  }
  list.items()[1].items()[0] = Value(3);
  list.items()[2].items()[0] = Value(5);
  for (int r = 4; r <= 6; ++r) list.items()[size_t(r - 1)].items()[0] = Value(13);
  list.items()[42].items()[0] = Value("999,999.99");
  INIC_KOM_PAR(list);
  EXPECT_EQ(list.items()[1].items()[2].str(), "XXX-XX-XXXXXXXX");
  const std::vector<std::string> lines = parameter_print_lines(list);
  auto line = [](const std::string& label, const std::string& text) {
    return xb::padr(xb::pl(label), 47) + " " + xb::padr(xb::pl(text), 35);
  };
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], line("************** OGÓLNE PARAMETRY PRZETWARZANIA", "**************"));
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], line("Długość konta syntetycznego", "3"));
  EXPECT_EQ(lines[4], line("Podział konta", "XXX-XX-XXXXXXXX"));
  EXPECT_EQ(lines[5], line("Stopnie kontroli", "5  3  0  0  0"));
  const std::string all = [&] {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
  }();
  EXPECT_NE(all.find(line("Format wyświetlania kwoty", "999,999.99")), std::string::npos);
  for (const char* absent : {"Liczba znaków drugiej części konta", "Ostatni numer dowodu", "Aktywny numerator dowodów"})
    EXPECT_EQ(all.find(xb::pl(absent)), std::string::npos) << absent;
}

}  // namespace
}  // namespace fk
