/*
 * Checks the table catalogue. ZEVAFILE turns a table number into a descriptor with its alias,
 * file, fields and indexes, and ZEVAPREPARE then settles its folder, alias and file names. Which
 * descriptor a shared number gets depends on the dictionaries and the invoice switch OPUM. In
 * alias dictionary mode the SELDICT calls map table numbers to work areas. The fixture resets
 * memory variables, both switches and the alias dictionary, and stubs the folder-by-class routine,
 * so every folder answer depends only on the test.
 */
#include <gtest/gtest.h>

#include "tables/alias_dict.h"
#include "tables/catalogue.h"
#include "tables/period_dates.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"

namespace tables {
namespace {

class Catalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    xb::memvar::clear_all();
    OPUM(false);
    GETOPENMODE(false);
    SELDICTINIT();
    // The stub answers folders for two class codes only; any other code gets an empty answer,
    // which passes the folder to the next rule in line.
    xb::routines::define("SETDRVRPATH", [](xb::Args a) -> xb::Value {
      std::string key = xb::arg(a, 0).str_or();
      if (key == "01_BA1") return "/data/fk/";
      if (key == "05_WAL") return "\\QZ\\WAL\\";
      return "";
    });
  }
  void TearDown() override {
    // Undoes set_dictionary calls such as those of InvoiceSwitchDecidesSharedNumbers, so later
    // tests see the stock dictionaries.
    restore_dictionaries();
    xb::memvar::clear_all();
  }
};

TEST_F(Catalogue, HelpTableNumbersShareAreaOne) {
  // Numbers 1 and 2 are two views of one table in area 1: the first with one index, the second
  // with four.
  TableDesc one = *ZEVAFILE(1);
  TableDesc two = *ZEVAFILE(2);
  EXPECT_EQ(one.number, 1);
  EXPECT_EQ(two.number, 1);
  EXPECT_EQ(one.indexes.size(), 1u);
  ASSERT_EQ(two.indexes.size(), 4u);
  EXPECT_EQ(two.indexes[3].key, "UPPER(SUBSTR(FIELD->TEKST,1,11))+POLE+STR(FIELD->SYSTEM,2,0)");
}

TEST_F(Catalogue, SystemTablesAsStored) {
  struct Case {
    int no;
    const char* alias;
    const char* file;
    size_t indexes;
    size_t fields;
  };
  // Numbers 10 and 12 give the same alias and file; the field count is the number of required
  // fields a descriptor lists, which can be zero.
  const Case cases[] = {{3, "UZ", "UZYTK.DBF", 3, 13},       {4, "UZP", "UZYTKP.DBF", 1, 3},
                        {5, "SCH", "SCHEMAT.DBF", 1, 0},     {6, "TZB", "TYPYZB.DBF", 2, 0},
                        {7, "MOD", "MODULY.DBF", 0, 0},      {9, "UZPSSWD", "UZPSSWD.DBF", 2, 3},
                        {10, "FORM", "FORM.DBF", 1, 3},      {12, "FORM", "FORM.DBF", 1, 3},
                        {13, "ERR", "ERRORLOG.DBF", 0, 7},   {15, "WKD", "WALUTY.DBF", 1, 9},
                        {16, "WKR", "KURSY.DBF", 2, 7},      {20, "HEAD", "SETHEADS.DBF", 2, 5},
                        {21, "ITEM", "SETITEMS.DBF", 2, 3},  {22, "CLASS", "SETCLASS.DBF", 4, 4},
                        {23, "GROUP", "SETGROUP.DBF", 2, 35}, {24, "DEPTS", "SETDEPTS.DBF", 2, 6},
                        {56, "AKASA", "AUTOKASA.DBF", 1, 5}, {248, "FORM_G", "FORM_G.DBF", 1, 9},
                        {500, "LOCKS", "LOCKS.DBF", 3, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.no);
    std::optional<TableDesc> d = ZEVAFILE(c.no);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->number, c.no);
    EXPECT_EQ(d->alias, c.alias);
    EXPECT_EQ(d->file, c.file);
    EXPECT_EQ(d->indexes.size(), c.indexes);
    EXPECT_EQ(d->fields.size(), c.fields);
  }
  EXPECT_EQ(ZEVAFILE(3)->indexes[0].for_text, "FIELD->AKTYWNY");
  EXPECT_EQ(ZEVAFILE(22)->indexes[3].for_text, "FIELD->TYPE$\"03_BA1|03_BA2|03_BA5\"");
  EXPECT_EQ(ZEVAFILE(9)->indexes[1].key, "FIELD->NR_UZYTK+Str(FIELD->PASSWD, 9)+Descend(DToS(FIELD->DATA))");
  EXPECT_EQ(ZEVAFILE(56)->indexes[0].key, "SSS(FIELD->SET,6)+FIELD->NR_UZYTK+KODF");
  // A number with no descriptor answers an empty optional, not a default descriptor.
  for (int no : {8, 14, 25, 127, 501}) EXPECT_FALSE(ZEVAFILE(no).has_value()) << no;
}

TEST_F(Catalogue, FolderResolution) {
  // Folder variable, default folder, class code, caller's folder, current folder.
  TableDesc users = *ZEVAFILE(3);
  ZEVAPREPARE(users);
  EXPECT_EQ(users.dir, "\\QZ\\INSTAL\\");
  EXPECT_EQ(users.table_path(), "\\QZ\\INSTAL\\UZYTK.DBF");

  xb::memvar::make_public("DIRINST") = "/srv/inst";
  users = *ZEVAFILE(3);
  ZEVAPREPARE(users);
  // The variable's text is upper-cased and a backslash is appended: "/srv/inst" becomes
  // "/SRV/INST\".
  EXPECT_EQ(users.dir, "/SRV/INST\\");

  xb::memvar::assign("DIRINST", 7);  // not text: the default folder
  users = *ZEVAFILE(3);
  ZEVAPREPARE(users, "uz2");
  EXPECT_EQ(users.dir, "\\QZ\\INSTAL\\");
  EXPECT_EQ(users.alias, "UZ2");

  xb::memvar::make_public("DIR_KSO") = "\\ELSEWHERE\\";
  TableDesc kso = *ZEVAFILE(131);
  ZEVAPREPARE(kso);
  // The stub answers "/data/fk/" for the class of 131; this is upper-cased, and no separator is
  // added because it already ends in one.
  EXPECT_EQ(kso.dir, "/DATA/FK/");  // the class beats the folder variable

  kso = *ZEVAFILE(131);
  ZEVAPREPARE(kso, {}, nullptr, "c:\\rok2024\\");
  EXPECT_EQ(kso.dir, "C:\\ROK2024\\");  // the caller's folder beats the class

  TableDesc paczka = *ZEVAFILE(135);  // folder variable, no class
  ZEVAPREPARE(paczka);
  EXPECT_EQ(paczka.dir, "\\QZ\\FK\\");

  TableDesc sfj = *ZEVAFILE(257);  // class the data set lacks, no variable
  // The stub now answers empty for every code, so with no folder variable the current folder ".\"
  // is used.
  xb::routines::define("SETDRVRPATH", [](xb::Args) -> xb::Value { return ""; });
  ZEVAPREPARE(sfj);
  EXPECT_EQ(sfj.dir, ".\\");

  TableDesc form = *ZEVAFILE(10);
  ZEVAPREPARE(form);
  EXPECT_EQ(form.dir, ".\\");
}

TEST_F(Catalogue, FileOverrideRenamesTableAndLeadingIndexes) {
  TableDesc kso = *ZEVAFILE(131);
  // After prepare the names keep no surrounding spaces, and only as many leading indexes are
  // renamed as names are given; the memo path follows the new table name.
  FileOverride files{" NOWY.DBF ", {"N1.NTX", " N2.NTX"}};
  ZEVAPREPARE(kso, {}, &files);
  EXPECT_EQ(kso.file, "NOWY.DBF");
  EXPECT_EQ(kso.indexes[0].file, "N1.NTX");
  EXPECT_EQ(kso.indexes[1].file, "N2.NTX");
  EXPECT_EQ(kso.indexes[2].file, "KSOB.NTX");
  EXPECT_EQ(kso.memo_path(), "/DATA/FK/NOWY.DBT");
}

TEST_F(Catalogue, InvoiceSwitchDecidesSharedNumbers) {
  // Builds a dictionary that answers a bare descriptor, with number and alias only, for the listed
  // numbers and nothing for any other number.
  auto named = [](const char* alias, std::vector<int> numbers) -> Dictionary {
    return [=](int no) -> std::optional<TableDesc> {
      for (int n : numbers)
        if (n == no) {
          TableDesc d;
          d.number = no;
          d.alias = alias;
          return d;
        }
      return std::nullopt;
    };
  };
  ASSERT_TRUE(set_dictionary("BO_FAKTURY", named("FAKT", {36, 37, 100, 101, 103, 104})));
  ASSERT_TRUE(set_dictionary("BO_UMOWY", named("UMOWY", {91, 92, 93, 94, 95, 96})));
  ASSERT_TRUE(set_dictionary("BO_ST", named("ST", {91, 92, 93, 94, 95, 96, 100, 101, 103, 104})));
  EXPECT_FALSE(set_dictionary("BO_NIEMA", nullptr));

  // With the switch off, 36 belongs only to FAKT and is unknown, while 100 and 94, shared with ST,
  // come from ST.
  EXPECT_FALSE(ZEVAFILE(36).has_value());
  EXPECT_EQ(ZEVAFILE(100)->alias, "ST");
  EXPECT_EQ(ZEVAFILE(94)->alias, "ST");
  // OPUM(true) answers false, the setting SetUp left; with the switch on, FAKT and UMOWY win the
  // numbers they share with ST.
  EXPECT_FALSE(OPUM(true));
  EXPECT_EQ(ZEVAFILE(36)->alias, "FAKT");
  EXPECT_EQ(ZEVAFILE(100)->alias, "FAKT");
  EXPECT_EQ(ZEVAFILE(94)->alias, "UMOWY");
  EXPECT_TRUE(OPUM());
  EXPECT_EQ(dictionary_order().size(), 15u);
  EXPECT_EQ(dictionary_order()[2], "BO_FINANSE");
}

TEST_F(Catalogue, AdHocDescriptor) {
  AdHoc a;
  a.alias = "ROB";
  a.file = "ROB.DBF";
  a.indexes = {{"ROB.NTX", "FIELD->KONTO"}};
  // An ad hoc descriptor takes the given number and the current folder until prepared; it is not
  // kept, so the bare number 502 is unknown afterwards.
  TableDesc d = *ZEVAFILE(502, &a);
  EXPECT_EQ(d.number, 502);
  EXPECT_EQ(d.dir, ".\\");
  ZEVAPREPARE(d);
  EXPECT_EQ(d.table_path(), ".\\ROB.DBF");
  EXPECT_FALSE(ZEVAFILE(502).has_value());
}

TEST_F(Catalogue, QueriesByNumber) {
  EXPECT_EQ(ZEVACLASS(15), "05_WAL");
  EXPECT_EQ(ZEVACLASS(127), "");
  EXPECT_EQ(ZEVADBF(131), "KSO.DBF");
  EXPECT_EQ(ZEVADBT(1), "");
  EXPECT_EQ(ZEVANTX(133), (std::vector<std::string>{"OBRMC.NTX", "OBRMC1.NTX", "OBRMC2.NTX"}));
  EXPECT_TRUE(ZEVANTX(127).empty());

  // In alias dictionary mode SELDICTPUT records table 131 as open in area 7 under X.DBF; lookups
  // then work both ways, and an area nobody recorded maps to its own number.
  GETOPENMODE(true);
  SELDICTPUT(131, 7, "X.DBF");
  EXPECT_EQ(ZEVADBF(7), "X.DBF");
  EXPECT_EQ(SELDICTSCAN(131), 7);
  EXPECT_EQ(SELDICTSTATSCAN(7), 131);
  EXPECT_EQ(SELDICTSTATSCAN(9), 9);
  EXPECT_EQ(SELDICTREMOVE(131)->area, 7);
  EXPECT_EQ(SELDICTSCAN(131), 0);
  EXPECT_EQ(SELDICTPUT(133, 9)->file, "");  // no previous entry -> empty
}

TEST_F(Catalogue, VariablesForDictionariesStayPrivate) {
  // Only the side effect is checked: the variables the dictionaries use while answering must not
  // outlive the call.
  ZEVAFILE(140);
  EXPECT_FALSE(xb::memvar::exists("NAZWADBF"));
  EXPECT_FALSE(xb::memvar::exists("FIFO"));
}

TEST(Sss, RightAlignedLastSix) {
  // Seven prints as five spaces and 7; 1234567 loses its leading 1 to fit six places.
  EXPECT_EQ(SSS(7), "     7");
  EXPECT_EQ(SSS(1234567), "234567");
  EXPECT_EQ(SSS(123456), "123456");
}

TEST(DataSp, FirstDateAroundAStop) {
  xb::Date dflt = xb::make_date(2001, 2, 3);
  xb::Date today = xb::today();
  std::string t = "Dok. z dnia " + xb::dtoc(today, "yy.mm.dd", false) + " nr 5";
  // A date in yy.mm.dd form is found inside longer text; "24.05.17" reads as 2024-05-17.
  EXPECT_EQ(__DATASP(t, dflt), today);
  EXPECT_EQ(__DATASP("ab.cd 24.05.17", dflt), xb::make_date(2024, 5, 17));
  EXPECT_EQ(__DATASP("bez daty", dflt), dflt);
  EXPECT_EQ(__DATASP("x 84.12.31 y", dflt), dflt);  // before 1985
  xb::Date far = xb::Date{today.jd + 15};
  // A date 15 days after today is refused like text with no date, so the default is returned.
  EXPECT_EQ(__DATASP("x " + xb::dtoc(far, "yy.mm.dd", false) + " y", dflt), dflt);
}

TEST(PeriodDates, LastDay) {
  struct Case { const char* y; const char* m; const char* want; };
  // 1900 gives 29 for February, and months 13 and 00 both give 31; a one-digit month is read as
  // well.
  const Case cases[] = {{"2000", "02", "29"}, {"1900", "2", "29"}, {"2023", "02", "28"},
                        {"2024", "13", "31"}, {"2024", "04", "30"}, {"2024", "11", "30"},
                        {"2024", "01", "31"}, {"2024", "00", "31"}};
  for (const Case& c : cases) EXPECT_EQ(LAST_DAY(c.y, c.m), c.want) << c.y << "/" << c.m;
}

TEST(PeriodDates, PeriodEnd) {
  // A yyyymm period gives its last day; months past 12 give 31 December, and an empty text or a
  // non-numeric year gives an empty date.
  EXPECT_EQ(WEZ_DATA("202402"), xb::make_date(2024, 2, 29));
  EXPECT_EQ(WEZ_DATA("202413"), xb::make_date(2024, 12, 31));
  EXPECT_EQ(WEZ_DATA("199914"), xb::make_date(1999, 12, 31));
  EXPECT_TRUE(WEZ_DATA("").empty());
  EXPECT_EQ(WEZ_DATA("2024xx"), xb::make_date(2024, 12, 31));  // "xx" sorts after "12"
  EXPECT_TRUE(WEZ_DATA("20xx05").empty());
}

TEST(PeriodDates, EntryTextDate) {
  // The first six characters are read as yymmdd: 95 gives 1995 and 09 gives 2009; an impossible
  // day, fewer than six digits, or letters give an empty date.
  EXPECT_EQ(WST_DATA("951231 faktura"), xb::make_date(1995, 12, 31));
  EXPECT_EQ(WST_DATA("090101"), xb::make_date(2009, 1, 1));
  EXPECT_TRUE(WST_DATA("150101 rok 2015").empty());
  EXPECT_TRUE(WST_DATA("950231").empty());
  EXPECT_TRUE(WST_DATA("9512").empty());
  EXPECT_TRUE(WST_DATA("zapłata").empty());
}

}  // namespace
}  // namespace tables
