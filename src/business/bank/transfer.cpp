/*
 * Reads the elements of a transfer record by their 1-based numbers and tolerates short or
 * non-array records. It also derives the bank number, squeezed texts, amounts in grosze and the
 * summary record that is put in front of a collective transfer.
 */
#include "business/bank/transfer.h"

#include "xbase/amount.h"
#include "xbase/cp852.h"
#include "xbase/numfmt.h"

namespace biz::bank {

xb::Value element(const xb::Value& rec, int n) {
  if (!rec.is_array() || n < 1 || size_t(n) > rec.items().size()) return xb::Value();
  return rec.items()[size_t(n) - 1];
}

std::string text_element(const xb::Value& rec, int n) {
  const xb::Value& v = element_ref(rec, n);
  return v.is_str() ? v.str() : std::string();
}

double number_element(const xb::Value& rec, int n) {
  const xb::Value& v = element_ref(rec, n);
  return v.is_num() ? v.num() : 0;
}

std::string bank_number(std::string_view account) {
  std::string out;
  // Blanks are skipped before counting, so "10 2030 4050" gives "102030".
  for (char c : account) {
    if (c == ' ') continue;
    out += c;
    if (out.size() == 6) return out;
  }
  return std::string();
}

std::string squeezed(std::string_view s) {
  std::string out;
  for (char c : s) {
    // A blank is kept only after a non-blank, so leading blanks and repeats drop out and at most
    // one trailing blank is left to pop: "  a   b " gives "a b".
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

long long grosze(double amount) {
  int64_t scaled = 0;
  // A failed exact scaling, or a magnitude of 10^16 grosze or more, gives 0.
  if (!xb::decimal_scaled(amount, 2, &scaled) || scaled >= 1000000000000000000LL / 100 ||
      scaled <= -1000000000000000000LL / 100) {
    return 0;
  }
  return scaled;
}

void PREPSERIAL(xb::Value& run) {
  if (!run.is_array() || run.items().empty()) return;
  xb::Value summary = run.items().front().deep_copy();
  if (!summary.is_array()) summary = xb::Value::array();
  summary.items().resize(kTransferSize);
  xb::Amount total;
  // Each amount is rounded to 2 decimals before it is added, and the sum is taken before the
  // summary goes in, so only the transfers count: 10.50 and 2.25 give 12.75.
  for (const xb::Value& t : run.items()) total += xb::Amount::round_from(number_element(t, kAmount), 2);
  const auto set = [&](int n, xb::Value v) { summary.items()[size_t(n) - 1] = std::move(v); };
  set(kAmount, xb::Value::num(total.to_double(), 0, 2));
  set(kRecipientName, xb::Value(xb::pl("Liczba przelewów: ") +
                                xb::transform(xb::Value(long(run.items().size())), "9999")));
  set(kRecipientAccount, xb::Value(text_element(summary, kRecipientAccount).substr(0, 8) +
                                   xb::pl("    Według listy w załączniku")));
  set(kTitle, xb::Value(std::string()));
  set(kRecipientAddress, xb::Value(std::string()));
  run.items().insert(run.items().begin(), std::move(summary));
}

}  // namespace biz::bank
