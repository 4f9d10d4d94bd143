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
#include "fk/account_kinds.h"
#include "fk/balances.h"
#include "fk/checks_dup.h"
#include "fk/checks_merge.h"
#include "fk/checks_scan.h"
#include "fk/checks_sums.h"
#include "fk/fk_areas.h"
#include "fk/fk_open.h"
#include "fk/fk_tables.h"
#include "fk/fk_vars.h"
#include "fk/journal_register.h"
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
  sq(db, ("CREATE TABLE kso(" + cols + ")").c_str());
  sq(db, "CREATE TABLE rdz(dziennik TEXT, mm INTEGER, wn INTEGER, ma INTEGER)");
  sq(db, "BEGIN");
  const std::vector<bench::Column> turnover = {{"KONTO"}, {"MM"}, {"STR"}, {"WARTOSC", true}, {"DZIENNIK"}};
  bench::load_table(db, "obrrocz", {ledger + "OBRROCZ.DBF"}, turnover);
  bench::load_table(db, "obrmc", {ledger + "OBRMC.DBF"}, turnover);
  std::vector<bench::Column> card = {{"KONTO"}};
  for (const std::string& name : fk::checks::card_amount_fields()) card.push_back({name.c_str(), true});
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

  std::printf("\n%-36s %10s %10s %10s %9s %9s %s\n", "check", "engine s", "plain s", "SQLite s", "vs plain",
              "vs SQLite", "goal 3x plain");
  for (const Row& r : rows)
    std::printf("%-36s %10.4f %10.4f %10.4f %8.2fx %8.2fx %s\n", r.check, r.engine, r.plain, r.sqlite,
                r.engine / r.plain, r.engine / r.sqlite, r.engine <= 3 * r.plain ? "met" : "NOT met");
  std::printf("peak memory: %ld MiB\n", bench::peak_rss_mb());
  return 0;
}
