// The bank dictionary's editor through the headless console, on a
// dictionary file in a temporary installation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "business/bank/bank_dictionary.h"
#include "business/bank/bank_editor.h"
#include "business/bank_install.h"
#include "platform/paths.h"
#include "session/users.h"
#include "ui/ui_fixture.h"
#include "xbase/cp852.h"

namespace biz::bank {
namespace {

using namespace con;  // key codes
using xb::Value;

class BankEditor : public ui::testing::UiTest {
 protected:
  // Every test starts with rights level '4', which the editor accepts; the destructor puts back
  // the initial user record for later tests.
  BankEditor() { rights('4'); }
  ~BankEditor() override { session::H_SETGET(session::initial_user_record()); }
  static void rights(char level) {
    Value user = session::initial_user_record();
    // The user record's fifth item holds the rights as 25 copies of one level character.
    user.items()[4] = Value(std::string(25, level));
    session::H_SETGET(user);
    session::USER_SYSTEM(1);
  }
  void put_file(const std::string& bytes) const { install_.put_file(bytes); }
  std::string file_bytes() const { return install_.file_bytes(); }

  testing::BankInstall install_{"zv_bank_editor"};
};

TEST_F(BankEditor, InsAssignsAStandardAndEnterWritesTheFile) {
  // Each F10 in the script takes a snapshot: snapshot 0 is the list as opened and snapshot 1 is
  // the list after the edit.
  capture_on(K_F10);
  script().key(K_F10);
  script().key(K_INS);
  script().text("109010");  // a full field goes on to the next
  script().key(K_SPACE);    // the list of standards
  // One step down from the first standard, Zorba, picks Multicash.
  script().key(K_DOWN);
  script().key(K_ENTER);    // Multicash
  script().key(K_DOWN);
  script().text("C:\\EXPORT\\");
  script().key(K_PGDN);
  script().key(K_F10);
  script().key(K_ENTER);
  // ABANKEWID answers true once Enter leaves with the changes written.
  EXPECT_TRUE(ABANKEWID());
  EXPECT_TRUE(shows("Standardy konwersji"));
  EXPECT_TRUE(shows("Ins-dopisanie Del-usunięcie Alt+P-zmiana   Enter-wyjście z zapisem"));
  EXPECT_TRUE(shows("Bez   ")) << snapshot(0);
  // The standard right-aligned in 19 columns.
  EXPECT_TRUE(shows(" 109010           Multicash C:\\EXPORT\\", 1)) << snapshot(1);
  // The file holds only the new bank; the placeholder shown before the edit is not written.
  EXPECT_EQ(file_bytes(), "A1 A2 C6 109010A2 C9 MulticashC10 C:\\EXPORT\\");
}

// Esc: nothing is written and the stored dictionary is in force again.
TEST_F(BankEditor, EscDropsTheChanges) {
  put_file("A1 A2 C6 109010C9 Multicash");
  script().key(K_DEL);
  script().key(K_ESC);
  // ABANKEWID answers false after Esc, and ABANKSCAN still finds the bank that Del removed on
  // screen.
  EXPECT_FALSE(ABANKEWID());
  EXPECT_EQ(file_bytes(), "A1 A2 C6 109010C9 Multicash");
  EXPECT_EQ(ABANKSCAN("109010").str(), "Multicash");
}

TEST_F(BankEditor, ABankWithAStandardIsReplacedOnlyWhenConfirmed) {
  put_file("A1 A2 C6 109010A2 C9 MulticashC0 ");
  capture_on(K_F10);
  script().key(K_INS);
  script().text("109010");
  // F10 captures the question about a bank that already has a standard.
  script().key(K_F10);
  script().key(K_ENTER);  // Zastąpienie
  script().key(K_PGDN);   // Zorba, the first standard
  script().key(K_ENTER);
  EXPECT_TRUE(ABANKEWID());
  EXPECT_TRUE(shows("Bank o numerze: 109010 ma już przypisany standard")) << snapshot(0);
  EXPECT_TRUE(shows("standard konwersji: Multicash."));
  EXPECT_TRUE(shows("Zastąpienie"));
  // The replaced entry is written with an empty folder.
  EXPECT_EQ(file_bytes(), "A1 A2 C6 109010A2 C5 ZorbaC0 ");
}

TEST_F(BankEditor, AltPChangesTheFolderAndDelTheBank) {
  put_file("A2 A2 C6 109010A2 C9 MulticashC0 A2 C6 105010A2 C5 ZorbaC0 ");
  capture_on(K_F10);
  script().key(K_DOWN);
  script().key(281);  // Alt+P on 105010: the standard first, the bank is not edited
  script().key(K_DOWN);
  script().text("D:\\B\\");
  script().key(K_PGDN);
  script().key(K_F10);
  script().key(K_UP);
  script().key(K_DEL);  // 109010
  script().key(K_ENTER);
  EXPECT_TRUE(ABANKEWID());
  // Only 105010 remains, keeping Zorba and taking the folder typed after Alt+P.
  EXPECT_EQ(file_bytes(), "A1 A2 C6 105010A2 C5 ZorbaC5 D:\\B\\");
}

TEST_F(BankEditor, OnlyRightsLevelFourOrBetterOpenIt) {
  put_file("A1 A2 C6 109010C9 Multicash");
  // Level '5' is refused; F10 captures the refusal message and Enter closes it.
  rights('5');
  capture_on(K_F10);
  script().key(K_F10);
  script().key(K_ENTER);
  EXPECT_FALSE(ABANKEWID());
  EXPECT_TRUE(shows("Brak uprawnień do wykonania funkcji."));
  EXPECT_FALSE(shows("Standardy konwersji"));
}

}  // namespace
}  // namespace biz::bank
