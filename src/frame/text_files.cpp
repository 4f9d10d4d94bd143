/*
 * BinaryFile keeps its own POSITION for a plat::handles() number. Each READ and WRITE goes through
 * read_at or write_at at POSITION and then moves it by COUNT, while SEEK only recomputes POSITION.
 * Every platform call passes its status through fail, which leaves the OS code, or 0, in ERROR.
 * FREADLINE instead reads from the handle's own position and seeks back to just after the
 * separator. READTEXTFILE drives FREADLINE line by line, splits the lines into trimmed fields and
 * hands each one to a block until the block answers a non-empty value.
 */
#include "frame/text_files.h"

#include <cerrno>

#include "frame/internal/services.h"
#include "frame/type_tests.h"
#include "platform/doserr.h"
#include "platform/handles.h"
#include "platform/paths.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace frame {

// A file the program did not CLOSE: nobody is left to hear how its close went.
BinaryFile::~BinaryFile() {
  if (HANDLE != -1) (void)plat::handles().close(HANDLE);
}

// Answers success and records the OS code of a failure or 0, so callers can write `if (!fail(...))
// return false;`.
bool BinaryFile::fail(const plat::Status& st) {
  ERROR = st.is_ok() ? 0 : st.os_code();
  return st.is_ok();
}

bool BinaryFile::open_as(const std::string& name, plat::OpenMode mode) {
  // Opening an already open object is refused without touching ERROR, FILENAME or the old handle.
  if (HANDLE != -1) return false;
  // FILENAME is stored before the open and is kept even when the open fails, so ERASE resolves the
  // same normalised name.
  FILENAME = xb::pl_upper(xb::alltrim(name));
  POSITION = COUNT = 0;
  BUFFER.clear();
  int handle = -1;
  // The handle reaches HANDLE only on success, so a failed open leaves the object closed.
  if (!fail(plat::handles().open(plat::resolve(FILENAME), mode, &handle))) return false;
  HANDLE = handle;
  return true;
}

bool BinaryFile::CREATE(const std::string& name, int) { return open_as(name, plat::OpenMode::kTruncate); }

bool BinaryFile::OPEN(const std::string& name, int mode) {
  // Mode 0 opens read-only; any other mode opens for reading and writing.
  return open_as(name, mode == 0 ? plat::OpenMode::kRead : plat::OpenMode::kReadWrite);
}

bool BinaryFile::APPEND(const std::string& name) {
  // The first WRITE lands after the existing bytes; if the size query fails, the handle stays open
  // with POSITION 0 and the answer is false.
  if (!open_as(name, plat::OpenMode::kCreate)) return false;
  int64_t size = 0;
  if (!fail(plat::handles().size(HANDLE, &size))) return false;
  POSITION = size;
  return true;
}

bool BinaryFile::CLOSE() {
  if (HANDLE == -1) return false;
  // The object is marked closed even when the close fails; the failure shows only in ERROR and the
  // answer.
  const plat::Status st = plat::handles().close(HANDLE);
  HANDLE = -1;
  POSITION = COUNT = 0;
  BUFFER.clear();
  return fail(st);
}

bool BinaryFile::SEEK(int64_t offset, int origin) {
  if (HANDLE == -1) return false;
  // The data of the last read describes the old position, so it is dropped.
  COUNT = 0;
  BUFFER.clear();
  int64_t base = 0;
  // Origin 1 counts from POSITION, 2 from the file size; 0 and any other origin count from the
  // start.
  if (origin == 1) base = POSITION;
  if (origin == 2 && !fail(plat::handles().size(HANDLE, &base))) return false;
  // A target before the start is refused and POSITION kept: POSITION 10 with SEEK(-20, 1) gives
  // -10. A target past the end is accepted.
  if (base + offset < 0) {
    ERROR = plat::dos_error(EINVAL);
    return false;
  }
  POSITION = base + offset;
  ERROR = 0;
  return true;
}

bool BinaryFile::READ(size_t n) {
  if (HANDLE == -1) return false;
  // The buffer is cut to the bytes got, and emptied on a failed read, so COUNT and POSITION then
  // stay put.
  BUFFER.assign(n, '\0');
  size_t got = 0;
  bool ok = fail(plat::handles().read_at(HANDLE, POSITION, BUFFER.data(), n, &got));
  BUFFER.resize(ok ? got : 0);
  COUNT = int64_t(BUFFER.size());
  POSITION += COUNT;
  // A short read answers false with ERROR 0: READ(100) with 30 bytes left leaves 30 bytes in
  // BUFFER, COUNT 30 and POSITION advanced by 30.
  return ok && got == n;
}

bool BinaryFile::WRITE(std::string_view data) {
  if (HANDLE == -1) return false;
  BUFFER.clear();
  bool ok = fail(plat::handles().write_at(HANDLE, POSITION, data));
  COUNT = ok ? int64_t(data.size()) : 0;
  POSITION += COUNT;
  return ok;
}

bool BinaryFile::ERASE() {
  if (HANDLE != -1) CLOSE();
  std::string host = plat::resolve(FILENAME);
  plat::FileInfo info;
  // When stat finds nothing at the resolved name, ERASE answers true without removing anything.
  if (!plat::fs().stat(host, &info)) return true;
  return fail(plat::fs().remove(host));
}

std::shared_ptr<BinaryFile> FILENEW() { return std::make_shared<BinaryFile>(); }

int FREADLINE(int fd, xb::Value& line, int max_length, std::string_view separator) {
  if (max_length <= 0) max_length = 1024;
  if (separator.empty()) separator = "\r\n";
  int64_t start = 0;
  // One read of max_length+1 bytes from `start`, the remembered position, so the handle can be set
  // back to just after the line.
  std::string data(size_t(max_length) + 1, '\0');
  size_t n = 0;
  plat::Status st = plat::handles().tell(fd, &start);
  if (st) st = plat::handles().read(fd, data.data(), data.size(), &n);
  if (!st) {
    line = xb::Value();
    return st.os_code();
  }
  data.resize(n);
  // Nothing read, or a leading 0x1A, is the end of the file: NIL with code 0.
  if (data.empty() || data[0] == '\x1A') {
    line = xb::Value();
    return 0;
  }
  if (size_t at = data.find(separator); at != std::string::npos) {
    // The next read starts after the separator, or the error ends the reading.
    st = plat::handles().seek(fd, start + int64_t(at + separator.size()), plat::Whence::kStart);
    line = st ? xb::Value(data.substr(0, at)) : xb::Value();
    return st ? 0 : st.os_code();
  }
  // Without a separator the whole read becomes the line and the handle stays after it. With
  // max_length 4 and "ABCDEFG", the 5 bytes "ABCDE" are the line.
  if (data.back() == '\x1A') data.pop_back();
  line = xb::Value(std::move(data));
  return 0;
}

// "a, b,,c" gives "a", "b", "", "c"; "a," gives only "a", because the loop stops on the empty
// rest.
std::vector<std::string> split_fields(std::string_view line, std::string_view separator) {
  std::vector<std::string> out;
  if (separator.empty()) separator = ",";
  while (!line.empty()) {
    size_t at = line.find(separator);
    out.emplace_back(xb::alltrim(line.substr(0, at)));
    if (at == std::string_view::npos) break;
    line.remove_prefix(at + separator.size());
  }
  return out;
}

bool READTEXTFILE(const std::string& file, const xb::Value& block, bool tell_errors,
                  const std::string& separator) {
  int handle = -1;
  plat::Status st = plat::handles().open(plat::resolve(file), plat::OpenMode::kRead, &handle);
  if (!st) {
    if (tell_errors) {
      xb::Value code(st.os_code());
      ask_user(xb::pl("Brak dostępu do zbioru ") + file + ";" +
               call_hook(xb::rn::ERRDOSDESC, xb::Args(&code, 1)).str_or());
    }
    return false;
  }
  plat::HandleCloser closer(handle);
  int number = 0;
  for (;;) {
    xb::Value raw;
    // A read error or the end gives a non-text value, which ends the loop; the file still counts
    // as read.
    FREADLINE(handle, raw, 3072);
    if (!raw.is_str()) break;
    std::string line(xb::alltrim(raw.str()));
    xb::Value answer;
    // Without a block each line is still read, only to reach the end.
    if (!block.is_block()) continue;
    // Lines starting with ';' reach the block whole, with number 0, and do not advance the
    // counter; other lines go as a field array with the next 1-based data-line number.
    if (!line.empty() && line[0] == ';') {
      xb::Value args[] = {xb::Value(line), xb::Value(0)};
      answer = block.block()->call(xb::Args(args, 2));
    } else {
      std::vector<xb::Value> fields;
      for (auto& s : split_fields(line, separator)) fields.emplace_back(std::move(s));
      xb::Value args[] = {xb::Value::array(std::move(fields)), xb::Value(++number)};
      answer = block.block()->call(xb::Args(args, 2));
    }
    // Any non-empty answer from the block stops the reading early; the result is still true.
    if (!is_empty_value(answer)) break;
  }
  return true;
}

void register_text_files() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  using xb::Value;
  r::define("FILENEW", [](Args) { return Value(xb::ObjectPtr(FILENEW())); });
  r::define("FREADLINE", [](Args a) {
    Value line;
    // Argument 2 is the maximum length and argument 4 the separator; a handle that is not a number
    // becomes -1.
    int max = arg(a, 2).is_num() ? int(arg(a, 2).num()) : 1024;
    std::string sep = arg(a, 4).is_str() ? arg(a, 4).str() : std::string("\r\n");
    int code = FREADLINE(arg(a, 0).is_num() ? int(arg(a, 0).num()) : -1, line, max, sep);
    // The line goes back into the second argument only when the caller passed one.
    if (a.size() > 1) a[1] = line;
    return Value(code);
  });
  r::define("READTEXTFILE", [](Args a) {
    // An empty or non-text separator falls back to a comma.
    std::string sep = arg(a, 3).is_str() && !arg(a, 3).str().empty() ? arg(a, 3).str() : std::string(",");
    return Value(READTEXTFILE(arg(a, 0).str_or(), arg(a, 1), arg(a, 2).bool_or(), sep));
  });
}

}  // namespace frame
