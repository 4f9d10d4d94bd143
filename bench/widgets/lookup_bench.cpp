// The toolkit's look-ups over a table of a million records indexed on its
// code, beside SQLite (the same rows with an index on the code) and plain
// reads of the table file, in one run:
//   open/*      ZEVABROWSE opened on a scope of a tenth of the table and
//               left with Esc / the first page of that scope in SQLite /
//               a page of records read from the file;
//   search/*    the browse opened on the whole table, "5123" typed (found
//               through the index), left with Esc / the page from that key
//               in SQLite;
//   combo/*     a combo box's list (CBDBEDIT on activation) over a scope /
//               the same page in SQLite;
//   markall/*   the chooser's "+" over a scope holding the whole table,
//               stopping at its 4096 marks / the first 4097 row ids of the
//               scope in SQLite / 4097 records read from the file.
// The counters give the records stepped onto per run (a skip condition
// that always holds counts them): the page and no more for the first three,
// the limit and one more for the chooser.
// Usage: widgets_lookup_bench [--records=N] [--dir=folder] [--reuse] [benchmark flags]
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

void BM_OpenEngine(benchmark::State& state) {
  Rig rig;
  ui::TableStart start;
  start.shown = start.scope = "5";
  long runs = 0;
  for (auto _ : state) {
    rig.script->key(con::K_ESC);
    benchmark::DoNotOptimize(ui::ZEVABROWSE({-1, -1, -1, -1}, Rig::columns(), start, Value("Kody"), 0, rig.counting));
    ++runs;
  }
  state.counters["records_per_open"] = double(rig.steps) / double(runs);
}

void BM_SearchEngine(benchmark::State& state) {
  Rig rig;
  long runs = 0;
  for (auto _ : state) {
    (void)rig.area->go_top();
    rig.keys("5123");
    rig.script->key(con::K_ESC);
    benchmark::DoNotOptimize(
        ui::ZEVABROWSE({-1, -1, -1, -1}, Rig::columns(), ui::TableStart{}, Value("Kody"), 0, rig.counting));
    ++runs;
  }
  state.counters["records_per_search"] = double(rig.steps) / double(runs);
}

void BM_ComboEngine(benchmark::State& state) {
  Rig rig;
  Value place("");
  ui::TableCombo t;
  t.list.value = con::ref_binding(place);
  t.list.key = xb::make_block([&rig](xb::Args) {
    Value v;
    (void)rig.area->get(0, v);
    return v;
  });
  t.list.display = t.list.key;
  t.list.lookup_order = t.list.list_order = 1;
  t.list.prefix = "5";
  t.columns = Rig::columns();
  ui::ButtonSpec s;
  s.kind = ui::kComboBox;
  s.label = Value(xb::make_block([&t](xb::Args) { return Value(ui::CBDBDISPLAY(t)); }));
  ui::BGetPtr g = ui::BUTTONNEW(s);
  for (auto _ : state) {
    rig.script->key(con::K_ESC);
    g->set_exit_state(con::GE_NOEXIT);
    benchmark::DoNotOptimize(ui::CBDBEDIT(*g, t));
  }
}

void BM_MarkAllEngine(benchmark::State& state) {
  Rig rig;
  Value start = Value::array({Value(""), Value(""), Value(1), Value(1), Value("")});
  size_t marked = 0;
  for (auto _ : state) {
    rig.keys("+");
    rig.script->key(con::K_ENTER);  // the limit message
    rig.script->key(con::K_ENTER);  // accept
    marked = ui::MYLISTCHOOSE({-1, -1, -1, -1}, Rig::columns(), start, Value("Wybierz")).size();
  }
  state.counters["marks"] = double(marked);
}

void BM_PageSqlite(benchmark::State& state, const char* from) {
  bench::Query q(g_sqlite, "SELECT rowid, kod, nazwa FROM kody WHERE kod >= ? ORDER BY kod LIMIT 20");
  for (auto _ : state) {
    sqlite3_bind_text(q.st, 1, from, -1, SQLITE_STATIC);
    while (sqlite3_step(q.st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(q.st, 2));
    sqlite3_reset(q.st);
  }
}

void BM_MarkAllSqlite(benchmark::State& state) {
  bench::Query q(g_sqlite, "SELECT rowid FROM kody ORDER BY kod LIMIT 4097");
  for (auto _ : state) {
    while (sqlite3_step(q.st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int64(q.st, 0));
    sqlite3_reset(q.st);
  }
}

}  // namespace

int main(int argc, char** argv) {
  g_args = bench::parse_args(argc, argv, "widgets_lookup_bench");
  bench::install_table_runtime();
  build_files();
  using benchmark::kMicrosecond;
  benchmark::RegisterBenchmark("open/engine", BM_OpenEngine)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("open/sqlite", BM_PageSqlite, "5")->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("page/plain", BM_PlainRead, 20L)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("search/engine", BM_SearchEngine)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("search/sqlite", BM_PageSqlite, "5123")->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("combo/engine", BM_ComboEngine)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("markall/engine", BM_MarkAllEngine)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("markall/sqlite", BM_MarkAllSqlite)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("markall/plain", BM_PlainRead, 4097L)->Unit(kMicrosecond);
  bench::run_side_by_side(g_args, {
                                      {"open scope (browse / sqlite)", "open/engine", "open/sqlite", 0},
                                      {"open scope (browse / plain page)", "open/engine", "page/plain", 0},
                                      {"search (browse / sqlite)", "search/engine", "search/sqlite", 0},
                                      {"combo list (combo / sqlite)", "combo/engine", "open/sqlite", 0},
                                      {"mark all (chooser / sqlite)", "markall/engine", "markall/sqlite", 0},
                                      {"mark all (chooser / plain)", "markall/engine", "markall/plain", 0},
                                  });
  if (g_args.own_dir) std::filesystem::remove_all(g_args.dir);
  return 0;
}
