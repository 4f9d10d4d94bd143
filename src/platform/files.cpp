// File functions on program paths.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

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

std::string folder_of(const std::string& host) {
  size_t p = host.find_last_of('/');
  if (p == std::string::npos) return ".";
  return p == 0 ? "/" : host.substr(0, p);
}

Status write_all(int fd, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Status::from_errno(errno, path);
    }
    data.remove_prefix(size_t(n));
  }
  return Status::ok();
}

Status sync_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Status::from_errno(errno, folder);
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  // Some file systems refuse fsync on folders; the rename itself is done.
  return rc == 0 || err == EINVAL ? Status::ok() : Status::from_errno(err, folder);
}

}  // namespace

bool file_exists(std::string_view pattern) {
  if (!has_wildcards(name_part(pattern))) {
    struct stat st;
    return ::stat(resolve(pattern).c_str(), &st) == 0;
  }
  return !directory(pattern, true).empty();
}

bool dir_exists(std::string_view path) {
  struct stat st;
  return ::stat(resolve(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status erase_file(std::string_view path) {
  std::string host = resolve(path);
  if (::unlink(host.c_str()) != 0) return Status::from_errno(errno, host);
  return Status::ok();
}

Status rename_file(std::string_view from, std::string_view to) {
  std::string src = resolve(from), dst = resolve(to);
  if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0)
    return Status::ok();
  if (errno != EINVAL && errno != ENOSYS) return Status::from_errno(errno, src);
  // File systems without RENAME_NOREPLACE: check, then rename.
  struct stat st;
  if (::lstat(dst.c_str(), &st) == 0) return Status::from_errno(EEXIST, dst);
  if (::rename(src.c_str(), dst.c_str()) != 0) return Status::from_errno(errno, src);
  return Status::ok();
}

Status copy_file(std::string_view from, std::string_view to, bool overwrite) {
  std::string src = resolve(from), dst = resolve(to);
  int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Status::from_errno(errno, src);
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
  int out = ::open(dst.c_str(), flags, 0644);
  if (out < 0) {
    int err = errno;
    ::close(in);
    return Status::from_errno(err, dst);
  }
  Status s;
  char buf[1 << 16];
  while (s) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) s = Status::from_errno(errno, src);
    if (n <= 0) break;
    s = write_all(out, std::string_view(buf, size_t(n)), dst);
  }
  ::close(in);
  if (::close(out) != 0 && s) s = Status::from_errno(errno, dst);
  return s;
}

Status make_dir(std::string_view path) {
  std::string host = resolve(path);
  std::error_code ec;
  std::filesystem::create_directories(host, ec);
  if (ec) return Status::from_errno(ec.value(), host);
  return Status::ok();
}

std::vector<DirEntry> directory(std::string_view pattern, bool with_dirs) {
  Pattern p = split_pattern(pattern);
  std::vector<DirEntry> out;
  DIR* d = ::opendir(p.dir.empty() ? "." : p.dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == ".." || !wild_match(p.mask, name)) continue;
    std::string full = p.dir.empty() ? std::string(name)
                       : p.dir.back() == '/' ? p.dir + std::string(name)
                                             : p.dir + "/" + std::string(name);
    struct stat st;
    if (::stat(full.c_str(), &st) != 0) continue;
    bool is_dir = S_ISDIR(st.st_mode);
    if (is_dir && !with_dirs) continue;
    DirEntry de;
    de.name = std::string(name);
    de.size = is_dir ? 0 : int64_t(st.st_size);
    de.mtime = st.st_mtime;
    de.is_dir = is_dir;
    de.read_only = ::access(full.c_str(), W_OK) != 0;
    out.push_back(std::move(de));
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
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
  std::string host = resolve(path);
  out.clear();
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Status::from_errno(errno, host);
  char buf[1 << 16];
  Status s;
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) s = Status::from_errno(errno, host);
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  ::close(fd);
  return s;
}

Status write_file_atomic(std::string_view path, std::string_view content) {
  std::string host = resolve(path);
  std::string folder = folder_of(host);
  std::string name(name_part(host));
  std::string temp = (folder == "/" ? "/" : folder + "/") + "." + name + ".XXXXXX";
  int fd = ::mkstemp(temp.data());  // O_EXCL in the target's folder
  if (fd < 0) return Status::from_errno(errno, temp);
  struct stat st;
  mode_t mode = ::stat(host.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  Status s = write_all(fd, content, temp);
  if (s && ::fchmod(fd, mode) != 0) s = Status::from_errno(errno, temp);
  if (s && ::fsync(fd) != 0) s = Status::from_errno(errno, temp);
  if (::close(fd) != 0 && s) s = Status::from_errno(errno, temp);
  if (s && ::rename(temp.c_str(), host.c_str()) != 0) s = Status::from_errno(errno, host);
  if (!s) {
    ::unlink(temp.c_str());
    return s;
  }
  return sync_folder(folder);
}

}  // namespace plat
