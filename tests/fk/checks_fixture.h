// Fixture of the consistency-check tests: the FK table fixture with a year
// starting in January 2024, current posting month 03, the chart, the
// balance card and both turnover tables created empty through the
// catalogue, the checks and the report engine registered, print files
// landing in the data folder (the current folder).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fk/accounts/account_kinds.h"
#include "fk/data/fk_areas.h"
#include "fk/accounts/account_structure.h"
#include "fk/data/balances.h"
#include "fk/checks/checks.h"
#include "fk/checks/checks_journal.h"
#include "fk/checks/checks_merge.h"
#include "fk/data/fk_vars.h"
#include "fk/maintenance/renumber.h"
#include "fk_fixture.h"
#include "frame/module_identity.h"
#include "reports/printer.h"
#include "reports/printer_records.h"
#include "reports/record_loop.h"
#include "reports/register_reports.h"
#include "reports/router.h"
#include "xbase/numfmt.h"
#include "xbase/strfun.h"
#include "tables/table_open.h"
#include "ui/alert.h"
#include "ui/register_ui.h"

namespace fk_test {

// One balance-card account: BO and months 1..13 by side.
struct Card {
  const char* konto;
  double bown = 0, boma = 0;
  std::vector<std::pair<int, double>> wn{}, ma{};  // {month, amount}
};

// One turnover record.
struct Turn {
  const char* konto;
  const char* mm;
  const char* str;
  double value;
  const char* journal = "DZ ";
};

class ChecksFixture : public FkTablesTest {
 protected:
  void SetUp() override {
    FkTablesTest::SetUp();
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(root_ + "/DANE");
    load_widths();
    fk::register_account_kinds();
    fk::register_balances();
    fk::register_renumber();
    fk::register_checks();
    rpt::register_reports();
    rpt::PRNSGETDEFAULT();
    rpt::restore_print_target("");
    rpt::SETLOCALPRINTER(nullptr);
    rpt::WINCHNG2FILE();
    rpt::install_printer_system(rpt::fixed_printer_system({}, {}));
    rpt::report_clock().date = [] { return std::string("24.03.31"); };
    rpt::report_clock().time = [] { return std::string("12:00:00"); };
    for (const char* name : {"GCFGNSSS", "SETDRVRPAR", "STARTWYDR", "GCFGNS"})
      xb::routines::define(name, [](xb::Args) { return xb::Value(); });
    fk::set_var("FKARCHIWUM", xb::Value(false));
    fk::set_var("MEMMC", xb::Value("202401"));
    fk::set_var("MEMMM", xb::Value("03"));
    fk::set_var("MEMDZDAT", xb::Value(false));
    fk::set_var("MEMSYNT", xb::Value(3));
    ASSERT_TRUE(fk::CREATE_DEFP());
    ASSERT_TRUE(fk::CREATE_KSO());
    ASSERT_TRUE(fk::CREATE_OM());
    ASSERT_TRUE(fk::CREATE_OR());
    // The catalogue adds fields the creation lists leave out.
    for (int n : {122, 131, 133, 134}) {
      ASSERT_TRUE(tables::ZEVAOPEN(n, {}, "P", nullptr, kData));
      ASSERT_TRUE(areas_->close(n).is_ok());
    }
    chart({{"010", "N"}, {"100", "N"}, {"200", "N"}, {"990", "T"}, {"2009", "T"}});
  }
  void TearDown() override {
    rpt::report_clock() = rpt::ReportClock{};
    // The identity routines replaced by doubles in SetUp go back to the
    // frame's, for the tests that run after these in the same process.
    frame::register_module_identity();
    std::filesystem::current_path(old_cwd_);
    FkTablesTest::TearDown();
  }

  // Appends to `file` through a work area, then removes its index files
  // so that the next open builds them.
  template <class F>
  void append(const char* file, size_t n, F put) {
    ASSERT_TRUE(areas_->use(900, host(file), "FILL", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *areas_->area(900);
    for (size_t i = 0; i < n; ++i) {
      ASSERT_TRUE(a.append_blank().is_ok());
      put(a, i);
    }
    ASSERT_TRUE(areas_->close(900).is_ok());
    const std::string stem = std::filesystem::path(file).stem().string();
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/DANE"))
      if (e.path().extension() == ".NTX" && e.path().stem().string().rfind(stem, 0) == 0)
        std::filesystem::remove(e.path());
  }
  static void put(dbf::WorkArea& a, const char* field, const xb::Value& v) {
    dbf::Status s = a.put(field, v);
    ASSERT_TRUE(s.is_ok()) << field << ": " << s.to_string();
  }
  static std::string two(int m) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", m);
    return b;
  }

  void chart(const std::vector<std::pair<const char*, const char*>>& rows) {
    append("DEFPLK.DBF", rows.size(), [&](dbf::WorkArea& a, size_t i) {
      put(a, "KONTO", xb::Value(rows[i].first));
      put(a, "POZABILANS", xb::Value(rows[i].second));
    });
  }
  void cards(const std::vector<Card>& rows) {
    append("KSO.DBF", rows.size(), [&](dbf::WorkArea& a, size_t i) {
      const Card& c = rows[i];
      put(a, "KONTO", xb::Value(c.konto));
      put(a, "BOWN", xb::Value::num(c.bown, 17, 2));
      put(a, "BOMA", xb::Value::num(c.boma, 17, 2));
      for (auto [m, v] : c.wn) put(a, ("WN" + two(m)).c_str(), xb::Value::num(v, 17, 2));
      for (auto [m, v] : c.ma) put(a, ("MA" + two(m)).c_str(), xb::Value::num(v, 17, 2));
    });
  }
  void turnovers(const char* file, const std::vector<Turn>& rows) {
    append(file, rows.size(), [&](dbf::WorkArea& a, size_t i) {
      const Turn& t = rows[i];
      put(a, "KONTO", xb::Value(t.konto));
      put(a, "MM", xb::Value(t.mm));
      put(a, "STR", xb::Value(t.str));
      put(a, "WARTOSC", xb::Value::num(t.value, 15, 2));
      put(a, "DZIENNIK", xb::Value(t.journal));
      put(a, "NRDOW", xb::Value("D" + std::to_string(i + 1)));
      put(a, "NR_POZ", xb::Value(1));
      put(a, "KOL_POZ", xb::Value(1));
    });
  }

  // The bytes of field `name` in record `recno` of table `file` replaced by
  // `text` right-aligned (a damaged amount, a bad month).
  void damage(const char* file, uint32_t recno, const char* name, const std::string& text) {
    std::string b;
    {
      std::ifstream in(host(file), std::ios::binary);
      b.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t header = uint8_t(b[8]) | size_t(uint8_t(b[9])) << 8;
    const size_t rl = uint8_t(b[10]) | size_t(uint8_t(b[11])) << 8;
    size_t off = 1, d = 32;
    for (; b[d] != '\r' && std::string(b.c_str() + d) != name; d += 32) off += uint8_t(b[d + 16]);
    ASSERT_NE(b[d], '\r') << name;
    const size_t len = uint8_t(b[d + 16]);
    b.replace(header + (recno - 1) * rl + off, len, xb::padl(text, long(len)));
    std::ofstream(host(file), std::ios::binary) << b;
  }

  // The screen as shown, one row per line (UTF-8, trailing blanks cut).
  std::string screen_rows(int from, int to) {
    std::string out;
    for (int r = from; r <= to; ++r) {
      std::string row = console_->screen_row(r);
      while (!row.empty() && row.back() == ' ') row.pop_back();
      out += row + "\n";
    }
    return out;
  }

  std::filesystem::path old_cwd_;
};

}  // namespace fk_test
