// The demo books: written books pass the generator's consistency check and
// open through the catalogue without a change; every named fault is found by
// the check named for it, and the check reports exactly the listed
// findings; the output is fixed by the seed, shuffled and ~1 % deleted.
#include "tools/fkbooks/books.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "tables/fk_dictionary.h"
#include "tables/table_fixture.h"
#include "tables/table_open.h"

namespace {

using fkbooks::Finding;

class Books : public tables_test::TablesTest {
 protected:
  fkbooks::Options options(uint64_t postings, uint32_t accounts) const {
    fkbooks::Options o;
    o.folders = {root_ + "/DANE/", root_ + "/DANE/BAZA/", root_ + "/DANE/ARCH/"};
    o.accounts = accounts;
    o.postings = postings;
    o.archive_postings = 200;
    o.year = 2026;
    o.month = 6;
    return o;
  }
  std::vector<Finding> check(const fkbooks::Options& o) {
    std::vector<Finding> findings;
    std::string error;
    EXPECT_TRUE(fkbooks::check_books(o.folders, &findings, &error)) << error;
    return findings;
  }
  static std::string show(const std::vector<Finding>& list) {
    std::string s;
    for (const Finding& f : list) s += f.check + " " + xb::cp852_to_utf8(f.text) + "\n";
    return s;
  }
  static std::string bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(Books, SoundBooksPassTheCheckAndOpenThroughTheCatalogueUnchanged) {
  fkbooks::Options o = options(1000, 120);
  o.archive_postings = 500;
  std::string error;
  ASSERT_TRUE(fkbooks::generate(o, nullptr, &error)) << error;
  EXPECT_EQ(show(check(o)), "");

  // The open routine finds the structures and index keys it expects: no
  // table or index file is written anew.
  for (int n : {117, 122, 130, 131, 133, 134, 138}) {
    SCOPED_TRACE(n);
    tables::TableDesc d = *tables::BO_FINANSE(n);
    std::vector<std::string> files = {"BAZA/" + d.file};
    for (const tables::IndexEntry& e : d.indexes) files.push_back("BAZA/" + e.file);
    std::vector<std::string> before;
    for (const std::string& f : files) before.push_back(inode(f));
    ASSERT_TRUE(tables::ZEVAOPEN(n, {}, "", nullptr, "\\DANE\\BAZA\\"));
    EXPECT_EQ(area(n).order_count(), int(d.indexes.size()));
    tables::ZEVACLOSE(n);
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(inode(files[i]), before[i]) << files[i];
  }
  // The template satisfies the catalogue's fields: opened as it is.
  const std::string tmpl = inode("FKWZOR.DBF");
  ASSERT_TRUE(tables::ZEVAOPEN(125, {}, "", nullptr, "\\DANE\\"));
  tables::ZEVACLOSE(125);
  EXPECT_EQ(inode("FKWZOR.DBF"), tmpl);
  EXPECT_TRUE(alerts_.empty()) << alerts_[0];
  // The template and both parameter files of both years.
  for (const char* f : {"FKWZOR.DBF", "fkmem.mem", "fkmem2.mem", "ARCH/202501/FKWZOR.DBF", "ARCH/202501/fkmem.mem",
                        "ARCH/202501/fkmem2.mem", "ARCH/202501/KSO.DBF", "ARCH/202501/OBRROCZ3.NTX"})
    EXPECT_TRUE(exists(f)) << f;
  // The register of accounts a posting creates is there, empty, and opens
  // as it is: a package can be posted on the demo books.
  for (const char* ledger : {"BAZA/", "ARCH/202501/"}) EXPECT_TRUE(exists(std::string(ledger) + "NOWEKONT.DBF")) << ledger;
  const std::string register_file = inode("BAZA/NOWEKONT.DBF");
  ASSERT_TRUE(tables::ZEVAOPEN(132, {}, "", nullptr, "\\DANE\\BAZA\\"));
  EXPECT_EQ(area(132).reccount(), 0u);
  tables::ZEVACLOSE(132);
  EXPECT_EQ(inode("BAZA/NOWEKONT.DBF"), register_file);
}

TEST_F(Books, EveryFaultIsFoundByItsCheckAndTheCheckReportsExactlyTheList) {
  fkbooks::Options o = options(1500, 150);
  for (const fkbooks::FaultInfo& f : fkbooks::fault_catalogue()) o.faults.push_back(f.name);
  fkbooks::Summary summary;
  std::string error;
  ASSERT_TRUE(fkbooks::generate(o, &summary, &error)) << error;

  std::vector<Finding> listed;
  for (const fkbooks::Expected& e : summary.expected) listed.push_back(e.finding);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(show(check(o)), show(listed));

  for (const fkbooks::FaultInfo& f : fkbooks::fault_catalogue()) {
    bool found = false;
    for (const fkbooks::Expected& e : summary.expected)
      found = found || (e.finding.check == f.check && e.fault.find(f.name) != std::string::npos);
    EXPECT_TRUE(found) << f.name << " is not listed for " << f.check;
  }
  const std::string list = fkbooks::expected_list(summary.expected);
  EXPECT_NE(list.find("DUPKSO:\n  Duplikat; konto:02001001"), std::string::npos) << list;
  EXPECT_NE(list.find("K_STR2:\n  OBROTY NIEPOPRAWNE-SALDO JEST RÓŻNE OD ZERA!   [OBRMC]"), std::string::npos) << list;
}

// The per-posting checks sort the records in bounded memory, and every
// table is read on several threads: split into many parts kept in scratch
// files or in memory and checked part by part, on one thread or many, the findings (and
// the sums they print) are the same as sorted at once on one thread; so
// they are with the turnovers summed only for the accounts they land on.
TEST_F(Books, PostingsSortedInRunsGiveTheSameFindings) {
  // Enough postings for the annual table to be read in several blocks.
  fkbooks::Options o = options(12000, 300);
  for (const fkbooks::FaultInfo& f : fkbooks::fault_catalogue()) o.faults.push_back(f.name);
  std::string error;
  ASSERT_TRUE(fkbooks::generate(o, nullptr, &error)) << error;
  fkbooks::check_threads(1);
  const std::string at_once = show(check(o));
  EXPECT_NE(at_once.find("\nPOSTING "), std::string::npos) << at_once;
  EXPECT_NE(at_once.find("\nPRZ_DZ "), std::string::npos) << at_once;
  EXPECT_NE(at_once.find("\nNALKSO "), std::string::npos) << at_once;
  struct Case {
    size_t lines;
    unsigned threads;
    size_t part = 0;  // lines of a part kept in memory
  };
  for (const Case c : {Case{0, 8}, Case{2, 1}, Case{7, 3}, Case{100, 8}, Case{3000, 2}, Case{0, 1, 2},
                       Case{0, 3, 700}, Case{100000, 8, 5000}}) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.threads << " threads, parts of " << c.part);
    fkbooks::check_sort_lines(c.lines);
    fkbooks::check_threads(c.threads);
    fkbooks::check_part_lines(c.part);
    EXPECT_EQ(show(check(o)), at_once);
  }
  fkbooks::check_sort_lines(0);
  fkbooks::check_part_lines(0);
  fkbooks::check_threads(0);
  // The turnovers summed only where they land, or for every account.
  for (int way : {1, 2}) {
    SCOPED_TRACE(way);
    fkbooks::check_sums_kept(way);
    EXPECT_EQ(show(check(o)), at_once);
  }
  fkbooks::check_sums_kept(0);
}

TEST_F(Books, OneFaultAloneGivesOnlyItsOwnFindings) {
  struct Case {
    const char* fault;
    std::set<std::string> checks;
  };
  const Case cases[] = {
      {"BO", {"K_STR1", "BO"}},
      {"DUPLIKAT", {"DUPKSO"}},
      {"OBRMC", {"K_STR2", "POSTING", "NALKSO"}},
      {"NUMERACJA", {"PRZ_DZ"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    fkbooks::Options o = options(800, 80);
    o.faults = {c.fault};
    fkbooks::Summary summary;
    std::string error;
    ASSERT_TRUE(fkbooks::generate(o, &summary, &error)) << error;
    std::set<std::string> checks;
    for (const Finding& f : check(o)) checks.insert(f.check);
    EXPECT_EQ(checks, c.checks);
  }
}

TEST_F(Books, FixedBySeedShuffledWithDeletedRecords) {
  fkbooks::Options a = options(1200, 60);
  std::string error;
  ASSERT_TRUE(fkbooks::generate(a, nullptr, &error)) << error;
  const std::string first = bytes(host("BAZA/OBRROCZ.DBF"));
  ASSERT_TRUE(fkbooks::generate(a, nullptr, &error)) << error;
  EXPECT_EQ(bytes(host("BAZA/OBRROCZ.DBF")), first);
  a.seed = 2;
  ASSERT_TRUE(fkbooks::generate(a, nullptr, &error)) << error;
  EXPECT_NE(bytes(host("BAZA/OBRROCZ.DBF")), first);

  // Deleted records about 1 %, months out of order in the file.
  std::unique_ptr<dbf::Table> t;
  ASSERT_TRUE(dbf::Table::open(host("BAZA/OBRROCZ.DBF"), dbf::OpenMode{false, true}, &t).is_ok());
  const int mm = t->field_pos("MM");
  uint32_t deleted = 0, descents = 0;
  std::string last;
  for (uint32_t n = 1; n <= t->record_count(); ++n) {
    const char* rec = nullptr;
    ASSERT_TRUE(t->view_record(n, &rec).is_ok());
    if (rec[0] == '*') {
      ++deleted;
      continue;
    }
    std::string m(rec + t->fields()[size_t(mm)].offset, 2);
    if (m < last) ++descents;
    last = m;
  }
  EXPECT_GT(deleted, t->record_count() / 400);
  EXPECT_LT(deleted, t->record_count() / 40);
  EXPECT_GT(descents, t->record_count() / 10);
}

TEST_F(Books, RefusesWhatItCannotWrite) {
  fkbooks::Options o = options(100, 50);
  std::string error;
  o.faults = {"NIEZNANY"};
  EXPECT_FALSE(fkbooks::generate(o, nullptr, &error));
  EXPECT_EQ(error, "unknown fault NIEZNANY");
  o.faults = {"OBRROCZ"};
  o.month = 1;  // no closed month
  EXPECT_FALSE(fkbooks::generate(o, nullptr, &error));
  o.month = 13;
  o.faults.clear();
  EXPECT_FALSE(fkbooks::generate(o, nullptr, &error));
  std::vector<Finding> findings;
  o.folders.ledger = root_ + "/BRAK/";
  EXPECT_FALSE(fkbooks::check_books(o.folders, &findings, &error));
}

// A million postings (about two and a half million records with the
// archived year): run with ZV_LONG_TESTS=1; the benchmark bench/fk runs the
// same check after its timed runs.
TEST_F(Books, MillionPostingsPassTheCheck) {
  if (!std::getenv("ZV_LONG_TESTS")) GTEST_SKIP() << "long test: set ZV_LONG_TESTS=1";
  fkbooks::Options o = options(1000000, 20000);
  o.archive_postings = -1;
  std::string error;
  ASSERT_TRUE(fkbooks::generate(o, nullptr, &error)) << error;
  EXPECT_EQ(show(check(o)), "");
}

}  // namespace
