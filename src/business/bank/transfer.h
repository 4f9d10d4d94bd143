// The transfer record: one array of 26 elements per bank transfer, built by
// the transfer editor and read by the print and by every export writer.
// A shorter record is valid: an element past its end reads as NIL, so a
// writer tests the size before it relies on the later elements.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xbase/value.h"

namespace biz::bank {

// 1-based element numbers.
enum TransferElement : int {
  kPayerBank = 1,      // text: the payer's two bank lines joined
  kPayerName = 2,      // text: name lines 1-4
  kPayerAddress = 3,   // text: lines 5-6
  kPayerAccount = 4,   // text: its first 6 non-blank characters select the export standard
  kRecipientBank = 5,
  kRecipientName = 6,
  kRecipientAddress = 7,
  kRecipientAccount = 8,
  kAmount = 9,         // number, zloty
  kTitle = 10,         // text: the 8 title lines, each trimmed and followed by a blank
  kDate = 11,          // date of execution
  kReference = 12,     // the caller's, kept as it is
  kSplitVat = 13,      // number
  kSplitInvoice = 14,  // text
  kSplitNip = 15,      // text
  kSplitFlag = 16,     // logical
  kForeignAmount = 17,
  kCurrency = 18,
  kForeignCode = 19,
  kProposedVat = 20,
  kTaxPayerId = 21,
  kTaxPeriod = 22,
  kTaxForm = 23,
  kBankMessage = 24,
  kKind = 25,          // 71 a tax transfer, 53 any other
  kCallerData = 26,
};
inline constexpr int kTransferSize = 26;

// Element `n` of a record (a copy); NIL past its end or when `rec` is not an array.
xb::Value element(const xb::Value& rec, int n);
// Element `n` of a record without a copy: a NIL value past its end or when
// `rec` is not an array.
inline const xb::Value& element_ref(const xb::Value& rec, int n) {
  static const xb::Value nil;
  if (!rec.is_array() || n < 1 || size_t(n) > rec.items().size()) return nil;
  return rec.items()[size_t(n) - 1];
}
// Element `n` as text: "" for anything but a text.
std::string text_element(const xb::Value& rec, int n);
// Element `n` as a number: 0 for anything but a number.
double number_element(const xb::Value& rec, int n);

// The bank number of an account: its first 6 non-blank characters, "" when
// it has fewer (such an account belongs to no bank of the dictionary).
std::string bank_number(std::string_view account);

// A text trimmed, its runs of blanks reduced to one.
std::string squeezed(std::string_view s);

// An amount in grosze: the amount times 100 rounded half away from zero
// (0.29 gives 29, 1.15 gives 115), never truncated; 0 for what is not a
// finite amount below 10^16.
long long grosze(double amount);

// PREPSERIAL: puts in front of `run` the summary of a collective transfer:
// a copy of the first transfer (made 26 elements long) with the sum of the
// amounts, "Liczba przelewów: " and the count as recipient name, the first
// 8 characters of the recipient account followed by
// "    Według listy w załączniku" as its account, and no title or address.
// An empty run gets nothing.
void PREPSERIAL(xb::Value& run);

}  // namespace biz::bank
