// The consistency checks on the demo generator's books, in one run beside a
// plain sequential read of the files each check reads and the same answer
// from SQLite (the tables loaded beforehand, not timed):
//   K_STR1   card_sums over KSO             / SUM of the card's columns
//   K_STR2   turnover_sums over OBRMC        / SUM ... GROUP BY str
//   K_STR3   year_sums over OBRROCZ          / SUM ... GROUP BY mm, str
//   K_SP2    the card/turnover merge         / join of per-account sums
//   K_SP3    the register check (mode 5)     / SUM ... GROUP BY journal, month
//                                              joined with the register
//   DUPKSO   find_duplicates over KSO        / GROUP BY konto HAVING count > 1
//   DUPKSO   the "IPX" open (six indexes built)  / CREATE INDEX x6
//            and the whole check, held to a flushed copy of KSO plus the bulk
//            builds of its indexes instead of a plain read
// Each figure is the best of three runs; the goal is 3x the plain read.
// Usage: checks_bench [postings] [accounts] [folder]
//        (default 1,000,000 postings, 100,000 accounts)
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/bench_util.h"
#include "common/fk_books.h"
#include "dbf/table.h"
#include "dbf/work_area.h"
#include "fk/accounts/account_kinds.h"
#include "fk/data/balances.h"
#include "fk/checks/checks_dup.h"
#include "fk/checks/checks_merge.h"
#include "fk/checks/checks_scan.h"
#include "fk/checks/checks_sums.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "fk/maintenance/journal_register.h"
#include "tables/table_open.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace {

using bench::best;
using bench::fail;
using bench::sq;
using xb::Value;
namespace fs = std::filesystem;

void load_sqlite(sqlite3* db, const std::string& ledger) {
  sq(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  sq(db, "CREATE TABLE obrrocz(konto TEXT, mm TEXT, str TEXT, wartosc INTEGER, dziennik TEXT)");
  sq(db, "CREATE TABLE obrmc(konto TEXT, mm TEXT, str TEXT, wartosc INTEGER, dziennik TEXT)");
  std::string cols = "konto TEXT, bown INTEGER, boma INTEGER";
  for (int m = 1; m <= 13; ++m) cols += ", wn" + std::to_string(m) + " INTEGER, ma" + std::to_string(m) + " INTEGER";
  sq(db, ("CREATE TABLE kso(" + cols + ", nazwa TEXT, pozabilans TEXT)").c_str());
  sq(db, "CREATE TABLE rdz(dziennik TEXT, mm INTEGER, wn INTEGER, ma INTEGER)");
  sq(db, "BEGIN");
  const std::vector<bench::Column> turnover = {{"KONTO"}, {"MM"}, {"STR"}, {"WARTOSC", true}, {"DZIENNIK"}};
  bench::load_table(db, "obrrocz", {ledger + "OBRROCZ.DBF"}, turnover);
  bench::load_table(db, "obrmc", {ledger + "OBRMC.DBF"}, turnover);
  std::vector<bench::Column> card = {{"KONTO"}};
  for (const std::string& name : fk::checks::card_amount_fields()) card.push_back({name.c_str(), true});
  card.push_back({"NAZWA"});
  card.push_back({"POZABILANS"});
  bench::load_table(db, "kso", {ledger + "KSO.DBF"}, card);
  {
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO rdz VALUES(?,?,?,?)", -1, &ins, nullptr);
    bench::each_record(ledger + "RDZIENN.DBF", [&](const dbf::Table& t, const char* r) {
      const std::string_view j = xb::rtrim(fk::checks::raw_field(t, "DZIENNIK").in(r));
      for (int m = 1; m <= 14; ++m) {
        char w[16], k[16];
        std::snprintf(w, sizeof w, "MIESWN%02d", m);
        std::snprintf(k, sizeof k, "MIESMA%02d", m);
        sqlite3_bind_text(ins, 1, j.data(), int(j.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 2, m);
        sqlite3_bind_int64(ins, 3, fk::checks::raw_field(t, w).units(r));
        sqlite3_bind_int64(ins, 4, fk::checks::raw_field(t, k).units(r));
        sqlite3_step(ins);
        sqlite3_reset(ins);
      }
    });
    sqlite3_finalize(ins);
  }
  sq(db, "COMMIT");
}

// Runs `sql` to its end.
void query(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", sql, sqlite3_errmsg(db));
    std::exit(1);
  }
  int64_t sink = 0;
  while (sqlite3_step(st) == SQLITE_ROW) sink += sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  if (sink == 42) std::puts("");
}

}  // namespace

int main(int argc, char** argv) {
  bench::FkBooks books(argc, argv, "checks_bench");
  const std::string& dir = books.dir();
  const std::string& ledger = books.ledger();

  bench::StepMemory memory;  // SQLite's loading and every check
  sqlite3* db = nullptr;
  const std::string db_path = dir + "/checks.sqlite";
  fs::remove(db_path);
  sqlite3_open(db_path.c_str(), &db);
  load_sqlite(db, ledger);

  namespace c = fk::checks;
  fk::ChartKinds chart;
  if (!chart.load()) fail("chart");
  struct Row {
    const char* check;
    double engine, plain, sqlite;
    bool copy_build = false;  // the reference is a copy plus index builds, not a plain read
  };
  std::vector<Row> rows;
  auto plain = [&](std::vector<const char*> files) {
    return best([&] {
      for (const char* f : files) bench::plain_read(ledger + f);
    });
  };

  if (!fk::OPENKSO()) fail("KSO");
  rows.push_back({"K_STR1 balance card sums", best([&] {
                    c::CardSums s;
                    if (!c::card_sums(*fk::kso_area(), chart, 6, &s).status) fail("K_STR1");
                  }),
                  plain({"KSO.DBF"}), best([&] {
                    query(db, "SELECT SUM(bown), SUM(boma), SUM(wn6), SUM(ma6), SUM(wn1+wn2+wn3+wn4+wn5),"
                              " SUM(ma1+ma2+ma3+ma4+ma5) FROM kso");
                  })});
  rows.push_back({"DUPKSO duplicate accounts", best([&] {
                    std::vector<c::Duplicate> d;
                    if (!c::find_duplicates(*fk::kso_area(), &d).status) fail("DUPKSO");
                  }),
                  plain({"KSO.DBF"}),
                  best([&] { query(db, "SELECT konto, COUNT(*) FROM kso GROUP BY konto HAVING COUNT(*) > 1"); })});
  tables::DBCLOSEANY();

  // DUPKSO as a whole: the card opened with its six indexes built anew
  // ("IPX"), then the search; held to copying the card plus the bulk
  // builds of its indexes, beside SQLite's CREATE INDEX of the same keys.
  const double copy_build_kso = best([&] { bench::copy_flushed(ledger + "KSO.DBF"); }) + best([&] {
                                  bench::build(131, "\\DANE\\");
                                });
  const double sqlite_kso_indexes = best([&] {
    sq(db,
       "DROP INDEX IF EXISTS k1; DROP INDEX IF EXISTS k2; DROP INDEX IF EXISTS k3; DROP INDEX IF EXISTS k4;"
       " DROP INDEX IF EXISTS k5; DROP INDEX IF EXISTS k6;"
       " CREATE INDEX k1 ON kso(konto); CREATE INDEX k2 ON kso(upper(nazwa));"
       " CREATE INDEX k3 ON kso(konto) WHERE pozabilans <> 'T'; CREATE INDEX k4 ON kso(upper(nazwa)) WHERE pozabilans <> 'T';"
       " CREATE INDEX k5 ON kso(konto) WHERE pozabilans = 'T'; CREATE INDEX k6 ON kso(upper(nazwa)) WHERE pozabilans = 'T'");
  });
  auto ipx_open = [] {
    if (!tables::ZEVAOPEN(131, "KSO", "IPX", nullptr, "\\DANE\\")) fail("KSO IPX");
  };
  rows.push_back({"DUPKSO IPX open (6 indexes built)", best([&] {
                    ipx_open();
                    tables::DBCLOSEANY();
                  }),
                  copy_build_kso, sqlite_kso_indexes, true});
  rows.push_back({"DUPKSO whole (IPX open + search)", best([&] {
                    ipx_open();
                    std::vector<c::Duplicate> d;
                    if (!c::find_duplicates(*fk::kso_area(), &d).status) fail("DUPKSO");
                    tables::DBCLOSEANY();
                  }),
                  copy_build_kso, sqlite_kso_indexes + best([&] {
                    query(db, "SELECT konto, COUNT(*) FROM kso GROUP BY konto HAVING COUNT(*) > 1");
                  }),
                  true});

  if (!fk::OPENOM()) fail("OBRMC");
  rows.push_back({"K_STR2 monthly turnover sums", best([&] {
                    c::SideSums s;
                    if (!c::turnover_sums(*fk::area_of("OBRMC"), chart, &s).status) fail("K_STR2");
                  }),
                  plain({"OBRMC.DBF"}), best([&] { query(db, "SELECT str, SUM(wartosc) FROM obrmc GROUP BY str"); })});
  tables::DBCLOSEANY();

  if (!fk::OPENOR()) fail("OBRROCZ");
  rows.push_back({"K_STR3 annual turnovers by month", best([&] {
                    c::YearSums s;
                    if (!c::year_sums(*fk::area_of("OBRROCZ"), chart, &s).status) fail("K_STR3");
                  }),
                  plain({"OBRROCZ.DBF"}),
                  best([&] { query(db, "SELECT mm, str, SUM(wartosc) FROM obrrocz GROUP BY mm, str"); })});
  tables::DBCLOSEANY();

  if (!fk::OPENKSO() || !fk::OPENOR() || !fk::OPENOM()) fail("K_SP2 tables");
  rows.push_back(
      {"K_SP2 card against turnovers", best([&] {
         c::MergeResult r =
             c::merge_card_turnovers(*fk::kso_area(), *fk::area_of("OBRROCZ"), *fk::area_of("OBRMC"), "06");
         if (!r.status) fail("K_SP2");
       }),
       plain({"KSO.DBF", "OBRROCZ.DBF", "OBRMC.DBF"}), best([&] {
         query(db,
               "WITH t AS (SELECT konto, SUM(CASE WHEN str = 'W' THEN wartosc ELSE 0 END) AS w,"
               " SUM(CASE WHEN str = 'W' THEN 0 ELSE wartosc END) AS m FROM obrrocz GROUP BY konto),"
               " k AS (SELECT konto, wn1+wn2+wn3+wn4+wn5 AS w, ma1+ma2+ma3+ma4+ma5 AS m FROM kso)"
               " SELECT COUNT(*) FROM k LEFT JOIN t USING (konto) WHERE t.konto IS NULL AND (k.w <> 0 OR k.m <> 0)"
               " OR t.konto IS NOT NULL AND (k.w <> t.w OR k.m <> t.m)"
               " UNION ALL SELECT COUNT(*) FROM t LEFT JOIN k USING (konto) WHERE k.konto IS NULL");
       })});
  tables::DBCLOSEANY();

  xb::routines::define("MYALERT", [](xb::Args) { return Value(0); });
  rows.push_back({"K_SP3 register against turnovers", best([&] {
                    fk::JournalCheck j;
                    if (!fk::check_journal_register("\\DANE\\", &j, 0, 0, false)) fail("K_SP3");
                  }),
                  plain({"OBRROCZ.DBF", "OBRMC.DBF", "RDZIENN.DBF"}), best([&] {
                    query(db,
                          "WITH t AS (SELECT dziennik, CAST(mm AS INTEGER) AS mm,"
                          " SUM(CASE WHEN str = 'W' THEN wartosc ELSE 0 END) AS w,"
                          " SUM(CASE WHEN str = 'W' THEN 0 ELSE wartosc END) AS m FROM"
                          " (SELECT * FROM obrrocz UNION ALL SELECT * FROM obrmc) GROUP BY dziennik, mm)"
                          " SELECT t.w - r.wn, t.m - r.ma FROM t JOIN rdz r USING (dziennik, mm)");
                  })});
  sqlite3_close(db);

  std::printf("\nreference: a plain read of the files the check reads (*: a copy of the file, flushed, plus the"
              " bulk builds of its indexes)\n");
  std::printf("%-36s %10s %10s %10s %9s %9s %s\n", "check", "engine s", "ref s", "SQLite s", "vs ref", "vs SQLite",
              "goal 3x ref");
  for (const Row& r : rows)
    std::printf("%-36s %10.4f %9.4f%c %10.4f %8.2fx %8.2fx %s\n", r.check, r.engine, r.plain,
                r.copy_build ? '*' : ' ', r.sqlite, r.engine / r.plain, r.engine / r.sqlite,
                r.engine <= 3 * r.plain ? "met" : "NOT met");
  const auto [resident, own] = memory.stop();
  std::printf("peak memory after the books were made: %ld MiB resident (mapped table pages included), %ld MiB"
              " of the process's own; whole run %ld MiB resident\n",
              resident, own, bench::peak_rss_mb());
  return 0;
}
