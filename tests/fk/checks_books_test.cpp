// The checks on the demo generator's books: on books with every seeded
// fault each check reports exactly what the generator lists for it, and on
// clean books nothing.  The findings are put in the generator's words
// (tools/fkbooks/texts.h) from what each check answers.
#include <algorithm>
#include <filesystem>
#include <functional>

#include "dbf/work_area.h"
#include "fk/accounts/account_kinds.h"
#include "fk/accounts/account_structure.h"
#include "fk/data/balances.h"
#include "fk/checks/checks.h"
#include "fk/checks/checks_dup.h"
#include "fk/checks/checks_merge.h"
#include "fk/checks/checks_sums.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_vars.h"
#include "fk/maintenance/journal_register.h"
#include "fk/maintenance/maintenance.h"
#include "fk/settings/parameters.h"
#include "fk_fixture.h"
#include "tables/table_open.h"
#include "tools/fkbooks/books.h"
#include "tools/fkbooks/texts.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace fk_test {
namespace {

using fkbooks::Finding;
using xb::Value;

// Rounds to two decimals half away from zero and takes the units, so 12.345 becomes 1235 cents.
int64_t cents(const xb::Amount& a) { return int64_t(a.rescaled_half_away(2).units()); }

// These are the only check names run_checks reports, and of_checks drops the generator's findings
// for any other check.
const char* const kChecks[] = {"K_STR1", "K_STR2", "K_STR3", "K_SP2", "DUPKSO", "K_SP3"};

class BooksChecks : public FkTablesTest {
 protected:
  void SetUp() override {
    FkTablesTest::SetUp();
    fk::register_account_kinds();
    fk::register_balances();
    fk::register_checks();
    // The tool's start-up sets this flag before any check runs, and the fixture does the same.
    xb::settings().deleted = true;  // as the tool's start-up sets it
  }

  // Writes the books (2026, open month 06) into the data folder, the
  // archived year under \ARCH\, and loads the year's widths.
  std::vector<fkbooks::Expected> books(std::vector<std::string> faults, uint32_t accounts = 150,
                                       uint64_t postings = 3000) {
    fkbooks::Options o;
    o.folders = {root_ + "/DANE/", root_ + "/DANE/", root_ + "/ARCH/"};
    o.accounts = accounts;
    o.postings = postings;
    o.archive_postings = 100;
    o.faults = std::move(faults);
    fkbooks::Summary summary;
    std::string error;
    EXPECT_TRUE(fkbooks::generate(o, &summary, &error)) << error;
    // The tables LOAD_DL_X leaves open are closed next, so each check opens its own tables afresh.
    EXPECT_TRUE(fk::LOAD_DL_X(Value(), Value(kData)));
    tables::DBCLOSEANY();
    fk::set_var("FKARCHIWUM", Value(false));
    // Matches the generated year 2026 with open month 06, as the comment above books() says.
    fk::set_var("MEMMC", Value("202601"));
    fk::set_var("MEMMM", Value("06"));
    return summary.expected;
  }

  // Runs the six checks one after another. Each opens its tables and closes them all before the
  // next. Any verdict other than the passing text becomes a finding, and the list is sorted so it
  // compares with of_checks regardless of order.
  std::vector<Finding> run_checks() {
    std::vector<Finding> out;
    fk::ChartKinds chart;
    EXPECT_TRUE(chart.load());
    namespace c = fk::checks;
    EXPECT_TRUE(fk::OPENKSO());
    c::CardSums card;
    // The 6 passed here is the same month as MEMMM "06".
    EXPECT_TRUE(c::card_sums(*fk::kso_area(), chart, 6, &card).status.is_ok());
    // The card verdict text is kept word for word as the K_STR1 finding.
    if (c::card_verdict(card) != xb::pl("Sumy w KSO są POPRAWNE.")) out.push_back({"K_STR1", c::card_verdict(card)});
    tables::DBCLOSEANY();

    EXPECT_TRUE(fk::OPENOM());
    c::SideSums open;
    EXPECT_TRUE(c::turnover_sums(*fk::area_of("OBRMC"), chart, &open).status.is_ok());
    if (c::turnover_verdict(open) != "OBROTY POPRAWNE.") out.push_back({"K_STR2", c::turnover_verdict(open)});
    tables::DBCLOSEANY();

    EXPECT_TRUE(fk::OPENOR());
    c::YearSums year;
    EXPECT_TRUE(c::year_sums(*fk::area_of("OBRROCZ"), chart, &year).status.is_ok());
    EXPECT_EQ(year.bad_record, 0u);
    for (int m = 1; m <= c::kYearMonths; ++m) {
      const c::SideSums& s = year.month[size_t(m - 1)];
      // Sides are compared in whole cents, so only a difference of at least a rounded cent counts.
      // The finding carries MA minus WN for that month.
      if (cents(s.ma) != cents(s.wn)) out.push_back({"K_STR3", fkbooks::texts::kstr3_month(m, cents(s.ma - s.wn))});
    }
    tables::DBCLOSEANY();

    EXPECT_TRUE(fk::OPENKSO() && fk::OPENOR() && fk::OPENOM());
    c::MergeResult merged =
        c::merge_card_turnovers(*fk::kso_area(), *fk::area_of("OBRROCZ"), *fk::area_of("OBRMC"), "06");
    EXPECT_TRUE(merged.status.is_ok());
    // A row named with one of the two marker names means a missing card or missing turnovers. Any
    // other row is a card that differs from its turnovers.
    for (const c::MergeRow& r : merged.rows)
      out.push_back({"K_SP2", r.nazwa == c::no_card_name()        ? fkbooks::texts::ksp2_no_card(r.konto)
                              : r.nazwa == c::no_turnovers_name() ? fkbooks::texts::ksp2_no_turnovers(r.konto)
                                                                  : fkbooks::texts::ksp2_differs(r.konto)});
    tables::DBCLOSEANY();

    EXPECT_TRUE(fk::OPENKSO());
    std::vector<c::Duplicate> dups;
    EXPECT_TRUE(c::find_duplicates(*fk::kso_area(), &dups).status.is_ok());
    // Each duplicate is reported with its account and record number.
    for (const c::Duplicate& d : dups) out.push_back({"DUPKSO", fkbooks::texts::dupkso(d.konto, d.recno)});
    tables::DBCLOSEANY();

    // The journal check; a journal missing from the register is reported
    // once, the generator lists each of its months with turnovers.
    fk::JournalCheck journal;
    EXPECT_TRUE(fk::check_journal_register(fk::year_folder("01_BA1"), &journal, 0, 0, false));
    // Only register rows with a nonzero difference become findings.
    for (const fk::JournalCheckRow& r : journal.rows)
      if (!r.difference().is_zero())
        out.push_back({"K_SP3", fkbooks::texts::ksp3_difference(r.journal, r.month, r.debit, cents(r.difference()))});
    fk::JournalSums sums;
    // Both turnover tables are summed into one map for months 1 to 6. It supplies the entries
    // listed for a journal missing from the register.
    for (const char* table : {"OBRROCZ.DBF", "OBRMC.DBF"}) {
      std::unique_ptr<dbf::Table> t;
      EXPECT_TRUE(dbf::Table::open(host(table), dbf::OpenMode{false, true}, &t).is_ok());
      std::vector<std::string> ignored;
      EXPECT_TRUE(fk::sum_turnovers(*t, 1, 6, false, &sums, &ignored).is_ok());
    }
    for (const std::string& m : journal.messages) {
      // "Brak dziennika " is 15 characters, so the journal code is the 3 characters after it. The
      // next line checks the whole message, so a wrong offset fails there.
      const std::string code = m.substr(15, 3);
      EXPECT_EQ(m, "Brak dziennika " + code + " w zbiorze RDZIEN");
      // One finding for each summed entry whose key holds that journal code.
      for (const auto& [key, s] : sums)
        if (key.first == code) out.push_back({"K_SP3", fkbooks::texts::ksp3_no_journal(code, key.second)});
    }
    tables::DBCLOSEANY();
    std::sort(out.begin(), out.end());
    return out;
  }

  // Keeps the generator's expected findings for the checks in kChecks and sorts them the way
  // run_checks does.
  static std::vector<Finding> of_checks(const std::vector<fkbooks::Expected>& expected) {
    std::vector<Finding> out;
    for (const fkbooks::Expected& e : expected)
      if (std::find_if(std::begin(kChecks), std::end(kChecks),
                       [&](const char* c) { return e.finding.check == c; }) != std::end(kChecks))
        out.push_back(e.finding);
    std::sort(out.begin(), out.end());
    return out;
  }

  static std::string show(const std::vector<Finding>& list) {
    std::string s;
    // One line per finding with its text turned from CP852 into UTF-8. Comparing these strings
    // shows both missing and extra findings in the failure output.
    for (const Finding& f : list) s += f.check + " " + xb::cp852_to_utf8(f.text) + "\n";
    return s;
  }
};

TEST_F(BooksChecks, CleanBooksGiveNoFinding) {
  books({});
  EXPECT_EQ(show(run_checks()), "");
}

TEST_F(BooksChecks, EverySeededFaultIsReportedByItsCheckAndNothingElse) {
  std::vector<std::string> faults;
  // Every fault of the catalogue is seeded into the same books.
  for (const fkbooks::FaultInfo& f : fkbooks::fault_catalogue()) faults.push_back(f.name);
  const std::vector<Finding> expected = of_checks(books(faults));
  // Stops here if nothing is expected, so the comparison below cannot pass on two empty lists.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(show(run_checks()), show(expected));
}

// Tables of many read blocks, summed on several threads at once.
TEST_F(BooksChecks, SeededFaultsOnBooksReadInManyBlocks) {
  std::vector<std::string> faults;
  for (const fkbooks::FaultInfo& f : fkbooks::fault_catalogue()) faults.push_back(f.name);
  // 3000 accounts and 40000 postings, against the defaults of 150 and 3000.
  const std::vector<Finding> expected = of_checks(books(faults, 3000, 40000));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(show(run_checks()), show(expected));
}

// The chart's structures follow the split of the module settings, so the
// accounts of the books are shown in levels.
TEST_F(BooksChecks, ChartShowsTheAccountsInLevels) {
  books({});
  fk::register_account_structure();
  // Patterns remembered from earlier use are dropped, so K2S works from the books' own settings
  // loaded next.
  fk::forget_chart_patterns();
  ASSERT_TRUE(fk::FKVARLOAD(root_ + "/DANE/fkmem.mem", "mem*"));
  ASSERT_TRUE(fk::OPENDEFP());
  // The split at 3 and 5 turns "10001023" into "100-01-023".
  EXPECT_EQ(std::string(xb::rtrim(fk::K2S("10001023"))), "100-01-023");
  // A synthetic alone stays undashed.
  EXPECT_EQ(std::string(xb::rtrim(fk::K2S("100"))), "100");
  tables::DBCLOSEANY();
}

// Fresh books hold every table the index rebuild of "all tables" opens:
// it runs through without a question and without a failure.
TEST_F(BooksChecks, IndexingEveryTableOfFreshBooksAsksNothing) {
  books({});
  fk::register_maintenance();
  alerts_.clear();
  struct Step {
    const char* name;
    std::function<bool()> run;
  };
  const Step steps[] = {
      {"KSO", [] { return fk::INI1("I"); }},         {"ROZLICZ", [] { return fk::INI6("I"); }},
      {"OBRROCZ", [] { return fk::INI5("I"); }},     {"OBRMC", [] { return fk::INI4("I"); }},
      {"KOSZTY", [] { return fk::INI3("I"); }},      {"KONTAP", [] { return fk::INI7("I"); }},
      {"DEFPLK", [] { return fk::INI8("I"); }},      {"SLOWNIKI", [] { return fk::INI9("I", 1); }},
      {"SLOWDEF", [] { return fk::INI9("I", 2); }},  {"SLOWSPEC", [] { return fk::INI9("I", 3); }},
      {"RDZIENN", [] { return fk::INI11("I"); }},    {"PPK", [] { return fk::INI12("I"); }},
      {"PLANB", [] { return fk::INI13("I"); }},
  };
  for (const Step& st : steps) {
    EXPECT_TRUE(st.run()) << st.name;
    // Each rebuild starts with no tables open.
    tables::DBCLOSEANY();
  }
  // gtest evaluates the streamed message only on failure, so front() is read only when alerts_ is
  // not empty.
  EXPECT_TRUE(alerts_.empty()) << alerts_.front();
  // These tables and the PLANB index must exist in the data folder once the rebuild has run.
  for (const char* f : {"SLOWNIKI.DBF", "SLOWDEF.DBF", "SLOWSPEC.DBF", "PPK.DBF", "PLANB.DBF", "PLANB.NTX"})
    EXPECT_TRUE(std::filesystem::exists(root_ + "/DANE/" + f)) << f;
}

}  // namespace
}  // namespace fk_test
