// The table maintenance on the demo generator's books, in one run beside
// what it is held to: copying the table files it rewrites (flushed) plus the
// bulk builds of their indexes, and the SQLite equivalents on the same data
// (loaded beforehand, not timed):
//   OBSL_ZB "I"  OBRROCZ's four indexes built anew   / CREATE INDEX x4
//   OBSL_ZB "R"  OBRROCZ written anew, then indexed  / VACUUM + CREATE INDEX x4
//   SORT_ZB      OBRROCZ and KSO in key order        / CREATE TABLE AS SELECT
//                                                      ... ORDER BY, VACUUM
//   NALKSO       the card from both turnover tables  / CREATE TABLE AS SELECT
//                                                      ... GROUP BY konto
// Each figure is the best of three runs; the goal is 3x the reference.
// Every run of SORT_ZB starts from the books' own record order: the table
// and its index files are put back as generated (untimed) before it.
// Usage: maintenance_bench [postings] [accounts] [folder]
//        (default 1,000,000 postings, 100,000 accounts)
#include <sqlite3.h>
#include <unistd.h>
#include <fcntl.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/bench_util.h"
#include "common/fk_books.h"
#include "dbf/table.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/maintenance/maintenance.h"
#include "tables/areas.h"
#include "tables/catalogue.h"
#include "tables/index_build.h"
#include "tables/table_open.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace {

using bench::best;
using bench::build;
using bench::Clock;
using bench::copy_flushed;
using bench::fail;
using bench::since;
using bench::StepMemory;
using bench::sq;
using xb::Value;
namespace fs = std::filesystem;

// The table files of `stem` (the table and its indexes) in `folder`.
std::vector<std::string> table_files(const std::string& folder, const std::string& stem) {
  std::vector<std::string> out;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    const std::string ext = e.path().extension().string();
    if (name.rfind(stem, 0) == 0 && (ext == ".DBF" || ext == ".NTX") &&
        (name == stem + ".DBF" || ext == ".NTX"))
      out.push_back(name);
  }
  return out;
}

// Best of three runs of `work`, each after `files` of `folder` were put
// back from `saved` (untimed).  The saved files are links to the generated
// ones: the sort writes a new file and lets go of the old one, so nothing is
// copied and the books take no more room.
double best_from(const std::string& folder, const std::string& saved, const std::vector<std::string>& files,
                 const std::function<void()>& work) {
  double b = 1e9;
  for (int i = 0; i < 3; ++i) {
    for (const std::string& f : files) {
      fs::remove(folder + f);
      fs::create_hard_link(saved + f, folder + f);
    }
    auto t = Clock::now();
    work();
    b = std::min(b, since(t));
  }
  return b;
}

void load_sqlite(sqlite3* db, const std::string& ledger) {
  // SQLite as it ships (its rollback journal, each commit synced as the
  // engine's rewrites sync at their end, temporary data in files): the
  // reference a user of it gets.
  sq(db, "CREATE TABLE obr(konto TEXT, mm TEXT, str TEXT, wartosc INTEGER, dziennik TEXT, lp TEXT, nrdow TEXT,"
         " nr_poz INTEGER, kol_poz INTEGER, data_k TEXT, tresc TEXT)");
  sq(db, "BEGIN");
  bench::load_table(db, "obr", {ledger + "OBRROCZ.DBF", ledger + "OBRMC.DBF"},
                    {{"KONTO"}, {"MM"}, {"STR"}, {"WARTOSC"}, {"DZIENNIK"}, {"LP"}, {"NRDOW"}, {"NR_POZ"},
                     {"KOL_POZ"}, {"DATA_K"}, {"TRESC"}});
  sq(db, "COMMIT");
}

}  // namespace

int main(int argc, char** argv) {
  const auto start = Clock::now();
  bench::FkBooks books(argc, argv, "maintenance_bench");
  const std::string& dir = books.dir();
  const std::string& ledger = books.ledger();
  // NALKSO: "Wykonanie", then no report.
  xb::routines::define("MYALERT", [](xb::Args a) {
    return Value(xb::arg(a, 0).str_or().rfind("Funkcja", 0) == 0 ? 1 : 0);
  });

  // SQLite first, its file removed before the engine's steps, so that the
  // disk holds the books and one of the two at a time.  Each table or index
  // is dropped once timed; VACUUM runs before the indexes are made.
  // ZV_BENCH_NO_SQLITE=1: the engine's steps and references alone.
  const bool with_sqlite = std::getenv("ZV_BENCH_NO_SQLITE") == nullptr;
  sqlite3* db = nullptr;
  const std::string db_path = dir + "/maintenance.sqlite";
  fs::remove(db_path);
  sqlite3_open(db_path.c_str(), &db);
  if (with_sqlite) load_sqlite(db, ledger);
  std::fprintf(stderr, "SQLite loaded (%.0f s)\n", since(start));
  auto best_sql = [&](const std::function<void()>& f) { return with_sqlite ? best(f) : 0.0; };
  const double vacuum = best_sql([&] { sq(db, "VACUUM"); });
  const char* const kIndexes[] = {"CREATE INDEX o1 ON obr(konto, mm, data_k, dziennik, lp)",
                                  "CREATE INDEX o2 ON obr(mm, nrdow, nr_poz, kol_poz)",
                                  "CREATE INDEX o3 ON obr(mm, dziennik, lp, kol_poz)",
                                  "CREATE INDEX o4 ON obr(dziennik, mm, lp, kol_poz)"};
  const char* const kDropIndexes =
      "DROP INDEX IF EXISTS o1; DROP INDEX IF EXISTS o2; DROP INDEX IF EXISTS o3; DROP INDEX IF EXISTS o4";
  double create_index = with_sqlite ? 1e9 : 0.0;
  for (int i = 0; i < (with_sqlite ? 3 : 0); ++i) {
    sq(db, kDropIndexes);
    auto t = Clock::now();
    for (const char* q : kIndexes) sq(db, q);
    create_index = std::min(create_index, since(t));
  }
  sq(db, kDropIndexes);
  const double sort_sql = best_sql([&] {
    sq(db, "DROP TABLE IF EXISTS s; CREATE TABLE s AS SELECT * FROM obr ORDER BY mm, nrdow, nr_poz, kol_poz");
  });
  if (with_sqlite) sq(db, "DROP TABLE s");
  std::string sums = "DROP TABLE IF EXISTS k; CREATE TABLE k AS SELECT konto";
  for (int m = 1; m <= 13; ++m)
    for (const char* side : {"W", "M"}) {
      char c[160];
      std::snprintf(c, sizeof c, ", SUM(CASE WHEN mm = '%02d' AND str %s 'W' THEN wartosc END)", m,
                    side[0] == 'W' ? "=" : "<>");
      sums += c;
    }
  sums += " FROM obr GROUP BY konto";
  const double nal_sql = best_sql([&] { sq(db, sums.c_str()); });
  sqlite3_close(db);
  fs::remove(db_path);
  std::fprintf(stderr, "SQLite timed (%.0f s)\n", since(start));

  struct Row {
    const char* work;
    double engine, reference, sqlite;
    std::pair<long, long> memory = {0, 0};
  };
  std::vector<Row> rows;
  // The engine's step, timed; its memory goes to the row added next.
  std::pair<long, long> step_memory;
  auto engine = [&](const std::function<double()>& timed) {
    StepMemory m;
    const double t = timed();
    step_memory = m.stop();
    return t;
  };
  auto add = [&](Row r) {
    r.memory = step_memory;
    rows.push_back(r);
    std::fprintf(stderr, "%s timed (%.0f s)\n", r.work, since(start));
  };
  const double copy_or = best([&] { copy_flushed(ledger + "OBRROCZ.DBF"); });
  const double build_or = best([&] { build(134, "\\DANE\\"); });
  const double copy_kso = best([&] { copy_flushed(ledger + "KSO.DBF"); });
  const double build_kso = best([&] { build(131, "\\DANE\\"); });
  const double copy_om = best([&] { copy_flushed(ledger + "OBRMC.DBF"); });
  const double build_om = best([&] { build(133, "\\DANE\\"); });

  std::fprintf(stderr, "references timed (%.0f s)\n", since(start));
  add({"OBSL_ZB I: OBRROCZ indexes", engine([&] {
                    return best([&] {
                      if (!fk::INI5("I")) fail("INI5 I");
                    });
                  }),
                  build_or, create_index});
  add({"OBSL_ZB R: OBRROCZ rewritten", engine([&] {
                    return best([&] {
                      if (!fk::INI5("R")) fail("INI5 R");
                    });
                  }),
                  copy_or + build_or, vacuum + create_index});
  // The sort starts every run from the order OBSL_ZB "R" left, the books'
  // own.
  const std::string saved = dir + "/generated/";
  fs::create_directories(saved);
  const std::vector<std::string> or_files = table_files(ledger, "OBRROCZ");
  const std::vector<std::string> kso_files = table_files(ledger, "KSO");
  for (const std::vector<std::string>* list : {&or_files, &kso_files})
    for (const std::string& f : *list) fs::create_hard_link(ledger + f, saved + f);

  add({"SORT_ZB OBRROCZ", engine([&] {
                    return best_from(ledger, saved, or_files, [&] {
                      if (!fk::SORT_ZB("OBRROCZ")) fail("SORT_ZB OBRROCZ");
                      tables::DBCLOSEANY();
                    });
                  }),
                  copy_or + build_or, sort_sql + create_index});
  add({"SORT_ZB KSO", engine([&] {
                    return best_from(ledger, saved, kso_files, [&] {
                      if (!fk::SORT_ZB("KSO")) fail("SORT_ZB KSO");
                      tables::DBCLOSEANY();
                    });
                  }),
                  copy_kso + build_kso, vacuum});
  add({"NALKSO card from the turnovers", engine([&] {
                    return best([&] {
                      if (!fk::NALKSO()) fail("NALKSO");
                    });
                  }),
                  copy_kso + copy_or + copy_om + build_kso + build_or + build_om, nal_sql});

  std::printf("\nreference: copy of the table files (flushed) + bulk builds of their indexes\n");
  std::printf("%-32s %10s %10s %10s %9s %9s %8s %8s %s\n", "work", "engine s", "ref s", "SQLite s", "vs ref",
              "vs SQLite", "RSS MiB", "own MiB", "goal 3x ref");
  for (const Row& r : rows)
    std::printf("%-32s %10.4f %10.4f %10.4f %8.2fx %8.2fx %8ld %8ld %s\n", r.work, r.engine, r.reference, r.sqlite,
                r.engine / r.reference, r.sqlite > 0 ? r.engine / r.sqlite : 0.0, r.memory.first, r.memory.second,
                r.engine <= 3 * r.reference ? "met" : "NOT met");
  std::printf("RSS: peak resident (mapped table pages included); own: peak of the process's own memory\n");
  std::printf("peak memory of the whole run: %ld MiB\n", bench::peak_rss_mb());
  return 0;
}
