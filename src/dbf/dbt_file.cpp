/*
 * Creates, opens, reads and extends a memo file of fixed blocks, and converts the 10-byte memo
 * pointers a table field holds. `create` writes one header block whose next-free counter is 1.
 * `open` holds a lock byte whose kind follows the mode. `read` scans forward from a block to the
 * first end mark. `write` overwrites a memo in place when the new text needs no more blocks than
 * the old one. Otherwise it asks `allocate` for blocks at the end of the file and writes the whole
 * padded blocks there, under an exclusive header lock in shared mode.
 */
#include "dbf/dbt_file.h"

#include <cstring>
#include <vector>

#include "dbf/lock_scheme.h"
#include "xbase/cp852.h"
#include "xbase/error.h"

namespace dbf {

namespace {

// Little-endian: the value 1 becomes the bytes 01 00 00 00.
void put32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}

}  // namespace

Status DbtFile::create(const std::string& path, bool only_new) {
  OsFile f;
  DBF_TRY(f.open(path, only_new ? OsFile::Mode::kCreateNew : OsFile::Mode::kCreate, xb::kGenCreate));
  DBF_TRY(f.lock(kShareLockOffset, 1, OsFile::LockKind::kExclusive, xb::kGenCreate, 32));
  DBF_TRY(f.truncate(0));
  char block[kDbtBlockSize] = {};
  // The counter starts at 1 because block 0 is the header, so the first memo goes to block 1.
  put32(block, 1);
  block[kDbtVersionOffset] = char(kDbtVersion);
  return f.write_at(0, block, sizeof block);
}

Status DbtFile::open(const std::string& path, bool shared, bool readonly, std::unique_ptr<DbtFile>* out) {
  std::unique_ptr<DbtFile> d(new DbtFile);
  d->shared_ = shared;
  d->readonly_ = readonly;
  DBF_TRY(d->file_.open(path, readonly ? OsFile::Mode::kRead : OsFile::Mode::kReadWrite, xb::kGenOpen));
  // A read-only private open takes no lock; a shared open holds the byte shared and a writable
  // private open holds it exclusive.
  if (!readonly || shared)
    DBF_TRY(d->file_.lock(kShareLockOffset, 1, shared ? OsFile::LockKind::kShared : OsFile::LockKind::kExclusive,
                          xb::kGenOpen, 32));
  *out = std::move(d);
  return Status::ok();
}

Status DbtFile::read(uint32_t block, std::string* text) {
  text->clear();
  int64_t size;
  DBF_TRY(file_.size(&size));
  // Kept in 64 bits: a block number up to UINT32_MAX times 512 does not fit 32 bits.
  int64_t off = int64_t(block) * kDbtBlockSize;
  if (block == 0 || off >= size)
    return Status::error(xb::kGenCorruption,
                         xb::pl("Uszkodzony zbiór memo: blok ") + std::to_string(block) + xb::pl(" poza plikiem"),
                         file_.name());
  // The file is read 4096 bytes at a time.
  char buf[kDbtBlockSize * 8];
  // The loop can pass kMaxMemoLen by up to one chunk, which is why the text is trimmed after it.
  while (off < size && text->size() < kMaxMemoLen) {
    size_t got;
    DBF_TRY(file_.read_at(off, buf, sizeof buf, &got));
    if (got == 0) break;
    const void* end = std::memchr(buf, kMemoEnd, got);
    if (end) {
      // The text ends before the first 0x1A, so the terminator is never part of the answer.
      text->append(buf, size_t(static_cast<const char*>(end) - buf));
      return Status::ok();
    }
    text->append(buf, got);
    off += int64_t(got);
  }
  if (text->size() > kMaxMemoLen) text->resize(kMaxMemoLen);
  return Status::ok();
}

Status DbtFile::allocate(uint32_t blocks, uint32_t* first) {
  int64_t size;
  DBF_TRY(file_.size(&size));
  // The size is rounded up to whole blocks, so a partly written last block is never handed out
  // again: a size of 1000 gives block 2. The first free block comes from the file's size, not from
  // the counter at bytes 0-3, which is only rewritten here.
  int64_t end = (size + kDbtBlockSize - 1) / kDbtBlockSize;
  if (end < 1) end = 1;
  // The counter is a u32, so the new end must fit it.
  if (end + blocks > int64_t(UINT32_MAX))
    return Status::error(xb::kGenWrite, xb::pl("Zbiór memo przekroczył największy rozmiar"), file_.name());
  *first = uint32_t(end);
  char next[4];
  put32(next, uint32_t(end + blocks));
  return file_.write_at(0, next, sizeof next);
}

// Blocks a memo of `len` bytes takes with its two end marks: allocation and
// the in-place rewrite count the same way.
static uint32_t blocks_for(size_t len) { return uint32_t((len + 2 + kDbtBlockSize - 1) / kDbtBlockSize); }

Status DbtFile::write(std::string_view text, uint32_t old_block, uint32_t* block) {
  if (readonly_) return Status::error(xb::kGenReadonly, xb::pl("Zbiór tylko do odczytu"), file_.name());
  // A 0x1A inside the text would make `read` stop early.
  if (text.find(kMemoEnd) != std::string_view::npos)
    return Status::error(xb::kGenDataType, xb::pl("Tekst memo zawiera znak końca (1Ah)"), file_.name());
  if (text.empty()) {
    *block = 0;
    return Status::ok();
  }
  // The two end marks count too: 510 bytes take (510+2+511)/512 = 1 block, while 511 bytes take 2.
  const uint32_t need = blocks_for(text.size());
  // The zero padding makes an appended memo fill its last block, so the file's size stays a whole
  // number of blocks.
  std::vector<char> data(size_t(need) * kDbtBlockSize, 0);
  std::memcpy(data.data(), text.data(), text.size());
  data[text.size()] = kMemoEnd;
  data[text.size() + 1] = kMemoEnd;

  if (old_block != 0) {
    std::string old;
    // If the old pointer cannot be read, the memo is appended. The old size is measured up to its
    // first 0x1A, the same way `need` is.
    if (read(old_block, &old).is_ok()) {
      if (need <= blocks_for(old.size())) {
        *block = old_block;
        // Only the text and its two marks are written; the rest of the old blocks keeps its bytes.
        return file_.write_at(int64_t(old_block) * kDbtBlockSize, data.data(), text.size() + 2);
      }
    }
  }
  if (shared_) DBF_TRY(file_.lock_wait(kHeaderLockOffset, 1, OsFile::LockKind::kExclusive));
  uint32_t first = 0;
  // `allocate` and the append both run under the lock, so two writers never get the same first
  // block.
  Status s = allocate(need, &first);
  if (s) s = file_.write_at(int64_t(first) * kDbtBlockSize, data.data(), data.size());
  // The lock is the descriptor's: one whose release fails goes with the
  // file's close; the write's status is the answer.
  if (shared_) (void)file_.unlock(kHeaderLockOffset, 1);
  DBF_TRY(s);
  *block = first;
  return Status::ok();
}

// Blanks and NULs may come before or after the digits but not between them. "        12" gives 12,
// " 1 2" is false, all blanks give 0, and a value above UINT32_MAX is false.
bool parse_memo_pointer(std::string_view ptr, uint32_t* block) {
  uint64_t v = 0;
  bool any = false, ended = false;
  for (char c : ptr) {
    if (c == ' ' || c == '\0') {
      ended = any;  // blanks before the digits, or only blanks after them
      continue;
    }
    if (c < '0' || c > '9' || ended) return false;
    any = true;
    v = v * 10 + uint64_t(c - '0');
    if (v > UINT32_MAX) return false;
  }
  *block = uint32_t(v);
  return true;
}

// `ptr` must hold 10 bytes. Block 0 becomes ten blanks and 12 becomes eight blanks then "12";
// UINT32_MAX has 10 digits, so it always fits.
void format_memo_pointer(uint32_t block, char* ptr) {
  std::memset(ptr, ' ', 10);
  if (block == 0) return;
  std::string s = std::to_string(block);
  std::memcpy(ptr + 10 - s.size(), s.data(), s.size());
}

}  // namespace dbf
