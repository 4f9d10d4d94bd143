// The table engine on the monthly turnover table, beside the physical limit
// (plain reading and copying of the same file) and SQLite doing the same
// work, in one run (Google Benchmark; a side-by-side table closes the run):
//   append/*  N records (engine: all nine fields put through the field
//             codec; SQLite: INSERT in one transaction);
//   scan/*    every record, summing WARTOSC by STR in exact fixed point,
//             the table opened exclusively and shared (plain: a sequential
//             read of the whole file, the floor); the table in the
//             system's cache, and read from the disk (`cold`);
//   goto/*    100,000 GOTOs in small neighbourhoods of random records, each
//             reading a field (SQLite: SELECT by rowid; plain: one pread of
//             the record);
//   pack/*    a table with 1 % of the records deleted (cp: the file copied
//             as cp copies it, then one fsync; SQLite: DELETE + VACUUM is
//             timed for the VACUUM alone).
// Usage: dbf_bench [--records=N] [--dir=folder [--reuse]] [benchmark flags]
// (default 1,000,000 records in a new temporary folder; the 10^7 figure is
// --records=10000000).
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/bench_util.h"
#include "common/side_by_side.h"
#include "dbf/field_codec.h"
#include "dbf/work_areas.h"
#include "platform/processes.h"
#include "xbase/amount.h"

namespace {

using namespace bench;  // Clock, since, check, sq, plain_read

uint32_t g_n = 1000000;
std::string g_dir, g_table, g_db, g_pack_src;
int64_t g_sum_w = 0, g_sum_m = 0;  // the sums SQLite answers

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

const std::vector<dbf::FieldDef> kDefs = {
    {"KONTO", 'C', 13, 0}, {"MM", 'C', 2, 0},    {"STR", 'C', 1, 0},    {"WARTOSC", 'N', 17, 2}, {"DZIENNIK", 'C', 3, 0},
    {"LP", 'C', 6, 0},     {"NRDOW", 'C', 10, 0}, {"DATA_K", 'D', 8, 0}, {"TRESC", 'C', 30, 0}};

void engine_append(const std::string& table) {
  std::filesystem::remove(table);
  check(dbf::Table::create(table, kDefs), "create");
  dbf::WorkAreas areas;
  check(areas.use(1, table, "OBROTY", dbf::OpenMode{}), "use");
  dbf::WorkArea& a = *areas.area(1);
  for (uint32_t i = 1; i <= g_n; ++i) {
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
  areas.close_all();
}

void sqlite_append(const std::string& path) {
  std::filesystem::remove(path);
  std::filesystem::remove(path + "-wal");
  std::filesystem::remove(path + "-shm");
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sq(db, "PRAGMA journal_mode=WAL");
  sq(db, "PRAGMA synchronous=NORMAL");
  sq(db, "CREATE TABLE obroty(konto TEXT, mm TEXT, str TEXT, wartosc INTEGER, dziennik TEXT, lp TEXT, "
         "nrdow TEXT, data_k INTEGER, tresc TEXT)");
  sq(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO obroty VALUES(?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
  for (uint32_t i = 1; i <= g_n; ++i) {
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
  sqlite3_close(db);
}

// Copies `from` to `to` as cp does on Linux (copy_file_range in the
// kernel), then makes the copy durable with one fsync.
void copy_and_sync(const std::string& from, const std::string& to, bool sync) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (in < 0 || out < 0) {
    std::perror("copy");
    std::exit(1);
  }
  while (::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0) > 0) {
  }
  if (sync) ::fsync(out);
  ::close(in);
  ::close(out);
}

void build_files(bool reuse) {
  auto t = Clock::now();
  g_table = g_dir + "/OBROTY.DBF";
  g_db = g_dir + "/obroty.sqlite";
  g_pack_src = g_dir + "/PACKSRC.DBF";
  if (!reuse || !std::filesystem::exists(g_pack_src)) {
    engine_append(g_table);
    sqlite_append(g_db);
    copy_and_sync(g_table, g_pack_src, true);
    // The pack source: the table with every 100th record marked deleted.
    dbf::WorkAreas areas;
    check(areas.use(1, g_pack_src, "PACKSRC", dbf::OpenMode{}), "use");
    dbf::WorkArea& a = *areas.area(1);
    for (uint32_t r = 100; r <= g_n; r += 100) {
      check(a.go_to(r), "goto");
      check(a.delete_record(), "delete");
    }
    areas.close_all();
  }
  {
    Query query(g_db, "SELECT str, SUM(wartosc) FROM obroty GROUP BY str");
    while (sqlite3_step(query.st) == SQLITE_ROW)
      (sqlite3_column_text(query.st, 0)[0] == 'W' ? g_sum_w : g_sum_m) = sqlite3_column_int64(query.st, 1);
  }
  std::fprintf(stderr, "built %u records in %s (%.1f s)\n", g_n, g_dir.c_str(), since(t));
}

// ---- append ----

void BM_AppendEngine(benchmark::State& state) {
  for (auto _ : state) engine_append(g_dir + "/APPEND.DBF");
  std::filesystem::remove(g_dir + "/APPEND.DBF");
}

void BM_AppendSqlite(benchmark::State& state) {
  for (auto _ : state) sqlite_append(g_dir + "/append.sqlite");
  std::filesystem::remove(g_dir + "/append.sqlite");
}

// ---- scan: sum WARTOSC by STR, exact ----

// The table's pages out of the system's cache (written and synced when the
// data were made), so that the next read comes from the disk.
void evict(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0 || ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) std::fprintf(stderr, "evict %s failed\n", path.c_str());
  if (fd >= 0) ::close(fd);
}

// Warm: both modes start from the table in the system's cache, read once
// before the timing as `cat` would, so the entry run first is not the one
// that pays for pages another program's work pushed out.  Cold: every pass
// starts with the table out of the cache (the eviction is not timed).
struct ScanMode {
  bool shared, cold;
};
void BM_ScanEngine(benchmark::State& state, ScanMode mode) {
  if (!mode.cold) plain_read(g_table);
  dbf::WorkAreas areas;
  check(areas.use(1, g_table, "OBROTY", dbf::OpenMode{mode.shared, false}), "use");
  dbf::WorkArea& a = *areas.area(1);
  for (auto _ : state) {
    if (mode.cold) {
      state.PauseTiming();
      evict(g_table);
      state.ResumeTiming();
    }
    int64_t sum_w = 0, sum_m = 0;
    bool bad = false;
    check(a.go_top(), "top");
    while (!a.eof()) {
      int64_t v;
      if (!dbf::parse_scaled(a.field_raw(3), 2, &v)) bad = true;
      (a.field_raw(2)[0] == 'W' ? sum_w : sum_m) += v;
      check(a.skip(1), "skip");
    }
    if (bad || sum_w != g_sum_w || sum_m != g_sum_m) {
      state.SkipWithError("sums differ from SQLite");
      break;
    }
  }
  xb::Amount w = xb::Amount::from_units(g_sum_w, 2), m = xb::Amount::from_units(g_sum_m, 2);
  state.SetLabel("W " + w.to_string() + " M " + m.to_string());
  state.SetItemsProcessed(int64_t(state.iterations()) * g_n);
}

// The same sums through the engine's block scan: whole blocks of records
// read and parsed on as many threads as the benchmark has cores (its affinity; up to 8).
void BM_ScanEngineBlocks(benchmark::State& state) {
  dbf::WorkAreas areas;
  check(areas.use(1, g_table, "OBROTY", dbf::OpenMode{}), "use");
  dbf::WorkArea& a = *areas.area(1);
  const dbf::Table& t = *a.table();
  const uint32_t rl = t.record_len();
  const uint32_t off_str = t.fields()[2].offset, off_val = t.fields()[3].offset;
  const size_t len_val = t.fields()[3].len();
  const unsigned threads = std::clamp(plat::usable_cores(), 1u, 8u);
  for (auto _ : state) {
    std::atomic<int64_t> sum_w{0}, sum_m{0};
    std::atomic<bool> bad{false};
    check(a.scan(threads, [&](uint32_t, uint32_t n, const char* recs) {
            int64_t w = 0, m = 0;
            bool ok = true;
            for (const char* r = recs; r < recs + size_t(n) * rl; r += rl) {
              int64_t v;
              ok &= dbf::parse_scaled({r + off_val, len_val}, 2, &v);
              (r[off_str] == 'W' ? w : m) += v;
            }
            sum_w += w;
            sum_m += m;
            if (!ok) bad = true;
          }),
          "scan");
    if (bad || sum_w != g_sum_w || sum_m != g_sum_m) {
      state.SkipWithError("sums differ from SQLite");
      break;
    }
  }
  state.SetLabel(std::to_string(threads) + " threads");
  state.SetItemsProcessed(int64_t(state.iterations()) * g_n);
}

void BM_ScanPlain(benchmark::State& state, bool cold) {
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      evict(g_table);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(plain_read(g_table));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * g_n);
}

void BM_ScanSqlite(benchmark::State& state) {
  Query query(g_db, "SELECT str, SUM(wartosc) FROM obroty GROUP BY str");
  for (auto _ : state) {
    int64_t w = 0, m = 0;
    while (sqlite3_step(query.st) == SQLITE_ROW)
      (sqlite3_column_text(query.st, 0)[0] == 'W' ? w : m) = sqlite3_column_int64(query.st, 1);
    sqlite3_reset(query.st);
    benchmark::DoNotOptimize(w + m);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * g_n);
}

// ---- GOTO near random points (a browse screen, or NTX seeks then GOTO) ----

const std::vector<uint32_t>& goto_targets() {
  static const std::vector<uint32_t> targets = [] {
    std::vector<uint32_t> t;
    uint32_t seed = 12345;
    for (int p = 0; p < 5000; ++p) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t base = 1 + (seed >> 8) % g_n;
      for (int k = 0; k < 20; ++k) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t r = base + (seed >> 8) % 24;
        t.push_back(r > g_n ? g_n : r);
      }
    }
    return t;
  }();
  return targets;
}

void BM_GotoEngine(benchmark::State& state) {
  dbf::WorkAreas areas;
  check(areas.use(1, g_table, "OBROTY", dbf::OpenMode{}), "use");
  dbf::WorkArea& a = *areas.area(1);
  for (auto _ : state) {
    uint64_t sum = 0;
    for (uint32_t r : goto_targets()) {
      check(a.go_to(r), "goto");
      sum += uint8_t(a.field_raw(5)[5]);
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_GotoPlain(benchmark::State& state) {
  int fd = ::open(g_table.c_str(), O_RDONLY | O_CLOEXEC);
  char head[12];
  if (::pread(fd, head, sizeof head, 0) != sizeof head) std::exit(1);
  const uint32_t hl = uint8_t(head[8]) | uint32_t(uint8_t(head[9])) << 8;
  const uint32_t rl = uint8_t(head[10]) | uint32_t(uint8_t(head[11])) << 8;
  std::vector<char> rec(rl);
  for (auto _ : state) {
    uint64_t sum = 0;
    for (uint32_t r : goto_targets()) {
      if (::pread(fd, rec.data(), rl, off_t(hl) + off_t(r - 1) * rl) != ssize_t(rl)) std::exit(1);
      sum += uint8_t(rec[1 + 13 + 2 + 1 + 17 + 3 + 5]);
    }
    benchmark::DoNotOptimize(sum);
  }
  ::close(fd);
}

void BM_GotoSqlite(benchmark::State& state) {
  Query query(g_db, "SELECT * FROM obroty WHERE rowid=?");
  for (auto _ : state) {
    uint64_t sum = 0;
    for (uint32_t r : goto_targets()) {
      sqlite3_bind_int64(query.st, 1, r);
      if (sqlite3_step(query.st) == SQLITE_ROW) sum += sqlite3_column_text(query.st, 5)[5];
      sqlite3_reset(query.st);
    }
    benchmark::DoNotOptimize(sum);
  }
}

// ---- pack with 1 % deleted ----

void BM_PackEngine(benchmark::State& state) {
  const std::string t = g_dir + "/PACK.DBF";
  uint32_t left = 0;
  for (auto _ : state) {
    state.PauseTiming();
    copy_and_sync(g_pack_src, t, true);
    {
      dbf::WorkAreas areas;
      check(areas.use(1, t, "PACK", dbf::OpenMode{}), "use");
      state.ResumeTiming();
      check(areas.area(1)->pack(), "pack");
      state.PauseTiming();
      left = areas.area(1)->reccount();
      areas.close_all();
    }
    state.ResumeTiming();
  }
  if (left != g_n - g_n / 100) state.SkipWithError("wrong record count after pack");
  std::filesystem::remove(t);
}

void BM_PackCp(benchmark::State& state) {
  const std::string t = g_dir + "/CPREF.DBF";
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(t);
    state.ResumeTiming();
    copy_and_sync(g_pack_src, t, true);
  }
  std::filesystem::remove(t);
}

void BM_PackSqlite(benchmark::State& state) {
  const std::string p = g_dir + "/pack.sqlite";
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* src = nullptr;
    sqlite3* db = nullptr;
    std::filesystem::remove(p);
    sqlite3_open(g_db.c_str(), &src);
    sqlite3_open(p.c_str(), &db);
    sqlite3_backup* b = sqlite3_backup_init(db, "main", src, "main");
    sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    sqlite3_close(src);
    sq(db, "DELETE FROM obroty WHERE rowid % 100 = 0");
    state.ResumeTiming();
    sq(db, "VACUUM");
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  std::filesystem::remove(p);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args = bench::parse_args(argc, argv, "dbf_bench");
  g_n = args.records;
  g_dir = args.dir;
  build_files(args.reuse);

  using benchmark::kMillisecond;
  benchmark::RegisterBenchmark("append/engine", BM_AppendEngine)->Unit(kMillisecond)->Iterations(1)->UseRealTime();
  benchmark::RegisterBenchmark("append/sqlite", BM_AppendSqlite)->Unit(kMillisecond)->Iterations(1)->UseRealTime();
  benchmark::RegisterBenchmark("scan/engine", BM_ScanEngine, ScanMode{false, false})->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("scan/engine shared", BM_ScanEngine, ScanMode{true, false})->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("scan/engine cold", BM_ScanEngine, ScanMode{false, true})->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("scan/engine cold shared", BM_ScanEngine, ScanMode{true, true})
      ->Unit(kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("scan/engine blocks", BM_ScanEngineBlocks)->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("scan/plain", BM_ScanPlain, false)->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("scan/plain cold", BM_ScanPlain, true)->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("scan/sqlite", BM_ScanSqlite)->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("goto/engine", BM_GotoEngine)->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("goto/plain", BM_GotoPlain)->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("goto/sqlite", BM_GotoSqlite)->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("pack/engine", BM_PackEngine)->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("pack/cp+fsync", BM_PackCp)->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("pack/sqlite", BM_PackSqlite)->Unit(kMillisecond)->Iterations(1)->UseRealTime();

  bench::run_side_by_side(args,
                          {{"append / sqlite", "append/engine", "append/sqlite", 0},
                           {"scan exact sums, record loop / plain read", "scan/engine", "scan/plain", 0},
                           {"scan exact sums, block scan / plain read", "scan/engine blocks", "scan/plain", 2.0},
                           {"record loop, exclusive / shared", "scan/engine", "scan/engine shared", 1.0},
                           {"record loop from the disk, exclusive / shared", "scan/engine cold", "scan/engine cold shared",
                            1.0},
                           {"record loop from the disk / plain read from the disk", "scan/engine cold", "scan/plain cold",
                            0},
                           {"scan exact sums / sqlite", "scan/engine", "scan/sqlite", 0},
                           {"100,000 GOTO / plain pread", "goto/engine", "goto/plain", 0},
                           {"100,000 GOTO / sqlite", "goto/engine", "goto/sqlite", 0},
                           {"pack 1 % deleted / cp + fsync", "pack/engine", "pack/cp+fsync", 3.0},
                           {"pack 1 % deleted / sqlite VACUUM", "pack/engine", "pack/sqlite", 0}});
  if (args.own_dir) std::filesystem::remove_all(g_dir);
  return 0;
}
