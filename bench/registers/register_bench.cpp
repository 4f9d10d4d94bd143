// The register look-up list over a table of a million records indexed on
// its code, beside the toolkit's plain browse (ZEVABROWSE), SQLite (the same
// rows with an index on the code) and plain reads of the table file:
//   open/lookup     EWIDTAB opened on a scope of a tenth of the table ("5"),
//                   left with Esc;
//   pgdn/lookup     the same with two PgDn (to the last line, a page on);
//   end/lookup      the same with End (the scope's last record by one seek);
//   search/lookup   the list on the whole table, "5123" typed letter by
//                   letter, each found among the lines shown or by a seek;
//   open/browse, search/browse  the same work in the toolkit's browse;
//   open/sqlite ... the page in SQLite; page/plain a page read from the file.
// The counters give the records the list looked at per run (the scope's
// callback counts its calls): a page or two and a few more, never the scope.
// Usage: registers_bench [--records=N] [--dir=folder] [--reuse] [benchmark flags]
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "common/bench_util.h"
#include "common/headless_console.h"
#include "common/code_table.h"
#include "common/side_by_side.h"
#include "common/table_runtime.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "dbf/driver.h"
#include "dbf/work_areas.h"
#include "ui/browse.h"
#include "ui/colors.h"
#include "ui/dropdown.h"
#include "ui/get_ext.h"
#include "registers/lookup_list.h"
#include "registers/register_registers.h"
#include "xbase/routines.h"

namespace {

using bench::check;
using bench::sq;
using xb::Value;

using namespace bench::codes;

// A headless console with the toolkit and the table open with its index.
struct Rig {
  dbf::WorkAreas areas;
  std::unique_ptr<con::Console> console;
  con::HeadlessBackend* script = nullptr;
  dbf::WorkArea* area = nullptr;
  long steps = 0;
  xb::BlockPtr counting;

  Rig() {
    script = bench::open_headless_console(console);
    reg::register_registers();
    xb::routines::define("DS_KODY", [this](xb::Args a) {
      Value v;
      (void)area->get(1, v);
      console->write_at(int(xb::arg(a, 0).num_or(0)), 2, v.str_or());
      return Value();
    });
    ui::build_color_variables();
    areas.install();
    check(areas.use(1, g_dbf, "", dbf::OpenMode{true, false}), "use");
    area = areas.area(1);
    check(area->add_order_file(g_ntx), "order");
    check(area->set_order(1), "set order");
    counting = xb::make_block([this](xb::Args) {
      ++steps;
      return Value(true);
    });
  }
  ~Rig() { con::set_active_console(nullptr); }

  static Value columns() {
    return Value::array({Value::array({Value("Kod"), Value("KOD")}), Value::array({Value("Nazwa"), Value("NAZWA")})});
  }
  void keys(const char* text) {
    for (const char* p = text; *p; ++p) script->key(static_cast<unsigned char>(*p));
  }
};


// EWIDTAB on rows 2..21 over the scope `prefix`, with `keys` typed before Esc.
void run_lookup(benchmark::State& state, const char* prefix, std::vector<int> keys) {
  Rig rig;
  const std::string p = prefix;
  reg::LookupSpec s;
  s.top = 2;
  s.left = 2;
  s.bottom = 21;
  s.right = 60;
  s.name = "KODY";
  s.scope = Value(xb::make_block([&rig, p](xb::Args) {
    ++rig.steps;
    return Value(p);
  }));
  s.search = true;
  s.handler = "Szuklit";
  s.search_length = 8;
  s.search_column = 2;
  long runs = 0;
  for (auto _ : state) {
    (void)rig.area->go_top();
    for (int k : keys) rig.script->key(k);
    rig.script->key(con::K_ESC);
    benchmark::DoNotOptimize(reg::EWIDTAB(s));
    ++runs;
  }
  state.counters["records_per_run"] = double(rig.steps) / double(runs);
}

void BM_LookupOpen(benchmark::State& state) { run_lookup(state, "5", {}); }
void BM_LookupPgDn(benchmark::State& state) { run_lookup(state, "5", {con::K_PGDN, con::K_PGDN}); }
void BM_LookupEnd(benchmark::State& state) { run_lookup(state, "5", {con::K_END}); }
void BM_LookupSearch(benchmark::State& state) { run_lookup(state, "", {'5', '1', '2', '3'}); }

void BM_BrowseOpen(benchmark::State& state) {
  Rig rig;
  ui::TableStart start;
  start.shown = start.scope = "5";
  for (auto _ : state) {
    rig.script->key(con::K_ESC);
    benchmark::DoNotOptimize(ui::ZEVABROWSE({-1, -1, -1, -1}, Rig::columns(), start, Value("Kody"), 0));
  }
}

void BM_BrowseSearch(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    (void)rig.area->go_top();
    rig.keys("5123");
    rig.script->key(con::K_ESC);
    benchmark::DoNotOptimize(ui::ZEVABROWSE({-1, -1, -1, -1}, Rig::columns(), ui::TableStart{}, Value("Kody"), 0));
  }
}

void BM_PageSqlite(benchmark::State& state, const char* from) {
  bench::Query q(g_sqlite, "SELECT rowid, kod, nazwa FROM kody WHERE kod >= ? ORDER BY kod LIMIT 20");
  for (auto _ : state) {
    sqlite3_bind_text(q.st, 1, from, -1, SQLITE_STATIC);
    while (sqlite3_step(q.st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(q.st, 2));
    sqlite3_reset(q.st);
  }
}

}  // namespace

int main(int argc, char** argv) {
  g_args = bench::parse_args(argc, argv, "registers_bench");
  bench::install_table_runtime();
  build_files();
  using benchmark::kMicrosecond;
  benchmark::RegisterBenchmark("open/lookup", BM_LookupOpen)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("pgdn/lookup", BM_LookupPgDn)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("end/lookup", BM_LookupEnd)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("search/lookup", BM_LookupSearch)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("open/browse", BM_BrowseOpen)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("search/browse", BM_BrowseSearch)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("open/sqlite", BM_PageSqlite, "5")->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("search/sqlite", BM_PageSqlite, "5123")->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("page/plain", BM_PlainRead, 20L)->Unit(kMicrosecond);
  bench::run_side_by_side(g_args, {
                                      {"open (look-up / browse)", "open/lookup", "open/browse", 0},
                                      {"open + 2 PgDn (look-up / browse open)", "pgdn/lookup", "open/browse", 0},
                                      {"open + End (look-up / browse open)", "end/lookup", "open/browse", 0},
                                      {"open + 4 letters (look-up / browse)", "search/lookup", "search/browse", 0},
                                      {"open (look-up / sqlite)", "open/lookup", "open/sqlite", 0},
                                      {"search (look-up / sqlite)", "search/lookup", "search/sqlite", 0},
                                      {"open (look-up / plain page)", "open/lookup", "page/plain", 0},
                                  });
  if (g_args.own_dir) std::filesystem::remove_all(g_args.dir);
  return 0;
}
