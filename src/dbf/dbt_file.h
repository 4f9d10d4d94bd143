// DbtFile: a dBase III memo file of 512-byte blocks.
//
// Block 0 is the header: bytes 0-3 the next free block (u32, little-endian),
// byte 16 the version 0x03.  A memo starts at byte 0 of its block and runs
// through consecutive blocks to the terminator 0x1A 0x1A (readers stop at
// the first 0x1A or at the end of the file).  Deleted memos are not marked:
// only the table's pointers say which blocks are live.
//
// Rewrite: a memo that still fits the blocks it occupies is rewritten in
// place; otherwise it is appended at the end of the file (the next free
// block) and its old blocks are abandoned.  In shared mode the allocation
// is made under the memo file's lock byte 1,000,000,000 (waited for), with
// the end of the file re-read under it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dbf/os_file.h"
#include "dbf/status.h"

namespace dbf {

inline constexpr uint32_t kDbtBlockSize = 512;
inline constexpr uint8_t kDbtVersion = 0x03;
inline constexpr size_t kDbtVersionOffset = 16;
inline constexpr char kMemoEnd = 0x1A;
// Longest memo text read (a damaged file without terminators stops here).
inline constexpr size_t kMaxMemoLen = 16u << 20;

class DbtFile {
 public:
  static Status create(const std::string& path, bool only_new = false);
  // `shared`: other processes may write; `readonly`: no writes.
  static Status open(const std::string& path, bool shared, bool readonly, std::unique_ptr<DbtFile>* out);

  const std::string& path() const { return file_.path(); }

  // Text of the memo starting at `block`.  Block 0 or a block past the end
  // of the file is general code 32 (damaged pointer).
  Status read(uint32_t block, std::string* text);
  // Stores `text` for a memo that was at `old_block` (0: none) and answers
  // its block in `*block` (0 for an empty text).  Text holding 0x1A is
  // general code 33.
  Status write(std::string_view text, uint32_t old_block, uint32_t* block);
  Status sync() { return file_.sync(); }

 private:
  DbtFile() = default;
  Status allocate(uint32_t blocks, uint32_t* first);
  bool shared_ = false;
  bool readonly_ = false;
  OsFile file_;
};

// Memo pointer bytes of a table field (10 ASCII digits, right-aligned).
// Blank or 0 is no memo.  False when the bytes are not a number.
bool parse_memo_pointer(std::string_view ptr, uint32_t* block);
void format_memo_pointer(uint32_t block, char* ptr);

}  // namespace dbf
