// The table engine on the monthly turnover table, beside the physical limit
// (plain sequential reading of the same file) and SQLite doing the same
// work, in one run:
//   append  N records (all nine fields put through the field codec);
//   scan    every record, summing WARTOSC by STR in exact fixed point;
//   goto    100,000 GOTOs in small neighbourhoods of random records, each
//           reading a field (SQLite: SELECT by rowid);
//   pack    with 1 % of the records deleted.
// Usage: dbf_bench [records=1000000] [folder=a new temporary folder]
// Prints a table of seconds and the peak resident memory after each step.
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/bench_util.h"
#include "dbf/field_codec.h"
#include "dbf/work_areas.h"
#include "xbase/amount.h"

namespace {

using namespace bench;  // Clock, since, peak_rss_mb, check, sq, plain_read

// One generated turnover row.
struct Row {
  char konto[14];
  char mm[3];
  char str[2];
  int64_t cents;
  char dziennik[4];
  char lp[7];
  char nrdow[11];
  int32_t jd;
  char tresc[31];
};

Row make_row(uint32_t i) {
  Row r;
  uint32_t h = i * 2654435761u;
  std::snprintf(r.konto, sizeof r.konto, "%03u-%02u-%06u", 200 + h % 700, (h >> 8) % 100, i % 1000000);
  std::snprintf(r.mm, sizeof r.mm, "%02u", 1 + (i % 12));
  r.str[0] = (h >> 3) & 1 ? 'W' : 'M';
  r.str[1] = 0;
  r.cents = int64_t(h % 100000000) * (((h >> 5) % 20) == 0 ? -1 : 1);
  std::snprintf(r.dziennik, sizeof r.dziennik, "D%02u", (h >> 11) % 20);
  std::snprintf(r.lp, sizeof r.lp, "%06u", i % 1000000);
  std::snprintf(r.nrdow, sizeof r.nrdow, "FV/%07u", i % 10000000);
  r.jd = dbf::julian_day(2026, 1 + int(i % 12), 1 + int(h % 28));
  std::snprintf(r.tresc, sizeof r.tresc, "Zapis ksiegowy nr %u", i);
  return r;
}

void line(const char* step, double ours, double plain, double sqlite) {
  std::printf("%-34s %10.3f %12.3f %10.3f %9.2fx %9.2fx %8ld\n", step, ours, plain, sqlite, ours / plain,
              ours / sqlite, peak_rss_mb());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t n = argc > 1 ? uint32_t(std::stoul(argv[1])) : 1000000;
  const std::string dir = bench::work_dir(argc, argv, "dbf_bench");
  const std::string table = dir + "/OBROTY.DBF";
  const std::string db_path = dir + "/obroty.sqlite";
  std::filesystem::remove(table);
  std::filesystem::remove(db_path);

  std::printf("records: %u, folder: %s\n", n, dir.c_str());
  std::printf("%-34s %10s %12s %10s %10s %10s %8s\n", "step", "engine s", "plain read s", "sqlite s", "vs plain",
              "vs sqlite", "rss MB");

  // ---- append ----
  const std::vector<dbf::FieldDef> defs = {
      {"KONTO", 'C', 13, 0}, {"MM", 'C', 2, 0},  {"STR", 'C', 1, 0},  {"WARTOSC", 'N', 17, 2}, {"DZIENNIK", 'C', 3, 0},
      {"LP", 'C', 6, 0},     {"NRDOW", 'C', 10, 0}, {"DATA_K", 'D', 8, 0}, {"TRESC", 'C', 30, 0}};
  check(dbf::Table::create(table, defs), "create");
  dbf::WorkAreas areas;
  areas.install();
  check(areas.use(1, table, "OBROTY", dbf::OpenMode{}), "use");
  dbf::WorkArea& a = *areas.area(1);
  auto t = Clock::now();
  for (uint32_t i = 1; i <= n; ++i) {
    Row r = make_row(i);
    check(a.append_blank(), "append");
    check(a.put(0, xb::Value(std::string(r.konto))), "put");
    check(a.put(1, xb::Value(std::string(r.mm))), "put");
    check(a.put(2, xb::Value(std::string(r.str))), "put");
    check(a.put(3, xb::Value::num(double(r.cents) / 100.0, 17, 2)), "put");
    check(a.put(4, xb::Value(std::string(r.dziennik))), "put");
    check(a.put(5, xb::Value(std::string(r.lp))), "put");
    check(a.put(6, xb::Value(std::string(r.nrdow))), "put");
    check(a.put(7, xb::Value(xb::Date{r.jd})), "put");
    check(a.put(8, xb::Value(std::string(r.tresc))), "put");
  }
  check(a.commit(), "commit");
  double ours_append = since(t);

  sqlite3* db = nullptr;
  sqlite3_open(db_path.c_str(), &db);
  sq(db, "PRAGMA journal_mode=WAL");
  sq(db, "PRAGMA synchronous=NORMAL");
  sq(db, "CREATE TABLE obroty(konto TEXT, mm TEXT, str TEXT, wartosc INTEGER, dziennik TEXT, lp TEXT, "
         "nrdow TEXT, data_k INTEGER, tresc TEXT)");
  t = Clock::now();
  sq(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO obroty VALUES(?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
  for (uint32_t i = 1; i <= n; ++i) {
    Row r = make_row(i);
    sqlite3_bind_text(ins, 1, r.konto, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, r.mm, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 3, r.str, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(ins, 4, r.cents);
    sqlite3_bind_text(ins, 5, r.dziennik, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 6, r.lp, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 7, r.nrdow, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(ins, 8, r.jd);
    sqlite3_bind_text(ins, 9, r.tresc, -1, SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sq(db, "COMMIT");
  double sqlite_append = since(t);
  line("append (9 fields put per record)", ours_append, plain_read(table), sqlite_append);

  // ---- scan: sum WARTOSC by STR, exact ----
  const int passes = std::getenv("DBF_BENCH_SCAN_PASSES") ? std::atoi(std::getenv("DBF_BENCH_SCAN_PASSES")) : 1;
  for (int pass = 0; pass < passes; ++pass) {
    auto tw = Clock::now();
    int64_t w = 0;
    check(a.go_top(), "top");
    while (!a.eof()) {
      w += a.field_raw(2)[0];
      check(a.skip(1), "skip");
    }
    std::printf("  %-32s %10.3f\n", "(skip alone, no field work)", since(tw));
    if (w == 1) std::puts("");
  }
  t = Clock::now();
  std::map<char, xb::Amount> sums;
  xb::Amount wn = xb::Amount::from_units(0, 2), ma = xb::Amount::from_units(0, 2);
  int64_t sum_w = 0, sum_m = 0;
  bool bad = false;
  check(a.go_top(), "top");
  while (!a.eof()) {
    int64_t v;
    if (!dbf::parse_scaled(a.field_raw(3), 2, &v)) bad = true;
    (a.field_raw(2)[0] == 'W' ? sum_w : sum_m) += v;
    check(a.skip(1), "skip");
  }
  wn += xb::Amount::from_units(sum_w, 2);
  ma += xb::Amount::from_units(sum_m, 2);
  double ours_scan = since(t);
  double plain_scan = plain_read(table);
  t = Clock::now();
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT str, SUM(wartosc) FROM obroty GROUP BY str", -1, &q, nullptr);
  int64_t sq_w = 0, sq_m = 0;
  while (sqlite3_step(q) == SQLITE_ROW)
    (sqlite3_column_text(q, 0)[0] == 'W' ? sq_w : sq_m) = sqlite3_column_int64(q, 1);
  sqlite3_finalize(q);
  double sqlite_scan = since(t);
  line("scan: sum WARTOSC by STR (exact)", ours_scan, plain_scan, sqlite_scan);
  if (bad || sq_w != sum_w || sq_m != sum_m) {
    std::fprintf(stderr, "sums differ: engine W %s M %s, sqlite W %lld M %lld\n", wn.to_string().c_str(),
                 ma.to_string().c_str(), (long long)sq_w, (long long)sq_m);
    return 1;
  }
  std::printf("%-34s W %s  M %s\n", "  sums (agree with sqlite)", wn.to_string().c_str(), ma.to_string().c_str());

  // ---- GOTO near random points (a browse screen, or NTX seeks then GOTO) ----
  {
    std::vector<uint32_t> targets;
    uint32_t seed = 12345;
    for (int p = 0; p < 5000; ++p) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t base = 1 + (seed >> 8) % n;
      for (int k = 0; k < 20; ++k) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t r = base + (seed >> 8) % 24;
        targets.push_back(r > n ? n : r);
      }
    }
    t = Clock::now();
    uint64_t sum_ours = 0;
    for (uint32_t r : targets) {
      check(a.go_to(r), "goto");
      sum_ours += uint8_t(a.field_raw(5)[5]);
    }
    double ours_goto = since(t);
    t = Clock::now();
    sqlite3_stmt* g = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM obroty WHERE rowid=?", -1, &g, nullptr);
    uint64_t sum_sq = 0;
    for (uint32_t r : targets) {
      sqlite3_bind_int64(g, 1, r);
      if (sqlite3_step(g) == SQLITE_ROW) sum_sq += sqlite3_column_text(g, 5)[5];
      sqlite3_reset(g);
    }
    sqlite3_finalize(g);
    line("100,000 GOTO near random points", ours_goto, plain_read(table), since(t));
    if (sum_ours != sum_sq) {
      std::fprintf(stderr, "goto: records differ from sqlite\n");
      return 1;
    }
  }

  // ---- pack with 1 % deleted ----
  t = Clock::now();
  for (uint32_t r = 100; r <= n; r += 100) {
    check(a.go_to(r), "goto");
    check(a.delete_record(), "delete");
  }
  check(a.pack(), "pack");
  double ours_pack = since(t);
  const uint32_t left = a.reccount();
  t = Clock::now();
  sq(db, "DELETE FROM obroty WHERE rowid % 100 = 0");
  sq(db, "VACUUM");
  double sqlite_pack = since(t);
  line("pack with 1 % deleted", ours_pack, plain_read(table), sqlite_pack);
  std::printf("%-34s %u of %u\n", "  records after pack", left, n);
  sqlite3_close(db);
  areas.close_all();
  if (argc <= 2) std::filesystem::remove_all(dir);
  return 0;
}
