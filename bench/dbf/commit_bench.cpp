// The cost of a committed batch: 20 appended records with three indexes,
// made durable by COMMIT, beside SQLite doing the same in WAL mode and in
// rollback-journal mode (synchronous=FULL: each COMMIT on the disk), and
// the physical floor (the 20 records written and one fsync), in one run
// (Google Benchmark; a side-by-side table closes the run; goals: exclusive
// within SQLite's rollback journal, shared within 1.5x of it):
//   batch/engine exclusive   the table opened exclusively: appends kept in
//                            memory, COMMIT writes and syncs table and
//                            indexes (and the record of the change);
//   batch/engine shared      opened shared: each record and its keys written
//                            at once under the locks, COMMIT syncs;
//   batch/sqlite wal, batch/sqlite rollback, batch/plain.
// Each iteration is one batch; the tables start with --records records
// (default 100,000).  The time is the disk's flush time above all: compare
// the columns of one run on one disk.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/bench_util.h"
#include "common/side_by_side.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/table.h"
#include "dbf/table_routines.h"
#include "dbf/work_areas.h"
#include "xbase/builtins.h"
#include "xbase/eval/eval_builtins.h"

namespace {

using namespace bench;

constexpr int kBatch = 20;
uint32_t g_n = 100000;
std::string g_dir;
uint32_t g_next = 0;  // the next record's number (all tables)

const std::vector<dbf::FieldDef> kDefs = {{"KONTO", 'C', 13, 0}, {"MM", 'C', 2, 0}, {"WARTOSC", 'N', 17, 2},
                                          {"NRDOW", 'C', 10, 0}, {"TRESC", 'C', 30, 0}};

std::string konto(uint32_t i) { return std::to_string(100 + i % 899) + "-" + std::to_string(i % 97); }
std::string nrdow(uint32_t i) { return "D" + std::to_string(i * 7919u % 1000000); }

void put_row(dbf::WorkArea& a, uint32_t i) {
  check(a.append_blank(), "append");
  check(a.put(0, xb::Value(konto(i))), "put");
  check(a.put(1, xb::Value(std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1))), "put");
  check(a.put(2, xb::Value::num(double(i % 100000) / 100.0, 17, 2)), "put");
  check(a.put(3, xb::Value(nrdow(i))), "put");
  check(a.put(4, xb::Value("Zapis nr " + std::to_string(i))), "put");
}

// The table with its three indexes, `g_n` records.
void build_table(const std::string& path) {
  std::filesystem::remove(path);
  check(dbf::Table::create(path, kDefs), "create");
  dbf::WorkAreas areas;
  areas.install();
  check(areas.use(1, path, "OBROTY", dbf::OpenMode{}), "use");
  dbf::WorkArea& a = *areas.area(1);
  for (uint32_t i = 1; i <= g_n; ++i) put_row(a, i);
  check(a.commit(), "commit");
  const char* keys[][2] = {{"K1.NTX", "KONTO+MM"}, {"K2.NTX", "NRDOW"}, {"K3.NTX", "STR(WARTOSC,17,2)"}};
  for (auto& k : keys) {
    dbf::IndexSpec spec;
    spec.file = g_dir + "/" + k[0];
    spec.key = k[1];
    check(a.create_order(spec, true), "index");
  }
  areas.close_all();
}

void BM_Engine(benchmark::State& state, bool shared) {
  const std::string path = g_dir + "/OBROTY.DBF";
  dbf::WorkAreas areas;
  areas.install();
  check(areas.use(1, path, "OBROTY", dbf::OpenMode{shared, false}), "use");
  dbf::WorkArea& a = *areas.area(1);
  for (const char* k : {"K1.NTX", "K2.NTX", "K3.NTX"}) check(a.add_order_file(g_dir + "/" + k), "index");
  for (auto _ : state) {
    for (int r = 0; r < kBatch; ++r) {
      put_row(a, ++g_next);
      if (shared) check(a.unlock(0), "unlock");
    }
    check(a.commit(), "commit");
  }
  areas.close_all();
}

void BM_Sqlite(benchmark::State& state, const char* mode) {
  const std::string path = g_dir + "/obroty_" + mode + ".db";
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sq(db, (std::string("PRAGMA journal_mode=") + mode).c_str());
  sq(db, "PRAGMA synchronous=FULL");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO obroty VALUES(?,?,?,?,?)", -1, &ins, nullptr);
  for (auto _ : state) {
    sq(db, "BEGIN");
    for (int r = 0; r < kBatch; ++r) {
      const uint32_t i = ++g_next;
      const std::string k = konto(i), n = nrdow(i), t = "Zapis nr " + std::to_string(i);
      sqlite3_bind_text(ins, 1, k.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 2, std::to_string(i % 12 + 1).c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(ins, 3, i % 100000);
      sqlite3_bind_text(ins, 4, n.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 5, t.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sq(db, "COMMIT");
  }
  sqlite3_finalize(ins);
  sqlite3_close(db);
}

void build_sqlite(const char* mode) {
  const std::string path = g_dir + "/obroty_" + mode + ".db";
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sq(db, (std::string("PRAGMA journal_mode=") + mode).c_str());
  sq(db, "CREATE TABLE obroty(konto TEXT, mm TEXT, wartosc INTEGER, nrdow TEXT, tresc TEXT)");
  sq(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO obroty VALUES(?,?,?,?,?)", -1, &ins, nullptr);
  for (uint32_t i = 1; i <= g_n; ++i) {
    const std::string k = konto(i), n = nrdow(i), t = "Zapis nr " + std::to_string(i);
    sqlite3_bind_text(ins, 1, k.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, std::to_string(i % 12 + 1).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(ins, 3, i % 100000);
    sqlite3_bind_text(ins, 4, n.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 5, t.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sq(db, "COMMIT");
  sq(db, "CREATE INDEX k1 ON obroty(konto, mm)");
  sq(db, "CREATE INDEX k2 ON obroty(nrdow)");
  sq(db, "CREATE INDEX k3 ON obroty(wartosc)");
  sqlite3_close(db);
}

// The floor: the batch's record bytes appended to a file, one fsync.
void BM_Plain(benchmark::State& state) {
  const std::string path = g_dir + "/plain.bin";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_TRUNC, 0644);
  const std::string rec(kBatch * 73, 'x');
  for (auto _ : state) {
    if (::write(fd, rec.data(), rec.size()) != ssize_t(rec.size()) || ::fsync(fd) != 0) std::exit(1);
  }
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args = bench::parse_args(argc, argv, "commit_bench", 100000);
  g_n = args.records;
  g_dir = args.dir;
  xb::register_builtins();
  xb::eval::register_eval_builtins();
  dbf::register_table_routines();
  ntx::install_ntx();
  build_table(g_dir + "/OBROTY.DBF");
  build_sqlite("wal");
  build_sqlite("delete");
  g_next = g_n;

  using benchmark::kMillisecond;
  benchmark::RegisterBenchmark("batch/engine exclusive", BM_Engine, false)->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("batch/engine shared", BM_Engine, true)->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("batch/sqlite wal", BM_Sqlite, "wal")->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("batch/sqlite rollback", BM_Sqlite, "delete")->Unit(kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("batch/plain", BM_Plain)->Unit(kMillisecond)->UseRealTime();
  bench::run_side_by_side(args, {{"batch of 20, exclusive / sqlite wal", "batch/engine exclusive", "batch/sqlite wal", 0},
                                 {"batch of 20, exclusive / sqlite rollback", "batch/engine exclusive",
                                  "batch/sqlite rollback", 1.0},
                                 {"batch of 20, shared / sqlite wal", "batch/engine shared", "batch/sqlite wal", 0},
                                 {"batch of 20, shared / sqlite rollback", "batch/engine shared", "batch/sqlite rollback",
                                  1.5},
                                 {"batch of 20, exclusive / write + fsync", "batch/engine exclusive", "batch/plain", 0}});
  if (args.own_dir) std::filesystem::remove_all(g_dir);
  return 0;
}
