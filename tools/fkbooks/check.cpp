// Long on purpose: one class, YearCheck, holds a year's accounts and sums,
// and every pass over the tables fills them; the helpers above it (the
// thread fan-out, the shared sums, the account table) serve it alone.
// Cut in two, that state would sit in a header with no other reader.
//
// The consistency check of the books: what the checks of the maintenance
// menu would report (their rules: off-balance accounts by the longest
// prefix defined in the chart, deleted records hidden, the balance card
// walked in account order), what recomputing the balance card or its
// off-balance flags would change, and the generator's own invariants.
// Every table is read in file order, in large blocks; memory grows with the
// accounts and journals, not with the postings (the per-posting check of
// check_postings.cpp gathers the turnover records in bounded memory, with
// parts in scratch files when they do not fit).
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

#include "frame/mem_file.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/threads.h"
#include "tools/fkbooks/books.h"
#include "tools/fkbooks/check_postings.h"
#include "tools/fkbooks/table_in.h"
#include "tools/fkbooks/texts.h"
#include "xbase/cp852.h"

namespace fkbooks {

namespace {

constexpr int kMonths = 14;  // turnovers and the register hold months 1..14; the card 1..13

using Months = std::array<int64_t, kMonths + 1>;

// Adds `v` to a sum that other threads add to at the same time.
void add_shared(int64_t& sum, int64_t v) { std::atomic_ref<int64_t>(sum).fetch_add(v, std::memory_order_relaxed); }

// The entry of a map keyed by the text of a field, found by the field's
// stored bytes in a flat open-addressing table whose slots hold the hash,
// the entry and short keys themselves: a record costs a hash of its bytes
// and, mostly, one slot read from memory, instead of a string made and
// compared down a tree of nodes; a repeat of the last record's bytes costs
// one comparison.  prefetch() starts the slot's read ahead of at().
template <class Map>
class ByRaw {
 public:
  using Value = typename Map::mapped_type;
  // `trimmed`: the map's key is the text without its outer blanks, else
  // the stored bytes themselves.
  explicit ByRaw(Map& m, bool trimmed = true) : map_(m), trimmed_(trimmed), slots_(1024) {}
  static uint64_t hash(std::string_view raw) { return hash_bytes(raw); }
  [[gnu::always_inline]] void prefetch(std::string_view raw) const {
    __builtin_prefetch(&slots_[size_t(hash(raw)) & (slots_.size() - 1)]);
  }
  // The entry of `raw` when its slot is the first probed (null otherwise):
  // to start reading the entry ahead of at().
  const Value* peek(std::string_view raw) const {
    const uint64_t h = hash(raw);
    const Slot& slot = slots_[size_t(h) & (slots_.size() - 1)];
    return slot.hash == h ? slot.value : nullptr;
  }
  // The entry of `raw`, made when new (`fresh` then true).
  Value& at(std::string_view raw, bool* fresh = nullptr) {
    if (fresh) *fresh = false;
    if (last_ && raw.size() == last_raw_.size() && same_bytes(raw.data(), last_raw_.data(), raw.size())) return *last_;
    const uint64_t h = hash(raw);
    const size_t mask = slots_.size() - 1;
    for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (!slot.value) {
        if (fresh) *fresh = true;
        slot.hash = h;
        slot.value = &map_[trimmed_ ? trim(raw) : std::string(raw)];
        slot.entry = uint32_t(keys_.size());
        slot.len = uint32_t(raw.size());
        if (raw.size() <= sizeof slot.key) std::memcpy(slot.key, raw.data(), raw.size());
        keys_.emplace_back(raw);
        Value* v = slot.value;
        if (keys_.size() * 2 > slots_.size()) grow();
        return remember(raw, v);
      }
      if (slot.hash == h && slot.len == raw.size() &&
          (raw.size() <= sizeof slot.key ? std::memcmp(slot.key, raw.data(), raw.size()) == 0
                                         : keys_[slot.entry] == raw))
        return remember(raw, slot.value);
    }
  }

 private:
  struct Slot {
    uint64_t hash = 0;
    Value* value = nullptr;  // null: free
    uint32_t entry = 0, len = 0;
    char key[24];
  };
  Value& remember(std::string_view raw, Value* v) {
    last_raw_.assign(raw);
    last_ = v;
    return *v;
  }
  void grow() {
    std::vector<Slot> bigger(slots_.size() * 2);
    const size_t mask = bigger.size() - 1;
    for (const Slot& slot : slots_) {
      if (!slot.value) continue;
      size_t i = size_t(slot.hash) & mask;
      while (bigger[i].value) i = (i + 1) & mask;
      bigger[i] = slot;
    }
    slots_.swap(bigger);
  }

  Map& map_;
  bool trimmed_;
  std::vector<Slot> slots_;
  std::vector<std::string> keys_;  // stored bytes of entry n
  std::string last_raw_;
  Value* last_ = nullptr;
};


struct Card {
  std::string konto;  // trimmed
  uint8_t lead = 0;   // spaces before it as stored
  uint32_t recno = 0;
  int64_t bown = 0, boma = 0;
  Months wn{}, ma{};
  bool off = false;                            // as stored
  bool chart_off = false, settlement = false;  // by the chart
};

using Cards = std::vector<Card, plat::BigAllocator<Card>>;

// Where a card goes in account order: the first 16 bytes of its account
// big-endian (so that they compare as the bytes do), the account's length,
// the card's record number and its off-balance flag by the chart.
struct Place {
  uint64_t high = 0, low = 0;
  uint32_t recno = 0;  // 0: no card at this place
  uint16_t len = 0;
  bool chart_off = false;
  static Place of(std::string_view account, uint32_t recno, bool chart_off) {
    char bytes[16] = {};
    std::memcpy(bytes, account.data(), std::min<size_t>(account.size(), 16));
    Place p;
    std::memcpy(&p.high, bytes, 8);
    std::memcpy(&p.low, bytes + 8, 8);
    p.high = __builtin_bswap64(p.high);
    p.low = __builtin_bswap64(p.low);
    p.len = uint16_t(account.size());
    p.recno = recno;
    p.chart_off = chart_off;
    return p;
  }
  // The account, when it is held here whole (16 bytes at most).
  std::string_view held(char (&bytes)[16]) const {
    const uint64_t h = __builtin_bswap64(high), l = __builtin_bswap64(low);
    std::memcpy(bytes, &h, 8);
    std::memcpy(bytes + 8, &l, 8);
    return std::string_view(bytes, len);
  }
  bool same_start(const Place& o) const { return high == o.high && low == o.low && len == o.len; }
};
using Places = std::vector<Place, plat::BigAllocator<Place>>;

// Calls `work(i)` for i in 0 .. count - 1, each on a thread of its own
// (0 on the calling one).
template <class F>
void on_threads(size_t count, const F& work) {
  plat::on_threads(unsigned(count), [&work](unsigned i) { work(size_t(i)); });
}

// Sorts `v` by `less` in pieces on up to `threads` threads, merged on
// threads as well into an array of the same kind (a huge page's worth or
// more: the heap's fresh pages would be touched one by one).
template <class V, class Less>
void sort_on_threads(V& v, unsigned threads, Less less) {
  const size_t n = v.size();
  size_t pieces = 1;
  while (pieces * 2 <= threads && n / (pieces * 2) >= 16384) pieces *= 2;
  std::vector<size_t> at;
  for (size_t i = 0; i <= pieces; ++i) at.push_back(n * i / pieces);
  const auto begin = [](V& of, size_t i) { return of.begin() + ptrdiff_t(i); };
  on_threads(pieces, [&](size_t i) { std::sort(begin(v, at[i]), begin(v, at[i + 1]), less); });
  if (pieces == 1) return;
  V other(n);
  for (size_t width = 1; width < pieces; width *= 2) {
    on_threads(pieces / (2 * width), [&, width](size_t i) {
      const size_t from = at[2 * width * i], mid = at[2 * width * i + width], to = at[2 * width * (i + 1)];
      std::merge(begin(v, from), begin(v, mid), begin(v, mid), begin(v, to), begin(other, from), less);
    });
    v.swap(other);
  }
}

// One cache line holds what every record of the account adds to besides
// its month (the year's sums and flags): a record touches two lines.
struct alignas(64) Turnovers {
  bool in_or = false;            // has records in the annual table
  bool off = false;              // off the balance by the chart
  int64_t or_wn = 0, or_ma = 0;  // annual table only
  int64_t mc_wn = 0, mc_ma = 0;  // monthly table, open month only
  int64_t cost_debit = 0;        // debits outside the closing journal
  Months wn{}, ma{};
};

// A hash of a text that a map keyed by strings can be asked with a view.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return size_t(hash_bytes(s)); }
};

struct Chart {
  // off-balance, settlement
  std::unordered_map<std::string, std::pair<bool, bool>, TextHash, std::equal_to<>> prefixes;
  // Bit n: an account of n characters is defined (bit 63: of 63 or more),
  // so that a look-up tries only the lengths the chart has.
  uint64_t lengths = 0;
  void define(std::string account, std::pair<bool, bool> flags) {
    lengths |= uint64_t(1) << std::min<size_t>(account.size(), 63);
    prefixes[std::move(account)] = flags;
  }
  // The flags of the longest prefix defined.
  std::pair<bool, bool> of(std::string_view account) const {
    for (size_t len = account.size(); len > 0; --len) {
      if (len < 63 && !(lengths >> len & 1)) continue;
      auto it = prefixes.find(account.substr(0, len));
      if (it != prefixes.end()) return it->second;
    }
    return {false, false};
  }
};

// The accounts of the balance card numbered 0 .. n-1 by their text, in a
// flat table that many threads read at once (nothing is added once it is
// built); a slot holds the hash, the number and a short account itself.
class Accounts {
 public:
  // `places`: the cards' places in account order (of `cards` in record
  // order); `first(place)` is called on the first place of each account,
  // in their order.
  template <class First>
  void build(const Cards& cards, const Places& places, First first) {
    names_.clear();
    names_.reserve(places.size());
    const std::string* last = nullptr;
    for (size_t i = 0; i < places.size(); ++i) {
      const Place& p = places[i];
      if (p.len <= 16) {
        if (i > 0 && p.same_start(places[i - 1])) continue;
        char bytes[16];
        names_.emplace_back(p.held(bytes));
      } else {
        const std::string& k = cards[p.recno - 1].konto;
        if (last && *last == k) continue;
        names_.push_back(k);
      }
      last = &names_.back();
      first(p);
    }
    size_t n = 1024;
    while (n < names_.size() * 2) n *= 2;
    slots_.assign(n, Slot{});
    for (size_t i = 0; i < names_.size(); ++i) {
      const std::string& name = names_[i];
      const uint64_t h = hash_bytes(name);
      size_t at = size_t(h) & (n - 1);
      while (slots_[at].index >= 0) at = (at + 1) & (n - 1);
      Slot& s = slots_[at];
      s.hash = h;
      s.index = int32_t(i);
      s.len = uint32_t(name.size());
      if (name.size() <= sizeof s.key) std::memcpy(s.key, name.data(), name.size());
    }
  }
  // The number of account `trimmed` (-1: not on the card); `h` its
  // hash_bytes.
  int32_t find(std::string_view trimmed) const { return find(trimmed, hash_bytes(trimmed)); }
  int32_t find(std::string_view trimmed, uint64_t h) const {
    const size_t mask = slots_.size() - 1;
    for (size_t at = size_t(h) & mask;; at = (at + 1) & mask) {
      const Slot& s = slots_[at];
      if (s.index < 0) return -1;
      if (s.hash == h && s.len == trimmed.size() &&
          (trimmed.size() <= sizeof s.key ? same_bytes(s.key, trimmed.data(), trimmed.size())
                                          : names_[size_t(s.index)] == trimmed))
        return s.index;
    }
  }
  // The number of `trimmed` when its slot is the first probed (else -1),
  // to read its sums ahead.
  int32_t peek(std::string_view trimmed) const { return peek_hashed(hash_bytes(trimmed)); }
  int32_t peek_hashed(uint64_t h) const {
    const Slot& s = slots_[size_t(h) & (slots_.size() - 1)];
    return s.hash == h ? s.index : -1;
  }
  [[gnu::always_inline]] void prefetch(std::string_view trimmed) const { prefetch_hashed(hash_bytes(trimmed)); }
  [[gnu::always_inline]] void prefetch_hashed(uint64_t h) const { __builtin_prefetch(&slots_[size_t(h) & (slots_.size() - 1)]); }
  size_t size() const { return names_.size(); }
  const std::string& name(size_t i) const { return names_[i]; }

 private:
  struct Slot {
    uint64_t hash = 0;
    int32_t index = -1;  // -1: free
    uint32_t len = 0;
    char key[16];
  };
  std::vector<Slot, plat::BigAllocator<Slot>> slots_;
  std::vector<std::string, plat::BigAllocator<std::string>> names_;
};

// An array made on several threads at once, each making a share of it (so
// that the system clears its fresh pages on them all); `first(i, element)`
// sets up each element once it is made.
template <class T>
class MadeOnThreads {
 public:
  template <class First>
  MadeOnThreads(size_t n, unsigned threads, First first) : n_(n) {
    if (n == 0) return;
    at_ = plat::BigAllocator<T>().allocate(n);
    threads = std::max(threads, 1u);
    on_threads(threads, [&](size_t t) {
      for (size_t i = n * t / threads; i < n * (t + 1) / threads; ++i) first(i, *new (at_ + i) T());
    });
  }
  ~MadeOnThreads() {
    if (!at_) return;
    std::destroy_n(at_, n_);
    plat::BigAllocator<T>().deallocate(at_, n_);
  }
  MadeOnThreads(const MadeOnThreads&) = delete;
  MadeOnThreads& operator=(const MadeOnThreads&) = delete;
  T& operator[](size_t i) { return at_[i]; }
  const T& operator[](size_t i) const { return at_[i]; }
  size_t size() const { return n_; }

 private:
  T* at_ = nullptr;
  size_t n_ = 0;
};

// Sums per account that the threads reading a table add to at once: the
// card's accounts in a plain array, each sum added atomically; any other
// account in a map behind a lock (only damaged books have such).  Without
// `dense` (tables of few records beside many accounts) the card's accounts
// added to are kept in a map behind the lock as well, and the array is
// never made.
template <class Sum>
class SharedSums {
 public:
  explicit SharedSums(const Accounts& accounts, bool dense = true)
      : SharedSums(accounts, dense, [](size_t, Sum&) {}) {}
  // `first(i, sum)` sets up the sum of the card's account number i before
  // anything is added to it (on several threads at once).
  template <class First>
  SharedSums(const Accounts& accounts, bool dense, First first)
      : accounts_(accounts),
        dense_(dense),
        sums_(dense ? accounts.size() : 0, scan_threads(), first),
        seen_(dense ? accounts.size() : 0, 0) {}
  // Calls `f` (sum, shared, fresh) on the sum of account `trimmed`:
  // `shared`: other threads add to it too (add with add_shared); `fresh`:
  // just made (never for the card's accounts with the dense sums).
  template <class F>
  void with(std::string_view trimmed, F f) {
    with(trimmed, hash_bytes(trimmed), f);
  }
  // The same for `trimmed` of hash_bytes `h`.
  template <class F>
  void with(std::string_view trimmed, uint64_t h, F f) {
    const int32_t i = accounts_.find(trimmed, h);
    if (i >= 0 && dense_) {
      std::atomic_ref<uint8_t> seen(seen_[size_t(i)]);
      if (!seen.load(std::memory_order_relaxed)) seen.store(1, std::memory_order_relaxed);
      f(sums_[size_t(i)], true, false);
      return;
    }
    std::lock_guard<std::mutex> g(mutex_);
    if (i >= 0) {
      auto [it, fresh] = carded_.try_emplace(i);
      f(it->second, false, fresh);
      return;
    }
    auto [it, fresh] = others_.try_emplace(std::string(trimmed));
    f(it->second, false, fresh);
  }
  // Starts reading the place of the account of a record ahead: its slot
  // (`far` ahead), then its sum (`near` ahead).
  // Inlined, with the prefetches it calls: GCC takes a function whose only
  // effect is a prefetch for one without effects and drops the calls to it.
  [[gnu::always_inline]] void ahead(std::string_view far, std::string_view near) const {
    ahead_hashed(hash_bytes(far), hash_bytes(near));
  }
  // The same for the hash_bytes of the two accounts.
  [[gnu::always_inline]] void ahead_hashed(uint64_t far, uint64_t near) const {
    accounts_.prefetch_hashed(far);
    if (const int32_t i = accounts_.peek_hashed(near); i >= 0 && dense_) __builtin_prefetch(&sums_[size_t(i)], 1);
  }
  // The slot of account hash `far` started, and the sum of account hash
  // `near` when its slot is the first probed (else null): for the caller to
  // start the parts of it it will add to.
  [[gnu::always_inline]] Sum* ahead_of(uint64_t far, uint64_t near) {
    accounts_.prefetch_hashed(far);
    const int32_t i = accounts_.peek_hashed(near);
    return i >= 0 && dense_ ? &sums_[size_t(i)] : nullptr;
  }
  // The sum of the card's account number `i` (null: nothing was added
  // to it).
  const Sum* of_card(size_t i) const {
    if (dense_) return seen_[i] ? &sums_[i] : nullptr;
    auto it = carded_.find(int32_t(i));
    return it == carded_.end() ? nullptr : &it->second;
  }
  // The sum of account `account` (null: nothing was added to it).
  const Sum* find(const std::string& account) const {
    const int32_t i = accounts_.find(account);
    if (i >= 0) return of_card(size_t(i));
    auto it = others_.find(account);
    return it == others_.end() ? nullptr : &it->second;
  }
  // Calls `f` (account, sum) on every account added to, in the order of
  // the accounts (the card's, numbered in that order, merged with the
  // others as they come).
  template <class F>
  void each_in_order(F f) const {
    auto other = others_.begin();
    auto card = [&](const std::string& account, const Sum& sum) {
      for (; other != others_.end() && other->first < account; ++other) f(other->first, other->second);
      f(account, sum);
    };
    for (size_t i = 0; i < sums_.size(); ++i)
      if (seen_[i]) card(accounts_.name(i), sums_[i]);
    for (const auto& [i, sum] : carded_) card(accounts_.name(size_t(i)), sum);
    for (; other != others_.end(); ++other) f(other->first, other->second);
  }

 private:
  const Accounts& accounts_;
  const bool dense_;
  MadeOnThreads<Sum> sums_;
  std::vector<uint8_t> seen_;
  std::mutex mutex_;
  std::map<int32_t, Sum> carded_;      // without `dense`: by account number, in account order
  std::map<std::string, Sum> others_;  // in account order
};

// Adds `v` to `sum`, atomically when other threads add to it too.
void add_to(int64_t& sum, int64_t v, bool shared) {
  if (shared)
    add_shared(sum, v);
  else
    sum += v;
}

// check_sums_kept's way (0: by the counts).
int g_sums_kept = 0;

class YearCheck {
 public:
  YearCheck(std::string fin, std::string ledger, std::string prefix, std::vector<Finding>* out)
      : fin_(std::move(fin)), ledger_(std::move(ledger)), prefix_(std::move(prefix)), out_(out) {}
  bool run(std::string* error);
  const Cards& cards() const { return cards_; }
  Cards take_cards() { return std::move(cards_); }

 private:
  void add(const char* check, std::string text) { out_->push_back({check, prefix_ + text}); }
  bool params(std::string* error);
  bool chart(std::string* error);
  bool card(std::string* error);
  void in_account_order();
  // The card's account as stored.
  std::string stored(const Card& c) const {
    std::string raw = std::string(c.lead, ' ') + c.konto;
    if (raw.size() < konto_len_) raw.resize(konto_len_, ' ');
    return raw;
  }
  struct TurnoverRead;
  bool open_turnovers(const char* file, bool annual, TurnoverRead& r, std::string* error);
  void turnover_block(TurnoverRead& r, uint32_t first, uint32_t n, const char* recs, const int64_t* amounts);
  void merge_turnovers(TurnoverRead& r);
  bool turnovers(TurnoverRead& r, std::string* error);
  bool journal_register(std::string* error);
  bool settlements_and_costs(std::string* error);
  void compare();

  std::string fin_, ledger_, prefix_;
  std::vector<Finding>* out_;
  int open_ = 1;  // MEMMM
  Chart chart_;
  Cards cards_;              // account order, then record number (record order until in_account_order)
  Places places_;            // the cards' places in account order, until in_account_order
  uint32_t konto_len_ = 0;   // of the card's KONTO
  Accounts accounts_;        // of the card
  // Per account, found by hash (the card's accounts are numbered in
  // account order, so the comparison walks them in order as they are).
  std::unique_ptr<SharedSums<Turnovers>> turn_;
  std::set<int> or_months_;
  std::map<std::string, std::array<std::array<int64_t, 2>, kMonths + 1>> journal_turn_, journal_register_;
  int64_t obrmc_w_ = 0, obrmc_m_ = 0;
  std::array<std::array<int64_t, 2>, kMonths + 1> or_month_{};
  std::unique_ptr<SharedSums<int64_t>> settled_, cost_sheet_;
};

bool read_mem(const std::string& path, std::map<std::string, xb::Value>* vars, std::string* error) {
  std::string bytes;
  if (!plat::read_file(plat::resolve(path), bytes).is_ok()) {
    *error = "cannot read " + path;
    return false;
  }
  for (const frame::MemRecord& r : frame::decode_mem(bytes)) (*vars)[r.name] = r.value;
  return true;
}

bool YearCheck::params(std::string* error) {
  std::map<std::string, xb::Value> mem, chk;
  if (!read_mem(fin_ + "fkmem.mem", &mem, error) || !read_mem(fin_ + "fkmem2.mem", &chk, error)) return false;
  auto text = [](const std::map<std::string, xb::Value>& m, const char* name) {
    auto it = m.find(name);
    return it != m.end() && it->second.is_str() ? it->second.str() : std::string();
  };
  const std::string mc = text(mem, "MEMMC"), mm = text(mem, "MEMMM");
  if (mc != text(chk, "CHK_MC") || mm != text(chk, "CHK_MM"))
    add("PARAM",
        "MEMMC " + mc + " MEMMM " + mm + ", kopia kontrolna " + text(chk, "CHK_MC") + " " + text(chk, "CHK_MM"));
  open_ = std::atoi(mm.c_str());
  if (open_ < 1 || open_ > 13) {
    *error = "MEMMM " + mm + " is not a posting month";
    return false;
  }
  return true;
}

bool YearCheck::chart(std::string* error) {
  TableIn t;
  if (!t.open(ledger_ + "DEFPLK.DBF", error)) return false;
  const int konto = t.pos("KONTO"), poza = t.pos("POZABILANS"), typ = t.pos("TYP_K");
  if (!t.each(error, [&](uint32_t n) { chart_.define(t.text(konto), {t.text(poza) == "T", t.text(typ) == "R"}); }))
    return false;
  return true;
}

bool YearCheck::card(std::string* error) {
  TableIn t;
  if (!t.open(ledger_ + "KSO.DBF", error)) return false;
  // Where each field lies, and its decimals (2 for a field the table
  // lacks, which reads as 0).
  struct Amount {
    Span at;
    int dec = 2;
    int64_t of(const char* rec) const { return TableIn::cents_of(at.of(rec), dec); }
  };
  auto amount = [&t](const std::string& name) {
    const dbf::Field* f = t.field(name);
    return Amount{t.span(name), f ? f->dec() : 2};
  };
  const Span konto = t.span("KONTO"), poza = t.span("POZABILANS");
  konto_len_ = konto.len;
  const Amount bown = amount("BOWN"), boma = amount("BOMA");
  std::array<Amount, kMonths + 1> wn{}, ma{};
  for (int m = 1; m <= 13; ++m) {
    wn[size_t(m)] = amount("WN" + texts::two(m));
    ma[size_t(m)] = amount("MA" + texts::two(m));
  }
  // Each record in its place by record number (deleted ones left
  // empty), with its place in account order beside it; the places are
  // sorted here, and the cards moved to them while the turnovers are read
  // (in_account_order).
  struct Nothing {};
  Lent<Nothing> blocks;
  cards_.resize(t.count());
  places_.assign(t.count(), Place{});
  if (!t.each_on(scan_threads(), blocks, error, [&](Nothing&, const TableIn::At& at) {
        Card& c = cards_[at.n - 1];
        const std::string_view raw = konto.of(at.rec);
        const std::string_view account = trim_view(raw);
        c.konto.assign(account);
        c.lead = uint8_t(account.data() - raw.data());
        c.recno = at.n;
        c.bown = bown.of(at.rec);
        c.boma = boma.of(at.rec);
        for (int m = 1; m <= 13; ++m) {
          c.wn[size_t(m)] = wn[size_t(m)].of(at.rec);
          c.ma[size_t(m)] = ma[size_t(m)].of(at.rec);
        }
        const std::string_view off = trim_view(poza.of(at.rec));
        c.off = off.size() == 1 && off[0] == 'T';
        std::tie(c.chart_off, c.settlement) = chart_.of(c.konto);
        places_[at.n - 1] = Place::of(c.konto, at.n, c.chart_off);
      }))
    return false;
  std::erase_if(places_, [](const Place& p) { return p.recno == 0; });
  sort_on_threads(places_, scan_threads(), [&](const Place& x, const Place& y) {
    if (x.high != y.high) return x.high < y.high;
    if (x.low != y.low) return x.low < y.low;
    if (x.len > 16 && y.len > 16 && cards_[x.recno - 1].konto != cards_[y.recno - 1].konto)
      return cards_[x.recno - 1].konto < cards_[y.recno - 1].konto;
    return x.len != y.len ? x.len < y.len : x.recno < y.recno;
  });
  return true;
}

void YearCheck::in_account_order() {
  // Place i takes the card now at order[i]; the places of deleted records
  // come last and are dropped.
  std::vector<uint32_t, plat::BigAllocator<uint32_t>> order(cards_.size());
  size_t n = 0;
  for (const Place& p : places_) order[n++] = p.recno - 1;
  for (size_t i = 0; i < cards_.size(); ++i)
    if (cards_[i].recno == 0) order[n++] = uint32_t(i);
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i] == i) continue;
    Card held = std::move(cards_[i]);
    size_t to = i;
    for (size_t from = order[to]; from != i; from = order[to]) {
      cards_[to] = std::move(cards_[from]);
      order[to] = uint32_t(to);
      to = from;
    }
    cards_[to] = std::move(held);
    order[to] = uint32_t(to);
  }
  cards_.resize(places_.size());
  decltype(places_)().swap(places_);
}

// What the blocks of a turnover table add up beside the sums per account.
struct TurnoverPart {
  using JournalMonths = std::array<std::array<int64_t, 2>, kMonths + 1>;
  std::map<std::string, JournalMonths> journals;
  ByRaw<std::map<std::string, JournalMonths>> journal_of{journals, false};
  std::array<bool, kMonths + 1> month_seen{};
  std::array<std::array<int64_t, 2>, kMonths + 1> or_month{};
  int64_t obrmc_w = 0, obrmc_m = 0;
  std::vector<Finding> found;
};

// The sums of a turnover table over its blocks of records, which several
// threads hand in at once: those of the per-posting check's reading of the
// table, or of a reading of its own.
struct YearCheck::TurnoverRead {
  bool annual = false;
  TableIn t;  // the table's layout
  Span konto, mm, str, wartosc, dziennik, trans;
  int wartosc_dec = 2;
  Lent<TurnoverPart> parts;
};

bool YearCheck::open_turnovers(const char* file, bool annual, TurnoverRead& r, std::string* error) {
  r.annual = annual;
  if (!r.t.open(ledger_ + file, error)) return false;
  r.konto = r.t.span("KONTO");
  r.mm = r.t.span("MM");
  r.str = r.t.span("STR");
  r.wartosc = r.t.span("WARTOSC");
  r.dziennik = r.t.span("DZIENNIK");
  r.trans = r.t.span("TRANS");
  if (const dbf::Field* f = r.t.field("WARTOSC")) r.wartosc_dec = f->dec();
  return true;
}

// `amounts`: the WARTOSC of each record not deleted in turn, when the
// caller has them (else read here).
void YearCheck::turnover_block(TurnoverRead& r, uint32_t first, uint32_t n, const char* recs,
                               const int64_t* amounts) {
  SharedSums<Turnovers>& sums = *turn_;
  const bool annual = r.annual;
  const uint32_t rl = r.t.record_len();
  // The accounts of the shuffled records are looked up ahead of their use,
  // so that their reads from memory overlap: each record's account and
  // its hash taken once, kAhead * 2 records before its turn, and kept in
  // a ring until then.
  constexpr uint32_t kAhead = 8, kRing = 4 * kAhead;
  std::array<std::string_view, kRing> account_of;
  std::array<uint64_t, kRing> hash_of;
  auto take = [&](uint32_t i) {
    const std::string_view a = trim_view(r.konto.of(recs + size_t(i) * rl));
    account_of[i % kRing] = a;
    hash_of[i % kRing] = hash_bytes(a);
  };
  for (uint32_t i = 0; i < std::min(n, 2 * kAhead); ++i) take(i);
  r.parts.with([&](TurnoverPart& part) {
    for (uint32_t i = 0; i < n; ++i) {
      if (i + 2 * kAhead < n) {
        take(i + 2 * kAhead);
        // The sums a record adds to lie in two cache lines of its account's
        // (its month's, and the year's): each is started.  The adds are
        // atomic, and an atomic add waits for its line with nothing else
        // going on.
        if (const Turnovers* tv = sums.ahead_of(hash_of[(i + 2 * kAhead) % kRing], hash_of[(i + kAhead) % kRing])) {
          const char* near = recs + size_t(i + kAhead) * rl;
          const int nm = atoi_view(r.mm.of(near));
          const std::string_view nside = r.str.of(near);
          __builtin_prefetch(tv, 1);
          if (nm >= 1 && nm <= kMonths)
            __builtin_prefetch(&((!nside.empty() && nside[0] == 'W') ? tv->wn : tv->ma)[size_t(nm)], 1);
        }
      }
      const char* rec = recs + size_t(i) * rl;
      if (rec[0] == '*') continue;
      const std::string_view account = account_of[i % kRing];
      const int m = atoi_view(r.mm.of(rec));
      const std::string_view side = r.str.of(rec);
      const bool debit = !side.empty() && side[0] == 'W';
      const int64_t v = amounts ? *amounts++ : TableIn::cents_of(r.wartosc.of(rec), r.wartosc_dec);
      const std::string_view journal = r.dziennik.of(rec);
      const bool closing = journal.size() == 3 && journal[0] == 'Z' && journal[1] == 'A' && journal[2] == 'M';
      const bool month_ok = m >= 1 && m <= kMonths;
      bool off = false;
      sums.with(account, hash_of[i % kRing], [&](Turnovers& tv, bool shared, bool fresh) {
        if (fresh) tv.off = chart_.of(account).first;
        off = tv.off;
        if (!month_ok) return;
        add_to((debit ? tv.wn : tv.ma)[size_t(m)], v, shared);
        if (debit && !closing) add_to(tv.cost_debit, v, shared);
        if (!annual && m == open_) add_to(debit ? tv.mc_wn : tv.mc_ma, v, shared);
        if (annual) {
          if (!shared) {
            tv.in_or = true;
          } else if (std::atomic_ref<bool> in_or(tv.in_or); !in_or.load(std::memory_order_relaxed)) {
            in_or.store(true, std::memory_order_relaxed);
          }
          add_to(debit ? tv.or_wn : tv.or_ma, v, shared);
        }
      });
      if (!month_ok) {
        part.found.push_back({"K_STR3", prefix_ + xb::pl("UWAGA! Nieprawidłowo wypełniony miesiąc w rek. nr ") +
                                            std::to_string(first + i)});
        continue;
      }
      if (annual) {
        part.month_seen[size_t(m)] = true;
        if (!off) part.or_month[size_t(m)][debit ? 0 : 1] += v;
      } else if (!off) {
        (debit ? part.obrmc_w : part.obrmc_m) += v;
      }
      const std::string_view trans = trim_view(r.trans.of(rec));
      if (!(trans.size() == 1 && trans[0] == '0')) part.journal_of.at(journal)[size_t(m)][debit ? 0 : 1] += v;
    }
  });
}

void YearCheck::merge_turnovers(TurnoverRead& r) {
  for (const auto& part : r.parts.all()) {
    out_->insert(out_->end(), part->found.begin(), part->found.end());
    for (int m = 1; m <= kMonths; ++m) {
      if (part->month_seen[size_t(m)]) or_months_.insert(m);
      for (int side = 0; side < 2; ++side) or_month_[size_t(m)][size_t(side)] += part->or_month[size_t(m)][size_t(side)];
    }
    obrmc_w_ += part->obrmc_w;
    obrmc_m_ += part->obrmc_m;
    for (const auto& [journal, months] : part->journals) {
      auto& all = journal_turn_[journal];
      for (int m = 1; m <= kMonths; ++m)
        for (int side = 0; side < 2; ++side) all[size_t(m)][size_t(side)] += months[size_t(m)][size_t(side)];
    }
  }
}

// The sums of a turnover table opened by open_turnovers, read on their own.
bool YearCheck::turnovers(TurnoverRead& r, std::string* error) {
  return r.t.each_block(scan_threads(), error,
                        [&](uint32_t first, uint32_t n, const char* recs) { turnover_block(r, first, n, recs, nullptr); });
}

bool YearCheck::journal_register(std::string* error) {
  TableIn t;
  if (!t.open(ledger_ + "RDZIENN.DBF", error)) return false;
  const int dz = t.pos("DZIENNIK");
  if (!t.each(error, [&](uint32_t n) {
        auto& sums = journal_register_[std::string(t.raw(dz))];
        for (int m = 1; m <= kMonths; ++m) {
          sums[size_t(m)][0] += t.cents(t.pos("MIESWN" + texts::two(m)));
          sums[size_t(m)][1] += t.cents(t.pos("MIESMA" + texts::two(m)));
        }
      }))
    return false;
  return true;
}

// Calls `f` (record, sum, shared) on each record not deleted of a block
// of `n` records of `rl` bytes, with the sum of its account (field
// `konto`): each record's account and its hash taken once, kAhead * 2
// records before its turn, and its slot and sum started ahead so that their
// reads from memory overlap.
template <class Sum, class F>
void each_account(SharedSums<Sum>& sums, Span konto, uint32_t rl, uint32_t n, const char* recs, F f) {
  constexpr uint32_t kAhead = 8, kRing = 4 * kAhead;
  std::array<std::string_view, kRing> account_of;
  std::array<uint64_t, kRing> hash_of;
  auto take = [&](uint32_t i) {
    const std::string_view a = trim_view(konto.of(recs + size_t(i) * rl));
    account_of[i % kRing] = a;
    hash_of[i % kRing] = hash_bytes(a);
  };
  for (uint32_t i = 0; i < std::min(n, 2 * kAhead); ++i) take(i);
  for (uint32_t i = 0; i < n; ++i) {
    if (i + 2 * kAhead < n) {
      take(i + 2 * kAhead);
      sums.ahead_hashed(hash_of[(i + 2 * kAhead) % kRing], hash_of[(i + kAhead) % kRing]);
    }
    const char* rec = recs + size_t(i) * rl;
    if (rec[0] == '*') continue;
    sums.with(account_of[i % kRing], hash_of[i % kRing],
              [&](Sum& sum, bool shared, bool) { f(rec, sum, shared); });
  }
}

bool YearCheck::settlements_and_costs(std::string* error) {
  TableIn r;
  if (!r.open(ledger_ + "ROZLICZ.DBF", error)) return false;
  const Span konto = r.span("KONTO"), str = r.span("STR"), wartosc = r.span("WARTOSC");
  const int dec = r.field("WARTOSC") ? r.field("WARTOSC")->dec() : 2;
  settled_ = std::make_unique<SharedSums<int64_t>>(accounts_);
  SharedSums<int64_t>& settled = *settled_;
  if (!r.each_block(scan_threads(), error, [&](uint32_t, uint32_t n, const char* recs) {
        each_account(settled, konto, r.record_len(), n, recs, [&](const char* rec, int64_t& sum, bool shared) {
          const int64_t v = TableIn::cents_of(wartosc.of(rec), dec);
          const std::string_view side = trim_view(str.of(rec));
          add_to(sum, side.size() == 1 && side[0] == 'W' ? v : -v, shared);
        });
      }))
    return false;
  TableIn k;
  if (!k.open(ledger_ + "KOSZTY.DBF", error)) return false;
  const Span konto4 = k.span("KONTO4"), kw = k.span("WARTOSC");
  const int kdec = k.field("WARTOSC") ? k.field("WARTOSC")->dec() : 2;
  cost_sheet_ = std::make_unique<SharedSums<int64_t>>(accounts_);
  SharedSums<int64_t>& costs = *cost_sheet_;
  if (!k.each_block(scan_threads(), error, [&](uint32_t, uint32_t n, const char* recs) {
        each_account(costs, konto4, k.record_len(), n, recs, [&](const char* rec, int64_t& sum, bool shared) {
          add_to(sum, TableIn::cents_of(kw.of(rec), kdec), shared);
        });
      }))
    return false;
  return true;
}

void YearCheck::compare() {
  // The first card not before an account: the accounts come in order, so
  // it only moves on.
  struct FirstCard {
    const Cards& cards;
    size_t at = 0;
    Cards::const_iterator operator()(const std::string& account) {
      while (at < cards.size() && cards[at].konto < account) ++at;
      return cards.begin() + ptrdiff_t(at);
    }
  };
  // Three sets of checks on threads of their own, each with its findings
  // (the findings are put in order at the end).
  auto sink_of = [this](std::vector<Finding>& sink) {
    return [this, &sink](const char* check, std::string text) { sink.push_back({check, prefix_ + text}); };
  };
  std::array<std::vector<Finding>, 3> found;
  auto sums_and_walks = [&] {
    auto add = sink_of(found[0]);
    // K_STR1: the balance card's sums over the balance accounts.
    int64_t d_bo = 0, d_month = 0, d_cum = 0;
    for (const Card& c : cards_) {
      if (c.chart_off) continue;
      d_bo += c.bown - c.boma;
      if (open_ <= 13) d_month += c.wn[size_t(open_)] - c.ma[size_t(open_)];
      for (int m = 1; m < open_; ++m) d_cum += c.wn[size_t(m)] - c.ma[size_t(m)];
    }
    if (std::string v = texts::kstr1(d_bo, d_month, d_cum); !v.empty()) add("K_STR1", v);
    if (obrmc_w_ != obrmc_m_) add("K_STR2", texts::kstr2());
    for (int m = 1; m <= kMonths; ++m)
      if (or_month_[size_t(m)][0] != or_month_[size_t(m)][1])
        add("K_STR3", texts::kstr3_month(m, or_month_[size_t(m)][1] - or_month_[size_t(m)][0]));

    // K_SP2: the balance card against the annual turnovers (and the open
    // month's when the annual table already holds that month).
    const bool counted = or_months_.count(open_) > 0;
    auto card_sums = [&](const Card& c) {
      std::pair<int64_t, int64_t> s{0, 0};
      for (int m = 1; m < open_ && m <= 13; ++m) {
        s.first += c.wn[size_t(m)];
        s.second += c.ma[size_t(m)];
      }
      if (counted && open_ <= 13) {
        s.first += c.wn[size_t(open_)];
        s.second += c.ma[size_t(open_)];
      }
      return s;
    };
    FirstCard first_card{cards_};
    size_t k = 0;
    turn_->each_in_order([&](const std::string& account, const Turnovers& tv) {
      if (!tv.in_or) return;
      std::pair<int64_t, int64_t> t{tv.or_wn, tv.or_ma};
      if (counted) {
        t.first += tv.mc_wn;
        t.second += tv.mc_ma;
      }
      while (k < cards_.size() && cards_[k].konto < account) {
        auto s = card_sums(cards_[k]);
        if (s.first != 0 || s.second != 0) add("K_SP2", texts::ksp2_no_turnovers(cards_[k].konto));
        ++k;
      }
      if (k < cards_.size() && cards_[k].konto > account) add("K_SP2", texts::ksp2_no_card(account));
      auto f = first_card(account);
      if (f != cards_.end() && f->konto == account) {
        if (card_sums(*f) != t) add("K_SP2", texts::ksp2_differs(account));
        k = size_t(f - cards_.begin()) + 1;
      } else {
        k = cards_.size();
      }
    });

    // K_SP3: the journal register against the turnovers, months 1..MEMMM.
    for (const auto& [journal, sums] : journal_turn_) {
      auto booked = journal_register_.find(journal);
      for (int m = 1; m <= std::min(open_, kMonths); ++m) {
        if (sums[size_t(m)][0] == 0 && sums[size_t(m)][1] == 0) continue;
        if (booked == journal_register_.end()) {
          add("K_SP3", texts::ksp3_no_journal(journal, m));
          continue;
        }
        for (int side = 0; side < 2; ++side) {
          const int64_t d = sums[size_t(m)][size_t(side)] - booked->second[size_t(m)][size_t(side)];
          if (d != 0) add("K_SP3", texts::ksp3_difference(journal, m, side == 0, d));
        }
      }
    }
  };
  auto per_card = [&] {
    auto add = sink_of(found[1]);
    // DUPKSO, REPOZABILANS, NALKSO, settlements and costs, per account
    // (the card's accounts are numbered in the card's order).
    size_t account = 0;
    for (size_t i = 0; i < cards_.size(); ++i) {
      const Card& c = cards_[i];
      if (i > 0 && cards_[i - 1].konto == c.konto) add("DUPKSO", texts::dupkso(stored(c), c.recno));
      if (c.off != c.chart_off) add("REPOZABILANS", texts::off_balance(c.konto, c.off, c.chart_off));
      if (i > 0 && cards_[i - 1].konto == c.konto) continue;
      const size_t number = account++;
      const Turnovers none;
      const Turnovers* found = turn_->of_card(number);
      const Turnovers& tv = found ? *found : none;
      int64_t balance = c.bown - c.boma;
      for (int m = 1; m <= 13; ++m) {
        const size_t u = size_t(m);
        balance += tv.wn[u] - tv.ma[u];
        if (c.wn[u] != tv.wn[u] || c.ma[u] != tv.ma[u])
          add("NALKSO", texts::nalkso_month(c.konto, m, c.wn[u], c.ma[u], tv.wn[u], tv.ma[u]));
      }
      if (c.settlement) {
        const int64_t* s = settled_->of_card(number);
        const int64_t settled = s ? *s : 0;
        if (settled != balance) add("ROZLICZ", texts::settlement(c.konto, settled, balance));
      }
    }
  };
  auto missing_and_costs = [&] {
    auto add = sink_of(found[2]);
    FirstCard card_of{cards_};
    turn_->each_in_order([&](const std::string& account, const Turnovers& tv) {
      auto f = card_of(account);
      if (f == cards_.end() || f->konto != account) add("NALKSO", texts::nalkso_missing(account));
      if (!account.empty() && account[0] == '4') {
        const int64_t* s = cost_sheet_->find(account);
        const int64_t sheet = s ? *s : 0;
        if (sheet != tv.cost_debit) add("KOSZTY", texts::costs(account, sheet, tv.cost_debit));
      }
    });
    cost_sheet_->each_in_order([&](const std::string& account, int64_t sheet) {
      if (!turn_->find(account)) add("KOSZTY", texts::costs(account, sheet, 0));
    });
  };
  plat::Workers w;
  w.run(per_card);
  w.run(missing_and_costs);
  w.here(sums_and_walks);
  w.join();
  for (const auto& f : found) out_->insert(out_->end(), f.begin(), f.end());
}

bool YearCheck::run(std::string* error) {
  if (!params(error) || !chart(error)) return false;
  // The card first, on several threads: the sums go by its accounts.  Then
  // each turnover table is read once, on threads of its own, its sums and
  // the lines of its per-posting check taken from the same blocks (unless
  // its fields do not fit a line: its sums are read on their own and
  // its index walked here after them); the register, the settlements and
  // the costs beside them, and the cards moved into account order here
  // meanwhile.
  // The failure reported is the first in the order card, turnover sums,
  // postings, register, settlements.
  std::string card_error;
  if (!card(&card_error)) {
    *error = card_error;
    return false;
  }
  // The card's accounts are numbered in account order: each takes its
  // flag from its first card (without the dense sums, from the chart when
  // its sum is made, which is where the card's flag comes from).
  std::vector<uint8_t> off;
  off.reserve(places_.size());
  accounts_.build(cards_, places_, [&](const Place& p) { off.push_back(p.chart_off); });
  // Turnover tables of fewer records than a quarter of the accounts
  // (a year just begun, an archived year kept short) have their sums made
  // where they land, not for every account.
  uint64_t records = 0;
  for (const char* file : {"OBRROCZ.DBF", "OBRMC.DBF"}) {
    TableIn t;
    std::string ignored;
    if (t.open(ledger_ + file, &ignored)) records += t.count();
  }
  const bool dense = g_sums_kept == 0 ? records * 4 >= accounts_.size() : g_sums_kept == 2;
  turn_ = std::make_unique<SharedSums<Turnovers>>(accounts_, dense, [&](size_t i, Turnovers& tv) { tv.off = off[i]; });
  std::string side_error;
  bool side_read = false;
  plat::Workers side;
  side.run([&] { side_read = journal_register(&side_error) && settlements_and_costs(&side_error); });
  struct Turnover {
    const char* table = nullptr;
    const char* index = nullptr;
    bool annual = false;
    bool sorted = false, read = false, done = false;
    std::vector<Finding> found;
    std::string sum_error, error;
    TurnoverRead sums;
  };
  std::array<Turnover, 2> tables;
  tables[0].table = "OBRROCZ.DBF";
  tables[0].index = "OBRROCZ1.NTX";
  tables[0].annual = true;
  tables[1].table = "OBRMC.DBF";
  tables[1].index = "OBRMC1.NTX";
  plat::Workers turnover_threads;  // after the tables they fill
  for (Turnover& p : tables) {
    p.sorted = postings_sortable(ledger_, p.table);
    turnover_threads.run([this, &p] {
      if (!open_turnovers(p.table, p.annual, p.sums, &p.sum_error)) return;
      if (!p.sorted) {
        p.read = turnovers(p.sums, &p.sum_error);
        return;
      }
      p.done = check_postings(
          ledger_, p.table, prefix_, &p.found, &p.error,
          [&](uint32_t first, uint32_t n, const char* recs, const int64_t* amounts) {
            turnover_block(p.sums, first, n, recs, amounts);
          },
          &p.read);
      if (!p.read) p.sum_error = p.error;
    });
  }
  in_account_order();
  turnover_threads.join();
  const bool turnovers_read = tables[0].read && tables[1].read;
  for (Turnover& p : tables)
    if (!p.sorted && turnovers_read)
      p.done = check_postings_by_index(ledger_, p.table, p.index, prefix_, &p.found, &p.error);
  side.join();
  std::string* failure = nullptr;
  for (Turnover& p : tables)
    if (!failure && !p.read) failure = &p.sum_error;
  for (Turnover& p : tables)
    if (!failure && !p.done) failure = &p.error;
  if (!failure && !side_read) failure = &side_error;
  if (failure) {
    *error = *failure;
    return false;
  }
  for (Turnover& p : tables) {
    merge_turnovers(p.sums);
    out_->insert(out_->end(), p.found.begin(), p.found.end());
  }
  compare();
  return true;
}

}  // namespace

void check_threads(unsigned threads) { g_threads = threads; }
void check_sums_kept(int way) { g_sums_kept = way; }

bool check_books(const Folders& folders, std::vector<Finding>* findings, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  findings->clear();
  // The arrays a year's check drops are used again by the steps after it
  // (another year's, or the per-posting check's): the system clears them
  // once.
  plat::KeptBigBlocks kept;
  // Archived years: sub-folders of the archive root named YYYYMM.
  std::vector<std::string> years;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folders.archive, ec)) {
    const std::string name = e.path().filename().string();
    if (e.is_directory() && name.size() == 6 &&
        std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      years.push_back(name);
  }
  std::sort(years.begin(), years.end());
  // The archived years are checked one after another on a thread of their
  // own while the current year is checked here; a failure is reported as
  // before, the first in the order of the years.
  Cards previous;
  std::vector<Finding> archived;
  std::string archive_error;
  bool archive_read = true;
  plat::Workers archive;
  archive.run([&] {
    for (const std::string& y : years) {
      const std::string dir = folders.archive + y + "/";
      YearCheck c(dir, dir, "[" + y + "] ", &archived);
      archive_read = c.run(&archive_error);
      if (!archive_read) return;
      previous = c.take_cards();
    }
  });
  std::string current_error;
  YearCheck current(folders.fin, folders.ledger, "", findings);
  const bool current_read = current.run(&current_error);
  archive.join();
  if (!archive_read || !current_read) {
    *error = !archive_read ? archive_error : current_error;
    return false;
  }
  findings->insert(findings->end(), archived.begin(), archived.end());
  // The newest archived year's closing balances open the current year.
  if (!previous.empty()) {
    const auto& cards = current.cards();
    for (size_t i = 0; i < previous.size(); ++i) {
      const Card& p = previous[i];
      if (i > 0 && previous[i - 1].konto == p.konto) continue;
      int64_t closing = p.bown - p.boma;
      for (int m = 1; m <= 13; ++m) closing += p.wn[size_t(m)] - p.ma[size_t(m)];
      auto f = std::lower_bound(cards.begin(), cards.end(), p.konto,
                                [](const Card& c, const std::string& a) { return c.konto < a; });
      if (f == cards.end() || f->konto != p.konto) continue;
      if (f->bown - f->boma != closing)
        findings->push_back({"BO", texts::opening(p.konto, f->bown - f->boma, closing)});
    }
  }
  std::sort(findings->begin(), findings->end());
  return true;
}

}  // namespace fkbooks
