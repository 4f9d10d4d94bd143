/*
 * Sums the debit and credit sides of three FK tables and shows or prints a verdict on them.
 * card_sums, turnover_sums and year_sums each run scan_table with a block visitor: each block sums
 * into its own locals, then adds them to shared totals under a mutex, and the progress callback
 * runs between chunks on the calling thread. The *_verdict and *_box functions turn the exact sums
 * into texts. K_STR1, K_STR2 and K_STR3 open a table, run the walk inside a WalkFrame, close the
 * table, and show the result; K_STR3 also hands its rows to the screen (WYS_OR) and the print
 * (DRWYN_ROCZ/ORLINE) as private blocks.
 */
#include "fk/checks/checks_sums.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "console/console.h"
#include "dbf/ntx/ntx_file.h"
#include "dbf/ntx/ntx_key.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/work_area.h"
#include "fk/accounts/account_kinds.h"
#include "fk/accounts/account_structure.h"
#include "fk/data/balances.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "console/screen_keeper.h"
#include "frame/error_texts.h"
#include "reports/nprint.h"
#include "reports/outline.h"
#include "reports/wydruk.h"
#include "tables/table_open.h"
#include "ui/status_line.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace fk {
namespace checks {
namespace {

using xb::Amount;
using xb::Value;

// The off-balance answer of the last account met in a block.
class OffBalance {
 public:
  // Each visitor builds its own OffBalance, so the cache is never shared between threads; the
  // chart is only read.
  explicit OffBalance(const ChartKinds& chart) : chart_(chart) {}
  bool operator()(std::string_view account) {
    // Neighbouring records often carry the same account, so the chart is asked only when the
    // account changes from the previous call.
    if (!have_ || account != last_) {
      last_.assign(account);
      off_ = chart_.off_balance(account);
      have_ = true;
    }
    return off_;
  }

 private:
  const ChartKinds& chart_;
  std::string last_;
  bool off_ = false, have_ = false;
};

// An amount field of the balance card.  Most amounts of a card are zero,
// stored as the engine writes them ("0.00" right-aligned in blanks): that
// text is recognised by a few word compares before any parsing, and every
// other text goes to the field's parser.
class CardAmount {
 public:
  explicit CardAmount(const ScaledField& f) : f_(f) {
    // The quick test reads the field in 8-byte words, so fields shorter than 8 bytes or longer
    // than zero_ keep quick_ false and always parse.
    if (!f.f.present || f.f.len < 8 || f.f.len > sizeof zero_) return;
    // Example: len 17, dec 2 gives "0.00" with 13 leading blanks, the text the engine stores for a
    // zero amount.
    std::string z = f.f.dec > 0 ? "0." + std::string(size_t(f.f.dec), '0') : "0";
    if (z.size() > f.f.len) return;
    z.insert(0, f.f.len - z.size(), ' ');
    std::memcpy(zero_, z.data(), z.size());
    quick_ = true;
  }
  __int128 at(const char* rec, bool* unreadable) const {
    // A miss in the quick test still parses, so only the speed changes, never the value or the
    // unreadable flag.
    if (quick_ && is_zero(rec + f_.f.off)) return 0;
    return f_.at(rec, unreadable);
  }

 private:
  static uint64_t word(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  }
  // Whether the field's bytes at `p` are the zero text, eight at a time,
  // the last word overlapping the one before it.
  bool is_zero(const char* p) const {
    const uint32_t n = f_.f.len;
    // The last word is checked first. For len 17 the loop below checks bytes 0-7 and 8-15, and
    // this check covers bytes 9-16, so every byte is compared. For len 8 the loop does not run and
    // this single compare covers everything.
    if (word(p + n - 8) != word(zero_ + n - 8)) return false;
    for (uint32_t i = 0; i + 8 < n; i += 8)
      if (word(p + i) != word(zero_ + i)) return false;
    return true;
  }

  ScaledField f_;
  char zero_[32] = {};
  bool quick_ = false;
};

// VAL of a month field: leading blanks and two digits the usual case.
int month_number(std::string_view mm) {
  size_t i = 0;
  while (i < mm.size() && mm[i] == ' ') ++i;
  int v = 0;
  size_t digits = 0;
  for (; i < mm.size() && mm[i] >= '0' && mm[i] <= '9' && digits < 4; ++i, ++digits) v = v * 10 + (mm[i] - '0');
  if (i < mm.size() && mm[i] != ' ') return int(std::min(xb::val(mm).v, 1e6));
  return v;
}

// The account of record `recno` for the progress line.
std::string account_at(dbf::WorkArea& a, const RawField& konto, uint32_t recno) {
  const char* rec = nullptr;
  // Record 0 or a record that cannot be viewed gives an empty account, and walk_progress then
  // leaves the account line as it was.
  if (recno == 0 || !a.table()->view_record(recno, &rec)) return {};
  return std::string(konto.in(rec));
}

// Only the displayed text goes through a double; the sums stay exact Amounts.
std::string n2(const Amount& a) { return N2STR(a.to_double()); }

// "WN", "MA", "SALDO" each right-aligned to the width of an amount text.
std::string headings() {
  // The width of a formatted zero is taken as the width of every amount text, so the headings line
  // up over three().
  const long w = long(N2STR(0).size());
  return xb::padl("WN", w) + " " + xb::padl("MA", w) + " " + xb::padl("SALDO", w);
}

std::string three(const Amount& debit, const Amount& credit) {
  // The balance is credit minus debit.
  return n2(debit) + " " + n2(credit) + " " + n2(credit - debit);
}

// The result box: untrimmed lines, aligned left.
void result_box(const std::string& text) {
  std::vector<Value> a(11);
  a[0] = Value(text);
  a[9] = Value(false);
  a[10] = Value(2);
  xb::routines::call(xb::rn::MYALERT, xb::Args(a.data(), a.size()));
}

// The frame of the sum walks and its account line.
class WalkFrame {
 public:
  WalkFrame() : c_(con::active_console()) { draw(); }
  // Row 22 from column 10 lies inside this frame, which is where account() writes.
  void draw() { c_.box(21, 8, 23, 36, con::kFrameDouble); }
  void account(std::string_view konto) { c_.say(22, 10, "KONTO :" + std::string(konto)); }

 private:
  con::Console& c_;
};

}  // namespace

ScanOutcome card_sums(dbf::WorkArea& kso, const ChartKinds& chart, int month, CardSums* out,
                      const Progress& progress) {
  const dbf::Table& t = *kso.table();
  int scale = 0;
  // scale is the largest decimals of all 28 card fields, so every field is multiplied up to one
  // common scale before it is added.
  const std::vector<ScaledField> scaled = scaled_fields(t, card_amount_fields(), &scale);
  const std::vector<CardAmount> f(scaled.begin(), scaled.end());
  const RawField konto = raw_field(t, "KONTO");
  // Accumulators: BO debit, credit, the month's, the months before it.
  __int128 sum[6] = {};
  std::mutex m;
  const bool hide = deleted_hidden();
  Unreadable unreadable;
  auto visit = [&](uint32_t first, uint32_t n, const char* recs) {
    __int128 part[6] = {};
    Unreadable part_unreadable;
    OffBalance off(chart);
    const uint32_t rl = t.record_len();
    uint32_t recno = first;
    // recno follows the records of the block, so an unreadable amount is reported by its record
    // number.
    for (const char* r = recs; r < recs + size_t(n) * rl; r += rl, ++recno) {
      if (hidden(r, hide) || off(konto.in(r))) continue;
      bool bad = false;
      // Every field read shares one flag, so a record counts as unreadable once however many of
      // its fields fail.
      part[0] += f[0].at(r, &bad);
      part[1] += f[1].at(r, &bad);
      // With card_amount_fields' layout, month 3 adds f[6] and f[7] (WN03, MA03). The loop below
      // adds months 1 and 2 from f[2]..f[5]. A month outside 1-13 adds no month sums, and a month
      // of 14 or more makes the loop cover all 13 months.
      if (month >= 1 && month <= 13) {
        part[2] += f[size_t(2 * month)].at(r, &bad);
        part[3] += f[size_t(2 * month + 1)].at(r, &bad);
      }
      for (int k = 1; k < std::min(month, 14); ++k) {
        part[4] += f[size_t(2 * k)].at(r, &bad);
        part[5] += f[size_t(2 * k + 1)].at(r, &bad);
      }
      if (bad) part_unreadable.note(recno);
    }
    // The lock is taken once per block, not per record; addition order does not matter because the
    // sums are exact integers.
    std::lock_guard<std::mutex> g(m);
    for (int i = 0; i < 6; ++i) sum[i] += part[i];
    unreadable.add(part_unreadable);
  };
  // The progress shows the account of the last record read, looked up on the calling thread
  // between chunks.
  ScanOutcome o = scan_table(kso, visit, [&](uint32_t last) {
    return !progress || progress(account_at(kso, konto, last));
  });
  *out = {amount_of(sum[0], scale), amount_of(sum[1], scale), amount_of(sum[2], scale),
          amount_of(sum[3], scale), amount_of(sum[4], scale), amount_of(sum[5], scale), unreadable};
  return o;
}

std::string card_verdict(const CardSums& s) {
  // Unreadable amounts were counted as 0, so no sum is judged; the message takes their place.
  if (s.unreadable.count) return unreadable_message(s.unreadable);
  std::string parts;
  if (!same_at_2(s.bo_wn, s.bo_ma)) parts += "BO";
  if (!same_at_2(s.month_wn, s.month_ma)) parts += xb::pl(" obroty miesiąca ");
  if (!same_at_2(s.cum_wn, s.cum_ma)) parts += xb::pl(" obroty narastające");
  // Each difference is zero when its sides agree, so a nonzero total flags an imbalance that the
  // three side compares might each hide when they round to 2 decimals.
  const Amount total = (s.bo_ma - s.bo_wn) + (s.month_ma - s.month_wn) + (s.cum_ma - s.cum_wn);
  if (!zero_at_2(total)) parts += " suma sald";
  if (parts.empty()) return xb::pl("Sumy w KSO są POPRAWNE.");
  return xb::pl("BŁĘDNE DANE: ") + parts + ".";
}

std::string card_box(const CardSums& s) {
  const Amount debit = s.bo_wn + s.month_wn + s.cum_wn, credit = s.bo_ma + s.month_ma + s.cum_ma;
  // Lines are separated by ';'. The fixed blank runs after each label align the three() columns
  // under headings().
  return "Sumy w KSO : ;         " + headings() + ";BO       " + three(s.bo_wn, s.bo_ma) + ";Obr.mies." +
         three(s.month_wn, s.month_ma) + ";Obr. nar." + three(s.cum_wn, s.cum_ma) + ";Razen=m  " +
         three(debit, credit) + ";;" + card_verdict(s);
}

ScanOutcome turnover_sums(dbf::WorkArea& a, const ChartKinds& chart, SideSums* out, const Progress& progress) {
  const dbf::Table& t = *a.table();
  int scale = 0;
  const std::vector<ScaledField> f = scaled_fields(t, {"WARTOSC"}, &scale);
  const RawField konto = raw_field(t, "KONTO"), str = raw_field(t, "STR");
  __int128 wn = 0, ma = 0;
  Unreadable unreadable;
  std::mutex m;
  const bool hide = deleted_hidden();
  auto visit = [&](uint32_t first, uint32_t n, const char* recs) {
    __int128 w = 0, c = 0;
    Unreadable part_unreadable;
    OffBalance off(chart);
    const uint32_t rl = t.record_len();
    uint32_t recno = first;
    for (const char* r = recs; r < recs + size_t(n) * rl; r += rl, ++recno) {
      // Any STR first character other than 'W' or 'M' is skipped without adding, including a blank
      // or missing field.
      if (hidden(r, hide) || off(konto.in(r))) continue;
      const char side = str.first(r);
      bool bad = false;
      if (side == 'W') w += f[0].at(r, &bad);
      else if (side == 'M') c += f[0].at(r, &bad);
      if (bad) part_unreadable.note(recno);
    }
    std::lock_guard<std::mutex> g(m);
    wn += w;
    ma += c;
    unreadable.add(part_unreadable);
  };
  ScanOutcome o = scan_table(a, visit, [&](uint32_t last) {
    return !progress || progress(account_at(a, konto, last));
  });
  *out = {amount_of(wn, scale), amount_of(ma, scale), unreadable};
  return o;
}

std::string turnover_verdict(const SideSums& s) {
  if (s.unreadable.count) return unreadable_message(s.unreadable);
  // Only the two side totals are compared, rounded to 2 decimals.
  return same_at_2(s.wn, s.ma) ? "OBROTY POPRAWNE." : xb::pl("OBROTY NIEPOPRAWNE-SALDO JEST RÓŻNE OD ZERA!");
}

std::string turnover_box(const SideSums& s) {
  return "Sumy w OBRMC : ;         " + headings() + ";Obr.mies." + three(s.wn, s.ma) + ";;" + turnover_verdict(s);
}

namespace {

// The order of the walk of K_STR3: the keys of OBRROCZ's first index
// (KONTO+MM+NRDOW) read straight from the record bytes and compared as
// that index compares them, records of equal keys by record number.
class WalkOrder {
 public:
  explicit WalkOrder(dbf::WorkArea& a) {
    const dbf::Table& t = *a.table();
    // A missing field is left out of the key, and the key length is then the sum of the fields
    // that exist.
    for (const char* name : {"KONTO", "MM", "NRDOW"}) {
      const RawField f = raw_field(t, name);
      if (f.present) parts_.push_back(f), size_ += f.len;
    }
    // When the table's first order is a character NTX index, its own comparison and key size are
    // used, so the walk follows that index exactly. Otherwise a comparison over the concatenated
    // fields with pl852_weights is built.
    if (auto* o = dynamic_cast<ntx::NtxOrder*>(a.order(1)); o && o->key_type() == ntx::KeyType::Char) {
      cmp_ = o->file().compare();
      size_ = cmp_.key_size();
    } else {
      cmp_ = ntx::KeyCompare(size_, ntx::pl852_weights(), false);
    }
  }
  size_t size() const { return size_; }
  // The key of record bytes `rec` into `out` (size() bytes).
  void key(const char* rec, char* out) const {
    size_t at = 0;
    for (const RawField& f : parts_) {
      // When the index key is shorter than the fields, the bytes are cut; when it is longer, the
      // rest is filled with blanks.
      const size_t n = std::min<size_t>(f.len, size_ - at);
      std::memcpy(out + at, rec + f.off, n);
      at += n;
    }
    std::memset(out + at, ' ', size_ - at);
  }
  // Whether (key a, record ra) comes before (key b, record rb).
  bool before(const char* a, uint32_t ra, const char* b, uint32_t rb) const {
    const int c = cmp_.compare(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<const uint8_t*>(b));
    // Equal keys fall back to record number, so any two records compare strictly and the stop
    // record is unique.
    return c != 0 ? c < 0 : ra < rb;
  }

 private:
  std::vector<RawField> parts_;
  size_t size_ = 0;
  ntx::KeyCompare cmp_;
};

}  // namespace

ScanOutcome year_sums(dbf::WorkArea& a, const ChartKinds& chart, YearSums* out, const Progress& progress) {
  *out = {};
  const dbf::Table& t = *a.table();
  int scale = 0;
  const std::vector<ScaledField> f = scaled_fields(t, {"WARTOSC"}, &scale);
  const RawField konto = raw_field(t, "KONTO"), str = raw_field(t, "STR"), mm = raw_field(t, "MM");
  const WalkOrder order(a);
  const bool hide = deleted_hidden();
  std::mutex m;
  auto between = [&](uint32_t last) { return !progress || progress(account_at(a, konto, last)); };

  // The walk in key order stops at the first record of a bad month in that
  // order.  One pass over the blocks sums every record of a good month by
  // month and finds that record; only when there is one does a second pass
  // take back the sums of the records after it in key order.
  std::array<__int128, 2 * kYearMonths> total{};
  Unreadable unreadable;
  std::string stop_key;  // the key of the stop record (empty: none)
  uint32_t stop = 0;
  // `limit`: sum only the records before the stop record in key order.
  auto sum_pass = [&](bool limit) {
    return scan_table(
        a,
        [&](uint32_t first, uint32_t n, const char* recs) {
          std::array<__int128, 2 * kYearMonths> sums{};
          Unreadable part_unreadable;
          // The key is built only when needed: for bad months in the first pass, and for every
          // record in the second.
          std::string key(order.size(), ' '), bad_key;
          uint32_t bad = 0;
          OffBalance off(chart);
          const uint32_t rl = t.record_len();
          uint32_t recno = first;
          for (const char* r = recs; r < recs + size_t(n) * rl; r += rl, ++recno) {
            if (hidden(r, hide) || off(konto.in(r))) continue;
            const int month = month_number(mm.in(r));
            const bool good = month >= 1 && month <= kYearMonths;
            if (limit || !good) order.key(r, key.data());
            if (!good) {
              // Only the first pass looks for bad months. Within a block it keeps the bad month
              // that comes earliest in key order; the merge below keeps the earliest over all
              // blocks.
              if (!limit && (bad == 0 || order.before(key.data(), recno, bad_key.data(), bad))) {
                bad_key = key;
                bad = recno;
              }
              continue;
            }
            // Records at or after the stop record in key order are left out. Every other bad month
            // comes after the stop record, so the continue above loses nothing.
            if (limit && !order.before(key.data(), recno, stop_key.data(), stop)) continue;
            const char side = str.first(r);
            bool unread = false;
            // Month m's debit is at 2(m-1) and its credit at 2(m-1)+1, so month 1 uses slots 0/1
            // and month 14 uses slots 26/27.
            if (side == 'W') sums[size_t(2 * (month - 1))] += f[0].at(r, &unread);
            else if (side == 'M') sums[size_t(2 * (month - 1) + 1)] += f[0].at(r, &unread);
            if (unread) part_unreadable.note(recno);
          }
          std::lock_guard<std::mutex> g(m);
          for (size_t i = 0; i < total.size(); ++i) total[i] += sums[i];
          unreadable.add(part_unreadable);
          if (bad && (stop == 0 || order.before(bad_key.data(), bad, stop_key.data(), stop))) {
            stop_key = bad_key;
            stop = bad;
          }
        },
        between);
  };
  ScanOutcome o = sum_pass(false);
  // A second pass runs only after a complete, error-free first pass that found a stop record. The
  // stop record stays and the sums start again, so sums cover only records before it.
  if (o.status && !o.stopped && stop) {
    total = {};
    unreadable = {};
    o = sum_pass(true);
  }
  // When the walk is stopped by Esc in the first pass, bad_record may hold the earliest bad month
  // among the blocks read so far.
  out->bad_record = stop;
  out->unreadable = unreadable;
  for (int i = 0; i < kYearMonths; ++i) {
    out->month[size_t(i)].wn = amount_of(total[size_t(2 * i)], scale);
    out->month[size_t(i)].ma = amount_of(total[size_t(2 * i + 1)], scale);
  }
  return o;
}

std::string bad_month_message(uint32_t recno) {
  return xb::pl("UWAGA! Nieprawidłowo wypełniony miesiąc w rek. nr ") + xb::str(double(recno), 10, 0);
}

std::string year_verdict(const YearSums& s) {
  if (s.unreadable.count) return unreadable_message(s.unreadable);
  // All 14 months are compared, whatever the current month.
  for (const SideSums& m : s.month)
    if (!same_at_2(m.wn, m.ma)) return xb::pl("OBROTY NIEPOPRAWNE- SĄ SALDA NIEZEROWE.");
  return "OBROTY POPRAWNE.";
}

Value year_rows(const YearSums& s) {
  Value rows = Value::array();
  for (const SideSums& m : s.month)
    rows.items().push_back(Value::array({amount_value(m.wn), amount_value(m.ma)}));
  return rows;
}

}  // namespace checks

namespace {

using checks::ScanOutcome;
using xb::Value;

void close_table(const char* alias) { tables::ZEVACLOSE(std::string(alias)); }

// The walk of a sum check: the frame, the account at every look, Esc.
checks::Progress walk_progress(checks::WalkFrame& frame, bool redraw) {
  // The frame is captured by reference, so it must outlive the returned Progress. Esc answers
  // false, which stops the scan.
  return [&frame, redraw](std::string_view account) {
    if (checks::esc_waiting()) return false;
    // The frame is redrawn at each look when `redraw` is set (K_STR2 and K_STR3); K_STR1 draws it
    // once.
    if (redraw) frame.draw();
    if (!account.empty()) frame.account(account);
    return true;
  };
}

double amount_of_row(const Value& rows, size_t month, size_t side) {
  // A missing or wrongly shaped row or side reads as 0, so rows passed in through the runtime
  // cannot index out of range.
  if (!rows.is_array() || month >= rows.items().size()) return 0;
  const Value& r = rows.items()[month];
  return r.is_array() && side < r.items().size() ? r.items()[side].num_or(0) : 0;
}

}  // namespace

void K_STR1() {
  xb::RoutineFrame routine("K_STR1");
  con::Console& c = con::active_console();
  const con::ScreenKeeper saved(c, 12, 5, 23, 76);
  ChartKinds chart;
  chart.load();
  if (!OPENKSO()) {
    return;
  }
  dbf::WorkArea* kso = kso_area();
  checks::CardSums sums;
  checks::WalkFrame frame;
  // A missing work area gives a default ScanOutcome, and the test after the close then handles it
  // as a failed read.
  ScanOutcome o = kso ? checks::card_sums(*kso, chart, current_month(), &sums, walk_progress(frame, false))
                      : ScanOutcome{};
  // The table is closed before the outcome is tested, so every path after a successful open closes
  // it.
  close_table("KSO");
  // Esc ends quietly; only a failed status shows a message.
  if (o.stopped || !kso || !o.status) {
    if (!o.status) fk::message_box(xb::pl("Błąd odczytu zbioru KSO: ") + frame::status_text(o.status));
    return;
  }
  // The account line inside the frame only (it ends at column 35): what
  // stands right of the frame, the information box's corner, stays.
  c.clear(22, 10, 22, 35);
  checks::result_box(checks::card_box(sums));
}

void K_STR2() {
  xb::RoutineFrame routine("K_STR2");
  con::Console& c = con::active_console();
  const con::ScreenKeeper saved(c, 17, 5, 23, 76);
  ChartKinds chart;
  chart.load();
  if (!OPENOM()) {
    return;
  }
  dbf::WorkArea* a = area_of("OBRMC");
  checks::SideSums sums;
  checks::WalkFrame frame;
  ScanOutcome o = a ? checks::turnover_sums(*a, chart, &sums, walk_progress(frame, true)) : ScanOutcome{};
  close_table("OBRMC");
  if (o.stopped || !a || !o.status) {
    if (!o.status) fk::message_box(xb::pl("Błąd odczytu zbioru OBRMC: ") + frame::status_text(o.status));
    return;
  }
  checks::result_box(checks::turnover_box(sums));
}

void K_STR3() {
  xb::RoutineFrame routine("K_STR3");
  xb::memvar::PrivateFrame privates;
  xb::memvar::make_private("NT") = Value("RO");
  con::Console& c = con::active_console();
  ChartKinds chart;
  chart.load();
  if (!OPENOR()) return;
  dbf::WorkArea* a = area_of("OBRROCZ");
  checks::YearSums sums;
  ScanOutcome o;
  {
    // The saved screen is restored when this block ends, so the walk frame is gone before any
    // message box.
    const con::ScreenKeeper saved(c, 21, 8, 23, 36);
    checks::WalkFrame frame;
    o = a ? checks::year_sums(*a, chart, &sums, walk_progress(frame, true)) : ScanOutcome{};
  }
  // A walk stopped by Esc still shows its results when a bad record was found.
  if (!a || !o.status || (o.stopped && !sums.bad_record)) {
    if (a && !o.status) fk::message_box(xb::pl("Błąd odczytu zbioru OBRROCZ: ") + frame::status_text(o.status));
    close_table("OBRROCZ");
    tables::DBCLOSEANY();
    return;
  }
  const std::string stop = sums.bad_record ? checks::bad_month_message(sums.bad_record) : std::string();
  if (!stop.empty()) fk::message_box(stop);
  const std::string verdict = checks::year_verdict(sums);
  const Value rows = checks::year_rows(sums);
  const std::string heading = xb::pl("    MIESIĄC            OBROTY WN         OBROTY MA             SALDO");
  // The blocks capture copies of rows, verdict and stop, so they do not depend on this function's
  // locals.
  xb::memvar::make_private("CZYM_DRUK") = Value(xb::BlockPtr(xb::make_block([rows, verdict, stop](xb::Args) {
    DRWYN_ROCZ(rows, verdict, stop);
    return Value();
  })));
  xb::memvar::make_private("CZYM_PRZEG") =
      Value(xb::BlockPtr(xb::make_block([rows, verdict, heading, stop](xb::Args) {
        WYS_OR(rows, verdict, heading, stop);
        return Value();
      })));
  // Both the table and any other open table are closed after WYDRUK returns.
  rpt::WYDRUK(Value(), Value(), xb::pl("Obroty roczne w miesiącach"));
  close_table("OBRROCZ");
  tables::DBCLOSEANY();
}

void WYS_OR(const Value& rows, std::string_view verdict, std::string_view heading, std::string_view stop) {
  xb::RoutineFrame routine("WYS_OR");
  con::Console& c = con::active_console();
  const con::ScreenKeeper saved(c, 0, 0, 24, 79);
  // Only the months up to the current month are shown, clamped to 0-14, while the verdict in
  // `verdict` covers all 14.
  const int shown = std::clamp(current_month(), 0, checks::kYearMonths);
  c.clear(4, 0, 24, 79);
  // With shown = 12: months on rows 7-18, totals on 19, verdict on 20, stop message on 21, box
  // bottom on 22.
  c.box(4, 5, 10 + shown, 76, con::kFrameDouble);
  c.say(6, 6, heading);
  double debit = 0, credit = 0;
  for (int m = 1; m <= shown; ++m) {
    const double w = amount_of_row(rows, size_t(m - 1), 0), k = amount_of_row(rows, size_t(m - 1), 1);
    c.say(6 + m, 7, xb::str(double(m), 2, 0));
    c.say(6 + m, 20, N2STR(w));
    c.say(6 + m, 38, N2STR(k));
    c.say(6 + m, 56, N2STR(k - w));
    // The totals of the shown months are added as doubles, for display only.
    debit += w;
    credit += k;
  }
  c.say(7 + shown, 10, "razem:");
  c.say(7 + shown, 20, N2STR(debit));
  c.say(7 + shown, 38, N2STR(credit));
  c.say(7 + shown, 56, N2STR(credit - debit));
  c.say(8 + shown, 10, verdict);
  if (!stop.empty()) c.say(9 + shown, 10, stop);
  ui::CZEKAJ("Koniec kontroli.", true);
}

namespace {

// The column layout of the annual check's print.
Value year_line(std::vector<std::string> texts) {
  Value t = Value::array();
  for (std::string& s : texts) t.items().push_back(Value(std::move(s)));
  return rpt::YOUTLINE(Value::array({Value(11), Value(-20), Value(-20), Value(-20)}), t, Value());
}

}  // namespace

void ORLINE(rpt::NPrint& o, const Value* row) {
  // CARGO: {verdict, debit total, credit total} of the lines printed, and
  // the message of a record that stopped the walk.
  Value& cargo = o.CARGO();
  // Without a valid CARGO, the verdict is empty and the totals start at zero.
  if (!cargo.is_array() || cargo.items().size() < 3) cargo = Value::array({Value(""), Value(0.0), Value(0.0)});
  std::vector<Value>& c = cargo.items();
  if (row) {
    // Wrapping the row in a one-item array reuses amount_of_row's shape checks.
    const double w = amount_of_row(Value::array({*row}), 0, 0), k = amount_of_row(Value::array({*row}), 0, 1);
    c[1] = Value(c[1].num_or(0) + w);
    c[2] = Value(c[2].num_or(0) + k);
    // The month number comes from o.COUNT() at the time the line is added.
    o.ADDLINE(year_line({xb::str(double(o.COUNT()), 2, 0), N2STR(w), N2STR(k), N2STR(k - w)}));
  } else if (o.BEFORELPAGE()) {
    const double w = c[1].num_or(0), k = c[2].num_or(0);
    o.ADDLINE(year_line({"razem:", N2STR(w), N2STR(k), N2STR(k - w)}));
    o.ADDLINE(c[0]);
    // The stop message is printed only when CARGO has a fourth, non-empty text, as DRWYN_ROCZ sets
    // it.
    if (c.size() > 3 && c[3].is_str() && !c[3].str().empty()) o.ADDLINE(c[3]);
    o.CLRPFOOTER();
  }
}

void DRWYN_ROCZ(const Value& rows, std::string_view verdict, std::string_view stop) {
  xb::RoutineFrame routine("DRWYN_ROCZ");
  rpt::NPrintPtr p = rpt::NPRINTNEW(xb::make_block([](xb::Args a) {
    // Argument 0 is the NPrint object, and argument 1, when given, is a row; without a row ORLINE
    // takes its closing-lines branch.
    auto o = std::dynamic_pointer_cast<rpt::NPrint>(a[0].object());
    if (o) ORLINE(*o, a.size() > 1 ? &a[1] : nullptr);
    return Value();
  }));
  // CARGO is seeded as ORLINE expects: verdict, zero debit and credit totals, and the stop
  // message.
  p->CARGO() = Value::array({Value(std::string(verdict)), Value(0.0), Value(0.0), Value(std::string(stop))});
  const std::string name = xb::pl("Obroty roczne w miesiącach");
  p->set_name(name);
  p->RHEADER(name, 1);
  p->ADDPHEADER(year_line({xb::pl("MIESIĄC"), "OBROTY WN", "OBROTY MA", "SALDO"}));
  p->AREXECUTE(rows);
}

void register_checks_sums() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  // Each routine is bound under its own name, so runtime code can call it by that name; missing
  // arguments pass through arg() and str_or().
  r::define("K_STR1", [](Args) { K_STR1(); return Value(); });
  r::define("K_STR2", [](Args) { K_STR2(); return Value(); });
  r::define("K_STR3", [](Args) { K_STR3(); return Value(); });
  r::define("WYS_OR", [](Args a) {
    WYS_OR(arg(a, 0), arg(a, 1).str_or(), arg(a, 2).str_or(), arg(a, 3).str_or());
    return Value();
  });
  r::define("ORLINE", [](Args a) {
    auto o = arg(a, 0).is_object() ? std::dynamic_pointer_cast<rpt::NPrint>(arg(a, 0).object()) : nullptr;
    if (o) ORLINE(*o, a.size() > 1 ? &a[1] : nullptr);
    return Value();
  });
  r::define("DRWYN_ROCZ", [](Args a) {
    DRWYN_ROCZ(arg(a, 0), arg(a, 1).str_or(), arg(a, 2).str_or());
    return Value();
  });
}

}  // namespace fk
