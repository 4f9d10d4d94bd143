// "Wybór" in the compose dialog over a customers table already open: the
// marked customers' addresses are added to the recipients, the ones
// without an address left out, and the table stays open.
#include <gtest/gtest.h>

#include "business/mail/mail_dialogs.h"
#include "business/mail/mail_fixture.h"
#include "business/register_business.h"
#include "session/data_set.h"
#include "ui/table_fixture.h"

namespace biz::mail_test {
namespace {

using xb::Value;

class MailChoice : public ui::testing::TableUiTest {
 protected:
  MailChoice() {
    register_business();
    // A data set whose items allow the choice (items 1 and 4 above 0).
    Value set = session::empty_set_record();
    set.items()[0] = Value(1);
    set.items()[3] = Value(1);
    session::SETDRVRNEW(set);
    const std::vector<dbf::FieldDef> fields = {
        {"KLIENT", 'C', 10, 0}, {"NAZWA1", 'C', 20, 0}, {"TELEX", 'C', 30, 0}};
    EXPECT_TRUE(dbf::Table::create(dir_.file("KL.DBF"), fields).is_ok());
    EXPECT_TRUE(areas_.use(33, dir_.file("KL.DBF"), "KL", dbf::OpenMode{true, false}).is_ok());
    dbf::WorkArea& a = *areas_.area(33);
    for (auto [k, n, e] : {std::tuple{"BETA", "Beta sp. j.", ""}, {"ALFA", "Alfa SA", "biuro@alfa.pl"},
                           {"GAMMA", "Gamma", "gamma@example.com"}}) {
      EXPECT_TRUE(a.append_blank().is_ok());
      EXPECT_TRUE(a.put("KLIENT", Value(k)).is_ok());
      EXPECT_TRUE(a.put("NAZWA1", Value(n)).is_ok());
      EXPECT_TRUE(a.put("TELEX", Value(e)).is_ok());
    }
    (void)areas_.select(2);  // the test's own area stays selected
    capture_on(con::function_key(8));
  }
  MailInstallation inst_;
};

TEST_F(MailChoice, MarkedCustomersAddressesAreAddedToTheRecipients) {
  inst_.use_server(25);
  script().text("jan@example.com");
  script().key(con::K_DOWN);   // "Wybór"
  script().key(con::K_ENTER);
  script().key(con::function_key(8));  // the chooser
  script().key('+');           // every customer marked
  script().key(con::K_ENTER);
  script().key(con::function_key(8));  // back in the dialog
  script().key(con::K_ESC);
  script().key(con::K_ENTER);  // "Rezygnacja z wysłania poczty."
  EXPECT_FALSE(ZEVASENDMAIL(Value(), Value(), Value::array({Value(inst_.file("out/a.prn"))})));
  EXPECT_TRUE(shows("BIURO@ALFA.PL", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Adresat: jan@example.com;biuro@alfa.pl;gamma@example.com;", 1)) << snapshot(1);
  EXPECT_EQ(areas_.find_alias("KL"), 33);  // opened by the caller: left open
  EXPECT_EQ(areas_.selected(), 2);
  session::SETDRVRNEW(session::empty_set_record());
}

}  // namespace
}  // namespace biz::mail_test
