#include "dbf/ntx/ntx_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "dbf/intent.h"
#include "dbf/lock_scheme.h"
#include "dbf/ntx/internal/full_io.h"
#include "dbf/ntx/ntx_lock.h"
#include "platform/doserr.h"
#include "platform/paths.h"
#include "xbase/cp852.h"

namespace ntx {

namespace {

NtxStatus os_error(int gen, const std::string& text, int err) {
  return NtxStatus::os_error(gen, err, text);
}

using full_io::pread_all;

int g_crash_after_writes = 0;

bool pwrite_all(plat::File& f, const uint8_t* buf, size_t n, uint64_t off) { return page_write(f, buf, n, off); }

NtxStatus interrupted_save(const std::string& path) {
  return damaged(path, xb::pl("zapis przerwany na innym stanowisku (indeks do odbudowania)"));
}

// An index whose pages all fit the cache has its pages read in aligned runs
// of this many bytes (the run holding the page asked for).
constexpr uint64_t kRunRead = 16 * 1024;

// A save interrupted again while it was being put right is put right again;
// a mark that keeps coming back this often is reported.
constexpr int kSettleTries = 8;

}  // namespace

// Every page and header write goes through here (the test hook counts them).
bool page_write(plat::File& f, const uint8_t* buf, size_t n, uint64_t off) {
  const bool ok = full_io::pwrite_all(f, buf, n, off);
  if (g_crash_after_writes > 0 && --g_crash_after_writes == 0) ::_exit(86);
  return ok;
}

void crash_after_page_write_for_test(int n) { g_crash_after_writes = n; }

NtxFile::NtxFile(std::unique_ptr<plat::File> file, std::string path, const NtxOptions& opt)
    : file_(std::move(file)),
      path_(std::move(path)),
      name_(plat::program_form(path_)),
      images_path_(dbf::save_images_path(path_)),
      opt_(opt) {}

// A destructor has nobody to tell: the order's commit writes out first and
// answers a failure, and a lock left goes with the file's close.
NtxFile::~NtxFile() {
  if (lock_depth_ > 0) {
    lock_depth_ = 1;
    (void)unlock();
  }
  if (!opt_.shared && !opt_.read_only) (void)flush(false);
  if (opt_.shared) forget_save_images();
  unmap_file();
}

// Only for an index no other program may change (the exclusive share byte
// taken): another writer could shrink the file under the mapping.
void NtxFile::map_file() {
  if (opt_.shared || opt_.share_byte != ShareByte::Exclusive || file_size_ < 2 * kPageSize) return;
  const int fd = file_->handle();
  if (fd < 0) return;
  void* m = ::mmap(nullptr, file_size_, PROT_READ, MAP_SHARED, fd, 0);
  if (m == MAP_FAILED) return;  // reads go through the cache as before
  map_ = static_cast<const uint8_t*>(m);
  map_len_ = file_size_;
  map_checked_.assign((map_len_ / kPageSize + 63) / 64, 0);
}

void NtxFile::unmap_file() {
  if (map_) ::munmap(const_cast<uint8_t*>(map_), map_len_);
  map_ = nullptr;
  map_len_ = 0;
  map_checked_.clear();
}

NtxResult<std::unique_ptr<NtxFile>> NtxFile::open(const std::string& path, const NtxOptions& opt) {
  std::unique_ptr<plat::File> file;
  if (plat::Status os = plat::fs().open(path, opt.read_only ? plat::OpenMode::kRead : plat::OpenMode::kReadWrite, &file); !os)
    return os_error(xb::kGenOpen, xb::pl("Nie można otworzyć zbioru indeksowego ") + plat::program_form(path),
                    os.err());
  std::unique_ptr<NtxFile> f(new NtxFile(std::move(file), path, opt));
  NTX_TRY(f->take_share_byte());
  if (opt.shared) NTX_TRY(ofd_lock(*f->file_, kLockOffset, 1, LockKind::Shared, true, path));
  // A save another station left half done is put right first (the index
  // as its last complete save left it).
  NtxStatus s;
  PageBytes hb;
  for (int tries = 0; s; ++tries) {
    if (!pread_all(*f->file_, hb.data(), kPageSize, 0)) {
      s = damaged(path, xb::pl("zbiór krótszy niż nagłówek"));
    } else if (!has_save_mark(hb.data())) {
      break;
    } else {
      s = tries < kSettleTries ? f->settle_interrupted_save(opt.shared ? Hold::Shared : Hold::None)
                               : interrupted_save(path);
    }
  }
  if (s) s = f->load_header(&hb);
  // The lock is the descriptor's: one whose release fails goes with the
  // file's close (here and in lock and unlock below).
  if (opt.shared) (void)ofd_lock(*f->file_, kLockOffset, 1, LockKind::Unlock, true, path);
  if (!s) return s;
  // Used by nobody else: the before-images of an earlier shared save are
  // of no use any more.
  if (plat::FileInfo info; opt.share_byte == ShareByte::Exclusive && !opt.read_only &&
                            plat::fs().stat(f->images_path_, &info).is_ok())
    (void)plat::fs().remove(f->images_path_);  // unused without a mark; tried again at the next open
  f->map_file();
  return f;
}

NtxResult<std::unique_ptr<NtxFile>> NtxFile::create(const std::string& path, NtxHeader h,
                                                    const NtxOptions& opt) {
  std::unique_ptr<plat::File> file;
  if (plat::Status os = plat::fs().open(path, plat::OpenMode::kTruncate, &file); !os)
    return os_error(xb::kGenCreate, xb::pl("Nie można utworzyć zbioru indeksowego ") + plat::program_form(path),
                    os.err());
  NtxOptions o = opt;
  o.read_only = false;
  std::unique_ptr<NtxFile> f(new NtxFile(std::move(file), path, o));
  NTX_TRY(f->take_share_byte());
  h.root = kPageSize;
  h.free_page = 0;
  PageBytes hb;
  h.encode(hb);
  PageBytes root;
  NtxPage(root.data(), h).init_empty();
  if (!pwrite_all(*f->file_, hb.data(), kPageSize, 0) ||
      !pwrite_all(*f->file_, root.data(), kPageSize, kPageSize))
    return os_error(xb::kGenWrite, xb::pl("Błąd zapisu zbioru indeksowego ") + plat::program_form(path), errno);
  f->unsynced_ = true;
  NTX_TRY(f->load_header());
  return f;
}

NtxStatus NtxFile::take_share_byte() {
  if (opt_.share_byte == ShareByte::None) return NtxStatus::ok();
  NtxStatus s = ofd_lock(
      *file_, uint64_t(dbf::kShareLockOffset), 1,
      opt_.share_byte == ShareByte::Shared ? LockKind::Shared : LockKind::Exclusive, false, path_);
  if (s) return s;
  return NtxStatus::error(xb::kGenOpen, xb::pl("Zbiór indeksowy używany przez inny program: ") + name_, {},
                          plat::kDosSharing);
}

NtxStatus NtxFile::load_header(const PageBytes* read) {
  PageBytes hb;
  if (read)
    hb = *read;
  else if (!pread_all(*file_, hb.data(), kPageSize, 0))
    return damaged(path_, xb::pl("zbiór krótszy niż nagłówek"));
  auto h = NtxHeader::decode(hb, path_);
  if (!h) return h.status();
  if (has_save_mark(hb.data())) return interrupted_save(path_);
  int64_t bytes = 0;
  if (plat::Status os = file_->size(&bytes); !os)
    return os_error(xb::kGenRead, xb::pl("Błąd odczytu zbioru indeksowego ") + name_, os.err());
  uint64_t size = uint64_t(bytes) / kPageSize * kPageSize;
  if (h->root + uint64_t(kPageSize) > size)
    return damaged(path_, xb::pl("korzeń poza zbiorem"));
  if (h->free_page + uint64_t(kPageSize) > size)
    return damaged(path_, xb::pl("lista wolnych stron poza zbiorem"));
  header_ = std::move(*h);
  file_size_ = size;
  cache_.reserve_pages(size_t(size / kPageSize));
  // The comparison is built once: a header read again after another
  // program's change has the same key.
  const uint8_t* weights = opt_.key_type == KeyType::Char ? opt_.weights : nullptr;
  if (cmp_.key_size() != header_.key_size || cmp_.descending() != header_.descending ||
      (cmp_.rank() != nullptr) != (weights != nullptr))
    cmp_ = KeyCompare(header_.key_size, weights, header_.descending);
  return NtxStatus::ok();
}

void NtxFile::set_key_type(KeyType t) {
  opt_.key_type = t;
  cmp_ =
      KeyCompare(header_.key_size, t == KeyType::Char ? opt_.weights : nullptr, header_.descending);
  generation_ = next_generation();
}

NtxStatus NtxFile::write_header() {
  header_.version = uint16_t(header_.version + 1);
  PageBytes hb;
  header_.encode(hb);
  if (!pwrite_all(*file_, hb.data(), kPageSize, 0)) {
    broken_ = os_error(xb::kGenWrite, xb::pl("Błąd zapisu zbioru indeksowego ") + name_, errno);
    return broken_;
  }
  header_dirty_ = false;
  unsynced_ = true;
  return NtxStatus::ok();
}

// Changed pages next to each other in the file go out in one write, the
// runs from the end of the file back, so that the header, with the update
// counter advanced, is written last: alone, or with the pages right after it.
NtxStatus NtxFile::write_changes(const std::vector<uint32_t>& dirty) {
  auto fail = [&] {
    broken_ = os_error(xb::kGenWrite, xb::pl("Błąd zapisu zbioru indeksowego ") + name_, errno);
    return broken_;
  };
  const bool header_with_pages = !dirty.empty() && dirty.front() == kPageSize;
  // One write (the header with the pages right after it) is whole or not
  // there; anything more is marked while it is under way.
  bool one_write = dirty.empty();
  if (header_with_pages) {
    one_write = true;
    for (size_t k = 1; k < dirty.size() && one_write; ++k) one_write = dirty[k - 1] + kPageSize == dirty[k];
  }
  // Keys put into leaves in place and nothing else need neither: each
  // page is whole or not there, and a writer ended before its header leaves
  // a sound tree with some of its keys in it (the other stations, whose
  // pages are of the same update counter, read the ones they lack as they
  // were), as a writer ended before its save leaves one without them.
  if (opt_.shared && !one_write && !inserts_only_) {
    NTX_TRY(write_save_images(dirty, uint16_t(header_.version + 1)));
    NTX_TRY(write_save_mark());
  }
  inserts_only_ = false;
  std::vector<uint8_t>& run = whole_;
  for (size_t j = dirty.size(); j > 0;) {
    size_t i = j - 1;
    while (i > 0 && dirty[i - 1] + kPageSize == dirty[i]) --i;
    const bool lead = i == 0 && header_with_pages;
    const uint32_t from = lead ? 0 : dirty[i];
    const size_t len = size_t(dirty[j - 1] + kPageSize - from);
    if (len == kPageSize) {
      if (!pwrite_all(*file_, cache_.find(dirty[i])->bytes.data(), kPageSize, dirty[i])) return fail();
    } else {
      if (run.size() < len) run.resize(len);
      if (lead) {
        header_.version = uint16_t(header_.version + 1);
        PageBytes hb;
        header_.encode(hb);
        std::memcpy(run.data(), hb.data(), kPageSize);
      }
      for (size_t k = i; k < j; ++k) std::memcpy(run.data() + (dirty[k] - from), cache_.find(dirty[k])->bytes.data(), kPageSize);
      if (!pwrite_all(*file_, run.data(), len, from)) return fail();
      if (lead) header_dirty_ = false;
    }
    for (size_t k = i; k < j; ++k) cache_.find(dirty[k])->dirty = false;
    unsynced_ = true;
    j = i;
  }
  if (!header_with_pages) return write_header();
  return NtxStatus::ok();
}

NtxStatus NtxFile::write_save_mark() {
  header_.version = uint16_t(header_.version + 1);
  PageBytes hb;
  header_.encode(hb);
  std::memcpy(hb.data() + kOffSaveMark, kSaveMark, sizeof kSaveMark);
  if (!pwrite_all(*file_, hb.data(), kPageSize, 0)) {
    broken_ = os_error(xb::kGenWrite, xb::pl("Błąd zapisu zbioru indeksowego ") + name_, errno);
    return broken_;
  }
  unsynced_ = true;
  return NtxStatus::ok();
}

NtxStatus NtxFile::lock(bool write) {
  if (!broken_) return broken_;
  if (write && opt_.read_only)
    return NtxStatus::error(xb::kGenReadonly, xb::pl("Zbiór indeksowy tylko do odczytu ") + name_);
  if (lock_depth_ > 0 && (!write || lock_write_)) {
    ++lock_depth_;
    return NtxStatus::ok();
  }
  if (opt_.shared) {
    NTX_TRY(
        ofd_lock(*file_, kLockOffset, 1, write ? LockKind::Exclusive : LockKind::Shared, true, path_));
    NtxStatus s = refresh_after_lock(write);
    if (!s) {
      if (lock_depth_ == 0) (void)ofd_lock(*file_, kLockOffset, 1, LockKind::Unlock, true, path_);
      return s;
    }
  }
  lock_write_ = lock_write_ || write;
  ++lock_depth_;
  return NtxStatus::ok();
}

NtxStatus NtxFile::unlock() {
  assert(lock_depth_ > 0);
  if (lock_depth_ == 0) return NtxStatus::ok();
  if (--lock_depth_ > 0) return NtxStatus::ok();
  NtxStatus s;
  if (opt_.shared) {
    if (lock_write_) s = flush(false);
    // The save's failure is the answer; a lock still held goes with the close.
    (void)ofd_lock(*file_, kLockOffset, 1, LockKind::Unlock, true, path_);
  }
  lock_write_ = false;
  trim_cache();
  return s;
}

// A small index is read whole: the one read that tells whether another
// program changed the file brings every page with it when it did.
// A save another station left half done is put right first (an upgrade of
// a lock held since before cannot meet one: nobody wrote meanwhile).
NtxStatus NtxFile::refresh_after_lock(bool write) {
  const size_t want = file_size_ <= kWholeRead ? size_t(file_size_) : size_t(kPageSize);
  if (whole_.size() < want) whole_.resize(want);
  size_t got = 0;
  for (int tries = 0;; ++tries) {
    if (plat::Status os = file_->read_at(0, whole_.data(), want, &got); !os)
      return os_error(xb::kGenRead, xb::pl("Błąd odczytu zbioru indeksowego ") + name_, os.err());
    if (got < kPageSize) return damaged(path_, xb::pl("zbiór krótszy niż nagłówek"));
    if (!has_save_mark(whole_.data())) break;
    if (lock_depth_ > 0 || tries == kSettleTries) return interrupted_save(path_);
    NTX_TRY(settle_interrupted_save(write ? Hold::Exclusive : Hold::Shared));
  }
  uint16_t version = get16(whole_.data() + kOffVersion);
  uint32_t root = get32(whole_.data() + kOffRoot);
  if (version == header_.version && root == header_.root) return NtxStatus::ok();
  drop_cache();
  PageBytes hb;
  std::memcpy(hb.data(), whole_.data(), kPageSize);
  NTX_TRY(load_header(&hb));
  for (uint64_t off = kPageSize; off + kPageSize <= std::min<uint64_t>(got, file_size_); off += kPageSize) {
    uint8_t* p = cache_[uint32_t(off)].bytes.data();
    std::memcpy(p, whole_.data() + off, kPageSize);
    // A damaged page is left to the read that needs it, which reports it.
    if (!view(p).check(uint32_t(off), file_size_, path_)) cache_.erase(uint32_t(off));
  }
  return NtxStatus::ok();
}

void NtxFile::drop_cache() {
  cache_.clear();
  std::fill(map_checked_.begin(), map_checked_.end(), 0);
  generation_ = next_generation();
}

// Leaves go first, half of the cache at a time, so that the upper levels
// every descent passes through stay (a seek then reads one leaf at most);
// inner pages go only when they alone fill the cache.
void NtxFile::trim_cache() {
  if (cache_.size() <= opt_.cache_pages || lock_depth_ > 0) return;
  if (!opt_.shared && !opt_.read_only && !flush(false)) return;
  for (bool inner : {false, true}) {
    cache_.for_each([&](uint32_t off, Cached& c) {
      if (cache_.size() > opt_.cache_pages / 2 && !c.dirty && (inner || view(c.bytes.data()).is_leaf()))
        cache_.erase(off);
    });
  }
}

NtxStatus NtxFile::flush(bool sync) {
  if (!broken_) return broken_;
  std::vector<uint32_t> dirty;
  if (any_dirty_) {
    cache_.for_each([&](uint32_t off, const Cached& c) {
      if (c.dirty) dirty.push_back(off);
    });
  }
  std::sort(dirty.begin(), dirty.end());
  if (!dirty.empty() || header_dirty_) NTX_TRY(write_changes(dirty));
  any_dirty_ = false;
  // An index that was only read (or is already on the disk) is not synced:
  // a sync costs a disk flush, and a shared index is committed by every
  // station that closes it.
  return sync ? this->sync() : NtxStatus::ok();
}

NtxStatus NtxFile::sync() {
  if (!broken_) return broken_;
  if (!unsynced_) return NtxStatus::ok();
  if (!full_io::sync(*file_)) {
    broken_ = os_error(xb::kGenWrite, xb::pl("Błąd zapisu zbioru indeksowego ") + name_, errno);
    return broken_;
  }
  unsynced_ = false;
  return NtxStatus::ok();
}

NtxResult<const uint8_t*> NtxFile::mapped_page(uint32_t offset) {
  const size_t i = offset / kPageSize;
  const uint8_t* m = map_ + offset;
  if (!(map_checked_[i / 64] >> (i % 64) & 1)) {
    NTX_TRY(view(const_cast<uint8_t*>(m)).check(offset, file_size_, path_));
    map_checked_[i / 64] |= uint64_t(1) << (i % 64);
  }
  return m;
}

NtxResult<const uint8_t*> NtxFile::page(uint32_t offset) {
  if (map_ && !any_dirty_ && offset >= kPageSize && offset % kPageSize == 0 &&
      offset + size_t(kPageSize) <= map_len_ && offset + uint64_t(kPageSize) <= file_size_) {
    // Every cached page is on the disk as cached: the mapping is as good.
    return mapped_page(offset);
  }
  if (const Cached* c = cache_.find(offset)) return static_cast<const uint8_t*>(c->bytes.data());
  if (offset < kPageSize || offset % kPageSize != 0 || offset + uint64_t(kPageSize) > file_size_)
    return damaged(path_, xb::pl("strona poza zbiorem ") + std::to_string(offset));
  if (map_ && offset + size_t(kPageSize) <= map_len_) {
    // A page not changed here while others are unwritten: in place too.
    return mapped_page(offset);
  }
  // Seeks all over an index that fits the cache read each run once, not
  // each of its pages: a fresh open (or a cache dropped after another
  // station's change) is filled in a sixteenth of the reads.  The run is
  // read under the same lock and header as the page asked for; pages held
  // already (changed ones among them) stay as they are, and a damaged page
  // other than the one asked for is left to the read that needs it.
  uint64_t from = offset, to = uint64_t(offset) + kPageSize;
  if (!map_ && file_size_ / kPageSize <= opt_.cache_pages) {
    from = std::max<uint64_t>(offset / kRunRead * kRunRead, kPageSize);
    to = std::min<uint64_t>(offset / kRunRead * kRunRead + kRunRead, file_size_);
  }
  if (whole_.size() < to - from) whole_.resize(to - from);
  size_t got = 0;
  plat::Status os = file_->read_at(int64_t(from), whole_.data(), size_t(to - from), &got);
  if (!os || from + got < uint64_t(offset) + kPageSize)
    return os_error(xb::kGenRead, xb::pl("Błąd odczytu zbioru indeksowego ") + name_, os ? 0 : os.err());
  const uint8_t* asked = nullptr;
  for (uint64_t off = from; off + kPageSize <= from + got; off += kPageSize) {
    auto [c, made] = cache_.emplace(uint32_t(off));
    if (made) {
      std::memcpy(c->bytes.data(), whole_.data() + (off - from), kPageSize);
      if (NtxStatus s = view(c->bytes.data()).check(uint32_t(off), file_size_, path_); !s) {
        cache_.erase(uint32_t(off));
        if (off == offset) return s;
        continue;
      }
    }
    if (off == offset) asked = c->bytes.data();
  }
  return asked;
}

NtxResult<uint8_t*> NtxFile::page_mut(uint32_t offset) {
  auto p = page(offset);
  if (!p) return p.status();
  Cached* found = cache_.find(offset);
  if (!found) {  // a mapped leaf: changed in the cache
    found = &cache_[offset];
    std::memcpy(found->bytes.data(), *p, kPageSize);
  }
  forget_checked(offset);
  Cached& c = *found;
  c.dirty = true;
  any_dirty_ = true;
  inserts_only_ = false;  // the in-place insert puts it back
  return c.bytes.data();
}

NtxResult<uint32_t> NtxFile::alloc_page() {
  uint32_t off = header_.free_page;
  if (off != 0) {
    if (off < kPageSize || off + uint64_t(kPageSize) > file_size_)
      return damaged(path_, xb::pl("lista wolnych stron poza zbiorem"));
    PageBytes raw;
    if (const Cached* c = cache_.find(off)) {
      raw = c->bytes;
    } else if (!pread_all(*file_, raw.data(), kPageSize, off)) {
      return os_error(xb::kGenRead, xb::pl("Błąd odczytu zbioru indeksowego ") + name_, errno);
    }
    // A freed page is emptied (count 0) before it joins the list: a page
    // with keys is a live one, and reusing it would overwrite them.
    if (view(raw.data()).count() != 0)
      return damaged(path_, xb::pl("strona z kluczami na liście wolnych stron"));
    uint16_t slot = get16(raw.data() + 2);
    uint32_t next = slot + 4u <= kPageSize ? get32(raw.data() + slot) : 1;
    if (next % kPageSize != 0 || next + uint64_t(kPageSize) > file_size_ || next == off)
      return damaged(path_, xb::pl("błędny wskaźnik na liście wolnych stron"));
    header_.free_page = next;
  } else {
    if (file_size_ + kPageSize > 0xFFFFFFFFull)
      return NtxStatus::error(xb::kGenWrite, xb::pl("Zbiór indeksowy przekracza 4 GB: ") + name_);
    off = uint32_t(file_size_);
    file_size_ += kPageSize;
  }
  header_dirty_ = true;
  forget_checked(off);
  Cached& c = cache_[off];
  view(c.bytes.data()).init_empty();
  c.dirty = true;
  any_dirty_ = true;
  inserts_only_ = false;
  return off;
}

NtxStatus NtxFile::free_page(uint32_t offset) {
  auto p = page_mut(offset);
  if (!p) return p.status();
  NtxPage v = view(*p);
  v.init_empty();
  v.set_child(0, header_.free_page);
  header_.free_page = offset;
  header_dirty_ = true;
  return NtxStatus::ok();
}

NtxResult<NtxFile::Node> NtxFile::read_node(uint32_t offset) {
  auto p = page(offset);
  if (!p) return p.status();
  NtxPage v = view(const_cast<uint8_t*>(*p));
  Node n;
  int count = v.count();
  n.items.reserve(count + 1);
  for (int i = 0; i < count; ++i)
    n.items.push_back({v.child(i), v.recno(i),
                       std::string(reinterpret_cast<const char*>(v.key(i)), header_.key_size)});
  n.right = v.child(count);
  return n;
}

NtxStatus NtxFile::write_node(uint32_t offset, const Node& n) {
  // Only a damaged tree (pages fuller than its header allows) gets here.
  if (n.items.size() > header_.max_items)
    return damaged(path_, xb::pl("liczba kluczy przekracza pojemność strony ") + std::to_string(offset));
  auto p = page_mut(offset);
  if (!p) return p.status();
  NtxPage v = view(*p);
  v.init_empty();
  for (size_t i = 0; i < n.items.size(); ++i)
    v.set_item(int(i), n.items[i].child, n.items[i].recno,
               reinterpret_cast<const uint8_t*>(n.items[i].key.data()));
  v.set_child(int(n.items.size()), n.right);
  v.set_count(uint16_t(n.items.size()));
  return NtxStatus::ok();
}

NtxStatus NtxFile::loop_error() {
  return damaged(path_, xb::pl("pętla stron lub zbyt głębokie drzewo"));
}

// --- cursor movement -------------------------------------------------------

NtxStatus NtxFile::descend_left(NtxCursor& c, uint32_t off) {
  for (;;) {
    if (c.path.size() >= size_t(kMaxDepth)) return loop_error();
    auto p = page(off);
    if (!p) return p.status();
    NtxPage v = view(const_cast<uint8_t*>(*p));
    c.path.push_back({off, 0});
    if (v.is_leaf()) return NtxStatus::ok();
    off = v.child(0);
  }
}

NtxStatus NtxFile::descend_right(NtxCursor& c, uint32_t off) {
  for (;;) {
    if (c.path.size() >= size_t(kMaxDepth)) return loop_error();
    auto p = page(off);
    if (!p) return p.status();
    NtxPage v = view(const_cast<uint8_t*>(*p));
    int n = v.count();
    if (v.is_leaf()) {
      c.path.push_back({off, n - 1});
      return NtxStatus::ok();
    }
    c.path.push_back({off, n});
    off = v.child(n);
  }
}

NtxStatus NtxFile::settle_forward(NtxCursor& c) {
  while (!c.path.empty()) {
    auto p = page(c.path.back().page);
    if (!p) return p.status();
    if (c.path.back().index < get16(*p)) return fill_from(c, view(const_cast<uint8_t*>(*p)));
    c.path.pop_back();
  }
  c.valid = false;
  c.generation = generation_;
  return NtxStatus::ok();
}

NtxStatus NtxFile::settle_backward(NtxCursor& c) {
  while (!c.path.empty()) {
    if (c.path.back().index >= 0) return fill(c);
    c.path.pop_back();
    if (!c.path.empty()) c.path.back().index -= 1;
  }
  c.valid = false;
  c.generation = generation_;
  return NtxStatus::ok();
}

NtxStatus NtxFile::fill(NtxCursor& c) {
  auto p = page(c.path.back().page);
  if (!p) return p.status();
  return fill_from(c, view(const_cast<uint8_t*>(*p)));
}

NtxStatus NtxFile::fill_from(NtxCursor& c, const NtxPage& v) {
  int i = c.path.back().index;
  c.recno = v.recno(i);
  c.key.assign(reinterpret_cast<const char*>(v.key(i)), header_.key_size);
  c.valid = true;
  c.generation = generation_;
  return NtxStatus::ok();
}

NtxStatus NtxFile::first(NtxCursor& c) {
  c.valid = false;
  if (!broken_) return broken_;
  trim_cache();
  c.path.clear();
  NTX_TRY(descend_left(c, header_.root));
  return settle_forward(c);
}

NtxStatus NtxFile::last(NtxCursor& c) {
  c.valid = false;
  if (!broken_) return broken_;
  trim_cache();
  c.path.clear();
  NTX_TRY(descend_right(c, header_.root));
  return settle_backward(c);
}

// A movement that fails leaves the cursor off every entry: its path may
// stop halfway down the tree, and a further step must not follow it.
NtxStatus NtxFile::next(NtxCursor& c) {
  NtxStatus s = step_forward(c);
  if (!s) c.valid = false;
  return s;
}

NtxStatus NtxFile::prev(NtxCursor& c) {
  NtxStatus s = step_backward(c);
  if (!s) c.valid = false;
  return s;
}

NtxStatus NtxFile::step_forward(NtxCursor& c) {
  if (!c.valid) return NtxStatus::ok();
  if (c.generation != generation_) {
    std::string key = c.key;
    uint32_t recno = c.recno;
    NTX_TRY(find(c, reinterpret_cast<const uint8_t*>(key.data()), recno));
    if (!c.valid) {  // our entry is gone: the next one is the first key after it
      return seek(c, reinterpret_cast<const uint8_t*>(key.data()), key.size(), true);
    }
  }
  if (c.path.empty()) return loop_error();
  auto p = page(c.path.back().page);
  if (!p) return p.status();
  NtxPage v = view(const_cast<uint8_t*>(*p));
  int i = c.path.back().index;
  if (i < 0 || i >= v.count()) return damaged(path_, xb::pl("błędna ścieżka w drzewie"));
  c.path.back().index = i + 1;
  if (v.is_leaf() && i + 1 < v.count()) return fill_from(c, v);  // the usual step: the next item of a leaf
  if (!v.is_leaf()) NTX_TRY(descend_left(c, v.child(i + 1)));
  return settle_forward(c);
}

NtxStatus NtxFile::step_backward(NtxCursor& c) {
  if (!c.valid) return NtxStatus::ok();
  if (c.generation != generation_) {
    std::string key = c.key;
    uint32_t recno = c.recno;
    NTX_TRY(find(c, reinterpret_cast<const uint8_t*>(key.data()), recno));
    if (!c.valid) {
      NTX_TRY(seek(c, reinterpret_cast<const uint8_t*>(key.data()), key.size(), false));
      if (!c.valid) return last(c);
    }
  }
  if (c.path.empty()) return loop_error();
  auto p = page(c.path.back().page);
  if (!p) return p.status();
  NtxPage v = view(const_cast<uint8_t*>(*p));
  int i = c.path.back().index;
  if (i < 0 || i >= v.count()) return damaged(path_, xb::pl("błędna ścieżka w drzewie"));
  if (v.is_leaf()) {
    c.path.back().index = i - 1;
    if (i > 0) return fill_from(c, v);  // the usual step: the item before in the same leaf
  } else {
    NTX_TRY(descend_right(c, v.child(i)));
  }
  return settle_backward(c);
}

NtxStatus NtxFile::seek(NtxCursor& c, const uint8_t* key, size_t len, bool after) {
  c.valid = false;
  if (!broken_) return broken_;
  trim_cache();
  NTX_TRY(descend_to(c, key, std::min(len, size_t(header_.key_size)), after));
  return settle_forward(c);
}

// One descent for every search: on each page the first item for which
// `stop(page, i)` holds (items before it fail the test, items from it on
// pass), and down the child left of it.  The test is a template argument,
// so each search has the loop inlined with its own comparison.
template <class Stop>
NtxStatus NtxFile::descend(NtxCursor& c, Stop stop) {
  c.path.clear();
  uint32_t off = header_.root;
  for (;;) {
    if (c.path.size() >= size_t(kMaxDepth)) return loop_error();
    auto p = page(off);
    if (!p) return p.status();
    // The search below reads a few items that depend on each other: the
    // whole page asked for at once costs one wait for memory, not several.
    for (size_t at = 0; at < kPageSize; at += 64) __builtin_prefetch(*p + at);
    NtxPage v = view(const_cast<uint8_t*>(*p));
    int lo = 0, hi = v.count();
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (stop(v, mid)) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    c.path.push_back({off, lo});
    if (v.is_leaf()) return NtxStatus::ok();
    off = v.child(lo);
  }
}

NtxStatus NtxFile::descend_to(NtxCursor& c, const uint8_t* key, size_t len, bool after) {
  if (after) return descend(c, [&](const NtxPage& v, int i) { return cmp_.compare_n(v.key(i), key, len) > 0; });
  return descend(c, [&](const NtxPage& v, int i) { return cmp_.compare_n(v.key(i), key, len) >= 0; });
}

NtxStatus NtxFile::descend_pair(NtxCursor& c, const uint8_t* key, uint32_t recno) {
  return descend(c, [&](const NtxPage& v, int i) {
    const int r = cmp_.compare(v.key(i), key);
    return r > 0 || (r == 0 && v.recno(i) >= recno);
  });
}

NtxStatus NtxFile::find(NtxCursor& c, const uint8_t* key, uint32_t recno) {
  c.valid = false;
  if (!broken_) return broken_;
  trim_cache();
  NTX_TRY(descend_pair(c, key, recno));
  NTX_TRY(settle_forward(c));
  if (c.valid && c.recno == recno && cmp_.compare(reinterpret_cast<const uint8_t*>(c.key.data()), key) == 0)
    return NtxStatus::ok();
  // Not where record order puts it: equal keys another program kept in the
  // order they came are walked.
  NTX_TRY(seek(c, key, header_.key_size, false));
  while (c.valid && cmp_.compare(reinterpret_cast<const uint8_t*>(c.key.data()), key) == 0) {
    if (c.recno == recno) return NtxStatus::ok();
    NTX_TRY(next(c));
  }
  c.valid = false;
  return NtxStatus::ok();
}

}  // namespace ntx
