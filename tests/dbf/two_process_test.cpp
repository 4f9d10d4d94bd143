// Locks and sharing between two real processes (the helper executable).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

#include "platform/doserr.h"
#include "test_util.h"

// The spawned helper gets this process's environment through this pointer, because posix_spawn
// takes the environment as an explicit argument.
extern char** environ;

namespace dbf::test {
namespace {

// A helper process driven through pipes.
class Helper {
 public:
  // Starts the helper with `args` after its own path. Its standard input is fed from pipe `in` and
  // its standard output goes into pipe `out`. The tests either run it as a command server through
  // ask() or give it an "append" job and read its printed lines.
  explicit Helper(std::vector<std::string> args = {}) {
    int in[2], out[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's stdin becomes the read end of `in` and its stdout the write end of `out`.
    // Closing the other two ends in the child means the helper sees end-of-file once this process
    // closes `to_`.
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<std::string> all = {DBF_LOCK_HELPER};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : all) argv.push_back(s.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, DBF_LOCK_HELPER, &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    // After this process closes its copies of the child's ends, the remaining ends are wrapped as
    // stdio streams for fprintf and fgets.
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
  }
  // Closing the streams first lets a helper that is blocked on input see end-of-file. The kill and
  // waitpid then make sure no helper lingers holding locks on the test's files. The pid_ guard
  // skips helpers already reaped by kill_now() or wait_exit().
  ~Helper() {
    if (to_) std::fclose(to_);
    if (from_) std::fclose(from_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // Returns one reply line without its newline, or "<eof>" once the helper has closed its output
  // or died. A reply longer than 255 bytes would come back over several calls.
  std::string line() {
    char buf[256];
    if (!std::fgets(buf, sizeof buf, from_)) return "<eof>";
    std::string s(buf);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  // The flush is needed: without it the command could sit in the stdio buffer while this process
  // blocks in line(), and both sides would wait forever.
  std::string ask(const std::string& cmd) {
    std::fprintf(to_, "%s\n", cmd.c_str());
    std::fflush(to_);
    return line();
  }
  void kill_now() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // Marks the helper as reaped so the destructor does not signal or wait on the pid again.
    pid_ = -1;
  }
  int wait_exit() {
    int st = 0;
    ::waitpid(pid_, &st, 0);
    pid_ = -1;
    // A helper ended by a signal answers -1, so a crash never passes as exit code 0.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

// Table used by most tests here: an 8-character TAG naming the writer and a 10-digit SEQ.
const std::vector<FieldDef> kLog = {{"TAG", 'C', 8, 0}, {"SEQ", 'N', 10, 0}};

class TwoProcessTest : public DbfTest {
 protected:
  std::string path() { return dir_.file("log.dbf"); }
  void create() { ASSERT_OK(Table::create(path(), kLog)); }
};

// Two helpers and this process each append kEach records tagged "A", "B" and "C". Reopened
// exclusively, the table must hold 900 records with 900 distinct (TAG, SEQ) pairs, and the header
// count must also be 900.
TEST_F(TwoProcessTest, ConcurrentAppendsLoseAndDuplicateNothing) {
  create();
  const int kEach = 300;
  {
    Helper a({"append", path(), "A", std::to_string(kEach)});
    Helper b({"append", path(), "B", std::to_string(kEach)});
    // This process appends too, in between.
    ASSERT_OK(areas_.use(1, path(), "", OpenMode{true, false}));
    WorkArea& w = *areas_.area(1);
    for (int i = 1; i <= kEach; ++i) {
      Status s;
      // An append refused because another process holds the append lock is retried. Any other
      // error fails the test at the next line.
      do s = w.append_blank();
      while (s.gen_code() == xb::kGenAppendLock);
      ASSERT_OK(s);
      ASSERT_OK(w.put("TAG", xb::Value("C")));
      ASSERT_OK(w.put("SEQ", xb::Value(i)));
      ASSERT_OK(w.commit());
    }
    EXPECT_EQ(a.wait_exit(), 0);
    EXPECT_EQ(b.wait_exit(), 0);
  }
  ASSERT_OK(areas_.use(1, path(), "", OpenMode{}));
  WorkArea& w = *areas_.area(1);
  EXPECT_EQ(w.reccount(), uint32_t(3 * kEach));
  std::set<std::pair<std::string, int>> seen;
  ASSERT_OK(w.go_top());
  while (!w.eof()) {
    xb::Value tag, seq;
    ASSERT_OK(w.get("TAG", tag));
    ASSERT_OK(w.get("SEQ", seq));
    // A false `second` means the pair was already seen, i.e. a record was written twice.
    EXPECT_TRUE(seen.insert({tag.str(), int(seq.num())}).second) << tag.str() << seq.num();
    ASSERT_OK(w.skip(1));
  }
  EXPECT_EQ(seen.size(), size_t(3 * kEach));
  // The header count is right too.
  EXPECT_EQ(w.table()->header().count, uint32_t(3 * kEach));
}

// Each writer's note is "<tag>-<seq>" followed by seq*7%1100 x's. For example, seq 3 gets 21 x's
// and seq 157 gets 1099. The longer notes span several memo blocks, so if two writers were given
// the same blocks, one of their texts would read back wrong.
TEST_F(TwoProcessTest, ConcurrentMemosGetTheirOwnBlocks) {
  const std::vector<FieldDef> defs = {{"TAG", 'C', 8, 0}, {"SEQ", 'N', 10, 0}, {"NOTE", 'M', 10, 0}};
  ASSERT_OK(Table::create(path(), defs));
  {
    Helper a({"append", path(), "A", "150"});
    Helper b({"append", path(), "B", "150"});
    EXPECT_EQ(a.wait_exit(), 0);
    EXPECT_EQ(b.wait_exit(), 0);
  }
  ASSERT_OK(areas_.use(1, path(), "", OpenMode{}));
  WorkArea& w = *areas_.area(1);
  EXPECT_EQ(w.reccount(), 300u);
  ASSERT_OK(w.go_top());
  while (!w.eof()) {
    xb::Value tag, seq, note;
    ASSERT_OK(w.get("TAG", tag));
    ASSERT_OK(w.get("SEQ", seq));
    ASSERT_OK(w.get("NOTE", note));
    std::string t = tag.str().substr(0, 1);
    long n = long(seq.num());
    EXPECT_EQ(note.str(), t + "-" + std::to_string(n) + std::string(size_t(n * 7 % 1100), 'x')) << t << n;
    ASSERT_OK(w.skip(1));
  }
}

TEST_F(TwoProcessTest, RecordLockRefusedUntilUnlockOrClose) {
  create();
  ASSERT_OK(areas_.use(1, path(), "", OpenMode{}));
  // Three records are made under exclusive use, then the table is reopened shared for the lock
  // checks.
  for (int i = 0; i < 3; ++i) ASSERT_OK(areas_.area(1)->append_blank());
  ASSERT_OK(areas_.close(1));
  ASSERT_OK(areas_.use(1, path(), "", OpenMode{true, false}));
  WorkArea& w = *areas_.area(1);

  Helper h;
  ASSERT_EQ(h.ask("open " + path() + " shared"), "ok");
  ASSERT_EQ(h.ask("lock 2"), "ok");
  Status s = w.lock_record(2);
  EXPECT_EQ(s.gen_code(), xb::kGenLock);
  EXPECT_EQ(s.os_code(), plat::kDosLock);
  EXPECT_OK(w.lock_record(3));                // another record is free
  EXPECT_EQ(w.lock_file().gen_code(), xb::kGenLock);  // a record is held
  ASSERT_EQ(h.ask("unlock 2"), "ok");
  EXPECT_OK(w.lock_record(2));
  // Now the helper is refused, and gets it once this area closes.
  EXPECT_EQ(h.ask("lock 2"), "err 41 33");
  EXPECT_EQ(h.ask("flock"), "err 41 33");
  // Closing the area releases its record lock, so the helper's next try succeeds.
  ASSERT_OK(areas_.close(1));
  EXPECT_EQ(h.ask("lock 2"), "ok");
  // A file lock refuses record locks of others; appends under it too.
  ASSERT_EQ(h.ask("flock"), "ok");
  ASSERT_OK(areas_.use(1, path(), "", OpenMode{true, false}));
  EXPECT_EQ(areas_.area(1)->lock_record(1).gen_code(), xb::kGenLock);
  Status ap = areas_.area(1)->append_blank();
  EXPECT_EQ(ap.gen_code(), xb::kGenAppendLock);
  EXPECT_TRUE(areas_.neterr());
  // The refused append must leave no blank record behind in the count.
  EXPECT_EQ(areas_.area(1)->reccount(), 3u);  // no partial record stays
  EXPECT_EQ(h.ask("quit"), "ok");
}

TEST_F(TwoProcessTest, WriteWithoutLockIsRefusedInSharedMode) {
  create();
  ASSERT_OK(areas_.use(1, path(), "", OpenMode{}));
  ASSERT_OK(areas_.area(1)->append_blank());
  ASSERT_OK(areas_.use(1, path(), "", OpenMode{true, false}));
  WorkArea& w = *areas_.area(1);
  // In shared mode a put needs the record lock first, and the same put succeeds once the lock is
  // held.
  EXPECT_EQ(w.put("TAG", xb::Value("X")).gen_code(), xb::kGenUnlocked);
  ASSERT_OK(w.lock_record());
  EXPECT_OK(w.put("TAG", xb::Value("X")));
  EXPECT_OK(w.unlock());
}

TEST_F(TwoProcessTest, ExclusiveOpenRefusedBothWays) {
  create();
  Helper h;
  ASSERT_EQ(h.ask("open " + path() + " shared"), "ok");
  // The helper's shared open blocks an exclusive open here. The refusal carries the open error,
  // the sharing OS code and the network-error flag.
  Status s = areas_.use(1, path(), "", OpenMode{false, false});
  EXPECT_TRUE(s.is_sharing_violation()) << s.to_string();
  EXPECT_EQ(s.gen_code(), xb::kGenOpen);
  EXPECT_EQ(s.os_code(), plat::kDosSharing);
  EXPECT_TRUE(areas_.neterr());
  EXPECT_OK(areas_.use(1, path(), "", OpenMode{true, false}));  // shared beside shared
  ASSERT_EQ(h.ask("close"), "ok");
  ASSERT_OK(areas_.use(1, path(), "", OpenMode{false, false}));  // now exclusive
  // While this process holds the file exclusively, the helper is refused in either mode.
  EXPECT_EQ(h.ask("open " + path() + " shared"), "err 21 32");
  EXPECT_EQ(h.ask("open " + path() + " excl"), "err 21 32");
  ASSERT_OK(areas_.close(1));
  EXPECT_EQ(h.ask("open " + path() + " excl"), "ok");
}

TEST_F(TwoProcessTest, SharedAreaReReadsWhatOthersWrote) {
  create();
  ASSERT_OK(areas_.use(1, path(), "", OpenMode{true, false}));
  WorkArea& w = *areas_.area(1);
  Helper h;
  ASSERT_EQ(h.ask("open " + path() + " shared"), "ok");
  // The helper's "ok" reply carries the number of the record it appended.
  ASSERT_EQ(h.ask("append H1"), "ok 1");
  ASSERT_OK(w.go_bottom());
  EXPECT_EQ(w.reccount(), 1u);
  xb::Value tag;
  ASSERT_OK(w.get("TAG", tag));
  // A character field reads back padded with spaces to its width of 8.
  EXPECT_EQ(tag.str(), "H1      ");
  ASSERT_EQ(h.ask("append H2"), "ok 2");
  ASSERT_OK(w.go_top());
  EXPECT_EQ(w.reccount(), 2u);
  ASSERT_EQ(h.ask("put 1 CHANGED"), "ok");
  ASSERT_OK(w.lock_record(1));  // the buffer is read again under the lock
  ASSERT_OK(w.get("TAG", tag));
  EXPECT_EQ(tag.str(), "CHANGED ");
  // Record 3 is expected because the other process's two appends come before ours.
  ASSERT_OK(w.append_blank());  // our append lands after theirs
  EXPECT_EQ(w.recno(), 3u);
  EXPECT_EQ(h.ask("count"), "ok 3");
}

TEST_F(TwoProcessTest, FileInUseIsNeitherDeletedNorRenamed) {
  create();
  Helper h;
  ASSERT_EQ(h.ask("open " + path() + " shared"), "ok");
  EXPECT_TRUE(remove_unshared(path()).is_sharing_violation());
  EXPECT_TRUE(rename_unshared(path(), dir_.file("x.dbf")).is_sharing_violation());
  EXPECT_TRUE(file_exists(path()));
  ASSERT_EQ(h.ask("close"), "ok");
  ASSERT_OK(rename_unshared(path(), dir_.file("x.dbf")));
  ASSERT_OK(remove_unshared(dir_.file("x.dbf")));
  EXPECT_FALSE(file_exists(dir_.file("x.dbf")));
}

// Each line the helper prints is read as the number of records it has committed so far. The last
// of 200 such lines is the bound checked after the kill.
TEST_F(TwoProcessTest, KilledAppenderLeavesEveryCommittedRecord) {
  create();
  Helper h({"append", path(), "K", "0"});
  long committed = 0;
  for (int i = 0; i < 200; ++i) committed = std::stol(h.line());
  h.kill_now();
  ASSERT_OK(areas_.use(1, path(), "", OpenMode{true, false}));
  WorkArea& w = *areas_.area(1);
  // The file may hold more records than reported, since appends after the last printed line are
  // allowed. Every reported record must read back with SEQ equal to its record number.
  ASSERT_GE(w.reccount(), uint32_t(committed));
  for (uint32_t r = 1; r <= uint32_t(committed); ++r) {
    ASSERT_OK(w.go_to(r));
    xb::Value seq;
    ASSERT_OK(w.get("SEQ", seq));
    EXPECT_EQ(long(seq.num()), long(r));
  }
}

}  // namespace
}  // namespace dbf::test
