/*
 * Tests of the bank-transfer routines on records built here. transfer() fills an array of
 * kTransferSize elements from two parties. The tests feed such records to the text-form printer,
 * checked line by line against a golden file for each printer width. They also cover the grosze
 * rounding, the readers of short records, PREPSERIAL (which puts a summary record first) and the
 * split-payment and tax message builders. The form test changes the global date settings and puts
 * back a default Settings at its end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "business/bank/bank_dictionary.h"
#include "business/bank/export.h"
#include "business/bank/messages.h"
#include "business/bank/standards.h"
#include "business/bank/text_form.h"
#include "business/bank/transfer.h"
#include "common/temp_dir.h"
#include "platform/paths.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/settings.h"

namespace biz::bank {
namespace {

using xb::pl;
using xb::Value;

// Lines of 30 characters joined, as the transfer editor gives names,
// addresses and banks (a longer line is taken whole).
std::string lines30(std::vector<const char*> lines) {
  // Padding counts the bytes pl returns: an empty line becomes 30 spaces, and four lines give 120
  // bytes.
  std::string out;
  for (const char* l : lines) {
    std::string s = pl(l);
    if (s.size() < 30) s.resize(30, ' ');
    out += s;
  }
  return out;
}

struct Party {
  std::vector<const char*> bank, name, address;
  const char* account;
};

// The k* element numbers are 1-based, hence n - 1 in set; elements left unset keep what
// array_of_size gave them.
Value transfer(const Party& payer, const Party& recipient, Value amount, const char* title, Value date) {
  Value t = Value::array_of_size(kTransferSize);
  const auto set = [&](int n, Value v) { t.items()[size_t(n) - 1] = std::move(v); };
  set(kPayerBank, Value(lines30(payer.bank)));
  set(kPayerName, Value(lines30(payer.name)));
  set(kPayerAddress, Value(lines30(payer.address)));
  set(kPayerAccount, Value(pl(payer.account)));
  set(kRecipientBank, Value(lines30(recipient.bank)));
  set(kRecipientName, Value(lines30(recipient.name)));
  set(kRecipientAddress, Value(lines30(recipient.address)));
  set(kRecipientAccount, Value(pl(recipient.account)));
  set(kAmount, amount);
  set(kTitle, Value(pl(title)));
  set(kDate, date);
  return t;
}

// The payer is shared by all three transfers.
const Party kFirm{{"Bank Przykładowy S.A. I", "Oddział w Łodzi"},
                  {"Przedsiębiorstwo Handlowe ŁAN", "Sp. z o.o.", "", ""},
                  {"ul. Żółkiewskiego 5/7 90-001", "Łódź"},
                  "61 1090 1014 0000 0712 1981 2874"};

// The three records cover a title far longer than a form line, a whole amount (21) and an amount
// of 0.50 with a nil date. The third also has empty bank and address lines, and a recipient name
// of over 30 characters given in three entries.
std::vector<Value> three_transfers() {
  return {
      transfer(kFirm,
               {{"PKO BP S.A.", ""}, {"Jan Kowalski", "", "", ""}, {"ul. Polna 1, 00-950 Warszawa", ""},
                "12 1020 1026 0000 0402 0123 4567"},
               Value::num(1234.56, 10, 2),
               "Zapłata za fakturę VAT nr FV/1234/12/2026 z dnia 01.12.2026 za dostawę materiałów biurowych, "
               "papieru kserograficznego, tonerów oraz naprawę drukarek w oddziałach w Łodzi i Zgierzu, według "
               "umowy 7/2026",
               Value(xb::make_date(2026, 12, 16))),
      transfer(kFirm,
               {{"NBP O/O Łódź", ""}, {"Urząd Skarbowy Łódź-Bałuty", "", "", ""},
                {"ul. Świętej Teresy 105", "91-222 Łódź"}, "35 1010 1371 0000 0000 0000 0000"},
               Value::num(21, 10, 2), "Podatek VAT za listopad 2026", Value(xb::make_date(2026, 12, 20))),
      transfer(kFirm,
               {{"", ""}, {"Gminna Spółdzielnia \"Samopomoc Chłopska\" w Żółkiewce-Osadzie", "", ""}, {"", ""},
                "87 1240 1000 1111 0000 1234 5678"},
               Value::num(0.5, 10, 2), "Zwrot kaucji", Value()),
  };
}

// A missing golden file gives an empty vector, so the size assertion fails rather than the loop.
// Lines go through pl to compare in the printer's encoding.
std::vector<std::string> golden(int width) {
  std::ifstream in(std::string(ZV_SOURCE_DIR) + "/tests/business/golden/transfer_form_" + std::to_string(width) +
                   ".txt");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(pl(l));
  return lines;
}

// The copies of three transfers, at each printer width, against the forms
// drawn by hand in tests/business/golden.
TEST(TransferTextForm, ThreeTransfersAtThreeWidths) {
  xb::settings().date_format = "dd.mm.yy";
  xb::settings().century = true;
  TextFormOptions o;
  o.picture = "9999999999.99";
  o.comma = true;
  // Each transfer prints in 4, 2 or 1 blocks at widths 80, 136 and 260. The blocks of all three
  // transfers are joined in order before the comparison.
  for (const auto& [width, blocks] : {std::pair{80, 4}, std::pair{136, 2}, std::pair{260, 1}}) {
    std::vector<std::string> printed;
    for (const Value& t : three_transfers()) {
      const auto b = text_form_blocks(t, o, width);
      EXPECT_EQ(int(b.size()), blocks);
      for (const auto& block : b) printed.insert(printed.end(), block.begin(), block.end());
    }
    const std::vector<std::string> expected = golden(width);
    ASSERT_EQ(printed.size(), expected.size()) << width;
    for (size_t i = 0; i < printed.size(); ++i) EXPECT_EQ(printed[i], expected[i]) << width << " line " << i + 1;
  }
  xb::settings() = xb::Settings();
}

TEST(TransferTextForm, WithoutWordsAndAddressesAndForAShortRecord) {
  TextFormOptions o;
  o.words = false;
  o.second = false;
  // The expected 27 lines are the full copy's 31 less two for each option turned off; the copy
  // letter shows as "[C]" in its second line.
  const auto copy = text_form_copy(three_transfers()[1], 'C', o);
  EXPECT_EQ(copy.size(), 31u - 2 - 2);
  EXPECT_NE(copy[1].find("[C]"), std::string::npos);
  // A record of 4 elements prints with empty fields and no amount words.
  const auto short_copy = text_form_copy(Value::array({Value("Bank"), Value("Firma"), Value(""), Value("1")}), 'A', {});
  ASSERT_EQ(short_copy.size(), 31u);
  EXPECT_EQ(short_copy[18], "  " + pl("│Słownie złotych:") + std::string(45, ' ') + pl("│"));
  // One copy fits below 130 columns, two from 130 through 259 and four from 260.
  EXPECT_EQ(copies_across(129), 1);
  EXPECT_EQ(copies_across(130), 2);
  EXPECT_EQ(copies_across(259), 2);
  EXPECT_EQ(copies_across(260), 4);
}

TEST(TransferRecord, GroszeAreRoundedNeverCut) {
  const std::vector<std::pair<double, long long>> cases = {
      {0.29, 29}, {1.15, 115}, {4.35, 435}, {0.005, 1}, {1234.56, 123456}, {-0.29, -29}, {0, 0}, {1e300, 0}};
  for (const auto& [amount, g] : cases) EXPECT_EQ(grosze(amount), g) << amount;
}

TEST(TransferRecord, ShortRecordsReadAsEmptyPastTheirEnd) {
  const Value rec = Value::array({Value("a"), Value(3L)});
  EXPECT_EQ(text_element(rec, 1), "a");
  EXPECT_EQ(text_element(rec, 2), "");
  EXPECT_EQ(number_element(rec, 2), 3);
  EXPECT_TRUE(element(rec, 26).is_nil());
  EXPECT_TRUE(element(Value("x"), 1).is_nil());
  // Spaces are dropped and the first six digits kept; five digits give an empty string.
  EXPECT_EQ(bank_number("10 90 10 14"), "109010");
  EXPECT_EQ(bank_number("10901"), "");
}

TEST(CollectiveTransfer, TheSummaryStandsFirst) {
  // The one-element record still counts among the 3 transfers but adds nothing to the sum 1234.56
  // + 21 = 1255.56. The account line starts with the first recipient's digits.
  Value run = Value::array({three_transfers()[0], three_transfers()[1], Value::array({Value("krótki")})});
  PREPSERIAL(run);
  ASSERT_EQ(run.items().size(), 4u);
  const Value& s = run.items()[0];
  ASSERT_EQ(s.items().size(), 26u);
  EXPECT_EQ(number_element(s, kAmount), 1255.56);
  EXPECT_EQ(text_element(s, kRecipientName), pl("Liczba przelewów:    3"));
  EXPECT_EQ(text_element(s, kRecipientAccount), pl("12 1020     Według listy w załączniku"));
  EXPECT_EQ(text_element(s, kTitle), "");
  EXPECT_EQ(text_element(s, kRecipientAddress), "");
  EXPECT_EQ(text_element(s, kPayerName), text_element(run.items()[1], kPayerName));
  Value empty = Value::array();
  PREPSERIAL(empty);
  EXPECT_TRUE(empty.items().empty());
}

TEST(BankMessages, SplitPaymentAndTaxMessages) {
  std::string message;
  // The 36-character invoice keeps 35 characters; its last one, "E", goes in front of the trimmed
  // text. The NIP is trimmed too, and the lines split after 53 characters.
  const auto lines = FRMMPP(Value::num(230, 10, 2), " 725-000-11-22 ",
                            "FV/2026/12/000123/ODDZIAL-LODZ/ABCDE", "  Faktura  ", &message);
  EXPECT_EQ(message, "/VAT/230.00/IDC/725-000-11-22/INV/FV/2026/12/000123/ODDZIAL-LODZ/ABCD/TXT/EFaktura");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], message.substr(0, 53));
  EXPECT_EQ(lines[1], message.substr(53));
  // An invoice of 40 characters puts its last 5 in front of the text.
  FRMMPP(Value::num(1, 10, 2), "1", std::string(35, 'F') + "12345", "opis", &message);
  EXPECT_EQ(message, "/VAT/1.00/IDC/1/INV/" + std::string(35, 'F') + "/TXT/12345opis");
  // Values are put in as they are: a "%t" in a NIP is no place holder.
  FRMMPP(Value::num(1, 10, 2), "%t\r\n", "F", "x", &message);
  EXPECT_EQ(message, "/VAT/1.00/IDC/%t/INV/F/TXT/x");
  // Kind 3 keeps 14 characters of the tax id and 6 of the form symbol and trims the text. Kind 1
  // gives nothing for an amount given as text, and kind 2 gives nothing here.
  EXPECT_EQ(FRMMSGMPP(3, Value(), "", "", "1234567890123456", "26M12XX", "VAT-7KX", " tekst "),
            "/TI/12345678901234/OKR/26M12XX/SFP/VAT-7K/TXT/tekst");
  EXPECT_EQ(FRMMSGMPP(1, Value("12"), "1", "F", "", "", "", "x"), "");
  EXPECT_EQ(FRMMSGMPP(1, Value::num(12, 10, 2), "1", "F", "", "", "", "x"), "/VAT/12.00/IDC/1/INV/F/TXT/x");
  EXPECT_EQ(FRMMSGMPP(2, Value::num(12, 10, 2), "1", "F", "", "", "", "x"), "");
  // Words are wrapped to width 6, and each line is padded to it up to the 3 lines asked for.
  EXPECT_EQ(LONG2SHORT("ala ma kota", 6, 3), (std::vector<std::string>{"ala ma", "kota  ", "      "}));
}

}  // namespace
}  // namespace biz::bank
