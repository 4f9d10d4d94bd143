/*
 * Checks a whole index by a depth-first walk from the root, then a walk of the free-page chain.
 * Each tree page is copied, counted and checked for fill and for key order against the separator
 * keys above it. Its record numbers go into the report in key order. seen_ gathers every tree
 * page, so a page reached twice, or a free page that is also in the tree, is caught. verify_ntx
 * makes one Verifier per call and answers the report only if run succeeds; the first fault ends
 * the check.
 */
#include "dbf/ntx/ntx_verify.h"

#include <unordered_set>

#include "xbase/cp852.h"

namespace ntx {

namespace {

class Verifier {
 public:
  Verifier(NtxFile& f, const NtxVerifyOptions& opt) : f_(f), opt_(opt), h_(f.header()) {}

  NtxStatus run(NtxVerifyReport& rep) {
    rep_ = &rep;
    // The minimum fill must be exactly half the capacity, rounded down: max_items 50 needs
    // half_items 25. Any other value is damage before any page is read.
    if (h_.half_items != h_.max_items / 2)
      return damaged(xb::pl("minimalne wypełnienie niezgodne z pojemnością strony"));
    NTX_TRY(walk(h_.root, 1, nullptr, nullptr));
    rep.depth = leaf_depth_;
    return free_list();
  }

 private:
  NtxStatus damaged(const std::string& what) { return ntx::damaged(f_.path(), what); }

  // lo and hi are the parent's separator keys, null at the tree's outer edges, and every key of
  // the page must lie between them. depth is 1 at the root.
  NtxStatus walk(uint32_t off, int depth, const uint8_t* lo, const uint8_t* hi) {
    if (depth > kMaxDepth) return damaged(xb::pl("pętla stron lub zbyt głębokie drzewo"));
    if (!seen_.insert(off).second)
      return damaged(xb::pl("strona osiągalna dwukrotnie (pętla) ") + std::to_string(off));
    auto p = f_.page(off);
    if (!p) return p.status();
    // Copy: walking the children may evict nothing, but keep the page stable.
    PageBytes bytes;
    std::memcpy(bytes.data(), *p, kPageSize);
    NtxPage v(bytes.data(), h_);
    ++rep_->pages;
    const int n = v.count();
    const KeyCompare& cmp = f_.compare();
    if (opt_.strict && off != h_.root && n < h_.half_items)
      return damaged(xb::pl("strona wypełniona poniżej połowy ") + std::to_string(off));
    if (off != h_.root && n == 0) return damaged(xb::pl("pusta strona ") + std::to_string(off));
    for (int i = 0; i < n; ++i) {
      const uint8_t* k = v.key(i);
      if ((lo && cmp.compare(lo, k) > 0) || (hi && cmp.compare(k, hi) > 0) ||
          (i > 0 && cmp.compare(v.key(i - 1), k) > 0))
        return damaged(xb::pl("klucze nie w porządku na stronie ") + std::to_string(off));
    }
    if (v.is_leaf()) {
      // The first leaf reached fixes the depth that every later leaf must match.
      if (leaf_depth_ == 0) leaf_depth_ = depth;
      if (leaf_depth_ != depth) return damaged(xb::pl("liście na różnych poziomach"));
      for (int i = 0; i < n; ++i) NTX_TRY(record(v.recno(i)));
      return NtxStatus::ok();
    }
    // A page with n keys has n+1 children, and child i lies between key i-1 and key i. Each key's
    // record is taken after the child on its left, so the record numbers come in key order.
    for (int i = 0; i <= n; ++i) {
      NTX_TRY(walk(v.child(i), depth + 1, i > 0 ? v.key(i - 1) : lo, i < n ? v.key(i) : hi));
      if (i < n) NTX_TRY(record(v.recno(i)));
    }
    return NtxStatus::ok();
  }

  // recnos_ spans the whole tree, so a record under two different keys is also a duplicate.
  NtxStatus record(uint32_t recno) {
    if (recno == 0) return damaged(xb::pl("zerowy numer rekordu"));
    if (opt_.max_recno && recno > opt_.max_recno)
      return damaged(xb::pl("numer rekordu poza zbiorem danych: ") + std::to_string(recno));
    if (!recnos_.insert(recno).second)
      return damaged(xb::pl("rekord w indeksie dwukrotnie: ") + std::to_string(recno));
    rep_->recnos.push_back(recno);
    ++rep_->keys;
    return NtxStatus::ok();
  }

  NtxStatus free_list() {
    uint32_t off = h_.free_page;
    std::unordered_set<uint32_t> free;
    while (off != 0) {
      // The chain starts at the header's free_page and ends at offset 0.
      if (off % kPageSize != 0 || off + uint64_t(kPageSize) > f_.file_size())
        return damaged(xb::pl("lista wolnych stron poza zbiorem"));
      if (seen_.count(off)) return damaged(xb::pl("wolna strona używana w drzewie"));
      if (!free.insert(off).second) return damaged(xb::pl("pętla na liście wolnych stron"));
      auto p = f_.page(off);
      if (!p) return p.status();
      uint16_t slot = get16(*p + 2);
      // The slot read from byte 2 of the free page gives where the next offset lies; slot + 4
      // keeps that 4-byte read inside the page.
      if (slot + 4u > kPageSize) return damaged(xb::pl("błędny wskaźnik na liście wolnych stron"));
      off = get32(*p + slot);
    }
    rep_->free_pages = uint32_t(free.size());
    return NtxStatus::ok();
  }

  NtxFile& f_;
  NtxVerifyOptions opt_;
  const NtxHeader& h_;
  NtxVerifyReport* rep_ = nullptr;
  std::unordered_set<uint32_t> seen_;
  std::unordered_set<uint32_t> recnos_;
  int leaf_depth_ = 0;
};

}  // namespace

NtxResult<NtxVerifyReport> verify_ntx(NtxFile& f, const NtxVerifyOptions& opt) {
  NtxVerifyReport rep;
  Verifier v(f, opt);
  NTX_TRY(v.run(rep));
  return rep;
}

}  // namespace ntx
