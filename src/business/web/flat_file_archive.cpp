// The flat file's archive, extracted in this process with libarchive: read
// through plat::fs(), entries written through plat::fs().
#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include "business/web/flat_file.h"
#include "platform/file.h"
#include "platform/gen_codes.h"

namespace biz::web {

namespace {

// The archive file as libarchive's source: positioned reads of a plat::File.
struct Source {
  plat::File* file = nullptr;
  int64_t size = 0;
  int64_t at = 0;
  std::string buf = std::string(size_t(1) << 16, '\0');
};

la_ssize_t read_cb(archive*, void* data, const void** out) {
  auto* s = static_cast<Source*>(data);
  size_t got = 0;
  if (!s->file->read_at(s->at, s->buf.data(), s->buf.size(), &got).is_ok()) return -1;
  s->at += int64_t(got);
  *out = s->buf.data();
  return la_ssize_t(got);
}

la_int64_t seek_cb(archive*, void* data, la_int64_t off, int whence) {
  auto* s = static_cast<Source*>(data);
  int64_t to = whence == SEEK_SET ? off : whence == SEEK_CUR ? s->at + off : s->size + off;
  if (to < 0) return ARCHIVE_FATAL;
  s->at = to;
  return to;
}

la_int64_t skip_cb(archive*, void* data, la_int64_t n) {
  auto* s = static_cast<Source*>(data);
  const int64_t step = std::min<int64_t>(n, s->size - s->at);
  if (step <= 0) return 0;
  s->at += step;
  return step;
}

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

plat::Status refused(const std::string& what, const std::string& archive) {
  return plat::Status::error(plat::kGenRead, what, archive);
}

// Whether an entry's name is a plain file name: no folder, no drive, not
// "." or "..", no control character.
bool plain_name(std::string_view n) {
  if (n.empty() || n == "." || n == "..") return false;
  for (char c : n)
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32) return false;
  return true;
}

// One entry's data into a work file beside `target`, renamed over it when
// whole.  `total` counts the bytes of the whole extraction against `limit`.
plat::Status write_entry(archive* a, const std::string& folder, const std::string& target, int64_t limit,
                         int64_t* total) {
  std::unique_ptr<plat::File> out;
  if (plat::Status s = plat::fs().scratch(folder, "pp", ".tmp", &out); !s.is_ok()) return s;
  const std::string tmp = out->path();
  plat::Status s;
  int64_t at = 0;
  for (;;) {
    const void* block = nullptr;
    size_t n = 0;
    la_int64_t off = 0;
    const int r = archive_read_data_block(a, &block, &n, &off);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK || off < at) {
      s = refused(archive_error_string(a) ? archive_error_string(a) : "archive", target);
      break;
    }
    *total += int64_t(n) + (off - at);
    if (*total > limit) {
      s = refused("the archive extracts to more than the bound", target);
      break;
    }
    if (s = out->write_at(off, block, n); !s.is_ok()) break;
    at = off + la_int64_t(n);
  }
  if (s.is_ok()) s = out->sync();
  out.reset();
  if (s.is_ok()) s = plat::fs().rename(tmp, target, true);
  // The work file's removal after a failure already reported: it carries no
  // day's name and is never read.
  if (!s.is_ok()) (void)plat::fs().remove(tmp);
  return s;
}

plat::Status extract_all(archive* a, const std::string& path, const std::string& folder, int64_t limit,
                         std::vector<std::string>* written) {
  int64_t total = 0;
  archive_entry* e = nullptr;
  for (;;) {
    const int r = archive_read_next_header(a, &e);
    if (r == ARCHIVE_EOF) return plat::Status::ok();
    if (r != ARCHIVE_OK) return refused(archive_error_string(a) ? archive_error_string(a) : "archive", path);
    const char* name = archive_entry_pathname(e);
    if (!name || !plain_name(name)) return refused("an entry of the archive names a folder", path);
    if (archive_entry_filetype(e) != AE_IFREG || archive_entry_hardlink(e) || archive_entry_symlink(e))
      return refused("an entry of the archive is not a plain file", path);
    const std::string target = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
    if (plat::Status s = write_entry(a, folder, target, limit, &total); !s.is_ok()) return s;
    written->push_back(target);
  }
}

}  // namespace

plat::Status extract_archive(const std::string& path, const std::string& folder, int64_t limit,
                             std::vector<std::string>* written) {
  written->clear();
  std::unique_ptr<plat::File> file;
  if (plat::Status s = plat::fs().open(path, plat::OpenMode::kRead, &file); !s.is_ok()) return s;
  Source src;
  src.file = file.get();
  if (plat::Status s = file->size(&src.size); !s.is_ok()) return s;
  std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
  if (!a) return refused("libarchive", path);
  archive_read_support_format_7zip(a.get());
  archive_read_support_format_zip(a.get());
  archive_read_support_filter_all(a.get());
  archive_read_set_read_callback(a.get(), read_cb);
  archive_read_set_seek_callback(a.get(), seek_cb);
  archive_read_set_skip_callback(a.get(), skip_cb);
  archive_read_set_callback_data(a.get(), &src);
  plat::Status s = archive_read_open1(a.get()) == ARCHIVE_OK
                       ? extract_all(a.get(), path, folder, limit, written)
                       : refused(archive_error_string(a.get()) ? archive_error_string(a.get()) : "archive", path);
  if (!s.is_ok()) {
    // What this extraction wrote goes again: the failure is the answer, and
    // a file that cannot be removed is removed by the next clean-up.
    for (const std::string& w : *written) (void)plat::fs().remove(w);
    written->clear();
  }
  return s;
}

}  // namespace biz::web
