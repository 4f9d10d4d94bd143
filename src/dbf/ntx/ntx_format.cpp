/*
 * Encodes and decodes the NTX header page and edits B-tree pages in place over raw 1024-byte
 * buffers. NtxHeader::make fills in the sizes for a new index and encode writes the fields at
 * fixed offsets. decode reads them back and rejects any value that would make a reader index out
 * of range. NtxPage works on one page's bytes using the header's sizes, and check must pass before
 * its accessors or leaf edits touch the slot table.
 */
#include "dbf/ntx/ntx_format.h"

#include <algorithm>

#include "platform/paths.h"
#include "xbase/cp852.h"

namespace ntx {

NtxStatus damaged(const std::string& file, const std::string& what) {
  return NtxStatus::error(xb::kGenCorruption,
                          xb::pl("Uszkodzony zbiór indeksowy ") + plat::program_form(file) + ": " + what);
}

uint16_t max_items_for(uint16_t key_size) {
  // Each item costs 2 slot bytes plus key_size+8 item bytes out of the 1022 left after the count,
  // and one place goes to the rightmost-child slot. Example: key_size 8 gives 1022/18 = 56, less 1
  // is 55, odd so 54; key_size 10 gives 51 - 1 = 50.
  int m = 1022 / (key_size + 10) - 1;
  if (m > 2 && (m & 1)) --m;
  // Large keys still get at least 2 items: key_size 256 gives 1022/266 - 1 = 2.
  return uint16_t(std::max(m, 2));
}

NtxHeader NtxHeader::make(uint16_t key_size, uint16_t key_dec, std::string key_expr,
                          std::string for_expr, bool unique, bool descending) {
  NtxHeader h;
  h.signature = uint16_t(kSignaturePlain | (for_expr.empty() ? 0 : kSignatureFor));
  h.version = 1;
  // The root is the first page after the header.
  h.root = kPageSize;
  h.key_size = key_size;
  h.item_size = uint16_t(key_size + kItemOverhead);
  h.key_dec = key_dec;
  h.max_items = max_items_for(key_size);
  h.half_items = uint16_t(h.max_items / 2);
  h.key_expr = std::move(key_expr);
  h.for_expr = std::move(for_expr);
  h.unique = unique;
  h.descending = descending;
  return h;
}

static void put_text(uint8_t* p, size_t size, const std::string& s) {
  // Copies at most size-1 bytes and writes no terminator itself; encode zero-fills the page first,
  // so the last byte of each field stays 0 and longer text is cut.
  size_t n = std::min(s.size(), size - 1);
  std::memcpy(p, s.data(), n);
}

static std::string get_text(const uint8_t* p, size_t size) {
  // A field with no zero byte is taken whole, so the text never exceeds `size` bytes.
  const uint8_t* end = static_cast<const uint8_t*>(std::memchr(p, 0, size));
  return std::string(reinterpret_cast<const char*>(p), end ? size_t(end - p) : size);
}

void NtxHeader::encode(PageBytes& page) const {
  page.fill(0);
  uint8_t* p = page.data();
  put16(p + kOffSignature, signature);
  put16(p + kOffVersion, version);
  put32(p + kOffRoot, root);
  put32(p + kOffFreePage, free_page);
  put16(p + kOffItemSize, item_size);
  put16(p + kOffKeySize, key_size);
  put16(p + kOffKeyDec, key_dec);
  put16(p + kOffMaxItems, max_items);
  put16(p + kOffHalfItems, half_items);
  put_text(p + kOffKeyExpr, kExprSize, key_expr);
  p[kOffUnique] = unique ? 1 : 0;
  p[kOffDescend] = descending ? 1 : 0;
  put_text(p + kOffForExpr, kExprSize, for_expr);
  put_text(p + kOffTag, kTagSize, tag);
}

NtxResult<NtxHeader> NtxHeader::decode(const PageBytes& page, const std::string& file) {
  const uint8_t* p = page.data();
  NtxHeader h;
  h.signature = get16(p + kOffSignature);
  h.version = get16(p + kOffVersion);
  h.root = get32(p + kOffRoot);
  h.free_page = get32(p + kOffFreePage);
  h.item_size = get16(p + kOffItemSize);
  h.key_size = get16(p + kOffKeySize);
  h.key_dec = get16(p + kOffKeyDec);
  h.max_items = get16(p + kOffMaxItems);
  h.half_items = get16(p + kOffHalfItems);
  h.key_expr = get_text(p + kOffKeyExpr, kExprSize);
  h.unique = p[kOffUnique] != 0;
  h.descending = p[kOffDescend] == 1;

  // Clears the FOR, partial and lock bits; the Summer87 value 0x0003 clears to 0x0002, so it
  // passes only by the exact match.
  uint16_t base = h.signature & ~(kSignatureFor | kSignaturePartial | kSignatureNewLock);
  if (base != kSignaturePlain && h.signature != kSignatureSummer87)
    return damaged(file, xb::pl("nieznana sygnatura zbioru"));
  if (h.signature & kSignatureNewLock)
    return NtxStatus::error(xb::kGenUnsupported,
                            xb::pl("Nieobsługiwany sposób blokowania zbioru indeksowego ") + file);
  // The FOR text is read only when the FOR bit is set, and the Summer87 value carries that bit
  // too.
  if (h.signature & kSignatureFor) h.for_expr = get_text(p + kOffForExpr, kExprSize);
  h.tag = get_text(p + kOffTag, kTagSize);
  if (h.key_size == 0 || h.key_size > kMaxKeySize)
    return damaged(file, xb::pl("błędna długość klucza"));
  if (h.item_size != h.key_size + kItemOverhead)
    return damaged(file, xb::pl("długość pozycji niezgodna z długością klucza"));
  // Bytes the layout needs: the count word plus max_items+1 slots, each with a 2-byte offset and
  // one item. Example: item_size 16 and max_items 54 need 2 + 55*18 = 992 bytes.
  size_t need = 2 + (size_t(h.max_items) + 1) * (2 + h.item_size);
  if (h.max_items < 2 || need > kPageSize)
    return damaged(file, xb::pl("błędna liczba kluczy na stronie"));
  // Above half the capacity a merge of two pages would not fit one page.
  if (h.half_items == 0 || h.half_items > h.max_items / 2)
    return damaged(file, xb::pl("błędne minimalne wypełnienie strony"));
  // Root and free list are byte offsets and must be page-aligned; a zero free_page passes.
  if (h.root == 0 || h.root % kPageSize != 0)
    return damaged(file, xb::pl("błędny adres korzenia"));
  if (h.free_page % kPageSize != 0)
    return damaged(file, xb::pl("błędny adres listy wolnych stron"));
  if (h.key_expr.empty()) return damaged(file, xb::pl("brak wyrażenia klucza"));
  return h;
}

NtxStatus NtxPage::check(uint32_t offset, uint64_t file_size, const std::string& file) const {
  uint16_t n = count();
  if (n > max_items_)
    return damaged(
        file, xb::pl("liczba kluczy przekracza pojemność strony ") + std::to_string(offset));
  // First byte after the slot table; with max_items 54 it is 2 + 2*55 = 112, where init_empty puts
  // the first item.
  const size_t table_end = 2 + 2 * (size_t(max_items_) + 1);
  // One pass over the slots: each item inside the page, its child pointer
  // like the first one's (all zero in a leaf) and inside the file.  Slot
  // offsets that rise from slot to slot (pages as written whole) cannot
  // repeat; others are looked over for a repeat afterwards.
  bool rising = true;
  uint16_t prev = 0;
  bool leaf = true;
  for (int i = 0; i <= n; ++i) {
    const uint16_t off = get16(b_ + 2 + 2 * i);
    // Each item must lie between the slot table and the page end, which also keeps `off` below
    // 1024 for the bitmap below.
    if (off < table_end || off + item_size_ > kPageSize)
      return damaged(file, xb::pl("adres pozycji poza stroną ") + std::to_string(offset));
    rising = rising && off > prev;
    prev = off;
    const uint32_t c = get32(b_ + off + kItemChild);
    // Slot 0 decides leaf or branch, and slot n (the rightmost child) is held to the same rule.
    if (i == 0) leaf = c == 0;
    if (leaf != (c == 0))
      return damaged(file, xb::pl("niespójne wskaźniki stron podrzędnych na stronie ") +
                                          std::to_string(offset));
    // A child must be aligned, and its whole page must end within file_size.
    if (c != 0 && (c % kPageSize != 0 || c + uint64_t(kPageSize) > file_size))
      return damaged(
          file, xb::pl("wskaźnik strony poza zbiorem na stronie ") + std::to_string(offset));
  }
  if (rising) return NtxStatus::ok();
  std::array<uint64_t, kPageSize / 64> used{};  // one bit per offset
  for (int i = 0; i <= n; ++i) {
    const uint16_t off = get16(b_ + 2 + 2 * i);
    const uint64_t bit = uint64_t(1) << (off % 64);
    if (used[off / 64] & bit)
      return damaged(
          file, xb::pl("powtórzony adres pozycji na stronie ") + std::to_string(offset));
    used[off / 64] |= bit;
  }
  return NtxStatus::ok();
}

void NtxPage::init_empty() {
  std::memset(b_, 0, kPageSize);
  // Items follow the table back to back: with max_items 54 and item_size 16, slot 54 points at 112
  // + 54*16 = 976 and ends at 992.
  const uint16_t first = uint16_t(2 + 2 * (max_items_ + 1));
  for (int i = 0; i <= max_items_; ++i) put16(b_ + 2 + 2 * i, uint16_t(first + i * item_size_));
}

void NtxPage::insert_leaf_item(int i, uint32_t recno, const uint8_t* key) {
  const int n = count();
  uint8_t* slots = b_ + 2;
  // Slot n+1 is the first unused slot and holds a free item offset; it exists only while the count
  // is below max_items.
  const uint16_t free_slot = get16(slots + 2 * (n + 1));
  // Moves slots i..n, including the rightmost-child slot, up by one. Example: with n 3 and i 1,
  // slots 1..3 move to 2..4 and slot 1 takes the offset saved from slot 4.
  std::memmove(slots + 2 * (i + 1), slots + 2 * i, size_t(2 * (n + 1 - i)));
  put16(slots + 2 * i, free_slot);
  // Zeroing leaves the child at 0, as a leaf item needs.
  std::memset(b_ + free_slot, 0, item_size_);
  set_item(i, 0, recno, key);
  set_count(uint16_t(n + 1));
}

void NtxPage::erase_leaf_item(int i) {
  const int n = count();
  uint8_t* slots = b_ + 2;
  const uint16_t gone = get16(slots + 2 * i);
  std::memmove(slots + 2 * i, slots + 2 * (i + 1), size_t(2 * (n - i)));
  // The freed offset goes to slot n, which becomes the first unused slot once the count drops.
  put16(slots + 2 * n, gone);
  std::memset(b_ + gone, 0, item_size_);
  set_count(uint16_t(n - 1));
}

void NtxPage::set_item(int i, uint32_t child, uint32_t recno, const uint8_t* key) {
  uint8_t* it = item(i);
  put32(it + kItemChild, child);
  put32(it + kItemRecno, recno);
  // Copies key_size_ bytes, so `key` must hold that many.
  std::memcpy(it + kItemKey, key, key_size_);
}

}  // namespace ntx
