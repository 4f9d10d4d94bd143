// The search and range form: its conditions built as data over a real
// table (seek key, WHILE and FOR for texts, ranges, wildcards, numbers and
// dates), the temporary index, and the form through the headless console.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dbf/ntx/ntx_order.h"
#include "dbf/order.h"
#include "platform/file.h"
#include "platform/files.h"
#include "ui/get_ext.h"
#include "ui/search_form.h"
#include "ui/table_fixture.h"
#include "xbase/dates.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace ui {
namespace {

using xb::Value;

// This is a NAZWA value made of quotes, parentheses and an FERASE call. The fixture writes "keep"
// into KSO.DBF, and the first test checks the file afterwards, which shows that the typed text was
// matched as data and never run.
const char kInjection[] = "x\") .or. FERASE(\"KSO.DBF\") == 0 .or. (\"";

// This is one seeded record. The name passes through xb::pl before it is stored, so the Polish
// letters reach the table converted.
struct Rec {
  const char* kod;
  std::string nazwa;
  double kwota;
  xb::Date data;
};

class SearchTest : public testing::TableUiTest {
 protected:
  // The test moves into the temporary folder so that the relative KSO.DBF is created there, and
  // the destructor moves back out.
  SearchTest() {
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    std::ofstream("KSO.DBF") << "keep";
    const std::vector<dbf::FieldDef> fields = {
        {"KOD", 'C', 5, 0}, {"NAZWA", 'C', 40, 0}, {"KWOTA", 'N', 10, 2}, {"DATA", 'D', 8, 0}};
    EXPECT_TRUE(dbf::Table::create(dir_.file("DOK.DBF"), fields).is_ok());
    EXPECT_TRUE(areas_.use(1, dir_.file("DOK.DBF"), "", dbf::OpenMode{true, false}).is_ok());
    dbf::WorkArea& a = *areas_.area(1);
    // The seeded records include one with an empty date (C0001) and one holding kInjection
    // (B0002), which the date and text cases depend on.
    const Rec recs[] = {
        {"A0001", "Kowalski Jan", 100, xb::make_date(2024, 1, 5)},
        {"A0002", "Kowalska Anna", 250.5, xb::make_date(2024, 2, 10)},
        {"A0003", "nowak", 100, xb::make_date(2024, 3, 15)},
        {"B0001", "Nowak Piotr", 75, xb::make_date(2024, 3, 20)},
        {"B0002", kInjection, 0, xb::make_date(2023, 12, 31)},
        {"C0001", "Zieliński", 999.99, xb::Date{}},
    };
    for (const Rec& r : recs) {
      EXPECT_TRUE(a.append_blank().is_ok());
      EXPECT_TRUE(a.put("KOD", Value(r.kod)).is_ok());
      EXPECT_TRUE(a.put("NAZWA", Value(xb::pl(r.nazwa))).is_ok());
      EXPECT_TRUE(a.put("KWOTA", Value(r.kwota)).is_ok());
      EXPECT_TRUE(a.put("DATA", Value(r.data)).is_ok());
    }
    // The NTX file names come from order_count() + 1, which gives DOK1.NTX on KOD and DOK2.NTX on
    // DTOS(DATA). The tests later reopen these two files by name.
    for (const char* key : {"KOD", "DTOS(DATA)"}) {
      dbf::IndexSpec spec;
      spec.file = dir_.file(std::string("DOK") + std::to_string(a.order_count() + 1) + ".NTX");
      spec.key = key;
      EXPECT_TRUE(a.create_order(spec).is_ok());
    }
    EXPECT_TRUE(a.set_order(1).is_ok());
    EXPECT_TRUE(a.go_top().is_ok());
  }
  ~SearchTest() override { std::filesystem::current_path(old_cwd_); }

  dbf::WorkArea& area() { return *areas_.area(1); }
  // The codes of the records of the controlling (temporary) order.
  std::vector<std::string> codes() {
    std::vector<std::string> out;
    for ((void)area().go_top(); !area().eof(); (void)area().skip(1)) out.push_back(field_text(area(), "KOD"));
    return out;
  }
  std::vector<std::string> temp_files() {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(dir_.path()))
      if (e.path().filename().string().rfind("$ft", 0) == 0) out.push_back(e.path().string());
    return out;
  }

  std::filesystem::path old_cwd_;
};

// Field descriptions: KOD (order 1, weight 1), NAZWA (none), KWOTA
// from/to, DATA from/to (order 2 on the start).
std::vector<SearchField> descriptions() {
  // Each description is an array of four parts: the expression, its order number (0 for none),
  // whether it opens a from/to pair, and a weight. KWOTA and DATA each appear twice: first the
  // "from" entry, then the "to" entry.
  auto d = [](const char* expr, int order, bool range, double weight) {
    return search_field(Value::array({Value(expr), Value(order), Value(range), Value(weight)}));
  };
  return {d("KOD", 1, false, 1),   d("NAZWA", 0, false, 0), d("KWOTA", 0, true, 0),
          d("KWOTA", 0, false, 0), d("DATA", 2, true, 1),   d("DATA", 0, false, 0)};
}

// The typed values line up with the descriptions. The "chosen" column is the description used for
// the seek, where -1 means no seek.
TEST_F(SearchTest, ConditionsFindTheRecords) {
  const Value none;
  const Value no_text("");
  auto date = [](int y, int m, int d) { return Value(xb::make_date(y, m, d)); };
  const Value no_date{xb::Date{}};
  struct Case {
    const char* what;
    std::vector<Value> typed;  // KOD, NAZWA, KWOTA od/do, DATA od/do
    int chosen;                // field of the seek, -1: none
    std::vector<std::string> found;
  } cases[] = {
      {"seek key prefix", {Value("A0   "), no_text, Value(0), Value(0), no_date, no_date}, 0,
       {"A0001", "A0002", "A0003"}},
      {"seek and FOR on text (prefix, case kept)",
       {Value("A    "), Value("Kowal"), Value(0), Value(0), no_date, no_date}, 0, {"A0001", "A0002"}},
      {"lower case stays lower", {no_text, Value("nowak"), Value(0), Value(0), no_date, no_date}, -1, {"A0003"}},
      {"wildcard is never sought", {Value("*001 "), no_text, Value(0), Value(0), no_date, no_date}, -1,
       {"A0001", "B0001", "C0001"}},
      {"wildcard on a name", {no_text, Value("*ak*"), Value(0), Value(0), no_date, no_date}, -1,
       {"A0003", "B0001"}},
      {"number range as numbers", {no_text, no_text, Value(80), Value(250.5), no_date, no_date}, -1,
       {"A0001", "A0002", "A0003"}},
      {"number upper bound alone", {no_text, no_text, Value(0), Value(99), no_date, no_date}, -1, {"B0001", "B0002"}},
      {"date range sought on its order",
       {no_text, no_text, Value(0), Value(0), date(2024, 2, 1), date(2024, 3, 15)}, 4, {"A0002", "A0003"}},
      {"date upper bound alone", {no_text, no_text, Value(0), Value(0), no_date, date(2024, 1, 31)}, 4,
       {"C0001", "B0002", "A0001"}},
      {"quotes and parentheses are searched for", {no_text, Value(kInjection), Value(0), Value(0), no_date, no_date},
       -1, {"B0002"}},
      {"nothing typed", {no_text, no_text, Value(0), Value(0), no_date, no_date}, -1,
       {"A0001", "A0002", "A0003", "B0001", "B0002", "C0001"}},
      {"nothing matches", {Value("B    "), Value("Kowal"), Value(0), Value(0), no_date, no_date}, 0, {}},
  };
  for (const Case& tc : cases) {
    std::vector<char> types = {'C', 0, 0, 0, 'C', 0};
    SearchPlan plan = plan_search(descriptions(), tc.typed, types);
    EXPECT_EQ(plan.chosen, tc.chosen) << tc.what;
    (void)area().set_order(1);
    SearchResult r = build_search_index(area(), plan, "");
    // An empty index_file means the build failed, and r.error gives the reason in the failure
    // message.
    ASSERT_FALSE(r.index_file.empty()) << tc.what << ": " << r.error;
    EXPECT_EQ(codes(), tc.found) << tc.what;
    // The two permanent orders are reopened and the temporary index is deleted, so that the next
    // case sees the table as the fixture left it.
    area().clear_orders();
    EXPECT_TRUE(area().add_order_file(dir_.file("DOK1.NTX")).is_ok());
    EXPECT_TRUE(area().add_order_file(dir_.file("DOK2.NTX")).is_ok());
    EXPECT_TRUE(plat::fs().remove(r.index_file).is_ok());
  }
  // The value that looks like code touched no file.
  std::string kept;
  EXPECT_TRUE(plat::read_file(dir_.file("KSO.DBF"), kept).is_ok());
  EXPECT_EQ(kept, "keep");
}

TEST_F(SearchTest, SeekableFieldReadsOnlyItsKeyRange) {
  // The extra FOR counts the records the walk tests: only those of the key
  // range (the seek lands on the first, the WHILE stops after the last).
  long tested = 0;
  // The extra FOR condition counts its calls and never rejects a record.
  xb::routines::define("ZLICZ_TEST", [&tested](xb::Args) { ++tested; return Value(true); });
  std::vector<Value> typed = {Value("A000 "), Value(""), Value(0), Value(0), Value(xb::Date{}), Value(xb::Date{})};
  SearchPlan plan = plan_search(descriptions(), typed, {'C', 0, 0, 0, 'C', 0});
  SearchResult r = build_search_index(area(), plan, "", "ZLICZ_TEST()");
  ASSERT_FALSE(r.index_file.empty()) << r.error;
  EXPECT_EQ(codes(), (std::vector<std::string>{"A0001", "A0002", "A0003"}));
  // Only 3 of the 6 records were tested. The seek on "A000" skipped the B and C records, and the
  // walk stopped at the end of the key range.
  EXPECT_EQ(tested, 3);
  (void)plat::fs().remove(r.index_file);
}

// Each prompt loses only its leading and trailing blanks and control bytes such as \x01, and keeps
// its Polish letters. Fields left at 0 or at an empty date are left out, which gives one line of
// the form "prompt value " for each filled field.
TEST_F(SearchTest, RangeDescriptionTrimsOnlyBlanksAndControls) {
  std::vector<SearchField> d = descriptions();
  d[0].prompt = xb::pl(" Kod: ");
  d[1].prompt = xb::pl("Nazwa\x01 ");
  d[4].prompt = xb::pl("Źródło ");
  std::vector<Value> typed = {Value(xb::pl("Ą001 ")), Value(xb::pl("ŻÓŁW ")), Value(0), Value(0),
                              Value(xb::make_date(2024, 1, 2)), Value(xb::Date{})};
  std::vector<std::string> lines = range_description(d, typed);
  ASSERT_EQ(lines.size(), 1u);
  // KOD, NAZWA and the start of DATA are the only filled fields here.
  EXPECT_EQ(lines[0], xb::pl("Kod: Ą001 Nazwa ŻÓŁW Źródło ") + xb::dtoc(xb::make_date(2024, 1, 2)) + " ");
}

// Each width is the larger of the heading length and the value width. For example, "Nazwa
// kontrahenta" (17) gives way to the 40-character field, while "Czy" (3) is wider than a logical
// value. An empty expression uses the heading length alone.
TEST_F(SearchTest, ColumnWidthsAndLineBlock) {
  (void)area().go_to(2);
  struct Case {
    const char* heading;
    Value expr;
    const char* picture;
    int width;
  } cases[] = {{"Kod", Value("KOD"), "", 5},           {"Nazwa kontrahenta", Value("NAZWA"), "", 40},
               {"Kwota", Value("KWOTA"), "999 999.99", 10}, {"D", Value("DATA"), "", 8},
               {"Czy", Value("KWOTA > 100"), "", 3},     {"Nic", Value(), "", 3}};
  for (const Case& tc : cases) EXPECT_EQ(BROW_DLUGOSC(tc.heading, tc.expr, tc.picture), tc.width) << tc.heading;
  // TWORZDEF pads each heading to its column width and puts one blank between columns.
  Value block;
  std::string header;
  TWORZDEF(Value::array({Value::array({Value("Kod"), Value("KOD")}), Value::array({Value("Kwota"), Value("KWOTA"), Value("9999.99")})}),
           &block, &header);
  // Here "Kod" is padded to 5, then a blank, then "Kwota" padded to the 7 characters of "9999.99",
  // giving 13 characters in all.
  EXPECT_EQ(header, "Kod   Kwota  ");
  ASSERT_TRUE(block.is_block());
  // Record 2, the one current from go_to(2), evaluates to "A0002", a blank and " 250.50".
  EXPECT_EQ(block.block()->call({}).str(), "A0002  250.50");
}

// "*" matches any run of characters, including an empty one, and "?" matches exactly one
// character. Letters are compared with case kept, so "*b*" does not match "ABC".
TEST(MyLikeTest, Wildcards) {
  struct Case {
    const char *pattern, *text;
    bool match;
  } cases[] = {{"A*", "ABC", true}, {"*C", "ABC", true}, {"A?C", "ABC", true}, {"A?C", "AC", false},
               {"*b*", "ABC", false}, {"", "", true}, {"*", "", true}, {"a*c*e", "abxcxxe", true}};
  for (const Case& c : cases) EXPECT_EQ(MYLIKE(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

class SearchFormTest : public SearchTest {
 protected:
  // The get is bound by reference to `place`, so whatever the form edits ends up in the caller's
  // Value. It is returned wrapped as an object so it can be put into q.fields.
  Value field(Value& place, const char* name, const char* prompt, int row) {
    AlertGetSpec s;
    s.binding = con::ref_binding(place);
    s.name = name;
    s.prompt = prompt;
    s.row = row;
    return Value(xb::ObjectPtr(ALERTGET(s)));
  }
};

TEST_F(SearchFormTest, OneRecordIsTakenWithoutBrowseAndSettingsComeBack) {
  Value kod("     "), nazwa(std::string(40, ' '));
  SearchRequest q;
  q.fields = Value::array({field(kod, "KOD", "Kod ", 0), field(nazwa, "NAZWA", "Nazwa ", 1)});
  q.descriptions = Value::array({Value::array({Value("KOD"), Value(1), Value(false), Value(1)}),
                                 Value::array({Value("NAZWA"), Value(0), Value(false), Value(0)})});
  // q.copy makes the search work on a copy of the table. MAXWORKAREA() being 1 at the end shows
  // that the copy was closed again.
  q.copy = true;
  // exclusive is set before the form runs and checked after it, which shows that the form gives
  // this setting back.
  xb::settings().exclusive = true;
  // Nothing found first: the message, then the form again.
  script().text("D");
  script().key(con::K_PGDN);
  script().key(con::K_F10);
  script().key(con::K_ENTER);  // "Brak rekordów spełniających warunki."
  // The second attempt, A in KOD and "Kowalska" in NAZWA, matches only A0002, which is taken
  // without a browse.
  script().text("A");
  script().key(con::K_DOWN);
  script().text("Kowalska");
  script().key(con::K_PGDN);
  capture_on(con::K_F10);
  EXPECT_TRUE(SZUKAJ_OG(q));
  EXPECT_TRUE(shows("Brak rekordów spełniających warunki.")) << snapshot();
  EXPECT_EQ(field_text(area(), "KOD"), "A0002");
  // The permanent order 1 is controlling again and both NTX orders are open, and no "$ft" index is
  // left behind.
  EXPECT_EQ(area().order_number(), 1);
  EXPECT_EQ(area().order_count(), 2);
  EXPECT_TRUE(xb::settings().exclusive);
  EXPECT_TRUE(temp_files().empty());
  EXPECT_EQ(MAXWORKAREA(), 1);  // the copy is closed
}

TEST_F(SearchFormTest, SeveralRecordsArePickedFromTheBrowse) {
  Value kod("     ");
  SearchRequest q;
  q.fields = Value::array({field(kod, "KOD", "Kod ", 0)});
  q.descriptions = Value::array({Value::array({Value("KOD"), Value(1), Value(false), Value(1)})});
  q.columns = Value::array({Value::array({Value("Nazwa"), Value("NAZWA")}), Value::array({Value("Kod"), Value("KOD")})});
  (void)area().go_to(6);
  script().text("A");
  script().key(con::K_PGDN);
  capture_on(con::K_F10);
  // The KOD prefix "A" leaves three records. F10 captures the browse, then Down and Enter pick the
  // second row, A0002.
  for (int k : {con::K_F10, con::K_DOWN, con::K_ENTER}) script().key(k);
  EXPECT_TRUE(SZUKAJ_OG(q));
  EXPECT_TRUE(shows("Wybierz pozycję")) << snapshot();
  EXPECT_TRUE(shows("Kowalska Anna"));
  EXPECT_FALSE(shows("Nowak Piotr"));
  // The column of the order sought comes first.
  const std::string s = snapshot();
  // The columns were given as Nazwa then Kod, but the KOD column is shown first because KOD is the
  // field sought on an order.
  EXPECT_LT(s.find("A0002"), s.find("Kowalska Anna"));
  EXPECT_EQ(field_text(area(), "KOD"), "A0002");
  EXPECT_TRUE(temp_files().empty());
}

TEST_F(SearchFormTest, TabPicksAFieldValueFromTheResultColumns) {
  Value kod("     "), nazwa(std::string(40, ' '));
  SearchRequest q;
  q.fields = Value::array({field(kod, "KOD", "Kod ", 0), field(nazwa, "NAZWA", "Nazwa ", 1)});
  q.descriptions = Value::array({Value::array({Value("KOD"), Value(1), Value(false), Value(1)}),
                                 Value::array({Value("NAZWA"), Value(0), Value(false), Value(0)})});
  q.columns = Value::array({Value::array({Value("Kod"), Value("KOD")}), Value::array({Value("Nazwa"), Value("NAZWA")})});
  capture_on(con::K_F10);
  // Down moves to NAZWA and Tab opens the result columns with NAZWA leading. Down and Enter copy
  // the second name, and PgDn then searches with it.
  for (int k : {con::K_DOWN, con::K_TAB, con::K_F10, con::K_DOWN, con::K_ENTER, con::K_PGDN}) script().key(k);
  EXPECT_TRUE(SZUKAJ_OG(q));
  // The browse leads with the field's column.
  const std::string s = snapshot();
  EXPECT_LT(s.find("Kowalski Jan"), s.find("A0001")) << s;
  // The picked name is stored into the NAZWA get, with the field's padding still on it, so it is
  // trimmed before comparing.
  EXPECT_EQ(std::string(xb::alltrim(nazwa.str())), "Kowalska Anna");
  EXPECT_EQ(field_text(area(), "KOD"), "A0002");
}

TEST_F(SearchFormTest, ReportRangeKeepsTheWorkIndex) {
  Value kod("     ");
  SearchRequest q;
  q.fields = Value::array({field(kod, "KOD", "Kod ", 0)});
  q.descriptions = Value::array({Value::array({Value("KOD"), Value(1), Value(false), Value(1)})});
  // In this mode the form fills `range` and keeps the temporary index controlling instead of
  // giving it up.
  q.mode = Value(true);
  script().text("B");
  script().key(con::K_PGDN);
  std::vector<std::string> range;
  EXPECT_TRUE(SZUKAJ_OG(q, &range));
  ASSERT_EQ(range.size(), 1u);
  EXPECT_EQ(range[0], "Kod B ");
  EXPECT_EQ(codes(), (std::vector<std::string>{"B0001", "B0002"}));
  // The kept work index is the one "$ft" file that remains in the folder.
  EXPECT_EQ(temp_files().size(), 1u);
}

}  // namespace
}  // namespace ui
