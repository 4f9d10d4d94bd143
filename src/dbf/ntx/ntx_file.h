// NtxFile: one open NTX index file: its header, a page cache, the index lock
// and the B-tree operations (insert, erase, seek, ordered walk).
//
// States: open (header decoded and checked) until destroyed; after a failed
// write the handle is broken and answers the same failure until reopened.
//
// Sharing.  With `shared` set, every access happens inside lock()/unlock():
// lock(false) takes the shared lock on byte 1,000,000,000 (readers), lock(true)
// the exclusive one (writers).  Taking a lock re-reads the header; when its
// update counter or root moved (another process wrote), all cached pages are
// dropped.  Releasing a write lock writes the changed pages, then the header
// with the counter advanced.  Without `shared` the file is ours alone: the
// lock calls only count, and changes reach the disk on flush() or close.
// Locks nest; only the outermost call acts.
//
// Cursors.  An NtxCursor is a path from the root to one entry.  Any change of
// the tree or drop of the cache advances generation(); a cursor from an older
// generation must be re-found (find() by key and record) before it moves.
// Generations are unique in the process (no two handles share one), so an
// unchanged generation also tells that no other station's change was seen.
//
// Changes (insert, erase, clear) are in ntx_file_edit.cpp.
//
// Damage.  Every page is checked as it is read (NtxPage::check); descents
// deeper than kMaxDepth are reported as a page loop.  A damaged file answers
// a kGenCorruption status and never crashes or loops.
//
// Interrupted saves.  A shared save that cannot go out in one write (pages
// apart from the header) first writes the pages it overwrites and the
// header, as on the disk, to the before-images file (`NAME.$$B`,
// ntx_save_images.cpp), then the header with the save mark (kOffSaveMark),
// then the pages, then the header without it.  The mark is set and cleared
// under one hold of the exclusive index lock, so whoever takes the lock (or
// opens the index) and finds it set knows that the writer died in the
// middle of its save: it puts the before-images back under the exclusive
// lock (the index as its last complete save left it, header and update
// counter included) and goes on.  Before-images that are missing or unsound
// leave the mark, and every read and change of the index answers the damage
// until the index is built anew (the writer's intent record has the next
// open that finds the table unused do it).  An exclusive index needs no
// mark: its writer's intent record covers it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbf/ntx/ntx_page_cache.h"
#include "dbf/ntx/ntx_format.h"
#include "dbf/ntx/ntx_key.h"
#include "dbf/ntx/ntx_status.h"
#include "platform/file.h"

namespace ntx {

inline constexpr int kMaxDepth = 40;

// The next generation of any index handle in the process (never 0).
inline uint64_t next_generation() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

// Test hook: the n-th page or header write of an index from now on is the
// last one (the process ends at once after it with exit code 86, as if
// killed); 0 switches it off.
void crash_after_page_write_for_test(int n);
// Clean pages kept between operations (32 MiB): the index of a million
// keys of 15 bytes stays whole, so a shared index read under an unchanged
// header costs one read a lock, not a leaf read besides.
inline constexpr size_t kMaxCleanPages = 32768;
// A shared index up to this size is read whole when a lock finds it changed.
inline constexpr uint64_t kWholeRead = 16 * 1024;

// The share-mode byte every open takes (the same byte as for tables): shared
// for a shared open, exclusive for an exclusive one; a conflict fails the
// open as a sharing violation (general code 21, system code 32).
enum class ShareByte { None, Shared, Exclusive };

struct NtxOptions {
  bool shared = false;
  ShareByte share_byte = ShareByte::None;
  bool read_only = false;
  KeyType key_type = KeyType::Char;
  const uint8_t* weights = nullptr;  // collation of character keys; null: byte order
  size_t cache_pages = kMaxCleanPages;  // clean pages kept between operations
};

struct NtxCursor {
  struct Frame {
    uint32_t page;
    int index;  // the entry on the last frame; the child descended on others
  };
  std::vector<Frame> path;
  uint64_t generation = 0;
  bool valid = false;  // on an entry (false: before the first / after the last)
  uint32_t recno = 0;
  std::string key;
};

class NtxFile {
 public:
  static NtxResult<std::unique_ptr<NtxFile>> open(const std::string& path, const NtxOptions& opt);
  // Creates (or truncates) the file as an empty index with header `h`.
  static NtxResult<std::unique_ptr<NtxFile>> create(const std::string& path, NtxHeader h,
                                                    const NtxOptions& opt);
  ~NtxFile();
  NtxFile(const NtxFile&) = delete;
  NtxFile& operator=(const NtxFile&) = delete;

  const NtxHeader& header() const { return header_; }
  const std::string& path() const { return path_; }
  // The file as the program names it, for messages.
  const std::string& name() const { return name_; }
  const KeyCompare& compare() const { return cmp_; }
  const NtxOptions& options() const { return opt_; }
  uint64_t generation() const { return generation_; }
  uint64_t file_size() const { return file_size_; }

  // The key type decides whether the collation applies; an index opened
  // before its key was evaluated is told here.
  void set_key_type(KeyType t);

  NtxStatus lock(bool write);
  NtxStatus unlock();

  // Adds (key, recno); equal keys are kept in record-number order (a file
  // whose equal keys came in another order keeps it: the new one goes among
  // them).
  // `key` has header().key_size bytes.
  NtxStatus insert(const uint8_t* key, uint32_t recno);
  // Removes the entry (key, recno); answers false when it is not there.
  NtxResult<bool> erase(const uint8_t* key, uint32_t recno);
  // Empties the tree (one empty root page, free list cleared).
  NtxStatus clear();
  // Writes changed pages and the header; with `sync` also fsyncs, when
  // anything was written through this handle since its last sync.
  NtxStatus flush(bool sync);
  // Written through this handle since its last sync.
  bool unsynced() const { return unsynced_; }
  // The fsync of flush (when unsynced).  Touches nothing but this handle's
  // sync state: runs on another thread while other files are flushed.
  NtxStatus sync();
  // The failure that broke the handle (ok while it is sound).
  const NtxStatus& broken() const { return broken_; }

  // Cursor movement.  Each leaves `c.valid` false at the end it ran off.
  NtxStatus first(NtxCursor& c);
  NtxStatus last(NtxCursor& c);
  NtxStatus next(NtxCursor& c);
  NtxStatus prev(NtxCursor& c);
  // First entry whose first `len` key bytes are >= `key` in index order, or
  // with `after`, the first whose first `len` bytes are > `key`.
  NtxStatus seek(NtxCursor& c, const uint8_t* key, size_t len, bool after);
  // The entry (key, recno); `c.valid` false when absent.
  NtxStatus find(NtxCursor& c, const uint8_t* key, uint32_t recno);

  // A checked page (for walkers such as the verifier).
  NtxResult<const uint8_t*> page(uint32_t offset);

 private:
  using Cached = CachedPage;
  struct Item {
    uint32_t child;
    uint32_t recno;
    std::string key;
  };
  struct Node {
    std::vector<Item> items;
    uint32_t right = 0;  // child after the last item
    bool leaf() const { return right == 0; }
  };

  NtxFile(std::unique_ptr<plat::File> file, std::string path, const NtxOptions& opt);
  NtxStatus take_share_byte();
  // Decodes the header, read here or handed in as `read` (the bytes a lock
  // just read), and takes the file's size.
  NtxStatus load_header(const PageBytes* read = nullptr);
  NtxStatus write_header();
  NtxStatus write_changes(const std::vector<uint32_t>& dirty);  // sorted offsets
  NtxStatus write_save_mark();
  // Before-images of a shared save (ntx_save_images.cpp).
  enum class Hold { None, Shared, Exclusive };
  NtxStatus write_save_images(const std::vector<uint32_t>& dirty, uint16_t mark_version);
  NtxStatus put_back_save(plat::File& f);
  NtxStatus settle_interrupted_save(Hold held);
  void forget_save_images();
  NtxStatus refresh_after_lock(bool write);
  void drop_cache();
  void trim_cache();
  NtxResult<uint8_t*> page_mut(uint32_t offset);
  NtxResult<uint32_t> alloc_page();
  NtxStatus free_page(uint32_t offset);
  NtxResult<Node> read_node(uint32_t offset);
  NtxStatus write_node(uint32_t offset, const Node& n);
  // The path from the root to the leaf position of the first item passing
  // `stop(page, index)`, an order-respecting test (the descents below).
  template <class Stop>
  NtxStatus descend(NtxCursor& c, Stop stop);
  // The path from the root to the leaf position where a seek for the first
  // `len` bytes of `key` lands (after equal keys with `after`).
  NtxStatus descend_to(NtxCursor& c, const uint8_t* key, size_t len, bool after);
  // The path to where (key, recno) is or would go, equal keys taken in
  // record-number order.
  NtxStatus descend_pair(NtxCursor& c, const uint8_t* key, uint32_t recno);
  NtxStatus descend_left(NtxCursor& c, uint32_t page);
  NtxStatus descend_right(NtxCursor& c, uint32_t page);
  NtxStatus step_forward(NtxCursor& c);
  NtxStatus step_backward(NtxCursor& c);
  NtxStatus settle_forward(NtxCursor& c);
  NtxStatus settle_backward(NtxCursor& c);
  NtxStatus fill(NtxCursor& c);
  NtxStatus fill_from(NtxCursor& c, const NtxPage& v);  // v: the page of the path's last frame
  NtxStatus insert_entry(const uint8_t* key, uint32_t recno);
  NtxStatus erase_at(NtxCursor& c);
  NtxStatus fix_underflow(std::vector<NtxCursor::Frame> path);
  NtxStatus borrow_right(uint32_t cur, Node& node, uint32_t roff, Node& rs, uint32_t poff,
                         Node& parent, Item& sep);
  NtxStatus io_error(const char* what, int err);
  NtxStatus loop_error();
  NtxPage view(uint8_t* b) const { return NtxPage(b, header_); }
  void map_file();
  void unmap_file();
  NtxResult<const uint8_t*> mapped_page(uint32_t offset);

  std::unique_ptr<plat::File> file_;
  std::string path_;
  std::string name_;
  std::string images_path_;  // the before-images of our shared saves
  std::vector<uint8_t> images_;
  bool wrote_images_ = false;
  NtxOptions opt_;
  NtxHeader header_;
  KeyCompare cmp_;
  uint64_t file_size_ = 0;
  uint64_t generation_ = next_generation();
  PageCache cache_;
  std::vector<uint8_t> whole_;  // a small index read whole; pages written in one go
  bool header_dirty_ = false;
  bool unsynced_ = false;  // written since the last sync
  bool any_dirty_ = false;  // a cached page may be dirty (flush looks only then)
  // Every change held is a key put into a leaf in place (no other page, no
  // header field changed): a save of them needs no before-images (ntx_file.cpp).
  bool inserts_only_ = false;
  int lock_depth_ = 0;
  bool lock_write_ = false;
  NtxStatus broken_;
  // An index opened exclusively is also mapped (read only): its pages are
  // read in place, with no copy and no kernel call, each checked once until
  // it changes.  Pages we change are in the cache, which is looked up first
  // while any of them may be unwritten; the file only grows while mapped
  // (clear() unmaps it).
  const uint8_t* map_ = nullptr;
  size_t map_len_ = 0;
  std::vector<uint64_t> map_checked_;  // one bit per mapped page
  void forget_checked(uint32_t offset) {
    if (size_t i = offset / kPageSize; i / 64 < map_checked_.size()) map_checked_[i / 64] &= ~(uint64_t(1) << (i % 64));
  }
};

}  // namespace ntx
