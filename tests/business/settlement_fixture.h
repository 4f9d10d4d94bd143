// Fixture of the settlement-document tests: the table layer's temporary
// installation (data folder "\DANE\") with the business routines
// registered, and helpers that open the document and id tables shared.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "business/register_business.h"
#include "business/settlement/settlement.h"
#include "dictionary_walk.h"
#include "tables/dictionaries/payments_customers.h"
#include "tables/table_open.h"

namespace settlement_test {

class SettlementTest : public tables_test::DictionaryWalk {
 protected:
  void SetUp() override {
    DictionaryWalk::SetUp();
    biz::register_business();
    // Every folder class of the data set is the data folder.
    xb::routines::define("SETDRVRPATH", [](xb::Args) -> xb::Value { return std::string(kData); });
    biz::EMPTYDRDLIST();
    tables::forget_document_kinds();
    xb::memvar::make_public("PRNTR") = 1.0;
  }
  void TearDown() override {
    tables::DBCLOSEANY();
    biz::EMPTYDRDLIST();
    tables::forget_document_kinds();
    DictionaryWalk::TearDown();
  }

  // Opens (creating when missing) table `number` of the data folder shared.
  bool open_shared(int number) { return tables::ZEVAOPEN(number, {}, "HAPE", nullptr, kData); }

  // A DEROD table of the data folder with `kinds` (kind, side).
  void make_kinds(const std::vector<std::pair<std::string, std::string>>& kinds) {
    std::vector<std::vector<xb::Value>> rows;
    for (const auto& [k, s] : kinds) rows.push_back({xb::Value(k), xb::Value(s)});
    make_table("DEROD.DBF", {{"RODZAJ", 'C', 2, 0}, {"STRONA", 'C', 1, 0}}, rows);
  }

  // The DOKID of every live record of the id table, in id order.
  std::vector<std::string> ids_in_order() {
    std::vector<std::string> out;
    dbf::WorkArea& a = area(64);
    EXPECT_TRUE(a.set_order(1).is_ok());
    for (dbf::Status s = a.go_top(); s.is_ok() && !a.eof(); s = a.skip(1))
      out.emplace_back(a.field_raw(a.field_pos("DOKID")));
    return out;
  }
};

// An id written as its five byte values.
inline std::string id(int a, int b, int c, int d, int e) {
  return std::string{char(a), char(b), char(c), char(d), char(e)};
}

}  // namespace settlement_test
