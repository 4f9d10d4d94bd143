// Passes over a whole table opened exclusively (a walk either way, an index
// build, PACK) read its records through the read window as in shared use,
// not through the table's mapping: the process's resident memory grows by
// the pass's own buffers, not by the table's size (here about 69 and 56 MiB
// for the build and PACK when every mapped page was kept), and the walk
// costs no page fault per few pages of the table.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dbf/driver.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/table.h"
#include "dbf/table_routines.h"
#include "dbf/work_areas.h"
#include "ntx/ntx_test_util.h"
#include "xbase/builtins.h"
#include "xbase/cp852.h"
#include "xbase/eval/eval_builtins.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace ntx::bulk_memory {
namespace {

#ifndef ASSERT_OK
#define ASSERT_OK(expr)                                           \
  do {                                                            \
    ::dbf::Status s_ = (expr);                                    \
    ASSERT_TRUE(s_.is_ok()) << xb::cp852_to_utf8(s_.to_string()); \
  } while (0)
#endif

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
long status_kib(const char* what) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  const size_t n = std::strlen(what);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, what, n) == 0 && line[n] == ':') kib = std::atol(line + n + 1);
  std::fclose(f);
  return kib;
}

// The peak resident memory above the resident memory now, while `work`
// runs (the kernel's peak mark is reset first).
template <class Work>
long growth_kib(Work work) {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return -1;
  std::fputs("5", f);
  std::fclose(f);
  const long before = status_kib("VmRSS");
  work();
  return status_kib("VmHWM") - before;
}

TEST(BulkMemory, PassesOverAnExclusiveTableHoldLessThanTheTable) {
  xb::register_builtins();
  xb::eval::register_eval_builtins();
  dbf::register_table_routines();
  install_ntx();
  ntx_test::TempDir dir;
  const std::string path = dir.file("DUZY.DBF");
  const std::vector<dbf::FieldDef> fields = {{"KONTO", 'C', 13, 0}, {"OPIS", 'C', 240, 0}};
  ASSERT_OK(dbf::Table::create(path, fields));
  constexpr uint32_t kRecords = 200000;  // 50 MB
  {
    std::unique_ptr<dbf::Table> t;
    ASSERT_OK(dbf::Table::open(path, dbf::OpenMode{}, &t));
    std::string rec(t->record_len(), 'x');
    rec[0] = ' ';
    for (uint32_t i = 0; i < kRecords; ++i) {
      std::snprintf(rec.data() + 1, 14, "%013u", (i * 2654435761u) % 1000003u);
      rec[14] = 'x';
      uint32_t n = 0;
      ASSERT_OK(t->add_record(rec.data(), &n));
    }
    ASSERT_OK(t->commit());
  }
  dbf::WorkAreas areas;
  areas.install();
  const long table_kib = long(kRecords) * 254 / 1024;
  struct Case {
    const char* what;
    std::function<dbf::Status()> work;
  };
  auto walk = [&](int direction) {
    dbf::WorkArea& a = *areas.area(1);
    dbf::Status s = direction > 0 ? a.go_top() : a.go_bottom();
    uint32_t n = 0;
    while (s && !(direction > 0 ? a.eof() : a.bof())) {
      n += a.field_raw(0)[0] != ' ';
      s = a.skip(direction);
    }
    if (s && n != kRecords) s = dbf::Status::error(1, "walk missed records");
    return s;
  };
  const Case cases[] = {
      {"walk forward", [&] { return walk(1); }},
      {"walk backward", [&] { return walk(-1); }},
      {"index build", [&] { return areas.area(1)->create_order({.file = dir.file("KONTO.NTX"), .key = "KONTO"}); }},
      {"PACK", [&] { return areas.area(1)->pack(); }},
  };
  for (const Case& c : cases) {
    // Opened anew: none of the table's pages mapped yet.
    ASSERT_OK(areas.use(1, path, "", dbf::OpenMode{}));
    dbf::Status s;
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const long grew = growth_kib([&] { s = c.work(); });
    getrusage(RUSAGE_SELF, &after);
    ASSERT_OK(s);
    EXPECT_LT(after.ru_minflt - before.ru_minflt, table_kib / 64) << c.what;
    EXPECT_GE(grew, 0) << c.what;
    EXPECT_LT(grew, table_kib * 2 / 3) << c.what << ": " << grew << " KiB for a table of " << table_kib << " KiB";
  }
  EXPECT_EQ(areas.area(1)->reccount(), kRecords);
}

}  // namespace
}  // namespace ntx::bulk_memory
