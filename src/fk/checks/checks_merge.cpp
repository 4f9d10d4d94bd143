#include "fk/checks/checks_merge.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <map>
#include <memory>
#include <thread>
#include <unordered_map>

#include "console/console.h"
#include "dbf/field_codec.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/accounts/account_structure.h"
#include "fk/checks/checks_accounts.h"
#include "fk/data/balances.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "console/screen_keeper.h"
#include "frame/error_texts.h"
#include "registers/area_snapshot.h"
#include "registers/lookup_list.h"
#include "reports/outline.h"
#include "reports/record_loop.h"
#include "reports/wydruk.h"
#include "tables/table_open.h"
#include "ui/browse.h"
#include "ui/colors.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace fk {
namespace checks {
namespace {

using xb::Amount;

// What the comparison keeps of a card: its record and its sums before
// the month and of the month.
struct MergeCard {
  uint32_t recno = 0;
  __int128 nar_wn = 0, nar_ma = 0, mies_wn = 0, mies_ma = 0;
};

// Turnover sums by account index in a few sets, one lent to each block
// being read and taken back at its end (so there are never more sets than
// blocks read at once, whichever threads read them), added up after the
// pass.
class SumSets {
 public:
  explicit SumSets(size_t accounts) : accounts_(accounts) {}
  // Sums of 64 bits keep a set small enough to stay in the cache; the rare
  // sum that would overflow moves its value into `spill` (exact, 128 bits)
  // and starts again.
  struct Set {
    BigVector<int64_t> sums;  // debit at 2i, credit at 2i + 1
    BigVector<uint8_t> seen;
    std::map<size_t, __int128> spill;  // by position in `sums`
    void add(size_t at, __int128 v) {
      int64_t& s = sums[at];
      int64_t r;
      if (v >= INT64_MIN && v <= INT64_MAX && !__builtin_add_overflow(s, int64_t(v), &r)) {
        s = r;
        return;
      }
      spill[at] += __int128(s) + v;
      s = 0;
    }
  };
  Set& borrow() {
    std::lock_guard<std::mutex> g(m_);
    if (free_.empty()) {
      sets_.push_back(std::make_unique<Set>());
      reserve_big(sets_.back()->sums, 2 * accounts_);
      sets_.back()->sums.assign(2 * accounts_, 0);
      reserve_big(sets_.back()->seen, accounts_);
      sets_.back()->seen.assign(accounts_, 0);
      return *sets_.back();
    }
    Set* s = free_.back();
    free_.pop_back();
    return *s;
  }
  void give_back(Set& s) {
    std::lock_guard<std::mutex> g(m_);
    free_.push_back(&s);
  }
  // Adds every set's sums into `total` (debit, credit) and `seen`; the
  // sets are left cleared for the next pass.
  void fold(BigVector<__int128>* total, std::vector<uint8_t>* seen) {
    for (const auto& s : sets_) {
      for (size_t i = 0; i < accounts_; ++i) {
        (*total)[2 * i] += s->sums[2 * i];
        (*total)[2 * i + 1] += s->sums[2 * i + 1];
        (*seen)[i] |= s->seen[i];
      }
      for (const auto& [at, v] : s->spill) (*total)[at] += v;
      std::fill(s->sums.begin(), s->sums.end(), 0);
      std::fill(s->seen.begin(), s->seen.end(), 0);
      s->spill.clear();
    }
  }

 private:
  size_t accounts_;
  std::mutex m_;
  std::vector<std::unique_ptr<Set>> sets_;
  std::vector<Set*> free_;
};

// Sums of accounts that have no card, by trimmed account.
struct Uncarded {
  std::mutex m;
  std::map<std::string, std::pair<__int128, __int128>> sums;
};

// One pass over a turnover table: every record (or with `only_month` the
// records of that month whose account the annual table has) added to the
// sums of its account.
ScanOutcome add_turnovers(dbf::WorkArea& a, int scale, const AccountIndex& index, SumSets& threads,
                          Uncarded& uncarded, const std::vector<uint8_t>* in_year, const std::string& month,
                          bool only_month, std::atomic<bool>* has_month, Unreadable* unreadable,
                          const std::function<bool()>& progress) {
  const dbf::Table& t = *a.table();
  const RawField konto = raw_field(t, "KONTO"), str = raw_field(t, "STR"), mm = raw_field(t, "MM");
  const RawField w = raw_field(t, "WARTOSC");
  int64_t mul = 1;
  for (int d = w.dec; d < scale; ++d) mul *= 10;
  const std::string want = xb::padr(month, long(mm.len));
  const bool hide = deleted_hidden();
  // The records of a block go in batches: the account slots of the whole
  // batch are fetched ahead, then the keys and the sums they point to, so
  // that the look-ups of shuffled accounts wait on memory together, not
  // one after another.
  constexpr size_t kBatch = 16;
  std::mutex unreadable_mutex;
  auto visit = [&](uint32_t first, uint32_t n, const char* recs) {
    SumSets::Set& set = threads.borrow();
    std::array<KeyBuffer, kBatch> keys;
    struct Item {
      const char* r;
      uint32_t recno;
      std::string_view k;
      uint64_t h;
      bool keyed;
    };
    std::array<Item, kBatch> batch;
    const uint32_t rl = t.record_len();
    bool seen_month = false;
    Unreadable part_unreadable;
    auto add = [&](const Item& it) {
      const char* r = it.r;
      bool bad = false;
      const __int128 v = __int128(w.units(r, &bad)) * mul;
      const size_t side = str.first(r) == 'W' ? 0 : 1;
      const uint32_t i = it.keyed ? index.find(it.k, it.h) : AccountIndex::kNone;
      if (i != AccountIndex::kNone) {
        if (in_year && !(*in_year)[i]) return;
        if (bad) part_unreadable.note(it.recno);
        set.add(2 * i + side, v);
        set.seen[i] = 1;
        return;
      }
      const std::string account(xb::rtrim(konto.in(r)));
      std::lock_guard<std::mutex> g(uncarded.m);
      auto u = uncarded.sums.find(account);
      if (u == uncarded.sums.end()) {
        if (only_month) return;
        u = uncarded.sums.emplace(account, std::pair<__int128, __int128>{0, 0}).first;
      }
      if (bad) part_unreadable.note(it.recno);
      (side == 0 ? u->second.first : u->second.second) += v;
    };
    const char* const end = recs + size_t(n) * rl;
    uint32_t recno = first;
    for (const char* r = recs; r < end;) {
      size_t filled = 0;
      for (; r < end && filled < kBatch; r += rl, ++recno) {
        if (hidden(r, hide)) continue;
        const bool in_month =
            want.size() == mm.len ? std::memcmp(r + mm.off, want.data(), want.size()) == 0 : mm.in(r) == want;
        seen_month = seen_month || in_month;
        if (only_month && !in_month) continue;
        Item& it = batch[filled];
        it.r = r;
        it.recno = recno;
        it.keyed = keys[filled].set(konto.in(r), index.width(), &it.k);
        it.h = it.keyed ? AccountIndex::hash(it.k) : 0;
        if (it.keyed) index.prefetch_slot(it.h);
        ++filled;
      }
      for (size_t j = 0; j < filled; ++j) {
        if (!batch[j].keyed) continue;
        const uint32_t i = index.prefetch_key(batch[j].h);
        if (i != AccountIndex::kNone) __builtin_prefetch(&set.sums[2 * size_t(i)], 1);
      }
      for (size_t j = 0; j < filled; ++j) add(batch[j]);
    }
    threads.give_back(set);
    if (seen_month && has_month) *has_month = true;
    if (part_unreadable.count) {
      std::lock_guard<std::mutex> g(unreadable_mutex);
      unreadable->add(part_unreadable);
    }
  };
  return scan_table(a, visit, [&](uint32_t) { return !progress || progress(); });
}

Amount amt(__int128 units, int scale) { return amount_of(units, scale); }

// The cards parsed so far taken in record order up to record `upto`: the
// first card of an account into the index (its record number to `cards`),
// a later one to `copies`.  In batches: the slots of a batch's keys fetched
// ahead together, so that the inserts of shuffled accounts do not wait on
// memory one after another.
void take_cards(const BigVector<MergeCard>& parsed, const BigVector<char>& parsed_keys, uint32_t upto,
                AccountIndex& index, uint32_t* taken, BigVector<uint32_t>* cards, std::vector<uint32_t>* copies) {
  constexpr uint32_t kBatch = 16;
  const size_t width = index.width();
  std::array<uint64_t, kBatch> hashes;
  while (*taken < upto) {
    const uint32_t from = *taken, to = std::min(upto, *taken + kBatch);
    for (uint32_t t = from; t < to; ++t) {
      if (parsed[t].recno == 0) continue;
      hashes[t - from] = AccountIndex::hash(std::string_view(parsed_keys.data() + size_t(t) * width, width));
      index.prefetch_slot(hashes[t - from]);
    }
    for (uint32_t t = from; t < to; ++t) {
      if (parsed[t].recno == 0) continue;
      bool fresh = false;
      index.insert(std::string_view(parsed_keys.data() + size_t(t) * width, width), hashes[t - from], &fresh);
      if (fresh) {
        cards->push_back(t + 1);
      } else {
        copies->push_back(t + 1);
      }
    }
    *taken = to;
  }
}

}  // namespace

std::string unreadable_warning(const MergeResult& r) {
  std::string out;
  const std::pair<const char*, const Unreadable*> tables[] = {
      {"KSO", &r.unreadable_card}, {"OBRROCZ", &r.unreadable_year}, {"OBRMC", &r.unreadable_month}};
  for (const auto& [name, u] : tables) {
    if (u->count == 0) continue;
    if (!out.empty()) out += ";";
    out += xb::pl("Zbiór ") + name + ":;" + unreadable_message(*u);
  }
  return out;
}

std::string no_turnovers_name() { return "Brak konta w OBRROCZ"; }
std::string no_card_name() { return "Brak konta w zb. KSO"; }

MergeResult merge_card_turnovers(dbf::WorkArea& kso, dbf::WorkArea& year, dbf::WorkArea& open,
                                 const std::string& month_text, const std::function<bool()>& progress) {
  MergeResult out;
  dbf::Table& k = *kso.table();
  int scale = std::max(raw_field(*year.table(), "WARTOSC").dec, raw_field(*open.table(), "WARTOSC").dec);
  const std::vector<ScaledField> f = scaled_fields(k, card_amount_fields(), &scale);
  const int month = int(xb::val(month_text).v);
  const RawField konto = raw_field(k, "KONTO"), nazwa = raw_field(k, "NAZWA");
  const size_t width = std::max<size_t>({konto.len, raw_field(*year.table(), "KONTO").len,
                                         raw_field(*open.table(), "KONTO").len, 1});
  auto stop = [&](const ScanOutcome& o) {
    out.status = o.status;
    out.stopped = o.stopped;
    out.rows.clear();
    out.unreadable_card = out.unreadable_year = out.unreadable_month = {};
    return out;
  };

  // The card: its records parsed on several threads, block by block, each
  // into its record's place in arrays made once for the whole card, and
  // taken in record order after each chunk, so that of several cards of
  // one account the first is the one compared and later ones count as
  // missing from the turnovers.
  AccountIndex index(width);
  BigVector<MergeCard> parsed;  // by record number - 1; recno 0: no card there
  BigVector<char> parsed_keys;  // `width` bytes per record
  BigVector<uint32_t> cards;            // record numbers by account index
  std::vector<uint32_t> copies;         // record numbers of the later cards of an account
  uint32_t taken = 0;                   // records taken in order so far
  std::mutex unreadable_mutex;
  const bool hide = deleted_hidden();
  auto visit = [&](uint32_t first, uint32_t n, const char* recs) {
    const uint32_t rl = k.record_len();
    KeyBuffer key;
    Unreadable unreadable;
    uint32_t recno = first;
    for (const char* r = recs; r < recs + size_t(n) * rl; r += rl, ++recno) {
      std::string_view k;
      if (recno > parsed.size() || hidden(r, hide) || !key.set(konto.in(r), width, &k)) continue;
      MergeCard& c = parsed[recno - 1];
      c.recno = recno;
      bool bad = false;
      for (int m = 1; m < std::min(month, 14); ++m) {
        c.nar_wn += f[size_t(2 * m)].at(r, &bad);
        c.nar_ma += f[size_t(2 * m + 1)].at(r, &bad);
      }
      if (month >= 1 && month <= 13) {
        c.mies_wn = f[size_t(2 * month)].at(r, &bad);
        c.mies_ma = f[size_t(2 * month + 1)].at(r, &bad);
      }
      if (bad) unreadable.note(recno);
      std::memcpy(parsed_keys.data() + size_t(recno - 1) * width, k.data(), width);
    }
    if (unreadable.count) {
      std::lock_guard<std::mutex> g(unreadable_mutex);
      out.unreadable_card.add(unreadable);
    }
  };
  ScanOutcome o = scan_table(kso, visit, [&](uint32_t last) {
    if (last == 0) {
      // The count as the scan reads it (the table was looked at again).
      const uint32_t count = k.record_count();
      index.reserve(count);
      reserve_big(parsed, count);
      parsed.resize(count);
      reserve_big(parsed_keys, size_t(count) * width);
      parsed_keys.resize(size_t(count) * width);
      reserve_big(cards, count);
    }
    take_cards(parsed, parsed_keys, uint32_t(std::min<size_t>(last, parsed.size())), index, &taken, &cards, &copies);
    return !progress || progress();
  });
  if (!o.status || o.stopped) return stop(o);

  // The turnovers, summed per account on several threads.
  const size_t n = index.size();
  BigVector<__int128> total;
  reserve_big(total, 2 * n);
  total.assign(2 * n, 0);
  std::vector<uint8_t> in_year(n, 0), unused(n, 0);
  Uncarded uncarded;
  std::atomic<bool> counted{false};
  // One lot of sets serves both passes (fresh memory costs more than
  // clearing it).
  SumSets threads(n);
  o = add_turnovers(year, scale, index, threads, uncarded, nullptr, month_text, false, &counted,
                    &out.unreadable_year, progress);
  threads.fold(&total, &in_year);
  if (o.status && !o.stopped && counted) {
    o = add_turnovers(open, scale, index, threads, uncarded, &in_year, month_text, true, nullptr,
                      &out.unreadable_month, progress);
    threads.fold(&total, &unused);
  }
  if (!o.status || o.stopped) return stop(o);
  out.counted = counted;

  // The rows.
  auto card_row = [&](const MergeCard& c, std::string_view name) {
    const char* r = nullptr;
    MergeRow row;
    if (!k.view_record(c.recno, &r)) return row;
    const __int128 kd = c.nar_wn + (counted ? c.mies_wn : 0), kc = c.nar_ma + (counted ? c.mies_ma : 0);
    const Amount zero = amt(0, scale);
    row = {std::string(xb::rtrim(konto.in(r))), name.empty() ? std::string(xb::rtrim(nazwa.in(r))) : std::string(name),
           amt(f[0].at(r), scale), amt(f[1].at(r), scale), amt(kd, scale), amt(kc, scale),
           amt(c.mies_wn, scale), amt(c.mies_ma, scale), zero, zero};
    return row;
  };
  auto nonzero = [&](const MergeCard& c) {
    const __int128 kd = c.nar_wn + (counted ? c.mies_wn : 0), kc = c.nar_ma + (counted ? c.mies_ma : 0);
    return !zero_at_2(amt(kd, scale)) || !zero_at_2(amt(kc, scale));
  };
  std::vector<std::pair<uint32_t, MergeRow>> rows;  // record number (0: no card), row
  for (size_t i = 0; i < n; ++i) {
    const MergeCard& c = parsed[cards[i] - 1];
    if (!in_year[i]) {
      if (nonzero(c)) rows.emplace_back(c.recno, card_row(c, no_turnovers_name()));
      continue;
    }
    const __int128 kd = c.nar_wn + (counted ? c.mies_wn : 0), kc = c.nar_ma + (counted ? c.mies_ma : 0);
    // Equal sums at one scale are equal at any (the usual case, told
    // without rounding).
    if ((kd == total[2 * i] || same_at_2(amt(kd, scale), amt(total[2 * i], scale))) &&
        (kc == total[2 * i + 1] || same_at_2(amt(kc, scale), amt(total[2 * i + 1], scale))))
      continue;
    MergeRow row = card_row(c, {});
    row.obrwn = amt(total[2 * i], scale);
    row.obrma = amt(total[2 * i + 1], scale);
    rows.emplace_back(c.recno, std::move(row));
  }
  for (const uint32_t r : copies)
    if (const MergeCard& c = parsed[r - 1]; nonzero(c)) rows.emplace_back(c.recno, card_row(c, no_turnovers_name()));
  const Amount zero = amt(0, scale);
  for (const auto& [account, s] : uncarded.sums)
    rows.emplace_back(0, MergeRow{account, no_card_name(), zero, zero, zero, zero, zero, zero, amt(s.first, scale),
                                  amt(s.second, scale)});
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    const int c = xb::pl_compare(a.second.konto, b.second.konto);
    return c != 0 ? c < 0 : a.first < b.first;
  });
  for (auto& r : rows) out.rows.push_back(std::move(r.second));
  return out;
}

}  // namespace checks

namespace {

using xb::Value;

// Stores an exact amount into N field `name` of the current record.
bool put_amount(dbf::WorkArea& a, const char* name, const xb::Amount& v) {
  const int pos = a.field_pos(name);
  const dbf::Field* f = pos < 0 ? nullptr : a.field(pos);
  if (!f) return false;
  const xb::Amount r = v.rescaled_half_away(f->dec());
  std::string buf(f->len(), ' ');
  if (r.units() > INT64_MAX || r.units() < INT64_MIN || !dbf::format_scaled(int64_t(r.units()), f->len(), f->dec(), buf.data()))
    return false;
  return a.put_raw(pos, buf).is_ok();
}

bool put_row(dbf::WorkArea& a, const checks::MergeRow& r) {
  if (!a.append_blank().is_ok()) return false;
  bool ok = a.put("KONTO", Value(r.konto)).is_ok() && a.put("NAZWA", Value(r.nazwa)).is_ok();
  const std::pair<const char*, const xb::Amount*> amounts[] = {
      {"BOWN", &r.bown},     {"BOMA", &r.boma},     {"NARWN", &r.narwn}, {"NARMA", &r.narma},
      {"MIESWN", &r.mieswn}, {"MIESMA", &r.miesma}, {"OBRWN", &r.obrwn}, {"OBRMA", &r.obrma}};
  for (const auto& [name, v] : amounts) ok = put_amount(a, name, *v) && ok;
  return ok;
}

// A report or screen line: texts placed at their columns.
class Line {
 public:
  Line& at(int col, std::string_view text) {
    if (text_.size() < size_t(col) + text.size()) text_.resize(size_t(col) + text.size(), ' ');
    text_.replace(size_t(col), text.size(), text);
    return *this;
  }
  std::string str() const { return std::string(xb::rtrim(text_)); }

 private:
  std::string text_;
};

std::string trimmed_right(dbf::WorkArea& a, const char* name) { return std::string(xb::rtrim(raw_field(a, name))); }

double stored_number(dbf::WorkArea& a, const char* name) {
  xb::Amount v;
  const int pos = a.field_pos(name);
  return pos >= 0 && a.field_amount(pos, &v) ? v.to_double() : 0;
}

std::string formatted(double v) { return xb::transform(Value(v), var_text("FORMWAR")); }

dbf::WorkArea* result_area() { return area_of("RORKSO"); }

}  // namespace

bool OPENKR(std::string_view mode) {
  return OTWZB("RORKSO", "RORKSO", 502, "E" + std::string(mode), "FIELD->konto", field_list("STRUC_KR"), true);
}

bool K_SP2() {
  xb::RoutineFrame routine("K_SP2");
  const std::string folder = year_folder("01_BA1");
  const std::string path = folder + "RORKSO.DBF";
  if (!KILL_FILE(path)) {
    message_box(xb::pl("Nie można skasować zbioru ") + path + " !!!");
    return false;
  }
  auto fail = [] {
    tables::DBCLOSEANY();
    return false;
  };
  if (!OPENKR("I") || !OPENOR() || !OPENOM() || !OPENKSO()) return fail();
  dbf::WorkArea *kso = kso_area(), *year = area_of("OBRROCZ"), *open = area_of("OBRMC"), *result = result_area();
  if (!kso || !year || !open || !result) return fail();
  con::Console& c = con::active_console();
  checks::MergeResult r;
  bool written = false;
  {
    const con::ScreenKeeper saved(c, 19, 46, 21, 78);
    c.box(19, 46, 21, 78, con::kFrameDouble);
    c.say(20, 47, "Konto:");
    r = checks::merge_card_turnovers(*kso, *year, *open, var_text("MEMMM"), [] { return !checks::esc_waiting(); });
    written = r.status.is_ok() && !r.stopped;
    for (const checks::MergeRow& row : r.rows) {
      if (!written) break;
      c.say(20, 54, row.konto);
      written = put_row(*result, row);
    }
    if (written) written = result->commit().is_ok();
  }
  if (!r.status) message_box(xb::pl("Błąd odczytu zbiorów KSO, OBRROCZ, OBRMC: ") + frame::status_text(r.status));
  if (written) {
    // An amount that is no number counts as 0: the tables are never called
    // consistent then, and the warning names the record in each table.
    const std::string head = xb::pl("Zbiory KSO i OBRROCZ są ");
    const std::string warning = checks::unreadable_warning(r);
    if (r.rows.empty()) {
      message_box(warning.empty() ? head + xb::pl("zgodne.") : warning);
    } else if (message_box((warning.empty() ? "" : warning + ";") + head + "NIEZGODNE !!!" +
                               xb::pl("Drukować niezgodności ?"),
                           {"TAK", "NIE"}) == 1) {
      DRUK_KR();
    }
  }
  tables::DBCLOSEANY();
  KILL_FILE(path);
  KILL_FILE(folder + "RORKSO.NTX");
  return true;
}

bool DRUK_KR() {
  xb::RoutineFrame routine("DRUK_KR");
  xb::memvar::PrivateFrame privates;
  for (const char* name : {"FILTR", "ILL", "LW"}) xb::memvar::make_private(name);
  xb::memvar::make_private("XLP") = Value(1);
  xb::memvar::make_private("NS_R") = Value("S");
  xb::memvar::make_private("FK_FUN") = Value("");
  xb::memvar::make_private("NT") = Value("KR");
  xb::memvar::make_private("NZ") = Value("KR");
  xb::memvar::make_private("FORMWAR") = Value(UST_PICT(int(var_value("DL_W").num_or(17)), "", false));
  xb::memvar::make_private("CZYM_PRZEG") = Value("wys_KR");
  call_if("RAMKA", {Value(xb::pl("Zestawienie obrotów dzienników ")), Value(true)});
  if (dbf::WorkArea* a = result_area()) {
    dbf::WorkAreas::installed()->select_number(a->number());
    // A failed move is raised; the listing is not printed from the middle.
    if (!top_checked(*a)) {
      tables::DBCLOSEANY();
      return false;
    }
  }
  rpt::WYDRUK(Value(), Value(), xb::pl("Zestawienie kont z KSO i OBRROCZ o rozbieżnych obrotach"));
  tables::DBCLOSEANY();
  return true;
}

namespace {

// The columns of the list's lines (account, the two sums of KSO, the two
// of OBRROCZ), which an export cuts them into.
void WGLOKR() {
  set_var("ILL", Value(99));
  rpt::OUTLINE(Value::array({Value(20), Value(-19), Value(-19), Value(-19), Value(-18)}), Value(true), Value(),
               Value());
}

void WNAGKR() {
  const int width = int(var_value("ILL").num_or(99));
  rpt::N_POCZ(width, Value(xb::pl("Zestawienie kont z KSO i OBRROCZ o rozbieżnych obrotach")), Value(), Value());
  rpt::line_out(Line()
                    .at(0, "Konto")
                    .at(21, xb::padl("Obroty KSO Wn", 18))
                    .at(41, xb::padl("Obroty KSO Ma", 18))
                    .at(61, xb::padl("Obr. ROCZ. Wn", 18))
                    .at(81, xb::padl("Obr. ROCZ. Ma", 18))
                    .str());
  rpt::line_out(Line().at(19, "Nazwa konta").str());
  rpt::line_out(std::string(size_t(width), '-'));
}

void WLINKR() {
  dbf::WorkArea* a = result_area();
  if (!a) return;
  const std::string name = trimmed_right(*a, "NAZWA");
  Line first;
  first.at(0, K2S(trimmed_right(*a, "KONTO")));
  if (name != checks::no_card_name())
    first.at(21, formatted(stored_number(*a, "NARWN"))).at(41, formatted(stored_number(*a, "NARMA")));
  if (name != checks::no_turnovers_name())
    first.at(61, formatted(stored_number(*a, "OBRWN"))).at(81, formatted(stored_number(*a, "OBRMA")));
  rpt::line_out(first.str());
  rpt::line_out(Line().at(19, name).str());
  set_var("XLP", Value(int(var_value("XLP").num_or(1)) + 1));
}

}  // namespace

std::vector<std::string> rrk_lines() {
  dbf::WorkArea* a = result_area();
  if (!a) return {};
  const std::string name = trimmed_right(*a, "NAZWA");
  const std::string picture = UST_PICT(17, "", false);
  auto amount = [&](const char* f) { return xb::transform(Value(stored_number(*a, f)), picture); };
  Line first, second;
  first.at(3, K2S(trimmed_right(*a, "KONTO"))).at(19, name.substr(0, std::min<size_t>(20, name.size())));
  if (name != checks::no_card_name()) first.at(40, amount("NARWN")).at(60, amount("NARMA"));
  second.at(0, "");
  if (name != checks::no_turnovers_name()) second.at(40, amount("OBRWN")).at(60, amount("OBRMA"));
  return {first.str(), second.str()};
}

void DS_RRK(int row) {
  con::Console& c = con::active_console();
  int r = row;
  // From column 2: column 1 holds the list's mark of the current record.
  for (const std::string& line : rrk_lines()) {
    c.write_at(r++, 2, xb::padr(line.size() > 2 ? line.substr(2) : std::string(), 77));
  }
}

void WYS_KR() {
  xb::RoutineFrame routine("WYS_KR");
  dbf::WorkArea* a = result_area();
  if (!a) return;
  con::Console& c = con::active_console();
  const con::ScreenKeeper saved(c, 0, 0, c.max_row(), c.max_col());
  c.clear(4, 0, 23, 79);
  c.box(4, 0, 23, 79, con::kFrameDouble, con::Attr(ui::color_attr("C_I1")));
  c.say(5, 1, xb::pl("            Konta rozbieżne w KSO i OBRROCZ.                     ESC -powrót. "),
        con::Attr(ui::color_attr("C_I")));
  c.say(6, 3, "Konto");
  c.say(6, 19, "Nazwa konta");
  c.say(6, 43, "Obr.KSO/ROCZ WN");
  c.say(6, 63, "Obr.KSO/ROCZ MA");
  // The look-up list over the result table, two rows per record drawn by
  // DS_RRK, searched by typing the account.
  const reg::AreaSnapshot before = reg::SS_AREA();
  dbf::WorkAreas::installed()->select(a->number());
  reg::LookupSpec s;
  s.top = 7;
  s.left = 1;
  s.bottom = 22;
  s.right = 78;
  s.name = "RRK";
  s.lines = 2;
  s.frame = false;
  s.search = true;
  s.handler = "Szuklit";
  s.search_length = a->field(a->field_pos("KONTO")) ? int(a->field(a->field_pos("KONTO"))->def.len) : 20;
  s.search_column = 2;
  reg::EWIDTAB(s);
  reg::SR_AREA(before);
}

void register_checks_merge() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  r::define("OPENKR", [](Args a) { return Value(OPENKR(arg(a, 0).str_or())); });
  r::define("K_SP2", [](Args) { return Value(K_SP2()); });
  r::define("DRUK_KR", [](Args) { return Value(DRUK_KR()); });
  r::define("WGLOKR", [](Args) { WGLOKR(); return Value(); });
  r::define("WNAGKR", [](Args) { WNAGKR(); return Value(); });
  r::define("WLINKR", [](Args) { WLINKR(); return Value(); });
  r::define("WYS_KR", [](Args) { WYS_KR(); return Value(); });
  r::define("DS_RRK", [](Args a) {
    DS_RRK(int(arg(a, 0).num_or(0)));
    return Value();
  });
}

}  // namespace fk
