// Fixture of the renumbering tests: the FK table fixture with a year
// starting in January 2024, current month March, the renumbering routines
// registered and empty turnover tables completed by the catalogue; helpers
// that fill and read the turnover tables and the journal register.
#pragma once

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "dbf/work_area.h"
#include "fk/data/fk_vars.h"
#include "fk/maintenance/renumber.h"
#include "fk_fixture.h"
#include "tables/table_open.h"
#include "xbase/dates.h"
#include "xbase/strfun.h"

namespace fk_test {

struct Turnover {
  const char* mm;
  const char* journal;
  const char* doc;
  int item;
  int column;
  const char* trans = "";
  const char* lp = "";
  const char* date = "20240110";
  const char* side = "W";
  double value = 10.0;
};

// A register record: journal and its {month, debit, credit} totals.
struct JournalTotals {
  const char* journal;
  std::vector<std::tuple<int, double, double>> months;
};

class RenumberFixture : public FkTablesTest {
 protected:
  void SetUp() override {
    FkTablesTest::SetUp();
    load_widths();
    fk::register_renumber();
    fk::set_var("MEMMC", xb::Value("202401"));
    fk::set_var("MEMMM", xb::Value("03"));
    fk::set_var("MEMDZDAT", xb::Value(false));
    ASSERT_TRUE(fk::CREATE_OM());
    ASSERT_TRUE(fk::CREATE_OR());
    // The catalogue adds fields the creation lists leave out.
    for (int n : {133, 134}) {
      ASSERT_TRUE(tables::ZEVAOPEN(n, {}, "P", nullptr, kData));
      ASSERT_TRUE(areas_->close(n).is_ok());
    }
  }

  void fill(const char* file, const std::vector<Turnover>& rows) {
    ASSERT_TRUE(areas_->use(900, host(file), "FILL", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *areas_->area(900);
    for (const Turnover& t : rows) {
      ASSERT_TRUE(a.append_blank().is_ok());
      ASSERT_TRUE(a.put("MM", xb::Value(t.mm)).is_ok());
      ASSERT_TRUE(a.put("DZIENNIK", xb::Value(xb::pl(t.journal))).is_ok());
      ASSERT_TRUE(a.put("NRDOW", xb::Value(t.doc)).is_ok());
      ASSERT_TRUE(a.put("NR_POZ", xb::Value(t.item)).is_ok());
      ASSERT_TRUE(a.put("KOL_POZ", xb::Value(t.column)).is_ok());
      ASSERT_TRUE(a.put("TRANS", xb::Value(t.trans)).is_ok());
      ASSERT_TRUE(a.put("LP", xb::Value(t.lp)).is_ok());
      ASSERT_TRUE(a.put("DATA_DOW", xb::Value(xb::date_from_dtos(t.date))).is_ok());
      ASSERT_TRUE(a.put("STR", xb::Value(t.side)).is_ok());
      ASSERT_TRUE(a.put("WARTOSC", xb::Value(t.value)).is_ok());
    }
    ASSERT_TRUE(areas_->close(900).is_ok());
    // Written past the indexes: their files go, the next open builds them.
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/DANE"))
      if (e.path().extension() == ".NTX") std::filesystem::remove(e.path());
  }

  // "LP/NR_POZ/KOL_POZ" of every record, in record order.
  std::string numbers(const char* file, bool with_journal = false) {
    EXPECT_TRUE(areas_->use(900, host(file), "READ", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *areas_->area(900);
    std::string out;
    for (uint32_t r = 1; r <= a.reccount(); ++r) {
      EXPECT_TRUE(a.go_to(r).is_ok());
      xb::Value lp, item, col, j;
      (void)a.get("LP", lp);
      (void)a.get("NR_POZ", item);
      (void)a.get("KOL_POZ", col);
      (void)a.get("DZIENNIK", j);
      if (with_journal) out += std::string(j.str()) + ":";
      out += std::string(xb::alltrim(lp.str())) + "/" + std::to_string(int(item.num())) + "/" +
             std::to_string(int(col.num())) + " ";
    }
    EXPECT_TRUE(areas_->close(900).is_ok());
    return out;
  }

  // The journal register created by the catalogue and filled with `rows`.
  void fill_register(const std::vector<JournalTotals>& rows) {
    ASSERT_TRUE(tables::ZEVAOPEN(117, "RDZN", "AP", nullptr, kData));
    ASSERT_TRUE(areas_->close(117).is_ok());
    ASSERT_TRUE(areas_->use(900, host("RDZIENN.DBF"), "FILL", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *areas_->area(900);
    for (const JournalTotals& j : rows) {
      ASSERT_TRUE(a.append_blank().is_ok());
      ASSERT_TRUE(a.put("DZIENNIK", xb::Value(j.journal)).is_ok());
      for (auto [m, debit, credit] : j.months) {
        const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
        ASSERT_TRUE(a.put("MIESWN" + mm, xb::Value(debit)).is_ok());
        ASSERT_TRUE(a.put("MIESMA" + mm, xb::Value(credit)).is_ok());
      }
    }
    ASSERT_TRUE(areas_->close(900).is_ok());
    for (const char* n : {"RDZIEN1.NTX", "RDZIEN2.NTX"}) std::filesystem::remove(host(n));
  }

  // "journal|name|debit/credit of months 1-4" of every register record.
  std::vector<std::string> register_rows() {
    std::vector<std::string> out;
    EXPECT_TRUE(areas_->use(900, host("RDZIENN.DBF"), "READ", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *areas_->area(900);
    for (uint32_t r = 1; r <= a.reccount(); ++r) {
      EXPECT_TRUE(a.go_to(r).is_ok());
      std::string line = std::string(a.field_raw(a.field_pos("DZIENNIK"))) + "|" +
                         std::string(xb::rtrim(a.field_raw(a.field_pos("NAZWAD")))) + "|";
      for (int m = 1; m <= 4; ++m) {
        const std::string mm = "0" + std::to_string(m);
        line += std::string(xb::alltrim(a.field_raw(a.field_pos("MIESWN" + mm)))) + "/" +
                std::string(xb::alltrim(a.field_raw(a.field_pos("MIESMA" + mm)))) + " ";
      }
      out.push_back(line);
    }
    EXPECT_TRUE(areas_->close(900).is_ok());
    return out;
  }
};

}  // namespace fk_test
