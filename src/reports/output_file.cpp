#include "reports/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "frame/error_texts.h"
#include "platform/files.h"

namespace rpt {
namespace {
int fail_after = 0;

// The test hook: true when this write is to fail.
bool injected_failure() {
  if (fail_after <= 0) return false;
  return --fail_after == 0;
}
}  // namespace

void OutputFile::fail_write_after(int n) { fail_after = n; }

bool OutputFile::can_write(const std::string& path, std::string* error) {
  const int err = plat::write_access_error(path);
  if (err != 0 && error) *error = frame::system_error_text(err);
  return err == 0;
}

OutputFile::~OutputFile() { close(); }

void OutputFile::assign(std::string path, Mode mode) {
  close();
  path_ = std::move(path);
  mode_ = mode;
  failed_ = false;
}

bool OutputFile::open_file() {
  if (fd_ >= 0) return true;
  if (path_.empty()) return false;
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
  if (mode_ == Mode::kAppend) flags |= O_APPEND;
  if (mode_ == Mode::kTruncate) flags |= O_TRUNC;
  if (mode_ == Mode::kExclusive) flags |= O_EXCL;
  fd_ = ::open(path_.c_str(), flags, 0644);
  if (fd_ < 0) {
    failed_ = true;
    return false;
  }
  // Later opens of the same run append to what this one wrote.
  mode_ = Mode::kAppend;
  return true;
}

bool OutputFile::open_now() { return open_file(); }

bool OutputFile::write_out() {
  if (!open_file()) return false;
  if (injected_failure()) {
    failed_ = true;
    return false;
  }
  size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      buffer_.erase(0, done);
      failed_ = true;
      return false;
    }
    done += size_t(n);
  }
  buffer_.clear();
  return true;
}

void OutputFile::write_slow(std::string_view bytes) {
  if (buffer_.capacity() < 2 * kBlock) buffer_.reserve(2 * kBlock);
  buffer_.append(bytes);
  if (!failed_ && buffer_.size() >= kBlock) write_out();
}

bool OutputFile::flush() {
  if (failed_) return false;
  if (buffer_.empty()) return true;
  return write_out();
}

bool OutputFile::retry_write() {
  failed_ = false;
  return flush();
}

bool OutputFile::redirect(std::string path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_ = std::move(path);
  mode_ = Mode::kAppend;
  failed_ = false;
  return flush();
}

bool OutputFile::close() {
  bool ok = flush();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  return ok;
}

}  // namespace rpt
