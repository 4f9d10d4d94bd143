// Fill rules of the HR and payroll, ledger and fixed-asset dictionaries on
// real tables: an older table opened through the catalogue gets the fields
// it lacks (or widens narrower ones) with the values the rules give, and a
// rule that needs a routine of the HR module, which this program does not
// have, fails the open with the table left as it was.
#include "table_fixture.h"

#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "frame/mem_file.h"
#include "tables/dictionaries/field_text.h"
#include "tables/dictionaries/ledger_assets.h"
#include "tables/table_open.h"
#include "xbase/dates.h"
#include "xbase/strfun.h"

namespace tables_test {
namespace {

using tables::TableDesc;
using Record = std::map<std::string, xb::Value>;

class HrStFill : public TablesTest {
 protected:
  // The structure of catalogue table `no` as its required fields give it
  // (a field listed twice once, at its last width), without the fields in
  // `leave_out`, with `changed` in place of the fields of those names and
  // `extra` appended.
  std::vector<dbf::FieldDef> structure_of(int no, const std::set<std::string>& leave_out,
                                          const std::vector<dbf::FieldDef>& changed = {},
                                          const std::vector<dbf::FieldDef>& extra = {}) {
    std::vector<dbf::FieldDef> out;
    const TableDesc d = *tables::ZEVAFILE(no);
    for (const tables::FieldReq& f : d.fields) {
      std::string name(xb::alltrim(f.name));
      if (leave_out.count(name)) continue;
      dbf::FieldDef def{name, f.type, uint16_t(std::get<int>(f.width)), uint8_t(std::get<int>(f.dec))};
      for (const dbf::FieldDef& c : changed)
        if (c.name == name) def = c;
      auto same = std::find_if(out.begin(), out.end(), [&](const dbf::FieldDef& o) { return o.name == name; });
      if (same != out.end()) {
        *same = def;
      } else {
        out.push_back(def);
      }
    }
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
  }

  // Creates table `file` with `fields` and the records given by field name.
  void make(const std::string& file, const std::vector<dbf::FieldDef>& fields, const std::vector<Record>& records) {
    ASSERT_TRUE(dbf::Table::create(host(file), fields).is_ok());
    ASSERT_TRUE(areas_->use(900, host(file), "MAKE", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *areas_->area(900);
    for (const Record& r : records) {
      ASSERT_TRUE(a.append_blank().is_ok());
      for (const auto& [name, value] : r) ASSERT_TRUE(a.put(name, value).is_ok()) << name;
    }
    ASSERT_TRUE(a.commit().is_ok());
    ASSERT_TRUE(areas_->close(900).is_ok());
  }

  std::string bytes(const std::string& file) const {
    std::ifstream in(host(file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Field `name` of record `rec` of the table open in area `no`.
  xb::Value at(int no, uint32_t rec, const char* name) {
    EXPECT_TRUE(area(no).go_to(rec).is_ok());
    return field(no, name);
  }

  std::vector<std::string> folder_files() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/DANE")) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
};

dbf::FieldDef fc(const char* name, int w) { return {name, 'C', uint16_t(w), 0}; }
dbf::FieldDef fn(const char* name, int w, int d = 0) { return {name, 'N', uint16_t(w), uint8_t(d)}; }
dbf::FieldDef fd(const char* name) { return {name, 'D', 8, 0}; }

// Payroll component types: the rate becomes a percentage where it was
// negative (and the rate 0), the flags follow the kind and the sign.
TEST_F(HrStFill, PayrollTypesGetTheirFlags) {
  make("TYPY.DBF",
       {fc("WSK", 1), fc("RODZAJ", 1), fc("TYP", 3), fn("STAWKA", 8, 2), fc("P_I", 1), fc("P_LISTA", 1),
        fc("P_CHOR", 1), fc("P_PIT", 1)},
       {{{"WSK", " "}, {"RODZAJ", "N"}, {"TYP", "A01"}, {"STAWKA", -12.5}, {"P_I", "T"}},
        {{"WSK", "+"}, {"RODZAJ", "A"}, {"TYP", "A02"}, {"STAWKA", 30}, {"P_I", "T"}},
        {{"WSK", "+"}, {"RODZAJ", "X"}, {"TYP", "A03"}, {"STAWKA", -3}, {"P_I", "T"}},
        {{"WSK", "+"}, {"RODZAJ", "X"}, {"TYP", "A04"}, {"STAWKA", 5}, {"P_I", "N"}}});
  ASSERT_TRUE(tables::ZEVAOPEN(160, {}, "P", nullptr, kData)) << (alerts_.empty() ? "" : alerts_[0]);
  struct Want {
    const char *p_url, *p_st, *p_zdr;
    double rate, percent;
  };
  const Want want[] = {{"T", " ", " ", 0, 12.5}, {"N", "N", "T", 30, 0}, {"N", "T", "T", 0, 3}, {"N", "N", "N", 5, 0}};
  for (uint32_t rec = 1; rec <= 4; ++rec) {
    SCOPED_TRACE(rec);
    const Want& w = want[rec - 1];
    EXPECT_EQ(at(160, rec, "P_URL").str(), w.p_url);
    EXPECT_EQ(at(160, rec, "P_ST").str(), w.p_st);
    EXPECT_EQ(at(160, rec, "P_ZDR").str(), w.p_zdr);
    EXPECT_EQ(at(160, rec, "PRZEP").str(), "N");
    EXPECT_EQ(at(160, rec, "STAWKA").num(), w.rate);
    EXPECT_EQ(at(160, rec, "STAWKAPROC").num(), w.percent);
  }
  EXPECT_TRUE(exists("TYPY.NTX"));
}

// F_STPROC clears STAWKA: a rule that reads STAWKA after it sees 0, one
// that reads it before sees the rate.
TEST_F(HrStFill, RuleOrderAroundTheRateRule) {
  struct Case {
    const char* fields;
    double copy;
  };
  const Case cases[] = {{"STAWKAPROC N5.1 {F_STPROC()}, KOPIA N8.2 {STAWKA}", 0},
                        {"KOPIA N8.2 {STAWKA}, STAWKAPROC N5.1 {F_STPROC()}", -12.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    std::filesystem::remove(host("ROB.DBF"));
    make("ROB.DBF", {fn("STAWKA", 8, 2)}, {{{"STAWKA", -12.5}}});
    tables::ERASECHECKED();
    TableDesc d = adhoc("ROB.DBF", tables::parse_fields(c.fields));
    ASSERT_TRUE(tables::DBFOPEN(d, "P"));
    EXPECT_EQ(field(502, "KOPIA").num(), c.copy);
    EXPECT_EQ(field(502, "STAWKAPROC").num(), 12.5);
    EXPECT_EQ(field(502, "STAWKA").num(), 0);
    tables::DBCLOSEANY();
  }
}

// A rule that calls a routine of the HR module: the open fails with the
// update message naming the routine, and the table, its indexes and the
// folder are as they were.
TEST_F(HrStFill, HrRoutinesAreNotInvented) {
  struct Case {
    int no;
    const char* file;
    std::vector<dbf::FieldDef> fields;
    Record record;
    const char* routine;
  };
  const Case cases[] = {
      {160, "TYPY.DBF",
       {fc("WSK", 1), fc("RODZAJ", 1), fc("TYP", 3), fn("STAWKA", 8, 2), fc("P_I", 1), fc("P_LISTA", 1)},
       {{"WSK", "+"}, {"RODZAJ", "X"}, {"TYP", "A01"}, {"P_I", "T"}},
       "ZASOPMEM"},
      {163, "PLASUM.DBF", structure_of(163, {"ZUS"}, {}, {fn("INWALIDA", 1), fc("NREWID", 6), fc("STU", 1), fc("RRMM", 4), fc("SLP", 2), fc("RMWYPL", 4)}), {{"NREWID", "000001"}}, "ZASMEM"},
      {162, "Lrrmmss.DBF", structure_of(162, {"FP"}, {}, {fc("NREWID", 6), fc("IMIE", 20), fc("DZIAL", 6)}), {{"NREWID", "000001"}},
       "ZASMEM"},
      {150, "PERSONEL.DBF",
       structure_of(150, {"POZOSTAJE"}, {},
                    {fn("URLOP", 3), fn("LATAN", 2), fd("D_ST"), fd("D_ZW"), fc("ZWOLN", 1), fc("NREWID", 6),
                     fc("IMIE", 20), fc("DZIAL", 6), fc("AKTYWNY", 1), fc("EMERYT", 1), fn("INWALIDA", 1)}),
       {{"NREWID", "000001"}},
       "LICZURLNAL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.no);
    std::filesystem::remove_all(root_ + "/DANE");
    std::filesystem::create_directory(root_ + "/DANE");
    make(c.file, c.fields, {c.record});
    alerts_.clear();
    const std::string before = bytes(c.file);
    const std::vector<std::string> files = folder_files();
    EXPECT_FALSE(tables::ZEVAOPEN(c.no, {}, "P", nullptr, kData));
    ASSERT_EQ(alerts_.size(), 1u);
    TableDesc d = *tables::ZEVAFILE(c.no);
    tables::ZEVAPREPARE(d, {}, nullptr, kData);
    EXPECT_EQ(alerts_[0].rfind("Błąd aktualizacj zbioru " + d.table_path() + ";", 0), 0u) << alerts_[0];
    std::string upper = alerts_[0];
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return char(std::toupper(ch)); });
    EXPECT_NE(upper.find(std::string("FUNKCJI ") + c.routine), std::string::npos) << alerts_[0];
    EXPECT_EQ(bytes(c.file), before);
    EXPECT_EQ(folder_files(), files);
    EXPECT_FALSE(area(c.no).in_use());
    tables::DBCLOSEANY();
  }
}

// TYTUB widened from 4 to 6 characters gets the pensioner digit and the
// disability digit.
TEST_F(HrStFill, TytubWidenedGetsPensionAndDisabilityDigits) {
  make("PERSONEL.DBF",
       structure_of(150, {}, {fc("TYTUB", 4)},
                    {fc("NREWID", 6), fc("IMIE", 20), fc("DZIAL", 6), fc("ZWOLN", 1), fc("AKTYWNY", 1),
                     fc("EMERYT", 1), fn("INWALIDA", 1)}),
       {{{"TYTUB", "0110"}, {"EMERYT", "T"}, {"INWALIDA", 0}},
        {{"TYTUB", "0111"}, {"EMERYT", "N"}, {"INWALIDA", 1}},
        {{"TYTUB", "0112"}, {"EMERYT", " "}, {"INWALIDA", 3}}});
  ASSERT_TRUE(tables::ZEVAOPEN(150, {}, "P", nullptr, kData)) << (alerts_.empty() ? "" : alerts_[0]);
  EXPECT_EQ(at(150, 1, "TYTUB").str(), "011010");
  EXPECT_EQ(at(150, 2, "TYTUB").str(), "011103");
  EXPECT_EQ(at(150, 3, "TYTUB").str(), "011201");
}

TEST_F(HrStFill, LeaveOfTheBZCodeIsMarked) {
  make("URLOP.DBF",
       {fc("NREWID", 6), fd("DURLOD"), fc("KODU", 3), fn("DNIU", 4), fn("RBGU", 7, 2), fc("OPISU", 40),
        fc("UZYTK", 2), fc("RECZNIE", 1)},
       {{{"KODU", "BZ"}}, {{"KODU", "UW"}}, {{"KODU", " BZ"}}});
  ASSERT_TRUE(tables::ZEVAOPEN(179, {}, "P", nullptr, kData)) << (alerts_.empty() ? "" : alerts_[0]);
  EXPECT_EQ(at(179, 1, "SPROZL").str(), "G");
  EXPECT_EQ(at(179, 2, "SPROZL").str(), " ");
  EXPECT_EQ(at(179, 3, "SPROZL").str(), " ");
}

// Inventory numbers widened to 11 characters: zeros on the left for a
// number starting with 0, blanks for any other.  The previous number of a
// movement document keeps its own value; an empty one takes the current.
TEST_F(HrStFill, InventoryNumbersPadded) {
  make("DOKRUCH.DBF", structure_of(91, {}, {fc("NRINW", 10), fc("NRINWP", 10)}),
       {{{"NRINW", "0123"}, {"NRINWP", "0099"}},
        {{"NRINW", "AB12"}, {"NRINWP", "X7"}},
        {{"NRINW", "  0456"}, {"NRINWP", ""}}});
  ASSERT_TRUE(tables::ZEVAOPEN(91, {}, "P", nullptr, kData)) << (alerts_.empty() ? "" : alerts_[0]);
  EXPECT_NE(open_structure(91).find(";NRINW C11;"), std::string::npos) << open_structure(91);
  const char* want[][2] = {{"00000000123", "00000000099"}, {"       AB12", "         X7"}, {"00000000456", "00000000456"}};
  for (uint32_t rec = 1; rec <= 3; ++rec) {
    EXPECT_EQ(at(91, rec, "NRINW").str(), want[rec - 1][0]) << rec;
    EXPECT_EQ(at(91, rec, "NRINWP").str(), want[rec - 1][1]) << rec;
  }
}

TEST_F(HrStFill, AccountPatternGetsFiveNumberSigns) {
  make("DEFPLK.DBF", {fc("KONTO", 13), fc("NAZWA", 50), fc("SKROT", 8)}, {{{"KONTO", "201"}}});
  ASSERT_TRUE(tables::ZEVAOPEN(168, {}, "P", nullptr, kData));
  EXPECT_EQ(at(168, 1, "STRUKT").str(), std::string("#####") + std::string(21, ' '));
  tables::DBCLOSEANY();
  std::filesystem::remove(host("DEFPLK.DBF"));
  make("DEFPLK.DBF", {fc("KONTO", 13), fc("NAZWA", 50), fc("SKROT", 8), fc("STRUKT", 10)},
       {{{"STRUKT", " 99-##"}}, {{"STRUKT", "######"}}, {{"STRUKT", "9-9"}}});
  tables::ERASECHECKED();
  ASSERT_TRUE(tables::ZEVAOPEN(168, {}, "P", nullptr, kData));
  EXPECT_EQ(xb::rtrim(at(168, 1, "STRUKT").str()), "99-#####");
  EXPECT_EQ(xb::rtrim(at(168, 2, "STRUKT").str()), "######");
  EXPECT_EQ(xb::rtrim(at(168, 3, "STRUKT").str()), "9-9#####");
}

// Plan lines: the month of the change from the plan date, then widened to
// the year and that month.
TEST_F(HrStFill, PlanMonthsFromThePlanDate) {
  make("PLAP.DBF", structure_of(101, {"MCZMIAK", "MCZMIAP"}),
       {{{"DATAPLAN", xb::make_date(2024, 5, 17)}}, {{"DATAPLAN", xb::make_date(2023, 11, 2)}}});
  ASSERT_TRUE(tables::ZEVAOPEN(101, {}, "P", nullptr, kData)) << (alerts_.empty() ? "" : alerts_[0]);
  EXPECT_EQ(at(101, 1, "MCZMIAK").str(), "202405");
  EXPECT_EQ(at(101, 2, "MCZMIAP").str(), "202311");
  tables::DBCLOSEANY();
  std::filesystem::remove(host("PLAP.DBF"));
  make("PLAP.DBF", structure_of(101, {}, {fc("MCZMIAK", 2), fc("MCZMIAP", 2)}),
       {{{"DATAPLAN", xb::make_date(2024, 5, 17)}, {"MCZMIAK", "07"}, {"MCZMIAP", "09"}}});
  tables::ERASECHECKED();
  ASSERT_TRUE(tables::ZEVAOPEN(101, {}, "P", nullptr, kData));
  EXPECT_EQ(at(101, 1, "MCZMIAK").str(), "202407");
  EXPECT_EQ(at(101, 1, "MCZMIAP").str(), "202409");
}

// The ledger's account list and its settings file.
class KprSettings : public TablesTest {
 protected:
  void write_settings(const std::vector<frame::MemRecord>& vars, size_t cut = 0) {
    std::string image = frame::encode_mem(vars);
    if (cut) image.resize(image.size() - cut);
    std::ofstream(host(tables::kKprSettingsFile), std::ios::binary) << image;
  }
  void fk_period(const char* mc, const char* mm) {
    xb::memvar::make_public("MEMMC") = mc;
    xb::memvar::make_public("MEMMM") = mm;
  }
  std::string period() { return xb::memvar::find("MEMMC")->str() + "/" + xb::memvar::find("MEMMM")->str(); }
};

TEST_F(KprSettings, AccountListFromTheSettings) {
  const std::string base = "00;07;08;10;11;12;13;";
  EXPECT_EQ(tables::kpr_account_list(), base + "15");
  EXPECT_EQ(tables::BO_KPR(115)->indexes[3].for_text, "left(FIELD->KONTO,2) $ \"00;07;08;10;11;12;13;15\"");
  fk_period("202301", "05");
  xb::memvar::make_public("MEMCHNGKBR") = "202306";
  EXPECT_EQ(tables::kpr_account_list(), base + "15");
  xb::memvar::assign("MEMMM", "06");
  EXPECT_EQ(tables::kpr_account_list(), base + "15;16");
  xb::memvar::make_public("MEMCHNGBK") = "  ";
  EXPECT_EQ(tables::kpr_account_list(), base + "14;16");
  xb::memvar::assign("MEMCHNGBK", "T");
  EXPECT_EQ(tables::kpr_account_list(), base + "15;16");
  xb::memvar::assign("MEMCHNGKBR", 202306);
  EXPECT_EQ(tables::kpr_account_list(), base + "15");
}

TEST_F(KprSettings, FkPeriodSurvivesEveryPath) {
  const std::vector<frame::MemRecord> file = {{"MEMCHNGBK", ""}, {"MEMCHNGKBR", "202201"}, {"MEMMC", "202101"},
                                              {"MEMMM", "11"},   {"MEMK1", 9}};
  struct Case {
    const char* what;
    bool file;
    size_t cut;
    bool read;
  };
  const Case cases[] = {{"file", true, 0, true}, {"no file", false, 0, false}, {"damaged", true, 20, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xb::memvar::clear_all();
    std::filesystem::remove(host(tables::kKprSettingsFile));
    if (c.file) write_settings(file, c.cut);
    fk_period("202401", "03");
    xb::memvar::make_public("MEMK1") = 3;
    EXPECT_EQ(tables::INITKPRMEM(kData), c.read);
    EXPECT_EQ(period(), "202401/03");
    EXPECT_EQ(xb::memvar::find("MEMK1")->num(), 3);
    ASSERT_TRUE(xb::memvar::is_public("MEMCHNGBK"));
    ASSERT_TRUE(xb::memvar::is_public("MEMCHNGKBR"));
    if (c.file && !c.cut) {
      EXPECT_EQ(xb::memvar::find("MEMCHNGBK")->str(), "");
      EXPECT_EQ(xb::memvar::find("MEMCHNGKBR")->str(), "202201");
    }
    if (!c.file) {
      EXPECT_TRUE(xb::memvar::find("MEMCHNGBK")->is_bool());
    }
    // By name, as the modules call it.
    std::vector<xb::Value> args{xb::Value(kData)};
    EXPECT_EQ(xb::routines::call("INITKPRMEM", xb::Args(args)).bool_or(), c.read);
    EXPECT_EQ(period(), "202401/03");
  }
  // Without an FK period the file's period stays.
  xb::memvar::clear_all();
  write_settings(file);
  EXPECT_TRUE(tables::INITKPRMEM(std::string(kData).substr(0, std::string(kData).size() - 1)));
  EXPECT_EQ(period(), "202101/11");
  EXPECT_EQ(xb::memvar::find("MEMK1"), nullptr);
}

// The annual-turnover index follows the settings: built with one list, it
// is rebuilt when the list changes.
TEST_F(KprSettings, TurnoverIndexRebuiltWhenTheListChanges) {
  ASSERT_TRUE(tables::ZEVAOPEN(115, {}, "AP", nullptr, kData)) << (alerts_.empty() ? "" : alerts_[0]);
  EXPECT_EQ(area(115).order(4)->for_text(), "left(FIELD->KONTO,2) $ \"00;07;08;10;11;12;13;15\"");
  const std::string before = inode("KPRROCZ3.NTX");
  tables::DBCLOSEANY();
  tables::ERASECHECKED();
  ASSERT_TRUE(tables::ZEVAOPEN(115, {}, "", nullptr, kData));
  EXPECT_EQ(inode("KPRROCZ3.NTX"), before);
  tables::DBCLOSEANY();
  xb::memvar::make_public("MEMCHNGBK") = "";
  ASSERT_TRUE(tables::ZEVAOPEN(115, {}, "", nullptr, kData));
  EXPECT_EQ(area(115).order(4)->for_text(), "left(FIELD->KONTO,2) $ \"00;07;08;10;11;12;13;14;16\"");
  EXPECT_NE(inode("KPRROCZ3.NTX"), before);
}

}  // namespace
}  // namespace tables_test
