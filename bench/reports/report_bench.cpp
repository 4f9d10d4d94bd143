// Reports over a table of a million records, in one run (each time the
// best of three):
//   record loop   WYDRUK0 over the table: "WLIN" + suffix prints one line
//                 per record (name and amount, as stored) through the plain
//                 print-file device, "WNAG" a header per 66-line page;
//   printer obj.  the same report printed on a device-context printer
//                 object that only counts its bytes: the router's own cost
//                 (conversion to Windows-1250, cutting at tokens, moves);
//   plain write   the same bytes written with buffered 64 KiB writes;
//   SQLite        SELECT name, amount ORDER BY rowid, the same lines built
//                 and written with buffered writes;
//   preview       first screen, 100 page downs, last screen, 100 page ups
//                 of the screen preview: records drawn per move and time.
// Usage: reports_bench [records] [folder]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "reports/plain_output.h"
#include "reports/preview.h"
#include "reports/printer.h"
#include "reports/record_loop.h"
#include "reports/report_book.h"
#include "reports/router.h"
#include "reports/wydruk.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"

namespace {

using bench::Clock;
using bench::since;
using xb::Value;

// A device-context printer (Windows-1250) that only counts what reaches it,
// so a run through it measures the router's own work: code-page
// conversion, cutting at tokens and positioning.
class CountingPrinter final : public rpt::PrinterObject {
 public:
  Kind kind() const override { return Kind::kDeviceContext; }
  const std::string& name() const override { return name_; }
  int charset() const override { return 238; }
  void text(std::string_view b) override {
    bytes += b.size();
    col_ += int(b.size());
  }
  void new_line() override {
    ++row_;
    col_ = 0;
  }
  void new_page() override { row_ = col_ = 0; }
  void set_pos(int row, int col) override {
    row_ = row;
    col_ = col;
  }
  int row() const override { return row_; }
  int col() const override { return col_; }
  int last_row() const override { return 65; }
  size_t bytes = 0;

 private:
  std::string name_ = "licznik";
  int row_ = 0, col_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::string dir = bench::work_dir(argc, argv, "reports_bench");
  std::filesystem::current_path(dir);
  dbf::WorkAreas areas;
  bench::make_report_table(areas, dir, {{"NAZWA", 'C', 30, 0}, {"KWOTA", 'N', 12, 2}}, records,
                           [](long i, std::vector<Value>& v) {
                             v.push_back(Value("Kontrahent " + std::to_string(i)));
                             v.push_back(Value::num(double(i % 100000) / 100.0, 12, 2));
                           });
  bench::ReportRuntime runtime;
  con::Console& console = runtime.console();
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
  auto report = [] {
    xb::memvar::PrivateFrame frame;
    xb::memvar::make_private("NT") = Value("B");
    rpt::WYDRUK0("BENCH");
  };
  const double loop_s = bench::best_of_3(
      report,
      [&] {
        lines_called = 0;
        rpt::set_print_target("REPORT.PRN");
      });
  std::string bytes;
  {
    std::ifstream in(dir + "/REPORT.PRN", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const double plain_s = bench::best_of_3([&] { bench::plain_write(bytes, dir + "/PLAIN.PRN"); });

  // --- the same report on a printer object --------------------------------------
  auto counter = std::make_shared<CountingPrinter>();
  const double object_s = bench::best_of_3(
      report,
      [&] {
        lines_called = 0;
        counter->bytes = 0;
        rpt::SETLOCALPRINTER(counter);
      });
  rpt::SETLOCALPRINTER(nullptr);
  rpt::WINCHNG2FILE();

  // --- SQLite: the same lines from a SELECT ---------------------------------
  const double sqlite_s =
      bench::sqlite_lines(dir, "SELECT nazwa, kwota FROM dane ORDER BY rowid", "SQLITE.PRN", ' ', false);

  std::printf("\n%-34s %10s %12s\n", "work", "seconds", "vs plain");
  std::printf("%-34s %10.3f %11.2fx\n", "record loop to print file", loop_s, loop_s / plain_s);
  std::printf("%-34s %10.3f %11.2fx\n", "record loop to a printer object", object_s, object_s / plain_s);
  std::printf("%-34s %10.3f %11.2fx\n", "plain buffered write, same bytes", plain_s, 1.0);
  std::printf("%-34s %10.3f %11.2fx\n", "SQLite select + buffered write", sqlite_s, sqlite_s / plain_s);
  std::printf("lines: %ld, bytes: %zu (printer object: %zu), console refreshes: %d\n", lines_called, bytes.size(),
              counter->bytes, console.refresh_count());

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
  return 0;
}
