// Memory-variable files (.MEM): named settings variables saved and restored
// by name mask.
//
// Layout: one record per variable, then one byte 0x1A.  A record is a
// 32-byte header and the value:
//   0-10   name: first 10 characters, upper case, NUL-padded (byte 10 NUL)
//   11     type letter C, N, D or L plus 128
//   12-15  zero
//   16-17  C: value length with its closing NUL, 16-bit little-endian;
//          N: display width (byte 16) and decimals (byte 17); D, L: 1 and 0
//   18-31  zero
// Values: C the bytes and a NUL; N an 8-byte little-endian IEEE double; D the
// Julian day number as such a double (0 for the empty date); L one byte 1/0.
//
// Restoring is additive and limited by mask: only names matching the mask of
// the file's owner are taken (each becomes the visible variable of that name,
// else a new private of the current frame); every other stored name is left
// out and reported to the caller, which logs it.  Reading stops at the end of
// the data, at a record shorter than its header or value says, or at an
// unknown type byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace frame {

inline constexpr size_t kMemHeaderSize = 32;
inline constexpr size_t kMemNameSize = 11;
inline constexpr uint8_t kMemTypeFlag = 0x80;
inline constexpr uint8_t kMemEof = 0x1A;
// The longest text a record can hold (its length word counts the NUL too).
inline constexpr size_t kMemMaxText = 65534;

struct MemRecord {
  std::string name;  // as stored: upper case, at most 10 characters
  xb::Value value;
};

// The file image of `vars` in the given order.  Variables of other types
// (arrays, blocks, objects, NIL) and texts longer than kMemMaxText are left
// out; their names go to `skipped` when given.
std::string encode_mem(const std::vector<MemRecord>& vars,
                       std::vector<std::string>* skipped = nullptr);

// The records of a file image, in file order (see the stopping rules above).
// `damaged_at`, when given, gets the offset where reading stopped at a
// damaged record (short, or of an unknown type), else npos: the image ended
// with its end mark or with a whole record.
std::vector<MemRecord> decode_mem(std::string_view bytes, size_t* damaged_at = nullptr);

// The variables holding credentials (the online-shop service's login and
// password, IDOLOG and IDOPSW): never written to a .MEM file or an error
// dump.
bool is_secret_variable(std::string_view name);

// Saves every visible variable matching `mask` ("*" and "?"; empty means "*")
// of types C, N, D and L, but the secret ones, to `file` in ascending name
// order, replacing it atomically.  On failure the user is asked through MYALERT with the buttons
// "Powtórz" and "Zaniechaj"; "Powtórz" tries again, anything else answers
// false.  After a save, when the change register table exists, one entry
// "Zapisano parametry" is recorded through ZAPRZ.
bool VARSAVE(const std::string& file, std::string_view mask = "*");

// The locked read-modify-write of a file several stations save into: under
// the file's write lock the file is read afresh; the variables named in
// `changed` are written over it with their current values (a name the
// session does not know is left as the file has it), every other record
// keeps what the file holds, so what another station saved meanwhile
// survives, and visible variables matching `mask` that the file lacks are
// added.  The file is replaced atomically.  A missing file is created; a
// failure is asked about as in VARSAVE.  A successful save is recorded as in
// VARSAVE.
bool VARSAVE_MERGED(const std::string& file, const std::vector<std::string>& changed, std::string_view mask);

struct MemRestore {
  bool read = false;                  // the file could be read
  std::vector<std::string> restored;  // names assigned, in file order
  std::vector<std::string> ignored;   // names outside the mask, in file order
};

// Restores the variables of `file` whose names match `mask`; the names it
// ignores, and a damaged record that ended the reading, are noted in the run
// log (run_log.h).
MemRestore restore_mem(const std::string& file, std::string_view mask);
// The same for a file whose owner takes a fixed set of names: only the names
// in `names` (upper case) are taken; `label` names the set in the log note.
MemRestore restore_mem(const std::string& file, const std::vector<std::string>& names, std::string_view label);

}  // namespace frame
