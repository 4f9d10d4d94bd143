// The text viewer and the search form over large inputs, beside a plain
// read of the same bytes and SQLite with an index, in one run.
//
//   viewer/open            TextRows: open a 100 MB print file, first page
//   viewer/end_back        TextRows: End, then two pages back
//   viewer/page_fwd        TextRows: one page forwards from the middle
//   plain/first_page       pread of the first 64 KiB, split into lines
//   plain/last_pages       pread of the last 64 KiB, split into lines
//   search/engine          a typed key prefix over the indexed field of
//                          N records: plan, seek, WHILE walk and the
//                          temporary index of the matches (1000 of them)
//   search/sqlite          the same prefix through SQLite's index
// The counter "tested" of search/engine is the number of records whose
// conditions were evaluated: the key range, not the table.
// Usage: widgets_search_bench [--records=N] [--dir=folder] [benchmark flags]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/side_by_side.h"
#include "dbf/driver.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/work_areas.h"
#include "platform/file.h"
#include "ui/search_form.h"
#include "ui/viewer.h"
#include "xbase/builtins.h"
#include "xbase/eval/eval_builtins.h"
#include "xbase/routines.h"

namespace {

using bench::check;
using bench::sq;

// show renders this many rows, and a page move steps by this many.
constexpr int kRows = 22;  // rows of the viewer's window
// The build stops at the first line that reaches this size, so the file ends slightly larger.
constexpr int64_t kPrintBytes = 100LL * 1000 * 1000;
std::string g_dir, g_print, g_dbf, g_sqlite;
uint32_t g_records = 1000000;
// Incremented by ZLICZ_BENCH, which main defines; search/engine resets it each iteration and
// reports it.
long g_tested = 0;

// Zero-padded to eight digits, so text order equals numeric order and the code fits KOD C(8); 123
// gives "00000123".
std::string kod(long i) {
  char b[16];
  std::snprintf(b, sizeof b, "%08ld", i);
  return b;
}

void build_files() {
  g_print = g_dir + "/wydruk.prn";
  {
    std::ofstream out(g_print, std::ios::binary);
    std::string line;
    int64_t written = 0;
    // Each line ends in \r\n; every 66th line (i % 66 == 65) also gets "\f\r", a form feed at each
    // page's end. i % 99991 keeps the code within eight digits.
    for (long i = 0; written < kPrintBytes; ++i) {
      line = "Konto " + kod(i % 99991) + "  Kontrahent " + std::to_string(i) + "   Kwota " +
             std::to_string(i * 37 % 1000000) + ",00 PLN" + std::string(20, ' ') + "|\r\n";
      if (i % 66 == 65) line += "\f\r";
      out << line;
      written += int64_t(line.size());
    }
  }
  g_dbf = g_dir + "/SZUK.DBF";
  g_sqlite = g_dir + "/szuk.sqlite";
  std::vector<dbf::FieldDef> fields = {{"KOD", 'C', 8, 0}, {"NAZWA", 'C', 30, 0}};
  check(dbf::Table::create(g_dbf, fields), "create");
  dbf::WorkAreas areas;
  areas.install();
  check(areas.use(1, g_dbf, "", dbf::OpenMode{false, false}), "use");
  dbf::WorkArea& a = *areas.area(1);
  for (uint32_t i = 1; i <= g_records; ++i) {
    // Keys in a shuffled order of appending, as books are.
    const long k = long((uint64_t(i) * 2654435761u) % g_records) + 1;
    check(a.append_blank(), "append");
    check(a.put(0, xb::Value(kod(k))), "put");
    check(a.put(1, xb::Value("Kontrahent " + std::to_string(k))), "put");
  }
  // The index on KOD is built only after all rows are appended; BM_SearchEngine attaches this file
  // with add_order_file.
  dbf::IndexSpec spec;
  spec.file = g_dir + "/SZUK.NTX";
  spec.key = "KOD";
  check(a.create_order(spec), "index");
  check(a.close(), "close");

  sqlite3* db = nullptr;
  std::filesystem::remove(g_sqlite);
  sqlite3_open(g_sqlite.c_str(), &db);
  sq(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  sq(db, "CREATE TABLE szuk(kod TEXT, nazwa TEXT)");
  sq(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO szuk VALUES(?,?)", -1, &ins, nullptr);
  for (uint32_t i = 1; i <= g_records; ++i) {
    // The same formula as the DBF loop, so rowid n holds the same key as record n.
    const long k = long((uint64_t(i) * 2654435761u) % g_records) + 1;
    const std::string s = kod(k), n = "Kontrahent " + std::to_string(k);
    sqlite3_bind_text(ins, 1, s.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, n.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sq(db, "COMMIT");
  // The index is created after the load, in one pass.
  sq(db, "CREATE INDEX szuk_kod ON szuk(kod)");
  sqlite3_close(db);
}

// Renders up to kRows rows starting at r, stopping early when next returns no row at the end of
// the text.
void show(ui::TextRows& t, std::optional<ui::TextRows::Row> r) {
  for (int i = 0; i < kRows && r; ++i) {
    std::string s = t.text(*r);
    benchmark::DoNotOptimize(s.data());
    r = t.next(*r);
  }
}

// A fresh TextRows each iteration, so the open and the first page are both timed; bytes_read is
// kept from the last iteration.
void BM_ViewerOpen(benchmark::State& state) {
  int64_t read = 0;
  for (auto _ : state) {
    ui::TextRows t;
    check(t.open(g_print), "open");
    show(t, t.first());
    read = t.bytes_read();
  }
  state.counters["bytes_read"] = double(read);
}

void BM_ViewerEndBack(benchmark::State& state) {
  int64_t read = 0;
  for (auto _ : state) {
    ui::TextRows t;
    check(t.open(g_print), "open");
    auto r = t.last();
    // Moves from the last row back 2 * kRows rows, or to the first row if there are fewer, then
    // renders one page there.
    for (int i = 0; i < 2 * kRows && r; ++i) r = t.prev(*r);
    show(t, r);
    read = t.bytes_read();
  }
  state.counters["bytes_read"] = double(read);
}

void BM_ViewerPageForward(benchmark::State& state) {
  // Opened once outside the loop; r carries across iterations, so each one moves a page further
  // and wraps to the first row when next runs out.
  ui::TextRows t;
  check(t.open(g_print), "open");
  auto r = t.first();
  for (auto _ : state) {
    for (int i = 0; i < kRows && r; ++i) r = t.next(*r);
    if (!r) r = t.first();
    show(t, r);
  }
}

// Reads up to 64 KiB at `at` and splits it on \n; each line keeps its \r, a trailing piece without
// \n is dropped, and a failed read leaves an empty buffer.
void plain_lines(int64_t at) {
  int fd = ::open(g_print.c_str(), O_RDONLY);
  std::string buf(64 * 1024, '\0');
  ssize_t got = ::pread(fd, buf.data(), buf.size(), at);
  ::close(fd);
  buf.resize(size_t(std::max<ssize_t>(got, 0)));
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t p; (p = buf.find('\n', from)) != std::string::npos; from = p + 1) lines.push_back(buf.substr(from, p - from));
  benchmark::DoNotOptimize(lines.data());
}

void BM_PlainFirstPage(benchmark::State& state) {
  for (auto _ : state) plain_lines(0);
}

void BM_PlainLastPages(benchmark::State& state) {
  const int64_t size = int64_t(std::filesystem::file_size(g_print));
  // The last 64 KiB, or the whole file from 0 when it is smaller.
  for (auto _ : state) plain_lines(std::max<int64_t>(0, size - 64 * 1024));
}

void BM_SearchEngine(benchmark::State& state) {
  dbf::WorkAreas areas;
  areas.install();
  check(areas.use(1, g_dbf, "", dbf::OpenMode{true, false}), "use");
  dbf::WorkArea& a = *areas.area(1);
  check(a.add_order_file(g_dir + "/SZUK.NTX"), "order");
  const std::vector<ui::SearchField> fields = {
      ui::search_field(xb::Value::array({xb::Value("KOD"), xb::Value(1), xb::Value(false), xb::Value(1)})),
      ui::search_field(xb::Value::array({xb::Value("NAZWA"), xb::Value(0), xb::Value(false), xb::Value(0)}))};
  long found = 0;
  for (auto _ : state) {
    g_tested = 0;
    ui::SearchPlan plan = ui::plan_search(fields, {xb::Value("00123   "), xb::Value("Kontrahent")}, {'C', 0});
    (void)a.set_order(1);
    // The condition ZLICZ_BENCH() counts each record it is evaluated for into g_tested; an empty
    // index_file skips the benchmark with the returned error.
    ui::SearchResult r = ui::build_search_index(a, plan, "", "ZLICZ_BENCH()");
    if (r.index_file.empty()) state.SkipWithError(r.error.c_str());
    found = 0;
    // Walks the temporary index of matches, stopping at 2000 records.
    for ((void)a.go_top(); !a.eof() && found < 2000; (void)a.skip(1)) ++found;
    // Drops the temporary order and reattaches SZUK.NTX, so the next iteration's set_order(1)
    // selects the key index again before the temporary file is removed.
    a.clear_orders();
    check(a.add_order_file(g_dir + "/SZUK.NTX"), "order");
    (void)plat::fs().remove(r.index_file);
  }
  state.counters["tested"] = double(g_tested);
  state.counters["found"] = double(found);
}

void BM_SearchSqlite(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(g_sqlite.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT rowid FROM szuk WHERE kod >= ?1 AND kod < ?2 AND nazwa LIKE 'Kontrahent%' ORDER BY kod",
                     -1, &st, nullptr);
  long found = 0;
  for (auto _ : state) {
    // Rebuilt each iteration, so found is the last iteration's count.
    std::vector<int64_t> rows;
    sqlite3_bind_text(st, 1, "00123", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, "00124", -1, SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(st, 0));
    sqlite3_reset(st);
    found = long(rows.size());
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.counters["found"] = double(found);
}

BENCHMARK(BM_ViewerOpen)->Name("viewer/open")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewerEndBack)->Name("viewer/end_back")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewerPageForward)->Name("viewer/page_fwd")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFirstPage)->Name("plain/first_page")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLastPages)->Name("plain/last_pages")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchEngine)->Name("search/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchSqlite)->Name("search/sqlite")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::Args args = bench::parse_args(argc, argv, "widgets_search_bench");
  g_dir = args.dir;
  g_records = args.records;
  // Builtins and the NTX driver are registered before any table or index is opened, and
  // ZLICZ_BENCH is defined before build_search_index evaluates it.
  xb::register_builtins();
  xb::eval::register_eval_builtins();
  ntx::install_ntx();
  xb::routines::define("ZLICZ_BENCH", [](xb::Args) {
    ++g_tested;
    return xb::Value(true);
  });
  // Relative paths used from here on resolve inside the work folder.
  std::filesystem::current_path(g_dir);
  build_files();
  bench::run_side_by_side(args, {{"open, first page (viewer / plain read)", "viewer/open", "plain/first_page", 20},
                                 {"End, two pages back (viewer / plain read)", "viewer/end_back", "plain/last_pages", 20},
                                 {"key-range search (engine / SQLite index)", "search/engine", "search/sqlite", 20}});
  if (args.own_dir) std::filesystem::remove_all(g_dir);
  return 0;
}
