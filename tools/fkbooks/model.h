// The demo books as a model: the chart of accounts, the journals and every
// posting of a financial year as pure functions of the seed and an index.
//
// Nothing here touches a file.  Posting i of a year is computed from
// (seed, year, i) alone, so the writer can produce the postings in any
// order (it uses a pseudo-random permutation for a shuffled physical order)
// and keep memory independent of the posting count.  Postings are laid out
// in key order: month, journal, document date, document, item; an item's
// ordinal in its journal and month (LP) is therefore its offset in its
// month-and-journal chunk plus one.
//
// Accounts: `accounts` analytic (leaf) accounts "SSSAAnnn" (synthetic,
// two-digit analytic prefix, three-digit number) spread over the
// synthetic accounts by weight.  The chart (DEFPLK) holds the synthetic
// accounts and the analytic prefixes; the balance card (KSO) the leaves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fkbooks {

// Hash of a few numbers (splitmix64 steps): the only source of randomness.
uint64_t mix(uint64_t a, uint64_t b = 0, uint64_t c = 0);

// A bijection of [0, n) (a Feistel network with cycle walking), so a
// stream can be written in a shuffled order without holding it.
class Permutation {
 public:
  Permutation(uint64_t n, uint64_t seed);
  uint64_t operator()(uint64_t i) const;

 private:
  uint64_t encrypt(uint64_t x) const;
  uint64_t n_;
  uint64_t seed_;
  int half_bits_;
  uint64_t half_mask_;
};

struct Synthetic {
  const char* code;  // three characters
  const char* name;  // UTF-8 (made CP852 where it is stored)
  char side;         // 'A' debit-balance, 'P' credit-balance, 'K' cost, 'R' revenue,
                     // 'W' result, 'X' off-balance
  bool settlement;   // TYP_K "R"
  int weight;        // share of the leaves
};
const std::vector<Synthetic>& synthetics();

class Chart {
 public:
  explicit Chart(uint32_t accounts);
  uint32_t leaves() const { return leaves_; }
  // Leaf k: its account text (8 characters), synthetic index, analytic
  // prefix number (1-based).
  const std::string& code(uint32_t k) const { return codes_[k]; }
  int synth_of(uint32_t k) const { return synth_of_[k]; }
  // A leaf of synthetic `code` picked by `h`.
  uint32_t leaf_of(const char* code, uint64_t h) const;
  int synth_index(const char* code) const;
  uint32_t first_leaf(int s) const { return base_[size_t(s)]; }
  uint32_t leaf_count(int s) const { return count_[size_t(s)]; }
  int subs(int s) const { return subs_[size_t(s)]; }
  bool off_balance(uint32_t k) const { return synthetics()[size_t(synth_of_[k])].side == 'X'; }
  bool settlement(uint32_t k) const { return synthetics()[size_t(synth_of_[k])].settlement; }
  bool cost(uint32_t k) const { return synthetics()[size_t(synth_of_[k])].side == 'K'; }
  // Result accounts are closed against the financial result at year end.
  bool result(uint32_t k) const;

 private:
  uint32_t leaves_;
  std::vector<uint32_t> base_, count_;
  std::vector<int> subs_;
  std::vector<int> synth_of_;
  std::vector<std::string> codes_;
};

struct Journal {
  const char* code;  // three characters, as stored in DZIENNIK
  const char* abbr;  // two characters opening its document numbers
  const char* name;  // UTF-8
  int share;         // percent of a month's postings (0: none)
};
const std::vector<Journal>& journals();
int journal_index(const char* code);

// One financial year: calendar year `year` starting in January, posting
// months 1 .. last_month, of which months before `open_month` are closed
// (annual turnovers) and `open_month` is open (monthly turnovers); an
// archived year has open_month 0 (all months closed) and its closing
// postings in month 13.
struct YearPlan {
  int year = 2026;
  int last_month = 6;
  int open_month = 6;
  uint64_t postings = 0;  // generated postings (closing postings come on top)
  uint64_t seed = 1;
  // First posting index of each month 1..last_month (+ the end).
  std::vector<uint64_t> month_start;
  void layout();
  // [first, end) of journal `j` in month `m`.
  void chunk(int m, int j, uint64_t* first, uint64_t* end) const;
  int month_of(uint64_t i) const;
};

struct Posting {
  int month = 0;
  int journal = 0;
  int tmpl = 0;  // posting template (text, invoice kind)
  int64_t cents = 0;
  uint32_t debit = 0, credit = 0;  // leaves
  uint32_t doc = 0;                // document number within its chunk (1-based)
  int item = 0;                    // NR_POZ
  uint32_t lp = 0;                 // ordinal in journal and month
  int day_dow = 1, day_k = 1;      // days of the calendar month
  std::string invoice;             // FAKTURA ("" none)
};

struct Template {
  int journal;
  const char* debit;  // synthetic codes
  const char* credit;
  int weight;
  const char* text;  // UTF-8 entry text (TRESC)
  int invoice;       // 0 none, 1 sales invoice, 2 purchase invoice, 3 pays a sales
                     // invoice, 4 pays a purchase invoice, 5 payroll list
};
const std::vector<Template>& templates();

// Posting `i` (0 <= i < plan.postings) of the year.
Posting posting(const YearPlan& plan, const Chart& chart, uint64_t i);

// The calendar month of posting month m (13 and 14: December) and its days.
int calendar_month(int m);
int days_in_month(int year, int month);
// Document number text (10 characters) of document `doc` of journal j in month
// m.
std::string document_number(int j, int m, uint32_t doc);
// `v` in `width` decimal digits (the last ones when it is longer), with
// leading zeros or blanks.
void put_digits(char* dst, uint64_t v, int width, char pad = '0');

}  // namespace fkbooks
