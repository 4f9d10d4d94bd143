// NTX indexes on the turnover table, beside SQLite doing the same work on
// the same rows and a plain sequential read of the table file, in one run:
//   build   the indexes on KONTO+MM, DTOS(DATA_K)+NRDOW and STR(LP,6)
//           (SQLite: CREATE INDEX on the same columns);
//   seek    100,000 random exact seeks on KONTO+MM, each loading the record
//           (SQLite: SELECT * ... WHERE konto=? AND mm=?);
//   walk    every record in KONTO+MM order (SQLite: ORDER BY konto, mm).
// Usage: ntx_bench [records=1000000] [folder=a new temporary folder]
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "common/bench_util.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/table_routines.h"
#include "dbf/work_areas.h"
#include "xbase/builtins.h"
#include "xbase/dates.h"
#include "xbase/eval/eval_builtins.h"

namespace {

using namespace bench;  // Clock, since, peak_rss_mb, check, sq, plain_read

struct Row {
  char konto[14];
  char mm[3];
  int64_t cents;
  uint32_t lp;
  char nrdow[11];
  int y, m, d;
};

Row make_row(uint32_t i) {
  Row r;
  uint32_t h = i * 2654435761u;
  std::snprintf(r.konto, sizeof r.konto, "%03u-%02u-%04u", 200 + h % 700, (h >> 8) % 100,
                (h >> 13) % 5000);
  std::snprintf(r.mm, sizeof r.mm, "%02u", 1 + (i % 12));
  r.cents = int64_t(h % 100000000) * (((h >> 5) % 20) == 0 ? -1 : 1);
  r.lp = i % 1000000;
  std::snprintf(r.nrdow, sizeof r.nrdow, "FV/%07u", (h >> 7) % 10000000);
  r.y = 2026;
  r.m = 1 + int(i % 12);
  r.d = 1 + int(h % 28);
  return r;
}

void line(const char* step, double ours, double plain, double sqlite) {
  std::printf("%-36s %9.3f %12.3f %9.3f %9.2fx %9.2fx %7ld\n", step, ours, plain, sqlite,
              ours / plain, ours / sqlite, peak_rss_mb());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t n = argc > 1 ? uint32_t(std::stoul(argv[1])) : 1000000;
  const std::string dir = bench::work_dir(argc, argv, "ntx_bench");
  xb::register_builtins();
  xb::eval::register_eval_builtins();
  dbf::register_table_routines();
  ntx::install_ntx();

  const std::string table = dir + "/OBROTY.DBF";
  const std::string db_path = dir + "/obroty.sqlite";
  std::filesystem::remove(table);
  std::filesystem::remove(db_path);
  std::printf("records: %u, folder: %s\n", n, dir.c_str());

  const std::vector<dbf::FieldDef> defs = {{"KONTO", 'C', 13, 0},   {"MM", 'C', 2, 0},
                                           {"WARTOSC", 'N', 17, 2}, {"LP", 'N', 6, 0},
                                           {"NRDOW", 'C', 10, 0},   {"DATA_K", 'D', 8, 0}};
  check(dbf::Table::create(table, defs), "create");
  dbf::WorkAreas areas;
  areas.install();
  check(areas.use(1, table, "OBROTY", dbf::OpenMode{}), "use");
  dbf::WorkArea& a = *areas.area(1);
  for (uint32_t i = 1; i <= n; ++i) {
    Row r = make_row(i);
    check(a.append_blank(), "append");
    check(a.put(0, xb::Value(std::string(r.konto))), "put");
    check(a.put(1, xb::Value(std::string(r.mm))), "put");
    check(a.put(2, xb::Value::num(double(r.cents) / 100.0, 17, 2)), "put");
    check(a.put(3, xb::Value::num(r.lp, 6, 0)), "put");
    check(a.put(4, xb::Value(std::string(r.nrdow))), "put");
    check(a.put(5, xb::Value(xb::make_date(r.y, r.m, r.d))), "put");
  }
  check(a.commit(), "commit");

  sqlite3* db = nullptr;
  sqlite3_open(db_path.c_str(), &db);
  sq(db, "PRAGMA journal_mode=WAL");
  sq(db, "PRAGMA synchronous=NORMAL");
  sq(db,
     "CREATE TABLE obroty(konto TEXT, mm TEXT, wartosc INTEGER, lp INTEGER, nrdow TEXT, data_k "
     "TEXT)");
  sq(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO obroty VALUES(?,?,?,?,?,?)", -1, &ins, nullptr);
  for (uint32_t i = 1; i <= n; ++i) {
    Row r = make_row(i);
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", r.y, r.m, r.d);
    sqlite3_bind_text(ins, 1, r.konto, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, r.mm, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(ins, 3, r.cents);
    sqlite3_bind_int(ins, 4, int(r.lp));
    sqlite3_bind_text(ins, 5, r.nrdow, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 6, date, -1, SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sq(db, "COMMIT");

  std::printf("%-36s %9s %12s %9s %10s %10s %7s\n", "step", "ntx s", "plain read s", "sqlite s",
              "vs plain", "vs sqlite", "rss MB");
  const double plain = plain_read(table);

  // ---- builds ----
  struct Build {
    const char* label;
    const char* key;
    const char* file;
    const char* sql;
  };
  const Build builds[] = {
      {"build KONTO+MM", "KONTO+MM", "OBKM.NTX", "CREATE INDEX i_km ON obroty(konto, mm)"},
      {"build DTOS(DATA_K)+NRDOW", "DTOS(DATA_K)+NRDOW", "OBDN.NTX",
       "CREATE INDEX i_dn ON obroty(data_k, nrdow)"},
      {"build STR(LP,6)", "STR(LP,6)", "OBLP.NTX", "CREATE INDEX i_lp ON obroty(lp)"},
  };
  for (const Build& b : builds) {
    dbf::IndexSpec spec;
    spec.file = dir + "/" + b.file;
    spec.key = b.key;
    std::unique_ptr<dbf::Order> o;
    auto t = Clock::now();
    check(a.driver()->create_order(a, spec, &o), "index");
    double ours = since(t);
    a.add_order(std::move(o));
    t = Clock::now();
    sq(db, b.sql);
    line(b.label, ours, plain, since(t));
  }
  check(a.set_order(1), "order");

  // ---- random exact seeks ----
  const int seeks = 100000;
  std::mt19937 rng(1);
  std::vector<Row> probe;
  for (int i = 0; i < seeks; ++i) probe.push_back(make_row(1 + rng() % n));
  auto t = Clock::now();
  int found = 0;
  for (const Row& r : probe) {
    std::string key(r.konto);
    key.resize(13, ' ');
    check(a.seek(xb::Value(key + r.mm), false), "seek");
    found += a.found();
  }
  double ours_seek = since(t);
  t = Clock::now();
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM obroty WHERE konto=? AND mm=? LIMIT 1", -1, &q, nullptr);
  int sq_found = 0;
  for (const Row& r : probe) {
    sqlite3_bind_text(q, 1, r.konto, -1, SQLITE_STATIC);
    sqlite3_bind_text(q, 2, r.mm, -1, SQLITE_STATIC);
    sq_found += sqlite3_step(q) == SQLITE_ROW;
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
  line("100,000 random exact seeks", ours_seek, plain, since(t));
  if (found != seeks || sq_found != seeks) {
    std::fprintf(stderr, "seeks found: ntx %d, sqlite %d of %d\n", found, sq_found, seeks);
    return 1;
  }

  // ---- full walk in key order ----
  t = Clock::now();
  uint64_t walked = 0, sum = 0;
  check(a.go_top(), "top");
  while (!a.eof()) {
    sum += uint8_t(a.field_raw(0)[0]);
    ++walked;
    check(a.skip(1), "skip");
  }
  double ours_walk = since(t);
  t = Clock::now();
  sqlite3_prepare_v2(db, "SELECT konto, mm, wartosc FROM obroty ORDER BY konto, mm", -1, &q,
                     nullptr);
  uint64_t sq_walked = 0, sq_sum = 0;
  while (sqlite3_step(q) == SQLITE_ROW) {
    sq_sum += sqlite3_column_text(q, 0)[0];
    ++sq_walked;
  }
  sqlite3_finalize(q);
  line("full walk in KONTO+MM order", ours_walk, plain, since(t));
  if (walked != n || sq_walked != n || sum != sq_sum) {
    std::fprintf(stderr, "walk: ntx %llu, sqlite %llu of %u\n", (unsigned long long)walked,
                 (unsigned long long)sq_walked, n);
    return 1;
  }
  sqlite3_close(db);
  areas.close_all();
  if (argc <= 2) std::filesystem::remove_all(dir);
  return 0;
}
