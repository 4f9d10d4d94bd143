// The one-time date repair of a turnover table on open, over a million
// records whose DATA_K and DATA_DOW are all empty, in one run:
//   repair        OPENOM: one natural-order pass filling both dates, the
//                 three index files rebuilt in bulk afterwards (best of 2);
//   index build   the same three indexes rebuilt alone (mode "I") on the
//                 repaired table: the part of the repair that is sorting;
//   through index the same pass with the three indexes open, each record
//                 changed through them (how the repair is not done);
//   SQLite        the same dates set by one UPDATE on a table with the
//                 same three indexes;
//   plain read    a sequential read of the table file.
// Usage: fk_open_bench [records] [folder]
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/bench_util.h"
#include "common/fk_session.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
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

const char* const kFiles[] = {"OBRMC.DBF", "OBRMC.NTX", "OBRMC1.NTX", "OBRMC2.NTX"};

void save(const std::string& dir) {
  for (const char* f : kFiles) fs::copy_file(dir + "/DANE/" + f, dir + "/" + f, fs::copy_options::overwrite_existing);
}
void restore(const std::string& dir) {
  for (const char* f : kFiles) fs::copy_file(dir + "/" + f, dir + "/DANE/" + f, fs::copy_options::overwrite_existing);
}

std::string two(long n) {
  char b[8];
  std::snprintf(b, sizeof b, "%02ld", n);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::string dir = bench::work_dir(argc, argv, "fk_open_bench");
  bench::FkSession session(dir);
  dbf::WorkAreas& areas = tables::work_areas();
  xb::routines::define("SETDRVRPATH", [](xb::Args) { return Value("\\DANE\\"); });
  xb::memvar::make_public("FKARCHIWUM") = Value(false);
  xb::memvar::make_public("MEMMC") = Value("202304");
  xb::memvar::make_public("MEMMM") = Value("05");

  // The year's widths: the ones the catalogue's required fields accept.
  auto t0 = Clock::now();
  tables::FkWidths w;
  for (auto [v, n] : {std::pair{"DL_F", 14}, {"DL_DOST", 14}, {"DL_K", 13}, {"DL_MM", 2}, {"DL_D", 10},
                      {"DL_ST", 1}, {"DL_TS", 1}, {"DL_T", 30}, {"DL_W", 17}, {"DL_GR", 2}}) {
    w.set(v, n);
    xb::memvar::make_public(v) = Value(n);
  }
  std::vector<dbf::FieldDef> fields = tables::fk_field_list("STRUC_OM", w);
  fields.push_back({"DAT_ZMIANA", 'D', 8, 0});
  const std::string table = dir + "/DANE/OBRMC.DBF";
  check(dbf::Table::create(table, fields), "create");
  check(areas.use(900, table, "T", dbf::OpenMode{}), "use");
  {
    dbf::WorkArea& a = *areas.area(900);
    const int konto = a.field_pos("KONTO"), mm = a.field_pos("MM"), nrdow = a.field_pos("NRDOW"),
              wart = a.field_pos("WARTOSC"), lp = a.field_pos("LP");
    for (long i = 0; i < records; ++i) {
      check(a.append_blank(), "append");
      check(a.put(konto, Value("20" + std::to_string(i % 5000))), "put");
      check(a.put(mm, Value(two(1 + i % 14))), "put");
      check(a.put(nrdow, Value("D" + std::to_string(i / 2))), "put");
      check(a.put(lp, Value(std::to_string(i % 999999))), "put");
      check(a.put(wart, Value::num(double(i % 100000) / 100.0, 17, 2)), "put");
    }
    check(a.commit(), "commit");
  }
  check(areas.close(900), "close");
  // The indexes of the unrepaired table, built by an open that does not
  // repair; the files are kept to start every run from the same state.
  if (!tables::ZEVAOPEN(133, {}, "P", nullptr, "\\DANE\\")) return 1;
  check(areas.close(133), "close");
  save(dir);
  std::printf("setup: %ld records in %.1f s\n", records, since(t0));

  // --- the repair on open ----------------------------------------------------
  double repair_s = 1e9;
  for (int run = 0; run < 2; ++run) {
    restore(dir);
    auto t = Clock::now();
    if (!fk::OPENOM()) return 1;
    repair_s = std::min(repair_s, since(t));
    check(areas.close(133), "close");
  }
  // Check: the repaired table, every record dated, the index whole.
  if (!fk::OPENOM()) return 1;
  {
    dbf::WorkArea& a = *areas.area(133);
    long dated = 0, walked = 0;
    for (uint32_t r = 1; r <= a.reccount(); ++r) {
      check(a.go_to(r), "goto");
      Value k, d;
      check(a.get("DATA_K", k), "get");
      check(a.get("DATA_DOW", d), "get");
      dated += !k.date().empty() && k.date() == d.date();
    }
    check(a.go_top(), "top");
    while (!a.eof()) ++walked, check(a.skip(1), "skip");
    std::printf("repaired: %ld of %ld records dated, %ld in index order\n", dated, records, walked);
  }
  check(areas.close(133), "close");

  // --- the index build alone -------------------------------------------------
  auto t1 = Clock::now();
  if (!tables::ZEVAOPEN(133, {}, "I", nullptr, "\\DANE\\")) return 1;
  const double index_s = since(t1);
  check(areas.close(133), "close");

  // --- the same pass through the open indexes -------------------------------
  restore(dir);
  auto t2 = Clock::now();
  if (!tables::ZEVAOPEN(133, {}, "X", nullptr, "\\DANE\\")) return 1;
  {
    dbf::WorkArea& a = *areas.area(133);
    const int k = a.field_pos("DATA_K"), dow = a.field_pos("DATA_DOW"), mm = a.field_pos("MM");
    std::vector<xb::Date> end(15);
    for (int m = 1; m <= 14; ++m) end[size_t(m)] = fk::posting_month_end("202304", m);
    for (uint32_t r = 1; r <= a.reccount(); ++r) {
      check(a.go_to(r), "goto");
      int m = std::atoi(std::string(a.field_raw(mm)).c_str());
      check(a.put(k, Value(end[size_t(m)])), "put");
      check(a.put(dow, Value(end[size_t(m)])), "put");
    }
    check(a.commit(), "commit");
  }
  const double through_s = since(t2);
  check(areas.close(133), "close");

  // --- SQLite: one UPDATE over a table with the same three indexes ----------
  const std::string db_path = dir + "/obrmc.sqlite";
  fs::remove(db_path);
  sqlite3* db = nullptr;
  sqlite3_open(db_path.c_str(), &db);
  sq(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  sq(db,
     "CREATE TABLE obrmc(konto TEXT, mm TEXT, nrdow TEXT, dziennik TEXT, lp TEXT, nr_poz INT, kol_poz INT,"
     " wartosc TEXT, data_k TEXT, data_dow TEXT)");
  sq(db, "CREATE TABLE months(mm TEXT PRIMARY KEY, last_day TEXT)");
  for (int m = 1; m <= 14; ++m)
    sq(db, ("INSERT INTO months VALUES('" + two(m) + "','" + xb::dtos(fk::posting_month_end("202304", m)) + "')")
               .c_str());
  sq(db, "BEGIN");
  {
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO obrmc VALUES(?,?,?,'DZ ',?,0,1,?,'','')", -1, &ins, nullptr);
    for (long i = 0; i < records; ++i) {
      std::string konto = "20" + std::to_string(i % 5000), mm = two(1 + i % 14), doc = "D" + std::to_string(i / 2),
                  lp = std::to_string(i % 999999), amount = std::to_string(double(i % 100000) / 100.0);
      sqlite3_bind_text(ins, 1, konto.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 2, mm.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 3, doc.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 4, lp.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 5, amount.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
  }
  sq(db, "CREATE INDEX o1 ON obrmc(konto, mm, data_k, dziennik, lp)");
  sq(db, "CREATE INDEX o2 ON obrmc(mm, nrdow, nr_poz, kol_poz)");
  sq(db, "CREATE INDEX o3 ON obrmc(mm, dziennik, lp, kol_poz)");
  sq(db, "COMMIT");
  auto t3 = Clock::now();
  sq(db,
     "UPDATE obrmc SET data_k = (SELECT last_day FROM months WHERE months.mm = obrmc.mm),"
     " data_dow = (SELECT last_day FROM months WHERE months.mm = obrmc.mm) WHERE data_k = ''");
  const double sqlite_s = since(t3);
  sqlite3_close(db);

  const double plain_s = bench::plain_read(table);
  std::printf("\n%-44s %10s %12s\n", "work", "seconds", "vs plain");
  std::printf("%-44s %10.3f %11.2fx\n", "repair on open (pass + bulk index build)", repair_s, repair_s / plain_s);
  std::printf("%-44s %10.3f %11.2fx\n", "  of which: index build alone", index_s, index_s / plain_s);
  std::printf("%-44s %10.3f %11.2fx\n", "same pass through the open indexes", through_s, through_s / plain_s);
  std::printf("%-44s %10.3f %11.2fx\n", "SQLite UPDATE with the same indexes", sqlite_s, sqlite_s / plain_s);
  std::printf("%-44s %10.3f %11.2fx\n", "plain read of the table file", plain_s, 1.0);
  std::printf("repair / SQLite: %.2fx; peak memory: %ld MiB\n", repair_s / sqlite_s, bench::peak_rss_mb());
  if (argc <= 2) {
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
  }
  return 0;
}
