// Exports of a report of a million lines, in one run (each export best of
// three):
//   CSV, XML, .xlsx  WYDRUK0 over a table: "WLIN" + suffix builds each line
//                    with YOUTLINE (name, account, amount as stored, amount
//                    with grouping, date) and writes it with WINDEVOUT, which
//                    the export writer receives as a row of cells;
//   plain write      the same bytes as each export wrote, the way the CSV
//                    and XML writers write them: a scratch file of the
//                    file seam (plat::fs()), 64 KiB blocks through the
//                    export's OutputFile, no sync, then the rename to the
//                    file's name (the goal: CSV within 2x, XML within 3x); the same bytes
//                    with stdio's buffered 64 KiB writes are shown too;
//   SQLite           the same rows read with a SELECT and written as CSV
//                    lines with buffered writes;
//   hand-written     a plain loop over the table file that writes the CSV
//                    export's bytes (checked byte for byte) with the CSV
//                    writer's own cell routine and buffered writes: the
//                    least a program needs to produce that file from that
//                    table;
//   print file       the same report to a print file (the report's own
//                    cost without an export);
//   writers alone    EXCELDEVOUT over rows built beforehand: the writer's
//                    own cost against the plain write of its bytes;
//   record loop      the floor under them: the same WYDRUK0 over the table
//                    whose line procedure does nothing, then one that only
//                    builds the texts of the line;
//   processor time   the same runs in processor seconds (user and system),
//                    which a busy machine disturbs less than the clock;
//   memory           the growth of the process's own resident memory
//                    (less pages shared with files) during each export,
//                    at a tenth of the lines and at all of them: flat
//                    when the two are alike.
// Usage: export_bench [records] [folder] [rows]
//   rows: the rows to run, by name, joined by commas (default all), e.g.
//   "CSV,CSV-w" when profiling one of them; "loop" the record loop,
//   "hand" the hand-written export (also run with "CSV").
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "reports/export_cells.h"
#include "platform/file.h"
#include "reports/export_writers.h"
#include "reports/output_file.h"
#include "reports/outline.h"
#include "reports/printer.h"
#include "reports/record_loop.h"
#include "reports/report_book.h"
#include "reports/router.h"
#include "reports/wydruk.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"

namespace {

using bench::check;
using bench::Clock;
using bench::since;
using xb::Value;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The process's own memory in KiB: resident pages less those shared with
// files (the table is read through a mapping of its file, whose pages come
// and go with the page cache).
long own_kb() {
  long size = 0, resident = 0, shared = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld %ld", &size, &resident, &shared) != 3) resident = shared = 0;
    std::fclose(f);
  }
  return (resident - shared) * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The most own memory seen since the last reset: sampled every 65536 lines
// and at the end of a run.
long& own_peak() {
  static long peak = 0;
  return peak;
}
void sample_own() { own_peak() = std::max(own_peak(), own_kb()); }

// "1234.56" as "1.234,56", built in one string (short enough to need no
// room of its own).
std::string grouped(std::string_view raw) {
  raw.remove_prefix(std::min(raw.size(), raw.find_first_not_of(' ')));
  const size_t dot = std::min(raw.find('.'), raw.size());
  std::string out;
  for (size_t i = 0; i < dot; ++i) {
    if (i > 0 && (dot - i) % 3 == 0) out += '.';
    out += raw[i];
  }
  out += ',';
  out.append(dot < raw.size() ? raw.substr(dot + 1) : raw);
  return out;
}

// The texts of one report line from the current record: name, account,
// amount as stored, amount with grouping, a date; each field read once and
// each text made in its place in a new array.
Value line_texts(dbf::WorkArea& w) {
  std::vector<Value> t;
  t.reserve(5);
  const std::string_view amount = w.field_raw(2);
  t.emplace_back(w.field_raw(0));
  t.emplace_back(w.field_raw(1));
  t.emplace_back(amount);
  t.emplace_back(grouped(amount));
  t.emplace_back("26.12.14");
  return Value::array(std::move(t));
}

void need(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s failed\n", what);
  std::exit(1);
}

// Seconds to write `bytes` to `path` as the CSV and XML writers write their
// file: a scratch file made through the file seam in the same folder, the
// bytes in 64 KiB pieces through the export's own block writer, no sync,
// the scratch renamed to the file's name.
double seam_write(const std::string& bytes, const std::string& path) {
  auto t = Clock::now();
  std::unique_ptr<plat::File> scratch;
  need(plat::fs().scratch(std::string(std::filesystem::path(path).parent_path()), "PLAIN.", ".tmp", &scratch).is_ok(),
       "scratch file");
  rpt::OutputFile out;
  out.assign(scratch->path(), rpt::OutputFile::Mode::kTruncate);
  scratch.reset();
  for (size_t at = 0; at < bytes.size(); at += 1 << 16)
    out.write(std::string_view(bytes).substr(at, 1 << 16));
  const std::string from = out.path();
  need(out.close(), "plain write");
  need(plat::fs().rename(from, path, true).is_ok(), "rename");
  return since(t);
}

// A report column's text as the CSV export gets it: cut to the width (a
// right-aligned column keeps its last characters), trimmed of blanks.
std::string_view csv_column(std::string_view t, size_t width, bool right) {
  if (t.size() > width) t = right ? t.substr(t.size() - width) : t.substr(0, width);
  t.remove_prefix(std::min(t.size(), t.find_first_not_of(' ')));
  return t.substr(0, t.find_last_not_of(' ') + 1);
}

// The hand-written export: the least a program needs to write the CSV
// export's bytes from the table.  The table file read in 64 KiB blocks,
// each record's field bytes taken as stored, the line's five cells written
// by the CSV writer's own cell routine (rules, quoting, code page) straight
// into a buffer written in 64 KiB blocks.  Answers the records written.
long hand_written_csv(const std::string& table, const std::string& file, char separator, char decimal) {
  FILE* in = std::fopen(table.c_str(), "rb");
  FILE* out = std::fopen(file.c_str(), "wb");
  need(in && out, "hand-written export files");
  unsigned char head[32];
  need(std::fread(head, 1, 32, in) == 32, "table header");
  const long count = long(head[4] | head[5] << 8 | head[6] << 16 | unsigned(head[7]) << 24);
  const size_t header = head[8] | head[9] << 8, length = head[10] | head[11] << 8;
  need(length == 55, "record of NAZWA C30, KONTO C12, KWOTA N12.2");
  need(std::fseek(in, long(header), SEEK_SET) == 0, "table records");
  const rpt::CsvCellRules rules(separator, decimal);
  const char between = char(rules.bytes[uint8_t(separator)]);
  constexpr size_t kFlush = 1 << 16;
  std::string block(kFlush / length * length, '\0'), buffer(kFlush + 1024, '\0');
  size_t used = 0;
  long done = 0;
  while (done < count) {
    const size_t got = std::fread(block.data(), 1, block.size(), in) / length;
    if (got == 0) break;
    for (size_t r = 0; r < got && done < count; ++r, ++done) {
      const std::string_view rec(block.data() + r * length, length);
      const std::string_view amount = rec.substr(43, 12);
      const std::string group = grouped(amount);
      char* o = buffer.data() + used;
      o = rpt::put_csv_cell(o, csv_column(rec.substr(1, 30), 30, false), rules);
      *o++ = between;
      o = rpt::put_csv_cell(o, csv_column(rec.substr(31, 12), 12, false), rules);
      *o++ = between;
      o = rpt::put_csv_cell(o, csv_column(amount, 12, true), rules);
      *o++ = between;
      o = rpt::put_csv_cell(o, csv_column(group, 14, true), rules);
      *o++ = between;
      o = rpt::put_csv_cell(o, "26.12.14", rules);
      *o++ = '\r';
      *o++ = '\n';
      used = size_t(o - buffer.data());
      if (used >= kFlush) {
        std::fwrite(buffer.data(), 1, used, out);
        used = 0;
      }
    }
  }
  std::fwrite(buffer.data(), 1, used, out);
  std::fclose(out);
  std::fclose(in);
  return done;
}

// Processor seconds of this process so far (user and system).
double cpu_now() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Figures {
  double seconds = 1e9;
  double cpu = 1e9;
  long growth_kb = 0;
  size_t bytes = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::string dir = bench::work_dir(argc, argv, "export_bench");
  std::filesystem::current_path(dir);
  const std::string only = argc > 3 ? "," + std::string(argv[3]) + "," : std::string();
  dbf::WorkAreas areas;
  bench::make_report_table(areas, dir, {{"NAZWA", 'C', 30, 0}, {"KONTO", 'C', 12, 0}, {"KWOTA", 'N', 12, 2}},
                           records, [](long i, std::vector<Value>& v) {
                             char name[48], konto[32];
                             std::snprintf(name, sizeof name, "Kontrahent %ld & syn", i);
                             std::snprintf(konto, sizeof konto, "201-%07ld", i);
                             v.push_back(Value(std::string(name)));
                             v.push_back(Value(std::string(konto)));
                             v.push_back(Value::num(double(i % 10000000) / 100.0 + 1000, 12, 2));
                           });
  dbf::WorkArea& a = *areas.area(1);
  bench::ReportRuntime runtime;
  xb::memvar::make_public("DODCSVCOMA") = Value(false);
  namespace r = xb::routines;
  const Value layout = Value::array({Value(30), Value(12), Value(-12), Value(-14), Value(8)});
  long limit = records;
  long lines = 0;
  // A report of suffix `suffix` whose line procedure runs `line` over the
  // first `limit` records, then goes to the end of the table.
  auto define_report = [&](const std::string& suffix, std::function<void(dbf::WorkArea&)> line) {
    for (const char* proc : {"WGLO", "WNAG", "WKON"}) r::define(proc + suffix, [](xb::Args) { return Value(); });
    r::define("WLIN" + suffix, [&, line](xb::Args) {
      if (++lines > limit) {
        check(areas.selected_area().go_bottom(), "bottom");
        return Value();
      }
      line(areas.selected_area());
      if ((lines & 0xFFFF) == 0) sample_own();
      return Value();
    });
  };
  define_report("E", [&](dbf::WorkArea& w) {
    rpt::WINDEVPOS(int(lines % 60), 0);
    rpt::WINDEVOUT(rpt::YOUTLINE(layout, line_texts(w), Value()));
  });

  // One export of `n` lines: best time of three, growth of the peak size.
  auto run = [&](const char* file, long n, const std::function<void(const std::string&)>& body) {
    Figures fig;
    limit = n;
    for (int k = 0; k < 3; ++k) {
      lines = 0;
      std::filesystem::remove(dir + "/" + file);
      const long before = own_kb();
      own_peak() = before;
      auto t = Clock::now();
      const double c = cpu_now();
      body(file);
      fig.seconds = std::min(fig.seconds, since(t));
      fig.cpu = std::min(fig.cpu, cpu_now() - c);
      sample_own();
      fig.growth_kb = std::max(fig.growth_kb, own_peak() - before);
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
    ring.push_back(rpt::YOUTLINE(layout, line_texts(a), Value()));
    rpt::active_export() = rpt::ExportKind::kNone;
    check(a.skip(1), "skip");
  }
  auto rows_only = [&](long n) {
    for (long i = 0; i < n; ++i) {
      rpt::EXCELDEVOUT(ring[size_t(i % long(ring.size()))]);
      if ((i & 0xFFFF) == 0) sample_own();
    }
  };
  auto csv_alone = [&](const std::string& f) {
    rpt::TCSVDrvr w;
    if (!w.Create(f, false)) std::exit(1);
    {
      rpt::ExportRun on(&w);
      rows_only(limit);
    }
    w.Destroy();
  };
  auto xml_alone = [&](const std::string& f) {
    rpt::TXMLDrvr w;
    if (!w.Create(f)) std::exit(1);
    {
      rpt::ExportRun on(&w);
      rows_only(limit);
    }
    w.Destroy();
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
  define_report("P", [&](dbf::WorkArea& w) { rpt::line_out(rpt::YOUTLINE(layout, line_texts(w), Value()).str()); });

  struct Row {
    const char* name;
    const char* file;
    std::function<void(const std::string&)> body;
    double goal;
    Figures small, full;
    double plain_s = 1e9, plain_cpu = 1e9, stdio_s = 1e9;
    bool ran = false;
  } rows[] = {{"CSV", "E.CSV", csv, 2.0, {}, {}},
              {"XML", "E.XML", xml, 3.0, {}, {}},
              {"xlsx", "E.xlsx", xlsx, 0, {}, {}},
              {"PRN", "E.PRN", prn, 0, {}, {}},
              {"CSV-w", "W.CSV", csv_alone, 2.0, {}, {}},
              {"XML-w", "W.XML", xml_alone, 3.0, {}, {}},
              {"xlsx-w", "W.xlsx", xlsx_alone, 0, {}, {}}};
  for (Row& row : rows) {
    if (!only.empty() && only.find("," + std::string(row.name) + ",") == std::string::npos) continue;
    row.ran = true;
    row.small = run(row.file, std::max(1L, records / 10), row.body);
    row.full = run(row.file, records, row.body);
    const std::string bytes = slurp(dir + "/" + row.file);
    row.plain_s = bench::best_of_3([&] {
      const double c = cpu_now();
      seam_write(bytes, dir + "/PLAIN.OUT");
      row.plain_cpu = std::min(row.plain_cpu, cpu_now() - c);
    });
    row.stdio_s = bench::best_of_3([&] { bench::plain_write(bytes, dir + "/PLAIN.OUT"); });
  }

  // The floor under every export: the same record loop over the table with
  // a line procedure that does nothing, and one that only builds the line's
  // texts.
  bool build_texts = false;
  define_report("L", [&](dbf::WorkArea& w) {
    if (build_texts) (void)line_texts(w);
  });
  auto loop = [&] {
    limit = records;
    return bench::best_of_3(
        [&] {
          xb::memvar::PrivateFrame frame;
          xb::memvar::make_private("NT") = Value("L");
          rpt::WYDRUK0("BENCH");
        },
        [&] { lines = 0; });
  };
  double loop_s = 0, texts_s = 0;
  if (only.empty() || only.find(",loop,") != std::string::npos) {
    loop_s = loop();
    build_texts = true;
    texts_s = loop();
  }

  // The hand-written export of the same table, checked byte for byte
  // against the CSV export's file.
  double hand_s = 0, hand_cpu = 1e9;
  bool hand_same = false;
  if (only.empty() || only.find(",CSV,") != std::string::npos || only.find(",hand,") != std::string::npos) {
    const char decimal = xb::memvar::find("DODCSVCOMA")->bool_or(false) ? ',' : '.';
    hand_s = bench::best_of_3([&] {
      const double c = cpu_now();
      need(hand_written_csv(dir + "/DANE.DBF", dir + "/H.CSV", rpt::csv_separator(), decimal) == records,
            "hand-written export");
      hand_cpu = std::min(hand_cpu, cpu_now() - c);
    });
    hand_same = rows[0].ran && slurp(dir + "/H.CSV") == slurp(dir + "/E.CSV");
  }

  // SQLite: the same rows read with a SELECT, written as CSV lines.
  const double sqlite_s =
      bench::sqlite_lines(dir, "SELECT nazwa, konto, kwota FROM dane ORDER BY rowid", "SQLITE.CSV", ',', true);

  std::printf("\n%-6s %9s %9s %7s %12s %9s %9s %7s %10s %14s %8s\n", "export", "seconds", "plain s", "ratio", "goal",
              "cpu s", "plain cpu", "ratio", "MB written", "own growth", "stdio s");
  for (const Row& row : rows) {
    if (!row.ran) continue;
    const double ratio = row.full.seconds / row.plain_s;
    char goal[32] = "-";
    if (row.goal > 0) std::snprintf(goal, sizeof goal, "%4.1fx %s", row.goal, ratio <= row.goal ? "met" : "NOT met");
    std::printf("%-6s %9.3f %9.3f %6.1fx %12s %9.3f %9.3f %6.1fx %10.1f %6ld/%6ld KiB %8.3f\n", row.name,
                row.full.seconds, row.plain_s, ratio, goal, row.full.cpu, row.plain_cpu, row.full.cpu / row.plain_cpu,
                double(row.full.bytes) / 1e6, row.small.growth_kb, row.full.growth_kb, row.stdio_s);
  }
  std::printf("SQLite select + buffered CSV write: %.3f s", sqlite_s);
  if (rows[0].ran) std::printf(" (CSV export %.2fx of it)", rows[0].full.seconds / sqlite_s);
  std::printf("\n");
  if (hand_s > 0) {
    std::printf("hand-written CSV export: %.3f s, cpu %.3f s", hand_s, hand_cpu);
    if (rows[0].ran)
      std::printf(" (CSV export %.2fx of it, %.2fx in cpu; %s bytes; itself %.1fx the plain write)",
                  rows[0].full.seconds / hand_s, rows[0].full.cpu / hand_cpu, hand_same ? "same" : "DIFFERENT",
                  hand_s / rows[0].plain_s);
    std::printf("\n");
  }
  if (loop_s > 0)
    std::printf("record loop alone: %.3f s, building the line texts too: %.3f s\n", loop_s, texts_s);
  std::printf("own memory growth: at %ld lines / at %ld lines\n", std::max(1L, records / 10), records);
  return 0;
}
