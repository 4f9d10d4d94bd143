// Two processes on one index file: the lock byte excludes a writer from
// readers, and a change made by one process is seen by the other once it
// locks (its cached pages are dropped when the update counter moved).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dbf/ntx/ntx_file.h"
#include "dbf/ntx/ntx_lock.h"
#include "dbf/ntx/ntx_verify.h"
#include "ntx/ntx_test_util.h"
#include "xbase/cp852.h"
#include "xbase/error.h"

namespace ntx {
namespace {

const uint8_t* u8(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

std::string key(uint32_t n) {
  char b[16];
  std::snprintf(b, sizeof b, "%06u", n);
  return b;
}

std::vector<uint32_t> walk_locked(NtxFile& f) {
  std::vector<uint32_t> out;
  EXPECT_TRUE(f.lock(false).is_ok());
  NtxCursor c;
  EXPECT_TRUE(f.first(c).is_ok());
  while (c.valid) {
    out.push_back(c.recno);
    if (!f.next(c).is_ok()) break;
  }
  EXPECT_TRUE(f.unlock().is_ok());
  return out;
}

// A new index at `path` holding keys 10, 20, ... for records 1..count.
void create_index(const std::string& path, const NtxOptions& opt, uint32_t count) {
  auto f = NtxFile::create(path, NtxHeader::make(6, 0, "NR", "", false, false), opt);
  ASSERT_TRUE(f.is_ok());
  ASSERT_TRUE((*f)->lock(true).is_ok());
  for (uint32_t r = 1; r <= count; ++r) ASSERT_TRUE((*f)->insert(u8(key(r * 10)), r).is_ok());
  ASSERT_TRUE((*f)->unlock().is_ok());
}

TEST(NtxShare, UpdateFromAnotherProcessIsSeenAfterLocking) {
  ntx_test::TempDir dir;
  const std::string path = dir.file("S.NTX");
  NtxOptions opt{.shared = true, .key_type = KeyType::Char};
  ASSERT_NO_FATAL_FAILURE(create_index(path, opt, 100));
  auto f = NtxFile::open(path, opt);
  ASSERT_TRUE(f.is_ok());
  EXPECT_EQ(walk_locked(**f).size(), 100u);  // every page read into the cache

  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t pid = fork();
  if (pid == 0) {
    auto g = NtxFile::open(path, opt);
    bool ok = g.is_ok() && (*g)->lock(true).is_ok();
    char b = ok ? 'L' : 'E';
    (void)!write(ready[1], &b, 1);
    (void)!read(go[0], &b, 1);  // hold the write lock until the parent has looked
    for (uint32_t r = 101; ok && r <= 700; ++r) ok = (*g)->insert(u8(key(r * 10 - 5)), r).is_ok();
    ok = ok && (*g)->unlock().is_ok();
    _exit(ok ? 0 : 1);
  }
  char b = 0;
  ASSERT_EQ(read(ready[0], &b, 1), 1);
  ASSERT_EQ(b, 'L');
  // The writer holds the lock: a reader is refused while it does.
  std::unique_ptr<plat::File> other;
  ASSERT_TRUE(plat::fs().open(path, plat::OpenMode::kReadWrite, &other));
  NtxStatus s = ofd_lock(*other, kLockOffset, 1, LockKind::Shared, false, path);
  EXPECT_EQ(s.gen_code(), xb::kGenLock);
  EXPECT_EQ(s.os_code(), 33);
  other.reset();
  ASSERT_EQ(write(go[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  auto after = walk_locked(**f);
  EXPECT_EQ(after.size(), 700u);
  ASSERT_TRUE((*f)->lock(false).is_ok());
  NtxCursor c;
  std::string k = key(6995);
  ASSERT_TRUE((*f)->seek(c, u8(k), 6, false).is_ok());
  EXPECT_TRUE(c.valid);
  EXPECT_EQ(c.recno, 700u);
  ASSERT_TRUE((*f)->unlock().is_ok());
}

// A reader whose small cache is trimmed while it seeks keeps the upper
// levels of the tree; when another process then changes the tree (splits
// up to a new root, removals), the next lock drops them with the rest, and
// every key is found where it now is.
TEST(NtxShare, KeptUpperLevelsAreDroppedAfterAnotherProcessChangesTheTree) {
  ntx_test::TempDir dir;
  const std::string path = dir.file("S.NTX");
  NtxOptions opt{.shared = true, .key_type = KeyType::Char};
  ASSERT_NO_FATAL_FAILURE(create_index(path, opt, 3000));
  NtxOptions small = opt;
  small.cache_pages = 8;
  auto f = NtxFile::open(path, small);
  ASSERT_TRUE(f.is_ok());
  auto seek_all = [&](uint32_t from, uint32_t to, uint32_t step, bool present) {
    for (uint32_t n = from; n <= to; n += step) {
      ASSERT_TRUE((*f)->lock(false).is_ok());
      NtxCursor c;
      ASSERT_TRUE((*f)->seek(c, u8(key(n)), 6, false).is_ok());
      ASSERT_TRUE((*f)->unlock().is_ok());
      ASSERT_EQ(c.valid && c.key == key(n), present) << n;
    }
  };
  seek_all(10, 30000, 70, true);  // the cache is trimmed many times over

  pid_t pid = fork();
  if (pid == 0) {
    bool ok = true;
    {
      auto g = NtxFile::open(path, opt);
      ok = g.is_ok() && (*g)->lock(true).is_ok();
      for (uint32_t r = 1; ok && r <= 6000; ++r) ok = (*g)->insert(u8(key(r * 10 + 5)), 3000 + r).is_ok();
      for (uint32_t r = 1; ok && r <= 3000; r += 2) ok = (*g)->erase(u8(key(r * 10)), r).is_ok();
      ok = ok && (*g)->unlock().is_ok();
    }
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  seek_all(15, 60005, 70, true);   // new keys
  seek_all(10, 30000, 20, false);  // removed keys
  seek_all(20, 30000, 20, true);   // kept keys
  EXPECT_EQ(walk_locked(**f).size(), 7500u);
  ASSERT_TRUE((*f)->lock(false).is_ok());
  auto rep = verify_ntx(**f, {.strict = true});
  ASSERT_TRUE((*f)->unlock().is_ok());
  ASSERT_TRUE(rep.is_ok()) << rep.status().description();
}

TEST(NtxShare, TwoHandlesInOneProcessExcludeEachOther) {
  ntx_test::TempDir dir;
  const std::string path = dir.file("H.NTX");
  NtxOptions opt{.shared = true};
  auto a = NtxFile::create(path, NtxHeader::make(4, 0, "K", "", false, false), opt);
  ASSERT_TRUE(a.is_ok());
  auto b = NtxFile::open(path, opt);
  ASSERT_TRUE(b.is_ok());
  ASSERT_TRUE((*a)->lock(true).is_ok());
  std::unique_ptr<plat::File> other;
  ASSERT_TRUE(plat::fs().open(path, plat::OpenMode::kReadWrite, &other));
  EXPECT_FALSE(ofd_lock(*other, kLockOffset, 1, LockKind::Shared, false, path).is_ok());
  ASSERT_TRUE((*a)->unlock().is_ok());
  EXPECT_TRUE(ofd_lock(*other, kLockOffset, 1, LockKind::Shared, false, path).is_ok());
}

}  // namespace
}  // namespace ntx

namespace ntx {
namespace {

// Two processes inserting at once, each under the exclusive index lock: no
// entry is lost and the tree stays sound.
TEST(NtxShare, ConcurrentWritersKeepEveryEntry) {
  ntx_test::TempDir dir;
  const std::string path = dir.file("W.NTX");
  NtxOptions opt{.shared = true};
  ASSERT_TRUE(NtxFile::create(path, NtxHeader::make(6, 0, "NR", "", false, false), opt).is_ok());
  auto writer = [&](uint32_t first) {
    auto f = NtxFile::open(path, opt);
    bool ok = f.is_ok();
    for (uint32_t r = first; ok && r < first + 800; ++r) {
      ok = (*f)->lock(true).is_ok() && (*f)->insert(u8(key(r * 7 % 5000)), r).is_ok() &&
           (*f)->unlock().is_ok();
    }
    return ok;
  };
  pid_t pid = fork();
  if (pid == 0) _exit(writer(1) ? 0 : 1);
  EXPECT_TRUE(writer(1001));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto f = NtxFile::open(path, opt);
  ASSERT_TRUE(f.is_ok());
  ASSERT_TRUE((*f)->lock(false).is_ok());
  auto rep = verify_ntx(**f);
  ASSERT_TRUE(rep.is_ok()) << rep.status().description();
  EXPECT_EQ(rep->keys, 1600u);
  ASSERT_TRUE((*f)->unlock().is_ok());
}


// Two processes taking turns on a small index, read whole by each lock that
// finds it changed: every turn sees exactly what the other left (splits,
// merges, freed pages reused, the file growing past the whole-read size),
// and the tree stays sound.
TEST(NtxShare, TurnsOnASmallIndexSeeEachOthersChanges) {
  ntx_test::TempDir dir;
  const std::string path = dir.file("T.NTX");
  NtxOptions opt{.shared = true};
  ASSERT_TRUE(NtxFile::create(path, NtxHeader::make(6, 0, "NR", "", false, false), opt).is_ok());
  constexpr int kTurns = 80;
  // Turn t adds 24 keys in the first half and removes 24 in the second.
  auto apply = [](int t, std::vector<uint32_t>& model, NtxFile* f) {
    for (int i = 0; i < 24; ++i) {
      if (t < kTurns / 2) {
        const uint32_t r = uint32_t(t * 24 + i + 1);
        if (f && !f->insert(u8(key(r * 37 % 1000)), r).is_ok()) return false;
        model.push_back(r);
      } else {
        const uint32_t r = model[size_t(t * 7 + i) % model.size()];
        if (f && !*f->erase(u8(key(r * 37 % 1000)), r)) return false;
        model.erase(std::find(model.begin(), model.end(), r));
      }
    }
    return true;
  };
  auto sorted = [](std::vector<uint32_t> m) {
    std::sort(m.begin(), m.end(), [](uint32_t a, uint32_t b) {
      return std::make_pair(a * 37 % 1000, a) < std::make_pair(b * 37 % 1000, b);
    });
    return m;
  };
  // Each side plays turns of its parity; `wait`/`tell` pass the turn.
  auto play = [&](int parity, int wait, int tell) {
    auto f = NtxFile::open(path, opt);
    if (!f.is_ok()) return false;
    std::vector<uint32_t> model;
    for (int t = 0; t < kTurns; ++t) {
      if (t % 2 != parity) {
        (void)apply(t, model, nullptr);
        continue;
      }
      char b;
      if (t > 0 && read(wait, &b, 1) != 1) return false;
      if (!(*f)->lock(true).is_ok()) return false;
      if (t == kTurns / 2 && (*f)->file_size() <= kWholeRead) return false;
      std::vector<uint32_t> seen;
      NtxCursor c;
      bool ok = (*f)->first(c).is_ok();
      for (; ok && c.valid; ok = (*f)->next(c).is_ok()) seen.push_back(c.recno);
      ok = ok && seen == sorted(model) && apply(t, model, &**f);
      if (!(*f)->unlock().is_ok() || !ok) return false;
      if (write(tell, "t", 1) != 1) return false;
    }
    return true;
  };
  int to_child[2], to_parent[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(to_parent), 0);
  pid_t pid = fork();
  if (pid == 0) _exit(play(1, to_child[0], to_parent[1]) ? 0 : 1);
  const bool parent_ok = play(0, to_parent[0], to_child[1]);
  close(to_child[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(parent_ok);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto f = NtxFile::open(path, opt);
  ASSERT_TRUE(f.is_ok());
  ASSERT_TRUE((*f)->lock(false).is_ok());
  auto rep = verify_ntx(**f, {.strict = true});
  ASSERT_TRUE((*f)->unlock().is_ok());
  ASSERT_TRUE(rep.is_ok()) << rep.status().description();
  EXPECT_EQ(rep->keys, 0u);
}

}  // namespace
}  // namespace ntx

namespace ntx {
namespace {

// The writer of a save that is more than one write (a run of inserts in one
// lock hold, all over the tree, and the erase of key 10, which keeps it from
// being a save of in-place inserts alone) is ended right after its k-th
// write, for every k: the before-images, the mark, each run of pages, the
// header.  `changes` (when given) makes other changes instead.  Returns
// whether it finished its save.
bool save_ended_after_write(const std::string& path, const NtxOptions& opt, int k,
                            const std::function<bool(NtxFile&)>& changes = nullptr) {
  pid_t pid = fork();
  if (pid == 0) {
    auto g = NtxFile::open(path, opt);
    bool ok = g.is_ok() && (*g)->lock(true).is_ok();
    if (ok && changes) {
      ok = changes(**g);
    } else {
      for (uint32_t r = 1; ok && r <= 150; ++r) ok = (*g)->insert(u8(key(r * 197 % 30000 + 1)), 3000 + r).is_ok();
      ok = ok && (*g)->erase(u8(key(10)), 1).is_ok();
    }
    crash_after_page_write_for_test(k);
    ok = ok && (*g)->unlock().is_ok();
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 86)) << status;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A station that had the index open, one that opens it afresh and one that
// opens it read only find the index as the dead writer's last complete save
// left it (the save undone under the lock) or with the whole save: never
// damaged, never half written.  The before-images put back are removed.
TEST(NtxShare, SaveOfAWriterDeadMidwayIsUndoneByTheNextStation) {
  ntx_test::TempDir dir;
  const std::string path = dir.file("H.NTX"), copy = dir.file("H.OLD");
  NtxOptions opt{.shared = true, .key_type = KeyType::Char};
  ASSERT_NO_FATAL_FAILURE(create_index(path, opt, 3000));
  std::filesystem::copy_file(path, copy);
  std::vector<size_t> seen{0};  // keys the survivor read after the k-th write
  for (int k = 1;; ++k) {
    ASSERT_LT(k, 400);
    std::filesystem::copy_file(copy, path, std::filesystem::copy_options::overwrite_existing);
    auto survivor = NtxFile::open(path, opt);
    ASSERT_TRUE(survivor.is_ok());
    ASSERT_EQ(walk_locked(**survivor).size(), 3000u);  // its pages cached
    const bool finished = save_ended_after_write(path, opt, k);
    NtxOptions ro = opt;
    ro.read_only = true;
    // Who comes first puts the save right: each of them in turn.
    std::vector<NtxResult<std::unique_ptr<NtxFile>>> fresh;
    if (k % 2 == 0) fresh.push_back(NtxFile::open(path, k % 4 == 0 ? ro : opt));
    seen.push_back(walk_locked(**survivor).size());
    fresh.push_back(NtxFile::open(path, ro));
    for (auto& f : fresh) {
      ASSERT_TRUE(f.is_ok()) << "write " << k << ": " << f.status().description();
      EXPECT_EQ(walk_locked(**f).size(), seen.back()) << "write " << k;
      ASSERT_TRUE((*f)->lock(false).is_ok());
      auto rep = verify_ntx(**f, {.strict = true});
      ASSERT_TRUE((*f)->unlock().is_ok());
      EXPECT_TRUE(rep.is_ok()) << "write " << k << ": " << rep.status().description();
    }
    fresh.clear();
    (*survivor).reset();
    if (k > 1 && seen.back() == 3000u) {  // the mark was written: the images were put back
      EXPECT_FALSE(std::filesystem::exists(dir.file("H.$$B"))) << "write " << k;
    }
    if (finished) break;
  }
  // Undone after every write but the save's last one (the header), which
  // completes it.
  const size_t writes = seen.size() - 2;
  ASSERT_GE(writes, 5u);  // the images, the mark, two page runs at least, the header
  for (size_t k = 1; k <= writes + 1; ++k) EXPECT_EQ(seen[k], k < writes ? 3000u : 3149u) << "write " << k;
}

// What the undo cannot mend is reported: a save whose before-images are
// missing, cut short or changed since leaves the index damaged (general code
// 32) for the station that had it open and for a fresh open, which never read
// the half-written tree.
TEST(NtxShare, InterruptedSaveWithoutSoundBeforeImagesIsReported) {
  ntx_test::TempDir dir;
  const std::string path = dir.file("H.NTX"), copy = dir.file("H.OLD"), images = dir.file("H.$$B");
  NtxOptions opt{.shared = true, .key_type = KeyType::Char};
  ASSERT_NO_FATAL_FAILURE(create_index(path, opt, 3000));
  std::filesystem::copy_file(path, copy);
  struct Case {
    const char* what;
    void (*spoil)(const std::string&);
  };
  const Case cases[] = {
      {"missing", [](const std::string& p) { std::filesystem::remove(p); }},
      {"cut short", [](const std::string& p) { std::filesystem::resize_file(p, std::filesystem::file_size(p) - 100); }},
      {"a page changed",
       [](const std::string& p) {
         std::FILE* f = std::fopen(p.c_str(), "r+b");
         std::fseek(f, 2000, SEEK_SET);
         std::fputc('#', f);
         std::fclose(f);
       }},
  };
  for (const Case& c : cases) {
    std::filesystem::copy_file(copy, path, std::filesystem::copy_options::overwrite_existing);
    auto survivor = NtxFile::open(path, opt);
    ASSERT_TRUE(survivor.is_ok());
    ASSERT_EQ(walk_locked(**survivor).size(), 3000u);
    ASSERT_FALSE(save_ended_after_write(path, opt, 4));  // the images, the mark, two runs of pages
    c.spoil(images);
    NtxStatus s = (*survivor)->lock(false);
    EXPECT_EQ(s.gen_code(), xb::kGenCorruption) << c.what;
    if (s) (void)(*survivor)->unlock();
    auto fresh = NtxFile::open(path, opt);
    ASSERT_FALSE(fresh.is_ok()) << c.what;
    EXPECT_EQ(fresh.status().gen_code(), xb::kGenCorruption) << c.what;
    EXPECT_NE(fresh.status().description().find(xb::pl("zapis przerwany na innym stanowisku")), std::string::npos);
  }
}

// Before-images an earlier build left (mark "ZVNTXBI1", FNV-1a of the same
// bytes as the checksum) are put back as the present ones are: the dead
// writer's save is undone and the images file goes.
TEST(NtxShare, BeforeImagesOfAnEarlierBuildArePutBack) {
  ntx_test::TempDir dir;
  const std::string path = dir.file("H.NTX"), images = dir.file("H.$$B");
  NtxOptions opt{.shared = true, .key_type = KeyType::Char};
  ASSERT_NO_FATAL_FAILURE(create_index(path, opt, 3000));
  ASSERT_FALSE(save_ended_after_write(path, opt, 4));  // the images, the mark, two runs of pages
  std::vector<uint8_t> b(std::filesystem::file_size(images));
  std::FILE* f = std::fopen(images.c_str(), "r+b");
  ASSERT_TRUE(f);
  ASSERT_EQ(std::fread(b.data(), 1, b.size(), f), b.size());
  ASSERT_EQ(std::memcmp(b.data(), "ZVNTXBI2", 8), 0);
  std::memcpy(b.data(), "ZVNTXBI1", 8);
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < b.size(); ++i)
    if (i < 24 || i >= 32) h = (h ^ b[i]) * 0x100000001b3ull;
  for (int i = 0; i < 8; ++i) b[24 + size_t(i)] = uint8_t(h >> (8 * i));
  std::rewind(f);
  ASSERT_EQ(std::fwrite(b.data(), 1, b.size(), f), b.size());
  std::fclose(f);
  auto fresh = NtxFile::open(path, opt);
  ASSERT_TRUE(fresh.is_ok()) << fresh.status().description();
  EXPECT_EQ(walk_locked(**fresh).size(), 3000u);
  ASSERT_TRUE((*fresh)->lock(false).is_ok());
  auto rep = verify_ntx(**fresh, {.strict = true});
  ASSERT_TRUE((*fresh)->unlock().is_ok());
  EXPECT_TRUE(rep.is_ok()) << rep.status().description();
  EXPECT_FALSE(std::filesystem::exists(images));
}

// A save whose changes are only keys put into leaves with room, in place,
// writes no before-images and no mark: ended after any of its writes, it
// leaves a sound tree holding some of its keys or none of them, which the
// station that had the index open, a fresh open and a read-only open read
// without damage, and a later save by the survivor keeps sound.
TEST(NtxShare, InPlaceInsertsEndedMidwayLeaveASoundTree) {
  ntx_test::TempDir dir;
  const std::string path = dir.file("H.NTX"), copy = dir.file("H.OLD");
  NtxOptions opt{.shared = true, .key_type = KeyType::Char};
  ASSERT_NO_FATAL_FAILURE(create_index(path, opt, 3000));  // leaves half full
  std::filesystem::copy_file(path, copy);
  const std::vector<uint32_t> spread = {100, 700, 1300, 1900, 2500};
  for (int k = 1;; ++k) {
    ASSERT_LT(k, 40);
    std::filesystem::copy_file(copy, path, std::filesystem::copy_options::overwrite_existing);
    auto survivor = NtxFile::open(path, opt);
    ASSERT_TRUE(survivor.is_ok());
    ASSERT_EQ(walk_locked(**survivor).size(), 3000u);
    const bool finished = save_ended_after_write(path, opt, k, [&](NtxFile& g) {
      bool ok = true;
      for (size_t i = 0; ok && i < spread.size(); ++i) ok = g.insert(u8(key(spread[i] * 10 - 5)), 5000 + uint32_t(i)).is_ok();
      return ok;
    });
    EXPECT_FALSE(std::filesystem::exists(dir.file("H.$$B"))) << "write " << k;
    NtxOptions ro = opt;
    ro.read_only = true;
    for (const NtxOptions& o : {opt, ro}) {
      auto f = NtxFile::open(path, o);
      ASSERT_TRUE(f.is_ok()) << "write " << k << ": " << f.status().description();
      const size_t n = walk_locked(**f).size();
      EXPECT_GE(n, 3000u) << "write " << k;
      EXPECT_LE(n, 3005u) << "write " << k;
      if (finished) {
        EXPECT_EQ(n, 3005u);
      }
      ASSERT_TRUE((*f)->lock(false).is_ok());
      auto rep = verify_ntx(**f, {.strict = true});
      ASSERT_TRUE((*f)->unlock().is_ok());
      EXPECT_TRUE(rep.is_ok()) << "write " << k << ": " << rep.status().description();
    }
    // The survivor goes on writing: its tree stays sound.
    ASSERT_TRUE((*survivor)->lock(true).is_ok());
    ASSERT_TRUE((*survivor)->insert(u8(key(15)), 6000).is_ok());
    ASSERT_TRUE((*survivor)->unlock().is_ok());
    ASSERT_TRUE((*survivor)->lock(false).is_ok());
    auto rep = verify_ntx(**survivor, {.strict = true});
    ASSERT_TRUE((*survivor)->unlock().is_ok());
    EXPECT_TRUE(rep.is_ok()) << "write " << k << ": " << rep.status().description();
    if (finished) {
      EXPECT_GE(k, 3);  // pages in more than one write, the header last
      break;
    }
  }
}

}  // namespace
}  // namespace ntx

namespace ntx {
namespace {

// A reader holding every page of an index that fits its cache (read in
// runs) sees each change another process makes at its next seek: a key
// changed in place in a leaf it holds, keys on pages added past the end of
// the file it knew, pages freed and used again.
TEST(NtxShare, EveryChangeOfAnotherProcessIsSeenByTheNextSeek) {
  ntx_test::TempDir dir;
  const std::string path = dir.file("R.NTX");
  NtxOptions opt{.shared = true, .key_type = KeyType::Char};
  ASSERT_NO_FATAL_FAILURE(create_index(path, opt, 3000));  // key 10 * r for record r
  auto f = NtxFile::open(path, opt);
  ASSERT_TRUE(f.is_ok());
  ASSERT_GT((*f)->file_size(), 2 * kWholeRead);  // not read whole by a lock
  auto erase = [](NtxFile& g, uint32_t n, uint32_t r) {
    auto e = g.erase(u8(key(n)), r);
    return e.is_ok() && *e;
  };
  struct Case {
    const char* what;
    std::function<bool(NtxFile&)> change;
    std::vector<std::pair<uint32_t, uint32_t>> expect;  // key, its record (0: absent)
  };
  const Case cases[] = {
      {"a key changed in a leaf the reader holds",
       [&](NtxFile& g) { return erase(g, 15000, 1500) && g.insert(u8(key(15001)), 1500).is_ok(); },
       {{15000, 0}, {15001, 1500}, {14990, 1499}, {15010, 1501}}},
      {"pages added past the end",
       [](NtxFile& g) {
         bool ok = true;
         for (uint32_t r = 1; ok && r <= 4000; ++r) ok = g.insert(u8(key(40000 + r * 10)), 3000 + r).is_ok();
         return ok;
       },
       {{40010, 3001}, {80000, 7000}, {30000, 3000}}},
      {"pages freed and used again",
       [&](NtxFile& g) {
         bool ok = true;
         for (uint32_t r = 1; ok && r <= 1400; ++r) ok = erase(g, r * 10, r);
         ok = ok && g.header().free_page != 0;
         for (uint32_t r = 1; ok && r <= 1400; ++r) ok = g.insert(u8(key(r * 10 + 5)), 10000 + r).is_ok();
         return ok;
       },
       {{10, 0}, {15, 10001}, {14005, 11400}, {14000, 0}, {14010, 1401}}},
  };
  for (const Case& c : cases) {
    const size_t held = walk_locked(**f).size();  // every page read into the cache
    ASSERT_GT(held, 0u) << c.what;
    pid_t pid = fork();
    if (pid == 0) {
      bool ok = false;
      {
        auto g = NtxFile::open(path, opt);
        ok = g.is_ok() && (*g)->lock(true).is_ok() && c.change(**g) && (*g)->unlock().is_ok();
      }
      _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
    for (auto [n, recno] : c.expect) {
      ASSERT_TRUE((*f)->lock(false).is_ok());
      NtxCursor cur;
      ASSERT_TRUE((*f)->seek(cur, u8(key(n)), 6, false).is_ok());
      ASSERT_TRUE((*f)->unlock().is_ok());
      EXPECT_EQ(cur.valid && cur.key == key(n) ? cur.recno : 0u, recno) << c.what << ": " << n;
    }
    ASSERT_TRUE((*f)->lock(false).is_ok());
    auto rep = verify_ntx(**f, {.strict = true});
    ASSERT_TRUE((*f)->unlock().is_ok());
    ASSERT_TRUE(rep.is_ok()) << c.what << ": " << rep.status().description();
  }
}

}  // namespace
}  // namespace ntx
