// NtxStatus: the outcome of an index-file operation, as a value.
//
// Expected failures (an unreadable or damaged index file, a refused lock, a
// full disk) come back as a status carrying the runtime's general code, the
// DOS-style system code and a Polish message (CP852); nothing in the index
// layer throws.  A damaged file always answers kGenCorruption, so callers
// can offer a rebuild.
#pragma once

#include <string>
#include <utility>

#include "xbase/error.h"

namespace ntx {

class [[nodiscard]] NtxStatus {
 public:
  NtxStatus() = default;
  static NtxStatus ok() { return {}; }
  static NtxStatus error(int gen_code, std::string message, int os_code = 0) {
    NtxStatus s;
    s.gen_code_ = gen_code;
    s.message_ = std::move(message);
    s.os_code_ = os_code;
    return s;
  }
  // A structural fault of the file named `file`; `what` says which.
  static NtxStatus damaged(const std::string& file, const std::string& what);

  bool is_ok() const { return gen_code_ == 0; }
  bool is_damaged() const { return gen_code_ == xb::kGenCorruption; }
  explicit operator bool() const { return is_ok(); }
  int gen_code() const { return gen_code_; }
  int os_code() const { return os_code_; }
  const std::string& message() const { return message_; }

 private:
  int gen_code_ = 0;
  int os_code_ = 0;
  std::string message_;
};

// A value or the status saying why there is none.
template <class T>
class [[nodiscard]] NtxResult {
 public:
  NtxResult(T v) : value_(std::move(v)) {}           // NOLINT
  NtxResult(NtxStatus s) : status_(std::move(s)) {}  // NOLINT
  bool is_ok() const { return status_.is_ok(); }
  explicit operator bool() const { return is_ok(); }
  const NtxStatus& status() const { return status_; }
  T& value() { return value_; }
  const T& value() const { return value_; }
  T& operator*() { return value_; }
  T* operator->() { return &value_; }

 private:
  T value_{};
  NtxStatus status_;
};

// Propagates a failed status to the caller.
#define NTX_TRY(expr)                           \
  do {                                          \
    ::ntx::NtxStatus ntx_try_s_ = (expr);       \
    if (!ntx_try_s_.is_ok()) return ntx_try_s_; \
  } while (0)

}  // namespace ntx
