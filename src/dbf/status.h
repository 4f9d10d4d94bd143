// Status: the outcome of a table-engine operation that can fail in an
// expected way (missing or damaged file, sharing conflict, refused lock,
// number too wide for its field).
//
// A failed status carries the runtime's general code (xb::GenCode), the DOS
// error code of the operating system (0 when none), a description in CP852
// and the file concerned.  `to_error` turns it into the runtime's error
// object at the boundary where a routine raises it.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "xbase/error.h"

namespace dbf {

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
  static Status error(int gen_code, std::string description, std::string file = {}, int os_code = 0) {
    Status s;
    s.rep_ = std::make_unique<Rep>(Rep{gen_code, os_code, std::move(description), std::move(file)});
    return s;
  }
  // An operating-system failure: `err` is the errno value.
  static Status os_error(int gen_code, int err, std::string description, std::string file = {});

  bool is_ok() const { return rep_ == nullptr; }
  explicit operator bool() const { return is_ok(); }
  int gen_code() const { return rep_ ? rep_->gen_code : 0; }
  int os_code() const { return rep_ ? rep_->os_code : 0; }
  const std::string& description() const { return rep_ ? rep_->description : empty(); }
  const std::string& file() const { return rep_ ? rep_->file : empty(); }

  // A sharing violation on open (general code 21, OS code 32): the caller
  // may wait and retry.
  bool is_sharing_violation() const;

  // "description: file (DOS n)" for logs and test output.
  std::string to_string() const;

  // The runtime's error object for this status; `operation` names the
  // routine (e.g. "DBUSEAREA").  Retry is allowed for sharing and lock
  // conflicts, the default action for those and for a refused append lock.
  xb::Error to_error(std::string operation) const;

 private:
  // Success is the common case and costs one null pointer.
  struct Rep {
    int gen_code;
    int os_code;
    std::string description;
    std::string file;
  };
  static const std::string& empty() {
    static const std::string e;
    return e;
  }
  std::unique_ptr<Rep> rep_;
};

// Answers from the enclosing function when `expr` fails.
#define DBF_TRY(expr)                  \
  do {                                 \
    ::dbf::Status dbf_try_s_ = (expr); \
    if (!dbf_try_s_) return dbf_try_s_; \
  } while (0)

}  // namespace dbf
