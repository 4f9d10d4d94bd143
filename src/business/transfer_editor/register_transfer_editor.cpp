/*
 * Binds the transfer editor's routines to runtime names. Each one turns positional arguments into
 * the editor's structures and writes by-reference results back into the caller's variables.
 */
#include "business/transfer_editor/register_transfer_editor.h"

#include "business/transfer_editor/own_accounts.h"
#include "business/transfer_editor/transfer_editor.h"
#include "xbase/args.h"
#include "xbase/routines.h"

namespace biz::transfer {
namespace {

using xb::Args;
using xb::arg;
using xb::Value;

// A non-array gives no lines; each item becomes its text through str_or.
std::vector<std::string> lines_of(const Value& v) {
  std::vector<std::string> out;
  if (!v.is_array()) return out;
  for (const Value& x : v.items()) out.push_back(x.str_or());
  return out;
}

// The edited lines written back into the caller's array (its length kept).
void write_back(const Value& target, const std::vector<std::string>& lines) {
  // Only existing items are replaced: a 6-item array given 4 lines keeps items 5 and 6, and a
  // non-array is left alone.
  if (!target.is_array()) return;
  xb::Value shared = target;
  for (size_t i = 0; i < shared.items().size() && i < lines.size(); ++i) shared.items()[i] = Value(lines[i]);
}

// Reads seven consecutive arguments from `first`: four line arrays, the amount (0 when it is not a
// number), the title lines and the date.
Lines lines_from(Args a, size_t first) {
  Lines l;
  l.payer_name = lines_of(arg(a, first));
  l.payer_bank = lines_of(arg(a, first + 1));
  l.recipient_name = lines_of(arg(a, first + 2));
  l.recipient_bank = lines_of(arg(a, first + 3));
  l.amount = arg(a, first + 4).num_or(0);
  l.title = lines_of(arg(a, first + 5));
  l.date = arg(a, first + 6);
  return l;
}

}  // namespace

void register_transfer_editor() {
  using xb::routines::define;
  define("ARRTOPRZ", [](Args a) {
    SplitData s;
    s.vat = arg(a, 8);
    s.nip = xb::str_arg(a, 9);
    s.invoice = xb::str_arg(a, 10);
    s.tax_id = xb::str_arg(a, 11);
    s.period = xb::str_arg(a, 12);
    s.form = xb::str_arg(a, 13);
    s.message = xb::str_arg(a, 14);
    s.flag = arg(a, 15);
    // Arguments 0-6 are the lines and 8-15 the split data; argument 7 is passed through unchanged.
    return ARRTOPRZ(lines_from(a, 0), arg(a, 7), s);
  });
  define("ALLOWKAMOD", [](Args a) {
    std::string message;
    const bool allowed = ALLOWKAMOD(xb::str_arg(a, 0), &message);
    // The by-reference message is written only on refusal; when access is allowed it is left as it
    // was.
    if (!allowed) xb::set_ref(a, 1, Value(message));
    return Value(allowed);
  });
  // PPMODIFY (own bank, payer name, payer bank, recipient name, recipient
  // bank, amount, title, date, choose, ask, six, words, picture, @record,
  // split allowed, @bank message).
  define("PPMODIFY", [](Args a) {
    EditorCall c;
    c.own_bank = arg(a, 0);
    c.lines = lines_from(a, 1);
    c.choose = xb::bool_arg(a, 8, true);
    c.ask = xb::bool_arg(a, 9, false);
    c.six = xb::bool_arg(a, 10, true);
    c.words = xb::bool_arg(a, 11, true);
    c.picture = xb::str_arg(a, 12, "999999999.99");
    c.record = arg(a, 13);
    c.split_allowed = xb::bool_arg(a, 14, false);
    // Everything below is written back whether or not the dialog was confirmed; the amount (5) and
    // the date (7) are not written back.
    const bool confirmed = PPMODIFY(c);
    write_back(arg(a, 1), c.lines.payer_name);
    write_back(arg(a, 2), c.lines.payer_bank);
    write_back(arg(a, 3), c.lines.recipient_name);
    write_back(arg(a, 4), c.lines.recipient_bank);
    write_back(arg(a, 6), c.lines.title);
    xb::set_ref(a, 13, c.record);
    xb::set_ref(a, 15, Value(c.bank_message));
    return Value(confirmed);
  });
}

}  // namespace biz::transfer
