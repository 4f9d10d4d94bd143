// Records read in place (the read window and the cached blocks): what a
// work area shows is always what the file holds or what it changed, across
// sequential and random reading, writes, appends and other processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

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

}  // namespace
}  // namespace dbf::test
