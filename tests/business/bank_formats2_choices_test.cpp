// NetBank's "code of the current customer" over a customers table the test
// opens and positions as a caller would, and Zorba's limit of transfers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <tuple>

#include "business/bank/bank_dictionary.h"
#include "business/bank/export.h"
#include "business/bank/formats/shared/export_file.h"
#include "business/bank/formats/second_group/part2_writers.h"
#include "business/bank/formats/first_group/writers.h"
#include "business/bank/transfer.h"
#include "business/bank_formats2_fixture.h"
#include "business/bank_install.h"
#include "business/register_business.h"
#include "platform/clock.h"
#include "ui/ui_fixture.h"
#include "ui/table_fixture.h"
#include "xbase/cp852.h"

namespace biz::bank {
namespace {

using xb::Value;

class CurrentCustomer : public ui::testing::TableUiTest {
 protected:
  CurrentCustomer() {
    const std::vector<dbf::FieldDef> fields = {{"KLIENT", 'C', 15, 0}, {"NAZWA1", 'C', 20, 0}};
    EXPECT_TRUE(dbf::Table::create(dir_.file("KL.DBF"), fields).is_ok());
  }
  dbf::WorkArea& open_customers() {
    EXPECT_TRUE(areas_.use(33, dir_.file("KL.DBF"), "KL", dbf::OpenMode{true, false}).is_ok());
    dbf::WorkArea& a = *areas_.area(33);
    for (const char* k : {"ALFA", "BETA"}) {
      EXPECT_TRUE(a.append_blank().is_ok());
      EXPECT_TRUE(a.put("KLIENT", Value(k)).is_ok());
    }
    return a;
  }
  // A list of `n` transfers to one recipient.
  static Value one_recipient(size_t n) {
    Value list = Value::array();
    for (size_t i = 0; i < n; ++i) list.items().push_back(testing::fixture_transfers().items()[1]);
    return list;
  }
};

TEST_F(CurrentCustomer, OnlyAPositionedCustomerForOneRecipient) {
  // No customers table open: empty.
  EXPECT_EQ(current_customer_code(one_recipient(2)), "");
  dbf::WorkArea& kl = open_customers();
  ASSERT_TRUE(kl.go_to(2).is_ok());
  EXPECT_EQ(current_customer_code(one_recipient(1)), "BETA");
  EXPECT_EQ(current_customer_code(one_recipient(3)), "BETA");
  // Several recipients: the customer belongs to none of them in particular.
  EXPECT_EQ(current_customer_code(testing::fixture_transfers()), "");
  // The table past its last record: no customer positioned.
  ASSERT_TRUE(kl.go_bottom().is_ok());
  ASSERT_TRUE(kl.skip(1).is_ok());
  ASSERT_TRUE(kl.eof());
  EXPECT_EQ(current_customer_code(one_recipient(1)), "");
  EXPECT_EQ(current_customer_code(Value::array()), "");
}

// Formats whose file has a root or a header: an existing file may be
// deleted or kept, never appended to.
class NoAppending : public ui::testing::UiTest {
 protected:
  NoAppending() {
    register_business();
    ABANKINIT();
    ABANKPUT("121020", "DeutscheBank", install_.path() + "/");
    plat::set_test_clock(1773152865);  // the name the writer proposes stays the same
  }
  ~NoAppending() override { plat::set_test_clock(0); }
  testing::BankInstall install_{"zv_formats2_append"};
};

TEST_F(NoAppending, AnExistingFileIsNotOfferedDopisanie) {
  const struct {
    WriteResult (*write)(const Value&);
    const char* extension;
  } cases[] = {{DEUTSCHEB, "xml"}, {PRZELWBK, "TXT"}, {PRZELBGZZ, "PLA"}};
  capture_on(con::K_F10);
  size_t shot = 0;
  for (const auto& c : cases) {
    const std::string host = install_.path() + "/" + proposed_name(plat::now()) + "." + c.extension;
    { std::ofstream(host, std::ios::binary) << "earlier"; }
    script().key(con::K_PGDN);  // the proposed file
    script().key(con::K_F10);
    script().key(con::K_ESC);   // Rezygnacja
    EXPECT_EQ(c.write(prepared_run(testing::fixture_transfers())).outcome, WriteOutcome::kCancelled) << c.extension;
    EXPECT_TRUE(shows("Kasowanie", shot)) << snapshot(shot);
    EXPECT_FALSE(shows("Dopisanie", shot)) << snapshot(shot);
    ++shot;
    std::ifstream in(host, std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "earlier") << c.extension;
  }
}

// Through the writers: NetBank's reference field holds the positioned
// customer only on a run of one recipient; Zorba refuses 121 transfers and
// says why, writing nothing.
TEST_F(CurrentCustomer, TheWritersUseTheDecisions) {
  testing::BankInstall install("zv_formats2_netbank");
  register_business();
  ABANKINIT();
  ABANKPUT("121020", "NetBank", install.path() + "/");
  plat::set_test_clock(1773152865);
  dbf::WorkArea& kl = open_customers();
  ASSERT_TRUE(kl.go_to(1).is_ok());
  const auto reference_fields = [&](const Value& list) {
    std::filesystem::remove(install.path() + "/C1014274.txt");
    script().key(con::K_PGDN);  // the proposed file
    EXPECT_EQ(PNETBANK(prepared_run(list)).outcome, WriteOutcome::kWritten);
    std::ifstream in(install.path() + "/C1014274.txt", std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> fields;
      std::stringstream cut(line);
      for (std::string field; std::getline(cut, field, ',');) fields.push_back(field);
      out.push_back(fields.size() > 49 ? fields[36] + " " + fields[49] : "?");
    }
    return out;
  };
  Value one = one_recipient(2);
  for (Value& t : one.items()) t.items()[kTitle - 1] = Value(xb::pl("zapłaty za FV 1"));
  EXPECT_EQ(reference_fields(one), (std::vector<std::string>{"ALFA \"ALFA\"", "ALFA \"ALFA\""}));
  Value several = testing::fixture_transfers();
  for (Value& t : several.items()) t.items()[kTitle - 1] = Value(xb::pl("zapłaty za FV 1"));
  EXPECT_EQ(reference_fields(several), (std::vector<std::string>{" \"\"", " \"\"", " \"\""}));

  Value many = Value::array();
  for (int i = 0; i < 121; ++i) many.items().push_back(testing::fixture_transfers().items()[0]);
  capture_on(con::K_F10);
  script().key(con::K_PGDN);
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  EXPECT_EQ(PRZELZORBA(prepared_run(many)).outcome, WriteOutcome::kFailed);
  EXPECT_TRUE(shows("najwyżej 120 przelewów")) << snapshot();
  EXPECT_FALSE(std::filesystem::exists(install.path() + "/C1014274.001"));
  plat::set_test_clock(0);
}

TEST(ZorbaLimit, MoreThan120TransfersAreRefusedNamingTheLimit) {
  Value list = Value::array();
  for (int i = 0; i < 120; ++i) list.items().push_back(testing::fixture_transfers().items()[0]);
  EXPECT_EQ(zorba_limit_refusal(list), "");
  list.items().push_back(list.items()[0]);
  EXPECT_EQ(zorba_limit_refusal(list),
            xb::pl("Zorba: w jednym zbiorze można zapisać najwyżej 120 przelewów (jest 121).;"
                   "Nie zapisano żadnego przelewu tej listy."));
}

}  // namespace
}  // namespace biz::bank
