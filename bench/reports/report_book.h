// What the report benchmarks share: the table a report runs over, its copy
// in SQLite, the program's registry on a headless console, the best of
// three runs and the SQLite reference that writes the same rows as lines.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/bench_util.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "dbf/table.h"
#include "dbf/table_routines.h"
#include "dbf/work_areas.h"
#include "reports/register_reports.h"
#include "ui/register_ui.h"
#include "xbase/builtins.h"
#include "xbase/eval/eval_builtins.h"

namespace bench {

// DANE.DBF in `dir` with `fields` and `records` records, open in work area
// 1 of `areas`; `fill(i, values)` gives the field values of record i (from
// 1).  Its copy dane.sqlite has one text column per field (the field name
// in lower case) holding the field as stored.
inline void make_report_table(dbf::WorkAreas& areas, const std::string& dir, const std::vector<dbf::FieldDef>& fields,
                              long records, const std::function<void(long, std::vector<xb::Value>&)>& fill) {
  auto t0 = Clock::now();
  const std::string dbf_path = dir + "/DANE.DBF";
  check(dbf::Table::create(dbf_path, fields), "create");
  areas.install();
  check(areas.use(1, dbf_path, "", dbf::OpenMode{false, false}), "use");
  dbf::WorkArea& a = *areas.area(1);
  std::vector<xb::Value> values;
  for (long i = 1; i <= records; ++i) {
    values.clear();
    fill(i, values);
    check(a.append_blank(), "append");
    for (size_t f = 0; f < values.size(); ++f) check(a.put(int(f), values[f]), "put");
  }
  check(a.commit(), "commit");

  sqlite3* db = nullptr;
  std::filesystem::remove(dir + "/dane.sqlite");
  sqlite3_open((dir + "/dane.sqlite").c_str(), &db);
  std::string columns, marks;
  for (const dbf::FieldDef& f : fields) {
    std::string name(f.name);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    columns += (columns.empty() ? "" : ", ") + name + " TEXT";
    marks += marks.empty() ? "?" : ",?";
  }
  sq(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  sq(db, ("CREATE TABLE dane(" + columns + ")").c_str());
  sq(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, ("INSERT INTO dane VALUES(" + marks + ")").c_str(), -1, &ins, nullptr);
  check(a.go_top(), "top");
  while (!a.eof()) {
    for (int f = 0; f < int(fields.size()); ++f)
      sqlite3_bind_text(ins, f + 1, a.field_raw(f).data(), int(a.field_raw(f).size()), SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
    check(a.skip(1), "skip");
  }
  sqlite3_finalize(ins);
  sq(db, "COMMIT");
  sqlite3_close(db);
  std::printf("setup: %ld records in %.1f s\n", records, since(t0));
}

// The program's registry (builtins, tables, screens, reports) on a headless
// console, for the life of the object.
class ReportRuntime {
 public:
  ReportRuntime() : console_(std::make_unique<con::HeadlessBackend>()) {
    con::set_active_console(&console_);
    xb::register_builtins();
    xb::eval::register_eval_builtins();
    dbf::register_table_routines();
    ui::register_ui();
    rpt::register_reports();
  }
  ~ReportRuntime() { con::set_active_console(nullptr); }
  ReportRuntime(const ReportRuntime&) = delete;
  ReportRuntime& operator=(const ReportRuntime&) = delete;
  con::Console& console() { return console_; }

 private:
  con::Console console_;
};

// The best time of three runs of `body` (the machine may be busy with
// other work); `before` runs ahead of each, outside the clock.
inline double best_of_3(const std::function<void()>& body, const std::function<void()>& before = {}) {
  double best = 1e9;
  for (int k = 0; k < 3; ++k) {
    if (before) before();
    auto t = Clock::now();
    body();
    best = std::min(best, since(t));
  }
  return best;
}

// The SQLite reference: `sql` over dane.sqlite in `dir`, each row written
// to `file` as one line (columns joined by `separator`, trimmed of blanks
// when `trim`, CR LF) with buffered writes; the best of three, in seconds.
inline double sqlite_lines(const std::string& dir, const char* sql, const std::string& file, char separator,
                           bool trim) {
  return best_of_3([&] {
    Query q(dir + "/dane.sqlite", sql);
    const int columns = sqlite3_column_count(q.st);
    std::string out;
    FILE* f = std::fopen((dir + "/" + file).c_str(), "wb");
    while (sqlite3_step(q.st) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) {
        std::string_view v(reinterpret_cast<const char*>(sqlite3_column_text(q.st, c)));
        if (trim) {
          v.remove_prefix(std::min(v.size(), v.find_first_not_of(' ')));
          v = v.substr(0, v.find_last_not_of(' ') + 1);
        }
        if (c) out += separator;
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
  });
}

}  // namespace bench
