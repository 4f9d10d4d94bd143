// Status: the one result type of the platform, table and index layers.
//
// A failure carries the runtime's general code (gen_codes.h; 0 for a bare
// failure of the operating system not yet said of an operation), the DOS
// error code of the operating system (0 when none), the errno value it came
// from, a description in CP852 and the file concerned.  The runtime's error
// object is made from it in one place, `xb::to_error` (xbase/error.h).
// `Result<T>` is a value or the status saying why there is none.
#pragma once

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "platform/doserr.h"
#include "platform/gen_codes.h"

namespace plat {

class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(const Status& o) : rep_(o.rep_ ? std::make_unique<Rep>(*o.rep_) : nullptr) {}
  Status& operator=(const Status& o) {
    rep_ = o.rep_ ? std::make_unique<Rep>(*o.rep_) : nullptr;
    return *this;
  }
  Status(Status&&) noexcept = default;
  Status& operator=(Status&&) noexcept = default;

  static Status ok() { return Status(); }
  // An expected failure: general code, description, file, DOS code.
  static Status error(int gen_code, std::string description, std::string file = {}, int os_code = 0) {
    return Status(Rep{gen_code, os_code, 0, std::move(description), std::move(file)});
  }
  // A failure of the operating system said of an operation; `err` is the
  // errno value (0 counts as EIO).
  static Status os_error(int gen_code, int err, std::string description, std::string file = {}) {
    err = err == 0 ? EIO : err;
    return Status(Rep{gen_code, dos_error(err), err, std::move(description), std::move(file)});
  }
  // A bare failure of the operating system on `path`.
  static Status from_errno(int err, std::string path) { return os_error(0, err, {}, std::move(path)); }

  bool is_ok() const { return rep_ == nullptr; }
  explicit operator bool() const { return is_ok(); }
  int gen_code() const { return rep_ ? rep_->gen_code : 0; }
  int os_code() const { return rep_ ? rep_->os_code : 0; }  // DOS number for messages
  int err() const { return rep_ ? rep_->err : 0; }  // errno value, 0 when none
  // The description; for a bare failure of the system its text.
  std::string description() const;
  const std::string& file() const { return rep_ ? rep_->file : empty(); }

  // A lock refused because another holder has the range.
  bool is_conflict() const { return err() == EAGAIN || err() == EACCES; }
  // A sharing violation on open (general code 21, DOS 32): the caller may
  // wait and retry.
  bool is_sharing_violation() const { return gen_code() == kGenOpen && os_code() == kDosSharing; }
  bool is_damaged() const { return gen_code() == kGenCorruption; }

  // The same failure said of an operation: general code and description
  // set, the system's codes kept.
  Status as(int gen_code, std::string description) const;
  // The same, naming `file` instead.
  Status as(int gen_code, std::string description, std::string file) const;
  // The same failure naming `file` when it names none.
  Status in_file(const std::string& file) const;

  // "description: file (general code, DOS n)" for logs and test output.
  std::string to_string() const;

 private:
  // Success is the common case and costs one null pointer.
  struct Rep {
    int gen_code;
    int os_code;
    int err;
    std::string description;
    std::string file;
  };
  explicit Status(Rep r) : rep_(std::make_unique<Rep>(std::move(r))) {}
  static const std::string& empty() {
    static const std::string e;
    return e;
  }
  std::unique_ptr<Rep> rep_;
};

// A value or the status saying why there is none.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T v) : value_(std::move(v)) {}        // NOLINT
  Result(Status s) : status_(std::move(s)) {}  // NOLINT
  bool is_ok() const { return status_.is_ok(); }
  explicit operator bool() const { return is_ok(); }
  const Status& status() const { return status_; }
  T& value() { return value_; }
  const T& value() const { return value_; }
  T& operator*() { return value_; }
  T* operator->() { return &value_; }

 private:
  T value_{};
  Status status_;
};

}  // namespace plat

// Answers from the enclosing function when `expr` fails.
#define ZV_TRY(expr)                    \
  do {                                  \
    ::plat::Status zv_try_s_ = (expr);  \
    if (!zv_try_s_) return zv_try_s_;   \
  } while (0)
