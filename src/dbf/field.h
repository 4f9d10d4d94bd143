// Field definitions of a DBF table.
//
// FieldDef is what a caller gives to create a table and what a table
// answers as its structure (DBSTRUCT): name, type letter, width, decimals.
// Field adds the field's byte offset inside the record (the deletion flag
// is byte 0, so the first field starts at 1).
#pragma once

#include <cstdint>
#include <string>

namespace dbf {

enum class FieldType : char {
  kChar = 'C',
  kNum = 'N',
  kDate = 'D',
  kLogical = 'L',
  kMemo = 'M',
};

// Widths fixed by the format.
inline constexpr uint16_t kDateWidth = 8;
inline constexpr uint16_t kLogicalWidth = 1;
inline constexpr uint16_t kMemoWidth = 10;
// Name limit of the field descriptor (10 characters and a NUL).
inline constexpr size_t kMaxFieldName = 10;
// Widest numeric field we write (wider ones are read).
inline constexpr uint16_t kMaxNumWidth = 32;

struct FieldDef {
  std::string name;  // upper case, at most 10 characters
  char type = 'C';   // C N D L M
  uint16_t len = 0;  // C up to 65535 (high byte in the decimals byte)
  uint8_t dec = 0;   // N only

  friend bool operator==(const FieldDef&, const FieldDef&) = default;
};

struct Field {
  FieldDef def;
  uint32_t offset = 0;  // byte offset inside the record

  const std::string& name() const { return def.name; }
  FieldType type() const { return FieldType(def.type); }
  uint16_t len() const { return def.len; }
  uint8_t dec() const { return def.dec; }
};

}  // namespace dbf
