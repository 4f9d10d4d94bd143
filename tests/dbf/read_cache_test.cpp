// Records read in place (the read window and the cached blocks): what a
// work area shows is always what the file holds or what it changed, across
// sequential and random reading, writes, appends and other processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <string>

#include "platform/fault_fs.h"
#include "test_util.h"

namespace dbf::test {
namespace {

const std::vector<FieldDef> kFields = {{"NR", 'N', 7, 0}, {"TXT", 'C', 20, 0}};

std::string txt(uint32_t n, int version) {
  std::string s = "r" + std::to_string(n) + "v" + std::to_string(version);
  s.resize(20, ' ');
  return s;
}

double nr(WorkArea& a) {
  xb::Value v;
  EXPECT_OK(a.get(0, v));
  return v.num();
}

class ReadCacheTest : public DbfTest {
 protected:
  // `n` records NR = recno, TXT = txt(recno, 0).
  WorkArea& fill(uint32_t n, bool shared) {
    WorkArea& a = make("t.dbf", kFields);
    for (uint32_t r = 1; r <= n; ++r) {
      EXPECT_OK(a.append_blank());
      EXPECT_OK(a.put(0, xb::Value::num(r, 7, 0)));
      EXPECT_OK(a.put(1, xb::Value(txt(r, 0))));
    }
    EXPECT_OK(a.commit());
    if (shared) EXPECT_OK(areas_.use(1, dir_.file("t.dbf"), "", OpenMode{true, false}));
    return *areas_.area(1);
  }
};

// Random moves, forward and backward runs and changes, checked against a
// model: every record read shows its own number and its latest text, and a
// change being made never shows through another record.
TEST_F(ReadCacheTest, MovesAndChangesAgreeWithAModel) {
  const uint32_t n = 30000;  // several read windows
  WorkArea& a = fill(n, false);
  std::vector<int> version(n + 1, 0);
  std::mt19937 rng(7);
  for (int step = 0; step < 4000; ++step) {
    uint32_t r = 1 + rng() % n;
    ASSERT_OK(a.go_to(r));
    int run = int(rng() % 60);
    int dir = rng() % 2 ? 1 : -1;
    for (int i = 0; i < run && !a.eof() && !a.bof(); ++i) {
      ASSERT_EQ(nr(a), double(a.recno()));
      ASSERT_EQ(a.field_raw(1), txt(a.recno(), version[a.recno()])) << "record " << a.recno();
      if (rng() % 7 == 0) {
        ++version[a.recno()];
        ASSERT_OK(a.put(1, xb::Value(txt(a.recno(), version[a.recno()]))));
      }
      ASSERT_OK(a.skip(dir));
    }
  }
  // A fresh open reads the same from the file.
  ASSERT_OK(a.commit());
  ASSERT_OK(areas_.use(1, dir_.file("t.dbf"), "", OpenMode{false, true}));
  WorkArea& b = *areas_.area(1);
  for (uint32_t r = 1; r <= n; r += 97) {
    ASSERT_OK(b.go_to(r));
    ASSERT_EQ(b.field_raw(1), txt(r, version[r]));
  }
}

// Appended records (still in the write-behind tail) read back, and the
// record being changed keeps its change when the table reads others.
TEST_F(ReadCacheTest, AppendedAndChangedRecordsReadBack) {
  WorkArea& a = fill(100, false);
  ASSERT_OK(a.go_to(50));
  ASSERT_OK(a.put(1, xb::Value(txt(50, 1))));
  EXPECT_EQ(a.field_raw(1), txt(50, 1));
  ASSERT_OK(a.append_blank());
  ASSERT_OK(a.put(0, xb::Value::num(101, 7, 0)));
  ASSERT_OK(a.go_to(50));
  EXPECT_EQ(a.field_raw(1), txt(50, 1));
  ASSERT_OK(a.go_to(101));
  EXPECT_EQ(nr(a), 101);
  ASSERT_OK(a.skip(-1));
  EXPECT_EQ(nr(a), 100);
  ASSERT_OK(a.go_bottom());
  EXPECT_EQ(a.recno(), 101u);
}

// Runs `body` in a child process with its own work areas; answers its exit
// code (0 when every step succeeded).
template <class F>
int in_other_process(F body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    WorkAreas other;
    other.install();
    int rc = body(other) ? 0 : 1;
    other.close_all();
    ::_exit(rc);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Shared mode: what another process wrote is seen after GOTO, after a lock
// of the record, on GO TOP and after an append, although the records were
// read (and cached) before.
TEST_F(ReadCacheTest, SharedReadsSeeAnotherProcessesWrites) {
  WorkArea& a = fill(200, true);
  const std::string path = dir_.file("t.dbf");
  for (uint32_t r : {1u, 5u, 6u, 150u}) ASSERT_OK(a.go_to(r));
  ASSERT_OK(a.go_top());
  ASSERT_OK(a.skip(4));
  ASSERT_EQ(a.field_raw(1), txt(5, 0));

  auto change = [&](uint32_t r, int version) {
    return in_other_process([&](WorkAreas& other) {
      if (!other.use(1, path, "", OpenMode{true, false})) return false;
      WorkArea& b = *other.area(1);
      return b.go_to(r) && b.lock_record() && b.put(1, xb::Value(txt(r, version))) && b.unlock();
    });
  };
  ASSERT_EQ(change(5, 1), 0);
  ASSERT_OK(a.go_to(5));
  EXPECT_EQ(a.field_raw(1), txt(5, 1));

  ASSERT_EQ(change(6, 1), 0);
  ASSERT_OK(a.go_to(6));  // cached before the other process wrote
  ASSERT_EQ(change(6, 2), 0);
  ASSERT_OK(a.lock_record());
  EXPECT_EQ(a.field_raw(1), txt(6, 2));
  ASSERT_OK(a.unlock());

  ASSERT_EQ(change(1, 1), 0);
  ASSERT_OK(a.go_top());
  EXPECT_EQ(a.field_raw(1), txt(1, 1));

  ASSERT_EQ(in_other_process([&](WorkAreas& other) {
              if (!other.use(1, path, "", OpenMode{true, false})) return false;
              WorkArea& b = *other.area(1);
              return b.append_blank() && b.put(0, xb::Value::num(201, 7, 0)) && b.unlock();
            }),
            0);
  ASSERT_EQ(change(150, 1), 0);
  ASSERT_OK(a.append_blank());
  EXPECT_EQ(a.recno(), 202u);
  ASSERT_OK(a.unlock());
  ASSERT_OK(a.go_to(150));
  EXPECT_EQ(a.field_raw(1), txt(150, 1));
  ASSERT_OK(a.go_bottom());
  ASSERT_OK(a.skip(-1));
  EXPECT_EQ(nr(a), 201);
}

// An exclusive table reads its records in place from a mapping of its
// file: views stay readable (and show this table's own writes) while the
// file grows past the mapping several times, records not yet written come
// from memory, and emptying the table leaves old views reading blank
// memory, not faulting.
TEST_F(ReadCacheTest, ExclusiveTableReadsInPlaceThroughGrowthAndZap) {
  const std::string path = dir_.file("m.dbf");
  ASSERT_OK(Table::create(path, kFields));
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::open(path, OpenMode{}, &t));
  const uint32_t rl = t->record_len();
  auto rec = [&](uint32_t r, int version) {
    char nr[8];
    std::snprintf(nr, sizeof nr, "%7u", r);
    return " " + std::string(nr) + txt(r, version);
  };
  auto add = [&](uint32_t upto) {
    for (uint32_t r = t->record_count() + 1; r <= upto; ++r) {
      uint32_t got;
      ASSERT_OK(t->add_record(rec(r, 0).data(), &got));
      ASSERT_EQ(got, r);
    }
  };
  auto view = [&](uint32_t r) {
    const char* p = nullptr;
    Status s = t->view_record(r, &p);
    EXPECT_TRUE(s) << s.to_string();
    return s ? std::string(p, rl) : std::string();
  };
  add(10);
  ASSERT_OK(t->flush());
  const char* p5;
  ASSERT_OK(t->view_record(5, &p5));
  ASSERT_EQ(std::string(p5, rl), rec(5, 0));
  // About 1 MiB first, then twice what the file needs: 150,000 records
  // outgrow it three times.
  std::mt19937 rng(3);
  for (uint32_t upto : {20000u, 40000u, 80000u, 150000u}) {
    add(upto);
    EXPECT_EQ(view(upto), rec(upto, 0)) << "still in memory";
    ASSERT_OK(t->flush());
    for (int i = 0; i < 300; ++i) {
      const uint32_t r = 1 + rng() % upto;
      ASSERT_EQ(view(r), rec(r, r == 5 && upto > 20000 ? 1 : 0)) << "record " << r;
    }
    EXPECT_EQ(std::string(p5, rl), rec(5, upto > 20000 ? 1 : 0)) << "a view from the first mapping";
    if (upto == 20000) ASSERT_OK(t->write_record(5, rec(5, 1).data()));
    EXPECT_EQ(std::string(p5, rl), rec(5, 1));
  }
  const char* far;
  ASSERT_OK(t->view_record(140000, &far));
  ASSERT_OK(t->view_record(5, &p5));
  EXPECT_EQ(far - p5, ptrdiff_t(139995) * rl) << "records read in place";

  ASSERT_OK(t->zap());
  EXPECT_EQ(std::string(p5, rl), std::string(rl, '\0'));
  EXPECT_EQ(std::string(far, rl), std::string(rl, '\0'));
  add(3);
  ASSERT_OK(t->flush());
  EXPECT_EQ(view(2), rec(2, 0));
  t.reset();
  ASSERT_OK(Table::open(path, OpenMode{}, &t));
  EXPECT_EQ(t->record_count(), 3u);
  EXPECT_EQ(view(3), rec(3, 0));
}

// PACK swaps in a new file: a view into the old one reads blank memory,
// and the new file is read in place at once.  Appended records whose write
// failed are a damage error when read, never a fault.
TEST_F(ReadCacheTest, ExclusiveTableAfterPackAndAFailedWrite) {
  WorkArea& a = fill(1000, false);
  for (uint32_t r = 1; r <= 1000; r += 2) {
    ASSERT_OK(a.go_to(r));
    ASSERT_OK(a.delete_record());
  }
  ASSERT_OK(a.go_to(600));
  const char* old = a.record_raw().data();
  ASSERT_EQ(std::string(old + 8, 20), txt(600, 0));
  ASSERT_OK(a.pack());
  EXPECT_EQ(std::string(old, a.table()->record_len()), std::string(a.table()->record_len(), '\0'));
  ASSERT_EQ(a.reccount(), 500u);
  for (uint32_t r : {1u, 250u, 500u}) {
    ASSERT_OK(a.go_to(r));
    EXPECT_EQ(nr(a), 2.0 * r);
  }

  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  ASSERT_OK(areas_.use(1, dir_.file("t.dbf"), "", OpenMode{}));
  WorkArea& b = *areas_.area(1);
  for (uint32_t r = 501; r <= 520; ++r) ASSERT_OK(b.append_blank());
  faults.fail_nth(1);
  EXPECT_EQ(b.commit().gen_code(), xb::kGenWrite);
  faults.fail_nth(0);
  ASSERT_OK(b.go_to(500));
  EXPECT_EQ(nr(b), 1000.0);
  Status lost = b.go_to(510);
  EXPECT_EQ(lost.gen_code(), xb::kGenCorruption) << lost.to_string();
  EXPECT_EQ(b.commit().gen_code(), xb::kGenWrite);
  areas_.close_all();
}


// The block scan hands every record once, as the record loop reads it, on
// any number of threads: a changed buffer and appends still in memory
// included, what another station wrote seen, a file cut short a damage
// error.
TEST_F(ReadCacheTest, BlockScanHandsEveryRecordOnce) {
  const uint32_t n = 100000;  // several scan blocks
  WorkArea& a = fill(n, false);
  ASSERT_OK(a.go_to(50));
  ASSERT_OK(a.put(1, xb::Value(txt(50, 1))));  // still in the buffer
  for (uint32_t r = n + 1; r <= n + 3; ++r) {   // still in the write-behind tail
    ASSERT_OK(a.append_blank());
    ASSERT_OK(a.put(0, xb::Value::num(r, 7, 0)));
    ASSERT_OK(a.put(1, xb::Value(txt(r, 0))));
  }
  const uint32_t rl = a.table()->record_len();
  auto scan = [&](WorkArea& w, unsigned threads, uint32_t total) {
    std::vector<std::atomic<int>> seen(total + 1);
    std::atomic<int> wrong{0};
    Status st = w.scan(threads, [&](uint32_t first, uint32_t count, const char* recs) {
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t r = first + i;
        const std::string_view rec(recs + size_t(i) * rl, rl);
        const int version = r == 50 ? 1 : 0;
        if (r > total || std::stoul(std::string(rec.substr(1, 7))) != r || rec.substr(8, 20) != txt(r, version))
          ++wrong;
        else
          ++seen[r];
      }
    });
    EXPECT_OK(st);
    EXPECT_EQ(wrong.load(), 0);
    for (uint32_t r = 1; r <= total; ++r) ASSERT_EQ(seen[r].load(), 1) << "record " << r << ", " << threads << " threads";
  };
  for (unsigned threads : {1u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    scan(a, threads, n + 3);
  }
  ASSERT_OK(a.go_to(3));
  EXPECT_EQ(a.recno(), 3u);
  ASSERT_OK(a.commit());

  // Shared: records another process appended since the open.
  const std::string path = dir_.file("t.dbf");
  ASSERT_OK(areas_.use(1, path, "", OpenMode{true, false}));
  WorkArea& s = *areas_.area(1);
  ASSERT_EQ(in_other_process([&](WorkAreas& other) {
              if (!other.use(1, path, "", OpenMode{true, false})) return false;
              WorkArea& b = *other.area(1);
              return b.append_blank() && b.put(0, xb::Value::num(n + 4, 7, 0)) &&
                     b.put(1, xb::Value(txt(n + 4, 0))) && b.unlock();
            }),
            0);
  scan(s, 4, n + 4);

  // Exclusive, the file cut short behind the table's back.
  ASSERT_OK(areas_.use(1, path, "", OpenMode{false, false}));
  WorkArea& x = *areas_.area(1);
  ASSERT_EQ(::truncate(path.c_str(), std::filesystem::file_size(path) - 10 * rl), 0);
  for (unsigned threads : {1u, 4u})
    EXPECT_EQ(x.scan(threads, [](uint32_t, uint32_t, const char*) {}).gen_code(), xb::kGenCorruption);
}

}  // namespace
}  // namespace dbf::test
