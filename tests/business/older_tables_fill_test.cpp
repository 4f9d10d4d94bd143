// Older settlement and payment tables whose fills name the table's own
// alias, opened through the catalogue: every record kept, the missing fields
// added with the values their fills give (read through the alias from the
// new record, whatever order the fields are listed in), the structure read
// back by python3-dbf.
#include "settlement_fixture.h"
#include "xbase/dates.h"

namespace settlement_test {
namespace {

// The settlement fixture under a name of its own, with no additions.
class OlderTablesFill : public SettlementTest {};
using V = xb::Value;

// A field of the upgraded table and its value in each record: a number, or
// the field's bytes (trailing blanks trimmed).
struct Expect {
  // The name looked up with field_pos after the upgrade.
  const char* field;
  // One value per record, in record order; is_num() decides whether the check reads the field as a
  // number or as trimmed bytes.
  std::vector<V> values;
};

struct OlderCase {
  const char* what;
  // The catalogue number passed to ZEVAOPEN and area().
  int number;
  const char* file;
  std::vector<dbf::FieldDef> fields;  // as an older program left the table
  // Records written in this order, so record n is rows[n-1].
  std::vector<std::vector<V>> rows;
  // Checked after the upgrade. Fields the old table already had are listed too, to show that their
  // values survive.
  std::vector<Expect> expect;
};

// Trims only trailing blanks: "K1   " gives "K1", and an all-blank field gives "".
std::string rtrimmed(std::string_view raw) {
  size_t e = raw.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(raw.substr(0, e + 1));
}

std::vector<OlderCase> older_cases() {
  // Five NUL bytes, the raw contents expected in the added id fields of every record.
  const std::string none(5, '\0');
  return {
      {"settlement documents without their numeric ids", 65, "DOKOBROT.DBF",
       {{"DOKID", 'C', 5, 0}, {"IDENT", 'C', 6, 0}, {"RODZAJ", 'C', 2, 0}, {"DATA", 'D', 8, 0},
        {"WARTOSC", 'N', 17, 2}, {"KLIENT", 'C', 15, 0}},
       {{V(id(0, 0, 0, 1, 2)), V("KA1"), V("KP"), V(xb::make_date(2024, 3, 1)), V(100.0), V("K1")},
        {V(id(0, 0, 1, 0, 0)), V(""), V("FS"), V(xb::make_date(2024, 3, 2)), V(9.99), V("K2")}},
       {{"NDOKID", {V(130.0), V(16384.0)}},
        {"DOKIDZAL", {V(none), V(none)}},
        {"NDOKIDZAL", {V(0.0), V(0.0)}},
        {"WALUTA", {V("ZLS"), V("ZLS")}},
        {"KURS", {V(0.0001), V(0.0001)}},
        {"WARTOSC", {V(100.0), V(9.99)}},
        {"KLIENT", {V("K1"), V("K2")}}}},
      {"payment rows without their rates and note ids", 66, "DOKZAPLA.DBF",
       {{"DOKIDOD", 'C', 5, 0}, {"DOKIDDO", 'C', 5, 0}, {"DATA", 'D', 8, 0}, {"WARTOSC", 'N', 17, 2},
        {"RODZAJ", 'C', 1, 0}, {"KOMPRAP", 'C', 6, 0}, {"KOMPRAPLP", 'N', 5, 0}},
       {{V(id(0, 0, 0, 0, 1)), V(id(0, 0, 0, 0, 2)), V(xb::make_date(2024, 3, 1)), V(100.0), V("K"), V("KA1001"),
         V(1.0)},
        {V(id(0, 0, 0, 0, 3)), V(id(0, 0, 0, 1, 0)), V(xb::make_date(2024, 3, 2)), V(10.01), V("N"), V(""), V(0.0)}},
       {{"KURSOD", {V(0.0001), V(0.0001)}},
        {"KURSDO", {V(0.0001), V(0.0001)}},
        {"WARTOSCDO", {V(100.0), V(10.01)}},  // both rates the same
        {"KURS_ROZOD", {V(0.0001), V(0.0001)}},
        {"KURS_ROZDO", {V(0.0001), V(0.0001)}},
        {"DOKIDNOTY", {V(none), V(none)}},
        {"NDOKIDNOTY", {V(0.0), V(0.0)}},
        {"NDOKIDOD", {V(1.0), V(3.0)}},
        {"NDOKIDDO", {V(2.0), V(128.0)}},
        {"ROZNICAKUR", {V(0.0), V(0.0)}},
        {"DOKIDZAPL", {V(none), V(none)}},
        {"WARTOSC", {V(100.0), V(10.01)}},
        {"KOMPRAP", {V("KA1001"), V("")}}}},
      {"payment rows with their rates, without note ids", 66, "DOKZAPLA.DBF",
       {{"DOKIDOD", 'C', 5, 0}, {"DOKIDDO", 'C', 5, 0}, {"DATA", 'D', 8, 0}, {"WARTOSC", 'N', 17, 2},
        {"KURSOD", 'N', 15, 8}, {"KURSDO", 'N', 15, 8}, {"RODZAJ", 'C', 1, 0}},
       {{V(id(0, 0, 0, 0, 1)), V(id(0, 0, 0, 0, 2)), V(xb::make_date(2024, 3, 1)), V(100.0), V(4.5), V(1.0), V("K")},
        {V(id(0, 0, 0, 0, 3)), V(id(0, 0, 0, 0, 4)), V(xb::make_date(2024, 3, 2)), V(10.01), V(1.0), V(4.0),
         V("N")}},
       {{"KURSOD", {V(4.5), V(1.0)}},
        {"WARTOSCDO", {V(450.0), V(2.5)}},  // 10.01 / 4 = 2.5025
        {"KURS_ROZOD", {V(4.5), V(1.0)}},
        {"KURS_ROZDO", {V(1.0), V(4.0)}},
        {"DOKIDNOTY", {V(none), V(none)}},
        {"NDOKIDNOTY", {V(0.0), V(0.0)}}}},
      {"cash reports without their original numbers", 67, "RKASOWY.DBF",
       {{"IDENT", 'C', 6, 0}, {"ODDATY", 'D', 8, 0}, {"DODATY", 'D', 8, 0}, {"BILANS", 'N', 17, 2}},
       {{V("KA1001"), V(xb::make_date(2024, 3, 1)), V(xb::make_date(2024, 3, 31)), V(250.5)},
        {V("KB0042"), V(xb::make_date(2024, 4, 1)), V(xb::make_date(2024, 4, 30)), V(-3.0)}},
       {{"ORYG_NR", {V("001"), V("042")}}, {"IDENT", {V("KA1001"), V("KB0042")}}, {"BILANS", {V(250.5), V(-3.0)}}}},
  };
}

TEST_F(OlderTablesFill, OwnAliasFillsReadTheNewRecord) {
  for (const OlderCase& c : older_cases()) {
    SCOPED_TRACE(c.what);
    // Every case starts from an empty folder, so a table upgraded by an earlier case can't be
    // reopened.
    fresh_folder();
    make_table(c.file, c.fields, c.rows);
    // On failure the last alert shown, if any, is printed.
    ASSERT_TRUE(tables::ZEVAOPEN(c.number, {}, "P", nullptr, kData)) << (alerts_.empty() ? "" : alerts_.back());
    EXPECT_TRUE(alerts_.empty()) << alerts_[0];
    dbf::WorkArea& a = area(c.number);
    // Upgrading must neither drop nor add records.
    ASSERT_EQ(a.reccount(), uint32_t(c.rows.size()));
    ASSERT_TRUE(a.set_order(0).is_ok());
    for (const Expect& e : c.expect) {
      const int pos = a.field_pos(e.field);
      ASSERT_GE(pos, 0) << e.field;
      for (size_t r = 0; r < e.values.size(); ++r) {
        ASSERT_TRUE(a.go_to(uint32_t(r + 1)).is_ok());
        // Numbers are compared through the field's value; other fields are compared as raw bytes,
        // so NUL-filled ids and blanks are checked exactly.
        if (e.values[r].is_num())
          EXPECT_EQ(field(c.number, e.field).num(), e.values[r].num()) << e.field << " record " << r + 1;
        else
          EXPECT_EQ(rtrimmed(a.field_raw(pos)), e.values[r].str()) << e.field << " record " << r + 1;
      }
    }
    // The structure is taken from the open area before DBCLOSEANY, because the outside reader
    // needs the file closed.
    const std::string now = open_structure(c.number);
    tables::DBCLOSEANY();
    // -1 so that a count never written can't pass as a match.
    int records = -1;
    const std::string outside = python_structure(c.file, &records);
    // An empty answer from the outside reader skips the comparison; otherwise both the structure
    // and the record count must agree.
    if (!outside.empty()) {
      EXPECT_EQ(outside, now);
      EXPECT_EQ(records, int(c.rows.size()));
    }
  }
}

}  // namespace
}  // namespace settlement_test
