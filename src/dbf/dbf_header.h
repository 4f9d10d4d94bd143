// DbfHeader: the codec of a DBF file's header (32 bytes), its field
// descriptors (32 bytes each) and the terminator.
//
// Layout (little-endian): version, last update YY MM DD (YY = year - 1900),
// record count u32, header length u16, record length u16, 20 reserved
// bytes; then one descriptor per field (name 11 bytes NUL-padded, type,
// 4 unused, length, decimals or the high byte of a C length, 14 reserved);
// then 0x0D (and 0x00, as the family writes).  Records start at the header
// length, whatever the descriptors add up to.
//
// `decode` checks everything a damaged file can get wrong and names the
// fault; it never reads outside the bytes it is given.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dbf/field.h"
#include "dbf/status.h"

namespace dbf {

inline constexpr uint8_t kVersionPlain = 0x03;  // no memo file
inline constexpr uint8_t kVersionMemo = 0x83;   // with a DBT memo file
inline constexpr uint8_t kVersionMemoBit = 0x80;
inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kDescriptorSize = 32;
inline constexpr uint8_t kHeaderTerminator = 0x0D;
inline constexpr uint8_t kEofMark = 0x1A;
inline constexpr char kLiveFlag = ' ';
inline constexpr char kDeletedFlag = '*';
// Offsets inside the 32-byte header.
inline constexpr size_t kOffCount = 4;
inline constexpr size_t kOffHeaderLen = 8;
inline constexpr size_t kOffRecordLen = 10;
// Field count the header of a 65535-byte header can describe.
inline constexpr size_t kMaxFields = (65535 - kHeaderSize - 2) / kDescriptorSize;

struct DbfHeader {
  uint8_t version = kVersionPlain;
  int year = 0;  // full year of the last update (0 when the bytes are 0)
  int month = 0;
  int day = 0;
  uint32_t count = 0;
  uint16_t header_len = 0;
  uint16_t record_len = 0;
  std::vector<Field> fields;
  // The header bytes as read from the file (empty for a new header): a
  // rewrite of the file keeps what this engine does not own (the code-page
  // mark at byte 29, other writers' bytes in the descriptors).
  std::vector<char> raw;

  bool has_memo_fields() const;
  // Sets the last-update date to today's local date (the clock service's,
  // so a test can fix it).
  void stamp_today();

  // A header for a new table.  Fails (general code 20) on a bad field list:
  // empty, duplicate or invalid names, widths out of range.
  static Status for_fields(std::span<const FieldDef> defs, DbfHeader* out);

  // The bytes from offset 0 to the header length: those read from the
  // file with the version, date and count of this header, or for a new
  // header, made from its fields.
  std::vector<char> encode() const;
  // The 8 bytes of version, date and count (rewritten on updates).
  void encode_prefix(char out[8]) const;

  // Decodes the first bytes of a file.  `data` holds as much of the file's
  // beginning as is available (at least the header length when the file
  // is whole).  `file` names the file in messages.  Damage answers general
  // code 32 with a description of the fault.
  static Status decode(std::span<const char> data, const std::string& file, DbfHeader* out);
  // The header length announced by the first 32 bytes (0 when too short).
  static uint16_t peek_header_len(std::span<const char> data);
};

// The structure as field definitions.
std::vector<FieldDef> structure_of(const std::vector<Field>& fields);

}  // namespace dbf
