// Duplicate accounts in the balance card (DUPKSO): "Kontrola" lists them,
// "Naprawa" removes every copy after the first and lists the amounts it
// removed; the report printed through DR_RAPORT.
#include "fk/checks/checks_dup.h"

#include <fstream>
#include <iterator>

#include "checks_fixture.h"
#include "console/headless_backend.h"
#include "xbase/collate.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace fk_test {
namespace {

using xb::Value;

// Tests of DUPKSO, the duplicate check of the balance card KSO. Each test fills KSO.DBF through
// the fixture's cards() and replaces MYALERT with a lambda that answers the function menu and the
// print question. It then compares the printed report, or the card as card() reads it back. In
// run(), MYALERT is defined and the destination keys are queued on the headless backend before
// fk::DUPKSO() is called, because the check consumes them while it runs. The last test checks that
// K_DUP_W, given Esc, never calls KON_DUP.
class DupCheck : public ChecksFixture {
 protected:
  void SetUp() override {
    ChecksFixture::SetUp();
    ui::register_alert();  // the destination menu on screen
  }
  // Runs DUPKSO answering `choice` and printing the report to a file;
  // answers the printed text (UTF-8).
  std::string run(int choice) {
    // Texts are converted from CP852 to UTF-8 before comparing. "Funkcja " gets `choice` (1
    // Kontrola, 2 Naprawa, 3 Rezygnacja), and the print question gets 1. Every other alert, such
    // as the destination menu, goes to the real MYALERT, which reads the queued keys.
    xb::routines::define("MYALERT", [this, choice](xb::Args a) -> Value {
      const std::string text = xb::cp852_to_utf8(xb::arg(a, 0).str_or());
      alerts_.push_back(text);
      if (text == "Funkcja ") return choice;
      if (text.find("Czy wydrukować") != std::string::npos) return 1;
      return ui::MYALERT(a);
    });
    // "Z" picks the file destination and Enter accepts the offered file. The pause lets the
    // print's poll for Esc find nothing, and the final Esc is left for whatever asks next.
    backend_->text("Z");
    backend_->key(con::K_ENTER);
    backend_->pause(1);
    backend_->key(con::K_ESC);
    fk::DUPKSO();
    std::string printed;
    // Extensions are compared upper-cased. Each print file is deleted after reading, so a later
    // run never sees an old report. With no file, the result is empty.
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/DANE")) {
      if (xb::pl_upper(e.path().extension().string()) != ".PRN") continue;
      std::ifstream in(e.path(), std::ios::binary);
      printed = {std::istreambuf_iterator<char>(in), {}};
      std::filesystem::remove(e.path());
    }
    return xb::cp852_to_utf8(printed);
  }
  // "recno:account deleted-mark" of every record.
  std::string card() {
    EXPECT_TRUE(areas_->use(900, host("KSO.DBF"), "R", dbf::OpenMode{false, true}).is_ok());
    dbf::WorkArea& a = *areas_->area(900);
    std::string out;
    for (uint32_t r = 1; r <= a.reccount(); ++r) {
      EXPECT_TRUE(a.go_to(r).is_ok());
      out += std::to_string(r) + ":" + std::string(xb::rtrim(a.field_raw(a.field_pos("KONTO")))) +
             (a.deleted() ? "*" : "") + " ";
    }
    EXPECT_TRUE(areas_->close(900).is_ok());
    return out;
  }
  // Builds one expected report row: the text passed through xb::pl, padded to 80 columns,
  // converted to UTF-8 and ended with CRLF.
  static std::string line(const std::string& s) { return xb::cp852_to_utf8(xb::padr(xb::pl(s), 80)) + "\r\n"; }
};

TEST_F(DupCheck, ControlListsEveryCopyAfterTheFirst) {
  // Records 3 and 4 repeat 100001 and record 5 repeats 200001, so three copies follow a first
  // occurrence. The amounts on record 3 do not affect Kontrola.
  cards({{"100001", 1, 0, {}, {}}, {"200001"}, {"100001", 5, 0, {{2, 7}}, {}}, {"100001"}, {"200001"}});
  const std::string printed = run(1);
  EXPECT_NE(printed.find(line("Duplikat; konto:100001        nr rekordu:       3") +
                         line("Duplikat; konto:100001        nr rekordu:       4") +
                         line("Duplikat; konto:200001        nr rekordu:       5") +
                         line("Znaleziono     3 duplikatów") + "KONIEC\r\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("Raport z kontroli duplikatów w KSO"), std::string::npos);
  // Kontrola deletes nothing and blanks nothing.
  EXPECT_EQ(card(), "1:100001 2:200001 3:100001 4:100001 5:200001 ");
}

TEST_F(DupCheck, RepairRemovesTheCopiesAndListsTheirAmounts) {
  cards({{"100001", 1, 0, {}, {}}, {"200001"}, {"100001", 5, 0, {{2, 7}}, {{13, 0.5}}}, {"100001"}});
  const std::string printed = run(2);
  // Each removed copy always lists BOWN and BOMA, but only its nonzero months. That is why record
  // 4, which has no monthly amounts, shows just the two opening balances.
  EXPECT_NE(printed.find(line("Duplikat skasowano; konto:100001") + line("   BOWN: 5.00") + line("   BOMA: 0.00") +
                         line("   WN02: 7.00") + line("   MA13: 0.50") + line("Duplikat skasowano; konto:100001") +
                         line("   BOWN: 0.00") + line("   BOMA: 0.00") + line("Skasowano     2 duplikatów")),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("Raport z naprawy duplikatów w KSO"), std::string::npos);
  // The removed copies come back both deleted and with an empty account.
  EXPECT_EQ(card(), "1:100001 2:200001 3:* 4:* ");
}

TEST_F(DupCheck, NoDuplicatesAndGivingUp) {
  cards({{"100001"}, {"200001"}});
  EXPECT_NE(run(1).find(line("Nie znaleziono duplikatów") + "KONIEC"), std::string::npos);
  // "Rezygnacja": nothing opened, nothing asked.
  alerts_.clear();
  xb::routines::define("MYALERT", [this](xb::Args a) -> Value {
    alerts_.push_back(xb::cp852_to_utf8(xb::arg(a, 0).str_or()));
    // 3 answers Rezygnacja, so only the function menu is shown.
    return 3;
  });
  fk::DUPKSO();
  EXPECT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(areas_->find_alias("KSO"), 0);
}

// The verdict is shown with the print question, so Esc there (no report)
// still tells it.
TEST_F(DupCheck, VerdictShownWhateverThePrintAnswer) {
  struct Case {
    std::vector<const char*> accounts;
    int choice;
    const char* verdict;
  };
  for (const Case& tc : {Case{{"100001", "200001"}, 1, "Nie znaleziono duplikatów."},
                         Case{{"100001", "100001", "200001"}, 1, "Znaleziono     1 duplikatów."},
                         Case{{"100001", "100001"}, 2, "Skasowano     1 duplikatów."}}) {
    // KSO is emptied first because cards() appends, and each case would otherwise see the previous
    // one's records.
    ASSERT_TRUE(areas_->use(900, host("KSO.DBF"), "Z", dbf::OpenMode{false, false}).is_ok());
    ASSERT_TRUE(areas_->area(900)->zap().is_ok());
    ASSERT_TRUE(areas_->close(900).is_ok());
    std::vector<Card> list;
    for (const char* a : tc.accounts) list.push_back({a});
    cards(list);
    alerts_.clear();
    xb::routines::define("MYALERT", [this, &tc](xb::Args a) -> Value {
      const std::string text = xb::cp852_to_utf8(xb::arg(a, 0).str_or());
      alerts_.push_back(text);
      // Returning 0 at the print question stands for Esc. The verdict must still appear, prefixed
      // to that question's text.
      return text == "Funkcja " ? tc.choice : 0;  // Esc at the print question
    });
    fk::DUPKSO();
    ASSERT_EQ(alerts_.size(), 2u);
    EXPECT_EQ(alerts_[1], std::string(tc.verdict) + ";Czy wydrukować raport z kontroli duplikatów w KSO?");
  }
}

TEST_F(DupCheck, SelectionDialogOfTheFullProgramDoesNothing) {
  std::vector<xb::Value> passed;
  // Records every call of KON_DUP. After Esc on the selection dialog, the list must stay empty.
  xb::routines::define("KON_DUP", [&](xb::Args a) {
    passed.push_back(xb::arg(a, 0));
    return Value();
  });
  backend_->key(con::K_ESC);
  EXPECT_TRUE(fk::K_DUP_W());
  EXPECT_TRUE(passed.empty());
}

}  // namespace
}  // namespace fk_test
