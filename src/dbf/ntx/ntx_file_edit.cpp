// NtxFile changes: insert, erase with rebalancing, clear.  A change keeps
// the in-order sequence of entries except for the one added or removed, and
// every page but the root between half and max keys: a split moves the
// middle key up, an underfull page borrows through its parent from a
// sibling with keys to spare or is merged with one.
#include <unistd.h>

#include <cerrno>

#include "dbf/ntx/ntx_file.h"
#include "platform/doserr.h"
#include "platform/paths.h"
#include "xbase/cp852.h"

namespace ntx {

NtxStatus NtxFile::insert(const uint8_t* key, uint32_t recno) {
  if (!broken_) return broken_;
  if (opt_.read_only) return NtxStatus::error(xb::kGenReadonly, xb::pl("Zbiór indeksowy tylko do odczytu ") + name_);
  trim_cache();
  // A change that fails halfway leaves pages changed in the cache: the
  // handle refuses every further write so that none of them reaches the
  // file.
  NtxStatus s = insert_entry(key, recno);
  if (!s) broken_ = s;
  return s;
}

NtxStatus NtxFile::insert_entry(const uint8_t* key, uint32_t recno) {
  NtxCursor c;
  NTX_TRY(descend_pair(c, key, recno));
  generation_ = next_generation();
  size_t level = c.path.size() - 1;
  {
    // The usual insert: into a leaf with room, in place.
    auto p = page(c.path[level].page);
    if (!p) return p.status();
    const NtxPage v = view(const_cast<uint8_t*>(*p));
    const int at = c.path[level].index;
    if (v.is_leaf() && v.count() < header_.max_items && at >= 0 && at <= v.count()) {
      const bool only = (inserts_only_ || !any_dirty_) && !header_dirty_;
      auto w = page_mut(c.path[level].page);
      if (!w) return w.status();
      view(*w).insert_leaf_item(at, recno, key);
      inserts_only_ = only;
      return NtxStatus::ok();
    }
  }
  auto leaf = read_node(c.path[level].page);
  if (!leaf) return leaf.status();
  Node node = std::move(*leaf);
  node.items.insert(
      node.items.begin() + c.path[level].index,
      Item{0, recno, std::string(reinterpret_cast<const char*>(key), header_.key_size)});
  for (;;) {
    uint32_t cur = c.path[level].page;
    if (node.items.size() <= header_.max_items) return write_node(cur, node);
    size_t m = node.items.size() / 2;
    Node left, right;
    left.items.assign(node.items.begin(), node.items.begin() + m);
    left.right = node.items[m].child;
    right.items.assign(node.items.begin() + m + 1, node.items.end());
    right.right = node.right;
    Item sep = node.items[m];
    sep.child = cur;
    auto roff = alloc_page();
    if (!roff) return roff.status();
    NTX_TRY(write_node(cur, left));
    NTX_TRY(write_node(*roff, right));
    if (level == 0) {
      auto nroot = alloc_page();
      if (!nroot) return nroot.status();
      Node root;
      root.items.push_back(sep);
      root.right = *roff;
      NTX_TRY(write_node(*nroot, root));
      header_.root = *nroot;
      header_dirty_ = true;
      return NtxStatus::ok();
    }
    --level;
    auto parent = read_node(c.path[level].page);
    if (!parent) return parent.status();
    node = std::move(*parent);
    size_t pi = size_t(c.path[level].index);
    node.items.insert(node.items.begin() + pi, sep);
    if (pi + 1 < node.items.size()) {
      node.items[pi + 1].child = *roff;
    } else {
      node.right = *roff;
    }
  }
}

NtxResult<bool> NtxFile::erase(const uint8_t* key, uint32_t recno) {
  if (!broken_) return broken_;
  if (opt_.read_only) return NtxStatus::error(xb::kGenReadonly, xb::pl("Zbiór indeksowy tylko do odczytu ") + name_);
  NtxCursor c;
  NTX_TRY(find(c, key, recno));
  if (!c.valid) return false;
  generation_ = next_generation();
  NtxStatus s = erase_at(c);
  if (!s) {
    broken_ = s;
    return s;
  }
  return true;
}

NtxStatus NtxFile::erase_at(NtxCursor& c) {
  std::vector<NtxCursor::Frame> path = c.path;
  uint32_t off = path.back().page;
  int i = path.back().index;
  {
    // The usual erase: from a leaf that keeps enough keys (or is the
    // root), in place.
    auto p = page(off);
    if (!p) return p.status();
    const NtxPage v = view(const_cast<uint8_t*>(*p));
    if (v.is_leaf() && i >= 0 && i < v.count() && (path.size() == 1 || v.count() - 1 >= header_.half_items)) {
      auto w = page_mut(off);
      if (!w) return w.status();
      view(*w).erase_leaf_item(i);
      return NtxStatus::ok();
    }
  }
  auto nr = read_node(off);
  if (!nr) return nr.status();
  Node node = std::move(*nr);
  if (node.leaf()) {
    node.items.erase(node.items.begin() + i);
    NTX_TRY(write_node(off, node));
    return fix_underflow(std::move(path));
  }
  // An inner entry is replaced by its predecessor, the last entry of the
  // rightmost leaf of its left subtree, which is then removed from that leaf.
  NtxCursor sub;
  sub.path = path;
  NTX_TRY(descend_right(sub, node.items[size_t(i)].child));
  uint32_t loff = sub.path.back().page;
  auto lr = read_node(loff);
  if (!lr) return lr.status();
  Node leaf = std::move(*lr);
  if (leaf.items.empty()) return damaged(path_, xb::pl("pusta strona liścia"));
  node.items[size_t(i)].recno = leaf.items.back().recno;
  node.items[size_t(i)].key = leaf.items.back().key;
  leaf.items.pop_back();
  NTX_TRY(write_node(off, node));
  NTX_TRY(write_node(loff, leaf));
  return fix_underflow(std::move(sub.path));
}

NtxStatus NtxFile::fix_underflow(std::vector<NtxCursor::Frame> path) {
  auto child_at = [](Node& n, size_t k) -> uint32_t& {
    return k < n.items.size() ? n.items[k].child : n.right;
  };
  while (!path.empty()) {
    uint32_t cur = path.back().page;
    auto nr = read_node(cur);
    if (!nr) return nr.status();
    Node node = std::move(*nr);
    if (path.size() == 1) {
      if (node.items.empty() && !node.leaf()) {
        header_.root = node.right;
        header_dirty_ = true;
        return free_page(cur);
      }
      return NtxStatus::ok();
    }
    if (node.items.size() >= header_.half_items) return NtxStatus::ok();
    uint32_t poff = path[path.size() - 2].page;
    size_t ci = size_t(path[path.size() - 2].index);
    auto pr = read_node(poff);
    if (!pr) return pr.status();
    Node parent = std::move(*pr);
    if (ci > parent.items.size())
      return damaged(path_, xb::pl("błędna ścieżka w drzewie"));
    if (ci > 0) {
      uint32_t loff = child_at(parent, ci - 1);
      auto lr = read_node(loff);
      if (!lr) return lr.status();
      Node ls = std::move(*lr);
      Item& sep = parent.items[ci - 1];
      if (ls.items.size() > header_.half_items) {  // borrow from the left
        node.items.insert(node.items.begin(), Item{ls.right, sep.recno, sep.key});
        sep.recno = ls.items.back().recno;
        sep.key = ls.items.back().key;
        ls.right = ls.items.back().child;
        ls.items.pop_back();
        NTX_TRY(write_node(loff, ls));
        NTX_TRY(write_node(cur, node));
        return write_node(poff, parent);
      }
      if (ci < parent.items.size()) {
        uint32_t roff = child_at(parent, ci + 1);
        auto rr = read_node(roff);
        if (!rr) return rr.status();
        Node rs = std::move(*rr);
        if (rs.items.size() > header_.half_items)
          return borrow_right(cur, node, roff, rs, poff, parent, parent.items[ci]);
      }
      // Merge into the left sibling.
      ls.items.push_back(Item{ls.right, sep.recno, sep.key});
      ls.items.insert(ls.items.end(), node.items.begin(), node.items.end());
      ls.right = node.right;
      child_at(parent, ci) = loff;
      parent.items.erase(parent.items.begin() + (ci - 1));
      NTX_TRY(write_node(loff, ls));
      NTX_TRY(free_page(cur));
    } else {
      if (parent.items.empty()) return damaged(path_, xb::pl("pusta strona wewnętrzna"));
      uint32_t roff = child_at(parent, 1);
      auto rr = read_node(roff);
      if (!rr) return rr.status();
      Node rs = std::move(*rr);
      Item& sep = parent.items[0];
      if (rs.items.size() > header_.half_items) return borrow_right(cur, node, roff, rs, poff, parent, sep);
      node.items.push_back(Item{node.right, sep.recno, sep.key});
      node.items.insert(node.items.end(), rs.items.begin(), rs.items.end());
      node.right = rs.right;
      child_at(parent, 1) = cur;
      parent.items.erase(parent.items.begin());
      NTX_TRY(write_node(cur, node));
      NTX_TRY(free_page(roff));
    }
    NTX_TRY(write_node(poff, parent));
    path.pop_back();
  }
  return NtxStatus::ok();
}

// Moves the separator `sep` of `parent` down to the end of the underfull
// page and the first entry of its right sibling up in its place.
NtxStatus NtxFile::borrow_right(uint32_t cur, Node& node, uint32_t roff, Node& rs, uint32_t poff,
                                Node& parent, Item& sep) {
  node.items.push_back(Item{node.right, sep.recno, sep.key});
  node.right = rs.items.front().child;
  sep.recno = rs.items.front().recno;
  sep.key = rs.items.front().key;
  rs.items.erase(rs.items.begin());
  NTX_TRY(write_node(roff, rs));
  NTX_TRY(write_node(cur, node));
  return write_node(poff, parent);
}

NtxStatus NtxFile::clear() {
  if (!broken_) return broken_;
  if (opt_.read_only) return NtxStatus::error(xb::kGenReadonly, xb::pl("Zbiór indeksowy tylko do odczytu ") + name_);
  cache_.clear();
  unmap_file();  // the file shrinks: no mapped page may outlive it
  generation_ = next_generation();
  if (plat::Status os = file_->truncate(2 * kPageSize); !os)
    return os.as(xb::kGenWrite, xb::pl("Błąd zapisu zbioru indeksowego ") + name_, name_);
  unsynced_ = true;
  file_size_ = 2 * kPageSize;
  header_.root = kPageSize;
  header_.free_page = 0;
  header_dirty_ = true;
  Cached& c = cache_[kPageSize];
  view(c.bytes.data()).init_empty();
  c.dirty = true;
  any_dirty_ = true;
  inserts_only_ = false;
  return NtxStatus::ok();
}

}  // namespace ntx
