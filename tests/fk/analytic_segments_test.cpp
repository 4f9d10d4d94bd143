// Account segments and dictionaries on real tables: the segment lists,
// column widths, info rows and descriptions, new codes refused or added,
// the picture of the segments, the dictionary lists, SP_SUBK's offers,
// and the same routines reached by name.
#include <gtest/gtest.h>

#include "fk/accounts/chart_check.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"

#include "chart_check_fixture.h"
#include "fk/accounts/account_entry.h"
#include "fk/accounts/analytic_segments.h"

namespace fk {
namespace {

using xb::Value;

// The chart holds 201 with pattern ###-####-###### and 203 with no pattern, and the dictionaries
// are opened with it. entries() counts the SLOWNIKI records.
class SegmentsTest : public fk_test::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    chart({{"201", "Rozrachunki", "###-####-######"}, {"203", "Koszty", ""}});
    dictionaries();
    open_all();
  }
  std::string utf(const std::string& s) { return xb::cp852_to_utf8(s); }
  size_t entries() { return area_of("SLOWNIKI")->reccount(); }
};

TEST_F(SegmentsTest, SegmentLists) {
  struct Case {
    const char* account;
    int synt;
    std::vector<Segment> segments;
  } cases[] = {
      {"2010001000000", 3, {{4, 4, true}}},
      {"2020001000000", 3, {{4, 0, true}}},  // the definition is missing
      {"2031210000000", 3, {{4, 2, false}, {6, 2, true}}},
      {"3000000000000", 3, {{4, 10, false}}},
      {"2010001000000", 5, {{6, 8, false}}},  // SYNT holds four characters
  };
  // Each segment is start, length and a flag. With MEMSYNT 3 the segments begin at 4. 300 has no
  // definition, so it gets one 10-character segment covering the rest of the 13 characters. With
  // MEMSYNT 5 the segment starts at 6 and is 8 long.
  for (const Case& c : cases) {
    set_var("MEMSYNT", Value(c.synt));
    EXPECT_EQ(ROB_SA(c.account, 13), c.segments) << c.account << " " << c.synt;
  }
  // MEMSYNT goes back to 3 so the rest of the test reads three-character synthetics.
  set_var("MEMSYNT", Value(3));
  // One declaration: the one at the cursor.
  std::vector<SegmentInfo> at6 = INFO_KONTA("203", false, true, 6);
  // With the third argument true, the fourth argument is the cursor position. At 6 it finds
  // MIEJSCA's segment; at 5 no segment begins.
  ASSERT_EQ(at6.size(), 1u);
  EXPECT_EQ(at6[0].ident, "MIEJSCA");
  EXPECT_EQ(at6[0].width, 31);
  EXPECT_FALSE(at6[0].must_exist);
  EXPECT_TRUE(INFO_KONTA("203", false, true, 5).empty());
  // A gap among the description fields ends them.
  std::vector<SegmentInfo> empty = INFO_KONTA("204", true, true);
  // 204 still yields one declaration, with a single description field.
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].fields, 1);
}

TEST_F(SegmentsTest, ColumnWidthsFitTheColumns) {
  struct Case {
    int k, start, width;
    std::vector<int> starts;
  } cases[] = {
      {1, 20, 31, {20}},         {2, 20, 29, {20, 49}},         {3, 20, 19, {20, 39, 58}},
      {4, 20, 14, {20, 34, 48, 62}}, {5, 20, 11, {20, 31, 42, 53, 64}}, {1, 60, 18, {60}},
      {3, 1, 25, {1, 26, 51}},
  };
  // The width is chosen so that k columns fit within 78 - start. Three columns at 20 get 19 each,
  // starting at 20, 39 and 58 (57 ≤ 58). Three columns at 1 get 25 each (75 ≤ 77). One column is
  // 31 wide at 20 and 18 wide at 60.
  for (const Case& c : cases) {
    int width = 0;
    auto starts = UST_SZER(c.k, c.start, &width);
    EXPECT_EQ(width, c.width) << c.k << "@" << c.start;
    EXPECT_LE(width * c.k, 78 - c.start) << c.k << "@" << c.start;
    std::vector<int> got;
    for (const auto& s : starts)
      if (s) got.push_back(*s);
    EXPECT_EQ(got, c.starts) << c.k << "@" << c.start;
  }
}

TEST_F(SegmentsTest, InfoRowsAndDescriptions) {
  int szer = 0;
  // Five rows come back. The first row shows the account with its own segment's digits and dots
  // everywhere else ("2010001......"). The description is two 28-wide fields joined by a blank,
  // and szer becomes 76 here and 49 for 203.
  std::vector<InfoRow> rows = TWORZ_TKON("2010001000000", 13, true, &szer);
  ASSERT_EQ(rows.size(), 5u);
  const std::string kowalski = xb::padr("Kowalski Jan", 28) + " " + xb::padr(xb::pl("Kraków"), 28);
  EXPECT_EQ(rows[0], (InfoRow{"2010001......", kowalski}));
  EXPECT_EQ(rows[1], InfoRow{});
  EXPECT_EQ(szer, 76);
  rows = TWORZ_TKON("2031210000000", 13, true, &szer);
  EXPECT_EQ(rows[0], (InfoRow{"20312........", ""}));
  EXPECT_EQ(rows[1], (InfoRow{"203..10......", xb::padr("Hala", 30)}));
  EXPECT_EQ(szer, 49);
  // 0009 has no dictionary entry, so the row's description is empty.
  rows = TWORZ_TKON("2010009000000", 13, true, &szer);
  EXPECT_EQ(rows[0], (InfoRow{"2010009......", ""}));

  std::vector<SegmentInfo> ss = INFO_KONTA("201", true, true);
  // The result is the segment's code and a description padded to 58. When the code is missing from
  // the dictionary, a message takes the description's place.
  EXPECT_EQ(WYM_TKON("2010003000000", ss, 1), (InfoRow{"0003", xb::padr(xb::padr("Nowak Anna", 28) + " " +
                                                                            xb::pl("Łódź"), 58)}));
  EXPECT_EQ(WYM_TKON("2010009000000", ss, 1),
            (InfoRow{"0009", xb::padr(xb::pl("Brak subkonta w słowniku KLIENCI."), 58)}));
  std::vector<SegmentInfo> free = INFO_KONTA("203", true, true);
  // 203's first segment has no dictionary attached, so a message fills the description.
  EXPECT_EQ(WYM_TKON("2031210000000", free, 1), (InfoRow{"12", xb::padr(xb::pl("Słownik niepodłączony."), 58)}));
  EXPECT_EQ(WYM_TKON("2031299000000", free, 2),
            (InfoRow{"99", xb::padr(xb::pl("Brak subkonta w słowniku MIEJSCA."), 58)}));

  // The name from the descriptions.
  std::vector<InfoRow> inf = TWORZ_TKON("2010001000000", 13, true);
  // The trimmed description fields are joined by single blanks and padded to 40. A message in
  // place of a description gives 40 blanks.
  EXPECT_EQ(DOD_NAZWA(inf, ss), xb::padr(xb::pl("Kowalski Jan Kraków"), 40));
  inf = TWORZ_TKON("2010009000000", 13, true);
  inf[0].description = WYM_TKON("2010009000000", ss, 1).description;
  EXPECT_EQ(DOD_NAZWA(inf, ss), xb::space(40));

  // The entries of a dictionary with their headings.
  std::string heading;
  std::vector<InfoRow> subs = TWORZ_SUB(ss, 1, &heading);
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(subs[0].text, "0001");
  EXPECT_EQ(subs[1].text, "0003");
  EXPECT_EQ(heading, xb::padr("Nazwa klienta", 15) + " " + xb::padr("Miasto", 15));  // NAGL fields are 15 wide
}

TEST_F(SegmentsTest, NewCodesCheckedBeforeAnythingIsWritten) {
  struct Case {
    const char* code;
    int mode;
    bool edited_own;
    bool ok;
    const char* message;
  } cases[] = {
      {"-1", 1, false, false, "Błędny znak !"},     {"1+", 1, false, false, "Błędny znak !"},
      {"0001", 1, false, false, "To subkonto już istnieje !"}, {"0009", 1, false, true, "-"},
      {"0001", 2, true, true, "-"},                {"0001", 2, false, false, "To subkonto już istnieje !"},
  };
  for (const Case& c : cases) {
    alerts_.clear();
    // The last argument is a SLOWNIKI record number, and 0001 is record 1. In mode 2, passing 1
    // means the entry edits itself, so its own code passes; passing 2 makes 0001 a clash.
    EXPECT_EQ(SSUBKONTO("klienci", c.code, c.mode, c.edited_own ? 1u : 2u), c.ok) << c.code << c.mode;
    EXPECT_EQ(last_alert(), c.message) << c.code;
  }
  // A duplicate written by RP_SL or added by DOP_SUB: nothing appended.
  std::vector<SegmentInfo> ss = INFO_KONTA("201", true, true);
  const size_t before = entries();
  // Neither path appends a duplicate. RP_SL refuses with an alert, and DOP_SUB answers an empty
  // code.
  EntryRows dup = US_SL(ss[0], "0003");
  alerts_.clear();
  EXPECT_FALSE(RP_SL(dup));
  EXPECT_EQ(last_alert(), "To subkonto już istnieje !");
  EXPECT_EQ(DOP_SUB(11, 19, ss, 1, "0003"), "");
  EXPECT_EQ(entries(), before);
  // A new code is added with blank descriptions.
  EXPECT_EQ(DOP_SUB(11, 19, ss, 1, "0005"), "0005");
  EXPECT_EQ(entries(), before + 1);
  // Once added, 0005 counts as existing, so writing it again is refused. The appended row has a
  // blank OPIS1.
  EXPECT_FALSE(RP_SL(US_SL(ss[0], "0005")));
  EXPECT_EQ(rows_of("SLOWNIKI.DBF", {"IDENT", "SUBKONTO", "OPIS1"}).back(), "KLIENCI|0005|");
}

TEST_F(SegmentsTest, PicturesFollowTheSegmentStarts) {
  std::vector<SegmentInfo> ss = INFO_KONTA("203", true, true);
  // Each segment start becomes a dash: 203's segments at 4 and 6 give ###-##-##. Passing true adds
  // the "@R " prefix.
  EXPECT_EQ(ROB_PICT(false, ss), "###-##-##");
  EXPECT_EQ(ROB_PICT(true, ss), "@R ###-##-##");
  // Only the segment at 6: the characters 4-5 join the synthetic.
  std::vector<SegmentInfo> gap = {ss[1]};
  EXPECT_EQ(ROB_PICT(false, gap), "#####-##");
  // The pattern of a chart record's synthetic.
  dbf::WorkArea& chart = *area_of("DEFPLK");
  ASSERT_TRUE(chart.go_to(2));  // 203
  std::string p;
  // The pattern is built from the current chart record's synthetic and its segments, and the
  // record stays current (recno is still 2).
  EXPECT_TRUE(ROB_STRUKT(p));
  EXPECT_EQ(p, "###-##-##");
  EXPECT_EQ(chart.recno(), 2u);
  ASSERT_TRUE(chart.go_to(1));  // 201: KL at 4
  EXPECT_TRUE(ROB_STRUKT(p));
  EXPECT_EQ(p, "###-####");
}

TEST_F(SegmentsTest, DictionaryLists) {
  // List 1 puts a row for a new dictionary, with code NOWY$$$$, ahead of the three dictionaries.
  // List 2 holds only the three, each name padded to 40 and followed by its count.
  std::vector<DictionaryRow> one = ROBNAS(1);
  ASSERT_EQ(one.size(), 4u);
  EXPECT_EQ(utf(one[0].name), ">>NOWY SŁOWNIK<<");
  EXPECT_EQ(one[0].code, "NOWY$$$$");
  std::vector<DictionaryRow> two = ROBNAS(2);
  ASSERT_EQ(two.size(), 3u);
  EXPECT_EQ(two[0].name, xb::padr("Klienci", 40) + " 4");
  // Picked with the keys; Esc answers eight blanks; preselected by code.
  backend_->key(con::K_DOWN);
  backend_->key(con::K_ENTER);
  EXPECT_EQ(WYB_SLOWNAS(2, 2, std::nullopt, 22, ""), "MK      ");
  backend_->key(con::K_ENTER);
  EXPECT_EQ(WYB_SLOWNAS(2, 3, std::nullopt, 22, "MK"), "MIEJSCA   ");
  backend_->key(con::K_ESC);
  EXPECT_EQ(WYB_SLOWNAS(1, 2, 2, 5, ""), xb::space(8));
  // The list box stays on the screen however low it starts.
  std::vector<std::string> lines(20, "x");
  // End then Enter picks the last of the 20 lines, index 19.
  backend_->key(con::K_END);
  backend_->key(con::K_ENTER);
  EXPECT_EQ(pick_line(22, 29, 79, "h", lines), 19u);
}

TEST_F(SegmentsTest, SegmentFieldOffersAddingOrPicking) {
  EntryWindow win;
  win.load("201", 13);
  ASSERT_EQ(win.sa.size(), 1u);
  std::string v = "0002";
  // Must exist: two buttons; Esc refuses.
  answers_ = {0};
  EXPECT_FALSE(SP_SUBK(win, 1, v));
  EXPECT_EQ(last_alert(), "UWAGA. Brak subkonta w słowniku KLIENCI !;Wymagane jest subkonto ze słownika !");
  // Picked from the list.
  answers_ = {2};
  backend_->key(con::K_DOWN);
  backend_->key(con::K_ENTER);
  EXPECT_TRUE(SP_SUBK(win, 1, v));
  EXPECT_EQ(v, "0003");
  EXPECT_EQ(win.account, "2010003000000");
  // Added to the dictionary.
  v = "0002";
  answers_ = {1};
  const size_t before = entries();
  EXPECT_TRUE(SP_SUBK(win, 1, v));
  EXPECT_EQ(v, "0002");
  EXPECT_EQ(entries(), before + 1);
  EXPECT_EQ(win.account, "2010002000000");
  // A present code passes without a question.
  alerts_.clear();
  v = "0001";
  EXPECT_TRUE(SP_SUBK(win, 1, v));
  EXPECT_TRUE(alerts_.empty());

  // Need not exist: a third button keeps the code.
  EntryWindow costs;
  costs.load("203", 13);
  // MIEJSCA's segment starts at 6, so "99" becomes characters 6 and 7 of 2030099000000.
  std::string m = "99";
  answers_ = {3};
  EXPECT_TRUE(SP_SUBK(costs, 2, m));
  EXPECT_EQ(last_alert(), "UWAGA. Brak subkonta w słowniku MIEJSCA !");
  EXPECT_EQ(costs.account, "2030099000000");
  std::string free = " 7";
  // A leading blank is zero-filled, so " 7" becomes "07".
  EXPECT_TRUE(SP_SUBK(costs, 1, free));
  EXPECT_EQ(free, "07");

  // An empty dictionary offered for picking.
  EntryWindow empty;
  empty.load("204", 13);
  std::string e = "001";
  // PUSTY has no entries, so choosing to pick is refused.
  answers_ = {2};
  EXPECT_FALSE(SP_SUBK(empty, 1, e));
  EXPECT_EQ(last_alert(), "Słownik jest pusty !");
}

// A value as text: arrays in braces, texts quoted and trimmed on the right.
std::string shown(const Value& v) {
  // Numbers are cut to whole values with long. Strings are converted from CP852, so they compare
  // as UTF-8.
  if (v.is_array()) {
    std::string out = "{";
    for (size_t i = 0; i < v.items().size(); ++i) out += (i ? "," : "") + shown(v.items()[i]);
    return out + "}";
  }
  if (v.is_str()) return "\"" + xb::cp852_to_utf8(std::string(xb::rtrim(v.str()))) + "\"";
  if (v.is_num()) return std::to_string(long(v.num()));
  if (v.is_bool()) return v.boolean() ? "T" : "F";
  return "NIL";
}

Value by_name(xb::RoutineName name, std::vector<Value> args) {
  return xb::routines::call(name, xb::Args(args.data(), args.size()));
}

TEST_F(SegmentsTest, RoutinesReachedByName) {
  register_analytic_segments();
  const Value t(true), f(false);
  // Same layout as INFO_KONTA's array: ident, start, flag, width, dictionary, column width.
  const Value ss203 = Value::array({Value::array({Value(""), Value(4), f, Value(2), Value(""), Value(31)}),
                                    Value::array({Value("MK"), Value(6), f, Value(2), Value("MIEJSCA"), Value(31)})});
  struct Case {
    const char* name;
    std::vector<Value> args;
    int cursor;  // the active field's cursor position (0-based)
    std::string expected;
  } cases[] = {
      {"ROB_SA", {Value("2031210000000"), Value(13)}, 0, "{{4,2,F},{6,2,T}}"},
      {"ROB_SA", {Value("3000000000000"), Value(13)}, 0, "{{4,10,F}}"},
      {"INFO_KONTA", {Value("203"), t, t}, 0, R"({{"",4,F,2,"",31},{"MK",6,F,2,"MIEJSCA",31}})"},
      {"INFO_KONTA", {Value("201"), t, t, f}, 0, R"({{"KL",4,T,4,"KLIENCI"}})"},
      {"INFO_KONTA", {Value("203"), f, f}, 5, R"({{"MK",6,F,2,"MIEJSCA",NIL}})"},
      {"INFO_KONTA", {Value("203"), f, f}, 4, "{}"},
      {"TWORZ_TKON", {Value("2031210000000"), Value(13), t}, 0,
       R"({{"20312........",""},{"203..10......","Hala"},{"",""},{"",""},{"",""}})"},
      {"WYM_TKON", {Value("2031299000000"), Value(2), Value(13), Value(19)}, 0,
       R"({"99","Brak subkonta w słowniku MIEJSCA."})"},
      {"WYM_TKON", {Value("2010003000000"), Value(1), Value(13), Value(19)}, 0,
       R"({"0003","Nowak Anna                   Łódź"})"},
      {"ROB_PICT", {t, ss203}, 0, R"("@R ###-##-##")"},
      {"ROB_PICT", {f, Value::array({ss203.items()[1]})}, 0, R"("#####-##")"},
      {"ROBNAS", {Value(2)}, 0,
       R"({{"Klienci                                  4","KL","KLIENCI",4},)"
       R"({"Miejsca                                  2","MK","MIEJSCA",2},)"
       R"({"Pusty                                    3","PU","PUSTY",3}})"},
      {"RP_SL", {Value::array({Value("klienci"), Value("0003"), Value("Duplikat")})}, 0, "F"},
      {"RP_SL", {Value::array({Value("KLIENCI"), Value("0007"), Value(xb::pl("Zieliński")), Value("Opole")})}, 0, "T"},
  };
  for (const Case& c : cases) {
    // INFO_KONTA with a false third argument reads this 0-based position. 5 is the sixth
    // character, where MK starts; 4 is the fifth, where no segment starts.
    entry_form().active_pos = c.cursor;
    EXPECT_EQ(shown(by_name(xb::RoutineName::held(c.name), c.args)), c.expected)
        << c.name << " " << shown(Value::array(c.args));
  }
  // The only alert raised in the table comes from the refused "klienci" 0003.
  EXPECT_EQ(last_alert(), "To subkonto już istnieje !");

  // The window's lists in its variables: the entries of a segment with
  // the heading by reference, a name from the descriptions, a pick.
  xb::memvar::assign("R_KONTO", Value("2010001000000"));
  xb::memvar::assign("SS", by_name("INFO_KONTA", {Value("201"), t, t}));
  xb::memvar::assign("INF", by_name("TWORZ_TKON", {Value("2010001000000"), Value(13), t}));
  std::vector<Value> sub = {t, Value(1), Value()};
  EXPECT_EQ(shown(xb::routines::call("TWORZ_SUB", xb::Args(sub.data(), sub.size()))),
            R"({{"0001","Kowalski Jan                 Kraków"},{"0003","Nowak Anna                   Łódź"},)"
            R"({"0007","Zieliński                    Opole"}})");
  EXPECT_EQ(shown(sub[2]), R"("Nazwa klienta   Miasto")");
  EXPECT_EQ(shown(by_name("DOD_NAZWA", {})), R"("Kowalski Jan Kraków")");
  backend_->key(con::K_DOWN);
  backend_->key(con::K_ENTER);
  EXPECT_EQ(shown(by_name("WYB_SUBKONTO", {Value(1), Value(19)})), R"("0003")");
  EXPECT_EQ(shown(by_name("DOP_SUB", {Value(11), Value(19), Value(1), Value("0008")})), R"("0008")");

  // The entry form of the current entry, and of a new one.
  ASSERT_TRUE(area_of("SLOWDEF")->go_to(1));
  ASSERT_TRUE(area_of("SLOWNIKI")->go_to(1));
  by_name("US_SL", {Value("A")});
  EXPECT_EQ(shown(Value::array({var_value("R_IDENT"), var_value("R_SUBKONTO"), var_value("R_OPIS1"),
                                var_value("R_OPIS2")})),
            R"({"KLIENCI","0001","Kowalski Jan","Kraków"})");
  ASSERT_TRUE(area_of("SLOWDEF")->go_to(2));
  by_name("US_SL", {Value("D")});
  EXPECT_EQ(shown(Value::array({var_value("R_IDENT"), var_value("R_SUBKONTO"), var_value("R_OPIS1")})),
            R"({"MIEJSCA","",""})");
  EXPECT_EQ(var_value("R_OPIS1").str_or().size(), 30u);

  // 0003 keeps its lowercase IDENT. 0007 and 0008 are appended in order, and 0008 has blank
  // descriptions.
  EXPECT_EQ(rows_of("SLOWNIKI.DBF", {"IDENT", "SUBKONTO", "OPIS1", "OPIS2"}),
            (std::vector<std::string>{"KLIENCI|0001|Kowalski Jan|Kraków", "klienci|0003|Nowak Anna|Łódź",
                                      "MIEJSCA|10|Hala|", "KLIENCI|0007|Zieliński|Opole", "KLIENCI|0008||"}));
}

}  // namespace
}  // namespace fk
