// The print of transfer orders and the entry every module calls (PRZZAPIS):
// text forms or a fill-in form, one per transfer or, in the collective mode
// (1), one summary per run of the same payer bank, payer account and
// recipient bank with its attachment list; the destination menu offers
// "Eksport" when some payer's bank has a standard.
#pragma once

#include <string>

#include "business/bank/text_form.h"
#include "xbase/value.h"

namespace biz::bank {

// The fill-in form's split of a name: blanks reduced to one; a name longer
// than 53 characters is cut at its last blank at or before position 54 (at
// 54 when it has none): the part before it and the next 53 characters.
struct NameParts {
  std::string whole, first, rest;
};
NameParts split_name(std::string_view text);

// The print variables of one transfer on a fill-in form, as the form reads them.
void set_form_variables(const xb::Value& transfer);

struct PrintRequest {
  int mode = 0;  // 1: collective transfers
  TextFormOptions form;
  xb::Value attach;  // the attachment definition or NIL
};

// One print run of the list on the current print target.
void print_transfers(const xb::Value& transfers, const PrintRequest& r);

// PRZDRUKZAL: the attachment list of transfers 2 to the last (the first is
// the summary) as the report "Załącznik do przelewu".
void PRZDRUKZAL(const xb::Value& transfers, const std::string& picture, bool comma, const xb::Value& attach);

// The list in print order: by `order` (a block of two transfers answering
// whether the first goes first) or by payer bank + payer account +
// recipient bank; a copy either way.
xb::Value print_order(const xb::Value& transfers, const xb::Value& order);

// PRZZAPIS: the destination menu over the print; answers false only when an
// export ran and some run of it was not written.
bool PRZZAPIS(const xb::Value& transfers, const PrintRequest& r, const xb::Value& order);

}  // namespace biz::bank
