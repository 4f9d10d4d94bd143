/*
 * Rewrites a finished .xlsx so each sheet's number cells hold the shortest text that reads back as
 * the same double, and copies every other entry unchanged. minizip reads the workbook and writes a
 * scratch copy in the same folder through file functions built on plat::fs(). copy_entry moves one
 * entry at a time. Sheet entries go through SheetNumberRewriter, which works on pieces of any
 * size. The scratch file is renamed over the workbook only when every entry copied and both
 * archives closed cleanly.
 */
#include "reports/xlsx_numbers.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/file.h"
#include "platform/paths.h"

namespace rpt {
namespace {

// rewritten_prefix looks for these markers. What lies between an opening and a closing marker is
// treated as a number.
constexpr std::string_view kValueOpen = "<v>", kValueClose = "</v>";

// The shortest text of `text`'s double, or `text` itself when it is not a
// whole number text.
void put_shortest_number(std::string& out, std::string_view text) {
  double d = 0;
  // Only a parse that uses up the whole text counts. Text such as "12abc" or an empty value fails
  // this test and is written back unchanged.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
  char buf[64];
  if (ec == std::errc() && end == text.data() + text.size()) {
    // std::to_chars without a format gives the shortest text that round-trips, so "2.50" becomes
    // "2.5". 64 bytes is enough room for any double.
    if (const auto r = std::to_chars(buf, buf + sizeof buf, d); r.ec == std::errc()) {
      out.append(buf, r.ptr);
      return;
    }
  }
  out.append(text);
}

// --- minizip's file functions over plat::fs() ------------------------------------

struct ZipStream {
  // Each minizip stream is one of these, with its own position. read_at and write_at take that
  // position explicitly, so seek and tell never touch the file itself.
  std::unique_ptr<plat::File> file;
  int64_t pos = 0;
  int err = 0;
};

// Keeps the first failure's number in the stream and in `opaque`.
void failed(voidpf opaque, ZipStream* s, const plat::Status& st) {
  // A failed Status with no error number is recorded as EIO, so later code can use a non-zero
  // value to mean a failure happened.
  s->err = st.err() ? st.err() : EIO;
  int& first = *static_cast<int*>(opaque);
  if (first == 0) first = s->err;
}

voidpf zip_open(voidpf opaque, const void* name, int mode) {
  plat::OpenMode how = plat::OpenMode::kRead;
  // Read-only opens keep kRead. A create request truncates the file, and any other write mode
  // opens it read-write.
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
    how = (mode & ZLIB_FILEFUNC_MODE_CREATE) ? plat::OpenMode::kTruncate : plat::OpenMode::kReadWrite;
  auto s = std::make_unique<ZipStream>();
  if (plat::Status st = plat::fs().open(static_cast<const char*>(name), how, &s->file); !st.is_ok()) {
    failed(opaque, s.get(), st);
    return nullptr;
  }
  return s.release();
}

uLong zip_read(voidpf opaque, voidpf stream, void* buf, uLong size) {
  auto* s = static_cast<ZipStream*>(stream);
  size_t got = 0;
  if (plat::Status st = s->file->read_at(s->pos, buf, size, &got); !st.is_ok()) {
    failed(opaque, s, st);
    return 0;
  }
  // A short read near the end of the file moves the position only by the bytes actually read, and
  // that count goes back to minizip.
  s->pos += int64_t(got);
  return uLong(got);
}

uLong zip_write(voidpf opaque, voidpf stream, const void* buf, uLong size) {
  auto* s = static_cast<ZipStream*>(stream);
  if (plat::Status st = s->file->write_at(s->pos, buf, size); !st.is_ok()) {
    failed(opaque, s, st);
    return 0;
  }
  s->pos += int64_t(size);
  return size;
}

ZPOS64_T zip_tell(voidpf, voidpf stream) { return ZPOS64_T(static_cast<ZipStream*>(stream)->pos); }

long zip_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<ZipStream*>(stream);
  int64_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
    base = s->pos;
  } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
    // SEEK_END takes the current file size as its base. For SEEK_SET the base stays 0, so the
    // offset becomes the absolute position.
    if (!s->file->size(&base).is_ok()) return -1;
  }
  s->pos = base + int64_t(offset);
  return 0;
}

int zip_close(voidpf, voidpf stream) {
  delete static_cast<ZipStream*>(stream);
  return 0;
}

int zip_error(voidpf, voidpf stream) { return static_cast<ZipStream*>(stream)->err; }

// Every stream opened with this table reports to the same int. exact_sheet_numbers passes its
// local first_error, so the first failure of any stream is the one that is reported.
zlib_filefunc64_def file_functions(int* first_error) {
  zlib_filefunc64_def f{};
  f.opaque = first_error;
  f.zopen64_file = zip_open;
  f.zread_file = zip_read;
  f.zwrite_file = zip_write;
  f.ztell64_file = zip_tell;
  f.zseek64_file = zip_seek;
  f.zclose_file = zip_close;
  f.zerror_file = zip_error;
  return f;
}

bool is_sheet_part(std::string_view name) {
  return name.starts_with("xl/worksheets/sheet") && name.ends_with(".xml");
}

// Copies the current entry of `in` into `out`: a sheet decompressed,
// rewritten and compressed again, anything else as its compressed bytes.
bool copy_entry(unzFile in, zipFile out, std::vector<char>& buf) {
  unz_file_info64 info{};
  char name[1024];
  if (unzGetCurrentFileInfo64(in, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  const bool sheet = is_sheet_part(name);
  int method = 0, level = 0;
  // Any entry other than a sheet is opened raw (last argument 1). Its compressed bytes are copied
  // as they are, with the same method and level.
  if (unzOpenCurrentFile2(in, &method, &level, sheet ? 0 : 1) != UNZ_OK) return false;
  zip_fileinfo zi{};
  zi.dosDate = info.dosDate;
  zi.internal_fa = info.internal_fa;
  zi.external_fa = info.external_fa;
  // Entries of 4 GiB or more need zip64 headers in the new archive.
  const int zip64 = info.uncompressed_size >= 0xffffffffu ? 1 : 0;
  bool ok = zipOpenNewFileInZip2_64(out, name, &zi, nullptr, 0, nullptr, 0, nullptr, sheet ? Z_DEFLATED : method,
                                    sheet ? Z_DEFAULT_COMPRESSION : level, sheet ? 0 : 1, zip64) == ZIP_OK;
  SheetNumberRewriter numbers;
  auto write = [&](std::string_view b) {
    if (ok && !b.empty()) ok = zipWriteInFileInZip(out, b.data(), unsigned(b.size())) == ZIP_OK;
  };
  int n = 0;
  while (ok && (n = unzReadCurrentFile(in, buf.data(), unsigned(buf.size()))) > 0) {
    if (sheet)
      numbers.feed(std::string_view(buf.data(), size_t(n)), write);
    else
      write(std::string_view(buf.data(), size_t(n)));
  }
  if (n < 0) ok = false;
  if (sheet) numbers.finish(write);
  // The close of a copied entry checks its checksum.
  if (unzCloseCurrentFile(in) != UNZ_OK) ok = false;
  // A raw entry gets its original size and CRC back from the source's info. A sheet is closed
  // normally, so minizip computes these for the rewritten bytes.
  const int closed = sheet ? zipCloseFileInZip(out) : zipCloseFileInZipRaw64(out, info.uncompressed_size, info.crc);
  return ok && closed == ZIP_OK;
}

}  // namespace

// Example: if pending_ is "<c><v>2.50</v" the scan finds no "</v>", so done_ gets "<c>" and
// pending_ keeps "<v>2.50</v" until the next feed supplies the rest.
const std::string& SheetNumberRewriter::rewritten_prefix() {
  done_.clear();
  size_t from = 0;
  for (;;) {
    const size_t open = pending_.find(kValueOpen, from);
    if (open == std::string::npos) {
      // Keep a tail that may be the start of "<v>".
      const size_t keep = std::min(pending_.size() - from, kValueOpen.size() - 1);
      done_.append(pending_, from, pending_.size() - from - keep);
      from = pending_.size() - keep;
      break;
    }
    const size_t value = open + kValueOpen.size();
    const size_t close = pending_.find(kValueClose, value);
    if (close == std::string::npos) {
      done_.append(pending_, from, open - from);
      from = open;
      break;
    }
    done_.append(pending_, from, value - from);
    put_shortest_number(done_, std::string_view(pending_).substr(value, close - value));
    // The scan restarts at "</v>". That text contains no "<v>", so it is copied on the next pass
    // as ordinary text.
    from = close;
  }
  pending_.erase(0, from);
  return done_;
}

plat::Status exact_sheet_numbers(const std::string& path) {
  int first_error = 0;
  zlib_filefunc64_def functions = file_functions(&first_error);
  const std::string folder(plat::dir_part(path));
  std::string target;
  {
    std::unique_ptr<plat::File> scratch;
    if (plat::Status s = plat::fs().scratch(folder.empty() ? "." : folder, "xlsx", ".tmp", &scratch); !s.is_ok())
      return s;
    target = scratch->path();
  }
  unzFile in = unzOpen2_64(path.c_str(), &functions);
  zipFile out = in ? zipOpen2_64(target.c_str(), APPEND_STATUS_CREATE, nullptr, &functions) : nullptr;
  bool ok = in && out;
  if (ok) {
    std::vector<char> buf(1 << 16);
    int r = unzGoToFirstFile(in);
    while (ok && r == UNZ_OK) {
      ok = copy_entry(in, out, buf);
      if (ok) r = unzGoToNextFile(in);
    }
    ok = ok && r == UNZ_END_OF_LIST_OF_FILE;
  }
  // The output archive is closed even after a failure, so its stream is freed. A failed close
  // writes no central directory, which is enough to fail the whole run.
  if (out && zipClose(out, nullptr) != ZIP_OK) ok = false;
  if (in) unzClose(in);
  // The rename replaces the original only on success. Otherwise the error is the first stream
  // error, or EIO when no stream reported one.
  plat::Status result = ok ? plat::fs().rename(target, path, true) : plat::Status::from_errno(first_error ? first_error : EIO, path);
  if (!result.is_ok()) (void)plat::fs().remove(target);  // our own scratch copy: the workbook stays as written
  return result;
}

}  // namespace rpt
