// Fixture of the package tests: the consistency-check fixture (year from
// January 2024, chart, card, both turnover tables, the report engine, the
// data folder current) with the journals RDZIENN, the settlements, costs
// and new-account tables created through the catalogue, a chart with
// settlement and cost accounts, the package folder "\PACZ\" and helpers to
// fill the package.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "checks_fixture.h"
#include "fk/accounts/account_structure.h"
#include "fk/posting/document_checks.h"
#include "fk/data/fk_tables.h"
#include "fk/data/months.h"
#include "xbase/dates.h"

namespace fk_test {

// One package row.
struct Item {
  const char* doc;
  const char* konto;
  const char* str;
  double value;
  const char* faktura = "F1";
  const char* tresc = "zakup";
  int nr_poz = 1;
  const char* journal = "DZ ";
  xb::Date data_k = xb::make_date(2024, 3, 15);
  const char* rodz = "";
  const char* konto4 = "";
};

class PackageFixture : public ChecksFixture {
 protected:
  void SetUp() override {
    ChecksFixture::SetUp();
    fk::register_account_structure();
    fk::register_months();
    fk::register_document_checks();
    fk::forget_chart_patterns();
    // Message boxes answered from `answers_` (0 when none is left).
    xb::routines::define("MYALERT", [this](xb::Args a) -> xb::Value {
      alerts_.push_back(xb::cp852_to_utf8(xb::arg(a, 0).str_or()));
      if (answers_.empty()) return 0;
      const int r = answers_.front();
      answers_.pop_front();
      return r;
    });
    for (int i = 0; i < 5; ++i) fk::set_var("MEMK" + std::to_string(i + 1), xb::Value(std::array{3, 5, 13, 13, 13}[size_t(i)]));
    std::filesystem::create_directory(root_ + "/PACZ");
    fk::set_var("DIR_PACZ", xb::Value("\\PACZ\\"));
    ASSERT_TRUE(fk::CREATE_ROZL());
    ASSERT_TRUE(fk::CREATE_KOSZ());
    ASSERT_TRUE(fk::CREATE_NOWEKONT());
    for (int n : {117, 138, 130, 132}) {
      ASSERT_TRUE(tables::ZEVAOPEN(n, {}, "AP", nullptr, kData)) << n;
      ASSERT_TRUE(areas_->close(n).is_ok());
    }
    journals({"DZ ", "KA "});
    // Settlement synthetic 201, cost accounts 400-499 and 500.
    append("DEFPLK.DBF", 5, [&](dbf::WorkArea& a, size_t i) {
      const char* rows[][3] = {{"201", "R", "N"}, {"400", "", "T"}, {"490", "", "N"}, {"500", "", "T"}, {"300", "", "N"}};
      put(a, "KONTO", xb::Value(rows[i][0]));
      put(a, "TYP_K", xb::Value(rows[i][1]));
      put(a, "KOSZT", xb::Value(rows[i][2]));
      put(a, "POZABILANS", xb::Value("N"));
    });
    fresh_package();
  }

  // An empty package, completed by the catalogue.
  void fresh_package() {
    tables::DBCLOSEANY();
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/PACZ"))
      if (e.path().stem().string().rfind("PACZKA", 0) == 0 && e.path().extension() != ".MEM")
        std::filesystem::remove(e.path());
    ASSERT_TRUE(fk::CREATE_PACZ("\\PACZ\\"));
    ASSERT_TRUE(tables::ZEVAOPEN(135, {}, "P", nullptr, "\\PACZ\\"));
    ASSERT_TRUE(areas_->close(135).is_ok());
  }

  void journals(const std::vector<const char*>& codes) {
    append("RDZIENN.DBF", codes.size(), [&](dbf::WorkArea& a, size_t i) { put(a, "DZIENNIK", xb::Value(codes[i])); });
    for (const char* ix : {"RDZIEN1.NTX", "RDZIEN2.NTX"}) std::filesystem::remove(host(ix));
  }

  std::string pack_path(const char* name = "PACZKA.DBF") const { return root_ + "/PACZ/" + name; }

  void package(const std::vector<Item>& items) {
    ASSERT_TRUE(areas_->use(900, pack_path(), "FILL", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *areas_->area(900);
    for (const Item& it : items) {
      ASSERT_TRUE(a.append_blank().is_ok());
      put(a, "NRDOW", xb::Value(it.doc));
      put(a, "KONTO", xb::Value(it.konto));
      put(a, "STR", xb::Value(it.str));
      put(a, "WARTOSC", xb::Value::num(it.value, 15, 2));
      put(a, "FAKTURA", xb::Value(it.faktura));
      put(a, "TRESC", xb::Value(it.tresc));
      put(a, "NR_POZ", xb::Value(it.nr_poz));
      put(a, "KOL_POZ", xb::Value(1));
      put(a, "DZIENNIK", xb::Value(it.journal));
      put(a, "DATA_K", xb::Value(it.data_k));
      put(a, "DATA_DOW", xb::Value(it.data_k));
      put(a, "RODZ_POZ", xb::Value(it.rodz));
      put(a, "KONTO4", xb::Value(it.konto4));
    }
    ASSERT_TRUE(areas_->close(900).is_ok());
    for (const char* ix : {"PACZKA.NTX", "PACZKA1.NTX", "PACZKA2.NTX", "PACZKA3.NTX"})
      std::filesystem::remove(pack_path(ix));
  }
};

}  // namespace fk_test
