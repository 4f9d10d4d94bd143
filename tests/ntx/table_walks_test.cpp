// Walks and passes over a table as a browse, a form, a report and the
// maintenance make them.  Shared: a walk backward through an index takes
// the index lock per block of entries, as the walk forward does, and a seek
// counts the table's records again only when the index shows a change
// (another station is a child process).  Exclusive: a walk, an index build
// and PACK read through the read window, not through the table's mapping.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dbf/driver.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/table.h"
#include "dbf/table_routines.h"
#include "dbf/work_areas.h"
#include "ntx/ntx_test_util.h"
#include "ntx/table_fixture.h"
#include "platform/file.h"
#include "xbase/builtins.h"
#include "xbase/cp852.h"
#include "xbase/eval/eval_builtins.h"
#include "xbase/settings.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace ntx::table_walks {
namespace {

const std::vector<dbf::FieldDef> kFields = {{"KONTO", 'C', 13, 0}};

using ntx_test::read_calls;

// The real file system, counting the asks for a file's size (the one way
// the table learns that another station added records).
class SizeCountingFs final : public plat::FileSystem {
 public:
  int sizes = 0;

  plat::Status open(const std::string& path, plat::OpenMode mode, std::unique_ptr<plat::File>* out) override {
    std::unique_ptr<plat::File> f;
    plat::Status s = base().open(path, mode, &f);
    if (s) *out = std::make_unique<Counted>(std::move(f), sizes);
    return s;
  }
  plat::Status scratch(const std::string& folder, std::string_view stem, std::string_view suffix,
                       std::unique_ptr<plat::File>* out) override {
    return base().scratch(folder, stem, suffix, out);
  }
  plat::Status unnamed(const std::string& folder, std::unique_ptr<plat::File>* out) override {
    return base().unnamed(folder, out);
  }
  plat::Status rename(const std::string& from, const std::string& to, bool replace) override {
    return base().rename(from, to, replace);
  }
  plat::Status remove(const std::string& path) override { return base().remove(path); }
  plat::Status make_dir(const std::string& path) override { return base().make_dir(path); }
  plat::Status sync_dir(const std::string& folder) override { return base().sync_dir(folder); }
  plat::Status stat(const std::string& path, plat::FileInfo* out) override { return base().stat(path, out); }
  plat::Status list(const std::string& folder, std::vector<std::string>* names) override {
    return base().list(folder, names);
  }
  bool writable(const std::string& path) override { return base().writable(path); }

 private:
  static plat::FileSystem& base() { return plat::posix_fs(); }
  class Counted final : public plat::File {
   public:
    Counted(std::unique_ptr<plat::File> f, int& sizes) : plat::File(f->path()), f_(std::move(f)), sizes_(sizes) {}
    int handle() const override { return f_->handle(); }
    plat::Status read_at(int64_t off, void* buf, size_t n, size_t* got) override {
      return f_->read_at(off, buf, n, got);
    }
    plat::Status write_at(int64_t off, const void* buf, size_t n) override { return f_->write_at(off, buf, n); }
    plat::Status size(int64_t* out) override {
      ++sizes_;
      return f_->size(out);
    }
    plat::Status truncate(int64_t len) override { return f_->truncate(len); }
    plat::Status sync() override { return f_->sync(); }
    plat::Status set_mode(unsigned mode) override { return f_->set_mode(mode); }
    plat::Status lock(int64_t off, int64_t len, plat::LockKind kind, bool wait) override {
      return f_->lock(off, len, kind, wait);
    }
    plat::Status unlock(int64_t off, int64_t len) override { return f_->unlock(off, len); }

   private:
    std::unique_ptr<plat::File> f_;
    int& sizes_;
  };
};

class SharedMovementTest : public testing::Test {
 protected:
  void SetUp() override { ntx_test::start_tables(areas_); }
  void TearDown() override { areas_.close_all(); }

  dbf::WorkArea& table(bool shared) {
    EXPECT_TRUE(dbf::Table::create(dir_.file("OBROTY.DBF"), kFields).is_ok());
    dbf::Status s = areas_.use(1, dir_.file("OBROTY.DBF"), "", dbf::OpenMode{shared, false});
    EXPECT_TRUE(s.is_ok()) << xb::cp852_to_utf8(s.to_string());
    return *areas_.area(1);
  }
  void add(dbf::WorkArea& a, const std::string& konto) {
    ASSERT_OK(a.append_blank());
    ASSERT_OK(a.put("KONTO", xb::Value(konto)));
  }
  dbf::Status index_on(dbf::WorkArea& a, dbf::IndexSpec spec) {
    spec.file = dir_.file(spec.file);
    std::unique_ptr<dbf::Order> o;
    dbf::Status s = a.driver()->create_order(a, spec, &o);
    if (s) a.add_order(std::move(o));
    return s;
  }
  // Another station: opens the table shared with its index, appends
  // records with these keys, gives record `moved` (when not 0) the key
  // `moved_to`, and ends.
  void other_station(const std::vector<std::string>& keys, uint32_t moved = 0, const std::string& moved_to = "") {
    pid_t pid = fork();
    if (pid == 0) {
      bool ok;
      {
        dbf::WorkAreas other;
        other.install();
        ok = other.use(1, dir_.file("OBROTY.DBF"), "", dbf::OpenMode{true, false}).is_ok();
        dbf::WorkArea& b = *other.area(1);
        ok = ok && b.add_order_file(dir_.file("K.NTX")).is_ok();
        for (size_t i = 0; ok && i < keys.size(); ++i)
          ok = b.append_blank().is_ok() && b.put("KONTO", xb::Value(keys[i])).is_ok() && b.commit().is_ok();
        ok = ok && b.unlock().is_ok();
        if (moved)
          ok = ok && b.go_to(moved).is_ok() && b.lock_record().is_ok() && b.put("KONTO", xb::Value(moved_to)).is_ok() &&
               b.commit().is_ok() && b.unlock().is_ok();
        other.close_all();
      }
      _exit(ok ? 0 : 1);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  }
  // The table of keyed_table opened again exclusively, with its index.
  void reopen_exclusive() {
    areas_.close_all();
    ASSERT_OK(areas_.use(1, dir_.file("OBROTY.DBF"), "", dbf::OpenMode{false, false}));
    ASSERT_OK(areas_.area(1)->add_order_file(dir_.file("K.NTX")));
  }
  // A shared table of `n` records with random keys, indexed on them: the
  // (key, record) pairs in key order.
  std::vector<std::pair<std::string, uint32_t>> keyed_table(uint32_t n, unsigned seed) {
    dbf::WorkArea& a = table(true);
    std::vector<std::pair<std::string, uint32_t>> pairs;
    std::mt19937 rng(seed);
    EXPECT_TRUE(a.lock_file().is_ok());
    for (uint32_t r = 1; r <= n; ++r) {
      pairs.emplace_back("K" + std::to_string(100000 + rng() % 800000), r);
      add(a, pairs.back().first);
    }
    EXPECT_TRUE(a.commit().is_ok() && a.unlock().is_ok());
    EXPECT_TRUE(index_on(a, {.file = "K.NTX", .key = "KONTO"}).is_ok());
    std::sort(pairs.begin(), pairs.end());
    return pairs;
  }

  ntx_test::TempDir dir_;
  dbf::WorkAreas areas_;
};

// The same walk backward (End, then PgUp and Up in a browse): the index
// lock once per block of entries, the turns in the middle of a block land
// where single steps would, and what another station adds before the
// walk's position is visited at a later block, each record once.
TEST_F(SharedMovementTest, WalkBackwardTakesTheIndexLockPerBlock) {
  const uint32_t n = 6000;
  const std::vector<std::pair<std::string, uint32_t>> want = keyed_table(n, 11);
  dbf::WorkArea& a = *areas_.area(1);

  ASSERT_OK(a.go_bottom());
  ASSERT_EQ(a.recno(), want[n - 1].second);
  const uint64_t before = read_calls();
  for (size_t i = n - 2; i >= 3000; --i) {
    ASSERT_OK(a.skip(-1));
    ASSERT_EQ(a.recno(), want[i].second) << i;
  }
  EXPECT_LT(read_calls() - before, 300u);

  // Forward, back again, a seek, and back to the top.
  ASSERT_OK(a.skip(1));
  ASSERT_EQ(a.recno(), want[3001].second);
  for (size_t i = 3000; i > 2900; --i) {
    ASSERT_OK(a.skip(-1));
    ASSERT_EQ(a.recno(), want[i].second) << i;
  }
  ASSERT_OK(a.skip(5));
  ASSERT_EQ(a.recno(), want[2906].second);
  ASSERT_OK(a.seek(xb::Value(want[1000].first), false));
  ASSERT_EQ(a.recno(), want[1000].second);
  for (size_t i = 999; i > 900; --i) {
    ASSERT_OK(a.skip(-1));
    ASSERT_EQ(a.recno(), want[i].second) << i;
  }
  ASSERT_OK(a.skip(-1000));
  EXPECT_TRUE(a.bof());
  ASSERT_EQ(a.recno(), want[0].second);

  // Another station appends records with keys before the walk's position
  // and changes one the walk has not reached, while the walk is inside a
  // block.
  ASSERT_OK(a.go_bottom());
  for (size_t i = 1; i < 2000; ++i) ASSERT_OK(a.skip(-1));
  const uint32_t moved = want[500].second;
  std::vector<std::string> added;
  for (int i = 0; i < 300; ++i) added.push_back("A" + std::to_string(1000 + i));
  other_station(added, moved, "Z0");
  std::set<uint32_t> seen;
  std::string last = "\xff";
  ASSERT_OK(a.skip(-1));
  while (!a.bof()) {
    ASSERT_TRUE(seen.insert(a.recno()).second) << a.recno();
    const std::string key(a.field_raw(0));
    EXPECT_LE(key, last);
    EXPECT_NE(a.recno(), moved);  // moved after the walk's position
    last = key;
    ASSERT_OK(a.skip(-1));
  }
  // At the top the walk stays on the first record, seen already.
  for (uint32_t r = n + 1; r <= n + 300; ++r) EXPECT_TRUE(seen.count(r)) << r;
  EXPECT_EQ(seen.size(), n - 2000 + 300 - 1);
}


// Seeks in a shared table ask for the table file's size only when the index
// shows a change since the count was read; what another station added is
// found all the same, and the count after the seek holds it.
TEST_F(SharedMovementTest, SeekCountsTheRecordsAgainOnlyWhenTheIndexChanged) {
  SizeCountingFs counting;
  plat::ScopedFs use(counting);
  dbf::WorkArea& a = table(true);
  ASSERT_OK(a.lock_file());
  for (int i = 0; i < 200; ++i) add(a, "K" + std::to_string(1000 + i));
  ASSERT_OK(a.commit());
  ASSERT_OK(a.unlock());
  ASSERT_OK(index_on(a, {.file = "K.NTX", .key = "KONTO"}));

  ASSERT_OK(a.seek(xb::Value("K1000"), false));
  const int before = counting.sizes;
  for (int i = 0; i < 200; i += 7) {
    ASSERT_OK(a.seek(xb::Value("K" + std::to_string(1000 + i)), false));
    ASSERT_TRUE(a.found()) << i;
    EXPECT_EQ(a.recno(), uint32_t(i + 1));
  }
  EXPECT_EQ(counting.sizes, before);

  struct Case {
    std::vector<std::string> added;
    std::string sought;
    bool found;
    uint32_t recno;  // 0: at the end
    uint32_t count;
  };
  const Case cases[] = {
      {{"K5000"}, "K5000", true, 201, 201},       // the record added is found
      {{"K6000", "K6001"}, "K1005", true, 6, 203},  // another key: the count moves all the same
      {{"K7000"}, "K0", false, 0, 204},            // not found: the end is after the new count
  };
  for (const Case& c : cases) {
    other_station(c.added);
    ASSERT_OK(a.seek(xb::Value(c.sought), false));
    EXPECT_EQ(a.found(), c.found) << c.sought;
    EXPECT_EQ(a.reccount(), c.count) << c.sought;
    EXPECT_EQ(a.recno(), c.recno ? c.recno : c.count + 1) << c.sought;
  }
}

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

// Passes over a whole table opened exclusively (a walk either way, an index
// build, PACK) read its records through the read window as in shared use,
// not through the table's mapping: the process's resident memory grows by
// the pass's own buffers, not by the table's size (here about 69 and 56 MiB
// for the build and PACK when every mapped page was kept), and the walk
// costs no page fault per few pages of the table.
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
    long max_faults;  // 0: not counted (the pass's own buffers fault)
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
      // Through the mapping a walk faults once per 64 KiB at least.
      {"walk forward", [&] { return walk(1); }, table_kib / 128},
      {"walk backward", [&] { return walk(-1); }, table_kib / 128},
      {"index build", [&] { return areas.area(1)->create_order({.file = dir.file("KONTO.NTX"), .key = "KONTO"}); }, 0},
      {"PACK", [&] { return areas.area(1)->pack(); }, 0},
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
    if (c.max_faults) {
      EXPECT_LT(after.ru_minflt - before.ru_minflt, c.max_faults) << c.what;
    }
    EXPECT_GE(grew, 0) << c.what;
    EXPECT_LT(grew, table_kib * 2 / 3) << c.what << ": " << grew << " KiB for a table of " << table_kib << " KiB";
  }
  EXPECT_EQ(areas.area(1)->reccount(), kRecords);
}

// A long walk either way, on a table opened shared and exclusively: the
// entries the read-ahead asks for join the walk's block, and every step
// still lands where single steps through the index would, also after a
// turn inside a block, a GOTO, and a key changed through the walking area.
TEST_F(SharedMovementTest, LongWalksLandOnEveryEntryInBothModes) {
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    const uint32_t n = 5000;
    std::vector<std::pair<std::string, uint32_t>> want = keyed_table(n, 23);
    if (!shared) reopen_exclusive();
    dbf::WorkArea& a = *areas_.area(1);
    struct Leg {
      int dir;
      size_t steps;
    };
    ASSERT_OK(a.go_top());
    size_t at = 0;
    for (const Leg& leg : {Leg{+1, 3000}, Leg{-1, 1200}, Leg{+1, 40}, Leg{-1, 1800}, Leg{+1, 4959}}) {
      for (size_t i = 0; i < leg.steps; ++i) {
        ASSERT_OK(a.skip(leg.dir));
        at += leg.dir;
        ASSERT_EQ(a.recno(), want[at].second) << at;
      }
    }
    ASSERT_OK(a.skip(1));
    EXPECT_TRUE(a.eof());
    // Back from a GOTO, then a key changed in the middle of a walk moves
    // that record to the top of the order; the walk goes on from its new place.
    ASSERT_OK(a.go_to(want[2500].second));
    for (at = 2499; at > 2000; --at) {
      ASSERT_OK(a.skip(-1));
      ASSERT_EQ(a.recno(), want[at].second) << at;
    }
    const uint32_t moved = a.recno();
    ASSERT_OK(a.lock_record());
    ASSERT_OK(a.put("KONTO", xb::Value("A0")));
    ASSERT_OK(a.commit());
    ASSERT_OK(a.unlock());
    ASSERT_OK(a.skip(1));
    EXPECT_EQ(a.recno(), want[0].second);
    ASSERT_OK(a.go_top());
    EXPECT_EQ(a.recno(), moved);
    for (at = 0; at < 1000; ++at) {
      ASSERT_OK(a.skip(1));
      ASSERT_EQ(a.recno(), want[at].second) << at;
    }
    areas_.close_all();  // the next mode builds the table and its index anew
  }
}

// A block filled up to the end of the index (or down to its start) ends
// on the last entry it took, not past it: a walk that reaches the end,
// turns there and walks back lands on every entry, in both directions and
// both modes, also when it turns before the end of the block is handed out.
TEST_F(SharedMovementTest, WalksThatMeetAnEndOfTheIndexTurnOnEveryEntry) {
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    const uint32_t n = 3000;
    std::vector<std::pair<std::string, uint32_t>> want = keyed_table(n, 31);
    if (!shared) reopen_exclusive();
    dbf::WorkArea& a = *areas_.area(1);
    struct Case {
      size_t from;  // the entry the walk starts on
      int dir;
      size_t out;   // steps that way: to the end of the index, or short of it
      size_t back;  // then steps the other way
    };
    const Case cases[] = {
        {0, +1, n - 1, 1500},         // to the last entry, then back
        {n - 1 - 600, +1, 590, 700},  // turned ten entries before the end
        {n - 1, -1, n - 1, 1500},     // down to the first entry, then on
        {600, -1, 590, 700},          // turned ten entries after the start
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.from);
      ASSERT_OK(a.go_to(want[c.from].second));
      size_t at = c.from;
      for (const auto& [dir, steps] : {std::pair{c.dir, c.out}, std::pair{-c.dir, c.back}}) {
        for (size_t i = 0; i < steps; ++i) {
          ASSERT_OK(a.skip(dir));
          at += size_t(dir);
          ASSERT_EQ(a.recno(), want[at].second) << at;
        }
      }
    }
    // Past the last entry, and back from the end of the file.
    ASSERT_OK(a.go_to(want[n - 400].second));
    for (size_t i = 0; i < 400; ++i) ASSERT_OK(a.skip(1));
    EXPECT_TRUE(a.eof());
    for (size_t at = n; at-- > n - 300;) {
      ASSERT_OK(a.skip(-1));
      ASSERT_EQ(a.recno(), want[at].second) << at;
    }
    areas_.close_all();
  }
}

}  // namespace
}  // namespace ntx::table_walks
