// Journal renumbering of a turnover table (OBRMC) of a million records
// (two thirds open months, one third closed months in OBRROCZ), in one run:
//   monthly      PRZEN_DZ mode 2: one pass collecting the keys, the sort,
//                the rewrite of both tables and the bulk rebuild of their
//                seven index files;
//   annual       the same in mode 0 (ordinals through the year);
//   SQLite       the same monthly numbering by one UPDATE with
//                DENSE_RANK() OVER (PARTITION BY journal, month ORDER BY ...)
//                (the columns of one item share an ordinal) on a table with
//                the same indexes;
//   register     the register recount (mode 4) and the journal-register
//                check (PRZEN_DZ mode 5): one
//                sequential pass over both tables with per-journal-month
//                sums, against SQLite's GROUP BY dziennik, mm;
//   plain read   a sequential read of both table files.
// Memory: the growth of the resident peak during the renumbering (flat in
// the table size: the sorts keep a fixed budget and spill to scratch runs).
// Usage: renum_bench [records] [folder]
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/bench_util.h"
#include "common/fk_session.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/maintenance/renumber.h"
#include "platform/paths.h"
#include "tables/areas.h"
#include "tables/index_build.h"
#include "tables/table_open.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"

namespace {

using bench::check;
using bench::Clock;
using bench::since;
using bench::sq;
using xb::Value;

namespace fs = std::filesystem;

std::string two(long n) {
  char b[24];
  std::snprintf(b, sizeof b, "%02ld", n);
  return b;
}

// Eight journals: a journal's annual ordinals stay within six positions
// up to 10^7 records.
const char* const kJournals[] = {"DZ ", "KA ", "BA ", "SP ", "ZA ", "WB ", "PK ", "RK "};

// One record of the data: month, journal, document, item, column, day.
struct Row {
  int mm;
  const char* journal;
  long doc;
  int item, column, day;
};
Row row(long i, int first_month) {
  std::mt19937 r(uint32_t(i / 4) * 2654435761u);
  Row x;
  x.mm = first_month + int(r() % 6);
  x.journal = kJournals[r() % 8];
  x.doc = long(r() % 200000);
  x.item = 1 + int(i % 4) / 2;
  x.column = 1 + int(i % 2);
  x.day = 1 + int(r() % 28);
  return x;
}

// The resident peak (VmHWM) in MiB; `reset` starts it again from the
// present use.
long resident_peak_mb(bool reset = false) {
  if (reset) std::ofstream("/proc/self/clear_refs") << "5";
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
  return bench::peak_rss_mb();
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::string dir = bench::work_dir(argc, argv, "renum_bench");
  bench::FkSession session(dir);
  // "TAK" to renumbering again, then "rebuild the indexes".
  xb::routines::define("MYALERT", [](xb::Args) { return Value(1); });
  dbf::WorkAreas& areas = tables::work_areas();
  xb::routines::define("SETDRVRPATH", [](xb::Args) { return Value("\\DANE\\"); });
  xb::memvar::make_public("FKARCHIWUM") = Value(false);
  xb::memvar::make_public("MEMMC") = Value("202401");
  xb::memvar::make_public("MEMMM") = Value("12");
  xb::memvar::make_public("MEMDZDAT") = Value(false);

  auto t0 = Clock::now();
  tables::FkWidths w;
  for (auto [v, n] : {std::pair{"DL_F", 14}, {"DL_DOST", 14}, {"DL_K", 13}, {"DL_MM", 2}, {"DL_D", 10},
                      {"DL_ST", 1}, {"DL_TS", 1}, {"DL_T", 30}, {"DL_W", 17}, {"DL_GR", 2}}) {
    w.set(v, n);
    xb::memvar::make_public(v) = Value(n);
  }
  const long closed = records / 3;
  auto make = [&](const char* list, const char* file, long from, long to, int first_month) {
    std::vector<dbf::FieldDef> fields = tables::fk_field_list(list, w);
    fields.push_back({"DAT_ZMIANA", 'D', 8, 0});
    const std::string table = dir + "/DANE/" + file;
    check(dbf::Table::create(table, fields), "create");
    check(areas.use(900, table, "T", dbf::OpenMode{}), "use");
    dbf::WorkArea& a = *areas.area(900);
    const int mm = a.field_pos("MM"), jr = a.field_pos("DZIENNIK"), nrdow = a.field_pos("NRDOW"),
              item = a.field_pos("NR_POZ"), col = a.field_pos("KOL_POZ"), date = a.field_pos("DATA_DOW"),
              konto = a.field_pos("KONTO"), wart = a.field_pos("WARTOSC");
    for (long i = from; i < to; ++i) {
      Row x = row(i, first_month);
      check(a.append_blank(), "append");
      check(a.put(mm, Value(two(x.mm))), "put");
      check(a.put(jr, Value(x.journal)), "put");
      check(a.put(nrdow, Value("D" + std::to_string(x.doc))), "put");
      check(a.put(item, Value(x.item)), "put");
      check(a.put(col, Value(x.column)), "put");
      check(a.put(date, Value(xb::make_date(2024, x.mm, x.day))), "put");
      check(a.put(konto, Value("20" + std::to_string(i % 5000))), "put");
      check(a.put(wart, Value::num(double(i % 100000) / 100.0, 17, 2)), "put");
    }
    check(a.commit(), "commit");
    check(areas.close(900), "close");
  };
  make("STRUC_OR", "OBRROCZ.DBF", 0, closed, 1);
  make("STRUC_OM", "OBRMC.DBF", closed, records, 7);
  for (int n : {133, 134}) {
    if (!tables::ZEVAOPEN(n, {}, "P", nullptr, "\\DANE\\")) return 1;
    check(areas.close(n), "close");
  }
  std::printf("setup: %ld records (%ld closed-month) in %.1f s\n", records, closed, since(t0));

  const long base = resident_peak_mb(true);
  auto t1 = Clock::now();
  if (!fk::PRZEN_DZ("\\DANE\\", false, fk::kMonthOrdinals, 1, 12)) {
    std::fprintf(stderr, "monthly renumbering refused\n");
    return 1;
  }
  const double monthly_s = since(t1);
  auto t2 = Clock::now();
  if (!fk::PRZEN_DZ("\\DANE\\", false, fk::kYearOrdinals)) {
    std::fprintf(stderr, "annual renumbering refused\n");
    return 1;
  }
  const double annual_s = since(t2);
  const long peak = resident_peak_mb() - base;
  auto t6 = Clock::now();
  if (!fk::recount_journal_register("\\DANE\\", true, 1, 12)) return 1;
  const double recount_s = since(t6);
  auto t4 = Clock::now();
  fk::JournalCheck journal_check;
  if (!fk::check_journal_register("\\DANE\\", &journal_check, 1, 12, false)) return 1;
  const double check_s = since(t4);

  // --- SQLite: the monthly numbering by one UPDATE --------------------------
  const std::string db_path = dir + "/obr.sqlite";
  fs::remove(db_path);
  sqlite3* db = nullptr;
  sqlite3_open(db_path.c_str(), &db);
  sq(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  sq(db,
     "CREATE TABLE obr(konto TEXT, mm TEXT, nrdow TEXT, dziennik TEXT, lp TEXT, nr_poz INT, kol_poz INT,"
     " wartosc TEXT, data_k TEXT, data_dow TEXT)");
  sq(db, "BEGIN");
  {
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO obr VALUES(?,?,?,?,'',?,?,?,'',?)", -1, &ins, nullptr);
    for (long i = 0; i < records; ++i) {
      Row x = row(i, i < closed ? 1 : 7);
      std::string konto = "20" + std::to_string(i % 5000), mm = two(x.mm), doc = "D" + std::to_string(x.doc),
                  amount = std::to_string(double(i % 100000) / 100.0), date = xb::dtos(xb::make_date(2024, x.mm, x.day));
      sqlite3_bind_text(ins, 1, konto.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 2, mm.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 3, doc.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 4, x.journal, -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(ins, 5, x.item);
      sqlite3_bind_int(ins, 6, x.column);
      sqlite3_bind_text(ins, 7, amount.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 8, date.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
  }
  sq(db, "CREATE INDEX o1 ON obr(konto, mm, data_k, dziennik, lp)");
  sq(db, "CREATE INDEX o2 ON obr(mm, nrdow, nr_poz, kol_poz)");
  sq(db, "CREATE INDEX o3 ON obr(mm, dziennik, lp, kol_poz)");
  sq(db, "COMMIT");
  auto t3 = Clock::now();
  sq(db,
     "WITH n AS (SELECT rowid AS id, DENSE_RANK() OVER (PARTITION BY dziennik, mm"
     " ORDER BY data_dow, nrdow, nr_poz) AS rn FROM obr)"
     " UPDATE obr SET lp = printf('%6d', n.rn) FROM n WHERE obr.rowid = n.id");
  const double sqlite_s = since(t3);
  auto t5 = Clock::now();
  sq(db, "CREATE TEMP TABLE s AS SELECT dziennik, mm, SUM(CAST(wartosc AS REAL)) FROM obr GROUP BY dziennik, mm");
  const double sqlite_sum_s = since(t5);
  sqlite3_close(db);

  const double plain_s = bench::plain_read(dir + "/DANE/OBRMC.DBF") + bench::plain_read(dir + "/DANE/OBRROCZ.DBF");
  std::printf("\n%-52s %10s %12s\n", "work", "seconds", "vs plain");
  std::printf("%-52s %10.3f %11.2fx\n", "monthly renumbering (pass, sort, rewrite, 7 indexes)", monthly_s,
              monthly_s / plain_s);
  std::printf("%-52s %10.3f %11.2fx\n", "annual renumbering", annual_s, annual_s / plain_s);
  std::printf("%-52s %10.3f %11.2fx\n", "SQLite UPDATE ... DENSE_RANK() OVER, 3 indexes", sqlite_s,
              sqlite_s / plain_s);
  std::printf("%-52s %10.3f %11.2fx\n", "journal-register recount (mode 4)", recount_s, recount_s / plain_s);
  const std::string check_label =
      "journal-register check (mode 5, " + std::to_string(journal_check.rows.size()) + " rows)";
  std::printf("%-52s %10.3f %11.2fx\n", check_label.c_str(), check_s, check_s / plain_s);
  std::printf("%-52s %10.3f %11.2fx\n", "SQLite SUM ... GROUP BY dziennik, mm", sqlite_sum_s, sqlite_sum_s / plain_s);
  std::printf("%-52s %10.3f %11.2fx\n", "plain read of both table files", plain_s, 1.0);
  std::printf("monthly / SQLite: %.2fx (goal below 1); resident growth during the renumbering: %ld MiB\n",
              monthly_s / sqlite_s, peak);
  if (argc <= 2) {
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
  }
  return 0;
}
