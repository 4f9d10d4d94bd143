// The consistency check of the books: what the checks of the maintenance
// menu would report (their rules: off-balance accounts by the longest
// prefix defined in the chart, deleted records hidden, the balance card
// walked in account order), what recomputing the balance card or its
// off-balance flags would change, and the generator's own invariants.
// Every table is read once, in file order, in large blocks; memory grows
// with the accounts and journals, not with the postings (the per-posting
// check sorts the turnover records in bounded memory, with sorted runs in
// a scratch file when they do not fit).
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>

#include "dbf/field_codec.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "frame/mem_file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tables/areas.h"
#include "tools/fkbooks/books.h"
#include "tools/fkbooks/texts.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace fkbooks {

namespace {

constexpr int kMonths = 14;  // turnovers and the register hold months 1..14; the card 1..13

using Months = std::array<int64_t, kMonths + 1>;

std::string_view trim_view(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

std::string trim(std::string_view s) { return std::string(trim_view(s)); }

// std::atoi of the field's text, without making a string of it.
int atoi_view(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 100000000; ++i) v = v * 10 + (s[i] - '0');
  return int(negative ? -v : v);
}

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
  static uint64_t hash(std::string_view raw) {
    uint64_t h = 14695981039346656037ull;
    for (char c : raw) h = (h ^ uint8_t(c)) * 1099511628211ull;
    return h ^ (h >> 29);
  }
  void prefetch(std::string_view raw) const { __builtin_prefetch(&slots_[size_t(hash(raw)) & (slots_.size() - 1)]); }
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
    if (last_ && raw == last_raw_) return *last_;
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

class TableIn {
 public:
  bool open(const std::string& path, std::string* error) {
    dbf::Status s = dbf::Table::open(plat::resolve(path), dbf::OpenMode{false, true}, &t_);
    if (!s) *error = path + ": " + xb::cp852_to_utf8(s.to_string());
    return bool(s);
  }
  uint32_t count() const { return t_->record_count(); }
  // Calls `f` (n) on every visible record in file order; false when a
  // record cannot be read.
  // The file is read in large blocks, in order.
  template <class F>
  bool each(std::string* error, F f) {
    const uint32_t rl = t_->record_len();
    dbf::Status s = t_->scan(1, count(), 1, [&](uint32_t first, uint32_t n, const char* recs) {
      block_ = recs;
      block_end_ = recs + size_t(n) * rl;
      for (uint32_t i = 0; i < n; ++i) {
        rec_ = recs + size_t(i) * rl;
        if (rec_[0] != '*') f(first + i);
      }
    });
    rec_ = block_ = block_end_ = nullptr;
    if (!s) *error = t_->path() + ": " + xb::cp852_to_utf8(s.to_string());
    return bool(s);
  }
  int pos(std::string_view name) const { return t_->field_pos(name); }
  const dbf::Field* field(std::string_view name) const {
    const int p = pos(name);
    return p < 0 ? nullptr : &t_->fields()[size_t(p)];
  }
  // The record `f` of each() is called on.
  const char* record() const { return rec_; }
  // The record `k` places after it in the block read (null past its end),
  // to be looked at ahead.
  const char* record_ahead(uint32_t k) const {
    const char* r = rec_ + size_t(k) * t_->record_len();
    return r < block_end_ ? r : nullptr;
  }
  std::string_view raw_of(const char* rec, int pos) const {
    const dbf::Field& f = t_->fields()[size_t(pos)];
    return {rec + f.offset, f.len()};
  }
  std::string_view raw(int pos) const {
    if (pos < 0) return {};
    const dbf::Field& f = t_->fields()[size_t(pos)];
    return {rec_ + f.offset, f.len()};
  }
  std::string text(int pos) const { return trim(raw(pos)); }
  int64_t cents(int pos) const { return cents_of(raw(pos), pos < 0 ? 2 : t_->fields()[size_t(pos)].dec()); }
  static int64_t cents_of(std::string_view raw, int dec) {
    int64_t v = 0;
    if (!dbf::parse_scaled(raw, dec, &v)) return 0;
    for (; dec < 2; ++dec) v *= 10;
    for (; dec > 2; --dec) v /= 10;
    return v;
  }

 private:
  std::unique_ptr<dbf::Table> t_;
  const char* rec_ = nullptr;
  const char *block_ = nullptr, *block_end_ = nullptr;
};

// A record of a turnover table as the per-posting check needs it.  The
// first 32 bytes order it as the month-and-document index does: the posting
// (MM, NRDOW, NR_POZ as stored, zero-filled to 24 bytes), then KOL_POZ as
// the index writes it (4 bytes, right-aligned), then the record number
// big-endian, so that records of equal keys keep their file order.
struct PostingLine {
  char key[32];
  int64_t cents;
  char lp[8];
  char journal[4];
  uint8_t debit, numbered, unused[2];
};
static_assert(sizeof(PostingLine) == 56);

constexpr size_t kPostingBytes = 24, kKolAt = 24, kRecnoAt = 28;

bool line_before(const PostingLine& a, const PostingLine& b) {
  for (size_t i = 0; i < sizeof a.key; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.key + i, 8);
    std::memcpy(&y, b.key + i, 8);
    if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y);
  }
  return false;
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
  PostingLine line(const char* rec, uint32_t recno) const {
    PostingLine l{};
    char* k = l.key;
    for (const dbf::Field* f : {mm, nrdow, nr_poz}) {
      std::memcpy(k, rec + f->offset, f->len());
      k += f->len();
    }
    std::memset(l.key + kKolAt, ' ', 4);
    std::memcpy(l.key + kKolAt + 4 - kol_poz->len(), rec + kol_poz->offset, kol_poz->len());
    for (int i = 0; i < 4; ++i) l.key[kRecnoAt + size_t(i)] = char(uint8_t(recno >> (24 - 8 * i)));
    l.cents = TableIn::cents_of(std::string_view(rec + wartosc->offset, wartosc->len()), wartosc->dec());
    std::memcpy(l.lp, rec + lp->offset, lp->len());
    std::memcpy(l.journal, rec + dziennik->offset, dziennik->len());
    l.debit = str->len() > 0 && rec[str->offset] == 'W';
    l.numbered = trim_view(std::string_view(rec + trans->offset, trans->len())) != "0";
    return l;
  }
};

// The lines of a turnover table sorted in bounded memory: up to
// kRunLines are sorted at a time; more go to an unnamed scratch file as
// sorted runs, merged when read back.  Memory stays about kRunLines lines
// whatever the size of the table.
constexpr size_t kRunLines = (size_t(32) << 20) / sizeof(PostingLine);
size_t g_run_lines = kRunLines;

class PostingSort {
 public:
  explicit PostingSort(std::string folder) : folder_(std::move(folder)), run_lines_(g_run_lines) {}
  bool add(const PostingLine& l, std::string* error) {
    if (lines_.empty()) lines_.reserve(run_lines_);
    lines_.push_back(l);
    return lines_.size() < run_lines_ || spill(error);
  }
  // Calls `f` (line) on every line in order.
  template <class F>
  bool each(std::string* error, F f) {
    if (runs_.empty()) {
      sort();
      for (const PostingLine& l : lines_) f(l);
      return true;
    }
    if (!lines_.empty() && !spill(error)) return false;
    release(lines_);
    const size_t share = std::max<size_t>(run_lines_ / runs_.size(), 256);
    std::vector<std::vector<PostingLine>> buffers(runs_.size());
    std::vector<size_t> at(runs_.size(), 0);
    auto refill = [&](size_t r) {
      Run& run = runs_[r];
      const size_t n = size_t(std::min<uint64_t>(share, run.count - run.read));
      buffers[r].resize(n);
      at[r] = 0;
      if (n == 0) return true;
      plat::Status s = file_->read_at(run.offset + int64_t(run.read * sizeof(PostingLine)), buffers[r].data(),
                                      n * sizeof(PostingLine));
      if (!s) {
        *error = "scratch file: " + xb::cp852_to_utf8(s.to_string());
        return false;
      }
      run.read += n;
      return true;
    };
    // The heap's top is the run holding the least line; equal lines cannot
    // occur (the record number is in the key).
    std::vector<size_t> heap;
    auto greater = [&](size_t a, size_t b) { return line_before(buffers[b][at[b]], buffers[a][at[a]]); };
    for (size_t r = 0; r < runs_.size(); ++r) {
      if (!refill(r)) return false;
      if (!buffers[r].empty()) heap.push_back(r);
    }
    std::make_heap(heap.begin(), heap.end(), greater);
    while (!heap.empty()) {
      std::pop_heap(heap.begin(), heap.end(), greater);
      const size_t r = heap.back();
      f(buffers[r][at[r]]);
      if (++at[r] == buffers[r].size() && !refill(r)) return false;
      if (buffers[r].empty())
        heap.pop_back();
      else
        std::push_heap(heap.begin(), heap.end(), greater);
    }
    return true;
  }

 private:
  struct Run {
    int64_t offset = 0;
    uint64_t count = 0, read = 0;
  };
  static void release(std::vector<PostingLine>& v) { std::vector<PostingLine>().swap(v); }
  void sort() { std::sort(lines_.begin(), lines_.end(), line_before); }
  bool spill(std::string* error) {
    plat::Status s;
    if (!file_) {
      s = plat::fs().unnamed(folder_, &file_);
      std::error_code ec;
      const std::string temp = std::filesystem::temp_directory_path(ec).string();
      if (!s && !ec && !temp.empty()) s = plat::fs().unnamed(temp, &file_);
      if (!s) {
        *error = folder_ + ": " + xb::cp852_to_utf8(s.to_string());
        return false;
      }
    }
    sort();
    runs_.push_back({end_, lines_.size(), 0});
    s = file_->write_at(end_, lines_.data(), lines_.size() * sizeof(PostingLine));
    if (!s) {
      *error = "scratch file: " + xb::cp852_to_utf8(s.to_string());
      return false;
    }
    end_ += int64_t(lines_.size() * sizeof(PostingLine));
    lines_.clear();
    return true;
  }

  std::string folder_;
  size_t run_lines_;
  std::vector<PostingLine> lines_;
  std::unique_ptr<plat::File> file_;
  int64_t end_ = 0;
  std::vector<Run> runs_;
};

struct Card {
  std::string konto, raw;  // trimmed and as stored
  uint32_t recno = 0;
  int64_t bown = 0, boma = 0;
  Months wn{}, ma{};
  bool off = false;
};

struct Turnovers {
  bool in_or = false;            // has records in the annual table
  bool off = false;              // off the balance by the chart
  int64_t or_wn = 0, or_ma = 0;  // annual table only
  int64_t mc_wn = 0, mc_ma = 0;  // monthly table, open month only
  int64_t cost_debit = 0;        // debits outside the closing journal
  Months wn{}, ma{};
};

struct Chart {
  std::unordered_map<std::string, std::pair<bool, bool>> prefixes;  // off-balance, settlement
  // Bit n: an account of n characters is defined (bit 63: of 63 or more),
  // so that a look-up tries only the lengths the chart has.
  uint64_t lengths = 0;
  void define(std::string account, std::pair<bool, bool> flags) {
    lengths |= uint64_t(1) << std::min<size_t>(account.size(), 63);
    prefixes[std::move(account)] = flags;
  }
  // The flags of the longest prefix defined.
  std::pair<bool, bool> of(std::string account) const {
    for (size_t len = account.size(); len > 0; --len) {
      if (len < 63 && !(lengths >> len & 1)) continue;
      account.resize(len);
      auto it = prefixes.find(account);
      if (it != prefixes.end()) return it->second;
    }
    return {false, false};
  }
};

class YearCheck {
 public:
  YearCheck(std::string fin, std::string ledger, std::string prefix, std::vector<Finding>* out)
      : fin_(std::move(fin)), ledger_(std::move(ledger)), prefix_(std::move(prefix)), out_(out) {}
  bool run(std::string* error);
  const std::vector<Card>& cards() const { return cards_; }
  std::vector<Card> take_cards() { return std::move(cards_); }

 private:
  void add(const char* check, std::string text) { out_->push_back({check, prefix_ + text}); }
  bool params(std::string* error);
  bool chart(std::string* error);
  bool card(std::string* error);
  bool turnovers(const char* file, bool annual, std::string* error);
  bool sortable(const char* file);
  bool postings(const char* file, std::vector<Finding>* found, std::string* error);
  bool postings_by_index(const char* table, const char* index, std::string* error);
  bool journal_register(std::string* error);
  bool settlements_and_costs(std::string* error);
  void compare();

  std::string fin_, ledger_, prefix_;
  std::vector<Finding>* out_;
  int open_ = 1;  // MEMMM
  Chart chart_;
  std::vector<Card> cards_;  // account order, then record number
  // Per account; hashed, not ordered, so that a new account costs no walk
  // down a tree (the comparison sorts the accounts once).
  std::unordered_map<std::string, Turnovers> turn_;
  std::set<int> or_months_;
  std::map<std::string, std::array<std::array<int64_t, 2>, kMonths + 1>> journal_turn_, journal_reg_;
  int64_t obrmc_w_ = 0, obrmc_m_ = 0;
  std::array<std::array<int64_t, 2>, kMonths + 1> or_month_{};
  std::unordered_map<std::string, int64_t> settled_, cost_sheet_;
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
  const int konto = t.pos("KONTO"), bown = t.pos("BOWN"), boma = t.pos("BOMA"), poza = t.pos("POZABILANS");
  std::array<int, kMonths + 1> wn{}, ma{};
  for (int m = 1; m <= 13; ++m) {
    wn[size_t(m)] = t.pos("WN" + texts::two(m));
    ma[size_t(m)] = t.pos("MA" + texts::two(m));
  }
  if (!t.each(error, [&](uint32_t n) {
        Card c;
        c.raw = std::string(t.raw(konto));
        c.konto = trim(c.raw);
        c.recno = n;
        c.bown = t.cents(bown);
        c.boma = t.cents(boma);
        for (int m = 1; m <= 13; ++m) {
          c.wn[size_t(m)] = t.cents(wn[size_t(m)]);
          c.ma[size_t(m)] = t.cents(ma[size_t(m)]);
        }
        c.off = t.text(poza) == "T";
        cards_.push_back(std::move(c));
      }))
    return false;
  std::sort(cards_.begin(), cards_.end(),
            [](const Card& a, const Card& b) { return a.konto != b.konto ? a.konto < b.konto : a.recno < b.recno; });
  return true;
}

// The sums of a turnover table.
bool YearCheck::turnovers(const char* file, bool annual, std::string* error) {
  TableIn t;
  if (!t.open(ledger_ + file, error)) return false;
  const int konto = t.pos("KONTO"), mm = t.pos("MM"), str = t.pos("STR"), wartosc = t.pos("WARTOSC"),
            dziennik = t.pos("DZIENNIK"), trans = t.pos("TRANS");
  ByRaw<std::unordered_map<std::string, Turnovers>> account_of(turn_);
  ByRaw<std::map<std::string, std::array<std::array<int64_t, 2>, kMonths + 1>>> journal_of(journal_turn_, false);
  std::array<bool, kMonths + 1> month_seen{};
  // The accounts of the shuffled records are looked up ahead of their use,
  // so that their reads from memory overlap.
  const dbf::Field* konto_field = t.field("KONTO");
  constexpr uint32_t kAhead = 8;
  if (!t.each(error, [&](uint32_t n) {
        if (konto_field) {
          if (const char* ahead = t.record_ahead(2 * kAhead))
            account_of.prefetch(std::string_view(ahead + konto_field->offset, konto_field->len()));
          if (const char* ahead = t.record_ahead(kAhead)) {
            const Turnovers* next =
                account_of.peek(std::string_view(ahead + konto_field->offset, konto_field->len()));
            if (next) {
              __builtin_prefetch(next, 1);
              const int am = mm < 0 ? 0 : atoi_view(t.raw_of(ahead, mm));
              if (am >= 1 && am <= kMonths) {
                __builtin_prefetch(&next->wn[size_t(am)], 1);
                __builtin_prefetch(&next->ma[size_t(am)], 1);
              }
            }
          }
        }
        bool fresh = false;
        Turnovers* tv = &account_of.at(t.raw(konto), &fresh);
        if (fresh) tv->off = chart_.of(trim(t.raw(konto))).first;
        const bool off = tv->off;
        const int m = atoi_view(t.raw(mm));
        const bool debit = !t.raw(str).empty() && t.raw(str)[0] == 'W';
        const int64_t v = t.cents(wartosc);
        const std::string_view journal = t.raw(dziennik);
        if (m < 1 || m > kMonths) {
          add("K_STR3", xb::pl("UWAGA! Nieprawidłowo wypełniony miesiąc w rek. nr ") + std::to_string(n));
          return;
        }
        (debit ? tv->wn : tv->ma)[size_t(m)] += v;
        if (debit && journal != "ZAM") tv->cost_debit += v;
        if (!annual && m == open_) (debit ? tv->mc_wn : tv->mc_ma) += v;
        if (annual) {
          tv->in_or = true;
          (debit ? tv->or_wn : tv->or_ma) += v;
          if (!month_seen[size_t(m)]) {
            month_seen[size_t(m)] = true;
            or_months_.insert(m);
          }
          if (!off) or_month_[size_t(m)][debit ? 0 : 1] += v;
        } else if (!off) {
          (debit ? obrmc_w_ : obrmc_m_) += v;
        }
        if (trim_view(t.raw(trans)) != "0") journal_of.at(journal)[size_t(m)][debit ? 0 : 1] += v;
      }))
    return false;
  return true;
}

PostingFields posting_fields(const TableIn& t) {
  return {t.field("MM"),       t.field("NRDOW"), t.field("NR_POZ"), t.field("KOL_POZ"), t.field("LP"),
          t.field("DZIENNIK"), t.field("TRANS"), t.field("STR"),    t.field("WARTOSC")};
}

// Whether the per-posting check of turnover table `file` can sort its
// records (else it walks the table's index).
bool YearCheck::sortable(const char* file) {
  TableIn t;
  std::string ignored;
  return t.open(ledger_ + file, &ignored) && posting_fields(t).fits();
}

// Every posting (month, document, item) of turnover table `file` in the
// order of its month-and-document index: its debit and credit records are
// of equal value.  The records are read in file order and sorted in that
// order; the findings go to `found`.
bool YearCheck::postings(const char* file, std::vector<Finding>* found, std::string* error) {
  TableIn t;
  if (!t.open(ledger_ + file, error)) return false;
  const PostingFields f = posting_fields(t);
  if (!f.fits()) {
    *error = ledger_ + file + ": the posting fields do not fit a sort line";
    return false;
  }
  PostingSort lines(ledger_);
  std::string sort_error;
  if (!t.each(error, [&](uint32_t n) {
        if (sort_error.empty()) lines.add(f.line(t.record(), n), &sort_error);
      }))
    return false;
  if (!sort_error.empty()) {
    *error = sort_error;
    return false;
  }
  auto add = [&](const char* check, std::string text) { found->push_back({check, prefix_ + text}); };
  const size_t mm_len = f.mm->len(), doc_len = f.nrdow->len(), poz_len = f.nr_poz->len(), lp_len = f.lp->len(),
               journal_len = f.dziennik->len();
  const size_t group_len = mm_len + doc_len + poz_len;
  char key[kPostingBytes];
  bool have = false;
  std::string doc, item_lp, journal;
  int month = 0, item = 0;
  int64_t w = 0, m = 0;
  bool one_lp = true, numbered = true;
  // The ordinals of the items of each journal and month must be 1 .. n:
  // compared through their count, sum and sum of squares.
  struct Ordinals {
    __int128 count = 0, sum = 0, squares = 0;
  };
  std::map<std::pair<int, std::string>, Ordinals> ordinals;
  auto flush = [&] {
    if (!have) return;
    if (w != m) add("POSTING", texts::posting(doc, item, month, w, m));
    if (!one_lp) add("PRZ_DZ", texts::item_ordinals(doc, item, month));
    if (!numbered) return;
    const __int128 v = std::atoi(trim(item_lp).c_str());
    Ordinals& o = ordinals[{month, journal}];
    ++o.count;
    o.sum += v;
    o.squares += v * v;
  };
  if (!lines.each(error, [&](const PostingLine& l) {
        if (!have || std::memcmp(l.key, key, group_len) != 0) {
          flush();
          have = true;
          std::memcpy(key, l.key, group_len);
          doc = trim(std::string_view(l.key + mm_len, doc_len));
          month = std::atoi(std::string(l.key, mm_len).c_str());
          item = std::atoi(trim(std::string_view(l.key + mm_len + doc_len, poz_len)).c_str());
          item_lp.assign(l.lp, lp_len);
          journal.assign(l.journal, journal_len);
          numbered = l.numbered;
          one_lp = true;
          w = m = 0;
        }
        one_lp = one_lp && std::memcmp(l.lp, item_lp.data(), lp_len) == 0;
        (l.debit ? w : m) += l.cents;
      }))
    return false;
  flush();
  for (const auto& [chunk, o] : ordinals) {
    const __int128 n = o.count;
    if (o.sum != n * (n + 1) / 2 || o.squares != n * (n + 1) * (2 * n + 1) / 6)
      add("PRZ_DZ", texts::journal_ordinals(chunk.second, chunk.first));
  }
  return true;
}

// The same, walking the index.
bool YearCheck::postings_by_index(const char* table, const char* index, std::string* error) {
  dbf::WorkAreas& areas = tables::work_areas();
  dbf::WorkArea* a = areas.area(areas.free_area(600));
  dbf::Status s = a->use(plat::resolve(ledger_ + table), "FKBOOKSCHK", dbf::OpenMode{false, true});
  if (s) s = a->add_order_file(plat::resolve(ledger_ + index));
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

bool YearCheck::journal_register(std::string* error) {
  TableIn t;
  if (!t.open(ledger_ + "RDZIENN.DBF", error)) return false;
  const int dz = t.pos("DZIENNIK");
  if (!t.each(error, [&](uint32_t n) {
        auto& sums = journal_reg_[std::string(t.raw(dz))];
        for (int m = 1; m <= kMonths; ++m) {
          sums[size_t(m)][0] += t.cents(t.pos("MIESWN" + texts::two(m)));
          sums[size_t(m)][1] += t.cents(t.pos("MIESMA" + texts::two(m)));
        }
      }))
    return false;
  return true;
}

bool YearCheck::settlements_and_costs(std::string* error) {
  TableIn r;
  if (!r.open(ledger_ + "ROZLICZ.DBF", error)) return false;
  const int konto = r.pos("KONTO"), str = r.pos("STR"), wartosc = r.pos("WARTOSC");
  ByRaw<std::unordered_map<std::string, int64_t>> settled_of(settled_);
  if (!r.each(error, [&](uint32_t n) {
        const int64_t v = r.cents(wartosc);
        settled_of.at(r.raw(konto)) += trim_view(r.raw(str)) == "W" ? v : -v;
      }))
    return false;
  TableIn k;
  if (!k.open(ledger_ + "KOSZTY.DBF", error)) return false;
  const int konto4 = k.pos("KONTO4"), kw = k.pos("WARTOSC");
  ByRaw<std::unordered_map<std::string, int64_t>> cost_of(cost_sheet_);
  if (!k.each(error, [&](uint32_t n) { cost_of.at(k.raw(konto4)) += k.cents(kw); })) return false;
  return true;
}

void YearCheck::compare() {
  // K_STR1: the balance card's sums over the balance accounts.
  int64_t d_bo = 0, d_month = 0, d_cum = 0;
  for (const Card& c : cards_) {
    if (chart_.of(c.konto).first) continue;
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
  std::vector<std::pair<const std::string*, const Turnovers*>> in_order;
  in_order.reserve(turn_.size());
  for (const auto& [account, tv] : turn_) in_order.emplace_back(&account, &tv);
  std::sort(in_order.begin(), in_order.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
  // The first card not before an account: the accounts come in order, so
  // it only moves on.
  struct FirstCard {
    const std::vector<Card>& cards;
    size_t at = 0;
    std::vector<Card>::const_iterator operator()(const std::string& account) {
      while (at < cards.size() && cards[at].konto < account) ++at;
      return cards.begin() + ptrdiff_t(at);
    }
  };
  FirstCard first_card{cards_};
  size_t k = 0;
  for (const auto& [account_at, tv_at] : in_order) {
    const std::string& account = *account_at;
    const Turnovers& tv = *tv_at;
    if (!tv.in_or) continue;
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
  }

  // K_SP3: the journal register against the turnovers, months 1..MEMMM.
  for (const auto& [journal, sums] : journal_turn_) {
    auto reg = journal_reg_.find(journal);
    for (int m = 1; m <= std::min(open_, kMonths); ++m) {
      if (sums[size_t(m)][0] == 0 && sums[size_t(m)][1] == 0) continue;
      if (reg == journal_reg_.end()) {
        add("K_SP3", texts::ksp3_no_journal(journal, m));
        continue;
      }
      for (int side = 0; side < 2; ++side) {
        const int64_t d = sums[size_t(m)][size_t(side)] - reg->second[size_t(m)][size_t(side)];
        if (d != 0) add("K_SP3", texts::ksp3_difference(journal, m, side == 0, d));
      }
    }
  }

  // DUPKSO, REPOZABILANS, NALKSO, settlements and costs, per account.
  for (size_t i = 0; i < cards_.size(); ++i) {
    const Card& c = cards_[i];
    if (i > 0 && cards_[i - 1].konto == c.konto) add("DUPKSO", texts::dupkso(c.raw, c.recno));
    const auto [off, settlement] = chart_.of(c.konto);
    if (c.off != off) add("REPOZABILANS", texts::off_balance(c.konto, c.off, off));
    if (i > 0 && cards_[i - 1].konto == c.konto) continue;
    auto it = turn_.find(c.konto);
    const Turnovers none;
    const Turnovers& tv = it == turn_.end() ? none : it->second;
    int64_t balance = c.bown - c.boma;
    for (int m = 1; m <= 13; ++m) {
      const size_t u = size_t(m);
      balance += tv.wn[u] - tv.ma[u];
      if (c.wn[u] != tv.wn[u] || c.ma[u] != tv.ma[u])
        add("NALKSO", texts::nalkso_month(c.konto, m, c.wn[u], c.ma[u], tv.wn[u], tv.ma[u]));
    }
    if (settlement) {
      auto s = settled_.find(c.konto);
      const int64_t settled = s == settled_.end() ? 0 : s->second;
      if (settled != balance) add("ROZLICZ", texts::settlement(c.konto, settled, balance));
    }
  }
  FirstCard card_of{cards_};
  for (const auto& [account_at, tv_at] : in_order) {
    const std::string& account = *account_at;
    const Turnovers& tv = *tv_at;
    auto f = card_of(account);
    if (f == cards_.end() || f->konto != account) add("NALKSO", texts::nalkso_missing(account));
    if (!account.empty() && account[0] == '4') {
      auto s = cost_sheet_.find(account);
      const int64_t sheet = s == cost_sheet_.end() ? 0 : s->second;
      if (sheet != tv.cost_debit) add("KOSZTY", texts::costs(account, sheet, tv.cost_debit));
    }
  }
  for (const auto& [account, sheet] : cost_sheet_)
    if (!turn_.count(account)) add("KOSZTY", texts::costs(account, sheet, 0));
}

bool YearCheck::run(std::string* error) {
  if (!params(error) || !chart(error)) return false;
  // The parts share nothing but the tables they read, and go on threads
  // of their own: the card, the journal register and the settlements and
  // costs on one, the per-posting check of each turnover table on one
  // each (unless a table's fields do not fit a sort line: its index is
  // walked here after the sums), the turnover sums here.
  std::string side_error;
  int side_failed = 0;  // 1: the card, 2: the register or the settlements
  std::thread side([&] {
    if (!card(&side_error))
      side_failed = 1;
    else if (!journal_register(&side_error) || !settlements_and_costs(&side_error))
      side_failed = 2;
  });
  struct Postings {
    const char* table = nullptr;
    const char* index = nullptr;
    bool sorted = false, done = false;
    std::vector<Finding> found;
    std::string error;
    std::thread thread;
  };
  std::array<Postings, 2> posting_parts;
  posting_parts[0].table = "OBRROCZ.DBF";
  posting_parts[0].index = "OBRROCZ1.NTX";
  posting_parts[1].table = "OBRMC.DBF";
  posting_parts[1].index = "OBRMC1.NTX";
  for (Postings& p : posting_parts) {
    p.sorted = sortable(p.table);
    if (p.sorted) p.thread = std::thread([this, &p] { p.done = postings(p.table, &p.found, &p.error); });
  }
  std::string turnover_error;
  bool turnovers_read =
      turnovers("OBRROCZ.DBF", true, &turnover_error) && turnovers("OBRMC.DBF", false, &turnover_error);
  for (Postings& p : posting_parts) {
    if (p.sorted) {
      p.thread.join();
    } else if (turnovers_read) {
      p.done = postings_by_index(p.table, p.index, &p.error);
    }
  }
  side.join();
  // The failure reported is the first in the order card, turnover sums,
  // postings, register, settlements.
  std::string* failure = side_failed == 1 ? &side_error : !turnovers_read ? &turnover_error : nullptr;
  for (Postings& p : posting_parts)
    if (!failure && !p.done) failure = &p.error;
  if (!failure && side_failed == 2) failure = &side_error;
  if (failure) {
    *error = *failure;
    return false;
  }
  for (Postings& p : posting_parts) out_->insert(out_->end(), p.found.begin(), p.found.end());
  compare();
  return true;
}

}  // namespace

void check_sort_lines(size_t lines) { g_run_lines = lines ? std::max<size_t>(lines, 2) : kRunLines; }

bool check_books(const Folders& folders, std::vector<Finding>* findings, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  findings->clear();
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
  std::vector<Card> previous;
  std::vector<Finding> archived;
  std::string archive_error;
  bool archive_read = true;
  std::thread archive([&] {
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
