// The transfer editor (PPMODIFY): one dialog over the payer's and the
// recipient's names, banks and accounts, the date, the amount with its
// amount in words, a foreign-currency amount, the split-payment or tax data
// or a typed bank message, and the eight title lines; the transfer record
// is rebuilt from the fields on every way out.
#pragma once

#include <string>

#include "business/transfer_editor/transfer_record.h"
#include "xbase/value.h"

namespace biz::transfer {

struct EditorCall {
  // True: the company pays (the payer side is its own account); false: it
  // receives; any other value: neither side offers pick lists.
  xb::Value own_bank;
  Lines lines;               // edited in place
  std::string picture;       // the amount's picture
  bool choose = true;        // pick lists offered, the words refreshed
  // The dialog is shown only when `ask` is true and the answer to "Czy
  // chcesz zmienić zawartość przelewu?" is "Tak"; else the record is only
  // rebuilt.
  bool ask = false;
  bool six = true;           // the address lines shown
  bool words = true;         // the amount in words shown
  bool split_allowed = false;
  xb::Value record;          // the transfer record: read, then rebuilt
  std::string bank_message;  // the typed bank message, handed back
};

// PPMODIFY: true when the dialog was confirmed.  The record is rebuilt in
// every case, so the caller decides by the answer whether to use it.
bool PPMODIFY(EditorCall& call);

// The kind of the transfer: asked ("Wybierz typ przelewu:") when the own
// bank is a logical, split payments are allowed and the record brings no
// invoice number; 1 with an invoice number; none otherwise.
Kind choose_kind(const xb::Value& own_bank, bool split_allowed, const std::string& invoice);

// The title dialog "Treść przelewu": OK keeps the edits of the 8 lines,
// Cancel gives them back as they were.
bool edit_title(std::vector<std::string>& title);

}  // namespace biz::transfer
