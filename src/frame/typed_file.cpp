#include "frame/typed_file.h"

#include <algorithm>
#include <cerrno>

#include "frame/internal/services.h"
#include "frame/internal/typed_atoms.h"
#include "frame/typed_text.h"
#include "platform/handles.h"
#include "platform/files.h"

namespace frame {
namespace {

using xb::Value;

// A byte source for the file-form reader: either bytes in memory or a
// file handle read in blocks.  `error()` is the DOS code of the last failed
// read (0 when none).
class Source {
 public:
  virtual ~Source() = default;
  // Up to `n` bytes; fewer at the end of the data or on an error.
  virtual size_t read(char* buf, size_t n) = 0;
  virtual int error() const = 0;
  // Bytes still available, as far as known (bounds array item counts).
  virtual size_t remaining() const = 0;

  bool get(char& c) { return read(&c, 1) == 1; }
};

class MemorySource final : public Source {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  size_t read(char* buf, size_t n) override {
    n = std::min(n, bytes_.size() - pos_);
    std::copy_n(bytes_.data() + pos_, n, buf);
    pos_ += n;
    return n;
  }
  int error() const override { return 0; }
  size_t remaining() const override { return bytes_.size() - pos_; }
  size_t consumed() const { return pos_; }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

// Reads a handle of plat::handles() in blocks from its position; `finish`
// puts the position right after the bytes handed out.
class HandleSource final : public Source {
 public:
  explicit HandleSource(int handle) : handle_(handle) {
    int64_t here = 0, size = 0;
    if (plat::handles().tell(handle_, &here) && plat::handles().size(handle_, &size) && size >= here)
      remaining_ = size_t(size - here);
    else
      remaining_ = 0;
  }

  size_t read(char* buf, size_t n) override {
    size_t done = 0;
    while (done < n) {
      if (pos_ == buf_.size() && !fill()) break;
      size_t k = std::min(n - done, buf_.size() - pos_);
      std::copy_n(buf_.data() + pos_, k, buf + done);
      pos_ += k;
      done += k;
    }
    remaining_ -= std::min(remaining_, done);
    return done;
  }
  int error() const override { return error_; }
  size_t remaining() const override { return remaining_; }

  void finish() {
    size_t unread = buf_.size() - pos_;
    if (unread == 0) return;
    const plat::Status st = plat::handles().seek(handle_, -int64_t(unread), plat::Whence::kCurrent);
    if (!st) error_ = st.os_code();
  }

 private:
  static constexpr size_t kBlock = 64 * 1024;

  bool fill() {
    buf_.resize(kBlock);
    pos_ = 0;
    size_t got = 0;
    const plat::Status st = plat::handles().read(handle_, buf_.data(), kBlock, &got);
    buf_.resize(got);
    error_ = st.os_code();
    return st && got > 0;
  }

  int handle_;
  std::string buf_;
  size_t pos_ = 0;
  size_t remaining_;
  int error_ = 0;
};

// The file-form reading rules: a count is read up to its blank and the end
// of the data before the blank leaves NIL; a text shorter than its count is
// NIL, a number is read from the digits that are there; an item read that
// fails stops an array.
class FileReader {
 public:
  FileReader(Source& src, const Value& progress)
      : src_(src), progress_(progress), budget_(src.remaining() + kTypedItemSlack) {}

  Value read(int depth) {
    if (progress_.is_block()) progress_.block()->call({});
    char letter;
    if (!src_.get(letter)) return {};
    switch (letter) {
      case 'L': {
        char c = 0;
        return Value(src_.get(c) && c == 'T');
      }
      case 'D': {
        char buf[kTypedDateLength];
        size_t n = src_.read(buf, kTypedDateLength);
        return Value(typed_date_from(std::string_view(buf, n)));
      }
      case 'N':
      case 'C':
      case 'A': {
        size_t count = 0;
        if (!read_count(count)) return {};
        if (letter == 'A') return read_array(count, depth);
        std::string payload;
        bool whole = read_exactly(count, payload);
        if (letter == 'N') return Value(typed_number_from(payload));
        return whole ? Value(std::move(payload)) : Value();
      }
      default: return {};
    }
  }

 private:
  bool read_count(size_t& count) {
    std::string digits;
    char c;
    for (;;) {
      if (!src_.get(c)) return false;
      if (c == ' ') break;
      if (digits.size() < 32) digits.push_back(c);
    }
    count = typed_leading_count(digits);
    return true;
  }

  // Reads in pieces so that a damaged count allocates no more than the data
  // that is really there.
  bool read_exactly(size_t count, std::string& out) {
    constexpr size_t kPiece = 64 * 1024;
    while (out.size() < count) {
      size_t want = std::min(kPiece, count - out.size());
      size_t had = out.size();
      out.resize(had + want);
      size_t got = src_.read(out.data() + had, want);
      out.resize(had + got);
      if (got < want) return false;
    }
    return true;
  }

  Value read_array(size_t count, int depth) {
    if (depth >= kMaxTypedDepth) return {};
    count = std::min(count, budget_);
    budget_ -= count;
    Value a = Value::array_of_size(count);
    for (size_t i = 0; i < count; ++i) {
      a.items()[i] = read(depth + 1);
      if (src_.error() != 0) break;
    }
    return a;
  }

  Source& src_;
  const Value& progress_;
  size_t budget_;
};

}  // namespace

int A2F(int fd, const Value& v, const Value& progress) {
  return plat::handles().write(fd, A2S(v, progress)).os_code();
}

int F2A(int fd, Value& out, const Value& progress) {
  HandleSource src(fd);
  out = FileReader(src, progress).read(0);
  src.finish();
  return src.error();
}

Value typed_from_file_bytes(std::string_view bytes, const Value& progress, size_t* consumed) {
  MemorySource src(bytes);
  Value v = FileReader(src, progress).read(0);
  if (consumed) *consumed = src.consumed();
  return v;
}

bool WRITEARRAY(const std::string& file, const Value& v) {
  ScreenKeeper screen;
  return plat::write_file_atomic(file, A2S(v)).is_ok();
}

bool READARRAY(const std::string& file, Value& out, const Value& progress) {
  ScreenKeeper screen;
  std::string bytes;
  plat::Status st = plat::read_file(file, bytes);
  if (!st) {
    // Not there or not readable: the target keeps its value.  A read that
    // failed after the file was opened clears it.
    if (st.err() == ENOENT || st.err() == ENOTDIR || st.err() == EACCES || st.err() == EPERM ||
        st.err() == EISDIR)
      return false;
    out = Value();
    return false;
  }
  out = typed_from_file_bytes(bytes, progress);
  return true;
}

}  // namespace frame
