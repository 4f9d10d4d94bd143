// Width template, field lists and creators of the FK tables on real files.
#include <unistd.h>

#include <fstream>

#include "common/current_dir.h"
#include "fk/fk_fixture.h"
#include "tables/fk_dictionary.h"

namespace fk_test {
namespace {

using xb::Value;

// Adds nothing to FkTablesTest, so these tests share its setup and its helpers (load_widths,
// make_table, host, structure, inode, alerts_).
class FkTables : public FkTablesTest {};

TEST_F(FkTables, TemplateGivesEveryWidthAndTheAmountDecimals) {
  load_widths();
  struct Expect {
    const char* var;
    double value;
  };
  const Expect expect[] = {{"DL_D", 10},  {"DL_F", 14},  {"DL_DOST", 12}, {"DL_K", 13},  {"DL_K4", 12},
                           {"DL_K5", 11}, {"DL_KD", 5},  {"DL_N", 40},    {"DL_T", 30},  {"DL_WBO", 17},
                           {"DL_DA", 60}, {"DL_W", 15},  {"DL_GR", 2},    {"DL_NR", 6},  {"DL_ST", 1},
                           {"DL_RM", 6},  {"DL_MM", 2},  {"DL_TS", 1},    {"DL_ZB", 8},  {"DL_RO", 3}};
  // Streaming the variable's name makes a failure show which of the twenty widths load_widths set
  // wrongly.
  for (const Expect& e : expect) EXPECT_EQ(num(e.var), e.value) << e.var;
  // DL_W is checked as public, not private, so routines called after LOAD_DL_X still see it.
  EXPECT_TRUE(xb::memvar::is_public("DL_W"));
}

TEST_F(FkTables, TemplateIsReadWithoutTheCataloguesStructureCheck) {
  // The catalogue's required fields would widen WARTOSC to 17.2; the
  // template is only read, so it keeps its 15.2 and its file.
  make_table("FKWZOR.DBF", template_fields());
  // The inode taken before loading shows whether the file was rewritten, since widening a field
  // would make a new file.
  std::string before = inode("FKWZOR.DBF");
  ASSERT_TRUE(fk::LOAD_DL_X(Value(), Value(kData)));
  EXPECT_EQ(areas_->find_alias("WZOR"), 125);  // left open for the caller
  // Closing area 125 first releases the template before its inode is compared.
  ASSERT_TRUE(areas_->close(125).is_ok());
  EXPECT_EQ(inode("FKWZOR.DBF"), before);
  // 15 comes from the template's own WARTOSC width, so no catalogue widening reached the loaded
  // value.
  EXPECT_EQ(num("DL_W"), 15);
}

TEST_F(FkTables, MissingTemplateFailsAndLeavesNoTable) {
  EXPECT_FALSE(fk::LOAD_DL_X(Value(), Value(kData)));
  // A failed load must not leave an empty template behind.
  EXPECT_FALSE(exists("FKWZOR.DBF"));
}

TEST_F(FkTables, TemplateByTheCataloguesFolderWhenNoFolderIsGiven) {
  make_table("FKWZOR.DBF", template_fields());
  // With no folder argument, LOAD_DL_X finds the template through DIRSYS, so DIRSYS must point at
  // the folder where it was made.
  xb::memvar::make_public("DIRSYS") = Value(kData);
  ASSERT_TRUE(fk::LOAD_DL_X());
  EXPECT_EQ(num("DL_K"), 13);
}

TEST_F(FkTables, BalanceCardHasItsThirtySevenFieldsInOrder) {
  load_widths();
  ASSERT_TRUE(fk::CREATE_KSO());
  std::string expect = "KONTO C13;NAZWA C40;BOWN N15.2;BOMA N15.2;";
  // Months 1 to 13 give 26 amount fields (WN01/MA01 to WN13/MA13); with 4 fields before and 7
  // after, the card has 37.
  for (int m = 1; m <= 13; ++m) {
    char mm[3];
    // A three-byte buffer holds two digits and the terminator; %02d turns 1 into "01".
    std::snprintf(mm, sizeof mm, "%02d", m);
    expect += std::string("WN") + mm + " N15.2;MA" + mm + " N15.2;";
  }
  expect += "NAZWA1 C35;NAZWA2 C35;NAZWA3 C35;KOD_POCZ C10;MIASTO C20;ULICA C50;POZABILANS C1;";
  EXPECT_EQ(structure("KSO.DBF"), expect);
  EXPECT_EQ(fk::field_list("STRUC_KSO").size(), 37u);
}

TEST_F(FkTables, WidthsOfTheEdgeCases) {
  load_widths();
  // Grosz copies always 2 decimals, the posting work copy always 17.2, the
  // chart's structure field four wider than the account.
  EXPECT_EQ(shape(fk::field_list("STRUC_GKSO")),
            "KONTO C13;NAZWA C40;STBOWN N15.2;STBOMA N15.2;BOWN N15.2;BOMA N15.2;");
  EXPECT_NE(shape(fk::field_list("STRUC_RMC")).find("WARTOSC N17.2;"), std::string::npos);
  EXPECT_EQ(shape(fk::field_list("STRUC_DEFP")), "KONTO C13;NAZWA C40;SKROT C8;STRUKT C17;");
  // Annual turnovers put TRESC before TRANS, monthly ones after.
  EXPECT_NE(shape(fk::field_list("STRUC_OR")).find("TRESC C30;TRANS C1;"), std::string::npos);
  EXPECT_NE(shape(fk::field_list("STRUC_OM")).find("TRANS C1;TRESC C30;"), std::string::npos);
  // The with-name flag adds NAZWA last.
  EXPECT_EQ(fk::field_list("STRUC_KORBO", true).back().name, "NAZWA");
  EXPECT_EQ(fk::field_list("STRUC_KORBO", true).size(), fk::field_list("STRUC_KORBO").size() + 1);
  // 81 characters cover exactly the first eight entries (10+11+11+8+11+10+10+10), so only that
  // prefix of the list is compared.
  EXPECT_EQ(shape(fk::field_list("STRUC_SDEF")).substr(0, 81),
            "IDENT C10;SLOWNIK C8;NAZWAS C40;DLUG N2;NAZSUB C30;POLE1 C30;NAGL1 C15;POLE2 C30;");
  // An unknown list name gives an empty list rather than an error.
  EXPECT_TRUE(fk::field_list("NO_SUCH_LIST").empty());
}

TEST_F(FkTables, TemplateWithoutCostAccountEmptiesOnlyTheListsThatUseIt) {
  load_widths(false);
  // Without the cost account in the template its width reads 0, and every list containing that
  // field comes back empty.
  EXPECT_EQ(num("DL_K4"), 0);
  EXPECT_TRUE(fk::field_list("STRUC_RMC").empty());
  EXPECT_TRUE(fk::field_list("STRUC_KOSZ").empty());
  std::vector<dbf::FieldDef> package = fk::field_list("STRUC_PACZ");
  ASSERT_EQ(package.size(), 18u);
  EXPECT_EQ(package[11].name, "KONTO4");
  // The package keeps all 18 fields; its KONTO4 falls back to 13, the account width, instead of
  // vanishing.
  EXPECT_EQ(package[11].len, 13);  // the account width
  // A creator whose list is empty answers false and writes no file.
  EXPECT_FALSE(fk::CREATE_KOSZ());
  EXPECT_FALSE(exists("KOSZTY.DBF"));
  {
    // These two creators are checked in DANE as the current directory, where exists() and
    // structure() look; the guard restores the old directory when the block ends.
    zv_test::CurrentDir cd(root_ + "/DANE");
    EXPECT_FALSE(fk::CREATE_RMC());
    EXPECT_FALSE(exists("ROBMC.DBF"));
    EXPECT_TRUE(fk::CREATE_FROB());
    EXPECT_EQ(structure("FROB.DBF"), "KONTO C13;NRDOW C10;");
  }
  ASSERT_TRUE(fk::CREATE_PACZ(kData));
  EXPECT_NE(structure("PACZKA.DBF").find("KONTO4 C13;"), std::string::npos);
}

TEST_F(FkTables, EveryLedgerAndDocumentCreatorMakesItsFile) {
  load_widths();
  struct Case {
    bool (*create)();
    const char* file;
    size_t fields;
  };
  const Case cases[] = {{fk::CREATE_KSO, "KSO.DBF", 37},       {fk::CREATE_OM, "OBRMC.DBF", 18},
                        {fk::CREATE_OR, "OBRROCZ.DBF", 18},    {fk::CREATE_ROZL, "ROZLICZ.DBF", 14},
                        {fk::CREATE_KOSZ, "KOSZTY.DBF", 5},    {fk::CREATE_DEFP, "DEFPLK.DBF", 4},
                        {fk::CREATE_KONP, "KONTAP.DBF", 2},    {fk::CREATE_KODY, "KODY.DBF", 2},
                        {fk::CREATE_NOWEKONT, "NOWEKONT.DBF", 1}, {fk::CREATE_SLOW, "SLOWNIKI.DBF", 7},
                        {fk::CREATE_FS, "SLOWDEF.DBF", 15},    {fk::CREATE_SS, "SLOWSPEC.DBF", 6},
                        {fk::CREATE_KORBO, "KORBO.DBF", 9},    {fk::CREATE_KBODOW, "DOW_KBO.DBF", 3}};
  // Each creator's file is read back from disk, so the field count shows what was written, not
  // just what the list held.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_TRUE(c.create());
    std::vector<dbf::FieldDef> fs;
    ASSERT_TRUE(dbf::Table::read_structure(host(c.file), &fs).is_ok());
    EXPECT_EQ(fs.size(), c.fields);
  }
}

// A table another station has open is not made anew over it: the creator
// answers false and says why, and the table keeps its records.
TEST_F(FkTables, ACreatorOverATableInUseFailsAndSaysWhy) {
  load_widths();
  ASSERT_TRUE(fk::CREATE_KODY());
  dbf::WorkAreas other;
  // A separate WorkAreas set holds KODY open, like another station, while the creator runs.
  ASSERT_TRUE(other.use(1, host("KODY.DBF"), "KODY", dbf::OpenMode{true, false}).is_ok());
  ASSERT_TRUE(other.area(1)->append_blank().is_ok());
  ASSERT_TRUE(other.area(1)->commit().is_ok());
  alerts_.clear();
  EXPECT_FALSE(fk::CREATE_KODY());
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0].rfind("Nie można utworzyć zbioru ", 0), 0u) << alerts_[0];
  // Still one record: the refused creator left the file's contents untouched.
  EXPECT_EQ(other.area(1)->reccount(), 1u);
  ASSERT_TRUE(other.close(1).is_ok());
  // Once the other holder closes, the same call recreates the file.
  EXPECT_TRUE(fk::CREATE_KODY());  // nobody has it open: made anew
}

TEST_F(FkTables, DictionaryTablesRequireExactlyTheirCreationLists) {
  // Areas 147 and 149 are the dictionary tables' catalogue entries; each is paired with the
  // creation list that makes its file.
  for (auto [no, list] : {std::pair{147, "STRUC_SLOW"}, std::pair{149, "STRUC_SSPE"}}) {
    std::string required;
    const std::optional<tables::TableDesc> d = tables::BO_FINANSE(no);
    for (const tables::FieldReq& f : d->fields)
      required += f.name + " " + f.type + std::to_string(std::get<int>(f.width)) + ";";
    std::string created;
    for (const dbf::FieldDef& f : fk::field_list(list)) created += f.name + " " + f.type + std::to_string(f.len) + ";";
    // Comparing the two texts in order catches a field that differs in name, type, width or
    // position.
    EXPECT_EQ(required, created) << list;
  }
}

TEST_F(FkTables, PackageIsNeverOverwritten) {
  load_widths();
  // Leftover index and memory files with the package's name must be removed when the package is
  // created.
  for (const char* stale : {"PACZKA.NTX", "PACZKA2.NTX", "PACZKA.MEM"}) std::ofstream(host(stale)) << "old";
  ASSERT_TRUE(fk::CREATE_PACZ(kData));
  EXPECT_FALSE(exists("PACZKA.NTX"));
  EXPECT_FALSE(exists("PACZKA2.NTX"));
  EXPECT_FALSE(exists("PACZKA.MEM"));
  EXPECT_EQ(fk::field_list("STRUC_PACZ").size(), 18u);
  // The second create must refuse to touch the existing file; the inode proves it stayed the same.
  std::string before = inode("PACZKA.DBF");
  alerts_.clear();
  EXPECT_FALSE(fk::CREATE_PACZ(kData));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "Paczka \\DANE\\PACZKA.DBF istnieje.;Prawdopodobnie ktoś pracuje na tej paczce");
  EXPECT_EQ(inode("PACZKA.DBF"), before);
  // No package folder at all: nothing is created anywhere.
  EXPECT_FALSE(fk::CREATE_PACZ());
}

TEST_F(FkTables, PackageDocumentListAsksBeforeReplacing) {
  load_widths();
  ASSERT_TRUE(fk::CREATE_PKDOW(kData));
  EXPECT_EQ(structure("DOW_PK.DBF"), "NRDOW C10;DATA_K D8;NR_UZYTK C2;DZIENNIK C3;DATA_DOW D8;");
  std::string before = inode("DOW_PK.DBF");
  struct Case {
    int answer;  // 1 Tak, 2 Nie, 0 Esc
    bool replaced;
  };
  for (Case c : {Case{2, false}, Case{0, false}, Case{1, true}}) {
    SCOPED_TRACE(c.answer);
    alerts_.clear();
    // FL_ZMIANY is reset each round; afterwards it is true exactly when the user declined, so
    // answers 2 and 0 leave it true and answer 1 leaves it false.
    xb::memvar::make_public("FL_ZMIANY") = Value(false);
    answers_ = {c.answer};
    EXPECT_EQ(fk::CREATE_PKDOW(kData), c.replaced);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0], "Zbiór roboczy \\DANE\\DOW_PK.DBF istnieje.;Skasować go ?");
    EXPECT_EQ(xb::memvar::find("FL_ZMIANY")->boolean(), !c.replaced);
    // Answer 1 comes last, so "before" is still the original inode in every round that compares
    // against it.
    EXPECT_EQ(inode("DOW_PK.DBF") != before, c.replaced);
    EXPECT_TRUE(exists("DOW_PK.DBF"));
  }
}

TEST_F(FkTables, PostingErrorTableByNameAndItsRemoval) {
  load_widths();
  ASSERT_TRUE(fk::CREATE_BLPOL(kData, "BLAD1"));
  EXPECT_EQ(fk::field_list("STRUC_BLPOL").size(), 10u);
  // The index files are lowercase; DEL_BLPOL removes the table together with both the name's index
  // and the name+"1" index.
  std::ofstream(host("BLAD1.ntx")) << "x";
  std::ofstream(host("BLAD11.ntx")) << "x";
  EXPECT_TRUE(fk::DEL_BLPOL(kData, "BLAD1"));
  for (const char* f : {"BLAD1.dbf", "BLAD1.ntx", "BLAD11.ntx"}) EXPECT_FALSE(exists(f)) << f;
}

TEST_F(FkTables, ErrorTexts) {
  struct Case {
    int code;
    const char* text;
  };
  // Code 0 gives an empty text; unrecognised codes such as 7 and 123 are right-aligned in three
  // places, giving "-   7" and "- 123".
  const Case cases[] = {{0, ""},
                        {3, "Niepoprawna ścieżka dostępu. "},
                        {5, "Brak dostępu do zbioru."},
                        {8, "Zbyt mało dostępnej pamięci. "},
                        {15, "Zły identyfikator napędu. "},
                        {19, "Dysk jest zabezpieczony przed zapisem. "},
                        {21, "Napęd dysków nie jest gotowy. "},
                        {7, "Nierozpoznana przyczyna blędu -   7. "},
                        {123, "Nierozpoznana przyczyna blędu - 123. "}};
  // OPISZ_BLAD's texts are in code page 852, so they are converted before being compared with
  // UTF-8 literals.
  for (const Case& c : cases) EXPECT_EQ(xb::cp852_to_utf8(fk::OPISZ_BLAD(c.code)), c.text) << c.code;
  // Too many open files: three lines.
  std::string four = fk::OPISZ_BLAD(4);
  // Two semicolons split the alert text into three lines.
  EXPECT_EQ(std::count(four.begin(), four.end(), ';'), 2);
}

TEST_F(FkTables, FolderWriteTest) {
  // 0 means the folder took a test write; the result is the same with or without a trailing
  // backslash.
  EXPECT_EQ(fk::XPATHEXIST(kData), 0);
  EXPECT_EQ(fk::XPATHEXIST("\\DANE"), 0);
  // The test write's file must not be left in the folder.
  EXPECT_FALSE(exists("zbior.tst"));
  // A missing folder answers 3, the code OPISZ_BLAD describes as a wrong access path.
  EXPECT_EQ(fk::XPATHEXIST("\\NIEMA\\"), 3);
  EXPECT_TRUE(fk::PATH_BLAD(kData, "KSO.DBF"));
  EXPECT_TRUE(alerts_.empty());
  EXPECT_FALSE(fk::PATH_BLAD("\\NIEMA\\", "KSO.DBF"));
  ASSERT_EQ(alerts_.size(), 1u);
  // The alert joins the folder with the file name and embeds the code-3 text from OPISZ_BLAD.
  EXPECT_EQ(alerts_[0],
            ";Ścieżka dostępu do zbioru nie jest poprawna.;\\NIEMA\\KSO.DBF;;Niepoprawna ścieżka dostępu. ;;"
            "Do czasu usunięcia przyczyny tej usterki;użycie zbioru, w systemie nie jest możliwe.;");
}

TEST_F(FkTables, EmptyPrintFilesAreDeleted) {
  zv_test::CurrentDir cd(root_ + "/DANE");
  std::ofstream("a.prn").flush();
  std::ofstream("B.PRN") << "page";
  std::ofstream("c.txt").flush();
  // Only a.prn is both empty and a print file; B.PRN has content and c.txt has another extension,
  // so both stay.
  fk::KILL_PRN();
  EXPECT_FALSE(exists("a.prn"));
  EXPECT_TRUE(exists("B.PRN"));
  EXPECT_TRUE(exists("c.txt"));
}

TEST_F(FkTables, StructureCheckNamesTheFault) {
  load_widths();
  ASSERT_TRUE(fk::CREATE_KONP());
  ASSERT_TRUE(areas_->use(126, host("KONTAP.DBF"), "KONTAP", dbf::OpenMode{}).is_ok());
  auto check = [](std::vector<dbf::FieldDef> pattern) {
    std::vector<Value> args = {Value("KONTAP"), fk::field_list_value(pattern), Value(0)};
    // SPR_STRU is reached through the routine table with the alias, the pattern converted to a
    // Value, and 0 as its third argument.
    return xb::routines::call("SPR_STRU", xb::Args(args.data(), args.size())).boolean();
  };
  EXPECT_TRUE(check(fk::field_list("STRUC_KONP"))) << (alerts_.empty() ? "" : alerts_[0]);
  EXPECT_TRUE(alerts_.empty());
  struct Case {
    std::vector<dbf::FieldDef> pattern;
    const char* reason;
  };
  // The cases step through each check: wrong field count, then a matching count with a short
  // KONTO1, then a count that matches but lacks the table's KONTO1.
  const Case cases[] = {{{{"KONTO", 'C', 13, 0}}, ";Zła ilość pól.;"},
                        {{{"KONTO", 'C', 13, 0}, {"KONTO1", 'C', 12, 0}}, ";Zła dlugość pola KONTO1.;"},
                        {{{"KONTO", 'C', 13, 0}, {"KONTO2", 'C', 13, 0}}, ";Brak we wzorcu pola KONTO1.;"}};
  for (const Case& c : cases) {
    alerts_.clear();
    EXPECT_FALSE(check(c.pattern));
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0], std::string("   Struktura zbioru: KONTAP jest nieprawidłowa.   ;") + c.reason +
                              ";Jego użycie przez system nie jest możliwe.");
  }
}

TEST_F(FkTables, OlderIndexKeysByAlias) {
  std::vector<Value> args = {Value("slowniki "), Value(), Value(), Value(), Value(), Value(), Value()};
  // UST_POLI writes its results back into the argument slots, so the vector is inspected after the
  // call.
  xb::routines::call("UST_POLI", xb::Args(args.data(), args.size()));
  // The lowercase alias with a trailing space comes back as the uppercase file name with .DBF.
  EXPECT_EQ(args[1].str(), "SLOWNIKI.DBF");
  EXPECT_EQ(args[2].str(), "UPPER(IDENT)+SUBKONTO");
  EXPECT_EQ(args[3].str(), "UPPER(IDENT)+UPPER(OPIS1)");
  // Only two index keys are filled; the next slot is left nil.
  EXPECT_TRUE(args[4].is_nil());
}

}  // namespace
}  // namespace fk_test
