// Movement through an index of a table opened shared, as a browse and a
// form move: a walk backward takes the index lock per block of entries, as
// the walk forward does, and a seek counts the table's records again only
// when the index shows a change.  Another station is a child process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dbf/ntx/ntx_order.h"
#include "dbf/table.h"
#include "dbf/table_routines.h"
#include "dbf/work_areas.h"
#include "ntx/ntx_test_util.h"
#include "platform/file.h"
#include "xbase/builtins.h"
#include "xbase/cp852.h"
#include "xbase/eval/eval_builtins.h"
#include "xbase/settings.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace ntx::shared_movement {
namespace {

#ifndef ASSERT_OK
#define ASSERT_OK(expr)                                           \
  do {                                                            \
    ::dbf::Status s_ = (expr);                                    \
    ASSERT_TRUE(s_.is_ok()) << xb::cp852_to_utf8(s_.to_string()); \
  } while (0)
#endif

const std::vector<dbf::FieldDef> kFields = {{"KONTO", 'C', 13, 0}};

// Read calls of this process so far (each taking of a shared index lock
// reads the index header once).
uint64_t read_calls() {
  std::FILE* f = std::fopen("/proc/self/io", "r");
  if (!f) return 0;
  char line[128];
  uint64_t n = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "syscr:", 6) == 0) n = std::strtoull(line + 6, nullptr, 10);
  std::fclose(f);
  return n;
}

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
  void SetUp() override {
    xb::register_builtins();
    xb::eval::register_eval_builtins();
    dbf::register_table_routines();
    install_ntx();
    areas_.install();
    xb::settings().deleted = false;
    xb::settings().soft_seek = false;
  }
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
  // records with these keys and ends.
  void other_station_appends(const std::vector<std::string>& keys) {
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
        other.close_all();
      }
      _exit(ok ? 0 : 1);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  }

  ntx_test::TempDir dir_;
  dbf::WorkAreas areas_;
};

// The same walk backward (End, then PgUp and Up in a browse): the index
// lock once per block of entries, the turns in the middle of a block land
// where single steps would, and what another station adds before the
// walk's position is visited at a later block, each record once.
TEST_F(SharedMovementTest, WalkBackwardTakesTheIndexLockPerBlock) {
  dbf::WorkArea& a = table(true);
  ASSERT_OK(a.lock_file());
  std::mt19937 rng(11);
  const uint32_t n = 6000;
  std::vector<std::pair<std::string, uint32_t>> want;
  for (uint32_t r = 1; r <= n; ++r) {
    const std::string k = "K" + std::to_string(100000 + rng() % 800000);
    add(a, k);
    want.emplace_back(k, r);
  }
  ASSERT_OK(a.commit());
  ASSERT_OK(a.unlock());
  ASSERT_OK(index_on(a, {.file = "K.NTX", .key = "KONTO"}));
  std::sort(want.begin(), want.end());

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
  pid_t pid = fork();
  if (pid == 0) {
    bool ok;
    {
      dbf::WorkAreas other;
      other.install();
      ok = other.use(1, dir_.file("OBROTY.DBF"), "", dbf::OpenMode{true, false}).is_ok();
      dbf::WorkArea& b = *other.area(1);
      ok = ok && b.add_order_file(dir_.file("K.NTX")).is_ok();
      for (int i = 0; ok && i < 300; ++i)
        ok = b.append_blank().is_ok() && b.put("KONTO", xb::Value("A" + std::to_string(1000 + i))).is_ok() &&
             b.commit().is_ok();
      ok = ok && b.unlock().is_ok() && b.go_to(moved).is_ok() && b.lock_record().is_ok() &&
           b.put("KONTO", xb::Value(std::string("Z0"))).is_ok() && b.commit().is_ok() && b.unlock().is_ok();
      other.close_all();
    }
    _exit(ok ? 0 : 1);
  }
  int st = 0;
  ASSERT_EQ(waitpid(pid, &st, 0), pid);
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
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
    other_station_appends(c.added);
    ASSERT_OK(a.seek(xb::Value(c.sought), false));
    EXPECT_EQ(a.found(), c.found) << c.sought;
    EXPECT_EQ(a.reccount(), c.count) << c.sought;
    EXPECT_EQ(a.recno(), c.recno ? c.recno : c.count + 1) << c.sought;
  }
}

}  // namespace
}  // namespace ntx::shared_movement
