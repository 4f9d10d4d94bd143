/*
 * Turns the transfer editor's lines and split data into the transfer record and back again.
 * prepare reads an incoming record into a Start, with blank text fields sized from the documents
 * catalogue where it has widths, and sets the split flag. The editor then edits Lines and
 * SplitData. rebuild calls ARRTOPRZ on the edited values and copies back the elements ARRTOPRZ
 * leaves out, taking them from the Start. All record elements are set by the 1-based numbers from
 * bank::.
 */
#include "business/transfer_editor/transfer_record.h"

#include "business/account/account_text.h"
#include "business/bank/messages.h"
#include "business/bank/transfer.h"
#include "frame/amounts.h"
#include "tables/catalogue.h"
#include "xbase/memvar.h"
#include "xbase/strfun.h"

namespace biz::transfer {
namespace {

using bank::element;
using xb::Value;

constexpr int kDocuments = 65;  // the settlement documents: ORYGINAL and NIP
constexpr size_t kLine = 30;

// The lines `from` to `to` (1-based) of `v`, each made 30 characters, joined.
std::string joined(const std::vector<std::string>& v, size_t from, size_t to) {
  std::string out;
  // Numbers past the end of `v` give blank lines, so joined(payer_name, 5, 6) is always two
  // 30-character lines, 60 characters in all.
  for (size_t i = from; i <= to; ++i) out += xb::padr(i <= v.size() ? v[i - 1] : std::string(), kLine);
  return out;
}

std::string title_text(const std::vector<std::string>& title) {
  std::string out;
  // Each of the eight lines is trimmed and followed by one space, so missing or blank lines still
  // add a space: "A", "B" and six empty lines give "A B " plus six spaces, 10 characters.
  for (size_t i = 0; i < 8; ++i) out += std::string(xb::alltrim(i < title.size() ? title[i] : std::string())) + " ";
  return out;
}

// A number counts as filled only when it is non-zero; any other value is judged by ISNECHAR.
bool filled(const Value& v) { return v.is_num() ? v.num() != 0 : ISNECHAR(v); }

std::string text_of(const Value& v) { return v.is_str() ? v.str() : std::string(); }

}  // namespace

int catalogue_width(int table, std::string_view field, int fallback) {
  const std::optional<tables::TableDesc> d = tables::ZEVAFILE(table);
  if (!d) return fallback;
  // The first field with this name and a positive integer width wins; a missing descriptor, a
  // missing field or a non-integer width all give `fallback`.
  for (const tables::FieldReq& f : d->fields)
    if (f.name == field && std::holds_alternative<int>(f.width) && std::get<int>(f.width) > 0)
      return std::get<int>(f.width);
  return fallback;
}

Value ARRTOPRZ(const Lines& l, const Value& reference, const SplitData& s) {
  Value rec = Value::array_of_size(bank::kTransferSize);
  auto set = [&rec](int n, Value v) { rec.items()[size_t(n) - 1] = std::move(v); };
  set(bank::kPayerBank, Value(joined(l.payer_bank, 1, 2)));
  set(bank::kPayerName, Value(joined(l.payer_name, 1, 4)));
  set(bank::kPayerAddress, Value(joined(l.payer_name, 5, 6)));
  set(bank::kPayerAccount, Value(joined(l.payer_bank, 3, 4)));
  set(bank::kRecipientBank, Value(joined(l.recipient_bank, 1, 2)));
  set(bank::kRecipientName, Value(joined(l.recipient_name, 1, 4)));
  set(bank::kRecipientAddress, Value(joined(l.recipient_name, 5, 6)));
  set(bank::kRecipientAccount, Value(joined(l.recipient_bank, 3, 4)));
  set(bank::kAmount, Value(l.amount));
  const std::string title = title_text(l.title);
  set(bank::kTitle, Value(title));
  set(bank::kDate, l.date);
  set(bank::kReference, reference);
  set(bank::kSplitVat, s.vat);
  set(bank::kSplitInvoice, Value(s.invoice));
  set(bank::kSplitNip, Value(s.nip));
  set(bank::kTaxPayerId, Value(s.tax_id));
  set(bank::kTaxPeriod, Value(s.period));
  set(bank::kTaxForm, Value(s.form));
  // A flag that is not a logical counts as off; with the flag off the record goes back with no
  // bank message element set.
  const bool split = s.flag.is_bool() && s.flag.bool_or(false);
  set(bank::kSplitFlag, Value(split));
  if (!split) return rec;
  // The order of choice is the typed message, then a tax form symbol, then the split-payment
  // message. Only in the last case is the split flag worked out again from the VAT amount, NIP and
  // invoice.
  if (ISNECHAR(Value(s.message))) {
    set(bank::kBankMessage, Value(std::string(xb::alltrim(s.message))));
  } else if (ISNECHAR(Value(s.form))) {
    set(bank::kBankMessage, Value(bank::FRMMSGMPP(3, s.vat, s.nip, s.invoice, s.tax_id, s.period, s.form, title)));
  } else {
    set(bank::kBankMessage, Value(bank::FRMMSGMPP(1, s.vat, s.nip, s.invoice, "", "", "", title)));
    set(bank::kSplitFlag, Value(filled(s.vat) && filled(Value(s.nip)) && filled(Value(s.invoice))));
  }
  return rec;
}

bool initial_split_flag(const Value& proposed_vat) {
  const Value* global = xb::memvar::find("MOBPRZMPP");
  const double setting = global != nullptr && global->is_num() ? global->num() : 0;
  if (setting == 1) return false;
  if (setting == 2) return true;
  return proposed_vat.is_num() && proposed_vat.num() != 0;
}

Start prepare(const Value& record) {
  Start st;
  SplitData& s = st.split;
  s.invoice = text_of(element(record, bank::kSplitInvoice));
  // An empty invoice becomes blanks in the catalogue width of ORYGINAL, or 40 blanks when the
  // catalogue does not give it.
  if (s.invoice.empty()) s.invoice = std::string(size_t(catalogue_width(kDocuments, "ORYGINAL", 40)), ' ');
  st.proposed_vat = element(record, bank::kProposedVat);
  const Value vat13 = element(record, bank::kSplitVat);
  // A non-zero proposed VAT wins and is rounded to 2 decimals. Otherwise the record's split VAT is
  // kept when it is a number, else 0.0 is used.
  if (st.proposed_vat.is_num() && st.proposed_vat.num() != 0)
    s.vat = frame::XROUND(st.proposed_vat.num(), 2);
  else
    s.vat = vat13.is_num() ? vat13 : Value(0.0);
  s.nip = xb::padr(text_of(element(record, bank::kSplitNip)), catalogue_width(kDocuments, "NIP", 14));
  // The reference is taken only from a record that has exactly kTransferSize elements; otherwise
  // it stays NIL.
  if (record.is_array() && record.items().size() == size_t(bank::kTransferSize))
    st.reference = element(record, bank::kReference);
  st.foreign_code = element(record, bank::kForeignCode);
  st.caller_data = element(record, bank::kCallerData);
  const Value foreign = element(record, bank::kForeignAmount);
  const Value currency = element(record, bank::kCurrency);
  // The foreign amount and the currency are kept only together, as a number and a text; if either
  // is of the wrong type, both stay empty.
  if (foreign.is_num() && currency.is_str()) {
    st.foreign_amount = foreign;
    st.currency = currency.str();
  }
  // The tax fields and the message start as blanks in fixed widths of 14, 7, 6 and 60.
  s.tax_id = std::string(14, ' ');
  s.period = std::string(7, ' ');
  s.form = std::string(6, ' ');
  s.message = std::string(60, ' ');
  s.flag = Value(initial_split_flag(st.proposed_vat));
  return st;
}

Value rebuild(const Lines& l, const Start& st, const SplitData& s, Kind kind, bool currency_offered) {
  Value rec = ARRTOPRZ(l, st.reference, s);
  auto set = [&rec](int n, Value v) { rec.items()[size_t(n) - 1] = std::move(v); };
  set(bank::kForeignAmount, currency_offered ? st.foreign_amount : Value());
  set(bank::kCurrency, currency_offered ? Value(st.currency) : Value());
  set(bank::kForeignCode, st.foreign_code);
  set(bank::kProposedVat, st.proposed_vat);
  set(bank::kCallerData, st.caller_data);
  set(bank::kKind, Value(kind == kTaxTransfer ? 71 : 53));
  return rec;
}

}  // namespace biz::transfer
