#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <string>

#include "common/temp_dir.h"
#include "platform/fault_fs.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/power_loss_fs.h"

namespace plat {
namespace {

std::string slurp(const std::string& host) {
  std::string out;
  std::unique_ptr<File> f;
  if (!posix_fs().open(host, OpenMode::kRead, &f)) return "<missing>";
  int64_t n = 0;
  EXPECT_TRUE(f->size(&n));
  out.resize(size_t(n));
  EXPECT_TRUE(f->read_at(0, out.data(), out.size()));
  return out;
}

std::vector<std::string> names(const std::string& folder) {
  std::vector<std::string> v;
  EXPECT_TRUE(posix_fs().list(folder, &v));
  std::sort(v.begin(), v.end());
  return v;
}

TEST(FileLayer, ScratchFilesAreNewUniqueAndPlainlyReadable) {
  zv_test::TempDir dir;
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    std::unique_ptr<File> f;
    ASSERT_TRUE(fs().scratch(dir.path(), "$", ".NTX", &f));
    EXPECT_EQ(f->path().rfind(dir.path() + "/$", 0), 0u) << f->path();
    EXPECT_EQ(f->path().substr(f->path().size() - 4), ".NTX");
    EXPECT_TRUE(seen.insert(f->path()).second) << "name used twice: " << f->path();
    struct stat st;
    ASSERT_EQ(::stat(f->path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, plain_create_mode());
  }
  // A missing folder is reported, not created.
  std::unique_ptr<File> f;
  Status s = fs().scratch(dir.file("BRAK"), "x", "", &f);
  EXPECT_FALSE(s);
  EXPECT_EQ(s.os_code(), 2) << s.to_string();
}

TEST(FileLayer, UnnamedFilesHoldDataAndLeaveNoName) {
  zv_test::TempDir dir;
  std::unique_ptr<File> f;
  ASSERT_TRUE(fs().unnamed(dir.path(), &f));
  ASSERT_TRUE(f->write_at(0, "abcd", 4));
  char buf[4] = {};
  ASSERT_TRUE(f->read_at(0, buf, 4));
  EXPECT_EQ(std::string(buf, 4), "abcd");
  EXPECT_TRUE(names(dir.path()).empty());
  Status s = fs().unnamed(dir.file("BRAK"), &f);
  EXPECT_FALSE(s);
  EXPECT_EQ(s.os_code(), 2) << s.to_string();
}

TEST(FileLayer, ReadsWritesAndShortReads) {
  zv_test::TempDir dir;
  std::unique_ptr<File> f;
  ASSERT_TRUE(fs().open(dir.file("A"), OpenMode::kCreateNew, &f));
  ASSERT_TRUE(f->write_at(4, "abcd", 4));
  int64_t size = 0;
  ASSERT_TRUE(f->size(&size));
  EXPECT_EQ(size, 8);
  char buf[8];
  size_t got = 0;
  ASSERT_TRUE(f->read_at(6, buf, 8, &got));
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(f->read_at(6, buf, 8).err(), EIO);  // short read without `got`
  ASSERT_TRUE(f->truncate(5));
  EXPECT_EQ(slurp(dir.file("A")), std::string("\0\0\0\0a", 5));
  // Open modes: new refuses an existing file, truncate empties it.
  std::unique_ptr<File> g;
  EXPECT_EQ(fs().open(dir.file("A"), OpenMode::kCreateNew, &g).os_code(), 80);
  EXPECT_EQ(fs().open(dir.file("B"), OpenMode::kReadWrite, &g).os_code(), 2);
  ASSERT_TRUE(fs().open(dir.file("A"), OpenMode::kTruncate, &g));
  EXPECT_EQ(slurp(dir.file("A")), "");
}

// The create that refuses links makes or keeps a plain file; a symbolic
// link at the path is refused and its target is not made.
TEST(FileLayer, CreateWithoutLinksRefusesASymbolicLink) {
  zv_test::TempDir dir;
  std::unique_ptr<File> f;
  ASSERT_TRUE(fs().open(dir.file("M"), OpenMode::kCreateNoLink, &f));
  struct stat st;
  ASSERT_EQ(::stat(dir.file("M").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, plain_create_mode());
  ASSERT_TRUE(f->write_at(0, "x", 1));
  ASSERT_TRUE(fs().open(dir.file("M"), OpenMode::kCreateNoLink, &f));
  EXPECT_EQ(slurp(dir.file("M")), "x");  // kept
  ASSERT_EQ(::symlink(dir.file("CEL").c_str(), dir.file("L").c_str()), 0);
  EXPECT_EQ(fs().open(dir.file("L"), OpenMode::kCreateNoLink, &f).err(), ELOOP);
  EXPECT_EQ(::lstat(dir.file("CEL").c_str(), &st), -1);
}

// Two processes: a lock held here is refused to the child without waiting,
// and granted once released.
TEST(FileLayer, LocksConflictBetweenProcesses) {
  zv_test::TempDir dir;
  std::unique_ptr<File> f;
  ASSERT_TRUE(fs().open(dir.file("L"), OpenMode::kCreate, &f));
  ASSERT_TRUE(f->lock(1000000001, 1, LockKind::kExclusive, false));
  auto child_can_lock = [&](LockKind kind) {
    pid_t pid = ::fork();
    if (pid == 0) {
      std::unique_ptr<File> c;
      if (!posix_fs().open(dir.file("L"), OpenMode::kReadWrite, &c)) ::_exit(2);
      Status s = c->lock(1000000001, 1, kind, false);
      ::_exit(s ? 0 : s.is_conflict() ? 1 : 3);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WEXITSTATUS(st);
  };
  EXPECT_EQ(child_can_lock(LockKind::kShared), 1);
  // A second open in this process conflicts too (open-file-description locks).
  std::unique_ptr<File> g;
  ASSERT_TRUE(fs().open(dir.file("L"), OpenMode::kReadWrite, &g));
  EXPECT_TRUE(g->lock(1000000001, 1, LockKind::kShared, false).is_conflict());
  ASSERT_TRUE(f->unlock(1000000001, 1));
  EXPECT_EQ(child_can_lock(LockKind::kExclusive), 0);
}

TEST(FileLayer, FolderOfAPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b/C.DBF", "/a/b"}, {"/C.DBF", "/"}, {"C.DBF", "."}, {"a/C.DBF", "a"}, {"/a/b/", "/a/b"}};
  for (auto [path, folder] : cases) EXPECT_EQ(folder_of(path), folder) << path;
}

// Each kind of operation can be made to fail, once, at its n-th call.
TEST(FileLayer, FaultyFsFailsTheChosenOperationOnce) {
  zv_test::TempDir dir;
  FaultyFs faults;
  ScopedFs use(faults);
  std::unique_ptr<File> f;
  ASSERT_TRUE(fs().open(dir.file("F"), OpenMode::kCreate, &f));
  faults.fail_nth(2, FaultyFs::kWrite);
  EXPECT_TRUE(f->write_at(0, "a", 1));
  EXPECT_TRUE(f->sync());  // not a chosen kind
  Status s = f->write_at(1, "b", 1);
  EXPECT_EQ(s.err(), EIO);
  EXPECT_TRUE(faults.fired());
  EXPECT_TRUE(f->write_at(1, "c", 1));  // once only
  EXPECT_EQ(slurp(dir.file("F")), "ac");
  faults.fail_nth(1, FaultyFs::kLock);
  EXPECT_EQ(f->lock(0, 1, LockKind::kExclusive, false).err(), EIO);
  EXPECT_TRUE(f->lock(0, 1, LockKind::kExclusive, false));
  faults.fail_nth(1, FaultyFs::kRename);
  EXPECT_FALSE(fs().rename(dir.file("F"), dir.file("G"), true));
  EXPECT_EQ(names(dir.path()), std::vector<std::string>{"F"});
  faults.fail_nth(0);
  ASSERT_TRUE(fs().rename(dir.file("F"), dir.file("G"), true));
  EXPECT_FALSE(faults.fired());
}

// A power cut keeps of each file written through the power-loss variant
// what its last sync left: a file synced then written again goes back to
// the synced bytes (also under the name a rename gave it), a new file never
// synced is there and empty, a file emptied by its open and never synced
// keeps its old content, and names made or changed stay.
TEST(FileLayer, PowerCutKeepsOnlyWhatWasSynced) {
  zv_test::TempDir dir;
  {
    std::unique_ptr<File> f;
    ASSERT_TRUE(posix_fs().open(dir.file("OLD"), OpenMode::kCreate, &f));
    ASSERT_TRUE(f->write_at(0, "old content", 11));
  }
  PowerLossFs power;
  ScopedFs use(power);
  std::unique_ptr<File> a, b, c;
  ASSERT_TRUE(fs().open(dir.file("A"), OpenMode::kCreate, &a));
  ASSERT_TRUE(a->write_at(0, "synced", 6));
  ASSERT_TRUE(a->sync());
  ASSERT_TRUE(a->write_at(0, "lost lost lost", 14));
  ASSERT_TRUE(fs().rename(dir.file("A"), dir.file("A2"), false));
  ASSERT_TRUE(fs().open(dir.file("B"), OpenMode::kCreateNew, &b));
  ASSERT_TRUE(b->write_at(0, "never synced", 12));
  ASSERT_TRUE(fs().open(dir.file("OLD"), OpenMode::kTruncate, &c));
  ASSERT_TRUE(c->write_at(0, "new", 3));
  EXPECT_EQ(power.seen(), 9);  // each write, sync, create and rename
  power.cut();
  EXPECT_EQ(slurp(dir.file("A2")), "synced");
  EXPECT_EQ(slurp(dir.file("B")), "");
  EXPECT_EQ(slurp(dir.file("OLD")), "old content");
  EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"A2", "B", "OLD"}));
}

// An atomic replace fails at every write, sync and rename in turn, to the
// end of the operation: each failure is reported, no temporary is left and
// the file is whole, the old one until the rename (only the folder flush
// comes after it); the run without a fault replaces it.
TEST(FileLayer, AtomicReplaceKeepsTheOldFileAtEveryFailure) {
  zv_test::TempDir dir;
  std::unique_ptr<File> keep_old;
  std::string old_root = install_root();
  set_install_root(dir.path());
  ASSERT_TRUE(write_file_atomic("\\USTAW.CFG", "old content"));
  ASSERT_EQ(::chmod(dir.file("USTAW.CFG").c_str(), 0640), 0);
  FaultyFs faults;
  ScopedFs use(faults);
  const std::string fresh(100000, 'n');
  int kept_old = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("failing operation " + std::to_string(n));
    ASSERT_TRUE(posix_fs().open(dir.file("USTAW.CFG"), OpenMode::kTruncate, &keep_old));
    ASSERT_TRUE(keep_old->write_at(0, "old content", 11));
    keep_old.reset();
    faults.fail_nth(n, FaultyFs::kAll);
    Status s = write_file_atomic("\\ustaw.cfg", fresh);
    if (!faults.fired()) {
      ASSERT_TRUE(s) << s.to_string();
      break;
    }
    EXPECT_EQ(s.err(), EIO);
    std::string now = slurp(dir.file("USTAW.CFG"));
    EXPECT_TRUE(now == "old content" || now == fresh);
    kept_old += now == "old content";
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"USTAW.CFG"});
  }
  EXPECT_GE(kept_old, 4);  // create, write, sync, rename
  EXPECT_EQ(slurp(dir.file("USTAW.CFG")), std::string(100000, 'n'));
  EXPECT_EQ(names(dir.path()), std::vector<std::string>{"USTAW.CFG"});
  struct stat st;
  ASSERT_EQ(::stat(dir.file("USTAW.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the permissions are kept
  set_install_root(old_root);
}

}  // namespace
}  // namespace plat
