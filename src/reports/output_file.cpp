#include "reports/output_file.h"

#include "frame/error_texts.h"
#include "platform/files.h"

namespace rpt {

bool OutputFile::can_write(const std::string& path, std::string* error) {
  const int err = plat::write_access_error(path);
  if (err != 0 && error) *error = frame::system_error_text(err);
  return err == 0;
}

OutputFile::~OutputFile() {
  // A report that never closed its output: what is left is written, and
  // a failure here has no one left to tell.
  (void)close();
}

void OutputFile::assign(std::string path, Mode mode) {
  // The file assigned before is closed; its failure was already told when
  // the write that met it failed.
  (void)close();
  path_ = std::move(path);
  mode_ = mode;
  failed_ = false;
}

bool OutputFile::open_file() {
  if (file_) return true;
  if (path_.empty()) return false;
  const plat::OpenMode how = mode_ == Mode::kTruncate    ? plat::OpenMode::kTruncate
                             : mode_ == Mode::kExclusive ? plat::OpenMode::kCreateNew
                                                         : plat::OpenMode::kCreate;
  pos_ = 0;
  if (!plat::fs().open(path_, how, &file_) || (mode_ == Mode::kAppend && !file_->size(&pos_))) {
    file_.reset();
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
  // The block is kept whole until it is written: a repeat writes it again
  // at the same place.
  if (!file_->write_at(pos_, buffer_.data(), buffer_.size())) {
    failed_ = true;
    return false;
  }
  pos_ += int64_t(buffer_.size());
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
  file_.reset();
  path_ = std::move(path);
  mode_ = Mode::kAppend;
  failed_ = false;
  return flush();
}

bool OutputFile::close() {
  bool ok = flush();
  file_.reset();
  buffer_.clear();
  return ok;
}

}  // namespace rpt
