// The demo books generator's write rate, in one run beside the same
// turnover records inserted into SQLite and the same bytes written as a
// plain file:
//   generator  fkbooks::generate for M postings (the current year; the
//              archived year without postings): every table through the
//              table engine, the catalogue's indexes built in bulk, each
//              table committed;
//   SQLite     the same 2M turnover records (same postings, same texts) in
//              one transaction into a table of the turnover columns, then
//              the three indexes of the monthly turnovers, committed;
//   plain      the bytes of the two turnover table files written with
//              buffered 64 KiB writes and synced.
// Then the generator's consistency check over the books (it must find
// nothing) and the peak memory.
// Usage: fkbooks_bench [postings] [folder]   (default 1,000,000)
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "common/bench_util.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "tables/areas.h"
#include "tools/fkbooks/books.h"
#include "tools/fkbooks/model.h"
#include "xbase/cp852.h"

namespace {

using bench::Clock;
using bench::since;
using bench::sq;

// Both the generator options and the SQLite replay use these values, so both build the same year.
constexpr int kYear = 2026, kMonth = 6;

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The turnover records of the same postings into SQLite.
double sqlite_insert(uint64_t postings, uint32_t accounts, const std::string& path) {
  // The old database is removed before the clock starts. The timing covers opening, inserts, index
  // builds and the commit.
  std::filesystem::remove(path);
  auto t = Clock::now();
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sq(db,
     "CREATE TABLE obroty(faktura TEXT, dostawa TEXT, konto TEXT, mm TEXT, "
     "nrdow TEXT, str TEXT, trans TEXT,"
     " tresc TEXT, wartosc INTEGER, data_k TEXT, nr_uzytk TEXT, nr_poz "
     "INTEGER, kol_poz INTEGER, data_dow TEXT,"
     " dziennik TEXT, lp TEXT, data_op TEXT, kontop TEXT, dat_zmiana TEXT)");
  sq(db, "BEGIN");
  sqlite3_stmt* st = nullptr;
  // The nineteen columns take 16 placeholders; dostawa and trans get '' and nr_uzytk gets ' 1'.
  // Placeholders 14 and 16 (data_op, dat_zmiana) repeat the document date and the posting date.
  sqlite3_prepare_v2(db, "INSERT INTO obroty VALUES(?,'',?,?,?,?,'',?,?,?,' 1',?,?,?,?,?,?,?,?)", -1, &st, nullptr);
  fkbooks::Chart chart(accounts);
  fkbooks::YearPlan plan;
  plan.year = kYear;
  plan.last_month = plan.open_month = kMonth;
  plan.postings = postings;
  plan.seed = 1;
  // layout() runs once the year, months, posting count and seed are set, and before any posting is
  // drawn from the plan.
  plan.layout();
  const fkbooks::Permutation perm(postings, fkbooks::mix(1, uint64_t(kYear), 133));
  // Gives "YYYYMMDD" using calendar_month(m); day 5 of a month ends in "05".
  auto date = [](int m, int d) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d%02d%02d", kYear, fkbooks::calendar_month(m), d);
    return std::string(b);
  };
  for (uint64_t j = 0; j < postings; ++j) {
    const fkbooks::Posting p = fkbooks::posting(plan, chart, perm(j));
    const std::string text =
        xb::pl(fkbooks::templates()[size_t(p.tmpl)].text) + (p.invoice.empty() ? "" : " " + p.invoice);
    const std::string doc = fkbooks::document_number(p.journal, p.month, p.doc), dk = date(p.month, p.day_k),
                      dd = date(p.month, p.day_dow);
    char mm[4], lp[8];
    std::snprintf(mm, sizeof mm, "%02d", p.month);
    // lp is right-aligned in six characters, so 42 becomes "    42".
    std::snprintf(lp, sizeof lp, "%6u", p.lp);
    // Each posting gives two records. Side 0 books the debit account with str "W" and the credit
    // account as kontop; side 1 swaps the accounts and uses "M". kol_poz is side + 1.
    for (int side = 0; side < 2; ++side) {
      const std::string& konto = chart.code(side ? p.credit : p.debit);
      const std::string& kontop = chart.code(side ? p.debit : p.credit);
      sqlite3_bind_text(st, 1, p.invoice.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, konto.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 3, mm, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 4, doc.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 5, side ? "M" : "W", -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 6, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(st, 7, p.cents);
      sqlite3_bind_text(st, 8, dk.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 9, p.item);
      sqlite3_bind_int(st, 10, side + 1);
      sqlite3_bind_text(st, 11, dd.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 12, fkbooks::journals()[size_t(p.journal)].code, -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 13, lp, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 14, dd.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 15, kontop.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 16, dk.c_str(), -1, SQLITE_TRANSIENT);
      // Any failed insert ends the run, so the timing never covers a partial load.
      if (sqlite3_step(st) != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite insert: %s\n", sqlite3_errmsg(db));
        std::exit(1);
      }
      sqlite3_reset(st);
    }
  }
  sqlite3_finalize(st);
  // The indexes are built before COMMIT, so the one commit writes the table and all three indexes.
  sq(db, "CREATE INDEX i1 ON obroty(konto, mm, data_k, dziennik, lp)");
  sq(db, "CREATE INDEX i2 ON obroty(mm, nrdow, nr_poz, kol_poz)");
  sq(db, "CREATE INDEX i3 ON obroty(mm, dziennik, lp, kol_poz)");
  sq(db, "COMMIT");
  sqlite3_close(db);
  return since(t);
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t postings = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  // Without a folder argument, the bench owns its folder and removes it at the end.
  const bool own_dir = argc <= 2;
  const std::string dir = bench::work_dir(argc, argv, "fkbooks_bench");
  // The headless console is made active before prepare_engine and reset to null before exit.
  con::Console console(std::make_unique<con::HeadlessBackend>());
  con::set_active_console(&console);
  fkbooks::prepare_engine();

  fkbooks::Options o;
  o.folders = {dir + "/FK/", dir + "/FK/BAZA/", dir + "/FK/ARCH/"};
  // Uses one account per 50 postings, with at least 200. For example, 1,000,000 postings give
  // 20,000 accounts and 5,000 postings give 200.
  o.accounts = uint32_t(std::max<uint64_t>(200, postings / 50));
  o.postings = postings;
  o.archive_postings = 0;
  o.year = kYear;
  o.month = kMonth;
  fkbooks::Summary summary;
  std::string error;
  auto t = Clock::now();
  if (!fkbooks::generate(o, &summary, &error)) {
    std::fprintf(stderr, "generate: %s\n", error.c_str());
    return 1;
  }
  const double engine = since(t);
  // Peak memory is read right after generating, before the plain and SQLite steps can raise it.
  const long rss_generate = bench::peak_rss_mb();

  // Both turnover tables are concatenated into one buffer, so the plain write covers the same
  // bytes the generator wrote for them.
  const std::string turnovers = read_all(o.folders.ledger + "OBRROCZ.DBF") + read_all(o.folders.ledger + "OBRMC.DBF");
  const double plain = bench::plain_write(turnovers, dir + "/plain.bin", true);
  std::filesystem::remove(dir + "/plain.bin");
  const double sqlite = sqlite_insert(postings, o.accounts, dir + "/obroty.sqlite");
  std::filesystem::remove(dir + "/obroty.sqlite");

  t = Clock::now();
  std::vector<fkbooks::Finding> findings;
  // The check has its own timing and reuses error for its message.
  const bool checked = fkbooks::check_books(o.folders, &findings, &error);
  const double check = since(t);

  std::printf(
      "fkbooks: %llu postings, %u accounts, %llu records written (all "
      "tables, both years)\n",
      static_cast<unsigned long long>(postings), o.accounts, static_cast<unsigned long long>(summary.records));
  std::printf("%-44s %9s %14s\n", "step", "seconds", "records/s");
  // The generator's rate counts records in every table it wrote. The other two rates count 2 *
  // postings, two turnover records per posting.
  std::printf("%-44s %9.2f %14.0f\n", "generator (tables, indexes, commits)", engine, summary.records / engine);
  std::printf("%-44s %9.2f %14.0f\n", "SQLite: 2M turnover records + 3 indexes", sqlite, 2.0 * postings / sqlite);
  std::printf("%-44s %9.2f %14.0f\n", "plain write of the turnover table bytes", plain, 2.0 * postings / plain);
  std::printf("generator / SQLite %.2fx, generator / plain write %.2fx\n", engine / sqlite, engine / plain);
  std::printf("peak memory after generating: %ld MiB\n", rss_generate);
  // The timings are still printed when the check fails, and the run then returns 1.
  if (!checked) {
    std::printf("consistency check failed: %s\n", error.c_str());
    return 1;
  }
  std::printf("consistency check: %zu findings, %.2f s\n", findings.size(), check);
  tables::close_work_areas();
  con::set_active_console(nullptr);
  if (own_dir) std::filesystem::remove_all(dir);
  // Any finding from the consistency check makes the exit status 1.
  return findings.empty() ? 0 : 1;
}
