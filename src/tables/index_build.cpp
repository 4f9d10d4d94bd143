/*
 * Builds and opens the index files a TableDesc lists, in its order, on a dbf::WorkArea. Both
 * functions first close the area's orders, so none of the area's earlier index files stays open.
 */
#include "tables/index_build.h"

#include <algorithm>

#include "dbf/driver.h"
#include "dbf/os_file.h"
#include "dbf/work_area.h"
#include "platform/paths.h"
#include "tables/file_guard.h"
#include "tables/ui_bridge.h"
#include "xbase/cp852.h"

namespace tables {

std::string index_host_path(const TableDesc& d, size_t n) { return plat::resolve(d.index_path(n)); }

dbf::Status build_indexes(dbf::WorkArea& area, const TableDesc& d) {
  const SavedScreen screen;
  // Releases every open order first, so this area holds none of the files about to be erased and
  // rebuilt.
  area.clear_orders();
  const uint64_t count = area.reccount();
  const uint64_t total = count * d.indexes.size();
  // Progress is reported about forty times per index. With 1000 records and 3 indexes, total is
  // 3000 and step is 25, so record 25 of index 1 reports 1025. The max keeps step at 1 below forty
  // records, so the modulo never divides by zero.
  const uint64_t step = std::max<uint64_t>(1, count / 40);
  const std::string title = xb::pl("Indeksowanie zbioru: ") + d.table_path();
  for (size_t n = 0; n < d.indexes.size(); ++n) {
    const IndexEntry& e = d.indexes[n];
    const std::string path = index_host_path(d, n);
    clear_status_line();
    if (dbf::Status s = erase_unused(path); !s) {
      return dbf::Status::error(s.gen_code(),
                                xb::pl("Skasowanie starego zbioru indeksowego;") + d.index_path(n) +
                                    xb::pl(" nie jest możliwe;Prawdopodobnie zbiór w użyciu;z innego stanowiska."),
                                d.index_path(n), s.os_code());
    }
    dbf::IndexSpec spec;
    spec.file = path;
    spec.key = e.key;
    spec.for_cond = e.for_text;
    spec.unique = e.unique;
    const std::string text = xb::pl("Indeks: ") + d.index_path(n);
    spec.progress = [&, n](uint64_t done, uint64_t) {
      if (done % step == 0 || done == count) progress(title, text, total, n * count + done);
    };
    // Written into a scratch file named in an intent record, renamed into
    // place when complete: a build killed midway leaves a missing index
    // (built by the next open) and no stray file.
    std::unique_ptr<dbf::Order> order;
    DBF_TRY(area.build_order(spec, &order));
  }
  area.clear_orders();
  return dbf::Status::ok();
}

dbf::Status open_indexes(dbf::WorkArea& area, const TableDesc& d, bool* match, std::vector<std::string>* kept) {
  area.clear_orders();
  // Set false first, so every early return, an error included, leaves it false.
  if (match) *match = false;
  for (size_t n = 0; n < d.indexes.size(); ++n) {
    const IndexEntry& e = d.indexes[n];
    // The FOR variant is accepted only when the caller collects kept files.
    dbf::IndexTexts expect{e.key, e.for_text, kept ? e.for_variant : nullptr};
    bool same = true;
    DBF_TRY(area.add_order_file(index_host_path(d, n), match ? &expect : nullptr, &same));
    if (!same) {
      area.clear_orders();
      return dbf::Status::ok();
    }
    // The order just added is the last one. A file that passed only through its FOR variant fails
    // the exact comparison and is recorded.
    const dbf::Order* o = area.order(area.order_count());
    if (kept && o != nullptr && !dbf::IndexTexts{e.key, e.for_text, nullptr}.matches(o->key_text(), o->for_text()))
      kept->push_back(e.file);
  }
  if (match) *match = true;
  if (!d.indexes.empty()) DBF_TRY(area.set_order(1));
  return area.go_top();
}

}  // namespace tables
