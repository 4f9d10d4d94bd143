// The export driver: its runs, the writers it calls and its closing message,
// on a dictionary in a temporary installation, through the headless console.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "business/bank/bank_dictionary.h"
#include "business/bank/export.h"
#include "business/bank/standards.h"
#include "business/bank/transfer.h"
#include "business/register_business.h"
#include "business/bank_install.h"
#include "platform/paths.h"
#include "ui/ui_fixture.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"

namespace biz::bank {
namespace {

using con::K_ENTER;
using con::K_F10;
using xb::pl;
using xb::Value;

Value transfer(const char* payer_bank, const char* payer_account, const char* recipient_bank, int id) {
  Value t = Value::array_of_size(kTransferSize);
  t.items()[kPayerBank - 1] = Value(payer_bank);
  t.items()[kPayerAccount - 1] = Value(payer_account);
  t.items()[kRecipientBank - 1] = Value(recipient_bank);
  t.items()[kRecipientName - 1] = Value("  Odbiorca   nr  " + std::to_string(id) + "  ");
  t.items()[kAmount - 1] = Value::num(id, 10, 2);
  return t;
}

// Two payer accounts (banks 109010 and 105010), three recipient banks,
// in the order the print sorts them.
Value mixed_list() {
  return Value::array({
      transfer("Bank A", "1090 1014 0000 0001", "Bank X", 1),
      transfer("Bank A", "1090 1014 0000 0001", "Bank X", 2),
      transfer("Bank A", "1090 1014 0000 0001", "Bank Y", 3),
      transfer("Bank B", "10501010 0000 0002", "Bank Y", 4),
      transfer("Bank B", "10501010 0000 0002", "Bank Z", 5),
  });
}

// The amounts of the transfers of each run: the transfers' numbers.
std::vector<std::vector<int>> ids(const std::vector<Value>& runs) {
  std::vector<std::vector<int>> out;
  for (const Value& r : runs) {
    out.emplace_back();
    for (const Value& t : r.items()) out.back().push_back(int(number_element(t, kAmount)));
  }
  return out;
}

class BankExport : public ui::testing::UiTest {
 protected:
  BankExport() { ABANKINIT(); }
  ~BankExport() override {
    for (const char* w : {"PRZELMTC", "PRZELZORBA", "PNETBANK"}) register_bank_writer(w, nullptr);
  }
  // A writer that notes what it got and answers `outcome` with its count.
  void writer(const char* name, WriteOutcome outcome) {
    register_bank_writer(name, [this, outcome](const Value& run, const Standard& row, int mode, const Value&) {
      calls_.push_back(row.name + ":" + std::to_string(mode) + ":" + text_element(run.items()[0], kRecipientName));
      return WriteResult{outcome, outcome == WriteOutcome::kWritten ? long(run.items().size()) : 0};
    });
  }

  testing::BankInstall install_{"zv_bank_export"};
  std::vector<std::string> calls_;
};

TEST_F(BankExport, RunsOfTheMixedList) {
  // Export: one run per payer bank and account, in every mode.
  EXPECT_EQ(ids(export_runs(mixed_list())), (std::vector<std::vector<int>>{{1, 2, 3}, {4, 5}}));
  // Collective print: cut also at a change of recipient bank, each inside one export run.
  EXPECT_EQ(ids(print_runs(mixed_list())), (std::vector<std::vector<int>>{{1, 2}, {3}, {4}, {5}}));
  EXPECT_TRUE(export_runs(Value::array()).empty());
  EXPECT_TRUE(export_runs(Value("x")).empty());
}

TEST_F(BankExport, EachPayerAccountGoesToItsOwnWriter) {
  ABANKPUT("109010", "Multicash", "");
  ABANKPUT("105010", "NetBank", "");
  writer("PRZELMTC", WriteOutcome::kWritten);
  writer("PNETBANK", WriteOutcome::kWritten);
  for (int mode : {0, 1}) {
    calls_.clear();
    const ExportReport r = export_transfers(mixed_list(), mode, Value());
    // The writers get the runs with the texts trimmed and their blanks reduced.
    EXPECT_EQ(calls_, (std::vector<std::string>{"Multicash:" + std::to_string(mode) + ":Odbiorca nr 1",
                                                "NetBank:" + std::to_string(mode) + ":Odbiorca nr 4"}));
    EXPECT_EQ(r.count, 5);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.message, pl("Zakończono eksport przelewów.;Poprawnie przepisano     5 przelewów."));
  }
  // The caller's records stay as they were.
  const Value list = mixed_list();
  export_transfers(list, 0, Value());
  EXPECT_EQ(text_element(list.items()[0], kRecipientName), "  Odbiorca   nr  1  ");
}

TEST_F(BankExport, TheClosingMessageNamesEveryRunNotWritten) {
  struct Case {
    const char* what;
    const char* second_bank;  // standard of 105010, nullptr: none in the dictionary
    WriteOutcome second;
    const char* message;
    long count;
  };
  const std::vector<Case> cases = {
      {"a failing writer", "Zorba", WriteOutcome::kFailed,
       "Zakończono eksport przelewów.;Poprawnie przepisano     3 przelewów.;"
       "Nie wyeksportowano: PRZELZORBA (błąd zapisu).",
       3},
      {"a cancelled writer", "Zorba", WriteOutcome::kCancelled,
       "Zakończono eksport przelewów.;Poprawnie przepisano     3 przelewów.;"
       "Nie wyeksportowano: PRZELZORBA (rezygnacja).",
       3},
      {"a writer with no answer", "Zorba", WriteOutcome::kNoAnswer,
       "Zakończono eksport przelewów.;Poprawnie przepisano     3 przelewów.;"
       "Nie wyeksportowano: PRZELZORBA (brak odpowiedzi).",
       3},
      {"a standard whose writer is not here", "TERMIT", WriteOutcome::kWritten,
       "Zakończono eksport przelewów.;Poprawnie przepisano     3 przelewów.;"
       "Nie wyeksportowano: TERMIT (brak standardu).",
       3},
      {"a bank without a standard", nullptr, WriteOutcome::kWritten,
       "Zakończono eksport przelewów.;Poprawnie przepisano     3 przelewów.;"
       "Nie wyeksportowano: bank 105010 (brak standardu).",
       3},
      {"the placeholder's name", "konwersji", WriteOutcome::kWritten,
       "Zakończono eksport przelewów.;Poprawnie przepisano     3 przelewów.;"
       "Nie wyeksportowano: bank 105010 (brak standardu).",
       3},
  };
  // TERMIT's writer is set aside for the case of a standard whose writer is
  // not here, and put back after.
  const BankWriter* termit = bank_writer("TERMIT");
  const BankWriter termit_writer = termit ? *termit : BankWriter{};
  register_bank_writer("TERMIT", nullptr);
  for (const Case& c : cases) {
    ABANKINIT();
    ABANKPUT("109010", "Multicash", "");
    if (c.second_bank) ABANKPUT("105010", c.second_bank, "");
    writer("PRZELMTC", WriteOutcome::kWritten);
    writer("PRZELZORBA", c.second);
    const ExportReport r = export_transfers(mixed_list(), 1, Value());
    EXPECT_EQ(r.message, pl(c.message)) << c.what;
    EXPECT_EQ(r.count, c.count) << c.what;
    EXPECT_FALSE(r.ok()) << c.what;
  }
  register_bank_writer("TERMIT", termit_writer);
}

// PRZEKSPORT by name: the closing message on the screen, false after a failing run.
TEST_F(BankExport, ByNameWithTheMessageOnTheScreen) {
  register_business();
  ABANKPUT("109010", "Multicash", "");
  ABANKPUT("105010", "Zorba", "");
  writer("PRZELMTC", WriteOutcome::kWritten);
  writer("PRZELZORBA", WriteOutcome::kFailed);
  capture_on(K_F10);
  script().key(K_F10);
  script().key(K_ENTER);
  std::vector<Value> args = {mixed_list(), Value(0L), Value()};
  EXPECT_TRUE(xb::routines::call("PRZEKSPORT", xb::Args(args.data(), args.size())).same(Value(false)));
  EXPECT_TRUE(shows("Zakończono eksport przelewów."));
  EXPECT_TRUE(shows("Poprawnie przepisano     3 przelewów."));
  EXPECT_TRUE(shows("Nie wyeksportowano: PRZELZORBA (błąd zapisu)."));
  // The standard's callback as ABANKBLSCAN gives it: count by reference.
  std::vector<Value> bank = {Value("1090 10")};
  Value block = xb::routines::call("ABANKBLSCAN", xb::Args(bank.data(), 1));
  ASSERT_TRUE(block.is_block());
  std::vector<Value> call = {mixed_list(), Value(0L), Value(0L), Value()};
  EXPECT_TRUE(block.block()->call(xb::Args(call.data(), call.size())).same(Value(true)));
  EXPECT_EQ(call[1].num(), 5);
}

}  // namespace
}  // namespace biz::bank
