// The export file of a bank-format writer: OTWZBEL's dialog and opening,
// and the line writer ZAPLIN with its code pages.
//
// A writer opens one `ExportFile`, writes its lines and ends with
// `finish()`.  The first failed write is kept (sticky): nothing more is
// written and every later line answers false.  `finish()` answers whether
// every line went to the disk; when one did not, or the writer never
// finished (an early return, an exception), a file the export created is
// deleted, and a file it was appending to is cut back to what it held
// before, so its earlier content is kept and no half run stays in it.
// Every byte goes through plat::fs().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace biz::bank {

// Code pages of the written lines: 0 unchanged (CP852), 1 Windows-1250,
// 4 plain ASCII, 5 ISO-8859-2, 6 Mazovia.
enum ExportCodePage : int { kCpUnchanged = 0, kCpWindows1250 = 1, kCpPlainAscii = 4, kCpIso88592 = 5, kCpMazoviaPage = 6 };

// A line in CP852 converted to a code page (no CR LF added).
std::string in_code_page(std::string_view line, int code_page);
// The same appended to `out`.
void append_in_code_page(std::string& out, std::string_view line, int code_page);
// The `n` bytes at `p` (CP852) turned into `code_page` in place; a code
// page other than 1, 4, 5 or 6 leaves them as they are.
void code_page_in_place(char* p, size_t n, int code_page);

// The name OTWZBEL proposes at a moment: the month's letter (A January ...
// L December), the day, the hour and the minutes (2 digits each) and the
// first digit of the seconds: 3 March 14:27:45 gives "C0314274".
std::string proposed_name(std::time_t when);

struct OpenRequest {
  std::string name;        // "" for the proposed name
  std::string extension;
  std::string folder;      // the bank's default export folder, or ""
  bool ask_extension = true;
  bool allow_append = false;  // offered only by formats without one header or root
  bool ask = true;
};

enum class OpenOutcome { kOpened, kCancelled, kFailed };

class ExportFile {
 public:
  ExportFile() = default;
  ~ExportFile();
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  // OTWZBEL: asks for the file (when `r.ask`), asks what to do with an
  // existing one, creates or opens it.  Messages go to the screen when one
  // is active.
  OpenOutcome open(const OpenRequest& r);
  // The full path in the program's form ("" before a successful open).
  const std::string& path() const { return path_; }
  const std::string& host_path() const { return host_path_; }
  bool appending() const { return appending_; }

  // ZAPLIN: the line converted to `code_page`, CR LF appended.  False once
  // any write has failed.
  bool line(std::string_view cp852_line, int code_page = kCpUnchanged) {
    if (code_page != kCpUnchanged) return line_in(cp852_line, code_page);
    const size_t n = cp852_line.size();
    char* const w = room(n + 2);
    if (w == nullptr) return false;
    if (n != 0) std::memcpy(w, cp852_line.data(), n);
    w[n] = '\r';
    w[n + 1] = '\n';
    return commit(n + 2);
  }
  // Bytes as they are (no conversion, no CR LF).
  bool bytes(std::string_view data) {
    char* const w = room(data.size());
    if (w == nullptr) return false;
    if (!data.empty()) std::memcpy(w, data.data(), data.size());
    return commit(data.size());
  }
  bool good() const { return good_; }

  // A line built straight in the file's buffer: `room(n)` gives the place
  // of `n` bytes after what is buffered (nullptr once any write has failed:
  // then nothing may be written there), `commit(used)` adds the first
  // `used` of them (at most `n`, CR LF included when the line wants one)
  // to the file.  False once any write has failed.  A line that fits the
  // buffer takes a compare each.
  char* room(size_t n) {
    if (open_ && n <= capacity_ - used_) [[likely]] return buf_.get() + used_;
    return room_made(n);
  }
  bool commit(size_t used) {
    if (open_ && used_ + used < kBufferBytes) [[likely]] {
      used_ += used;
      return true;
    }
    return commit_full(used);
  }

  // Writes out what is buffered and closes.  True when every byte went;
  // false when some write failed (the created file deleted, an appended one
  // cut back).
  bool finish();

 private:
  // What is buffered goes to the file once it holds this many bytes.
  static constexpr size_t kBufferBytes = size_t(1) << 16;

  bool line_in(std::string_view cp852_line, int code_page);
  char* room_made(size_t n);
  bool commit_full(size_t used);
  bool flush();
  // Writes the first `n` buffered bytes and moves the rest to the front.
  bool write_out(size_t n);
  void undo();

  std::unique_ptr<plat::File> file_;
  std::string host_path_, path_;
  int64_t start_ = 0;   // the size the file had when opened
  int64_t pos_ = 0;     // where the buffer goes
  std::unique_ptr<char[]> buf_;
  size_t used_ = 0;     // bytes buffered
  size_t capacity_ = 0;
  bool good_ = true;
  bool open_ = false;   // opened, not finished, and no write failed
  bool created_ = false;
  bool appending_ = false;
};

// OTWZBEL's answers for the routine form: opens the file as a handle of
// plat::handles(); `*handle` -1 and false when cancelled or failed.
bool open_export_handle(const OpenRequest& r, int* handle, std::string* path);

}  // namespace biz::bank
