// File functions on program paths.
#include "platform/files.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/file.h"
#include "platform/paths.h"

namespace plat {
namespace {

// The folder (host form, "" = current) and name mask of a pattern.
struct Pattern {
  std::string dir;
  std::string mask;
};

Pattern split_pattern(std::string_view pattern) {
  std::string_view dir = dir_part(pattern);
  std::string_view mask = name_part(pattern);
  Pattern p;
  p.dir = dir.empty() ? std::string() : resolve(dir);
  p.mask = mask.empty() ? "*" : std::string(mask);
  return p;
}

// Copies `in` into `out` from the start.
Status copy_content(File& in, File& out) {
  std::string buf(size_t(1) << 16, '\0');
  for (int64_t at = 0;; ) {
    size_t got = 0;
    if (Status s = in.read_at(at, buf.data(), buf.size(), &got); !s) return s;
    if (got == 0) return Status::ok();
    if (Status s = out.write_at(at, buf.data(), got); !s) return s;
    at += int64_t(got);
  }
}

}  // namespace

bool file_exists(std::string_view pattern) {
  if (!has_wildcards(name_part(pattern))) {
    FileInfo info;
    return fs().stat(resolve(pattern), &info).is_ok();
  }
  return !directory(pattern, true).empty();
}

bool dir_exists(std::string_view path) {
  FileInfo info;
  return fs().stat(resolve(path), &info).is_ok() && info.is_dir;
}

Status erase_file(std::string_view path) {
  return fs().remove(resolve(path));
}

Status rename_file(std::string_view from, std::string_view to) {
  return fs().rename(resolve(from), resolve(to), false);
}

Status copy_file(std::string_view from, std::string_view to, bool overwrite) {
  std::string src = resolve(from), dst = resolve(to);
  std::unique_ptr<File> in, out;
  if (Status s = fs().open(src, OpenMode::kRead, &in); !s) return s;
  if (Status s = fs().open(dst, overwrite ? OpenMode::kTruncate : OpenMode::kCreateNew, &out); !s)
    return s;
  return copy_content(*in, *out);
}

Status make_dir(std::string_view path) { return fs().make_dir(resolve(path)); }

std::vector<DirEntry> directory(std::string_view pattern, bool with_dirs) {
  Pattern p = split_pattern(pattern);
  std::vector<DirEntry> out;
  std::vector<std::string> names;
  std::string folder = p.dir.empty() ? "." : p.dir;
  if (!fs().list(folder, &names)) return out;
  for (const std::string& name : names) {
    std::string shown = program_name(name);
    if (!wild_match(p.mask, shown)) continue;
    std::string full = p.dir.empty() ? name : p.dir.back() == '/' ? p.dir + name : p.dir + "/" + name;
    FileInfo info;
    if (!fs().stat(full, &info)) continue;
    if (info.is_dir && !with_dirs) continue;
    DirEntry de;
    de.name = std::move(shown);
    de.size = info.is_dir ? 0 : info.size;
    de.mtime = info.mtime;
    de.is_dir = info.is_dir;
    de.read_only = !fs().writable(full);
    out.push_back(std::move(de));
  }
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

int write_access_error(std::string_view path) {
  const std::string host = resolve(path);
  std::unique_ptr<File> f;
  Status st = fs().open(host, OpenMode::kReadWrite, &f);
  if (st.is_ok()) return 0;
  if (st.err() != ENOENT) return st.err() ? st.err() : EIO;
  st = fs().open(host, OpenMode::kCreateNew, &f);
  if (!st.is_ok()) return st.err() ? st.err() : EIO;
  f.reset();
  // The probe's file was not there before: it could be made, which is the
  // answer; one that cannot be removed again stays empty.
  (void)fs().remove(host);
  return 0;
}

int64_t free_space(std::string_view path) {
  std::string host = resolve(path);
  struct statvfs st;
  // A path that does not exist yet: ask about the nearest existing folder.
  while (::statvfs(host.empty() ? "." : host.c_str(), &st) != 0) {
    if (host.empty() || host == "/" || host == ".") return -1;
    host = folder_of(host);
  }
  return int64_t(st.f_bavail) * int64_t(st.f_frsize);
}

Status read_file(std::string_view path, std::string& out) {
  out.clear();
  std::unique_ptr<File> in;
  if (Status s = fs().open(resolve(path), OpenMode::kRead, &in); !s) return s;
  std::string buf(size_t(1) << 16, '\0');
  for (int64_t at = 0;;) {
    size_t got = 0;
    if (Status s = in->read_at(at, buf.data(), buf.size(), &got); !s) return s;
    if (got == 0) return Status::ok();
    out.append(buf.data(), got);
    at += int64_t(got);
  }
}

Status write_file_atomic(std::string_view path, std::string_view content) {
  std::string host = resolve(path);
  std::string folder = folder_of(host);
  FileSystem& files = fs();
  std::unique_ptr<File> temp;
  // The temporary is hidden, unique and created exclusively in the target's
  // folder; it takes the target's permissions.
  if (Status s = files.scratch(folder, "." + std::string(name_part(host)) + ".", "", &temp); !s) return s;
  const std::string temp_path = temp->path();
  FileInfo old;
  Status s = temp->write_at(0, content.data(), content.size());
  if (s && files.stat(host, &old)) s = temp->set_mode(old.mode);
  if (s) s = temp->sync();
  temp.reset();
  if (s) s = files.rename(temp_path, host, true);
  if (!s) {
    // The write's failure is answered; the target is untouched and a hidden
    // temporary that stays only takes room.
    (void)files.remove(temp_path);
    return s;
  }
  return files.sync_dir(folder);
}

}  // namespace plat
