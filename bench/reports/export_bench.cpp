// Exports of a report of a million lines, in one run (each export best of
// three):
//   CSV, XML, .xlsx  WYDRUK0 over a table: "WLIN" + suffix builds each line
//                    with YOUTLINE (name, account, amount as stored, amount
//                    with grouping, date) and writes it with WINDEVOUT, which
//                    the export writer receives as a row of cells;
//   plain write      the same bytes as each export wrote, with buffered
//                    64 KiB writes (the goal: CSV and XML within 3x);
//   SQLite           the same rows read with a SELECT and written as CSV
//                    lines with buffered writes;
//   print file       the same report to a print file (the report's own
//                    cost without an export);
//   writers alone    EXCELDEVOUT over rows built beforehand: the writer's
//                    own cost against the plain write of its bytes;
//   memory           the growth of the peak resident size during each
//                    export, at a tenth of the lines and at all of them:
//                    flat when the two are alike.
// Usage: export_bench [records] [folder]
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "common/bench_util.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "dbf/table.h"
#include "dbf/table_routines.h"
#include "dbf/work_areas.h"
#include "platform/memory.h"
#include "reports/export_writers.h"
#include "reports/outline.h"
#include "reports/printer.h"
#include "reports/record_loop.h"
#include "reports/register_reports.h"
#include "reports/router.h"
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

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Resets the peak resident size so the next reading covers what follows.
void reset_peak() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

long resident_kb() { return long(plat::process_memory().value_or(plat::ProcessMemory{}).resident_kb); }
long peak_kb() { return long(plat::process_memory().value_or(plat::ProcessMemory{}).peak_kb); }

// "1234.56" as "1.234,56".
std::string grouped(std::string_view raw) {
  std::string t(raw.substr(raw.find_first_not_of(' ')));
  size_t dot = t.find('.');
  std::string whole = t.substr(0, dot), out;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) out += '.';
    out += whole[i];
  }
  return out + "," + t.substr(dot + 1);
}

struct Figures {
  double seconds = 1e9;
  long growth_kb = 0;
  size_t bytes = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::string dir = bench::work_dir(argc, argv, "export_bench");
  std::filesystem::current_path(dir);
  const std::string dbf_path = dir + "/DANE.DBF";

  auto t0 = Clock::now();
  std::vector<dbf::FieldDef> fields = {{"NAZWA", 'C', 30, 0}, {"KONTO", 'C', 12, 0}, {"KWOTA", 'N', 12, 2}};
  check(dbf::Table::create(dbf_path, fields), "create");
  dbf::WorkAreas areas;
  areas.install();
  check(areas.use(1, dbf_path, "", dbf::OpenMode{false, false}), "use");
  dbf::WorkArea& a = *areas.area(1);
  for (long i = 1; i <= records; ++i) {
    char name[48], konto[32];
    std::snprintf(name, sizeof name, "Kontrahent %ld & syn", i);
    std::snprintf(konto, sizeof konto, "201-%07ld", i);
    check(a.append_blank(), "append");
    check(a.put(0, Value(std::string(name))), "put");
    check(a.put(1, Value(std::string(konto))), "put");
    check(a.put(2, Value::num(double(i % 10000000) / 100.0 + 1000, 12, 2)), "put");
  }
  check(a.commit(), "commit");
  sqlite3* db = nullptr;
  std::filesystem::remove(dir + "/dane.sqlite");
  sqlite3_open((dir + "/dane.sqlite").c_str(), &db);
  sq(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  sq(db, "CREATE TABLE dane(nazwa TEXT, konto TEXT, kwota TEXT)");
  sq(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO dane VALUES(?,?,?)", -1, &ins, nullptr);
  check(a.go_top(), "top");
  while (!a.eof()) {
    for (int f = 0; f < 3; ++f)
      sqlite3_bind_text(ins, f + 1, a.field_raw(f).data(), int(a.field_raw(f).size()), SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
    check(a.skip(1), "skip");
  }
  sqlite3_finalize(ins);
  sq(db, "COMMIT");
  std::printf("setup: %ld records in %.1f s\n", records, since(t0));

  auto backend = std::make_unique<con::HeadlessBackend>();
  con::Console console(std::move(backend));
  con::set_active_console(&console);
  xb::register_builtins();
  xb::eval::register_eval_builtins();
  dbf::register_table_routines();
  ui::register_ui();
  rpt::register_reports();
  xb::memvar::make_public("DODCSVCOMA") = Value(false);
  namespace r = xb::routines;
  const Value layout = Value::array({Value(30), Value(12), Value(-12), Value(-14), Value(8)});
  long limit = records;
  long lines = 0;
  r::define("WGLOE", [](xb::Args) { return Value(); });
  r::define("WNAGE", [](xb::Args) { return Value(); });
  r::define("WLINE", [&](xb::Args) {
    if (++lines > limit) {
      check(areas.selected_area().go_bottom(), "bottom");
      return Value();
    }
    dbf::WorkArea& w = areas.selected_area();
    Value texts = Value::array({Value(std::string(w.field_raw(0))), Value(std::string(w.field_raw(1))),
                                Value(std::string(w.field_raw(2))), Value(grouped(w.field_raw(2))),
                                Value("26.12.14")});
    rpt::WINDEVPOS(int(lines % 60), 0);
    rpt::WINDEVOUT(rpt::YOUTLINE(layout, texts, Value()));
    return Value();
  });
  r::define("WKONE", [](xb::Args) { return Value(); });

  // One export of `n` lines: best time of three, growth of the peak size.
  auto run = [&](const char* file, long n, const std::function<void(const std::string&)>& body) {
    Figures fig;
    limit = n;
    for (int k = 0; k < 3; ++k) {
      lines = 0;
      std::filesystem::remove(dir + "/" + file);
      reset_peak();
      const long before = resident_kb();
      auto t = Clock::now();
      body(file);
      fig.seconds = std::min(fig.seconds, since(t));
      fig.growth_kb = std::max(fig.growth_kb, peak_kb() - before);
    }
    fig.bytes = std::filesystem::file_size(dir + "/" + file);
    return fig;
  };
  auto report = [&] {
    xb::memvar::PrivateFrame frame;
    xb::memvar::make_private("NT") = Value("E");
    rpt::PRNCONFSET(17, Value(true));
    rpt::WYDRUK0("BENCH");
    rpt::PRNCONFSET(17, Value(false));
  };
  auto csv = [&](const std::string& f) {
    rpt::TCSVDrvr w;
    if (!w.Create(f, false)) std::exit(1);
    {
      rpt::ExportRun on(&w);
      report();
    }
    w.Destroy();
  };
  auto xml = [&](const std::string& f) {
    rpt::TXMLDrvr w;
    if (!w.Create(f)) std::exit(1);
    {
      rpt::ExportRun on(&w);
      report();
    }
    w.Destroy();
  };
  auto xlsx = [&](const std::string& f) {
    rpt::TXlsxDrvr w;
    if (!w.Create(f)) std::exit(1);
    {
      rpt::ExportRun on(&w);
      report();
    }
    if (!w.CloseWorkBook()) std::fprintf(stderr, "%s\n", w.ErrorText().c_str());
  };

  // The writers alone: EXCELDEVOUT over rows of cells built beforehand (a
  // ring of a thousand distinct rows), no report around them.
  std::vector<Value> ring;
  check(a.go_top(), "top");
  for (int i = 0; i < 1000 && !a.eof(); ++i) {
    rpt::active_export() = rpt::ExportKind::kCsv;
    Value texts = Value::array({Value(std::string(a.field_raw(0))), Value(std::string(a.field_raw(1))),
                                Value(std::string(a.field_raw(2))), Value(grouped(a.field_raw(2))),
                                Value("26.12.14")});
    ring.push_back(rpt::YOUTLINE(layout, texts, Value()));
    rpt::active_export() = rpt::ExportKind::kNone;
    check(a.skip(1), "skip");
  }
  auto rows_only = [&](long n) {
    for (long i = 0; i < n; ++i) rpt::EXCELDEVOUT(ring[size_t(i % long(ring.size()))]);
  };
  auto csv_alone = [&](const std::string& f) {
    rpt::TCSVDrvr w;
    if (!w.Create(f, false)) std::exit(1);
    rpt::ExportRun on(&w);
    rows_only(limit);
  };
  auto xml_alone = [&](const std::string& f) {
    rpt::TXMLDrvr w;
    if (!w.Create(f)) std::exit(1);
    rpt::ExportRun on(&w);
    rows_only(limit);
  };
  auto xlsx_alone = [&](const std::string& f) {
    rpt::TXlsxDrvr w;
    if (!w.Create(f)) std::exit(1);
    {
      rpt::ExportRun on(&w);
      rows_only(limit);
    }
    w.CloseWorkBook();
  };
  auto prn = [&](const std::string& f) {
    rpt::set_print_target(f);
    xb::memvar::PrivateFrame frame;
    xb::memvar::make_private("NT") = Value("P");
    rpt::WYDRUK0("BENCH");
  };
  r::define("WGLOP", [](xb::Args) { return Value(); });
  r::define("WNAGP", [](xb::Args) { return Value(); });
  r::define("WKONP", [](xb::Args) { return Value(); });
  r::define("WLINP", [&](xb::Args) {
    if (++lines > limit) {
      check(areas.selected_area().go_bottom(), "bottom");
      return Value();
    }
    dbf::WorkArea& w = areas.selected_area();
    Value texts = Value::array({Value(std::string(w.field_raw(0))), Value(std::string(w.field_raw(1))),
                                Value(std::string(w.field_raw(2))), Value(grouped(w.field_raw(2))),
                                Value("26.12.14")});
    rpt::line_out(rpt::YOUTLINE(layout, texts, Value()).str());
    return Value();
  });

  struct Row {
    const char* name;
    const char* file;
    std::function<void(const std::string&)> body;
    double goal;
    Figures small, full;
    double plain_s = 1e9;
  } rows[] = {{"CSV", "E.CSV", csv, 3.0, {}, {}},
                   {"XML", "E.XML", xml, 3.0, {}, {}},
                   {"xlsx", "E.xlsx", xlsx, 0, {}, {}},
                   {"PRN", "E.PRN", prn, 0, {}, {}},
                   {"CSV w", "W.CSV", csv_alone, 3.0, {}, {}},
                   {"XML w", "W.XML", xml_alone, 3.0, {}, {}},
                   {"xlsx w", "W.xlsx", xlsx_alone, 0, {}, {}}};
  for (Row& row : rows) {
    row.small = run(row.file, std::max(1L, records / 10), row.body);
    row.full = run(row.file, records, row.body);
    const std::string bytes = slurp(dir + "/" + row.file);
    for (int k = 0; k < 3; ++k) row.plain_s = std::min(row.plain_s, bench::plain_write(bytes, dir + "/PLAIN.OUT"));
  }

  // SQLite: the same rows read with a SELECT, written as CSV lines.
  double sqlite_s = 1e9;
  for (int k = 0; k < 3; ++k) {
    auto t = Clock::now();
    bench::Query q(dir + "/dane.sqlite", "SELECT nazwa, konto, kwota FROM dane ORDER BY rowid");
    std::string out;
    FILE* f = std::fopen((dir + "/SQLITE.CSV").c_str(), "wb");
    while (sqlite3_step(q.st) == SQLITE_ROW) {
      for (int c = 0; c < 3; ++c) {
        std::string_view v(reinterpret_cast<const char*>(sqlite3_column_text(q.st, c)));
        v.remove_prefix(std::min(v.size(), v.find_first_not_of(' ')));
        v = v.substr(0, v.find_last_not_of(' ') + 1);
        if (c) out += ',';
        out.append(v);
      }
      out += "\r\n";
      if (out.size() >= 1 << 16) {
        std::fwrite(out.data(), 1, out.size(), f);
        out.clear();
      }
    }
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    sqlite_s = std::min(sqlite_s, since(t));
  }

  std::printf("\n%-6s %10s %10s %8s %12s %14s %14s\n", "export", "seconds", "plain s", "ratio", "goal", "MB written",
              "peak growth");
  for (const Row& row : rows) {
    const double ratio = row.full.seconds / row.plain_s;
    char goal[32] = "-";
    if (row.goal > 0) std::snprintf(goal, sizeof goal, "%4.1fx %s", row.goal, ratio <= row.goal ? "met" : "NOT met");
    std::printf("%-6s %10.3f %10.3f %7.1fx %12s %14.1f %6ld/%6ld KiB\n", row.name, row.full.seconds, row.plain_s,
                ratio, goal, double(row.full.bytes) / 1e6, row.small.growth_kb, row.full.growth_kb);
  }
  std::printf("SQLite select + buffered CSV write: %.3f s (CSV export %.2fx of it)\n", sqlite_s,
              rows[0].full.seconds / sqlite_s);
  std::printf("peak growth: at %ld lines / at %ld lines\n", std::max(1L, records / 10), records);
  sqlite3_close(db);
  con::set_active_console(nullptr);
  return 0;
}
