#include "dbf/ntx/ntx_builder.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <queue>
#include <thread>

#include "dbf/ntx/internal/full_io.h"
#include "platform/doserr.h"
#include "platform/paths.h"
#include "platform/processes.h"
#include "xbase/cp852.h"

namespace ntx {

namespace {

NtxStatus write_error(const std::string& file, int err) {
  return NtxStatus::os_error(xb::kGenWrite, err, xb::pl("Błąd zapisu zbioru indeksowego ") + plat::program_form(file));
}

// Writes the planned tree level by level as items stream in, in key order.
class TreeWriter {
 public:
  TreeWriter(plat::File& out, const NtxHeader& h, uint64_t total, std::string file)
      : out_file_(out), h_(h), file_(std::move(file)) {
    uint64_t n = total;
    const uint64_t max = h.max_items;
    // Leaves keep a few slots free: a key put in later goes into its leaf in
    // place, and the blank key of a record being appended and taken out
    // again at its unlock does not split the first leaf and merge it back
    // each time (a full leaf split in two halves falls under half at the
    // next erase).  Inner pages are filled.
    const uint64_t leaf_fill = std::max<uint64_t>(max - max / 16, h.half_items + 1u);
    for (uint64_t fill = std::min(leaf_fill, max); n > max; fill = max) {
      uint64_t pages = (n + 1 + fill) / (fill + 1);
      levels_.push_back(Level{pages, n - (pages - 1)});
      n = pages - 1;
    }
    levels_.push_back(Level{1, n});
    for (auto& l : levels_) {
      l.page.fill(0);
      NtxPage(l.page.data(), h_).init_empty();
    }
    out_.reserve(kBatch * kPageSize);
  }

  NtxStatus push(size_t level, uint32_t child, uint32_t recno, const uint8_t* key) {
    for (;;) {
      Level& l = levels_[level];
      NtxPage v(l.page.data(), h_);
      bool top = level + 1 == levels_.size();
      if (!top && l.count == l.planned()) {
        v.set_child(int(l.count), child);
        auto off = emit(l);
        if (!off) return off.status();
        child = *off;
        ++level;
        continue;
      }
      v.set_item(int(l.count), child, recno, key);
      ++l.count;
      return NtxStatus::ok();
    }
  }

  // Closes every level's last page; answers the root offset.
  NtxResult<uint32_t> close() {
    uint32_t child = 0;
    for (auto& l : levels_) {
      NtxPage(l.page.data(), h_).set_child(int(l.count), child);
      auto off = emit(l);
      if (!off) return off.status();
      child = *off;
    }
    if (!out_.empty() && !flush()) return write_error(file_, errno);
    return child;
  }

 private:
  static constexpr size_t kBatch = 256;
  struct Level {
    uint64_t pages;
    uint64_t keys;
    uint64_t index = 0;  // page being filled
    uint64_t count = 0;  // items in it
    PageBytes page{};
    uint64_t planned() const { return keys / pages + (index < keys % pages ? 1 : 0); }
  };

  NtxResult<uint32_t> emit(Level& l) {
    NtxPage v(l.page.data(), h_);
    v.set_count(uint16_t(l.count));
    if (next_ + kPageSize > 0xFFFFFFFFull)
      return NtxStatus::error(xb::kGenWrite, xb::pl("Zbiór indeksowy przekracza 4 GB: ") + plat::program_form(file_));
    uint32_t off = uint32_t(next_);
    next_ += kPageSize;
    out_.insert(out_.end(), l.page.begin(), l.page.end());
    if (out_.size() >= kBatch * kPageSize && !flush()) return write_error(file_, errno);
    v.init_empty();
    l.count = 0;
    ++l.index;
    return off;
  }

  bool flush() {
    bool ok = full_io::pwrite_all(out_file_, out_.data(), out_.size(), out_start_);
    out_start_ += out_.size();
    out_.clear();
    return ok;
  }

  plat::File& out_file_;
  const NtxHeader& h_;
  std::string file_;
  std::vector<Level> levels_;
  uint64_t next_ = kPageSize;
  uint64_t out_start_ = kPageSize;
  std::vector<uint8_t> out_;
};

}  // namespace

struct NtxBuilder::Run {
  std::unique_ptr<plat::File> file;  // removed from its folder at once
  uint64_t count = 0;
  uint64_t read_pos = 0;
  uint64_t left = 0;
  std::vector<uint8_t> buf;
  size_t at = 0;
  size_t len = 0;
};

NtxBuilder::NtxBuilder(NtxHeader header, KeyCompare cmp, std::string temp_dir, size_t memory_bound)
    : header_(std::move(header)),
      cmp_(cmp),
      temp_dir_(std::move(temp_dir)),
      memory_bound_(std::max(memory_bound, size_t(64) << 10)),
      rec_size_(header_.key_size + 4u),
      whole_(rec_size_ <= 24) {}

NtxBuilder::~NtxBuilder() { (void)sorters_.wait(); }

void NtxBuilder::expect(uint64_t count) {
  join_sorters();
  size_t cap;
  if (whole_) {
    cap = size_t(std::min<uint64_t>(count, memory_bound_ / sizeof(Ref))) + 1;
  } else {
    const uint64_t fit = memory_bound_ * rec_size_ / (rec_size_ + sizeof(Ref));
    const uint64_t bytes = std::min<uint64_t>(count * rec_size_, fit);
    buf_.reserve(size_t(bytes) + rec_size_);
    cap = buf_.capacity() / rec_size_;
  }
  // The refs of a full buffer (within the bound, as counted by add), so
  // that segments can be sorted while pairs are still coming.
  refs_.resize(std::max(refs_.size(), cap));
  const size_t seg = cap / kMaxWorkers;
  seg_target_ = seg >= kParallelMin && plat::usable_cores() > 1 ? seg : 0;
}

NtxStatus NtxBuilder::add(const uint8_t* key, uint32_t recno) {
  const uint8_t* rank = cmp_.rank();
  const bool desc = cmp_.descending();
  uint8_t r[kMaxKeySize + 4];
  const size_t ks = header_.key_size;
  if (rank || desc) {
    for (size_t i = 0; i < ks; ++i) {
      uint8_t b = rank ? rank[key[i]] : key[i];
      r[i] = desc ? uint8_t(255 - b) : b;
    }
  } else {
    std::memcpy(r, key, ks);
  }
  r[ks] = uint8_t(recno >> 24);
  r[ks + 1] = uint8_t(recno >> 16);
  r[ks + 2] = uint8_t(recno >> 8);
  r[ks + 3] = uint8_t(recno);
  if (whole_) {
    if (held_ == refs_.size()) {
      join_sorters();  // the refs may move
      refs_.resize(std::min(std::max<size_t>(refs_.size() * 2, 1024), memory_bound_ / sizeof(Ref) + 1));
    }
    refs_[held_] = ref_of(r, held_);
  } else {
    if (buf_.size() + rec_size_ > buf_.capacity()) join_sorters();  // the buffer may move
    buf_.insert(buf_.end(), r, r + rec_size_);
  }
  ++added_;
  const size_t n = ++held_;
  if (n * ((whole_ ? 0 : rec_size_) + sizeof(Ref)) >= memory_bound_) return spill();
  if (seg_target_ != 0 && n - handed_ >= seg_target_ && n <= refs_.size()) hand_off(n);
  return NtxStatus::ok();
}

namespace {

// Byte order of two short byte strings, eight bytes at a time.
inline bool less_bytes(const uint8_t* a, const uint8_t* b, size_t n) {
  while (n >= 8) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y);
    a += 8;
    b += 8;
    n -= 8;
  }
  for (; n > 0; --n, ++a, ++b) {
    if (*a != *b) return *a < *b;
  }
  return false;
}

}  // namespace

bool NtxBuilder::less(const Ref& a, const Ref& b) const {
  if (a.p0 != b.p0) return a.p0 < b.p0;
  if (a.p1 != b.p1) return a.p1 < b.p1;
  if (a.p2 != b.p2) return a.p2 < b.p2;
  if (rec_size_ <= 24) return false;
  return less_bytes(buf_.data() + size_t(a.idx) * rec_size_ + 24, buf_.data() + size_t(b.idx) * rec_size_ + 24,
                    rec_size_ - 24);
}

NtxBuilder::Ref NtxBuilder::ref_of(const uint8_t* rec, size_t i) const {
  uint64_t p[3] = {0, 0, 0};
  std::memcpy(p, rec, std::min<size_t>(rec_size_, 24));
  return {__builtin_bswap64(p[0]), __builtin_bswap64(p[1]), __builtin_bswap64(p[2]), uint32_t(i)};
}

// Makes the refs of records [from, to) (a pair held whole has its ref
// already) and sorts them (a sorted stretch, such as keys that grow with the
// record number, is left as it is).
void NtxBuilder::sort_segment(size_t from, size_t to) {
  Ref* refs = refs_.data();
  if (!whole_)
    for (size_t i = from; i < to; ++i) refs[i] = ref_of(buf_.data() + i * rec_size_, i);
  auto by_key = [this](const Ref& a, const Ref& b) { return less(a, b); };
  if (!std::is_sorted(refs + from, refs + to, by_key)) std::sort(refs + from, refs + to, by_key);
}

// Records [handed_, end) become a segment sorted by a worker of its own
// while the caller goes on adding (into buffer room reserved beforehand).
void NtxBuilder::hand_off(size_t end) {
  if (segments_.empty()) segments_.push_back(0);
  const size_t from = handed_;
  sorters_.run([this, from, end] { sort_segment(from, end); });  // or here, without a thread
  segments_.push_back(end);
  handed_ = end;
}

void NtxBuilder::join_sorters() { sorters_.join(); }

// The rest of the buffer is cut into one segment per worker (a few cores;
// one segment when it is small); the segments are merged as they are read
// (each_sorted).
void NtxBuilder::sort_buffer() {
  const size_t n = held_;
  join_sorters();
  if (refs_.size() < n) refs_.resize(n);
  const size_t rest = n - handed_;
  const size_t workers =
      rest < kParallelMin ? 1 : std::clamp<size_t>(plat::usable_cores(), 1, kMaxWorkers);
  const size_t from = handed_;
  for (size_t w = 1; w <= workers; ++w) {
    const size_t end = from + rest * w / workers;
    if (w < workers) {
      hand_off(end);
    } else {
      if (segments_.empty()) segments_.push_back(0);
      sort_segment(handed_, end);  // the last piece here
      segments_.push_back(end);
      handed_ = end;
    }
  }
  join_sorters();
}

NtxStatus NtxBuilder::each_sorted(const std::function<NtxStatus(const uint8_t*)>& sink) {
  struct Head {
    size_t at, end;
  };
  std::vector<Head> heads;
  for (size_t i = 0; i + 1 < segments_.size(); ++i)
    if (segments_[i] < segments_[i + 1]) heads.push_back({segments_[i], segments_[i + 1]});
  // A record of up to 24 bytes is all in its ref: the buffer is not read.
  const bool whole = whole_;
  uint8_t rec[24];
  while (!heads.empty()) {
    size_t m = 0;
    for (size_t h = 1; h < heads.size(); ++h)
      if (less(refs_[heads[h].at], refs_[heads[m].at])) m = h;
    Head& h = heads[m];
    if (whole) {
      const Ref& r = refs_[h.at];
      const uint64_t p[3] = {__builtin_bswap64(r.p0), __builtin_bswap64(r.p1), __builtin_bswap64(r.p2)};
      std::memcpy(rec, p, 24);
      NTX_TRY(sink(rec));
    } else {
      if (h.at + 8 < h.end) __builtin_prefetch(sorted(h.at + 8));
      NTX_TRY(sink(sorted(h.at)));
    }
    if (++h.at == h.end) heads.erase(heads.begin() + ptrdiff_t(m));
  }
  return NtxStatus::ok();
}

NtxStatus NtxBuilder::spill() {
  if (held_ == 0) return NtxStatus::ok();
  sort_buffer();
  auto run = std::make_unique<Run>();
  if (plat::Status s = plat::fs().scratch(temp_dir_.empty() ? "." : temp_dir_, "ntxrun", "", &run->file); !s)
    return write_error(s.file(), s.err());
  const std::string tmpl = run->file->path();
  // Unnamed at once so that a crash leaves nothing behind; the run is read
  // through the open file, and a name that stays only takes room.
  (void)plat::fs().remove(tmpl);
  run->count = held_;
  std::vector<uint8_t> out;
  out.reserve(size_t(1) << 20);
  uint64_t at = 0;
  auto write_out = [&]() -> NtxStatus {
    if (!full_io::pwrite_all(*run->file, out.data(), out.size(), at)) return write_error(tmpl, errno);
    at += out.size();
    out.clear();
    return NtxStatus::ok();
  };
  NTX_TRY(each_sorted([&](const uint8_t* r) {
    out.insert(out.end(), r, r + rec_size_);
    return out.size() >= (size_t(1) << 20) ? write_out() : NtxStatus::ok();
  }));
  if (!out.empty()) NTX_TRY(write_out());
  runs_.push_back(std::move(run));
  buf_.clear();  // keeps its room, as refs_ does
  held_ = 0;
  segments_.clear();
  handed_ = 0;
  return NtxStatus::ok();
}

NtxStatus NtxBuilder::sort_all() {
  if (!runs_.empty()) return spill();
  sort_buffer();
  return NtxStatus::ok();
}

NtxStatus NtxBuilder::stream(const std::function<NtxStatus(const uint8_t*)>& sink, const std::string& path) {
  const size_t rs = rec_size_;
  const size_t ks = header_.key_size;
  bool have_prev = false;
  std::vector<uint8_t> prev(rs);
  auto emit = [&](const uint8_t* r) -> NtxStatus {
    if (header_.unique) {
      if (have_prev && std::memcmp(prev.data(), r, ks) == 0) return NtxStatus::ok();
      std::memcpy(prev.data(), r, rs);
      have_prev = true;
    }
    return sink(r);
  };
  if (runs_.empty()) return each_sorted(emit);
  const size_t per_run = std::max<size_t>(rs * 64, memory_bound_ / 2 / runs_.size() / rs * rs);
  auto refill = [&](Run& r) -> bool {
    size_t want = size_t(std::min<uint64_t>(per_run, r.left * rs));
    r.buf.resize(per_run);
    if (!full_io::pread_all(*r.file, r.buf.data(), want, r.read_pos)) return false;
    r.read_pos += want;
    r.left -= want / rs;
    r.at = 0;
    r.len = want;
    return true;
  };
  auto cmp = [&](size_t a, size_t b) {
    return std::memcmp(runs_[a]->buf.data() + runs_[a]->at, runs_[b]->buf.data() + runs_[b]->at,
                       rs) > 0;
  };
  std::priority_queue<size_t, std::vector<size_t>, decltype(cmp)> heap(cmp);
  for (size_t i = 0; i < runs_.size(); ++i) {
    Run& r = *runs_[i];
    r.read_pos = 0;
    r.left = r.count;
    if (!refill(r)) return write_error(path, errno);
    if (r.len > 0) heap.push(i);
  }
  while (!heap.empty()) {
    size_t i = heap.top();
    heap.pop();
    Run& r = *runs_[i];
    NTX_TRY(emit(r.buf.data() + r.at));
    r.at += rs;
    if (r.at == r.len) {
      if (r.left == 0) continue;
      if (!refill(r)) return write_error(path, errno);
    }
    heap.push(i);
  }
  return NtxStatus::ok();
}

NtxStatus NtxBuilder::finish_to(const std::function<NtxStatus(uint32_t recno)>& sink) {
  NTX_TRY(sort_all());
  const size_t ks = header_.key_size;
  return stream(
      [&](const uint8_t* r) {
        return sink((uint32_t(r[ks]) << 24) | (uint32_t(r[ks + 1]) << 16) | (uint32_t(r[ks + 2]) << 8) |
                    uint32_t(r[ks + 3]));
      },
      temp_dir_);
}

NtxStatus NtxBuilder::finish(const std::string& path) {
  NTX_TRY(sort_all());
  const size_t ks = header_.key_size;
  uint64_t total = added_;
  if (header_.unique) {
    total = 0;
    NTX_TRY(stream(
        [&](const uint8_t*) {
          ++total;
          return NtxStatus::ok();
        },
        path));
  }

  std::unique_ptr<plat::File> out;
  if (plat::Status s = plat::fs().open(path, plat::OpenMode::kTruncate, &out); !s)
    return s.as(xb::kGenCreate, xb::pl("Nie można utworzyć zbioru indeksowego ") + plat::program_form(path),
                plat::program_form(path));

  std::array<uint8_t, 256> decode;
  const uint8_t* rank = cmp_.rank();
  for (int b = 0; b < 256; ++b) {
    uint8_t t = rank ? rank[b] : uint8_t(b);
    decode[cmp_.descending() ? 255 - t : t] = uint8_t(b);
  }
  header_.max_items = header_.max_items ? header_.max_items : max_items_for(header_.key_size);
  header_.half_items = uint16_t(header_.max_items / 2);
  TreeWriter writer(*out, header_, total, path);
  std::vector<uint8_t> key(ks);
  const bool byte_order = !rank && !cmp_.descending();
  NTX_TRY(stream(
      [&](const uint8_t* r) {
        if (byte_order)
          std::memcpy(key.data(), r, ks);
        else
          for (size_t i = 0; i < ks; ++i) key[i] = decode[r[i]];
        uint32_t recno = (uint32_t(r[ks]) << 24) | (uint32_t(r[ks + 1]) << 16) |
                         (uint32_t(r[ks + 2]) << 8) | uint32_t(r[ks + 3]);
        return writer.push(0, 0, recno, key.data());
      },
      path));
  auto root = writer.close();
  if (!root) return root.status();
  header_.root = *root;
  header_.free_page = 0;
  PageBytes hb;
  header_.encode(hb);
  if (!full_io::pwrite_all(*out, hb.data(), kPageSize, 0) || !full_io::sync(*out)) return write_error(path, errno);
  return NtxStatus::ok();
}

}  // namespace ntx
