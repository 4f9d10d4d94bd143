// OutputFile: a report output file written in large buffered blocks.
//
// The file is opened on the first write (lazy), so a run that writes
// nothing creates nothing: emptied or appended to as the opener says, or
// created exclusively (strip files).  After a failed open or write the file
// stays failed until it is closed; the bytes of the failed block are kept so
// the caller may ask the user and repeat the write (retry_write) or move the
// output to another file (redirect).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace rpt {

class OutputFile {
 public:
  enum class Mode { kAppend, kTruncate, kExclusive };
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Names the file (host path) without opening it.
  void assign(std::string path, Mode mode);
  // Opens it now (exclusive files are created at once); false on failure.
  bool open_now();
  // Appends to the block buffer; a full block goes out to the file.
  void write(std::string_view bytes) {
    if (bytes.size() < kBlock - buffer_.size()) {
      buffer_.append(bytes);
      return;
    }
    write_slow(bytes);
  }
  // Writes the buffer out; false when the open or a write failed.
  bool flush();
  // Flushes and closes; answers flush's result.
  bool close();
  // After a failure: tries the kept bytes again.
  bool retry_write();
  // Moves the output to another path (appending) and repeats the kept bytes.
  bool redirect(std::string path);
  bool failed() const { return failed_; }
  // Whether `path` can be written: an existing file opens for writing, a
  // new one can be created (and is removed again).  `error` gets the reason.
  static bool can_write(const std::string& path, std::string* error);
  bool is_open() const { return file_ != nullptr; }
  bool assigned() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  static constexpr size_t kBlock = size_t(1) << 16;
  bool open_file();
  bool write_out();
  void write_slow(std::string_view bytes);

  std::string path_;
  Mode mode_ = Mode::kAppend;
  std::unique_ptr<plat::File> file_;  // through plat::fs(), so tests can fail a write
  int64_t pos_ = 0;                     // where the next block goes
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace rpt
