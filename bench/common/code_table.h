// The table of codes the look-up benchmarks share: KODY.DBF with KOD C8 and
// NAZWA C30, its index KODY.NTX on KOD, and the same rows in SQLite with an
// index on the code, written in the folder of the arguments (kept with
// --reuse); and the plain read of a page of records from the table file.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/bench_util.h"
#include "common/side_by_side.h"
#include "dbf/driver.h"
#include "dbf/work_areas.h"

namespace bench::codes {

using bench::check;
using bench::sq;
using xb::Value;

inline bench::Args g_args{1000000, {}, false, false, {}};
inline std::string g_dbf, g_ntx, g_sqlite;
inline uint32_t g_header_len = 0, g_record_len = 0;

// Codes spread evenly over "00000000".."99999999" in a shuffled order of
// the records, so that "5" holds a tenth of any table.
inline std::string code_of(uint32_t i) {
  const uint64_t n = g_args.records;
  char b[24];
  std::snprintf(b, sizeof b, "%08llu", (unsigned long long)((uint64_t(i) * 2654435761u) % n * (100000000 / n)));
  return b;
}

inline void build_files() {
  g_dbf = g_args.dir + "/KODY.DBF";
  g_ntx = g_args.dir + "/KODY.NTX";
  g_sqlite = g_args.dir + "/kody.sqlite";
  if (g_args.reuse && std::filesystem::exists(g_ntx) && std::filesystem::exists(g_sqlite)) return;
  auto t0 = bench::Clock::now();
  const std::vector<dbf::FieldDef> fields = {{"KOD", 'C', 8, 0}, {"NAZWA", 'C', 30, 0}};
  check(dbf::Table::create(g_dbf, fields), "create");
  {
    dbf::WorkAreas areas;
    areas.install();
    check(areas.use(1, g_dbf, "", dbf::OpenMode{false, false}), "use");
    dbf::WorkArea& a = *areas.area(1);
    for (uint32_t i = 0; i < g_args.records; ++i) {
      check(a.append_blank(), "append");
      check(a.put(0, Value(code_of(i))), "put");
      check(a.put(1, Value("Kontrahent " + std::to_string(i))), "put");
    }
    check(a.commit(), "commit");
    dbf::IndexSpec spec;
    spec.file = g_ntx;
    spec.key = "KOD";
    std::unique_ptr<dbf::Order> o;
    check(a.driver()->create_order(a, spec, &o), "index");
  }
  sqlite3* db = nullptr;
  std::filesystem::remove(g_sqlite);
  sqlite3_open(g_sqlite.c_str(), &db);
  sq(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  sq(db, "CREATE TABLE kody(kod TEXT, nazwa TEXT)");
  sq(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO kody VALUES(?,?)", -1, &ins, nullptr);
  for (uint32_t i = 0; i < g_args.records; ++i) {
    std::string k = code_of(i), n = "Kontrahent " + std::to_string(i);
    sqlite3_bind_text(ins, 1, k.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, n.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sq(db, "COMMIT");
  sq(db, "CREATE INDEX kody_kod ON kody(kod)");
  sqlite3_close(db);
  std::fprintf(stderr, "built %u records in %s (%.1f s)\n", g_args.records, g_args.dir.c_str(), bench::since(t0));
}


inline void BM_PlainRead(benchmark::State& state, long records) {
  FILE* f = std::fopen(g_dbf.c_str(), "rb");
  if (!f) return;
  if (g_header_len == 0) {
    unsigned char h[12] = {};
    if (std::fread(h, 1, sizeof h, f) == sizeof h) {
      g_header_len = uint32_t(h[8] | h[9] << 8);
      g_record_len = uint32_t(h[10] | h[11] << 8);
    }
  }
  std::vector<char> buf(size_t(g_record_len) * size_t(records));
  for (auto _ : state) {
    ssize_t got = pread(fileno(f), buf.data(), buf.size(), off_t(g_header_len));
    benchmark::DoNotOptimize(got);
  }
  std::fclose(f);
}

}  // namespace bench::codes
