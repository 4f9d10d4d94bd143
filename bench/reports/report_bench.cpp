// Reports over a table of a million records, in one run (the record loop
// and the plain write best of three):
//   record loop   WYDRUK0 over the table: "WLIN" + suffix prints one line
//                 per record (name and amount, as stored) through the plain
//                 print-file device, "WNAG" a header per 66-line page;
//   plain write   the same bytes written with buffered 64 KiB writes;
//   SQLite        SELECT name, amount ORDER BY rowid, the same lines built
//                 and written with buffered writes;
//   preview       first screen, 100 page downs, last screen, 100 page ups
//                 of the screen preview: records drawn per move and time.
// Usage: reports_bench [records] [folder]
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/bench_util.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "dbf/table.h"
#include "dbf/table_routines.h"
#include "dbf/work_areas.h"
#include "reports/plain_output.h"
#include "reports/preview.h"
#include "reports/printer.h"
#include "reports/record_loop.h"
#include "reports/register_reports.h"
#include "reports/wydruk.h"
#include "ui/register_ui.h"
#include "xbase/builtins.h"
#include "xbase/eval/eval_builtins.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"

namespace {

using bench::check;
using bench::Clock;
using bench::since;
using bench::sq;
using xb::Value;

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::string dir = bench::work_dir(argc, argv, "reports_bench");
  std::filesystem::current_path(dir);
  const std::string dbf_path = dir + "/DANE.DBF";

  auto t0 = Clock::now();
  std::vector<dbf::FieldDef> fields = {{"NAZWA", 'C', 30, 0}, {"KWOTA", 'N', 12, 2}};
  check(dbf::Table::create(dbf_path, fields), "create");
  dbf::WorkAreas areas;
  areas.install();
  check(areas.use(1, dbf_path, "", dbf::OpenMode{false, false}), "use");
  dbf::WorkArea& a = *areas.area(1);
  for (long i = 1; i <= records; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Kontrahent %ld", i);
    check(a.append_blank(), "append");
    check(a.put(0, Value(std::string(name))), "put");
    check(a.put(1, Value::num(double(i % 100000) / 100.0, 12, 2)), "put");
  }
  check(a.commit(), "commit");
  sqlite3* db = nullptr;
  std::filesystem::remove(dir + "/dane.sqlite");
  sqlite3_open((dir + "/dane.sqlite").c_str(), &db);
  sq(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  sq(db, "CREATE TABLE dane(nazwa TEXT, kwota TEXT)");
  sq(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO dane VALUES(?,?)", -1, &ins, nullptr);
  check(a.go_top(), "top");
  while (!a.eof()) {
    sqlite3_bind_text(ins, 1, a.field_raw(0).data(), int(a.field_raw(0).size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, a.field_raw(1).data(), int(a.field_raw(1).size()), SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
    check(a.skip(1), "skip");
  }
  sqlite3_finalize(ins);
  sq(db, "COMMIT");
  std::printf("setup: %ld records in %.1f s\n", records, since(t0));

  // The program's registry and a headless console.
  auto backend = std::make_unique<con::HeadlessBackend>();
  con::Console console(std::move(backend));
  con::set_active_console(&console);
  xb::register_builtins();
  xb::eval::register_eval_builtins();
  dbf::register_table_routines();
  ui::register_ui();
  rpt::register_reports();
  namespace r = xb::routines;
  long lines_called = 0;
  r::define("WGLOB", [](xb::Args) { return Value(); });
  r::define("WNAGB", [](xb::Args) {
    rpt::line_out("NAZWA                          KWOTA         strona " + std::to_string(rpt::engine_int("LS")));
    return Value();
  });
  std::string line;
  r::define("WLINB", [&](xb::Args) {
    ++lines_called;
    dbf::WorkArea& w = areas.selected_area();
    line.assign(w.field_raw(0));
    line += ' ';
    line.append(w.field_raw(1));
    rpt::line_out(line);
    return Value();
  });

  // --- record loop -----------------------------------------------------------
  // Each of the two runs three times, the best time counts (the machine
  // may be busy with other work).
  double loop_s = 1e9;
  for (int run = 0; run < 3; ++run) {
    lines_called = 0;
    rpt::set_print_target("REPORT.PRN");
    auto t1 = Clock::now();
    {
      xb::memvar::PrivateFrame frame;
      xb::memvar::make_private("NT") = Value("B");
      rpt::WYDRUK0("BENCH");
    }
    loop_s = std::min(loop_s, since(t1));
  }
  std::string bytes;
  {
    std::ifstream in(dir + "/REPORT.PRN", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  double plain_s = 1e9;
  for (int run = 0; run < 3; ++run) plain_s = std::min(plain_s, bench::plain_write(bytes, dir + "/PLAIN.PRN"));

  // --- SQLite: the same lines from a SELECT ---------------------------------
  auto t2 = Clock::now();
  {
    bench::Query q(dir + "/dane.sqlite", "SELECT nazwa, kwota FROM dane ORDER BY rowid");
    std::string out;
    FILE* f = std::fopen((dir + "/SQLITE.PRN").c_str(), "wb");
    while (sqlite3_step(q.st) == SQLITE_ROW) {
      out.append(reinterpret_cast<const char*>(sqlite3_column_text(q.st, 0)));
      out += ' ';
      out.append(reinterpret_cast<const char*>(sqlite3_column_text(q.st, 1)));
      out += "\r\n";
      if (out.size() >= 1 << 16) {
        std::fwrite(out.data(), 1, out.size(), f);
        out.clear();
      }
    }
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
  }
  const double sqlite_s = since(t2);

  std::printf("\n%-34s %10s %12s\n", "work", "seconds", "vs plain");
  std::printf("%-34s %10.3f %11.2fx\n", "record loop to print file", loop_s, loop_s / plain_s);
  std::printf("%-34s %10.3f %11.2fx\n", "plain buffered write, same bytes", plain_s, 1.0);
  std::printf("%-34s %10.3f %11.2fx\n", "SQLite select + buffered write", sqlite_s, sqlite_s / plain_s);
  std::printf("lines: %ld, bytes: %zu, console refreshes: %d\n", lines_called, bytes.size(), console.refresh_count());

  // --- preview page moves ------------------------------------------------------
  long drawn = 0;
  r::define("ELINB", [&](xb::Args) {
    ++drawn;
    return Value();
  });
  xb::memvar::PrivateFrame frame;
  xb::memvar::make_private("NZ") = Value("B");
  for (auto [n, v] : {std::pair{"AILL", 1}, {"AILR", 18}, {"APOCZ", 5}, {"DL", 22}, {"LW", 0}})
    xb::memvar::make_private(n) = Value(v);
  struct Move {
    const char* name;
    void (*op)();
    int times;
  } moves[] = {{"first screen", rpt::PRZEPOCZ, 1},
               {"page down", rpt::PRZEPGDN, 100},
               {"last screen", rpt::PRZEKON, 1},
               {"page up", rpt::PRZEPGUP, 100},
               {"line down", rpt::PRZEDOL, 100}};
  std::printf("\n%-14s %8s %14s %14s\n", "preview move", "moves", "records/move", "us/move");
  for (const Move& m : moves) {
    drawn = 0;
    auto t = Clock::now();
    for (int i = 0; i < m.times; ++i) m.op();
    double s = since(t);
    std::printf("%-14s %8d %14.1f %14.1f\n", m.name, m.times, double(drawn) / m.times, s * 1e6 / m.times);
  }
  std::printf("peak memory: %ld MiB\n", bench::peak_rss_mb());
  sqlite3_close(db);
  con::set_active_console(nullptr);
  return 0;
}
