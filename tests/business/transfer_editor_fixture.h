// Fixture of the transfer editor's tests: the settlement fixture's
// installation (data folder "\DANE\") with the toolkit's real message boxes
// and dialogs on the headless console, the desk table KASY and the
// customers table written by the test, the current user set by the test,
// and a key that captures the screen while a dialog waits for keys.
#pragma once

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "business/transfer_editor/transfer_editor.h"
#include "console/headless_backend.h"
#include "console/keys.h"
#include "session/data_set.h"
#include "session/users.h"
#include "settlement_fixture.h"
#include "tables/catalogue.h"
#include "ui/colors.h"
#include "ui/register_ui.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"

namespace editor_test {

using xb::Value;
using Row = std::map<std::string, Value>;

constexpr int kCapture = con::K_F12;

class EditorTest : public settlement_test::SettlementTest {
 protected:
  void SetUp() override {
    SettlementTest::SetUp();
    ui::register_ui();  // the real MYALERT instead of the table tests' double
    ui::color_slots() = ui::default_color_slots();
    ui::build_color_variables();
    session::SETDRVRNEW(session::empty_set_record());
    user(" 5", '3');
    console_->bindings().bind(kCapture, xb::make_block([this](xb::Args) {
      std::string s;
      for (int r = 0; r < console_->screen_rows(); ++r) s += console_->screen_row(r) + "\n";  // UTF-8
      screens_.push_back(s);
      return Value();
    }));
  }
  void TearDown() override {
    // A failed test shows what the user saw.
    if (HasFailure())
      for (const std::string& s : screens_) std::cout << s << "-----\n";
    session::H_SETGET(session::initial_user_record());
    SettlementTest::TearDown();
  }

  // The current user: number and rights level in module 3 (the other
  // modules at 5).
  static void user(const std::string& number, char level3) {
    Value u = session::initial_user_record();
    u.items()[0] = Value(number);
    std::string rights(25, '5');
    rights[2] = level3;
    u.items()[4] = Value(rights);
    session::H_SETGET(u);
  }

  // Table `file` of catalogue number `number` with the descriptor's fields
  // (and `extra`), its records filled by field name; the indexes are built
  // by the next open.
  void table(int number, const std::string& file, const std::vector<tables_test::FixtureField>& extra,
             const std::vector<Row>& rows) {
    const std::optional<tables::TableDesc> d = tables::ZEVAFILE(number);
    ASSERT_TRUE(d.has_value());
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/DANE"))
      if (e.path().extension() == ".NTX") std::filesystem::remove(e.path());
    int narrowed = -1;
    std::vector<std::string> faults;
    make_table(file, tables_test::fixture_structure(*d, extra, false, &narrowed, &faults));
    ASSERT_TRUE(faults.empty());
    ASSERT_TRUE(areas_->use(900, host(file), "FILL", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *areas_->area(900);
    for (const Row& r : rows) {
      ASSERT_TRUE(a.append_blank().is_ok());
      for (const auto& [name, v] : r) ASSERT_TRUE(a.put(name, v).is_ok()) << name;
    }
    ASSERT_TRUE(a.commit().is_ok());
    ASSERT_TRUE(areas_->close(900).is_ok());
  }

  // KASY.DBF; `with_users` adds the text field UZYTK of the users allowed.
  struct Desk {
    const char* code;
    bool bank;
    const char* name;
    const char* account;
    const char* users = nullptr;  // UZYTK; nullptr: the table has no such field
    bool active = true;
    const char* currency = "PLN";
  };
  void desks(const std::vector<Desk>& list) {
    const bool with_users = !list.empty() && list.front().users != nullptr;
    std::vector<Row> rows;
    for (const Desk& d : list) {
      Row r{{"KASA", Value(d.code)},
            {"CZYBANK", Value(d.bank)},
            {"NAZWA", Value(xb::pl(d.name))},
            {"NRRACHB", Value(d.account)},
            {"AKTYWNY", Value(d.active)},
            {"WALUTA", Value(d.currency)}};
      if (with_users) r["UZYTK"] = Value(d.users);
      rows.push_back(r);
    }
    table(58, "KASY.DBF", with_users ? std::vector<tables_test::FixtureField>{{"UZYTK", 'C', 20}}
                                     : std::vector<tables_test::FixtureField>{},
          rows);
  }

  void customer(const char* symbol, const char* n1, const char* n2, const char* n3, const char* konto) {
    table(33, "KLIENCI.DBF", {{"KLIENT", 'C', 15}},
          {{{"KLIENT", Value(symbol)},
            {"NAZWA1", Value(xb::pl(n1))},
            {"NAZWA2", Value(xb::pl(n2))},
            {"NAZWA3", Value(xb::pl(n3))},
            {"KONTO", Value(xb::pl(konto))}}});
  }

  void keys(std::initializer_list<int> ks) {
    for (int k : ks) backend_->key(k);
  }
  void repeat(int k, int n) {
    for (int i = 0; i < n; ++i) backend_->key(k);
  }
  void text(const char* utf8) { backend_->text(utf8); }
  bool shows(const std::string& utf8, size_t n = 0) const {
    return n < screens_.size() && screens_[n].find(utf8) != std::string::npos;
  }

  std::vector<std::string> screens_;
};

}  // namespace editor_test
