// One run of transfers that every bank-format writer is tested on: Polish
// letters, double quotes, ";", "|", "," and CR LF in names and titles (one
// title carries a forged Elixir line, one name a forged tag), a split
// payment, a tax transfer, a message the user typed, the amounts 0.29, 1.15
// and 4.35, and a 140-character address.  Accounts come in the NRB form or
// in the older dash-separated form; `with_amount` adds a transfer whose
// amount a format cannot hold.  All texts are CP852, as the driver hands
// them: trimmed, runs of blanks reduced to one.
#pragma once

#include <ctime>
#include <string>

#include "business/bank/transfer.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/value.h"

namespace biz::bank::testing {

enum class AccountForm { kNrb, kDash };

// The moment the export tests run at: 16 December 2026, 12:30:00 local
// time (OTWZBEL proposes the name "L1612300").
inline std::time_t fixture_moment() {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 16;
  tm.tm_hour = 12;
  tm.tm_min = 30;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// The bank numbers (first 6 characters of the payer account) of each form.
inline const char* fixture_bank(AccountForm form) { return form == AccountForm::kNrb ? "121090" : "109010"; }

struct FixtureTransfer {
  const char* name;
  const char* address;
  const char* nrb;
  const char* dash;
  const char* bank;
  double amount;
  const char* title;
};

inline xb::Value fixture_transfer(const FixtureTransfer& f, AccountForm form) {
  using xb::pl;
  using xb::Value;
  Value t = Value::array_of_size(kTransferSize);
  auto set = [&](int n, Value v) { t.items()[size_t(n) - 1] = std::move(v); };
  set(kPayerBank, Value(pl("Bank Polski SA O/Kraków")));
  set(kPayerName, Value(pl("Zakład \"Mała Łódź\" Sp. z o.o.; Dział|Płac, Kraków")));
  set(kPayerAddress, Value(pl("ul. Wielicka 10 30-552 Kraków")));
  set(kPayerAccount, Value(form == AccountForm::kNrb ? "12 1090 1014 0000 0712 1981 2874" : "10901014-00000712-1981287-4"));
  set(kRecipientBank, Value(pl(f.bank)));
  set(kRecipientName, Value(pl(f.name)));
  set(kRecipientAddress, Value(pl(f.address)));
  set(kRecipientAccount, Value(form == AccountForm::kNrb ? f.nrb : f.dash));
  set(kAmount, Value::num(f.amount, 12, 2));
  set(kTitle, Value(pl(f.title)));
  set(kDate, Value(xb::make_date(2026, 12, 16)));
  set(kReference, Value(""));
  set(kSplitVat, Value::num(0, 12, 2));
  set(kSplitInvoice, Value(""));
  set(kSplitNip, Value(""));
  set(kSplitFlag, Value(false));
  set(kForeignAmount, Value::num(0, 12, 2));
  set(kCurrency, Value(""));
  set(kForeignCode, Value(""));
  set(kProposedVat, Value::num(0, 12, 2));
  set(kTaxPayerId, Value(""));
  set(kTaxPeriod, Value(""));
  set(kTaxForm, Value(""));
  set(kBankMessage, Value(""));
  set(kKind, Value(53L));
  set(kCallerData, Value());
  return t;
}

// The 140-character address of the fifth transfer.
inline const char* fixture_long_address() {
  return "ul. Generała Józefa Bema 140 lok. 12 klatka schodowa B piętro trzecie domofon 12 "
         "wejście od podwórza 00-001 Warszawa Śródmieście Polska (PL)";
}

inline xb::Value fixture_run(AccountForm form) {
  using xb::pl;
  using xb::Value;
  const FixtureTransfer rows[] = {
      {"Jan \"Kowal\" Kowalski; Sklep|Żak, s.c.\r\n:20:FAŁSZ", "ul. Ogrodowa 3 m. 4, 00-950 Warszawa",
       "34 1020 1026 0000 0402 0190 5789", "10201026-00000402-0190578-9", "PKO BP SA", 0.29,
       "Faktura 1/2026; \"pilne\" | zapłata,\r\n110,20261216,999"},
      {"Hurtownia Świętokrzyska Sp. z o.o.", "Kielce", "56 1140 2004 0000 3902 7777 0001",
       "11402004-00003902-7777000-1", "mBank SA", 1.15, "Zapłata za fakturę FV/12/2026"},
      {"Urząd Skarbowy Kraków-Podgórze", "", "78 1010 1270 0012 3422 2300 0000", "10101270-00123422-2300000-0",
       "NBP O/O Kraków", 4.35, "VAT-7 za listopad"},
      {"Jan Nowak", "ul. Polna 1 05-800 Pruszków", "90 1240 6247 1111 0010 2345 6789",
       "12406247-11110010-2345678-9", "Bank Pekao SA", 1234.56, "płace za m-c listopad 2026"},
      {"Spółdzielnia Mieszkaniowa", fixture_long_address(), "11 1050 1445 1000 0022 1234 5678",
       "10501445-10000022-1234567-8", "ING Bank Śląski", 100, "zapłaty za czynsz grudzień"},
  };
  Value run = Value::array();
  for (const FixtureTransfer& f : rows) run.items().push_back(fixture_transfer(f, form));
  auto& split = run.items()[1].items();
  split[kSplitFlag - 1] = Value(true);
  split[kSplitVat - 1] = Value::num(0.21, 12, 2);
  split[kSplitNip - 1] = Value("5260001246");
  split[kSplitInvoice - 1] = Value("FV/12/2026");
  split[kBankMessage - 1] = Value(pl("/VAT/0.21/IDC/5260001246/INV/FV/12/2026/TXT/Zapłata za fakturę FV/12/20"));
  auto& tax = run.items()[2].items();
  tax[kSplitFlag - 1] = Value(true);
  tax[kKind - 1] = Value(71L);
  tax[kTaxPayerId - 1] = Value("N5260001246");
  tax[kTaxPeriod - 1] = Value("26M11");
  tax[kTaxForm - 1] = Value("VAT-7");
  tax[kBankMessage - 1] = Value("/TI/N5260001246/OKR/26M11/SFP/VAT-7/TXT/VAT-7 za listopad");
  auto& typed = run.items()[3].items();
  typed[kSplitFlag - 1] = Value(true);
  typed[kBankMessage - 1] = Value("Numer klienta 77");
  return run;
}

// The run with one more transfer of `amount` zloty at its end.
inline xb::Value with_amount(xb::Value run, double amount) {
  xb::Value t = run.items().front().deep_copy();
  t.items()[kAmount - 1] = xb::Value::num(amount, 20, 2);
  t.items()[kSplitFlag - 1] = xb::Value(false);
  run.items().push_back(std::move(t));
  return run;
}

}  // namespace biz::bank::testing
