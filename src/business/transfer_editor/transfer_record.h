// The fields of the transfer editor and the 26-element transfer record built
// from them (ARRTOPRZ), with what the editor does before and after its
// dialog: the starting values taken from the record and the record rebuilt
// from the edited values whether the dialog was confirmed, cancelled or not
// shown.
#pragma once

#include <string>
#include <vector>

#include "xbase/value.h"

namespace biz::transfer {

// Transfer kinds of the editor.
enum Kind : int {
  kNoKind = 0,       // no kind chosen: no split-payment or tax fields
  kForDocument = 1,  // "Za dokument"
  kAnyTransfer = 2,  // "Dowolny przelew"
  kTaxTransfer = 3,  // "Przelew podatkowy"
};

// The editor's lines: every line a text of 30 characters (title lines 62).
struct Lines {
  std::vector<std::string> payer_name;      // 6: lines 1-4 the name, 5-6 the address
  std::vector<std::string> payer_bank;      // 4: lines 1-2 the bank, 3-4 the account
  std::vector<std::string> recipient_name;  // 6
  std::vector<std::string> recipient_bank;  // 4
  std::vector<std::string> title;           // 8
  double amount = 0;
  xb::Value date;
};

// The split-payment, tax and message data of one transfer.
struct SplitData {
  xb::Value vat;        // number
  std::string nip, invoice;
  std::string tax_id, period, form;
  std::string message;  // the bank message the user typed
  xb::Value flag;       // logical: the split flag
};

// ARRTOPRZ: the 26-element record of the lines and the data; elements 17 to
// 20, 25 and 26 are left NIL.  With the split flag on a typed message (not
// blank) becomes element 24, else a tax form symbol gives the tax message,
// else the split-payment message; element 16 is then true for a typed
// message or a tax transfer, and for a split payment only when its VAT
// amount, NIP and invoice number are all filled.
xb::Value ARRTOPRZ(const Lines& l, const xb::Value& reference, const SplitData& s);

// What the editor takes from the record before its dialog.
struct Start {
  SplitData split;
  xb::Value reference, foreign_code, proposed_vat, caller_data;
  xb::Value foreign_amount;   // element 17 when it is a number, else NIL
  std::string currency;       // element 18 when it is a text
};

// Preparation: the invoice number (element 14, or blank in the width of the
// documents' ORYGINAL field), the VAT amount (element 20 to 2 decimals when
// not 0, else element 13), the NIP (element 15 padded to the documents' NIP
// width), elements 12 (of a record of 26 elements), 19, 20 and 26 kept, a
// bank message of 60 blanks, the tax fields blank in their widths and the
// split flag from MOBPRZMPP.
Start prepare(const xb::Value& record);

// MOBPRZMPP: the named number of the calling module (0 when this run has
// none): 1 off, 2 on, otherwise on when the caller proposed a VAT amount.
bool initial_split_flag(const xb::Value& proposed_vat);

// The record rebuilt: ARRTOPRZ of the lines and data, then element 17 and
// 18 (NIL when the currency field was not offered), 19, 20 and 26 kept, 25
// 71 for a tax transfer, 53 for any other.
xb::Value rebuild(const Lines& l, const Start& st, const SplitData& s, Kind kind, bool currency_offered);

// Widths of a field of a catalogue table from its descriptor (the table
// need not be open); `fallback` when the descriptor lacks it.
int catalogue_width(int table, std::string_view field, int fallback);

}  // namespace biz::transfer
