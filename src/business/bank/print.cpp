/*
 * Prints transfer orders through the report layer and sets the print variables a fill-in form
 * reads. PRZZAPIS sorts a copy of the list with print_order and puts print and preview blocks into
 * private variables. It then opens the destination menu, adding an export action when ISCONVER
 * accepts the list. print_transfers prints each transfer, or in mode 1 each run's summary followed
 * by PRZDRUKZAL's attachment list. Before each form, set_form_variables fills the variables, and
 * then either a text form or the fill-in form's header lines are printed, both through print_lines
 * and NPRINTNEW.
 */
#include "business/bank/print.h"

#include <algorithm>
#include <memory>

#include "business/bank/bank_dictionary.h"
#include "business/bank/export.h"
#include "business/bank/messages.h"
#include "business/bank/transfer.h"
#include "business/words/amount_words.h"
#include "reports/call_print.h"
#include "reports/forms.h"
#include "reports/nprint.h"
#include "reports/printer.h"
#include "reports/wydruk.h"
#include "session/data_set.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/strfun.h"

namespace biz::bank {

namespace {

using xb::Value;

// Prints `lines` as a report named `name` without the standard page header.
void print_lines(const std::string& name, const std::vector<std::string>& lines,
                 const std::vector<std::string>& page_headers = {}) {
  Value items = Value::array();
  for (const std::string& l : lines) items.items().emplace_back(l);
  // The block runs once per line. Only on the first call (COUNT() == 1) does it set the name, head
  // 0 and the page headers, before adding the line.
  rpt::NPrintPtr p = rpt::NPRINTNEW(xb::make_block([name, page_headers](xb::Args a) {
    auto o = std::dynamic_pointer_cast<rpt::NPrint>(a[0].object());
    // Answers NIL without adding anything when argument 0 is not an NPrint or no line is passed.
    if (!o || a.size() < 2) return Value();
    if (o->COUNT() == 1) {
      o->set_name(name);
      o->set_head(0);
      for (const std::string& h : page_headers) o->ADDPHEADER(Value(h));
    }
    o->ADDLINE(a[1]);
    return Value();
  }));
  p->AREXECUTE(items);
}

// The text form of one transfer; KWITEK holds its blocks with their width texts.
void print_text_form(const Value& t, const PrintRequest& r) {
  const int widest = rpt::PRNWIDMAX();
  const auto blocks = text_form_blocks(t, r.form, widest);
  // The width text is sized for as many copies across as fit the widest printer line. Each KWITEK
  // block ends its lines with CR LF, and the same lines also go to the report.
  const std::string width_text = rpt::PRNWIDTH(copies_across(widest) * kCopyWidth);
  Value kwitek = Value::array();
  std::vector<std::string> lines;
  for (const auto& block : blocks) {
    std::string text = width_text;
    for (const std::string& l : block) text += l + "\r\n";
    kwitek.items().emplace_back(text);
    lines.insert(lines.end(), block.begin(), block.end());
  }
  xb::memvar::assign("KWITEK", kwitek);
  print_lines("Przelew", lines);
}

// A negative width right-aligns through padl and a positive one left-aligns. Longer text is cut
// from the right, so cell("12345", -3) gives "123".
std::string cell(std::string s, int width) {
  const size_t w = size_t(std::abs(width));
  if (s.size() > w) s.resize(w);
  return width < 0 ? xb::padl(s, long(w)) : xb::padr(s, long(w));
}

std::string row_of(const std::vector<int>& widths, const std::vector<std::string>& texts) {
  std::string out;
  // Columns are joined by one blank, and a missing text gives a blank cell of its width.
  for (size_t i = 0; i < widths.size(); ++i) out += (i ? " " : "") + cell(i < texts.size() ? texts[i] : "", widths[i]);
  return out;
}

// Sums the widths plus one separator per gap. For example, {-4, 35, 20, 35, -17} gives 111 + 4 =
// 115.
int layout_width(const std::vector<int>& widths) {
  int w = widths.empty() ? 0 : int(widths.size()) - 1;
  for (int x : widths) w += std::abs(x);
  return w;
}

std::vector<std::string> texts_of(const Value& v) {
  std::vector<std::string> out;
  if (v.is_array()) {
    // Non-string items go through transform with an empty picture. A non-array gives no texts, so
    // row_of prints a blank row.
    for (const Value& x : v.items()) out.push_back(x.is_str() ? x.str() : xb::transform(x, ""));
  }
  return out;
}

}  // namespace

NameParts split_name(std::string_view text) {
  NameParts p;
  p.whole = squeezed(text);
  if (p.whole.size() <= 53) {
    p.first = p.whole;
    return p;
  }
  // substr(0, 54) lets a blank in the 54th position count, so a first part of exactly 53
  // characters stays whole and the rest skips that blank.
  const size_t blank = p.whole.substr(0, 54).find_last_of(' ');
  const size_t cut = blank == std::string::npos ? 53 : blank;
  p.first = p.whole.substr(0, cut);
  // Without a blank, the rest starts at 53. Either way the rest holds at most 53 characters, and
  // anything past them is dropped.
  p.rest = p.whole.substr(blank == std::string::npos ? cut : cut + 1, 53);
  return p;
}

void set_form_variables(const Value& t) {
  // Each value is set through make_private, under the PrivateFrame that the caller opens.
  const auto set = [](const char* name, Value v) { xb::memvar::make_private(name) = std::move(v); };
  // Name and address are joined before the split, so a long name pushes the address into NAZWAOCD.
  const NameParts recipient = split_name(text_element(t, kRecipientName) + text_element(t, kRecipientAddress));
  const NameParts payer = split_name(text_element(t, kPayerName) + text_element(t, kPayerAddress));
  const std::string title = text_element(t, kTitle);
  set("NAZWAOFULL", Value(recipient.whole));
  set("NAZWAO", Value(recipient.first));
  set("NAZWAOCD", Value(recipient.rest));
  set("RACHOFULL", Value(""));
  set("RACHO", Value(text_element(t, kRecipientAccount)));
  set("RACHOCD", Value(""));
  set("KWOTA", Value::num(number_element(t, kAmount), 0, 2));
  set("RACHZ", Value(text_element(t, kPayerAccount)));
  set("NAZWAZFULL", Value(payer.whole));
  set("NAZWAZ", Value(payer.first));
  set("NAZWAZCD", Value(payer.rest));
  set("TYTULEMFULL", Value(title));
  set("TYTULEM", Value(title.substr(0, std::min<size_t>(53, title.size()))));
  set("TYTULEMCD", Value(title.size() > 53 ? title.substr(53, 53) : std::string()));
  // A transfer without a date prints today's date.
  const Value date = element(t, kDate);
  set("DATAPRZ", date.is_date() ? date : Value(xb::today()));
  set("KWITEK", Value::array());
  const Value vat = element(t, kSplitVat);
  // The split-payment message replaces the payer continuation and title lines only when the flag
  // is true, the VAT amount is a non-zero number and a NIP is given.
  const bool split = element(t, kSplitFlag).bool_or(false) && vat.is_num() && vat.num() != 0 &&
                     !xb::alltrim(text_element(t, kSplitNip)).empty();
  if (!split) return;
  const auto lines = FRMMPP(vat, text_element(t, kSplitNip), text_element(t, kSplitInvoice),
                            xb::memvar::find("TYTULEM")->str());
  // The message's first three 53-character lines fill the variables. A shorter message leaves the
  // others empty, and a fourth line is dropped.
  const auto line = [&](size_t i) { return i < lines.size() ? lines[i] : std::string(); };
  xb::memvar::assign("NAZWAZCD", Value(line(0)));
  xb::memvar::assign("TYTULEM", Value(line(1)));
  xb::memvar::assign("TYTULEMCD", Value(line(2)));
}

void PRZDRUKZAL(const Value& transfers, const std::string& picture, bool comma, const Value& attach) {
  // Fewer than two items means there is no attachment: item 0 is the summary.
  if (!transfers.is_array() || transfers.items().size() < 2) return;
  // A four-item definition whose third item is a block replaces the default columns. Item 0 gives
  // the widths (10 for a non-number), item 1 the header texts, and item 2 the block that turns a
  // transfer into row texts.
  const bool own = attach.is_array() && attach.items().size() == 4 && attach.items()[2].is_block();
  std::vector<int> widths = {-4, 35, 20, 35, -17};
  std::vector<std::string> headers = {"", row_of(widths, {"Lp", xb::pl("Nazwisko i imię"), "Nr rachunku",
                                                         xb::pl("Tytuł"), "Kwota"})};
  if (own) {
    widths.clear();
    for (const Value& w : attach.items()[0].items()) widths.push_back(int(w.num_or(10)));
    headers = {std::string(size_t(layout_width(widths)), '-'), row_of(widths, texts_of(attach.items()[1]))};
  }
  const int width = layout_width(widths);
  headers.push_back(std::string(size_t(width), '-'));
  std::vector<std::string> page_headers = {cell(xb::pl("Załącznik do przelewu"), 75),
                                           cell(text_element(transfers.items()[1], kRecipientBank), 75)};
  page_headers.insert(page_headers.end(), headers.begin(), headers.end());
  std::vector<std::string> lines;
  double total = 0;
  // Starting at item 1 keeps the summary out of both the rows and the total, and numbers the rows
  // from 1.
  for (size_t i = 1; i < transfers.items().size(); ++i) {
    const Value& t = transfers.items()[i];
    total += number_element(t, kAmount);
    if (own) {
      std::vector<Value> args = {Value(), t};
      // The block gets NIL and the transfer, and must answer an array of texts; anything else
      // prints a blank row.
      lines.push_back(row_of(widths, texts_of(attach.items()[2].block()->call(xb::Args(args.data(), 2)))));
    } else {
      const std::string amount = TRANSFDEC(element(t, kAmount), picture, comma);
      lines.push_back(row_of(widths, {std::to_string(i), text_element(t, kRecipientName).substr(0, 35),
                                      text_element(t, kRecipientAccount).substr(0, 20),
                                      text_element(t, kTitle).substr(0, 35), amount}));
    }
  }
  lines.push_back(std::string(size_t(width), '='));
  // The total is right-aligned in a cell as wide as the picture, and the label gets the width left
  // minus one blank. With width 115 and a 13-character picture, the label cell is 101 characters.
  const int amount_width = int(picture.size());
  lines.push_back(cell("Razem:", width - amount_width - 1) + " " +
                  cell(TRANSFDEC(Value::num(xb::round_half(total, 2), 0, 2), picture, comma), -amount_width));
  print_lines(xb::pl("Załącznik do przelewu"), lines, page_headers);
}

void print_transfers(const Value& transfers, const PrintRequest& r) {
  if (!transfers.is_array() || transfers.items().empty()) return;
  // Opens the private-variable frame for the variables that set_form_variables creates for each
  // transfer.
  xb::memvar::PrivateFrame privates;
  // An empty answer from READFORM selects the text form.
  const std::string form = rpt::READFORM(session::SETDRVRPATH(Value("ZR_FZA")), "{prz*.dbf");
  const auto one = [&](const Value& t) {
    set_form_variables(t);
    if (form.empty()) {
      print_text_form(t, r);
    } else {
      print_lines("Przelew", rpt::GETDEFHEADER(form));
    }
  };
  if (r.mode != 1) {
    for (const Value& t : transfers.items()) one(t);
    return;
  }
  // Each run from print_runs is prepared by PREPSERIAL, and only its first item, the summary, gets
  // a form before the run's attachment list.
  for (Value run : print_runs(transfers)) {
    PREPSERIAL(run);
    one(run.items().front());
    PRZDRUKZAL(run, r.form.picture, r.form.comma, r.attach);
  }
}

Value print_order(const Value& transfers, const Value& order) {
  // Sorting works on the deep copy, never on the caller's list. Lists of fewer than two items come
  // back unsorted.
  Value list = transfers.is_array() ? transfers.deep_copy() : Value::array();
  auto& items = list.items();
  if (items.size() < 2) return list;
  if (order.is_block()) {
    // stable_sort keeps the incoming order among equal transfers. A block answering a non-logical
    // counts as false.
    std::stable_sort(items.begin(), items.end(), [&](const Value& a, const Value& b) {
      std::vector<Value> args = {a, b};
      return order.block()->call(xb::Args(args.data(), 2)).bool_or(false);
    });
  } else {
    const auto key = [](const Value& t) {
      // The texts are joined without a separator, so the key compares payer bank, payer account
      // and recipient bank as one string.
      return text_element(t, kPayerBank) + text_element(t, kPayerAccount) + text_element(t, kRecipientBank);
    };
    std::stable_sort(items.begin(), items.end(), [&](const Value& a, const Value& b) { return key(a) < key(b); });
  }
  return list;
}

bool PRZZAPIS(const Value& transfers, const PrintRequest& r, const Value& order) {
  const Value list = print_order(transfers, order);
  xb::memvar::PrivateFrame privates;
  // The sorted list and the request are captured in the block, so every use of the menu prints the
  // same list.
  const Value print = Value(xb::make_block([list, r](xb::Args) {
    print_transfers(list, r);
    return Value(1L);
  }));
  // CZYM_DRUK and CZYM_PRZEG differ only in CALLPRINT's second argument (false or true). Each
  // passes on its own first argument.
  xb::memvar::make_private("CZYM_DRUK") =
      Value(xb::make_block([print](xb::Args a) { return Value(long(rpt::CALLPRINT(print, false, xb::arg(a, 0)))); }));
  xb::memvar::make_private("CZYM_PRZEG") =
      Value(xb::make_block([print](xb::Args a) { return Value(long(rpt::CALLPRINT(print, true, xb::arg(a, 0)))); }));
  // Shared between the export block, which the menu may run more than once, and this function.
  // Once an export fails, the flag stays false.
  auto exported_ok = std::make_shared<bool>(true);
  Value export_block;
  if (ISCONVER(list)) {
    export_block = Value(xb::make_block([list, r, exported_ok](xb::Args) {
      *exported_ok = PRZEKSPORT(list, r.mode, r.attach) && *exported_ok;
      return Value();
    }));
  }
  // Without an export block the menu gets NIL for both the action and its label.
  rpt::WYDRUK(export_block, export_block.is_nil() ? Value() : Value("Eksport"), "PRZZAPIS");
  return *exported_ok;
}

}  // namespace biz::bank
