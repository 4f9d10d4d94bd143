// The binary file object, the line reader and the delimited text-file
// reader.
//
// BINARYFILE keeps its file name (trimmed, upper case), the handle (a
// plat::handles() number, -1 when closed; the object closes it), the DOS code of the last operation, the position, the bytes
// moved by the last read or write and the data of the last read.  It never
// raises: each method answers false and leaves the code in ERROR.
// States: closed (HANDLE -1) and open; CREATE/OPEN/APPEND only when
// closed, CLOSE/SEEK/READ/WRITE only when open.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "xbase/value.h"

namespace frame {

class BinaryFile : public xb::Object {
 public:
  BinaryFile() = default;
  ~BinaryFile() override;
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;
  std::string class_name() const override { return "BINARYFILE"; }

  bool CREATE(const std::string& name, int attributes = 0);
  bool OPEN(const std::string& name, int mode = 0);
  bool APPEND(const std::string& name);
  bool CLOSE();
  bool SEEK(int64_t offset, int origin = 0);
  bool READ(size_t n);
  bool WRITE(std::string_view data);
  bool ERASE();

  std::string FILENAME;
  int HANDLE = -1;
  int ERROR = 0;
  int64_t POSITION = 0;
  int64_t COUNT = 0;
  std::string BUFFER;

 private:
  bool open_as(const std::string& name, plat::OpenMode mode);
  bool fail(const plat::Status& st);
};

// FILENEW(): a closed file object.
std::shared_ptr<BinaryFile> FILENEW();

// Reads the next line from handle `fd` (plat::handles()) at its position;
// answers the DOS code of a read error or of a handle that is not open (0
// otherwise).  `line` is NIL at the end, on an error or before a
// 0x1A byte.
int FREADLINE(int fd, xb::Value& line, int max_length = 1024, std::string_view separator = "\r\n");

// Fields of a data line: cut at every separator, each trimmed; an empty
// rest after the last separator gives no field; "" gives no fields.
std::vector<std::string> split_fields(std::string_view line, std::string_view separator);

// Reads `file` line by line into `block` (see the routine's contract);
// false when the file cannot be opened.
bool READTEXTFILE(const std::string& file, const xb::Value& block, bool tell_errors,
                  const std::string& separator = ",");

void register_text_files();

}  // namespace frame
