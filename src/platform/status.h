// Outcome of a platform operation: success, or the errno value with its DOS
// code and the path concerned.
#pragma once

#include <cerrno>
#include <string>
#include <utility>

#include "platform/doserr.h"

namespace plat {

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status ok() { return {}; }
  // A failure of the operating system; `err` is the errno value.
  static Status from_errno(int err, std::string path) {
    Status s;
    s.err_ = err == 0 ? kUnknownErr : err;
    s.path_ = std::move(path);
    return s;
  }

  bool is_ok() const { return err_ == 0; }
  // A lock refused because another holder has the range.
  bool is_conflict() const { return err_ == EAGAIN || err_ == EACCES; }
  explicit operator bool() const { return is_ok(); }
  int err() const { return err_; }                    // errno value, 0 on success
  int dos_code() const { return dos_error(err_); }    // DOS number for messages
  const std::string& path() const { return path_; }
  // "strerror text: path" for logs and test output.
  std::string to_string() const;

 private:
  static constexpr int kUnknownErr = 5;  // EIO when errno was not set
  int err_ = 0;
  std::string path_;
};

}  // namespace plat
