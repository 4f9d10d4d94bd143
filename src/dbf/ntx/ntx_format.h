// NTX on-disk format: the header page and the B-tree page codecs.
//
// An NTX file is a sequence of 1024-byte pages; page 0 is the header, every
// pointer is an absolute byte offset (a multiple of 1024).  A tree page holds
// n keys through an offset table of max_items+1 slots kept in key order; slot
// i holds the child page of the keys before key i, the record number and the
// key bytes; slot n holds only the rightmost child.  A page is a leaf when the
// child of slot 0 is 0.  See docs/formats/ntx.md.
//
// Decoding never trusts the bytes: NtxHeader::decode and NtxPage::check
// answer a damaged status naming the fault instead of reading out of range.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "dbf/ntx/ntx_status.h"

namespace ntx {

inline constexpr uint32_t kPageSize = 1024;
inline constexpr uint64_t kLockOffset = 1'000'000'000;  // index lock byte
inline constexpr uint16_t kSignaturePlain = 0x0006;     // plain index (5.x layout)
inline constexpr uint16_t kSignatureFor = 0x0001;       // FOR text present
inline constexpr uint16_t kSignaturePartial = 0x0008;   // scoped, not maintainable
inline constexpr uint16_t kSignatureNewLock = 0x0010;   // other lock offset: refused
inline constexpr uint16_t kSignatureSummer87 = 0x0003;
inline constexpr size_t kExprSize = 256;  // key and FOR text fields
inline constexpr size_t kMaxKeySize = 256;
inline constexpr size_t kTagSize = 12;

// Header field offsets.
inline constexpr size_t kOffSignature = 0;
inline constexpr size_t kOffVersion = 2;
inline constexpr size_t kOffRoot = 4;
inline constexpr size_t kOffFreePage = 8;
inline constexpr size_t kOffItemSize = 12;
inline constexpr size_t kOffKeySize = 14;
inline constexpr size_t kOffKeyDec = 16;
inline constexpr size_t kOffMaxItems = 18;
inline constexpr size_t kOffHalfItems = 20;
inline constexpr size_t kOffKeyExpr = 22;
inline constexpr size_t kOffUnique = 278;
inline constexpr size_t kOffDescend = 280;
inline constexpr size_t kOffForExpr = 282;
inline constexpr size_t kOffTag = 538;
// A save of a shared index that writes its pages apart from the header sets
// this mark (4 bytes "SAVE") in the header before its first page write and
// clears it with its last write (the header).  Others leave the bytes 0.
inline constexpr size_t kOffSaveMark = 1016;
inline constexpr uint8_t kSaveMark[4] = {'S', 'A', 'V', 'E'};
inline bool has_save_mark(const uint8_t* header) { return std::memcmp(header + kOffSaveMark, kSaveMark, 4) == 0; }

// Item slot layout inside a tree page.
inline constexpr size_t kItemChild = 0;
inline constexpr size_t kItemRecno = 4;
inline constexpr size_t kItemKey = 8;
inline constexpr size_t kItemOverhead = 8;

using PageBytes = std::array<uint8_t, kPageSize>;

inline uint16_t get16(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Keys per page for a key size: floor(1022 / (key_size + 10)) - 1, less one
// when odd and above 2 (the value other programs write; readers use the
// header's own value).
uint16_t max_items_for(uint16_t key_size);

struct NtxHeader {
  uint16_t signature = kSignaturePlain;
  uint16_t version = 0;
  uint32_t root = 0;
  uint32_t free_page = 0;
  uint16_t item_size = 0;
  uint16_t key_size = 0;
  uint16_t key_dec = 0;
  uint16_t max_items = 0;
  uint16_t half_items = 0;
  std::string key_expr;  // CP852, at most 255 bytes
  std::string for_expr;
  std::string tag;
  bool unique = false;
  bool descending = false;

  // A header for a new, empty index (root page at 1024).
  static NtxHeader make(uint16_t key_size, uint16_t key_dec, std::string key_expr,
                        std::string for_expr, bool unique, bool descending);

  void encode(PageBytes& page) const;
  // Checks every field a reader relies on; `file` names the file in messages.
  static NtxResult<NtxHeader> decode(const PageBytes& page, const std::string& file);
};

// A view over one tree page's bytes.  Accessors take the header's sizes;
// they are safe only after check() succeeded for this page.
class NtxPage {
 public:
  NtxPage(uint8_t* bytes, const NtxHeader& h)
      : b_(bytes), key_size_(h.key_size), item_size_(h.item_size), max_items_(h.max_items) {}

  uint16_t count() const { return get16(b_); }
  uint8_t* item(int i) const { return b_ + get16(b_ + 2 + 2 * i); }
  uint32_t child(int i) const { return get32(item(i) + kItemChild); }
  uint32_t recno(int i) const { return get32(item(i) + kItemRecno); }
  const uint8_t* key(int i) const { return item(i) + kItemKey; }
  bool is_leaf() const { return child(0) == 0; }

  // Structural check of the page at `offset` in a file of `file_size` bytes:
  // key count within the page's capacity, slot offsets inside the page and
  // distinct, child pointers page-aligned, inside the file and either all
  // zero (leaf) or all non-zero.
  NtxStatus check(uint32_t offset, uint64_t file_size, const std::string& file) const;

  // Lays out an empty page with the slot table in natural order.
  void init_empty();
  void set_count(uint16_t n) { put16(b_, n); }
  void set_child(int i, uint32_t c) { put32(item(i) + kItemChild, c); }
  void set_item(int i, uint32_t child, uint32_t recno, const uint8_t* key);
  // A leaf's item put in at `i` (count below capacity) or taken out of it,
  // in place: the slot table moves by one, the items stay where they are
  // and the freed slot is the one after the last (as a rewrite would lay it).
  void insert_leaf_item(int i, uint32_t recno, const uint8_t* key);
  void erase_leaf_item(int i);

 private:
  uint8_t* b_;
  uint16_t key_size_;
  uint16_t item_size_;
  uint16_t max_items_;
};

}  // namespace ntx
