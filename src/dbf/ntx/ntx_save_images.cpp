// Before-images of a shared save (NtxFile, see ntx_file.h "Interrupted
// saves"): written before the save's mark, put back by whoever takes the
// index lock and finds the mark of a writer that is gone.
//
// The file (`NAME.$$B`, dbf::save_images_path) is ours alone; the family's
// other programs never see it.  Layout, little-endian:
//   0  8  "ZVNTXBI2" ("ZVNTXBI1": an earlier build's, read as well)
//   8  4  size of the index file before the save (whole pages)
//  12  2  update counter of the marked header the save writes
//  14  2  0
//  16  4  n, pages kept (the header first, then tree pages, ascending)
//  20  4  0
//  24  8  CRC-32 (zlib's; the upper 4 bytes 0) of bytes 0..23 and of
//         everything after byte 31 ("ZVNTXBI1": FNV-1a, 64 bits)
//  32     n offsets (4 bytes each), then the n pages as they were
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <zlib.h>

#include "dbf/ntx/internal/full_io.h"
#include "dbf/ntx/ntx_file.h"
#include "dbf/ntx/ntx_lock.h"
#include "platform/paths.h"
#include "xbase/cp852.h"

namespace ntx {

namespace {

constexpr char kMagic[8] = {'Z', 'V', 'N', 'T', 'X', 'B', 'I', '2'};
// The same layout under a byte-by-byte checksum that cost half the
// instructions of a shared append: still put back when found.
constexpr char kMagicFnv[8] = {'Z', 'V', 'N', 'T', 'X', 'B', 'I', '1'};
constexpr size_t kHead = 32;
constexpr size_t kOffChecksum = 24;
// More pages than one save of the deepest tree can change is a damaged file.
constexpr uint32_t kMaxImages = 1u << 20;

uint64_t checksum_fnv(const uint8_t* p, size_t n) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) {
    if (i == kOffChecksum) i += 8;
    if (i >= n) break;
    h = (h ^ p[i]) * 0x100000001b3ull;
  }
  return h;
}

uint64_t checksum(const uint8_t* p, size_t n) {
  uLong c = crc32_z(0L, Z_NULL, 0);
  c = crc32_z(c, p, std::min(n, kOffChecksum));
  if (n > kHead) c = crc32_z(c, p + kHead, n - kHead);
  return uint64_t(c);
}

// The images' own checksum, by the mark at their start (0: not images).
uint64_t checksum_of(const uint8_t* p, size_t n) {
  if (std::memcmp(p, kMagic, sizeof kMagic) == 0) return checksum(p, n);
  if (std::memcmp(p, kMagicFnv, sizeof kMagicFnv) == 0) return checksum_fnv(p, n);
  return 0;
}

void put64(uint8_t* p, uint64_t v) {
  put32(p, uint32_t(v));
  put32(p + 4, uint32_t(v >> 32));
}

uint64_t get64(const uint8_t* p) { return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32; }

}  // namespace

// The pages of `dirty` that exist in the file, and the header, read as they
// are on the disk (what the other stations compare and read), go to the
// images file in one write before the save's mark.
NtxStatus NtxFile::write_save_images(const std::vector<uint32_t>& dirty, uint16_t mark_version) {
  auto fail = [&](int err) {
    broken_ = NtxStatus::os_error(xb::kGenWrite, err, xb::pl("Błąd zapisu zbioru indeksowego ") + name_);
    return broken_;
  };
  int64_t bytes = 0;
  if (plat::Status os = file_->size(&bytes); !os) return fail(os.err());
  const uint64_t old_size = uint64_t(bytes) / kPageSize * kPageSize;
  std::vector<uint32_t> offsets{0};
  for (uint32_t off : dirty)
    if (off + uint64_t(kPageSize) <= old_size) offsets.push_back(off);
  const size_t n = offsets.size();
  std::vector<uint8_t>& b = images_;
  // Every byte is written below (the pages by their reads): no clearing.
  b.resize(kHead + 4 * n + n * kPageSize);
  std::memset(b.data(), 0, kHead);
  std::memcpy(b.data(), kMagic, sizeof kMagic);
  put32(b.data() + 8, uint32_t(old_size));
  put16(b.data() + 12, mark_version);
  put32(b.data() + 16, uint32_t(n));
  uint8_t* pages = b.data() + kHead + 4 * n;
  for (size_t j = 0; j < n;) {
    size_t i = j;
    while (j + 1 < n && offsets[j] + kPageSize == offsets[j + 1]) ++j;
    ++j;  // offsets[i..j) lie next to each other in the file: one read
    if (!full_io::pread_all(*file_, pages + i * kPageSize, (j - i) * kPageSize, offsets[i]))
      return fail(errno ? errno : EIO);
  }
  for (size_t k = 0; k < n; ++k) put32(b.data() + kHead + 4 * k, offsets[k]);
  put64(b.data() + kOffChecksum, checksum(b.data(), b.size()));
  std::unique_ptr<plat::File> f;
  if (plat::Status os = plat::fs().open(images_path_, plat::OpenMode::kCreate, &f); !os) return fail(os.err());
  if (!page_write(*f, b.data(), b.size(), 0)) return fail(errno);
  wrote_images_ = true;
  return NtxStatus::ok();
}

// Under the exclusive index lock on `f` (a handle of this index that may
// write): a header still marked gets the kept pages back, the pages the
// save added cut off and the header of the last complete save written last,
// so that a recovery ended midway is made again by the next one.  Images
// that are missing, torn or of another save leave the mark: the index is
// reported damaged, never read.
NtxStatus NtxFile::put_back_save(plat::File& f) {
  auto damage = [&] {
    return damaged(path_, xb::pl("zapis przerwany na innym stanowisku (indeks do odbudowania)"));
  };
  PageBytes hb;
  if (!full_io::pread_all(f, hb.data(), kPageSize, 0)) return damaged(path_, xb::pl("zbiór krótszy niż nagłówek"));
  if (!has_save_mark(hb.data())) return NtxStatus::ok();  // put back by another station meanwhile
  std::unique_ptr<plat::File> in;
  int64_t bytes = 0;
  if (!plat::fs().open(images_path_, plat::OpenMode::kRead, &in) || !in->size(&bytes) || bytes < int64_t(kHead))
    return damage();
  uint8_t head[kHead];
  if (!full_io::pread_all(*in, head, kHead, 0) ||
      (std::memcmp(head, kMagic, sizeof kMagic) != 0 && std::memcmp(head, kMagicFnv, sizeof kMagicFnv) != 0))
    return damage();
  const uint64_t old_size = get32(head + 8);
  const uint32_t n = get32(head + 16);
  if (n == 0 || n > kMaxImages || get16(head + 12) != get16(hb.data() + kOffVersion) ||
      old_size % kPageSize != 0 || old_size < 2 * kPageSize || uint64_t(bytes) < kHead + uint64_t(n) * (4 + kPageSize))
    return damage();
  std::vector<uint8_t> b(kHead + size_t(n) * (4 + kPageSize));
  if (!full_io::pread_all(*in, b.data(), b.size(), 0) || get64(b.data() + kOffChecksum) != checksum_of(b.data(), b.size()))
    return damage();
  const uint8_t* pages = b.data() + kHead + 4 * size_t(n);
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t off = get32(b.data() + kHead + 4 * k);
    if ((k == 0) != (off == 0) || off % kPageSize != 0 || off + uint64_t(kPageSize) > old_size ||
        (k > 0 && off <= get32(b.data() + kHead + 4 * (k - 1))))
      return damage();
  }
  PageBytes old_header;
  std::memcpy(old_header.data(), pages, kPageSize);
  if (!NtxHeader::decode(old_header, path_) || has_save_mark(old_header.data())) return damage();
  auto write_error = [&](int err) {
    return NtxStatus::os_error(xb::kGenWrite, err, xb::pl("Błąd zapisu zbioru indeksowego ") + name_);
  };
  for (uint32_t k = 1; k < n; ++k)
    if (!page_write(f, pages + size_t(k) * kPageSize, kPageSize, get32(b.data() + kHead + 4 * k)))
      return write_error(errno);
  if (!f.size(&bytes)) return write_error(EIO);
  if (uint64_t(bytes) > old_size) {
    if (plat::Status os = f.truncate(int64_t(old_size)); !os) return write_error(os.err());
  }
  if (!page_write(f, pages, kPageSize, 0)) return write_error(errno);
  unsynced_ = true;
  (void)plat::fs().remove(images_path_);  // used up; the next save makes its own
  return NtxStatus::ok();
}

// Found the mark holding the index lock as `held` (the outermost hold):
// the before-images are put back under the exclusive lock, which a reader
// takes after letting its shared one go (two readers turning theirs into
// exclusive ones would wait for each other), and the lock goes back to what
// it was.  A handle opened read only puts them back through a handle of its
// own that may write.
NtxStatus NtxFile::settle_interrupted_save(Hold held) {
  std::unique_ptr<plat::File> rw;
  plat::File* w = file_.get();
  if (opt_.read_only) {
    if (!plat::fs().open(path_, plat::OpenMode::kReadWrite, &rw))
      return damaged(path_, xb::pl("zapis przerwany na innym stanowisku (indeks do odbudowania)"));
    w = rw.get();
  }
  if (held == Hold::Shared) (void)ofd_lock(*file_, kLockOffset, 1, LockKind::Unlock, true, path_);
  NtxStatus s;
  if (held != Hold::Exclusive || rw) s = ofd_lock(*w, kLockOffset, 1, LockKind::Exclusive, true, path_);
  if (s) s = put_back_save(*w);
  // An unlock that fails is released with the handle's close all the same.
  if (rw) (void)ofd_lock(*rw, kLockOffset, 1, LockKind::Unlock, true, path_);
  NtxStatus back;
  if (held == Hold::Shared) {
    back = ofd_lock(*file_, kLockOffset, 1, LockKind::Shared, true, path_);  // from exclusive: at once
  } else if (held == Hold::None && !rw) {
    // Released with the index's close if this fails.
    (void)ofd_lock(*file_, kLockOffset, 1, LockKind::Unlock, true, path_);
  }
  return s ? back : s;
}

// The images file is no longer needed once no save is under way: a station
// that wrote it removes it when it closes the index (under the exclusive
// lock, taken only if free, and with no mark in the header), and an
// exclusive open removes one left behind.  A save makes it anew.
void NtxFile::forget_save_images() {
  if (!wrote_images_) return;
  if (!ofd_lock(*file_, kLockOffset, 1, LockKind::Exclusive, false, path_)) return;
  PageBytes hb;
  if (full_io::pread_all(*file_, hb.data(), kPageSize, 0) && !has_save_mark(hb.data()))
    (void)plat::fs().remove(images_path_);  // one left behind is removed by the next exclusive open
  (void)ofd_lock(*file_, kLockOffset, 1, LockKind::Unlock, true, path_);
}

}  // namespace ntx
