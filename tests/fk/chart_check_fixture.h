// Fixture of the account-check tests: the ledger's account register KSO,
// chart of accounts DEFPLK and the three dictionary tables created through
// the catalogue in the data folder, filled by the test, opened through the
// FK openers.  Accounts are 13 characters, synthetics 3, names 40; the
// module splits at 3, 5, 8 (default pattern "###-##-###-#####").
#pragma once

#include <string>
#include <vector>

#include "fk/accounts/account_kinds.h"
#include "fk/accounts/account_structure.h"
#include "fk/accounts/chart_check.h"
#include "fk/data/fk_areas.h"
#include "xbase/strfun.h"
#include "fk/accounts/value_edit.h"
#include "maintenance_fixture.h"
#include "ui/read_modal.h"

namespace fk_test {

class ChartFixture : public MaintenanceFixture {
 protected:
  void SetUp() override {
    MaintenanceFixture::SetUp();
    fk::register_chart_check();
    fk::register_value_edit();
    fk::register_account_structure();
    fk::reset_entry_form();
    fk::set_var("MEMSYNT", xb::Value(3));
    const int k[] = {3, 5, 8, 13, 13};
    for (int i = 0; i < 5; ++i) fk::set_var("MEMK" + std::to_string(i + 1), xb::Value(k[i]));
    fk::set_var("MEMKSO", xb::Value(true));
    fk::set_var("MEMAUTO", xb::Value(true));
    ui::READINSERT(true);
    ASSERT_TRUE(fk::CREATE_KSO());
    ASSERT_TRUE(fk::CREATE_DEFP());
    ASSERT_TRUE(fk::CREATE_SLOW());
    ASSERT_TRUE(fk::CREATE_FS());
    ASSERT_TRUE(fk::CREATE_SS());
    complete({131, 122, 147, 148, 149});
  }
  void TearDown() override {
    fk::reset_entry_form();
    fk::forget_chart_patterns();
    MaintenanceFixture::TearDown();
  }

  // DEFPLK rows {KONTO, NAZWA, STRUKT, TYP_K, POZABILANS}.
  void chart(const std::vector<std::vector<std::string>>& rows) {
    std::vector<Row> out;
    const char* names[] = {"KONTO", "NAZWA", "STRUKT", "TYP_K", "POZABILANS"};
    for (const auto& r : rows) {
      Row row;
      for (size_t i = 0; i < r.size(); ++i) row.push_back({names[i], xb::Value(r[i])});
      out.push_back(row);
    }
    append("DEFPLK.DBF", out);
  }
  // KSO rows {KONTO, NAZWA}.
  void register_accounts(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::vector<Row> out;
    for (const auto& [k, n] : rows) out.push_back({{"KONTO", xb::Value(k)}, {"NAZWA", xb::Value(n)}});
    append("KSO.DBF", out);
  }
  // The dictionaries of the examples: KLIENCI (code KL, 4 characters, two
  // description fields) with 0001 and 0003, MIEJSCA (MK, 2, one field)
  // with 10; synthetic 201 takes KL at 4 (must exist), 202 takes the
  // removed definition XX at 4, 203 takes MK at 6 (need not exist) after a
  // free segment of 2 at 4; 204 takes the empty dictionary PUSTY (PU, 3,
  // POLE3 after an empty POLE2: one field).
  void dictionaries() {
    append("SLOWDEF.DBF", {{{"IDENT", xb::Value("KLIENCI")}, {"SLOWNIK", xb::Value("KL")},
                            {"NAZWAS", xb::Value("Klienci")}, {"DLUG", xb::Value(4)},
                            {"POLE1", xb::Value("Nazwa")}, {"POLE2", xb::Value("Miasto")},
                            {"NAGL1", xb::Value("Nazwa klienta")}, {"NAGL2", xb::Value("Miasto")}},
                           {{"IDENT", xb::Value("MIEJSCA")}, {"SLOWNIK", xb::Value("MK")},
                            {"NAZWAS", xb::Value("Miejsca")}, {"DLUG", xb::Value(2)},
                            {"POLE1", xb::Value("Opis")}, {"NAGL1", xb::Value("Opis")}},
                           {{"IDENT", xb::Value("PUSTY")}, {"SLOWNIK", xb::Value("PU")},
                            {"NAZWAS", xb::Value("Pusty")}, {"DLUG", xb::Value(3)}, {"POLE1", xb::Value("Opis")},
                            {"POLE3", xb::Value("bez POLE2")}}});
    auto spec = [](const char* synt, const char* code, int start, int len, bool jests, bool control) {
      return Row{{"SYNT", xb::Value(synt)},   {"SLOWNIK", xb::Value(code)}, {"POZPOCZ", xb::Value(start)},
                 {"DLUG", xb::Value(len)},     {"JESTS", xb::Value(jests)},  {"KONTROLA", xb::Value(control)}};
    };
    append("SLOWSPEC.DBF", {spec("201", "KL", 4, 0, true, true), spec("202", "XX", 4, 0, true, true),
                            spec("203", "", 4, 2, false, false), spec("203", "MK", 6, 0, true, false),
                            spec("204", "PU", 4, 0, true, false)});
    auto entry = [](const char* ident, const char* code, const char* o1, const char* o2) {
      return Row{{"IDENT", xb::Value(ident)}, {"SUBKONTO", xb::Value(code)}, {"OPIS1", xb::Value(o1)},
                 {"OPIS2", xb::Value(o2)}};
    };
    append("SLOWNIKI.DBF", {entry("KLIENCI", "0001", "Kowalski Jan", xb::pl("Kraków").c_str()),
                            entry("klienci", "0003", "Nowak Anna", xb::pl("Łódź").c_str()), entry("MIEJSCA", "10", "Hala", "")});
  }
  void open_all() {
    ASSERT_TRUE(fk::OPENKSO());
    ASSERT_TRUE(fk::OPENDEFP());
    ASSERT_TRUE(fk::OPENSDEF());
    ASSERT_TRUE(fk::OPENSSPE());
    ASSERT_TRUE(fk::OPENSLOW());
  }
  void select(const char* alias) { areas_->select_number(fk::area_of(alias)->number()); }
  std::string last_alert() const { return alerts_.empty() ? std::string("-") : alerts_.back(); }
  // The rows of a table file as "field|field|..." of the named fields,
  // each trimmed on the right (every table closed first).
  std::vector<std::string> rows_of(const std::string& file, const std::vector<const char*>& fields) {
    areas_->close_all();
    std::vector<std::string> out;
    std::vector<std::vector<std::string>> cols;
    for (const char* f : fields) cols.push_back(column(file, f));
    for (size_t r = 0; r < (cols.empty() ? 0 : cols[0].size()); ++r) {
      std::string line;
      for (size_t c = 0; c < cols.size(); ++c) line += (c ? "|" : "") + xb::cp852_to_utf8(cols[c][r]);
      out.push_back(line);
    }
    return out;
  }
};

}  // namespace fk_test
