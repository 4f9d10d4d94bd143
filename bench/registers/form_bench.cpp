// The form engine on a detail table of a million lines (1,000 documents of
// 1,000 lines, indexed on document and line) under a header table of the
// documents, beside SQLite (the same rows with an index on document and
// line) and a plain read of a page from the table file:
//   open/form        NFORM on the middle document (a key scope), left with Esc;
//   pgdn/form        the same with two PgDn (to the last line, a page on);
//   end/form         the same with End (the scope's last line by one seek);
//   down/form        the same with 20 Down;
//   open/condition   the same document as a condition scope (every tenth
//                    line of it): the walk from the top of the table to the
//                    document's first lines;
//   end/condition    the same with End: the walk back from the table's end;
//   open/typed condition, end/typed condition   the same condition reading
//                    its fields typed from the record buffers (the fields'
//                    places found once) instead of as values;
//   open/known condition, end/known condition   the same walks with the
//                    condition answered from a list made beforehand (the
//                    floor: the walk and its record reads alone);
//   table order/condition   as many records as the forward walk passes,
//                    read in table order with the typed condition (the
//                    floor of reading the records where they lie in turn);
//   page/sqlite, end/sqlite   the page and the last page in SQLite by the
//                    index; condition/sqlite  the condition's page where no
//                    index helps (a scan); walk/sqlite  the same page found
//                    as the form finds it, walking the index on document and
//                    line from its first entry and testing every row on the
//                    way; walkend/sqlite  that walk, then the walk back from
//                    the last entry to the document's last page (the form's
//                    open + End); plan/sqlite, planend/sqlite  the same
//                    question as SQLite's users ask it, its planner free to
//                    use the index (it seeks the document); page/plain  a
//                    page read from the file.
// The counter records_per_run gives the scope tests per run: a key scope
// tests about the records it shows; a condition scope tests every record
// it walks over (half the table here), which is its cost, and tells its
// progress on the last row every 10,000 records.
// Usage: form_bench [--records=N] [--dir=folder] [--reuse] [benchmark flags]
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/bench_util.h"
#include "common/headless_console.h"
#include "common/side_by_side.h"
#include "common/table_runtime.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "dbf/driver.h"
#include "dbf/field_codec.h"
#include "dbf/work_areas.h"
#include "registers/form_engine.h"
#include "registers/register_registers.h"
#include "registers/register_stack.h"
#include "ui/colors.h"
#include "xbase/routines.h"

namespace {

using bench::check;
using bench::sq;
using xb::Value;

bench::Args g_args{1000000, {}, false, false, {}};
std::string g_items, g_items_ntx, g_headers, g_headers_ntx, g_sqlite;
constexpr int kLines = 1000;  // lines per document
constexpr int kItems = 10, kHeaders = 11;
std::string g_document;  // the middle document

std::string document(uint32_t d) {
  char b[16];
  std::snprintf(b, sizeof b, "%06u", d);
  return b;
}

// The documents' lines interleaved (line 1 of every document, then line 2
// ...), so a document's lines are not neighbours in the table file.
void build_files() {
  g_items = g_args.dir + "/POZ.DBF";
  g_items_ntx = g_args.dir + "/POZ.NTX";
  g_headers = g_args.dir + "/NAG.DBF";
  g_headers_ntx = g_args.dir + "/NAG.NTX";
  g_sqlite = g_args.dir + "/poz.sqlite";
  g_document = document(std::max<uint32_t>(1, g_args.records / kLines) / 2 + 1);
  if (g_args.reuse && std::filesystem::exists(g_items_ntx) && std::filesystem::exists(g_headers_ntx) &&
      std::filesystem::exists(g_sqlite))
    return;
  const uint32_t docs = std::max<uint32_t>(1, g_args.records / kLines);
  auto t0 = bench::Clock::now();
  {
    dbf::WorkAreas areas;
    areas.install();
    const std::vector<dbf::FieldDef> header_fields = {{"NUMER", 'C', 6, 0}, {"OPIS", 'C', 20, 0}};
    check(dbf::Table::create(g_headers, header_fields), "create");
    check(areas.use(1, g_headers, "", dbf::OpenMode{false, false}), "use");
    dbf::WorkArea& h = *areas.area(1);
    for (uint32_t d = 1; d <= docs; ++d) {
      check(h.append_blank(), "append");
      check(h.put(0, Value(document(d))), "put");
      check(h.put(1, Value("Dokument " + std::to_string(d))), "put");
    }
    check(h.commit(), "commit");
    dbf::IndexSpec hs;
    hs.file = g_headers_ntx;
    hs.key = "NUMER";
    std::unique_ptr<dbf::Order> ho;
    check(h.driver()->create_order(h, hs, &ho), "index");
    const std::vector<dbf::FieldDef> item_fields = {{"NUMER", 'C', 6, 0}, {"LP", 'N', 6, 0}, {"TOWAR", 'C', 20, 0}};
    check(dbf::Table::create(g_items, item_fields), "create");
    check(areas.use(2, g_items, "", dbf::OpenMode{false, false}), "use");
    dbf::WorkArea& a = *areas.area(2);
    for (uint32_t lp = 1; lp <= kLines; ++lp)
      for (uint32_t d = 1; d <= docs; ++d) {
        check(a.append_blank(), "append");
        check(a.put(0, Value(document(d))), "put");
        check(a.put(1, Value(double(lp))), "put");
        check(a.put(2, Value("Towar " + std::to_string(d) + "/" + std::to_string(lp))), "put");
      }
    check(a.commit(), "commit");
    dbf::IndexSpec is;
    is.file = g_items_ntx;
    is.key = "NUMER+STR(LP,6)";
    std::unique_ptr<dbf::Order> io;
    check(a.driver()->create_order(a, is, &io), "index");
  }
  sqlite3* db = nullptr;
  std::filesystem::remove(g_sqlite);
  sqlite3_open(g_sqlite.c_str(), &db);
  sq(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  sq(db, "CREATE TABLE poz(numer TEXT, lp INTEGER, towar TEXT)");
  sq(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO poz VALUES(?,?,?)", -1, &ins, nullptr);
  for (uint32_t lp = 1; lp <= kLines; ++lp)
    for (uint32_t d = 1; d <= docs; ++d) {
      const std::string n = document(d), t = "Towar " + std::to_string(d) + "/" + std::to_string(lp);
      sqlite3_bind_text(ins, 1, n.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(ins, 2, int(lp));
      sqlite3_bind_text(ins, 3, t.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
  sqlite3_finalize(ins);
  sq(db, "COMMIT");
  sq(db, "CREATE INDEX poz_numer ON poz(numer, lp)");
  sqlite3_close(db);
  std::fprintf(stderr, "built %u documents of %d lines in %.1f s\n", docs, kLines,
               std::chrono::duration<double>(bench::Clock::now() - t0).count());
}

// A headless console with the toolkit and the register layer; the two
// tables opened again before every form (the form closes them).
struct Rig {
  dbf::WorkAreas areas;
  std::unique_ptr<con::Console> console;
  con::HeadlessBackend* script = nullptr;
  long tests = 0;
  std::vector<bool> known;  // by record number: a line the condition takes

  // The lines of the middle document whose number ends in 0, found by a
  // read of the whole table before the walks are timed.
  void know_condition() {
    dbf::WorkArea& a = *areas.area(kItems);
    known.assign(size_t(a.reccount()) + 1, false);
    const dbf::Field &numer = *a.field(0), &lp = *a.field(1);
    const size_t rl = a.record_raw().size();
    check(a.scan(1,
                 [&](uint32_t first, uint32_t n, const char* recs) {
                   for (uint32_t i = 0; i < n; ++i) {
                     const char* r = recs + size_t(i) * rl;
                     int64_t line = 0;
                     known[first + i] = std::string_view(r + numer.offset, numer.len()) == g_document &&
                                        dbf::parse_scaled(std::string_view(r + lp.offset, lp.len()), 0, &line) &&
                                        line % 10 == 0;
                   }
                 }),
          "scan");
  }

  Rig() {
    script = bench::open_headless_console(console);
    reg::register_registers();
    xb::routines::define("USER_RIGHT", [](xb::Args) { return Value(true); });
    ui::build_color_variables();
    areas.install();
    open();
  }
  ~Rig() { con::set_active_console(nullptr); }

  void open() {
    check(areas.use(kHeaders, g_headers, "NAG", dbf::OpenMode{true, false}), "use");
    check(areas.area(kHeaders)->add_order_file(g_headers_ntx), "order");
    check(areas.use(kItems, g_items, "POZ", dbf::OpenMode{true, false}), "use");
    check(areas.area(kItems)->add_order_file(g_items_ntx), "order");
  }
  std::string field(int area, int n) {
    Value v;
    (void)areas.area(area)->get(n, v);  // a failed read leaves v blank: the record is not taken
    return v.is_str() ? v.str() : std::to_string(int(v.num()));
  }

  // The scope of the items' pane: the header's document as a key prefix, or
  // a condition block (the same document, every tenth line) reading the
  // fields as values, or reading them typed from the record buffers with
  // the fields' places found once, or answered from a list made before the
  // walk (the floor: the walk and its record reads with a condition of no
  // cost).
  enum class Scope { kKey, kValues, kTyped, kKnown };
  reg::form::FormSpec spec(Scope scope) {
    reg::form::FormSpec s;
    s.p_top = 5, s.p_left = 1, s.p_bottom = 24, s.p_right = 60;
    s.p_area = kItems;
    s.p_rows = 1;
    if (scope == Scope::kValues) {
      s.p_scope = Value(xb::make_block([this](xb::Args) {
        ++tests;
        Value lp;
        (void)areas.area(kItems)->get(1, lp);  // a failed read leaves lp blank: the line is not taken
        return Value(field(kItems, 0) == field(kHeaders, 0) && int(lp.num()) % 10 == 0);
      }));
    } else if (scope == Scope::kTyped) {
      dbf::WorkArea* items = areas.area(kItems);
      const int numer = items->field_pos("NUMER"), lp = items->field_pos("LP");
      const int header = areas.area(kHeaders)->field_pos("NUMER");
      s.p_scope = Value(xb::make_block([this, numer, lp, header](xb::Args) {
        ++tests;
        dbf::WorkArea& a = *areas.area(kItems);
        int64_t n = 0;
        return Value(a.field_raw(numer) == areas.area(kHeaders)->field_raw(header) &&
                     dbf::parse_scaled(a.field_raw(lp), 0, &n) && n % 10 == 0);
      }));
    } else if (scope == Scope::kKnown) {
      s.p_scope = Value(xb::make_block([this](xb::Args) {
        ++tests;
        const uint32_t r = areas.area(kItems)->recno();
        return Value(r < known.size() && known[r]);
      }));
    } else {
      s.p_scope = Value(xb::make_block([this](xb::Args) {
        ++tests;
        return Value(field(kHeaders, 0));
      }));
    }
    s.n_top = 1, s.n_left = 1, s.n_bottom = 3, s.n_right = 60;
    s.n_area = kHeaders;
    s.n_scope = Value(xb::make_block([](xb::Args) { return Value(g_document); }));
    return s;
  }
};

void run_form(benchmark::State& state, Rig::Scope scope, std::vector<int> keys) {
  Rig rig;
  if (scope == Rig::Scope::kKnown) rig.know_condition();
  reg::form::CLEARBLOCK();
  long runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (runs > 0) rig.open();
    reg::form::BLCHANGE(reg::form::kAssign, Value(xb::make_block([](xb::Args a) {
                          auto f = [](int col, const char* name) {
                            return Value::array({Value(), Value(), Value(), Value(""), Value(), Value(0), Value(col),
                                                 Value(name)});
                          };
                          a[1] = a[0].bool_or(false) ? Value::array({f(2, "LP"), f(10, "TOWAR")})
                                                     : Value::array({f(2, "NUMER"), f(10, "OPIS")});
                          return Value();
                        })));
    for (int k : keys) rig.script->key(k);
    rig.script->key(con::K_ESC);
    reg::SETEXIT(3);
    state.ResumeTiming();
    benchmark::DoNotOptimize(reg::form::NFORM(rig.spec(scope)));
    ++runs;
  }
  state.counters["records_per_run"] = double(rig.tests) / double(runs);
}

using Scope = Rig::Scope;
void BM_FormOpen(benchmark::State& state) { run_form(state, Scope::kKey, {}); }
void BM_FormPgDn(benchmark::State& state) { run_form(state, Scope::kKey, {con::K_PGDN, con::K_PGDN}); }
void BM_FormEnd(benchmark::State& state) { run_form(state, Scope::kKey, {con::K_END}); }
void BM_FormDown(benchmark::State& state) { run_form(state, Scope::kKey, std::vector<int>(20, con::K_DOWN)); }
void BM_ConditionOpen(benchmark::State& state, Scope scope) { run_form(state, scope, {}); }
void BM_ConditionEnd(benchmark::State& state, Scope scope) { run_form(state, scope, {con::K_END}); }

// The same number of records read through the engine in table order (no
// controlling order), the condition tested typed: the floor of a walk that
// read its records where they lie one after another.
void BM_TableOrder(benchmark::State& state, long records) {
  dbf::WorkAreas areas;
  areas.install();
  check(areas.use(1, g_items, "POZ", dbf::OpenMode{true, false}), "use");
  dbf::WorkArea& a = *areas.area(1);
  for (auto _ : state) {
    long taken = 0;
    check(a.go_top(), "top");
    for (long i = 0; i < records && !a.eof(); ++i) {
      int64_t lp = 0;
      taken += a.field_raw(0) == g_document && dbf::parse_scaled(a.field_raw(1), 0, &lp) && lp % 10 == 0;
      check(a.skip(1), "skip");
    }
    benchmark::DoNotOptimize(taken);
  }
}

void BM_Sqlite(benchmark::State& state, const char* sql) {
  bench::Query q(g_sqlite, sql);
  for (auto _ : state) {
    sqlite3_bind_text(q.st, 1, g_document.c_str(), -1, SQLITE_STATIC);
    while (sqlite3_step(q.st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(q.st, 2));
    sqlite3_reset(q.st);
  }
}

// The two walks one after the other, as the form makes them when End is
// pressed on the condition scope it opened (forward to the page, then back
// from the end).
void BM_SqliteThereAndBack(benchmark::State& state, const char* forward, const char* back) {
  bench::Query f(g_sqlite, forward), b(g_sqlite, back);
  for (auto _ : state) {
    for (sqlite3_stmt* st : {f.st, b.st}) {
      sqlite3_bind_text(st, 1, g_document.c_str(), -1, SQLITE_STATIC);
      while (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(st, 2));
      sqlite3_reset(st);
    }
  }
}

// A page of 20 records read from the table file at its first record.
void BM_PlainPage(benchmark::State& state) {
  FILE* f = std::fopen(g_items.c_str(), "rb");
  if (!f) return;
  unsigned char h[12] = {};
  if (std::fread(h, 1, sizeof h, f) != sizeof h) return;
  const uint32_t header = uint32_t(h[8] | h[9] << 8), record = uint32_t(h[10] | h[11] << 8);
  std::vector<char> buf(size_t(record) * 20);
  for (auto _ : state) benchmark::DoNotOptimize(pread(fileno(f), buf.data(), buf.size(), off_t(header)));
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  g_args = bench::parse_args(argc, argv, "form_bench");
  bench::install_table_runtime();
  build_files();
  using benchmark::kMicrosecond;
  using benchmark::kMillisecond;
  benchmark::RegisterBenchmark("open/form", BM_FormOpen)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("pgdn/form", BM_FormPgDn)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("end/form", BM_FormEnd)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("down/form", BM_FormDown)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("open/condition", BM_ConditionOpen, Scope::kValues)->Unit(kMillisecond);
  benchmark::RegisterBenchmark("end/condition", BM_ConditionEnd, Scope::kValues)->Unit(kMillisecond);
  benchmark::RegisterBenchmark("open/typed condition", BM_ConditionOpen, Scope::kTyped)->Unit(kMillisecond);
  benchmark::RegisterBenchmark("end/typed condition", BM_ConditionEnd, Scope::kTyped)->Unit(kMillisecond);
  benchmark::RegisterBenchmark("open/known condition", BM_ConditionOpen, Scope::kKnown)->Unit(kMillisecond);
  benchmark::RegisterBenchmark("end/known condition", BM_ConditionEnd, Scope::kKnown)->Unit(kMillisecond);
  // The records the forward walk passes (the documents before the middle
  // one and its first ten lines), read in table order.
  const long passed = long(std::max<uint32_t>(1, g_args.records / kLines) / 2) * kLines + 10;
  benchmark::RegisterBenchmark("table order/condition", BM_TableOrder, passed)->Unit(kMillisecond);
  benchmark::RegisterBenchmark("page/sqlite", BM_Sqlite,
                               "SELECT lp, towar, towar FROM poz WHERE numer = ? ORDER BY lp LIMIT 20")
      ->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("end/sqlite", BM_Sqlite,
                               "SELECT lp, towar, towar FROM poz WHERE numer = ? ORDER BY lp DESC LIMIT 20")
      ->Unit(kMicrosecond);
  // The condition as SQLite meets it without an index to use: a scan.
  benchmark::RegisterBenchmark("condition/sqlite", BM_Sqlite,
                               "SELECT lp, towar, towar FROM poz WHERE numer || '' = ? AND lp % 10 = 0 LIMIT 20")
      ->Unit(kMillisecond);
  // The same walk as the form's: in the order of the index on document and
  // line, every entry's row tested, from the first document on (forward)
  // and from the last one back.
  static const char* const kWalk =
      "SELECT lp, towar, towar FROM poz INDEXED BY poz_numer WHERE numer || '' = ?"
      " AND lp % 10 = 0 ORDER BY numer, lp LIMIT 20";
  static const char* const kWalkBack =
      "SELECT lp, towar, towar FROM poz INDEXED BY poz_numer WHERE numer || '' = ?"
      " AND lp % 10 = 0 ORDER BY numer DESC, lp DESC LIMIT 20";
  benchmark::RegisterBenchmark("walk/sqlite", BM_Sqlite, kWalk)->Unit(kMillisecond);
  // The same question as SQLite's users ask it, its planner free to choose
  // (it seeks the document in the index): forward, and the last page.
  static const char* const kPlan =
      "SELECT lp, towar, towar FROM poz WHERE numer = ? AND lp % 10 = 0 ORDER BY numer, lp LIMIT 20";
  static const char* const kPlanBack =
      "SELECT lp, towar, towar FROM poz WHERE numer = ? AND lp % 10 = 0 ORDER BY numer DESC, lp DESC LIMIT 20";
  benchmark::RegisterBenchmark("plan/sqlite", BM_Sqlite, kPlan)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("planend/sqlite", BM_SqliteThereAndBack, kPlan, kPlanBack)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("walkend/sqlite", BM_SqliteThereAndBack, kWalk, kWalkBack)->Unit(kMillisecond);
  benchmark::RegisterBenchmark("page/plain", BM_PlainPage)->Unit(kMicrosecond);
  bench::run_side_by_side(g_args, {
                                      {"open (form / sqlite page)", "open/form", "page/sqlite", 0},
                                      {"open + 2 PgDn (form / sqlite page)", "pgdn/form", "page/sqlite", 0},
                                      {"open + End (form / sqlite last page)", "end/form", "end/sqlite", 0},
                                      {"open + 20 Down (form / sqlite page)", "down/form", "page/sqlite", 0},
                                      {"open (form / plain page)", "open/form", "page/plain", 0},
                                      {"open, condition (form / sqlite scan)", "open/condition", "condition/sqlite", 0},
                                      {"open + End, condition (form / sqlite scan)", "end/condition",
                                       "condition/sqlite", 0},
                                      {"open, condition (form / sqlite index walk)", "open/condition", "walk/sqlite",
                                       0},
                                      {"open + End, condition (form / sqlite walks)", "end/condition",
                                       "walkend/sqlite", 0},
                                      {"open, typed condition (form / sqlite scan)", "open/typed condition",
                                       "condition/sqlite", 3},
                                      {"open + End, typed condition (form / sqlite scan)", "end/typed condition",
                                       "condition/sqlite", 3},
                                      {"open, typed condition (form / sqlite planner)", "open/typed condition",
                                       "plan/sqlite", 0},
                                      {"open + End, typed condition (form / sqlite planner)",
                                       "end/typed condition", "planend/sqlite", 0},
                                      {"open, known condition (floor / sqlite scan)", "open/known condition",
                                       "condition/sqlite", 0},
                                      {"table order, typed (floor / sqlite scan)", "table order/condition",
                                       "condition/sqlite", 0},
                                  });
  if (g_args.own_dir) std::filesystem::remove_all(g_args.dir);
  return 0;
}
