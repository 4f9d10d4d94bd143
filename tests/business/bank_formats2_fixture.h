// The transfers every writer of the second group is run over (the same as
// tests/business/golden/formats2/fixture.py): one payer account, Polish
// letters, quotes, ";", "|", ",", "&", "<" and a CR LF in names and titles,
// a title line beginning ":20:", a split payment, a tax transfer, the
// amounts 0.29, 1.15 and 4.35 and a 140-character address.
#pragma once

#include <string>

#include "business/bank/transfer.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/value.h"

namespace biz::bank::testing {

// The split transfer's recipient address, longer than one line of any field the writers cut
// addresses into, so every writer has to cut or wrap it.
inline constexpr const char* kLongAddress =
    "Aleja Bardzo Długiej Nazwy Ulicy Która Się Nie Mieści W Jednym Wierszu Formularza "
    "Przelewu 123 m. 45 00-950 Warszawa Śródmieście Północne PL";

// The recipient's side and amounts of one transfer; fixture_transfer fills the payer's side with
// the same values for every transfer.
struct FixtureTransfer {
  const char* bank;
  const char* name;
  const char* address;
  const char* account;
  double amount;
  const char* title;
  const char* reference;
  double foreign_amount;
  const char* currency;
  const char* foreign_code;
};

// Builds an array of kTransferSize elements; the split-payment elements it does not put keep the
// array's default until a caller sets them.
inline xb::Value fixture_transfer(const FixtureTransfer& f) {
  xb::Value t = xb::Value::array_of_size(kTransferSize);
  // Elements are numbered from 1, as the k constants are, so slot n - 1 receives element n.
  const auto put = [&](int n, xb::Value v) { t.items()[size_t(n - 1)] = std::move(v); };
  put(kPayerBank, xb::Value(xb::pl("Bank Płatniczy S.A.")));
  put(kPayerName, xb::Value(xb::pl("Firma \"Żółć\"; Sp. z o.o. | Oddział, Gdańsk")));
  put(kPayerAddress, xb::Value(xb::pl("ul. Długa 5 80-001 Gdańsk")));
  put(kPayerAccount, xb::Value("12 1020 1026 0000 0402 0000 0001"));
  put(kRecipientBank, xb::Value(xb::pl(f.bank)));
  put(kRecipientName, xb::Value(xb::pl(f.name)));
  put(kRecipientAddress, xb::Value(xb::pl(f.address)));
  put(kRecipientAccount, xb::Value(f.account));
  // Amounts and foreign amounts are numbers of width 12 with 2 decimals.
  put(kAmount, xb::Value::num(f.amount, 12, 2));
  put(kTitle, xb::Value(xb::pl(f.title)));
  put(kDate, xb::Value(xb::date_from_dtos("20260305")));
  put(kReference, xb::Value(f.reference));
  // A plain transfer: split flag false and kind 0, which the split and tax transfers below
  // overwrite.
  put(kSplitFlag, xb::Value(false));
  put(kForeignAmount, xb::Value::num(f.foreign_amount, 12, 2));
  put(kCurrency, xb::Value(f.currency));
  put(kForeignCode, xb::Value(f.foreign_code));
  put(kBankMessage, xb::Value(""));
  put(kKind, xb::Value::num(0, 2, 0));
  return t;
}

// The three transfers in their order.
inline xb::Value fixture_transfers() {
  xb::Value first = fixture_transfer({"ING Bank Śląski S.A. O/Katowice",
                                      "Jan \"Kowalski\" & Syn; Spółka | Cywilna, Kraków",
                                      "ul. Łąkowa-Polna 7 m. 2 30-001 Kraków", "34 1050 1012 1000 0023 4567 8901", 0.29,
                                      "Faktura 1/2026\r\n:20:FORGED, zapłata|za towar; <b>&'x'", "R1", 12.5, "EUR",
                                      "SHA"});
  // FixtureTransfer has no split-payment fields, so VAT, invoice, NIP, flag and kind 53 are set
  // after it is built.
  xb::Value split = fixture_transfer({"PKO BP", "Zofia Źrebięta", kLongAddress, "10201026-0000-0402-00000001", 1.15,
                                      "Czynsz marzec 2026", "R2", 1.15, "USD", "OUR"});
  split.items()[kSplitVat - 1] = xb::Value::num(0.21, 10, 2);
  split.items()[kSplitInvoice - 1] = xb::Value("FV/1/2026");
  split.items()[kSplitNip - 1] = xb::Value("5260250274");
  split.items()[kSplitFlag - 1] = xb::Value(true);
  split.items()[kKind - 1] = xb::Value::num(53, 2, 0);
  // The tax transfer has an empty recipient address and kind 71, and carries its data in the bank
  // message instead of split fields.
  xb::Value tax = fixture_transfer({"NBP O/O Warszawa", "Urząd Skarbowy Warszawa-Śródmieście", "",
                                    "63 1010 1010 0165 3922 2300 0000", 4.35, "Podatek VAT za marzec", "R3", 4.35, "PLN",
                                    "BEN"});
  tax.items()[kSplitFlag - 1] = xb::Value(true);
  tax.items()[kBankMessage - 1] = xb::Value("/TI/N5260250274/OKR/26M03/SFP/VAT-7/TXT/PODATEK");
  tax.items()[kKind - 1] = xb::Value::num(71, 2, 0);
  // Order matters: tests take items()[0], [1] and [2] by position, and one_recipient repeats [1].
  return xb::Value::array({first, split, tax});
}

}  // namespace biz::bank::testing
