// Document checks before posting on real tables: the item rules, balance,
// off-balance items, the cost circle, the journal and number checks, Esc,
// and the error report as printed.
#include "fk/posting/document_checks.h"

#include <fstream>
#include <iterator>

#include "console/keys.h"
#include "common/processes.h"
#include "fk/data/fk_open.h"
#include "platform/fault_fs.h"
#include "posting_fixture.h"

namespace fk_test {
namespace {

using xb::Value;

// Keeps only the last path component, so the scratch table's name can be checked whatever folder
// it lies in.
std::string fsys_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Adds two helpers to the package fixture: one runs the item check on a fresh package and collects
// the error codes, the other reads the codes of whatever error table is open.
class DocumentChecks : public PackageFixture {
 protected:
  // The error codes BLDEK holds after KTR_POZYCJI of document `doc`.
  std::vector<int> item_codes(const std::vector<Item>& items, const fk::DocCheckOptions& o, bool* verdict) {
    package(items);
    // The error table is opened before the check, because KTR_POZYCJI writes its error rows into
    // it.
    EXPECT_TRUE(fk::OPENPACZ(Value(), "DEKR"));
    EXPECT_TRUE(fk::open_bldek());
    *verdict = fk::KTR_POZYCJI(false, false, items.front().doc, o);
    // The codes are read before the table is dropped, since dropping deletes its file; closing
    // every area afterwards lets the next case open everything again from scratch.
    std::vector<int> codes = bldek_codes();
    fk::drop_bldek();
    tables::DBCLOSEANY();
    return codes;
  }
  // Reads WSK from each record in record order. It returns an empty list when no BLDEK area is
  // open, and a WSK that is not a number counts as 0.
  std::vector<int> bldek_codes() {
    std::vector<int> codes;
    dbf::WorkArea* b = fk::area_of("BLDEK");
    if (!b) return codes;
    for (uint32_t r = 1; r <= b->reccount(); ++r) {
      EXPECT_TRUE(b->go_to(r).is_ok());
      Value v;
      EXPECT_TRUE(b->get("WSK", v).is_ok());
      codes.push_back(int(v.num_or(0)));
    }
    return codes;
  }
};

TEST_F(DocumentChecks, ItemRulesBalanceOffBalanceAndCostCircle) {
  // Card 300 is ordinary. The appended card 301 carries POZABILANS "T", which makes it off-balance
  // by its card for the case that posts to it.
  cards({{"300"}});
  append("KSO.DBF", 1, [&](dbf::WorkArea& a, size_t) {
    put(a, "KONTO", Value("301"));
    put(a, "POZABILANS", Value("T"));
  });
  fk::DocCheckOptions plain;
  // Each option set differs from the plain one by a single flag, so each case exercises exactly
  // one rule.
  fk::DocCheckOptions zero = plain, text = plain, ids = plain, cost = plain;
  zero.zero_allowed = true;
  text.empty_text_allowed = true;
  ids.settlement_ids = true;
  cost.cost_control = true;
  struct Case {
    const char* name;
    std::vector<Item> items;
    fk::DocCheckOptions options;
    std::vector<int> codes;
  };
  // Worked example: 1000.00 debit against 999.99 credit leaves a difference of 0.01, which gives
  // one balance row with code 7. Each zero-valued item adds its own code 14, so the zero case
  // expects two rows.
  const std::vector<Case> cases = {
      {"balanced", {{"D1", "100", "W", 1000}, {"D1", "200", "M", 1000, "F1", "x", 2}}, plain, {}},
      {"one grosz off", {{"D1", "100", "W", 1000}, {"D1", "200", "M", 999.99, "F1", "x", 2}}, plain, {7}},
      {"off-balance by the chart counts neither side",
       {{"D1", "100", "W", 10}, {"D1", "990", "W", 55}, {"D1", "200", "M", 10, "F1", "x", 3}}, plain, {}},
      {"off-balance by the card counts neither side",
       {{"D1", "100", "W", 10}, {"D1", "301", "M", 5}, {"D1", "200", "M", 10, "F1", "x", 3}}, plain, {}},
      {"zero value", {{"D1", "100", "W", 0}, {"D1", "200", "M", 0}}, plain, {14, 14}},
      {"zero value allowed", {{"D1", "100", "W", 0}, {"D1", "200", "M", 0}}, zero, {}},
      {"empty text", {{"D1", "100", "W", 1, "F", ""}, {"D1", "200", "M", 1}}, plain, {13}},
      {"empty text allowed", {{"D1", "100", "W", 1, "F", ""}, {"D1", "200", "M", 1}}, text, {}},
      {"settlement account without identifier", {{"D1", "20101", "W", 1, ""}, {"D1", "100", "M", 1}}, ids, {6}},
      {"identifiers not checked", {{"D1", "20101", "W", 1, ""}, {"D1", "100", "M", 1}}, plain, {}},
      {"cost circle balanced",
       {{"D1", "401", "W", 100}, {"D1", "50001", "W", 100}, {"D1", "490", "M", 100}, {"D1", "200", "M", 100}},
       cost, {}},
      {"cost circle off",
       {{"D1", "401", "W", 100}, {"D1", "50001", "W", 90}, {"D1", "490", "M", 100}, {"D1", "200", "M", 90}},
       cost, {5}},
      {"cost circle not controlled",
       {{"D1", "401", "W", 100}, {"D1", "50001", "W", 90}, {"D1", "490", "M", 100}, {"D1", "200", "M", 90}},
       plain, {}},
      {"only the document's own rows", {{"D1", "100", "W", 5}, {"D1", "200", "M", 5}, {"D2", "200", "M", 7}}, plain, {}},
  };
  // Every case starts from a fresh package. Its verdict must be true exactly when it wrote no
  // error rows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_package();
    bool verdict = false;
    EXPECT_EQ(item_codes(c.items, c.options, &verdict), c.codes);
    EXPECT_EQ(verdict, c.codes.empty());
  }
}

// DL_D and DL_K are the widths the new error table must take for NRDOW and KONTO: 12 and 17 here.
TEST_F(DocumentChecks, ErrorTableIsScratchOfTheProcessWithTheBooksWidths) {
  fk::set_var("DL_D", Value(12));
  fk::set_var("DL_K", Value(17));
  ASSERT_TRUE(fk::open_bldek());
  const std::string path = fk::bldek_path();
  // The file starts with "BLD" but is not named BLDEK.DBF.
  EXPECT_NE(fsys_name(path), "BLDEK.DBF");
  EXPECT_EQ(fsys_name(path).rfind("BLD", 0), 0u);
  dbf::WorkArea* b = fk::area_of("BLDEK");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->field(b->field_pos("NRDOW"))->len(), 12u);
  EXPECT_EQ(b->field(b->field_pos("KONTO"))->len(), 17u);
  // Another process gets a table of its own.
  pid_t pid = zv_test::spawn([] { return fk::bldek_path() != fk::bldek_path() ? 1 : 0; });
  EXPECT_EQ(zv_test::join(pid), 0);
  // A pipe carries the child's path back, so the parent can show that the child's path differs
  // from its own.
  int fd[2];
  ASSERT_EQ(::pipe(fd), 0);
  pid = zv_test::spawn([&] {
    const std::string p = fk::bldek_path();
    return ::write(fd[1], p.data(), p.size()) == ssize_t(p.size()) ? 0 : 1;
  });
  EXPECT_EQ(zv_test::join(pid), 0);
  char buf[512] = {};
  ASSERT_GT(::read(fd[0], buf, sizeof buf - 1), 0);
  ::close(fd[0]);
  ::close(fd[1]);
  EXPECT_NE(std::string(buf), path);
  // Dropping the table deletes its file.
  fk::drop_bldek();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(DocumentChecks, AnErrorRowThatCannotBeWrittenIsRaised) {
  // Two zero items: two rows.  Each write of the error table fails once in
  // turn: the check then raises the failure instead of answering a report
  // with a row missing.
  const std::vector<Item> items = {{"D1", "100", "W", 0}, {"D1", "200", "M", 0}};
  // n picks which write fails. The loop stops at the first n whose fault never fires, which is one
  // past the number of writes the check makes.
  int n = 1;
  for (;; ++n) {
    SCOPED_TRACE(n);
    fresh_package();
    package(items);
    ASSERT_TRUE(fk::OPENPACZ(Value(), "DEKR"));
    ASSERT_TRUE(fk::open_bldek());
    // The card and the chart open before the faults: only the error
    // table is written under them.
    ASSERT_TRUE(fk::OPENKSO(Value(), {}, "E"));
    ASSERT_TRUE(fk::OPENDEFP(Value(), "E"));
    bool fired = false, verdict = true;
    std::optional<xb::Error> raised;
    std::vector<int> codes;
    {
      plat::FaultyFs faults;
      plat::ScopedFs use(faults);
      faults.fail_nth(n, plat::FaultyFs::kWrite);
      // guarded catches any error the check raises and returns it, so each faulted run can be
      // inspected instead of ending the test.
      raised = xb::guarded([&] { verdict = fk::KTR_POZYCJI(false, false, "D1", fk::DocCheckOptions{}); });
      fired = faults.fired();
      // Codes are only meaningful on the run where no fault fired.
      if (!fired) codes = bldek_codes();
      faults.fail_nth(0);  // the scratch table goes whatever its close meets
      fk::drop_bldek();
      tables::DBCLOSEANY();
    }
    // The unfaulted run is the baseline: two zero items give rows {14, 14} and a false verdict. It
    // also ends the loop.
    if (!fired) {
      EXPECT_FALSE(raised.has_value());
      EXPECT_FALSE(verdict);
      EXPECT_EQ(codes, (std::vector<int>{14, 14}));
      break;
    }
    ASSERT_TRUE(raised.has_value()) << ::testing::PrintToString(alerts_);
    // The fault can land on any of the three writes that make up an error row: appending it,
    // filling a field, or committing.
    EXPECT_TRUE(raised->operation == "DBAPPEND" || raised->operation == "FIELDPUT" ||
                raised->operation == "DBCOMMIT")
        << raised->operation;
  }
  // n above 1 shows that at least one write was actually faulted before the clean run.
  EXPECT_GT(n, 1);
}

TEST_F(DocumentChecks, CostCircleVerdict) {
  // Each sum is rounded to grosze first, so 99.99 stays different from 100.
  auto amt = [](double v) { return xb::Amount::round_from(v, 2); };
  struct Case {
    double s4, s490, s56;
    bool balanced;
  };
  for (const Case& c : std::vector<Case>{{100, 100, 100, true}, {0, 0, 0, true}, {100, 100, 99.99, false},
                                         {100, 99, 100, false}, {-5, -5, -5, true}}) {
    // A circle is balanced when all three sums are equal, whether they are zero or negative; one
    // sum off by 0.01 or by 1 breaks it.
    fk::CostCircle k{amt(c.s4), amt(c.s490), amt(c.s56)};
    EXPECT_EQ(fk::SYG_KON(k, false, "D1"), c.balanced) << c.s4 << " " << c.s490 << " " << c.s56;
    // Interactive: a balanced circle is accepted whatever key ends the
    // box; an unbalanced one only by "KONTYNUACJA KONTROLI".
    for (int answer : {0, 1, 2}) {
      // answers_ scripts which button ends the box: 0, 1 or 2.
      answers_ = {answer};
      EXPECT_EQ(fk::SYG_KON(k, true, "D1"), c.balanced || answer == 1) << answer;
    }
  }
}

TEST_F(DocumentChecks, SettlementIdentifierRule) {
  ASSERT_TRUE(fk::OPENDEFP(Value(), "E"));
  struct Case {
    const char* account;
    const char* id;
    bool strict, memfak, expected;
  };
  // With MEMFAK false, a settlement account without an identifier passes. With MEMFAK true it
  // fails, while account 100 or an empty account passes. In strict mode, account 100 fails even
  // though it carries identifier F7.
  for (const Case& c : std::vector<Case>{{"20101", "", false, false, true},
                                         {"20101", "", false, true, false},
                                         {"20101", "F7", false, true, true},
                                         {"100", "", false, true, true},
                                         {"", "", false, true, true},
                                         {"20101", "F7", true, false, true},
                                         {"100", "F7", true, false, false}}) {
    // MEMFAK is set again for each case, because the rule reads it on every call.
    fk::set_var("MEMFAK", Value(c.memfak));
    EXPECT_EQ(fk::SPR_TYPK(c.account, c.id, c.strict, false), c.expected) << c.account << "/" << c.id;
  }
  tables::DBCLOSEANY();
}

TEST_F(DocumentChecks, NumberIsSoughtInThePostingMonthAndJournalMustExist) {
  // The year starts in April 2023: a document booked on 10 May 2023 is in
  // posting month 02, whatever its calendar month.
  fk::set_var("MEMMC", Value("202304"));
  fk::set_var("MEMMM", Value("02"));
  turnovers("OBRMC.DBF", {{"100", "02", "W", 1}, {"100", "05", "W", 1}});  // NRDOW D1 in 02, D2 in 05
  const xb::Date may = xb::make_date(2023, 5, 10);
  struct Case {
    const char* doc;
    const char* journal;
    std::vector<int> codes;
    bool verdict;
  };
  // D1 already stands in month 02, which gives code 1. D2 stands only in month 05, so it passes.
  // Journal "XX " gives code 2. D1 with "XX " gives both codes, number first.
  for (const Case& c : std::vector<Case>{{"D1", "DZ ", {1}, false},
                                         {"D2", "DZ ", {}, true},
                                         {"D3", "XX ", {2}, false},
                                         {"D1", "XX ", {1, 2}, false}}) {
    SCOPED_TRACE(c.doc + std::string("/") + c.journal);
    fresh_package();
    Item a{c.doc, "100", "W", 1}, b{c.doc, "200", "M", 1};
    a.data_k = b.data_k = may;
    a.journal = b.journal = c.journal;
    // The second item gets number 2, so the two items differ in item number.
    b.nr_poz = 2;
    package({a, b});
    ASSERT_TRUE(fk::OPENPACZ());
    ASSERT_TRUE(fk::open_bldek());
    EXPECT_EQ(fk::POPRD(false, false, false), c.verdict);
    EXPECT_EQ(bldek_codes(), c.codes);
    fk::drop_bldek();
    tables::DBCLOSEANY();
  }
  // Turnovers that cannot be opened: code 8, the number check fails.
  std::filesystem::remove(host("OBRROCZ.DBF"));
  // A directory standing where the table file should be makes the open fail.
  std::filesystem::create_directory(host("OBRROCZ.DBF"));
  package({{"D9", "100", "W", 1}, {"D9", "200", "M", 1, "F", "x", 2}});
  ASSERT_TRUE(fk::OPENPACZ());
  ASSERT_TRUE(fk::open_bldek());
  bool result = true;
  // The check returns false, sets the result to false, and leaves exactly one row, with code 8.
  EXPECT_FALSE(fk::KTR_NRDOW(&result, false, false));
  EXPECT_FALSE(result);
  EXPECT_EQ(bldek_codes(), std::vector<int>{8});
  fk::drop_bldek();
  tables::DBCLOSEANY();
}

TEST_F(DocumentChecks, EscAtTheNumberCheckSkipsTheRestAndFails) {
  turnovers("OBRMC.DBF", {{"100", "03", "W", 1}});  // D1 posted in March
  package({{"D1", "100", "W", 1, "F", "x", 1, "XX "}, {"D1", "200", "M", 1, "F", "x", 2, "XX "}});
  // This alert double records each message and leaves Esc as the last key, so every box looks as
  // if it was answered with Esc.
  xb::routines::define("MYALERT", [this](xb::Args a) -> Value {
    alerts_.push_back(xb::cp852_to_utf8(xb::arg(a, 0).str_or()));
    console_->set_last_key(con::K_ESC);
    return 0;
  });
  ASSERT_TRUE(fk::OPENPACZ());
  EXPECT_FALSE(fk::POPRD(true, true, false));
  // The number message, then nothing of the journal or the items: the
  // verdict box still says the document is wrong.
  ASSERT_GE(alerts_.size(), 2u);
  EXPECT_EQ(alerts_[0], "Taki nr dokumentu już istnieje w zbiorze obrotów miesięcznych !");
  for (const std::string& a : alerts_) EXPECT_EQ(a.find("Niezdefiniowany dziennik"), std::string::npos) << a;
  EXPECT_EQ(alerts_.back(), "Dowód niepoprawny! Czy drukować błędy ?");
  // After Esc, no error table file is left behind.
  EXPECT_FALSE(std::filesystem::exists(fk::bldek_path()));
  tables::DBCLOSEANY();
}

// The caller's package is open where it stood after the check, whether the
// check was full or not, correct or not.
TEST_F(DocumentChecks, CallersPackageIsPutBackWhereItStood) {
  package({{"D1", "100", "W", 1}, {"D1", "200", "M", 1, "F", "x", 2}, {"D2", "100", "W", 5}});
  // A full check opens and drops its own error table; otherwise the caller provides it.
  for (bool full : {true, false}) {
    SCOPED_TRACE(full ? "full" : "not full");
    ASSERT_TRUE(fk::OPENPACZ());
    if (!full) {
      ASSERT_TRUE(fk::open_bldek());
    }
    // Record 1 belongs to D1, which is balanced, so the check passes. Record 3 is D2's lone 5.00
    // debit, so it fails. In both cases PACZKA must stay on the same record, and no DEKR area may
    // be left open.
    for (uint32_t recno : {1u, 3u}) {
      ASSERT_TRUE(fk::area_of("PACZKA")->go_to(recno).is_ok());
      EXPECT_EQ(fk::POPRD(false, full, false), recno == 1);
      dbf::WorkArea* p = fk::area_of("PACZKA");
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->recno(), recno);
      EXPECT_EQ(fk::area_of("DEKR"), nullptr);
    }
    if (!full) fk::drop_bldek();
    tables::DBCLOSEANY();
  }
}

TEST_F(DocumentChecks, VerdictAndErrorReportAsPrinted) {
  // With MEMFAK true, D1's settlement account without an identifier gets its own error row.
  fk::set_var("MEMFAK", Value(true));
  package({{"D1", "20101", "W", 12.5, "", "zakup", 1},
           {"D1", "100", "M", 10, "F1", "", 2},
           {"D2", "100", "W", 1},
           {"D2", "200", "M", 1, "F", "x", 2}});
  // A correct document: "Dowód poprawny.", no BLDEK left.
  ASSERT_TRUE(fk::OPENPACZ());
  // Record 3 starts D2, which is balanced and has both an identifier and a text.
  ASSERT_TRUE(fk::area_of("PACZKA")->go_to(3).is_ok());
  EXPECT_TRUE(fk::POPRD(true, true, false));
  EXPECT_EQ(alerts_.back(), "Dowód poprawny.");
  EXPECT_FALSE(std::filesystem::exists(fk::bldek_path()));

  // The wrong one: its rows in key order (the document's balance row has
  // item 0), printed by DR_ROCZ.
  rpt::current_printer().items()[0] = Value("BLD.PRN");
  ASSERT_TRUE(fk::open_bldek());
  ASSERT_TRUE(fk::OPENPACZ(Value(), "DEKR"));
  // D1 posts 12.50 debit against 10.00 credit, giving the balance row. Its item 1 has no
  // identifier and its item 2 has an empty text, giving two more rows.
  EXPECT_FALSE(fk::KTR_POZYCJI(false, false, "D1"));
  // The report is 95 wide: "Nie" to the question whether to cut it into
  // strips for narrower paper.
  backend_->key(con::K_RIGHT);
  backend_->key(con::K_ENTER);
  fk::DR_ROCZ();
  fk::drop_bldek();
  std::ifstream in(host("BLD.PRN"), std::ios::binary);
  const std::string printed(std::istreambuf_iterator<char>(in), {});
  // One printed row: columns 11, 16, 16 and 49 wide, converted to CP852, with CRLF at the end.
  auto line = [](std::vector<std::string> cols) {
    return xb::padr(xb::pl(cols[0]), 11) + " " + xb::padl(xb::pl(cols[1]), 16) + " " + xb::padl(xb::pl(cols[2]), 16) +
           " " + xb::padr(xb::pl(cols[3]), 49) + "\r\n";
  };
  // The amounts are printed trimmed, then padded to the 16-wide columns by line.
  const std::string wn(xb::alltrim(fk::K2ST(12.5))), ma(xb::alltrim(fk::K2ST(10))), zero(xb::alltrim(fk::K2ST(0)));
  // The page heading is as wide as the widest line (the 95 dashes).
  std::string heading = line({"NR POZ.", "WARTOŚĆ WN", "WARTOŚĆ MA", "OPIS BŁĘDU"});
  // The CRLF is stripped, the heading is padded to the 95 columns of the dash line, and the CRLF
  // is added back.
  heading = xb::padr(heading.substr(0, heading.size() - 2), 95) + "\r\n";
  const std::string expected = heading + std::string(95, '-') +
                               "\r\n" + xb::pl("dowód nr:") + xb::padr("D1", 10) + " dziennik:DZ   data dowodu:" + xb::dtoc(xb::make_date(2024, 3, 15)) + "\r\n" +
                               line({"", wn, ma, "Niezbilansowany dowód"}) +
                               line({"     1/1   ", zero, zero, "Niewypełnione pole \"identyfikator rozr.\""}) +
                               line({"     2/1   ", zero, zero, "Puste pole Treść."});
  EXPECT_NE(printed.find(expected), std::string::npos) << xb::cp852_to_utf8(printed) << "\nEXPECTED\n" << xb::cp852_to_utf8(expected);
  tables::DBCLOSEANY();
}

}  // namespace
}  // namespace fk_test
