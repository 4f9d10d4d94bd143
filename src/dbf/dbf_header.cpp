/*
 * Builds, parses and writes the header of a DBF table. for_fields() makes a header from field
 * definitions; decode() checks one read from file bytes and keeps a copy in raw; encode() writes
 * it out. encode() reuses raw while its length still equals header_len, so bytes this code does
 * not interpret survive, and only the version, date and count prefix is rewritten. Both build
 * paths give each field its byte offset in the record starting at 1. Both reject duplicate names
 * and bad widths through check_def. Multi-byte numbers are little-endian.
 */
#include "dbf/dbf_header.h"

#include <cstring>
#include <set>

#include "platform/clock.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/error.h"

namespace dbf {

namespace {

// Little-endian reads and writes: the first byte is the lowest.
uint16_t get16(const char* p) { return uint16_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8)); }
uint32_t get32(const char* p) {
  return uint32_t(uint8_t(p[0])) | (uint32_t(uint8_t(p[1])) << 8) | (uint32_t(uint8_t(p[2])) << 16) |
         (uint32_t(uint8_t(p[3])) << 24);
}
void put16(char* p, uint16_t v) {
  p[0] = char(v & 0xFF);
  p[1] = char(v >> 8);
}
void put32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}

// Builds a corruption status that names the file, prefixing a Polish message to the fault text.
Status damaged(const std::string& file, std::string_view what) {
  std::string text = "Uszkodzony zbiór: ";
  text.append(what);
  return Status::error(xb::kGenCorruption, xb::pl(text), file);
}

// Only A-Z, 0-9 and '_' are allowed; callers upper-case names first.
bool valid_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Width rules per type; answers a description of the fault or "".
std::string check_def(const FieldDef& d) {
  // A character field needs only a non-zero length, which may reach 65535. A number needs room for
  // the point and one digit beyond its decimals; e.g. length 5 allows at most 3 decimals.
  switch (FieldType(d.type)) {
    case FieldType::kChar:
      if (d.len == 0) return "zerowa długość pola znakowego";
      return {};
    case FieldType::kNum:
      if (d.len == 0 || d.len > 255) return "niedozwolona długość pola numerycznego";
      if (d.dec > 0 && d.dec + 1 >= d.len) return "niedozwolona liczba miejsc dziesiętnych";
      return {};
    case FieldType::kDate:
      return d.len == kDateWidth ? std::string() : "pole daty o długości innej niż 8";
    case FieldType::kLogical:
      return d.len == kLogicalWidth ? std::string() : "pole logiczne o długości innej niż 1";
    case FieldType::kMemo:
      return d.len == kMemoWidth ? std::string() : "pole memo o długości innej niż 10";
  }
  return "nieznany typ pola";
}

}  // namespace

bool DbfHeader::has_memo_fields() const {
  for (const Field& f : fields)
    if (f.type() == FieldType::kMemo) return true;
  return false;
}

Status DbfHeader::for_fields(std::span<const FieldDef> defs, DbfHeader* out) {
  DbfHeader h;
  // An empty list, or more than kMaxFields definitions, fails before any field is looked at.
  if (defs.empty()) return Status::error(xb::kGenCreate, xb::pl("Pusta lista pól"));
  if (defs.size() > kMaxFields) return Status::error(xb::kGenCreate, xb::pl("Za dużo pól"));
  std::set<std::string> seen;
  // Offsets start at 1, so byte 0 of every record lies outside the fields.
  uint32_t offset = 1;
  for (const FieldDef& in : defs) {
    FieldDef d = in;
    // Names are compared and stored in upper case with trailing blanks cut, so "name " and "NAME"
    // are duplicates.
    d.name = xb::pl_upper(d.name);
    while (!d.name.empty() && d.name.back() == ' ') d.name.pop_back();
    d.type = xb::pl_upper(d.type);
    // Date, logical and memo widths are forced to their fixed sizes whatever the caller gave, and
    // only numbers keep decimals.
    if (d.type == 'D') d.len = kDateWidth;
    if (d.type == 'L') d.len = kLogicalWidth;
    if (d.type == 'M') d.len = kMemoWidth;
    if (d.type != 'N') d.dec = 0;
    // A name must be non-empty, no longer than kMaxFieldName, and must not start with a digit.
    bool name_ok = !d.name.empty() && d.name.size() <= kMaxFieldName && !(d.name[0] >= '0' && d.name[0] <= '9');
    for (char c : d.name) name_ok = name_ok && valid_name_char(c);
    if (!name_ok) return Status::error(xb::kGenCreate, xb::pl("Niedozwolona nazwa pola: ") + d.name);
    if (!seen.insert(d.name).second) return Status::error(xb::kGenCreate, xb::pl("Powtórzona nazwa pola: ") + d.name);
    if (d.type == 'N' && d.len > kMaxNumWidth)
      return Status::error(xb::kGenCreate, xb::pl("Niedozwolona długość pola: ") + d.name);
    std::string fault = check_def(d);
    if (!fault.empty()) return Status::error(xb::kGenCreate, xb::pl(fault) + ": " + d.name);
    // The record length, including its first byte, must fit in 16 bits.
    if (offset + d.len > 65535) return Status::error(xb::kGenCreate, xb::pl("Za długi rekord"));
    h.fields.push_back(Field{d, offset});
    offset += d.len;
  }
  h.record_len = uint16_t(offset);
  // The header is the fixed prefix, one descriptor per field, and two more bytes, the first
  // holding the terminator.
  h.header_len = uint16_t(kHeaderSize + kDescriptorSize * defs.size() + 2);
  // The version byte records whether any memo field exists.
  h.version = h.has_memo_fields() ? kVersionMemo : kVersionPlain;
  h.stamp_today();
  *out = std::move(h);
  return Status::ok();
}

void DbfHeader::stamp_today() {
  const plat::LocalTime t = plat::local_now();
  year = t.year;
  month = t.month;
  day = t.day;
}

void DbfHeader::encode_prefix(char out[8]) const {
  out[0] = char(version);
  // The year is stored as an offset from 1900; years before 1900 are written as 0.
  out[1] = char(year >= 1900 ? year - 1900 : 0);
  out[2] = char(month);
  out[3] = char(day);
  put32(out + 4, count);
}

std::vector<char> DbfHeader::encode() const {
  // A decoded header of the same length is copied as it was read, with only the first 8 bytes
  // rewritten.
  if (raw.size() == header_len && header_len >= kHeaderSize) {
    std::vector<char> b = raw;
    encode_prefix(b.data());
    return b;
  }
  std::vector<char> b(header_len, 0);
  encode_prefix(b.data());
  put16(b.data() + kOffHeaderLen, header_len);
  put16(b.data() + kOffRecordLen, record_len);
  size_t pos = kHeaderSize;
  for (const Field& f : fields) {
    char* d = b.data() + pos;
    // Names are cut to kMaxFieldName bytes. The zero-filled buffer gives the rest of the name
    // area, and the other descriptor bytes not set here, their zeros.
    std::memcpy(d, f.def.name.data(), std::min(f.def.name.size(), kMaxFieldName));
    d[11] = f.def.type;
    // Character lengths take 16 bits over bytes 16 and 17. Other types keep the length in byte 16
    // and the decimals in byte 17. decode reads the same layout.
    if (f.type() == FieldType::kChar) {
      d[16] = char(f.def.len & 0xFF);
      d[17] = char(f.def.len >> 8);
    } else {
      d[16] = char(f.def.len);
      d[17] = char(f.def.dec);
    }
    pos += kDescriptorSize;
  }
  b[pos] = char(kHeaderTerminator);
  return b;
}

// Lets a caller learn how many bytes to read before decode. Answers 0 when fewer than the prefix's
// bytes are given.
uint16_t DbfHeader::peek_header_len(std::span<const char> data) {
  return data.size() < kHeaderSize ? 0 : get16(data.data() + kOffHeaderLen);
}

Status DbfHeader::decode(std::span<const char> data, const std::string& file, DbfHeader* out) {
  if (data.size() < kHeaderSize) return damaged(file, "nagłówek krótszy niż 32 bajty");
  const char* p = data.data();
  DbfHeader h;
  h.version = uint8_t(p[0]);
  if (h.version != kVersionPlain && h.version != kVersionMemo)
    return Status::error(xb::kGenCorruption, xb::pl("Nieobsługiwany typ zbioru (bajt wersji ") +
                                                 std::to_string(h.version) + ")", file);
  int yy = uint8_t(p[1]);
  // Two-digit years from 80 up mean 19xx and lower ones 20xx; e.g. 95 gives 1995 and 24 gives
  // 2024. A zero year with a zero month means no date, 0.
  h.year = (yy == 0 && p[2] == 0) ? 0 : (yy >= 80 ? 1900 + yy : 2000 + yy);
  h.month = uint8_t(p[2]);
  h.day = uint8_t(p[3]);
  h.count = get32(p + kOffCount);
  h.header_len = get16(p + kOffHeaderLen);
  h.record_len = get16(p + kOffRecordLen);
  // No file holds 2^32 - 1 records: the count of a damaged header.
  if (h.count == 0xFFFFFFFFu) return damaged(file, "błędna liczba rekordów w nagłówku");
  // The header must hold at least one descriptor and the terminator.
  if (h.header_len < kHeaderSize + kDescriptorSize + 1)
    return damaged(file, "długość nagłówka za mała (" + std::to_string(h.header_len) + ")");
  if (data.size() < h.header_len) return damaged(file, "plik krótszy niż nagłówek");
  if (h.record_len < 2) return damaged(file, "długość rekordu za mała");
  size_t pos = kHeaderSize;
  uint32_t offset = 1;
  std::set<std::string> seen;
  // Reads descriptors until the terminator byte, or until the next one would run past header_len.
  while (pos + kDescriptorSize <= h.header_len && uint8_t(p[pos]) != kHeaderTerminator) {
    const char* d = p + pos;
    // The name is read up to its first NUL, at most one byte over the limit; trailing blanks are
    // cut and it is then trimmed to kMaxFieldName.
    std::string name(d, strnlen(d, kMaxFieldName + 1));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    size_t idx = h.fields.size() + 1;
    if (name.empty()) return damaged(file, "pusta nazwa pola nr " + std::to_string(idx));
    for (char c : name)
      if (uint8_t(c) < 0x20 || uint8_t(c) == 0x7F)
        return damaged(file, "znak sterujący w nazwie pola nr " + std::to_string(idx));
    if (name.size() > kMaxFieldName) name.resize(kMaxFieldName);
    FieldDef def;
    def.name = xb::pl_upper(name);
    def.type = xb::pl_upper(d[11]);
    if (def.type == 'C') {
      def.len = uint16_t(uint8_t(d[16]) | (uint8_t(d[17]) << 8));
    } else {
      def.len = uint8_t(d[16]);
      def.dec = def.type == 'N' ? uint8_t(d[17]) : 0;
    }
    std::string fault = check_def(def);
    if (!fault.empty()) return damaged(file, fault + " (" + def.name + ")");
    if (!seen.insert(def.name).second) return damaged(file, "powtórzona nazwa pola " + def.name);
    if (offset + def.len > 65535) return damaged(file, "za długi rekord");
    h.fields.push_back(Field{def, offset});
    offset += def.len;
    pos += kDescriptorSize;
  }
  if (h.fields.empty()) return damaged(file, "brak opisu pól");
  // The terminator must stand inside the header right after the last descriptor, or the header is
  // damaged.
  if (pos >= h.header_len || uint8_t(p[pos]) != kHeaderTerminator)
    return damaged(file, "brak znacznika końca opisu pól");
  // The field widths plus the leading byte must equal the stored record length.
  if (offset != h.record_len)
    return damaged(file, "długość rekordu " + std::to_string(h.record_len) + " niezgodna z opisem pól (" +
                             std::to_string(offset) + ")");
  // The raw bytes are kept so encode() can write them back unchanged apart from the prefix.
  h.raw.assign(p, p + h.header_len);
  *out = std::move(h);
  return Status::ok();
}

// Copies each field's definition, keeping the order, without its offset.
std::vector<FieldDef> structure_of(const std::vector<Field>& fields) {
  std::vector<FieldDef> out;
  out.reserve(fields.size());
  for (const Field& f : fields) out.push_back(f.def);
  return out;
}

}  // namespace dbf
