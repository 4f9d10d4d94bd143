// The per-posting check of a turnover table: every posting (month,
// document, item) in the order of the month-and-document index has debit
// and credit records of equal value and one LP for all its records, and
// the items of each journal and month are numbered 1 .. n.  The records are
// read in file order and gathered by posting in bounded memory (the lines
// of a posting put in one of many parts by its hash, parts that do not fit
// written to scratch files, each part's postings gathered in a table); a
// table whose fields do not fit a line has its index walked instead.
#include "tools/fkbooks/check_postings.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbf/work_areas.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/threads.h"
#include "tables/areas.h"
#include "tools/fkbooks/table_in.h"
#include "tools/fkbooks/texts.h"
#include "xbase/cp852.h"

namespace fkbooks {

namespace {

// Records of one posting of a turnover table as the per-posting check
// needs them: one record, or a run of them one after another in the file
// (most postings' records are), added up.  The first 32 bytes order the
// first record of the line as the month-and-document index does: the
// posting (MM, NRDOW, NR_POZ as stored, zero-filled to 24 bytes), then
// KOL_POZ as the index writes it (4 bytes, right-aligned), then the record
// number big-endian, so that records of equal keys keep their file order;
// LP, DZIENNIK and TRANS are that record's.
struct PostingLine {
  char key[32];
  int64_t w, m;  // debit and credit of the records
  char lp[8];
  char journal[4];
  uint8_t numbered, one_lp, unused[2];  // one_lp: every record has the LP
};
static_assert(sizeof(PostingLine) == 64);

constexpr size_t kPostingBytes = 24, kKolAt = 24, kRecnoAt = 28;

using Lines = std::vector<PostingLine, plat::BigAllocator<PostingLine>>;

// Room for `n` lines in `lines`, at least a huge page of them (a smaller
// block would come from the heap, its pages touched one by one).
void reserve_lines(Lines& lines, size_t n) {
  lines.reserve(std::max(n, ((size_t(2) << 20) + sizeof(PostingLine) - 1) / sizeof(PostingLine)));
}

[[gnu::always_inline]] inline bool line_before(const PostingLine& a, const PostingLine& b) {
  for (size_t i = 0; i < sizeof a.key; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.key + i, 8);
    std::memcpy(&y, b.key + i, 8);
    if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y);
  }
  return false;
}

// The postings of two lines are the same: their first kPostingBytes bytes
// (zero past the posting's fields).
[[gnu::always_inline]] inline bool same_posting(const PostingLine& a, const PostingLine& b) {
  for (size_t i = 0; i < kPostingBytes; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.key + i, 8);
    std::memcpy(&y, b.key + i, 8);
    if (x != y) return false;
  }
  return true;
}

// Where the posting check's fields lie in a turnover table's record.
struct PostingFields {
  const dbf::Field *mm = nullptr, *nrdow = nullptr, *nr_poz = nullptr, *kol_poz = nullptr, *lp = nullptr,
                   *dziennik = nullptr, *trans = nullptr, *str = nullptr, *wartosc = nullptr;
  // Whether every field is there and fits its place in a PostingLine.
  bool fits() const {
    for (const dbf::Field* f : {mm, nrdow, nr_poz, kol_poz, lp, dziennik, trans, str, wartosc})
      if (!f) return false;
    return size_t(mm->len()) + nrdow->len() + nr_poz->len() <= kPostingBytes && kol_poz->len() <= 4 && lp->len() <= 8 &&
           dziennik->len() <= 4;
  }
  // A hash of the posting of record `rec`, taken from its fields where
  // the table holds them (not from a line just written: reading back bytes
  // stored a few at a time stalls the processor).
  uint64_t posting_hash(const char* rec) const {
    uint64_t h = 0;
    for (const dbf::Field* f : {mm, nrdow, nr_poz})
      h = (h ^ hash_bytes(std::string_view(rec + f->offset, f->len()))) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 32);
  }
  int64_t amount(const char* rec) const {
    return TableIn::cents_of(std::string_view(rec + wartosc->offset, wartosc->len()), wartosc->dec());
  }
  bool debit(const char* rec) const { return str->len() > 0 && rec[str->offset] == 'W'; }
  // Whether records `a` and `b` are of the same posting (their bytes read
  // where the table holds them).
  bool same_posting(const char* a, const char* b) const {
    for (const dbf::Field* f : {mm, nrdow, nr_poz})
      if (!same_bytes(a + f->offset, b + f->offset, f->len())) return false;
    return true;
  }
  // The last 8 bytes of record `rec`'s key as one number (KOL_POZ, then the
  // record number): which of two records of a posting comes first.
  uint64_t order(const char* rec, uint32_t recno) const {
    uint32_t kol = 0x20202020;
    for (size_t i = 0; i < size_t(kol_poz->len()); ++i) kol = kol << 8 | uint8_t(rec[kol_poz->offset + i]);
    return uint64_t(kol) << 32 | recno;
  }
  static uint64_t order(const PostingLine& l) {
    uint64_t v;
    std::memcpy(&v, l.key + kKolAt, 8);
    return __builtin_bswap64(v);
  }
  // Record `rec` (`cents` on the `debit` side) added to `run`, a line of
  // its posting, without making a line of it (reading back a line just
  // written a few bytes at a time stalls the processor): its amount to its
  // side, its LP compared, and its LP, journal and TRANS taken when it
  // comes before the run's first record.
  void add_record(PostingLine& run, const char* rec, uint32_t recno, int64_t cents, bool debit) const {
    run.one_lp = run.one_lp && same_bytes(run.lp, rec + lp->offset, lp->len());
    (debit ? run.w : run.m) += cents;
    const uint64_t o = order(rec, recno);
    if (o >= order(run)) return;
    const uint64_t be = __builtin_bswap64(o);
    std::memcpy(run.key + kKolAt, &be, 8);
    std::memset(run.lp, 0, sizeof run.lp);
    std::memcpy(run.lp, rec + lp->offset, lp->len());
    std::memset(run.journal, 0, sizeof run.journal);
    std::memcpy(run.journal, rec + dziennik->offset, dziennik->len());
    run.numbered = trim_view(std::string_view(rec + trans->offset, trans->len())) != "0";
  }
  PostingLine line(const char* rec, uint32_t recno, int64_t cents, bool debit) const {
    PostingLine l{};
    char* k = l.key;
    for (const dbf::Field* f : {mm, nrdow, nr_poz}) {
      std::memcpy(k, rec + f->offset, f->len());
      k += f->len();
    }
    std::memset(l.key + kKolAt, ' ', 4);
    std::memcpy(l.key + kKolAt + 4 - kol_poz->len(), rec + kol_poz->offset, kol_poz->len());
    for (int i = 0; i < 4; ++i) l.key[kRecnoAt + size_t(i)] = char(uint8_t(recno >> (24 - 8 * i)));
    (debit ? l.w : l.m) = cents;
    std::memcpy(l.lp, rec + lp->offset, lp->len());
    std::memcpy(l.journal, rec + dziennik->offset, dziennik->len());
    l.numbered = trim_view(std::string_view(rec + trans->offset, trans->len())) != "0";
    l.one_lp = 1;
    return l;
  }
};

// The lines of a turnover table grouped by posting in bounded memory.  When
// they fit in one part each is put in its place by record number and they
// are checked at once; else each line goes to one of many parts by the
// hash of its posting, from short buffers (one set per thread filling
// them).  While all the lines fit in g_run_lines the parts are kept in
// memory, each of g_part_lines at most (its table of postings then stays
// in the processor's caches); else they are written to unnamed scratch
// files (one per thread filling them, so that their writes do not wait on
// each other), each part read back and checked on its own, one per thread
// at a time within its share of the bound.  A posting's lines all fall in
// one part, so every part is checked on its own, and the parts on several
// threads at once.
// The bound for lines kept in memory: a 32nd of the memory one block of
// this process can get, at least 32 MiB and at most 1 GiB.  A year's two turnover tables are
// gathered at once and the archived years beside the current one, so at
// most four tables' lines are held at once: an eighth of the memory, the
// same whatever the postings (10^8 postings on a machine of 24 GB with
// 22 GB free: about 700 MB a table, 2.8 GB in all, the rest in parts).  A
// million postings (two million records of 64 bytes) fit once 4 GB are
// free.
constexpr size_t kLeastRunBytes = size_t(32) << 20, kMostRunBytes = size_t(1) << 30;
size_t default_run_lines() {
  static const size_t lines = [] {
    int64_t bytes = int64_t(kLeastRunBytes);
    if (const std::optional<plat::MemoryFigures> m = plat::memory_figures())
      bytes = std::clamp<int64_t>(m->largest_block_kb * 1024 / 32, int64_t(kLeastRunBytes), int64_t(kMostRunBytes));
    return size_t(bytes) / sizeof(PostingLine);
  }();
  return lines;
}
constexpr size_t kMaxParts = 4096;
size_t g_run_lines = 0;  // 0: default_run_lines()
// The lines of a part kept in memory: 2 MiB of them, their table of
// postings 256 KiB.
constexpr size_t kPartLines = (size_t(2) << 20) / sizeof(PostingLine);
size_t g_part_lines = kPartLines;
// The lines kept in memory are copied in blocks of this many (a part's
// buffer never holds more).
constexpr size_t kKeptLines = (size_t(4) << 20) / sizeof(PostingLine);

class PostingParts {
 public:
  // `lines`: at most as many lines as will be added; `group_len`: the bytes
  // of a line's key that make its posting.
  PostingParts(std::string folder, uint64_t lines, size_t group_len, unsigned threads)
      : folder_(std::move(folder)), group_len_(group_len), threads_(threads) {
    in_memory_ = lines <= (g_run_lines ? g_run_lines : default_run_lines());
    // Written to scratch files, at most 32 MiB of lines are held at once
    // (larger parts would only make their tables of postings slower and
    // their buffers larger to clear).
    const size_t bound = g_run_lines ? g_run_lines : kLeastRunBytes / sizeof(PostingLine);
    if (lines > (in_memory_ ? g_part_lines : bound)) {
      // Kept in memory: parts of g_part_lines, buffers of one huge page per
      // thread.  Else half the bound for the parts being sorted (one per
      // thread), half for the buffers of the parts being filled.
      const uint64_t share = in_memory_ ? g_part_lines : std::max<uint64_t>(bound / 2 / threads, 1);
      parts_ = size_t(std::min<uint64_t>((lines + share - 1) / share, kMaxParts));
      // A filler's buffers in whole huge pages: the part of a page past
      // them would be cleared for nothing on its first touch.
      const size_t page_lines = (size_t(2) << 20) / sizeof(PostingLine);
      const size_t filler =
          in_memory_ ? page_lines : std::max(page_lines, bound / 2 / threads / page_lines * page_lines);
      buffer_ = std::max<size_t>(filler / parts_, 1);
      // Written in whole pages of the file where a part's buffer holds one
      // (a write of part of a page has the system read or clear the rest).
      constexpr size_t kPageLines = 4096 / sizeof(PostingLine);
      if (buffer_ >= kPageLines) buffer_ = buffer_ / kPageLines * kPageLines;
    } else {
      all_.resize(size_t(lines));
    }
    chunks_.resize(parts_);
  }
  // The lines a block of the table adds: a buffer per part, all in one
  // array (a few huge pages instead of a fresh small block per part), and
  // the scratch file of the parts' lines that did not fit their buffer.
  struct Filler {
    Lines lines;                  // part p's buffer from p * buffer_
    std::vector<uint32_t> count;  // lines in each part's buffer
    std::unique_ptr<plat::File> file;
    int64_t end = 0;
    std::vector<Lines> kept;  // the parts' lines kept in memory, in blocks of kKeptLines
    std::vector<int64_t> amounts;  // of the block's records not deleted
    // The records of one posting met one after another in the block, added
    // up in one line (put in its part when another posting comes).
    PostingLine run;
    const char* run_rec = nullptr;  // its first record, in the block
    uint32_t run_first = 0;         // that record's number; 0: none
    uint64_t run_hash = 0;
    const PostingLine* part(size_t p, size_t buffer) const { return lines.data() + p * buffer; }
  };
  // Line `l`, whose first record in the file is `n`.  False when the
  // scratch file fails (error() says why).
  // `posting`: a hash of the line's posting (the same for every line of
  // it), which picks its part.
  bool add(Filler& f, const PostingLine& l, uint32_t n, uint64_t posting) {
    if (parts_ == 1) {
      all_[n - 1] = l;
      return true;
    }
    if (f.count.empty()) {
      reserve_lines(f.lines, parts_ * buffer_);
      f.lines.resize(parts_ * buffer_);
      f.count.assign(parts_, 0);
    }
    const size_t p = size_t((unsigned __int128)posting * parts_ >> 64);
    f.lines[p * buffer_ + f.count[p]] = l;
    return ++f.count[p] < buffer_ || spill(f, p);
  }
  const std::string& error() const { return error_; }
  // Calls `f` (thread, lines) with the lines of each part (in no order),
  // on up to `threads` threads at once (thread 0 .. threads - 1).
  template <class F>
  bool each_part(Lent<Filler>& fillers, std::string* error, F f) {
    if (parts_ == 1) {
      // The places of deleted records hold no record number.
      all_.erase(std::remove_if(all_.begin(), all_.end(),
                                [](const PostingLine& l) {
                                  uint32_t recno;
                                  std::memcpy(&recno, l.key + kRecnoAt, 4);
                                  return recno == 0;
                                }),
                 all_.end());
      f(0u, std::span<const PostingLine>(all_));
      return true;
    }
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    // The lines of each part; a thread's array made once as large as the
    // largest part, so that its pages are touched once.
    std::vector<size_t> sizes(parts_, 0);
    for (size_t p = 0; p < parts_; ++p) {
      for (const Chunk& c : chunks_[p]) sizes[p] += c.count;
      for (const auto& filler : fillers.all()) sizes[p] += filler->count.empty() ? 0 : filler->count[p];
    }
    const size_t largest = *std::max_element(sizes.begin(), sizes.end());
    auto work = [&](unsigned t) {
      // Room for the largest part, its lines written by the reads and
      // copies (not cleared first).
      const size_t bytes = std::max(largest * sizeof(PostingLine), size_t(2) << 20);
      struct Room {
        void* block;
        size_t bytes;
        ~Room() { plat::big_free(block, bytes); }
      } room{plat::big_alloc(bytes), bytes};
      auto* lines = static_cast<PostingLine*>(room.block);
      for (size_t p; !failed.load(std::memory_order_relaxed) && (p = next.fetch_add(1)) < parts_;) {
        size_t at = 0;
        for (const Chunk& c : chunks_[p]) {
          if (c.kept) {
            std::copy(c.kept, c.kept + c.count, lines + at);
            at += c.count;
            continue;
          }
          plat::Status s = c.file->read_at(c.offset, lines + at, c.count * sizeof(PostingLine));
          if (!s) {
            fail("scratch file: " + xb::cp852_to_utf8(s.to_string()));
            failed = true;
            return;
          }
          at += c.count;
        }
        for (const auto& filler : fillers.all())
          if (!filler->count.empty()) {
            const PostingLine* from = filler->part(p, buffer_);
            std::copy(from, from + filler->count[p], lines + at);
            at += filler->count[p];
          }
        f(t, std::span<const PostingLine>(lines, sizes[p]));
      }
    };
    plat::on_threads(threads_, work);
    if (failed) *error = error_;
    return !failed;
  }

 private:
  struct Chunk {
    plat::File* file;
    int64_t offset;
    size_t count;
    const PostingLine* kept;  // its lines in memory (else in `file`)
  };
  void fail(std::string text) {
    std::lock_guard<std::mutex> g(mutex_);
    if (error_.empty()) error_ = std::move(text);
  }
  bool spill(Filler& f, size_t p) {
    if (in_memory_) {
      if (f.kept.empty() || f.kept.back().size() + f.count[p] > f.kept.back().capacity()) {
        f.kept.emplace_back();
        f.kept.back().reserve(kKeptLines);
      }
      Lines& to = f.kept.back();
      const PostingLine* from = f.part(p, buffer_);
      const size_t at = to.size();
      to.insert(to.end(), from, from + f.count[p]);  // within its room: the lines stay where they are
      {
        std::lock_guard<std::mutex> g(mutex_);
        chunks_[p].push_back({nullptr, 0, f.count[p], to.data() + at});
      }
      f.count[p] = 0;
      return true;
    }
    if (!f.file) {
      plat::Status s = plat::fs().unnamed(folder_, &f.file);
      std::error_code ec;
      const std::string temp = std::filesystem::temp_directory_path(ec).string();
      if (!s && !ec && !temp.empty()) s = plat::fs().unnamed(temp, &f.file);
      if (!s) {
        f.file.reset();
        fail(folder_ + ": " + xb::cp852_to_utf8(s.to_string()));
        return false;
      }
    }
    const size_t bytes = f.count[p] * sizeof(PostingLine);
    plat::Status s = f.file->write_at(f.end, f.part(p, buffer_), bytes);
    if (!s) {
      fail("scratch file: " + xb::cp852_to_utf8(s.to_string()));
      return false;
    }
    {
      std::lock_guard<std::mutex> g(mutex_);
      chunks_[p].push_back({f.file.get(), f.end, f.count[p], nullptr});
    }
    f.end += int64_t(bytes);
    f.count[p] = 0;
    return true;
  }

  std::string folder_;
  size_t group_len_;
  unsigned threads_;
  size_t parts_ = 1, buffer_ = 0;
  bool in_memory_ = true;  // the parts' lines kept in memory (else in scratch files)
  Lines all_;  // all the lines, when they fit
  std::mutex mutex_;
  std::vector<std::vector<Chunk>> chunks_;  // per part: its lines in the scratch file
  std::string error_;
};

// The per-posting check of the lines of one part, in key order: every
// posting's debit and credit equal, one LP per item; the ordinals of the
// items of each journal and month gathered to be compared once every part
// is through (through their count, sum and sum of squares: 1 .. n).
struct Ordinals {
  __int128 count = 0, sum = 0, squares = 0;
};
using OrdinalsOf = std::map<std::pair<int, std::string>, Ordinals>;

class PostingWalk {
 public:
  PostingWalk(const PostingFields& f, const std::string& prefix)
      : prefix_(prefix),
        mm_len_(f.mm->len()),
        doc_len_(f.nrdow->len()),
        poz_len_(f.nr_poz->len()),
        lp_len_(f.lp->len()),
        journal_len_(f.dziennik->len()),
        group_len_(mm_len_ + doc_len_ + poz_len_) {}
  // The lines of a part in any order: each posting's lines gathered in a
  // table of the part's postings (its lines mostly come one after another,
  // so the posting of the line before is tried first), then each posting
  // checked with its first line in (KOL_POZ, record number) order.
  void part(std::span<const PostingLine> lines) {
    const size_t size = std::max<size_t>(16, std::bit_ceil(lines.size() * 2));
    // Both arrays made once as large as a huge page at least (a smaller
    // block would come from the heap, its pages touched one by one).
    if (slots_.size() < size) {
      slots_.reserve(std::max(size, (size_t(2) << 20) / sizeof(int32_t)));
      slots_.resize(size);
    }
    if (groups_.capacity() < lines.size()) groups_.reserve(std::max(lines.size(), (size_t(2) << 20) / sizeof(Group)));
    std::fill(slots_.begin(), slots_.begin() + ptrdiff_t(size), -1);
    const size_t mask = size - 1;
    const int shift = 64 - std::countr_zero(size);
    groups_.clear();
    Group* g = nullptr;
    for (const PostingLine& l : lines) {
      if (!g || !same_posting(l, *g->first)) {
        // The high bits of a second mix: the parts went by the low ones.
        size_t at = size_t((hash_bytes(std::string_view(l.key, kPostingBytes)) * 0x9E3779B97F4A7C15ull) >> shift);
        for (;; at = (at + 1) & mask) {
          if (slots_[at] < 0) {
            slots_[at] = int32_t(groups_.size());
            groups_.push_back({&l, &l, 0, 0, true});
            break;
          }
          if (same_posting(l, *groups_[size_t(slots_[at])].first)) break;
        }
        g = &groups_[size_t(slots_[at])];
      }
      g->one_lp = g->one_lp && l.one_lp && same_bytes(l.lp, g->seen->lp, lp_len_);
      if (line_before(l, *g->first)) g->first = &l;
      g->w += l.w;
      g->m += l.m;
    }
    for (const Group& each : groups_) {
      first_ = each.first;
      one_lp_ = each.one_lp;
      w_ = each.w;
      m_ = each.m;
      flush();
    }
  }
  std::vector<Finding> found;
  OrdinalsOf ordinals;

 private:
  struct Group {
    const PostingLine* first;  // in (KOL_POZ, record number) order
    const PostingLine* seen;   // the first met, whose LP the others must have
    int64_t w, m;
    bool one_lp;
  };
  void add(const char* check, std::string text) { found.push_back({check, prefix_ + text}); }
  // The posting of the first line: its document, item and month.
  std::string doc() const { return trim(std::string_view(first_->key + mm_len_, doc_len_)); }
  int month() const { return atoi_view(std::string_view(first_->key, mm_len_)); }
  int item() const { return atoi_view(std::string_view(first_->key + mm_len_ + doc_len_, poz_len_)); }
  void flush() {
    if (!first_) return;
    if (w_ != m_) add("POSTING", texts::posting(doc(), item(), month(), w_, m_));
    if (!one_lp_) add("PRZ_DZ", texts::item_ordinals(doc(), item(), month()));
    if (!first_->numbered) return;
    const int month = this->month();
    // The journal and month as one number (the journal's bytes past its
    // field are zero): the items of a journal and month mostly come one
    // after another, and each pair is looked up by its number after the
    // first time.
    uint32_t journal;
    std::memcpy(&journal, first_->journal, 4);
    const uint64_t key = uint64_t(uint32_t(month)) << 32 | journal;
    if (!last_ || key != last_key_) {
      last_key_ = key;
      Ordinals*& known = by_key_[key];
      if (!known) known = &ordinals[{month, std::string(first_->journal, journal_len_)}];
      last_ = known;
    }
    const __int128 v = atoi_view(std::string_view(first_->lp, lp_len_));
    ++last_->count;
    last_->sum += v;
    last_->squares += v * v;
  }

  const std::string& prefix_;
  const size_t mm_len_, doc_len_, poz_len_, lp_len_, journal_len_, group_len_;
  std::vector<int32_t, plat::BigAllocator<int32_t>> slots_;  // of the part's postings: a group, or -1
  std::vector<Group, plat::BigAllocator<Group>> groups_;
  const PostingLine* first_ = nullptr;  // of the posting being checked
  bool one_lp_ = true;
  int64_t w_ = 0, m_ = 0;
  Ordinals* last_ = nullptr;
  uint64_t last_key_ = 0;
  std::unordered_map<uint64_t, Ordinals*> by_key_;  // into `ordinals`
};

PostingFields posting_fields(const TableIn& t) {
  return {t.field("MM"),       t.field("NRDOW"), t.field("NR_POZ"), t.field("KOL_POZ"), t.field("LP"),
          t.field("DZIENNIK"), t.field("TRANS"), t.field("STR"),    t.field("WARTOSC")};
}

}  // namespace

bool postings_sortable(const std::string& ledger, const char* file) {
  TableIn t;
  std::string ignored;
  return t.open(ledger + file, &ignored) && posting_fields(t).fits();
}

bool check_postings(const std::string& ledger, const char* file, const std::string& prefix,
                    std::vector<Finding>* found, std::string* error, const RecordBlock& also, bool* read) {
  if (read) *read = false;
  TableIn t;
  if (!t.open(ledger + file, error)) return false;
  const PostingFields f = posting_fields(t);
  if (!f.fits()) {
    *error = ledger + file + ": the posting fields do not fit a sort line";
    return false;
  }
  const unsigned threads = scan_threads();
  PostingParts parts(ledger, t.count(), size_t(f.mm->len()) + f.nrdow->len() + f.nr_poz->len(), threads);
  Lent<PostingParts::Filler> fillers;
  std::atomic<bool> spill_failed{false};
  if (!t.each_on(
          threads, fillers, error,
          [&](PostingParts::Filler& filler, const TableIn::At& at) {
            const int64_t cents = f.amount(at.rec);
            const bool debit = f.debit(at.rec);
            if (also) filler.amounts.push_back(cents);
            if (filler.run_first && f.same_posting(filler.run_rec, at.rec)) {
              f.add_record(filler.run, at.rec, at.n, cents, debit);
              return;
            }
            if (filler.run_first && !spill_failed.load(std::memory_order_relaxed) &&
                !parts.add(filler, filler.run, filler.run_first, filler.run_hash))
              spill_failed = true;
            filler.run = f.line(at.rec, at.n, cents, debit);
            filler.run_rec = at.rec;
            filler.run_first = at.n;
            filler.run_hash = f.posting_hash(at.rec);
          },
          [&](PostingParts::Filler& filler, uint32_t first, uint32_t n, const char* recs) {
            if (filler.run_first && !spill_failed.load(std::memory_order_relaxed) &&
                !parts.add(filler, filler.run, filler.run_first, filler.run_hash))
              spill_failed = true;
            filler.run_first = 0;
            if (!also) return;
            also(first, n, recs, filler.amounts.data());
            filler.amounts.clear();
          }))
    return false;
  if (read) *read = true;
  if (spill_failed) {
    *error = parts.error();
    return false;
  }
  std::vector<PostingWalk> walks(threads, PostingWalk(f, prefix));
  if (!parts.each_part(fillers, error, [&](unsigned thread, std::span<const PostingLine> lines) {
        walks[thread].part(lines);
      }))
    return false;
  OrdinalsOf ordinals;
  for (PostingWalk& w : walks) {
    found->insert(found->end(), w.found.begin(), w.found.end());
    for (const auto& [chunk, o] : w.ordinals) {
      Ordinals& all = ordinals[chunk];
      all.count += o.count;
      all.sum += o.sum;
      all.squares += o.squares;
    }
  }
  for (const auto& [chunk, o] : ordinals) {
    const __int128 n = o.count;
    if (o.sum != n * (n + 1) / 2 || o.squares != n * (n + 1) * (2 * n + 1) / 6)
      found->push_back({"PRZ_DZ", prefix + texts::journal_ordinals(chunk.second, chunk.first)});
  }
  return true;
}

bool check_postings_by_index(const std::string& ledger, const char* table, const char* index,
                             const std::string& prefix, std::vector<Finding>* found, std::string* error) {
  dbf::WorkAreas& areas = tables::work_areas();
  dbf::WorkArea* a = areas.area(areas.free_area(600));
  dbf::Status s = a->use(plat::resolve(ledger + table), "FKBOOKSCHK", dbf::OpenMode{false, true});
  if (s) s = a->add_order_file(plat::resolve(ledger + index));
  if (s) s = a->set_order(1);
  if (s) s = a->go_top();
  const int mm = a->field_pos("MM"), nrdow = a->field_pos("NRDOW"), poz = a->field_pos("NR_POZ"),
            str = a->field_pos("STR"), wartosc = a->field_pos("WARTOSC"), lp = a->field_pos("LP"),
            dziennik = a->field_pos("DZIENNIK"), trans = a->field_pos("TRANS");
  const int dec = mm < 0 || wartosc < 0 ? 2 : a->field(wartosc)->dec();
  std::string key, k, doc, item_lp, journal;
  int month = 0, item = 0;
  int64_t w = 0, m = 0;
  bool one_lp = true, numbered = true;
  // The ordinals of the items of each journal and month must be 1 .. n:
  // compared through their count, sum and sum of squares.
  struct Ordinals {
    __int128 count = 0, sum = 0, squares = 0;
  };
  std::map<std::pair<int, std::string>, Ordinals> ordinals;
  auto add = [&](const char* check, std::string text) { found->push_back({check, prefix + text}); };
  auto flush = [&] {
    if (key.empty()) return;
    if (w != m) add("POSTING", texts::posting(doc, item, month, w, m));
    if (!one_lp) add("PRZ_DZ", texts::item_ordinals(doc, item, month));
    if (!numbered) return;
    const __int128 v = std::atoi(trim(item_lp).c_str());
    Ordinals& o = ordinals[{month, journal}];
    ++o.count;
    o.sum += v;
    o.squares += v * v;
  };
  while (s && !a->eof()) {
    if (!a->deleted()) {
      k.assign(a->field_raw(mm));
      k.append(a->field_raw(nrdow));
      k.append(a->field_raw(poz));
      if (k != key) {
        flush();
        key.swap(k);
        doc = trim(a->field_raw(nrdow));
        month = std::atoi(std::string(a->field_raw(mm)).c_str());
        item = std::atoi(trim(a->field_raw(poz)).c_str());
        item_lp = std::string(a->field_raw(lp));
        journal = std::string(a->field_raw(dziennik));
        numbered = trim(a->field_raw(trans)) != "0";
        one_lp = true;
        w = m = 0;
      }
      one_lp = one_lp && a->field_raw(lp) == item_lp;
      const int64_t v = TableIn::cents_of(a->field_raw(wartosc), dec);
      (a->field_raw(str).substr(0, 1) == "W" ? w : m) += v;
    }
    s = a->skip(1);
  }
  flush();
  for (const auto& [chunk, o] : ordinals) {
    const __int128 n = o.count;
    if (o.sum != n * (n + 1) / 2 || o.squares != n * (n + 1) * (2 * n + 1) / 6)
      add("PRZ_DZ", texts::journal_ordinals(chunk.second, chunk.first));
  }
  dbf::Status c = a->close();
  if (!s || !c) {
    *error = std::string(table) + ": " + xb::cp852_to_utf8((!s ? s : c).to_string());
    return false;
  }
  return true;
}

void check_sort_lines(size_t lines) { g_run_lines = lines ? std::max<size_t>(lines, 2) : 0; }
void check_part_lines(size_t lines) { g_part_lines = lines ? lines : kPartLines; }

}  // namespace fkbooks
