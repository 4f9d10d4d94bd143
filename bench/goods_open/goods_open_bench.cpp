// Opening every table of the sales-side and goods-side dictionaries on a
// fresh data set, beside three FK tables opened the same way, in one run.
// Each table is made as the walk's fixture (required fields as listed and
// the fields its keys name) with N records, then opened twice:
//   first   the open that checks the structure and builds every index
//           (the index files are missing);
//   again   the open after the check record is cleared: structure checked,
//           every index file found, its key compared and reused.
// Figures: seconds per index built per 1,000 records (first open divided by
// indexes and thousands of records), the tables with the most indexes named,
// and the goods tables' figure against the FK tables'.
// Usage: goods_open_bench [records] [folder]
#include <algorithm>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "common/bench_util.h"
#include "common/fk_session.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "goods_walk_cases.h"
#include "tables/areas.h"
#include "tables/catalogue.h"
#include "tables/dbfopen.h"
#include "tables/table_open.h"
#include "xbase/routines.h"

namespace {

using bench::check;
using bench::Clock;
using bench::since;
using tables_test::WalkCase;

namespace fs = std::filesystem;

struct Figure {
  int number;
  std::string file;
  size_t indexes;
  double first_s, again_s;
  bool fk;
  double per_index_k(long records) const { return first_s / double(indexes) / (double(records) / 1000.0); }
};

// Makes the table of `c` with `records` records and opens it twice.
bool measure(const WalkCase& c, long records, bool fk, const std::string& dir, std::vector<Figure>* out) {
  dbf::WorkAreas& areas = tables::work_areas();
  std::optional<tables::TableDesc> found = tables::ZEVAFILE(c.number);
  if (!found) return false;
  tables::TableDesc d = *found;
  tables::ZEVAPREPARE(d, {}, nullptr, "\\DANE\\");
  if (d.indexes.empty()) return true;
  fs::remove_all(dir + "/DANE");
  fs::create_directories(dir + "/DANE");
  int narrowed = -1;
  std::vector<std::string> faults;
  const std::vector<dbf::FieldDef> fields = tables_test::fixture_structure(d, c.extra, false, &narrowed, &faults);
  const std::string table = dir + "/DANE/" + d.file;
  check(dbf::Table::create(table, fields), "create");
  check(areas.use(900, table, "T", dbf::OpenMode{}), "use");
  {
    dbf::WorkArea& a = *areas.area(900);
    for (long i = 0; i < records; ++i) {
      check(a.append_blank(), "append");
      for (size_t f = 0; f < fields.size(); ++f) check(a.put(int(f), tables_test::fixture_value(fields[f], i)), "put");
    }
    check(a.commit(), "commit");
  }
  check(areas.close(900), "close");
  tables::ERASECHECKED();
  auto t1 = Clock::now();
  if (!tables::ZEVAOPEN(c.number, {}, "P", nullptr, "\\DANE\\")) return false;
  const double first = since(t1);
  tables::DBCLOSEANY();
  tables::ERASECHECKED();
  auto t2 = Clock::now();
  if (!tables::ZEVAOPEN(c.number, {}, "", nullptr, "\\DANE\\")) return false;
  const double again = since(t2);
  tables::DBCLOSEANY();
  out->push_back({c.number, d.file, d.indexes.size(), first, again, fk});
  return true;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 20000;
  const std::string dir = bench::work_dir(argc, argv, "goods_open_bench");
  bench::FkSession session(dir);
  xb::routines::define("SETDRVRPATH", [](xb::Args) { return xb::Value("\\DANE\\"); });
  tables::OPUM(true);

  const std::vector<WalkCase> fk_cases = {
      {131, {{"KONTO", 'C', 13}, {"NAZWA", 'C', 40}}}, {133, {{"KONTO", 'C', 13}, {"MM", 'C', 2}}},
      {138, {{"KONTO", 'C', 13}}}};
  std::vector<Figure> figures;
  for (const WalkCase& c : fk_cases)
    if (!measure(c, records, true, dir, &figures)) return 1;
  for (const auto* list : {&tables_test::kInvoices, &tables_test::kCorrections, &tables_test::kContracts,
                           &tables_test::kPriceList, &tables_test::kWarehouse, &tables_test::kWarehouseDocuments,
                           &tables_test::kProduction})
    for (const WalkCase& c : *list)
      if (!measure(c, records, false, dir, &figures)) {
        std::printf("table %d did not open\n", c.number);
        return 1;
      }

  std::printf("%ld records per table\n\n%-6s %-14s %7s %10s %10s %14s\n", records, "no.", "file", "indexes",
              "first s", "again s", "s/index/1000");
  std::vector<Figure> by_indexes = figures;
  std::stable_sort(by_indexes.begin(), by_indexes.end(),
                   [](const Figure& a, const Figure& b) { return a.indexes > b.indexes; });
  std::vector<double> goods, fk, goods_again, fk_again;
  for (const Figure& f : figures) {
    (f.fk ? fk : goods).push_back(f.per_index_k(records));
    (f.fk ? fk_again : goods_again).push_back(f.again_s);
  }
  for (const Figure& f : by_indexes)
    std::printf("%-6d %-14s %7zu %10.3f %10.4f %14.5f%s\n", f.number, f.file.c_str(), f.indexes, f.first_s,
                f.again_s, f.per_index_k(records), f.fk ? "  (FK)" : "");
  const double g = median(goods), k = median(fk);
  const double g_max = *std::max_element(goods.begin(), goods.end());
  std::printf("\nmedian s per index per 1000 records: goods %.5f, FK %.5f, ratio %.2fx (worst goods table %.5f)\n",
              g, k, g / k, g_max);
  std::printf("median second open: goods %.4f s, FK %.4f s; peak memory %ld MiB\n", median(goods_again),
              median(fk_again), bench::peak_rss_mb());
  if (argc <= 2) {
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
  }
  return 0;
}
