// Fills that name the table's own alias while an older table is upgraded:
// the alias names the new record, so a fill reads a field the old file never
// had, with the value that field's own fill gives it, wherever the
// descriptor lists it.
#include "dictionary_walk.h"

#include <filesystem>
#include <utility>

#include "tables/dbfopen.h"
#include "tables/dictionaries/field_text.h"
#include "tables/table_open.h"

namespace tables_test {
namespace {

class OwnAliasFill : public DictionaryWalk {};

// Field name and its text in each live record, trimmed.
using Column = std::pair<const char*, std::vector<const char*>>;

// One upgrade case: what names it in the trace, required is the descriptor's field text parsed by
// parse_fields, and expect gives each checked field's trimmed text in the three live records.
struct FillCase {
  const char* what;
  const char* required;  // the descriptor's fields (alias ROB)
  std::vector<Column> expect;
};

// Strips spaces only, at both ends; an all-blank field gives an empty string.
std::string trimmed(std::string_view raw) {
  size_t b = raw.find_first_not_of(' '), e = raw.find_last_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(raw.substr(b, e - b + 1));
}

TEST_F(OwnAliasFill, FillsReadTheNewRecordThroughTheTablesAlias) {
  // Worked example of the first case: the old file has no KURSOD, yet WARTOSCDO reads it through
  // ROB-> with its fill's value, 100.50*0.0001*10000 = 100.50. In the third case A reads B, which
  // is listed later, and still sees 7, giving 8. In the widened case KONTO goes from C8 to C10 and
  // its fill reads its own copied text, "A1" becoming "A1x".
  const FillCase cases[] = {
      {"a rate filled before the amount that reads it",
       "KONTO C8, WARTOSC N17.2, KURSOD N15.8 {0.0001}, WARTOSCDO N17.2 {ROB->WARTOSC*ROB->KURSOD*10000}, "
       "KURS_ROZOD N15.8 {ROB->KURSOD}",
       {{"KURSOD", {"0.00010000", "0.00010000", "0.00010000"}},
        {"WARTOSCDO", {"100.50", "0.00", "2500.75"}},
        {"KURS_ROZOD", {"0.00010000", "0.00010000", "0.00010000"}}}},
      {"the alias in small letters and around an expression",
       "KONTO C8, NOWY N5 {7}, DWA N5 {rob->(NOWY*2)}, TRZY N5 {rob->nowy+Rob->DWA}",
       {{"NOWY", {"7", "7", "7"}}, {"DWA", {"14", "14", "14"}}, {"TRZY", {"21", "21", "21"}}}},
      {"a field listed later gets its fill first when read",
       "KONTO C8, A N5 {ROB->B+1}, B N5 {7}, C N5 {FIELD->B*2}, D N5 {E+1}, E N5 {D+1}",
       {{"A", {"8", "8", "8"}}, {"B", {"7", "7", "7"}}, {"C", {"14", "14", "14"}}, {"D", {"2", "2", "2"}},
        {"E", {"1", "1", "1"}}}},
      {"the payment table's order: the amount listed before its rates",
       "KONTO C8, WARTOSC N17.2, WARTOSCDO N17.2 {ROB->WARTOSC*ROB->KURSOD/ROB->KURSDO}, KURSOD N15.8 {0.0001}, "
       "KURSDO N15.8 {0.0001}, KURS_ROZDO N15.8 {ROB->KURSDO}",
       {{"WARTOSCDO", {"100.50", "0.00", "2500.75"}}, {"KURSDO", {"0.00010000", "0.00010000", "0.00010000"}},
        {"KURS_ROZDO", {"0.00010000", "0.00010000", "0.00010000"}}}},
      {"a widened field reads its own copied value",
       "KONTO C10 {TRIM(ROB->KONTO)+\"x\"}, WARTOSC N17.2",
       {{"KONTO", {"A1x", "A3x", "A4x"}}}},
      {"a kept field read through the alias",
       "KONTO C8, WARTOSC N17.2, KOPIA N17.2 {ROB->WARTOSC}",
       {{"KOPIA", {"100.50", "0.00", "2500.75"}}}},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case, so an earlier case's upgraded ROB.DBF is never the starting
    // file.
    fresh_folder();
    // As an older program left it: four records, the second deleted.
    make_table("ROB.DBF", {{"KONTO", 'C', 8, 0}, {"WARTOSC", 'N', 17, 2}, {"UWAGI", 'C', 10, 0}},
               {{"A1", 100.5, "ąę"}, {"A2", 7.0, "usunięty"}, {"A3", 0.0, ""}, {"A4", 2500.75, "łódź"}}, {2});
    std::vector<std::string> bad;
    const std::vector<tables::FieldReq> fields = tables::parse_fields(c.required, &bad);
    // The assertion stops the case before a descriptor that failed to parse is opened.
    ASSERT_TRUE(bad.empty()) << bad[0];
    // "P" opens the older file against the ad hoc descriptor, upgrading it; an alert text is shown
    // if the open fails.
    ASSERT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", fields), "P")) << (alerts_.empty() ? "" : alerts_[0]);
    EXPECT_TRUE(alerts_.empty()) << alerts_[0];
    dbf::WorkArea& a = area(502);
    // The deleted second record is not carried into the upgraded file, leaving three.
    ASSERT_EQ(a.reccount(), 3u);
    for (const auto& [name, values] : c.expect) {
      const int pos = a.field_pos(name);
      ASSERT_GE(pos, 0) << name;
      for (uint32_t rec = 1; rec <= 3; ++rec) {
        ASSERT_TRUE(a.go_to(rec).is_ok());
        EXPECT_EQ(trimmed(a.field_raw(pos)), values[rec - 1]) << name << " record " << rec;
      }
    }
    // Every live record kept with what it held.
    const char* konto[] = {"A1", "A3", "A4"};
    // UWAGI is not in the descriptor, yet it stays with its accented text unchanged.
    const char* uwagi[] = {"ąę", "", "łódź"};
    for (uint32_t rec = 1; rec <= 3; ++rec) {
      ASSERT_TRUE(a.go_to(rec).is_ok());
      EXPECT_EQ(trimmed(a.field_raw(a.field_pos("KONTO"))).substr(0, 2), konto[rec - 1]);
      EXPECT_EQ(trimmed(a.field_raw(a.field_pos("UWAGI"))), uwagi[rec - 1]);
    }
    // The structure is read while the area is open, to compare with what python3-dbf reads from
    // the closed file; an empty result from that reader skips the comparison.
    const std::string now = open_structure(502);
    tables::DBCLOSEANY();
    int records = -1;
    const std::string outside = python_structure("ROB.DBF", &records);
    if (!outside.empty()) {
      EXPECT_EQ(outside, now);
      EXPECT_EQ(records, 3);
    }
    // After the upgrade no file whose name begins with '$' remains in the data folder.
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/DANE"))
      EXPECT_NE(e.path().filename().string()[0], '$') << e.path();
  }
}

}  // namespace
}  // namespace tables_test
