// Browse paging over a table of a million records, beside the same page
// read by SQLite (keyset paging on the rowid) and by plain reads of the
// table file, in one run.
//
// One "page" is 20 rows of four columns (account, name, amount with the
// picture "@E 999,999,999.99", date) formatted as the screen shows them:
//   BM_BrowsePageDown      Browse::page_down + stabilize over the DBF work
//                          area (headless 25x80 console: the composed
//                          screen is built once per page);
//   BM_BrowseRandomPage    go to a random record, redraw the page there;
//   BM_SqlitePage          SELECT ... WHERE rowid > ? ORDER BY rowid LIMIT 20;
//   BM_PlainFilePage       pread of 20 records of the DBF file.
// Usage: widgets_browse_bench [--records=N] [--dir=folder] [benchmark flags]
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "common/bench_util.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "console/widgets/browse.h"
#include "console/widgets/work_area_source.h"
#include "dbf/work_areas.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"

namespace {

using bench::check;
using bench::sq;

// Rows in one page: the browse's bottom row is 2 + kPage with its top at row 1, and every
// benchmark reports kPage items per iteration.
constexpr int kPage = 20;
// Replaced by --records= in main; the plain-file and SQLite loops wrap within this count.
long g_records = 1000000;
std::string g_dir;
std::string g_dbf, g_sqlite;
// Taken from the table in build_files after commit, so BM_PlainFilePage can compute record offsets
// in the file without the driver.
uint32_t g_header_len = 0, g_record_len = 0;

struct Row {
  char konto[16];
  char nazwa[31];
  double kwota;
  xb::Date data;
};

// Derives every column from the record number alone, so the DBF and SQLite builds produce the same
// rows without holding them in memory; h is a multiplicative hash that wraps modulo 2^32.
Row make_row(long i) {
  Row r;
  uint32_t h = uint32_t(i) * 2654435761u;
  // Always three digits, a dash and six digits, ten characters in all, which fills the C(10) KONTO
  // field; i % 1000000 keeps six digits past a million records. For i = 1, h = 2654435761 and h %
  // 700 = 61, so the account is "261-000001".
  std::snprintf(r.konto, sizeof r.konto, "%03u-%06ld", 200 + h % 700, i % 1000000);
  std::snprintf(r.nazwa, sizeof r.nazwa, "Kontrahent %ld", i);
  // At most 99,999,999 cents, that is 999,999.99, which fits N(12,2) and the column's picture; for
  // i = 1 it is 54435761 cents, 544,357.61.
  r.kwota = double(int64_t(h % 100000000)) / 100.0;
  // The day stays within 1..28, so the date is valid in every month.
  r.data = xb::make_date(2026, 1 + int(i % 12), 1 + int(h % 28));
  return r;
}

// Writes the DBF and then the SQLite table from the same make_row sequence, so record n of the
// file and rowid n hold the same values.
void build_files() {
  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  g_dbf = g_dir + "/BROWSE.DBF";
  g_sqlite = g_dir + "/browse.sqlite";
  std::vector<dbf::FieldDef> fields = {
      {"KONTO", 'C', 10, 0}, {"NAZWA", 'C', 30, 0}, {"KWOTA", 'N', 12, 2}, {"DATA", 'D', 8, 0}};
  check(dbf::Table::create(g_dbf, fields), "create");
  {
    dbf::WorkAreas areas;
    check(areas.use(1, g_dbf, "", dbf::OpenMode{false, false}), "use");
    dbf::WorkArea& a = *areas.area(1);
    for (long i = 1; i <= g_records; ++i) {
      Row r = make_row(i);
      check(a.append_blank(), "append");
      check(a.put(0, xb::Value(std::string(r.konto))), "put");
      check(a.put(1, xb::Value(std::string(r.nazwa))), "put");
      check(a.put(2, xb::Value::num(r.kwota, 12, 2)), "put");
      check(a.put(3, xb::Value(r.data)), "put");
    }
    // The header and record lengths are read only after commit, while the area is still open.
    check(a.commit(), "commit");
    g_header_len = a.table()->header().header_len;
    g_record_len = a.table()->record_len();
  }
  sqlite3* db = nullptr;
  // An existing database in a reused --dir is removed first, so CREATE TABLE starts from an empty
  // file and no second copy of the rows is appended.
  std::filesystem::remove(g_sqlite);
  sqlite3_open(g_sqlite.c_str(), &db);
  // With the journal and syncing off, only the build runs faster; the page queries only read.
  sq(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  sq(db, "CREATE TABLE browse(konto TEXT, nazwa TEXT, kwota REAL, data TEXT)");
  // One transaction, so the million inserts commit once.
  sq(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO browse VALUES(?,?,?,?)", -1, &ins, nullptr);
  for (long i = 1; i <= g_records; ++i) {
    Row r = make_row(i);
    // Stored as dtos text; BM_SqlitePage turns it back into a date with date_from_dtos.
    std::string d = xb::dtos(r.data);
    // SQLITE_TRANSIENT makes SQLite copy the text, since r and d are rebuilt on every pass.
    sqlite3_bind_text(ins, 1, r.konto, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, r.nazwa, -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(ins, 3, r.kwota);
    sqlite3_bind_text(ins, 4, d.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(ins);
    // Reset lets the one prepared statement run again; the next pass replaces every binding.
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sq(db, "COMMIT");
  sqlite3_close(db);
  std::fprintf(stderr, "built %ld records in %s (%.1f s)\n", g_records, g_dir.c_str(),
               std::chrono::duration<double>(Clock::now() - t0).count());
}

// The four cells of a row as the browse shows them.
void format_row(std::string* out, const char* konto, const char* nazwa, double kwota, xb::Date data) {
  // Used by both the SQLite and plain-file benchmarks, so they do the same formatting per row that
  // the browse does, with the same picture as its Kwota column.
  out->assign(konto);
  out->append(" ").append(nazwa);
  out->append(" ").append(xb::transform(xb::Value::num(kwota, 12, 2), "@E 999,999,999.99"));
  out->append(" ").append(xb::dtoc(data));
}

struct BrowseRig {
  dbf::WorkAreas areas;
  std::unique_ptr<con::Console> console;
  std::unique_ptr<con::Browse> browse;
  dbf::WorkArea* area = nullptr;

  BrowseRig() {
    areas.install();
    check(areas.use(1, g_dbf, "", dbf::OpenMode{true, false}), "use");
    area = areas.area(1);
    console = std::make_unique<con::Console>(std::make_unique<con::HeadlessBackend>());
    // Placed at rows 1 to 2 + kPage and columns 1 to 78 of the 25x80 console.
    browse = std::make_unique<con::Browse>(*console, 1, 1, 2 + kPage, 78);
    const char* pictures[4] = {"", "", "@E 999,999,999.99", ""};
    const char* heads[4] = {"Konto", "Nazwa", "Kwota", "Data"};
    for (int i = 0; i < 4; ++i) {
      con::BrowseColumn c;
      dbf::WorkArea* a = area;
      c.heading = heads[i];
      c.picture = pictures[i];
      // Captures the area pointer and the column index by value, so each column reads its own
      // field of whatever record is current; a failed get yields an empty Value.
      c.value = [a, i] {
        xb::Value v;
        (void)a->get(i, v);
        return v;
      };
      browse->add_column(c);
    }
    browse->set_head_sep("-");
    browse->set_source(con::work_area_source(*area));
    // go_top and then stabilize, so the first timed page_down starts from a fully drawn top page.
    check(area->go_top(), "top");
    browse->stabilize();
  }
};

void BM_BrowsePageDown(benchmark::State& state) {
  BrowseRig rig;
  long pages = 0;
  for (auto _ : state) {
    rig.browse->page_down();
    // hit_bottom is checked after the move, so the browse wraps to the top once the last page is
    // reached.
    if (rig.browse->hit_bottom()) rig.browse->go_top();
    rig.browse->stabilize();
    ++pages;
  }
  // pages + 1 counts the page the rig drew in its constructor as well as the timed ones.
  state.counters["rows_read_per_page"] = double(rig.browse->rows_read()) / double(pages + 1);
  state.SetItemsProcessed(state.iterations() * kPage);
}

void BM_BrowseRandomPage(benchmark::State& state) {
  BrowseRig rig;
  // A fixed seed gives the same record sequence on every run.
  std::mt19937 rng(42);
  for (auto _ : state) {
    check(rig.area->go_to(uint32_t(1 + rng() % uint32_t(g_records))), "goto");
    // refresh_all is needed because the record was moved under the browse, outside its own
    // navigation.
    rig.browse->refresh_all();
    rig.browse->stabilize();
  }
  state.SetItemsProcessed(state.iterations() * kPage);
}

void BM_SqlitePage(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(g_sqlite.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT rowid, konto, nazwa, kwota, data FROM browse WHERE rowid > ? ORDER BY rowid LIMIT 20",
                     -1, &st, nullptr);
  // Keyset paging: last holds the rowid of the previous page's last row, starting from 0.
  long last = 0;
  std::string line;
  for (auto _ : state) {
    sqlite3_bind_int64(st, 1, last);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      last = sqlite3_column_int64(st, 0);
      format_row(&line, reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                 reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), sqlite3_column_double(st, 3),
                 xb::date_from_dtos(reinterpret_cast<const char*>(sqlite3_column_text(st, 4))));
      benchmark::DoNotOptimize(line.data());
      ++n;
    }
    sqlite3_reset(st);
    // A short page marks the end of the table and starts the next iteration from rowid 1. With
    // 1,000,000 rows, the page after rowid 999,980 comes back empty, and that resets it.
    if (n < kPage) last = 0;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kPage);
}

void BM_PlainFilePage(benchmark::State& state) {
  FILE* f = std::fopen(g_dbf.c_str(), "rb");
  int fd = fileno(f);
  std::vector<char> buf(size_t(g_record_len) * kPage);
  long first = 0;
  std::string line;
  for (auto _ : state) {
    // Header length plus first record lengths, computed in off_t so a larger --records does not
    // overflow 32 bits.
    off_t at = off_t(g_header_len) + off_t(first) * g_record_len;
    ssize_t got = pread(fd, buf.data(), buf.size(), at);
    benchmark::DoNotOptimize(got);
    for (int r = 0; r < kPage; ++r) {
      const char* rec = buf.data() + size_t(r) * g_record_len;
      // Offsets follow the field definitions after the one flag byte at 0: KONTO 10 bytes at 1,
      // NAZWA 30 at 11, KWOTA 12 at 41, DATA 8 at 53.
      std::string konto(rec + 1, 10), nazwa(rec + 11, 30), kwota(rec + 41, 12), data(rec + 53, 8);
      format_row(&line, konto.c_str(), nazwa.c_str(), std::strtod(kwota.c_str(), nullptr), xb::date_from_dtos(data));
      benchmark::DoNotOptimize(line.data());
    }
    first += kPage;
    // Wraps so a read never runs past the last record. With 1,000,000 records, first goes from
    // 999,980 to 1,000,000, and 1,000,020 > 1,000,000 sets it to 0.
    if (first + kPage > g_records) first = 0;
  }
  std::fclose(f);
  state.SetItemsProcessed(state.iterations() * kPage);
}

BENCHMARK(BM_BrowsePageDown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrowseRandomPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqlitePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFilePage)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  // --records= and --dir= are taken out before benchmark::Initialize, so the library does not see
  // them; argv[0] matches neither and stays first in rest.
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--records=", 10) == 0) g_records = std::atol(argv[i] + 10);
    else if (std::strncmp(argv[i], "--dir=", 6) == 0) g_dir = argv[i] + 6;
    else rest.push_back(argv[i]);
  }
  // A temporary folder is made and later removed only when --dir= was not given; a given folder
  // keeps its files.
  bool own_dir = g_dir.empty();
  if (own_dir) g_dir = bench::temp_dir("widgets_bench");
  build_files();
  int n = int(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (own_dir) std::filesystem::remove_all(g_dir);
  return 0;
}
