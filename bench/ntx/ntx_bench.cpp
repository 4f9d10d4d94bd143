// NTX indexes on the turnover table, beside SQLite doing the same work on
// the same rows and a plain sequential read of the table file, in one run
// (Google Benchmark; a side-by-side table closes the run):
//   build/*  the indexes on KONTO+MM, DTOS(DATA_K)+NRDOW and STR(LP,6)
//            (SQLite: CREATE INDEX on the same columns, dropped again
//            outside the timing);
//   seek/*   100,000 random exact seeks on KONTO+MM, each loading the
//            record, on the table opened exclusively and shared (SQLite:
//            SELECT * ... WHERE konto=? AND mm=?, as it ships);
//   seek/floor shared  the system calls of a shared seek alone: the
//            index lock pair, the index header, the record;
//   walk/*   every record in KONTO+MM order, on the table opened
//            exclusively and shared (SQLite: ORDER BY konto, mm);
//   plain    a sequential read of the table file.
// Usage: ntx_bench [--records=N] [--dir=folder [--reuse]] [benchmark flags]
// (default 1,000,000 records in a new temporary folder; the 10^7 figure is
// --records=10000000).
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <string>

#include "common/bench_util.h"
#include "common/side_by_side.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/table_routines.h"
#include "dbf/work_areas.h"
#include "xbase/builtins.h"
#include "xbase/dates.h"
#include "xbase/eval/eval_builtins.h"

namespace {

using namespace bench;  // Clock, since, check, sq, plain_read

uint32_t g_n = 1000000;
std::string g_dir, g_table, g_db;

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
  std::snprintf(r.konto, sizeof r.konto, "%03u-%02u-%04u", 200 + h % 700, (h >> 8) % 100, (h >> 13) % 5000);
  std::snprintf(r.mm, sizeof r.mm, "%02u", 1 + (i % 12));
  r.cents = int64_t(h % 100000000) * (((h >> 5) % 20) == 0 ? -1 : 1);
  r.lp = i % 1000000;
  std::snprintf(r.nrdow, sizeof r.nrdow, "FV/%07u", (h >> 7) % 10000000);
  r.y = 2026;
  r.m = 1 + int(i % 12);
  r.d = 1 + int(h % 28);
  return r;
}

struct Build {
  const char* name;
  const char* key;
  const char* file;
  const char* sql;
};
const Build kBuilds[] = {
    {"KONTO+MM", "KONTO+MM", "OBKM.NTX", "CREATE INDEX i_km ON obroty(konto, mm)"},
    {"DTOS(DATA_K)+NRDOW", "DTOS(DATA_K)+NRDOW", "OBDN.NTX", "CREATE INDEX i_dn ON obroty(data_k, nrdow)"},
    {"STR(LP,6)", "STR(LP,6)", "OBLP.NTX", "CREATE INDEX i_lp ON obroty(lp)"},
};

void build_files(bool reuse) {
  auto t = Clock::now();
  g_table = g_dir + "/OBROTY.DBF";
  g_db = g_dir + "/obroty.sqlite";
  if (reuse && std::filesystem::exists(g_dir + "/SEEK.NTX")) return;
  std::filesystem::remove(g_table);
  std::filesystem::remove(g_db);
  const std::vector<dbf::FieldDef> defs = {{"KONTO", 'C', 13, 0},   {"MM", 'C', 2, 0},    {"WARTOSC", 'N', 17, 2},
                                           {"LP", 'N', 6, 0},       {"NRDOW", 'C', 10, 0}, {"DATA_K", 'D', 8, 0}};
  check(dbf::Table::create(g_table, defs), "create");
  {
    dbf::WorkAreas areas;
    areas.install();
    check(areas.use(1, g_table, "OBROTY", dbf::OpenMode{}), "use");
    dbf::WorkArea& a = *areas.area(1);
    for (uint32_t i = 1; i <= g_n; ++i) {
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
    // The KONTO+MM index the seeks and the walk go through.
    dbf::IndexSpec spec;
    spec.file = g_dir + "/SEEK.NTX";
    spec.key = "KONTO+MM";
    check(a.create_order(spec, false), "index");
  }
  sqlite3* db = nullptr;
  sqlite3_open(g_db.c_str(), &db);
  sq(db, "PRAGMA journal_mode=WAL");
  sq(db, "PRAGMA synchronous=NORMAL");
  sq(db, "CREATE TABLE obroty(konto TEXT, mm TEXT, wartosc INTEGER, lp INTEGER, nrdow TEXT, data_k TEXT)");
  sq(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO obroty VALUES(?,?,?,?,?,?)", -1, &ins, nullptr);
  for (uint32_t i = 1; i <= g_n; ++i) {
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
  sq(db, "CREATE INDEX i_seek ON obroty(konto, mm)");
  sqlite3_close(db);
  std::fprintf(stderr, "built %u records in %s (%.1f s)\n", g_n, g_dir.c_str(), since(t));
}

// The table open in work area 1, installed for the evaluator.
struct Area {
  dbf::WorkAreas areas;
  dbf::WorkArea* a = nullptr;
  explicit Area(bool with_seek_order, bool shared = false) {
    areas.install();
    check(areas.use(1, g_table, "OBROTY", dbf::OpenMode{shared, false}), "use");
    a = areas.area(1);
    if (with_seek_order) {
      check(a->add_order_file(g_dir + "/SEEK.NTX"), "index");
      check(a->set_order(1), "order");
    }
  }
};

void BM_BuildEngine(benchmark::State& state, const Build* b) {
  Area area(false);
  dbf::IndexSpec spec;
  spec.file = g_dir + "/" + b->file;
  spec.key = b->key;
  for (auto _ : state) check(area.a->create_order(spec, false), "index");
  state.SetItemsProcessed(int64_t(state.iterations()) * g_n);
}

void BM_BuildSqlite(benchmark::State& state, const Build* b) {
  sqlite3* db = nullptr;
  sqlite3_open(g_db.c_str(), &db);
  const std::string drop = "DROP INDEX " + std::string(std::strstr(b->sql, "i_"), 4);
  for (auto _ : state) {
    sq(db, b->sql);
    state.PauseTiming();
    sq(db, drop.c_str());
    state.ResumeTiming();
  }
  sqlite3_close(db);
  state.SetItemsProcessed(int64_t(state.iterations()) * g_n);
}

// The probes: rows at random record numbers (the same on every side).
struct Probes {
  std::vector<Row> rows;
  std::vector<uint32_t> recnos;
};
const Probes& probe_set() {
  static const Probes p = [] {
    std::mt19937 rng(1);
    Probes v;
    for (int i = 0; i < 100000; ++i) {
      v.recnos.push_back(1 + rng() % g_n);
      v.rows.push_back(make_row(v.recnos.back()));
    }
    return v;
  }();
  return p;
}
const std::vector<Row>& probes() { return probe_set().rows; }

// Every seek benchmark starts from its files in the system's cache, read
// once before the timing as `cat` would, and from a fresh open: the engine
// and SQLite are warmed alike, neither by seeks of its own.
void warm(std::initializer_list<const std::string*> files) {
  for (const std::string* f : files) plain_read(*f);
}

void BM_SeekEngine(benchmark::State& state, bool shared) {
  const std::string index = g_dir + "/SEEK.NTX";
  warm({&g_table, &index});
  Area area(true, shared);
  std::vector<xb::Value> keys;
  for (const Row& r : probes()) {
    std::string key(r.konto);
    key.resize(13, ' ');
    keys.emplace_back(key + r.mm);
  }
  for (auto _ : state) {
    int found = 0;
    for (const xb::Value& k : keys) {
      check(area.a->seek(k, false), "seek");
      found += area.a->found();
      benchmark::DoNotOptimize(area.a->field_raw(2).data());
    }
    if (found != int(keys.size())) state.SkipWithError("a seek missed");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(keys.size()));
}

void BM_SeekSqlite(benchmark::State& state) {
  warm({&g_db});
  Query query(g_db, "SELECT * FROM obroty WHERE konto=? AND mm=? LIMIT 1");
  for (auto _ : state) {
    int found = 0;
    for (const Row& r : probes()) {
      sqlite3_bind_text(query.st, 1, r.konto, -1, SQLITE_STATIC);
      sqlite3_bind_text(query.st, 2, r.mm, -1, SQLITE_STATIC);
      if (sqlite3_step(query.st) == SQLITE_ROW) {
        ++found;
        benchmark::DoNotOptimize(sqlite3_column_int64(query.st, 2));
      }
      sqlite3_reset(query.st);
    }
    if (found != int(probes().size())) state.SkipWithError("a seek missed");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(probes().size()));
}

// The floor of a shared seek: the system calls it cannot do without,
// alone, for each probe: the index lock taken shared and let go (the
// lock byte every station uses), the index header read (another
// station's change shows there), the record read where it lies.
void BM_SeekFloor(benchmark::State& state) {
  const std::string index = g_dir + "/SEEK.NTX";
  warm({&g_table, &index});
  const int ti = ::open(g_table.c_str(), O_RDONLY), ii = ::open(index.c_str(), O_RDONLY);
  unsigned char head[32];
  if (ti < 0 || ii < 0 || ::pread(ti, head, sizeof head, 0) != ssize_t(sizeof head)) {
    state.SkipWithError("open");
    return;
  }
  const uint32_t header_len = head[8] | head[9] << 8, record_len = head[10] | head[11] << 8;
  char page[1024], rec[1024];
  struct flock fl{};
  fl.l_whence = SEEK_SET;
  fl.l_start = 1000000000;
  fl.l_len = 1;
  bool ok = true;
  for (auto _ : state) {
    for (uint32_t recno : probe_set().recnos) {
      fl.l_type = F_RDLCK;
      ok = ok && ::fcntl(ii, F_OFD_SETLKW, &fl) == 0;
      ok = ok && ::pread(ii, page, sizeof page, 0) == ssize_t(sizeof page);
      fl.l_type = F_UNLCK;
      ok = ok && ::fcntl(ii, F_OFD_SETLK, &fl) == 0;
      ok = ok && ::pread(ti, rec, record_len, off_t(header_len) + off_t(recno - 1) * record_len) == ssize_t(record_len);
      benchmark::DoNotOptimize(rec[3]);
    }
  }
  if (!ok) state.SkipWithError("a system call failed");
  ::close(ti);
  ::close(ii);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(probe_set().recnos.size()));
}

// The walk over the table opened exclusively, and the same walk over it
// opened shared (as every station of a network works).
void BM_WalkEngine(benchmark::State& state, bool shared) {
  Area area(true, shared);
  for (auto _ : state) {
    uint64_t walked = 0, sum = 0;
    check(area.a->go_top(), "top");
    while (!area.a->eof()) {
      sum += uint8_t(area.a->field_raw(0)[0]);
      ++walked;
      check(area.a->skip(1), "skip");
    }
    benchmark::DoNotOptimize(sum);
    if (walked != g_n) state.SkipWithError("walk missed records");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * g_n);
}

void BM_WalkSqlite(benchmark::State& state) {
  Query query(g_db, "SELECT konto, mm, wartosc FROM obroty ORDER BY konto, mm");
  for (auto _ : state) {
    uint64_t walked = 0, sum = 0;
    while (sqlite3_step(query.st) == SQLITE_ROW) {
      sum += sqlite3_column_text(query.st, 0)[0];
      ++walked;
    }
    sqlite3_reset(query.st);
    benchmark::DoNotOptimize(sum);
    if (walked != g_n) state.SkipWithError("walk missed records");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * g_n);
}

void BM_Plain(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plain_read(g_table));
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args = bench::parse_args(argc, argv, "ntx_bench");
  g_n = args.records;
  g_dir = args.dir;
  xb::register_builtins();
  xb::eval::register_eval_builtins();
  dbf::register_table_routines();
  ntx::install_ntx();
  build_files(args.reuse);

  using benchmark::kMillisecond;
  for (const Build& b : kBuilds) {
    benchmark::RegisterBenchmark(("build " + std::string(b.name) + "/engine").c_str(), BM_BuildEngine, &b)
        ->Unit(kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("build " + std::string(b.name) + "/sqlite").c_str(), BM_BuildSqlite, &b)
        ->Unit(kMillisecond)->UseRealTime();
  }
  benchmark::RegisterBenchmark("seek/engine", BM_SeekEngine, false)->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("seek/engine shared", BM_SeekEngine, true)->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("seek/floor shared", BM_SeekFloor)->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("seek/sqlite", BM_SeekSqlite)->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("walk/engine", BM_WalkEngine, false)->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("walk/engine shared", BM_WalkEngine, true)->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("walk/sqlite", BM_WalkSqlite)->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("plain read", BM_Plain)->Unit(kMillisecond)->UseRealTime();

  bench::run_side_by_side(args,
                          {{"build KONTO+MM / sqlite", "build KONTO+MM/engine", "build KONTO+MM/sqlite", 0.4},
                           {"build DTOS(DATA_K)+NRDOW / sqlite", "build DTOS(DATA_K)+NRDOW/engine",
                            "build DTOS(DATA_K)+NRDOW/sqlite", 0},
                           {"build STR(LP,6) / sqlite", "build STR(LP,6)/engine", "build STR(LP,6)/sqlite", 0.4},
                           {"100,000 random exact seeks / sqlite", "seek/engine", "seek/sqlite", 0.4},
                           {"100,000 random seeks, shared / sqlite", "seek/engine shared", "seek/sqlite",
                            0.3},
                           {"100,000 random seeks, shared / floor", "seek/engine shared", "seek/floor shared", 0},
                           {"shared seek floor / sqlite", "seek/floor shared", "seek/sqlite", 0},
                           {"full walk in KONTO+MM order / sqlite", "walk/engine", "walk/sqlite", 0.3},
                           {"full walk, shared / sqlite", "walk/engine shared", "walk/sqlite", 0.3},
                           {"full walk / plain read", "walk/engine", "plain read", 0}});
  if (args.own_dir) std::filesystem::remove_all(g_dir);
  return 0;
}
