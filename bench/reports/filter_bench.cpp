// The filter of the report options over a table of a million records (each
// time the best of three):
//   loop          the record loop alone: GO TOP, SKIP to the end, reading
//                 the name of each record;
//   loop, fields  the same reading the three fields the filter reads (what
//                 a report line over them does at least);
//   loop+filter   the same loop with the filter of three conditions built
//                 from the options' condition slots (compiled once, values
//                 bound): name contains "AB" (any case) or (amount > 500
//                 and the date's month is 5);
//   shared loop, fields / shared loop+filter  the same two over the table
//                 opened shared (as every station of a network has it);
//   plain read    the table file read whole (the physical floor);
//   SQLite        the same condition as a WHERE clause over the same rows.
// The loop with the filter may take at most 2x the loop reading the fields.
// Usage: filter_bench [records] [folder]
#include <cstdio>
#include <string>

#include "reports/report_book.h"
#include "reports/report_options.h"
#include "xbase/dates.h"

namespace {

using bench::since;
using xb::Value;

// The loop reading the fields a report line and the filter read.
long walk_fields(dbf::WorkArea& a) {
  long n = 0;
  xb::Value name, amount, date;
  bench::check(a.go_top(), "top");
  while (!a.eof()) {
    bench::check(a.get(0, name), "get");
    bench::check(a.get(1, amount), "get");
    bench::check(a.get(2, date), "get");
    ++n;
    bench::check(a.skip(1), "skip");
  }
  return n;
}

long walk(dbf::WorkArea& a) {
  long n = 0;
  xb::Value name;
  bench::check(a.go_top(), "top");
  while (!a.eof()) {
    bench::check(a.get(0, name), "get");
    ++n;
    bench::check(a.skip(1), "skip");
  }
  return n;
}

// The filter compiled from the options' slots and set on `area`: once per
// run, as the options screen does before a report.
void set_filter(dbf::WorkArea& area, const rpt::FilterSet& f, const std::vector<rpt::FilterColumn>& cols) {
  std::string err;
  xb::BlockPtr e = rpt::filter_block(f, cols, "", &err);
  if (!e) {
    std::fprintf(stderr, "filter: %s\n", err.c_str());
    std::exit(1);
  }
  area.set_filter(e, rpt::SYNFILTR(f, cols));
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::string dir = bench::work_dir(argc, argv, "filter_bench");
  bench::ReportRuntime runtime;
  dbf::WorkAreas areas;
  const std::vector<dbf::FieldDef> fields = {{"NAZWA", 'C', 20, 0}, {"KWOTA", 'N', 12, 2}, {"DATA", 'D', 8, 0}};
  static const char* const kNames[] = {"Kowalski", "Nowak", "Abramczyk", "Wisniewski", "Zablocki", "Grabowski"};
  bench::make_report_table(areas, dir, fields, records, [](long i, std::vector<Value>& v) {
    v.push_back(Value(std::string(kNames[i % 6]) + " " + std::to_string(i)));
    v.push_back(Value::num(double(i % 1000) + 0.25, 12, 2));
    v.emplace_back(xb::make_date(2026, int(i % 12) + 1, int(i % 28) + 1));
  });
  dbf::WorkArea& a = *areas.area(1);

  std::vector<rpt::FilterColumn> cols = {
      {"NAZWA", "Nazwa", "", 'C'}, {"KWOTA", "Kwota", "999999999.99", 'N'}, {"DATA", "Data", "", 'D'}};
  rpt::FilterSet f;
  rpt::ZEROTAB(f);
  f.slots[0] = {1, "$ ", Value("ab"), 'U', "", ""};
  f.slots[1] = {2, "> ", Value::num(500, 12, 2), '&', "(", ""};
  f.slots[2] = {3, "$ ", Value::num(5, 2, 0), ' ', "", ")"};
  if (!rpt::SPRNAW(f) || !rpt::SPRLUB(f)) return 1;
  std::printf("filter: %s\n", rpt::SYNFILTR(f, cols).c_str());

  long all = 0, shown = 0;
  const double loop = bench::best_of_3([&] { all = walk(a); });
  const double loop_fields = bench::best_of_3([&] { all = walk_fields(a); });
  const double filtered = bench::best_of_3(
      [&] { shown = walk(a); },
      [&] { set_filter(a, f, cols); });
  a.clear_filter();
  // The same loops over the table opened shared, as every station of a
  // network has it: the loop reading the fields, then with the filter.
  bench::check(areas.use(1, dir + "/DANE.DBF", "", dbf::OpenMode{true, false}), "use shared");
  dbf::WorkArea& s = *areas.area(1);
  long all_shared = 0, shown_shared = 0;
  const double loop_fields_shared = bench::best_of_3([&] { all_shared = walk_fields(s); });
  const double filtered_shared = bench::best_of_3(
      [&] { shown_shared = walk(s); },
      [&] { set_filter(s, f, cols); });
  s.clear_filter();
  const double plain = bench::best_of_3([&] { bench::plain_read(dir + "/DANE.DBF"); });
  long sql_rows = 0;
  const double sql = bench::best_of_3([&] {
    bench::Query q(dir + "/dane.sqlite",
                   "SELECT nazwa FROM dane WHERE instr(upper(nazwa), 'AB') > 0 OR "
                   "(CAST(kwota AS REAL) > 500 AND substr(data, 5, 2) = '05') ORDER BY rowid");
    sql_rows = 0;
    while (sqlite3_step(q.st) == SQLITE_ROW) ++sql_rows;
  });
  std::printf("records: %ld, shown by the filter: %ld (SQLite: %ld)\n", all, shown, sql_rows);
  std::printf("loop            %7.3f s\n", loop);
  std::printf("loop, 3 fields  %7.3f s\n", loop_fields);
  std::printf("loop + filter   %7.3f s  (%.2fx the loop, %.2fx the loop reading the fields)\n", filtered,
              filtered / loop, filtered / loop_fields);
  std::printf("shared loop, 3 fields  %7.3f s\n", loop_fields_shared);
  std::printf("shared loop + filter   %7.3f s  (%.2fx the shared loop reading the fields; records %ld, shown %ld)\n",
              filtered_shared, filtered_shared / loop_fields_shared, all_shared, shown_shared);
  std::printf("plain read      %7.3f s\n", plain);
  std::printf("SQLite WHERE    %7.3f s\n", sql);
  std::printf("peak memory     %ld MiB\n", bench::peak_rss_mb());
  return filtered / loop_fields <= 2.0 && shown == sql_rows && shown_shared == sql_rows && all_shared == all ? 0 : 2;
}
