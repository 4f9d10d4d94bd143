/*
 * Derives the demo books deterministically from a seed, with no stored state: a three-word mixing
 * hash, a seeded permutation of [0, n), a chart that spreads a fixed list of synthetic accounts
 * over analytic leaves, the journals and posting templates, and a year plan that splits posting
 * indices into months and journal slices. posting(i) rebuilds posting i from the plan and chart
 * alone, so postings can be produced in any order or on any thread. YearPlan::layout must run
 * before chunk or month_of, which read month_start. A payment gets its account, amount and invoice
 * number by rebuilding an invoice posting through core.
 */
#include "tools/fkbooks/model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace fkbooks {

// Chains splitmix64 finalizer steps, folding in b and then c, so the result depends on argument
// order as well as on the values.
uint64_t mix(uint64_t a, uint64_t b, uint64_t c) {
  auto step = [](uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
  };
  return step(step(step(a) ^ b) ^ c);
}

// Picks an even bit count, at least 2, whose range covers n, split into two halves: n = 1000 needs
// 10 bits (1024 ≥ 1000), halves of 5; n = 100 needs 7, rounded up to 8, halves of 4.
Permutation::Permutation(uint64_t n, uint64_t seed) : n_(n), seed_(seed) {
  int bits = 2;
  while (bits < 64 && (uint64_t(1) << bits) < n) ++bits;
  if (bits % 2) ++bits;
  half_bits_ = bits / 2;
  half_mask_ = (uint64_t(1) << half_bits_) - 1;
}

// Four Feistel rounds, each a bijection on 2 * half_bits bits, so encrypt permutes [0,
// 2^(2*half_bits)); x must lie inside that range.
uint64_t Permutation::encrypt(uint64_t x) const {
  uint64_t l = x >> half_bits_, r = x & half_mask_;
  for (uint64_t round = 0; round < 4; ++round) {
    uint64_t f = mix(seed_, round, r) & half_mask_;
    uint64_t nl = r;
    r = l ^ f;
    l = nl;
  }
  return (l << half_bits_) | r;
}

// For i < n, the encrypt cycle through i returns to i, so the walk ends, and the first value below
// n is distinct for each i, which makes this a bijection on [0, n).
uint64_t Permutation::operator()(uint64_t i) const {
  uint64_t x = encrypt(i);
  while (x >= n_) x = encrypt(x);  // cycle walking stays inside [0, n)
  return x;
}

const std::vector<Synthetic>& synthetics() {
  // Position matters: Chart keeps its counts in this order (count_[5] is "200"), and result()
  // counts sides 'K' and 'R' as result accounts.
  static const std::vector<Synthetic> list = {
      {"010", "Środki trwałe", 'A', false, 3},
      {"020", "Wartości niematerialne i prawne", 'A', false, 1},
      {"070", "Umorzenie środków trwałych", 'P', false, 1},
      {"100", "Kasa", 'A', false, 1},
      {"130", "Rachunek bankowy", 'A', false, 2},
      {"200", "Rozrachunki z odbiorcami", 'A', true, 20},
      {"201", "Rozrachunki z dostawcami", 'P', true, 15},
      {"220", "Rozrachunki publicznoprawne", 'P', false, 2},
      {"230", "Rozrachunki z pracownikami", 'P', true, 8},
      {"300", "Rozliczenie zakupu", 'A', false, 2},
      {"310", "Materiały", 'A', false, 4},
      {"400", "Amortyzacja", 'K', false, 2},
      {"401", "Zużycie materiałów i energii", 'K', false, 3},
      {"402", "Usługi obce", 'K', false, 3},
      {"404", "Wynagrodzenia", 'K', false, 2},
      {"405", "Ubezpieczenia społeczne", 'K', false, 1},
      {"409", "Pozostałe koszty rodzajowe", 'K', false, 2},
      {"490", "Rozliczenie kosztów", 'R', false, 1},
      {"500", "Koszty działalności podstawowej", 'K', false, 3},
      {"700", "Przychody ze sprzedaży produktów", 'R', false, 4},
      {"730", "Przychody ze sprzedaży towarów", 'R', false, 2},
      {"750", "Przychody finansowe", 'R', false, 1},
      {"800", "Kapitał zakładowy", 'P', false, 1},
      {"860", "Wynik finansowy", 'W', false, 1},
      {"990", "Zabezpieczenia obce", 'X', false, 1},
      {"991", "Środki obce w leasingu", 'X', false, 1},
      {"992", "Zobowiązania warunkowe", 'X', false, 1},
  };
  return list;
}

// With 200 accounts: 27 synthetics, total weight 88, rest 173, so "200" gets 1 + 173*20/88 = 40
// leaves before the rounding remainder is added to it.
Chart::Chart(uint32_t accounts) {
  const auto& syn = synthetics();
  // At least one leaf per synthetic, which keeps rest non-negative.
  leaves_ = std::max<uint32_t>(accounts, uint32_t(syn.size()));
  int total_weight = 0;
  for (const Synthetic& s : syn) total_weight += s.weight;
  // Every synthetic account gets one leaf, the rest goes by weight.
  const uint64_t rest = leaves_ - syn.size();
  uint32_t given = 0;
  for (const Synthetic& s : syn) {
    count_.push_back(1 + uint32_t(rest * uint64_t(s.weight) / uint64_t(total_weight)));
    given += count_.back();
  }
  count_[5] += leaves_ - given;  // the remainder to the customers
  uint32_t base = 0;
  for (size_t s = 0; s < syn.size(); ++s) {
    base_.push_back(base);
    // One sub-prefix per 50 leaves, kept within 1..99: 40 leaves give 1, 120 give 3.
    subs_.push_back(int(std::min<uint32_t>(99, std::max<uint32_t>(1, (count_[s] + 49) / 50))));
    for (uint32_t j = 0; j < count_[s]; ++j) synth_of_.push_back(int(s));
    base += count_[s];
  }
  base_.push_back(base);
  // Three digits for the number unless some prefix holds more leaves.
  bool wide = false;
  for (size_t t = 0; t < count_.size(); ++t)
    if ((count_[t] + uint32_t(subs_[t]) - 1) / uint32_t(subs_[t]) > 999) wide = true;
  codes_.reserve(leaves_);
  for (uint32_t k = 0; k < leaves_; ++k) {
    const int s = synth_of_[k];
    const uint32_t j = k - base_[size_t(s)], n = uint32_t(subs_[size_t(s)]);
    char buf[24];
    // Leaves go round robin over the sub-prefixes: with n = 3, leaf j = 4 of "200" gets sub-prefix
    // 4%3+1 = 2 and ordinal 4/3+1 = 2, code "20002002"; the wide form has five ordinal digits.
    std::snprintf(buf, sizeof buf, wide ? "%s%02u%05u" : "%s%02u%03u", syn[size_t(s)].code, j % n + 1, j / n + 1);
    codes_.emplace_back(buf);
  }
}

int Chart::synth_index(const char* code) const {
  const auto& syn = synthetics();
  for (size_t s = 0; s < syn.size(); ++s)
    if (std::strcmp(syn[s].code, code) == 0) return int(s);
  return -1;
}

// A synthetic's leaves are contiguous from base_, so h modulo its count picks one of them.
uint32_t Chart::leaf_of(const char* code, uint64_t h) const {
  const int s = synth_index(code);
  return base_[size_t(s)] + uint32_t(h % count_[size_t(s)]);
}

bool Chart::result(uint32_t k) const {
  const char side = synthetics()[size_t(synth_of_[k])].side;
  return side == 'K' || side == 'R';
}

const std::vector<Journal>& journals() {
  // Shares are percentages of a month's postings and add up to 100; DZ and ZAM get none. A
  // template's journal number is an index into this list.
  static const std::vector<Journal> list = {
      {"DZ ", "DZ", "DZIENNIK GLOBALNY", 0}, {"BK ", "BK", "Bank", 25},   {"KS ", "KS", "Kasa", 10},
      {"SPR", "SP", "Sprzedaż", 25},         {"ZAK", "ZA", "Zakupy", 25}, {"PK ", "PK", "Polecenia księgowania", 15},
      {"ZAM", "ZM", "Zamknięcie roku", 0},
  };
  return list;
}

int journal_index(const char* code) {
  const auto& j = journals();
  for (size_t i = 0; i < j.size(); ++i)
    if (std::strncmp(j[i].code, code, 3) == 0) return int(i);
  return -1;
}

const std::vector<Template>& templates() {
  static const std::vector<Template> list = {
      {1, "130", "200", 30, "Wpłata należności", 3},
      {1, "201", "130", 30, "Zapłata zobowiązania", 4},
      {1, "230", "130", 10, "Wypłata wynagrodzeń", 5},
      {1, "220", "130", 8, "Przelew podatku", 0},
      {1, "130", "750", 4, "Odsetki bankowe", 0},
      {1, "100", "130", 8, "Podjęcie gotówki do kasy", 0},
      {2, "100", "200", 30, "Wpłata gotówkowa odbiorcy", 3},
      {2, "230", "100", 20, "Zaliczka dla pracownika", 5},
      {2, "409", "100", 30, "Wydatek gotówkowy", 0},
      {2, "130", "100", 20, "Wpłata gotówki do banku", 0},
      {3, "200", "700", 50, "Sprzedaż produktów", 1},
      {3, "200", "730", 30, "Sprzedaż towarów", 1},
      {3, "200", "220", 20, "VAT należny", 1},
      {4, "300", "201", 35, "Zakup materiałów", 2},
      {4, "402", "201", 25, "Usługi obce wg faktury", 2},
      {4, "401", "201", 15, "Energia wg faktury", 2},
      {4, "220", "201", 25, "VAT naliczony", 2},
      {5, "310", "300", 15, "Przyjęcie materiałów", 0},
      {5, "401", "310", 15, "Zużycie materiałów", 0},
      {5, "400", "070", 10, "Amortyzacja", 0},
      {5, "404", "230", 15, "Lista płac", 5},
      {5, "405", "220", 10, "Składki ZUS", 0},
      {5, "500", "490", 20, "Rozliczenie kosztów", 0},
      {5, "990", "991", 8, "Przyjęcie zabezpieczenia", 0},
      {5, "992", "990", 7, "Zobowiązanie warunkowe", 0},
  };
  return list;
}

// Months past 12 take December's calendar, e.g. for days_in_month.
int calendar_month(int m) { return m > 12 ? 12 : m; }

int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return days[month - 1];
}

// Writes v right-aligned in width characters and drops digits beyond width; with pad '0' every
// position gets a digit (7 in 3 gives "007"), with other pads the rest fills after the last digit
// ("  7").
void put_digits(char* dst, uint64_t v, int width, char pad) {
  for (int i = width - 1; i >= 0; --i) {
    dst[i] = char('0' + v % 10);
    v /= 10;
    if (v == 0 && pad != '0') {
      while (--i >= 0) dst[i] = pad;
      break;
    }
  }
}

// Ten characters: abbreviation, two-digit month, six-digit document, e.g. journal 1, month 3,
// document 12 gives "BK03000012".
std::string document_number(int j, int m, uint32_t doc) {
  std::string s(10, ' ');
  s[0] = journals()[size_t(j)].abbr[0];
  s[1] = journals()[size_t(j)].abbr[1];
  put_digits(s.data() + 2, uint64_t(m), 2);
  put_digits(s.data() + 4, doc, 6);
  return s;
}

// With 1000 postings, last_month 3 and open_month 3: weight 5, starts 0, 400, 800 and the final
// entry 1000.
void YearPlan::layout() {
  // A closed month weighs two, the open month (half way through) one.
  month_start.assign(size_t(last_month) + 1, 0);
  uint64_t weight = 0;
  for (int m = 1; m <= last_month; ++m) weight += m == open_month ? 1 : 2;
  uint64_t acc = 0;
  for (int m = 1; m <= last_month; ++m) {
    month_start[size_t(m) - 1] = postings * acc / weight;
    acc += m == open_month ? 1 : 2;
  }
  month_start[size_t(last_month)] = postings;
}

// Floors on cumulative shares, so neighbouring slices meet exactly: month length 400, j = 2 gives
// before 25, slice [a+100, a+140).
void YearPlan::chunk(int m, int j, uint64_t* first, uint64_t* end) const {
  const uint64_t a = month_start[size_t(m) - 1], len = month_start[size_t(m)] - a;
  int before = 0;
  for (int k = 0; k < j; ++k) before += journals()[size_t(k)].share;
  *first = a + len * uint64_t(before) / 100;
  *end = a + len * uint64_t(before + journals()[size_t(j)].share) / 100;
}

// The first start above i gives the 1-based month: with starts 0, 400, 800, 1000, i = 450 gives 2;
// a month of zero length is never returned.
int YearPlan::month_of(uint64_t i) const {
  auto it = std::upper_bound(month_start.begin(), month_start.end(), i);
  return int(it - month_start.begin());
}

namespace {

// Document sizes repeat in this cycle: a document's items and its place
// follow from the offset in its chunk alone.
constexpr int kCycle[] = {1, 2, 1, 3, 1, 1, 4, 2, 1, 5};
// kCycleSum is the sum of kCycle, the items in one cycle of kCycleLen documents.
constexpr int kCycleLen = 10, kCycleSum = 21;

char invoice_buf_prefix(int kind) { return kind == 1 ? 'S' : 'Z'; }

// The posting's place, date and template, without the cross references.
Posting core(const YearPlan& plan, const Chart& chart, uint64_t i) {
  Posting p;
  p.month = plan.month_of(i);
  uint64_t first = 0, end = 0;
  for (int j = 0; j < int(journals().size()); ++j) {
    plan.chunk(p.month, j, &first, &end);
    if (i >= first && i < end) {
      p.journal = j;
      break;
    }
  }
  const uint64_t off = i - first, len = end - first;
  // off = 25: q = 1, r = 4; the walk stops at k = 3, at = 4, so document 14, item 1, lp 26.
  const uint64_t q = off / kCycleSum;
  int r = int(off % kCycleSum), k = 0, at = 0;
  while (r >= at + kCycle[k]) at += kCycle[k++];
  p.doc = uint32_t(q * kCycleLen + uint64_t(k) + 1);
  p.item = r - at + 1;
  p.lp = uint32_t(off + 1);
  const int days = days_in_month(plan.year, calendar_month(p.month));
  const uint64_t doc_off = q * kCycleSum + uint64_t(at);
  const uint64_t h = mix(plan.seed, uint64_t(plan.year), i);
  // The document's offset scales onto the days, so dates rise through the slice and each item of a
  // document shares day_dow; day_k is zero to two days later, capped at the month's end.
  p.day_dow = 1 + int(doc_off * uint64_t(days) / std::max<uint64_t>(len, 1));
  p.day_k =
      std::min(days, p.day_dow + int(mix(plan.seed, uint64_t(p.doc), uint64_t(p.month) * 8 + uint64_t(p.journal)) % 3));

  int total = 0;
  for (const Template& t : templates())
    if (t.journal == p.journal) total += t.weight;
  // Weighted choice among only the templates of this journal.
  int pick = int(h % uint64_t(total));
  for (size_t t = 0; t < templates().size(); ++t) {
    if (templates()[t].journal != p.journal) continue;
    if (pick < templates()[t].weight) {
      p.tmpl = int(t);
      break;
    }
    pick -= templates()[t].weight;
  }
  const Template& t = templates()[size_t(p.tmpl)];
  p.debit = chart.leaf_of(t.debit, mix(h, 1));
  p.credit = chart.leaf_of(t.credit, mix(h, 2));
  // 10.00 to 100,000.00, evenly on a log scale.
  const double u = double(mix(h, 3) >> 11) / double(uint64_t(1) << 53);
  p.cents = int64_t(std::llround(std::exp(std::log(1000.0) + u * (std::log(1e7) - std::log(1000.0)))));
  if (t.invoice == 1 || t.invoice == 2) {
    // The ordinal is the lp, so invoice numbers are unique within a month and journal.
    p.invoice = "F /00/000000";  // FS/mm/ordinal, FZ/mm/ordinal
    p.invoice[1] = invoice_buf_prefix(t.invoice);
    put_digits(p.invoice.data() + 3, uint64_t(p.month), 2);
    put_digits(p.invoice.data() + 6, p.lp, 6);
  } else if (t.invoice == 5) {
    p.invoice = "LP/00";
    put_digits(p.invoice.data() + 3, uint64_t(p.month), 2);
  }
  return p;
}

}  // namespace

// Only kinds 3 and 4 (payments) are rebuilt; every other posting is core's result unchanged.
Posting posting(const YearPlan& plan, const Chart& chart, uint64_t i) {
  Posting p = core(plan, chart, i);
  const int kind = templates()[size_t(p.tmpl)].invoice;
  if (kind != 3 && kind != 4) return p;
  // A payment settles an invoice of this month or an earlier one: the same
  // contractor, invoice number and amount.
  const uint64_t h = mix(plan.seed, uint64_t(plan.year) * 31 + 7, i);
  // The invoice month lies in 1..min(month, 12), capped at last_month, in the sales journal (3)
  // for kind 3 or the purchases journal (4) for kind 4.
  const int m = 1 + int(h % uint64_t(std::min(p.month, 12)));
  uint64_t first = 0, end = 0;
  plan.chunk(std::min(m, plan.last_month), kind == 3 ? 3 : 4, &first, &end);
  // An empty slice leaves the payment with its own accounts and amount.
  if (first >= end) return p;
  const Posting inv = core(plan, chart, first + mix(h, 5) % (end - first));
  // A receipt credits the invoice's debited leaf; a payment debits the invoice's credited leaf.
  if (kind == 3)
    p.credit = inv.debit;
  else
    p.debit = inv.credit;
  p.cents = inv.cents;
  p.invoice = inv.invoice;
  return p;
}

}  // namespace fkbooks
