// Fixture of the table maintenance tests: the FK table fixture with a year
// starting in January 2024, the maintenance routines registered, helpers to
// fill tables, to read them back byte for byte and to check every index of
// a table opened through the catalogue against the table.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/work_area.h"
#include "fk/accounts/account_kinds.h"
#include "fk/data/fk_vars.h"
#include "fk/maintenance/maintenance.h"
#include "fk_fixture.h"
#include "tables/table_open.h"
#include "ui/colors.h"
#include "ui/status_line.h"
#include "xbase/cp852.h"

namespace fk_test {

class MaintenanceFixture : public FkTablesTest {
 protected:
  void SetUp() override {
    FkTablesTest::SetUp();
    load_widths();
    fk::register_maintenance();
    fk::register_account_kinds();
    ui::register_status_line();
    fk::set_var("MEMMC", xb::Value("202401"));
    fk::set_var("MEMMM", xb::Value("03"));
    xb::settings().deleted = true;
  }

  // KSO and OBRMC created, empty, with every field of the catalogue.
  void make_ledger() {
    ASSERT_TRUE(fk::CREATE_KSO());
    ASSERT_TRUE(fk::CREATE_OM());
    complete({131, 133});
  }

  // The catalogue adds the fields the creation lists leave out.
  void complete(const std::vector<int>& numbers) {
    for (int n : numbers) {
      ASSERT_TRUE(tables::ZEVAOPEN(n, {}, "P", nullptr, kData)) << n;
      ASSERT_TRUE(areas_->close(n).is_ok());
    }
  }

  // Appends records to table `file` of the data folder: each row a list of
  // {field, value}; rows whose number is in `deleted` are marked deleted.
  using Row = std::vector<std::pair<const char*, xb::Value>>;
  void append(const std::string& file, const std::vector<Row>& rows, const std::vector<int>& deleted = {}) {
    ASSERT_TRUE(areas_->use(900, host(file), "FILL", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *areas_->area(900);
    int n = 0;
    for (const Row& row : rows) {
      ++n;
      ASSERT_TRUE(a.append_blank().is_ok());
      for (const auto& [name, v] : row) {
        dbf::Status s = a.put(name, v);
        ASSERT_TRUE(s.is_ok()) << name << ": " << s.to_string();
      }
      if (std::find(deleted.begin(), deleted.end(), n) != deleted.end()) {
        ASSERT_TRUE(a.delete_record().is_ok());
      }
    }
    ASSERT_TRUE(areas_->close(900).is_ok());
    // Written past the indexes: they are stale now, the next open builds them.
    drop_indexes();
  }
  void drop_indexes() {
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/DANE"))
      if (e.path().extension() == ".NTX") std::filesystem::remove(e.path());
  }

  // Every record of a table file as stored (deletion flag first).
  std::vector<std::string> records(const std::string& file) {
    std::vector<std::string> out;
    EXPECT_TRUE(areas_->use(900, host(file), "READ", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *areas_->area(900);
    for (uint32_t r = 1; r <= a.reccount(); ++r) {
      EXPECT_TRUE(a.go_to(r).is_ok());
      out.emplace_back(a.record_raw());
    }
    EXPECT_TRUE(areas_->close(900).is_ok());
    return out;
  }
  // A field of every record, trimmed on the right.
  std::vector<std::string> column(const std::string& file, const char* name) {
    std::vector<std::string> out;
    EXPECT_TRUE(areas_->use(900, host(file), "READ", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *areas_->area(900);
    const int pos = a.field_pos(name);
    for (uint32_t r = 1; r <= a.reccount(); ++r) {
      EXPECT_TRUE(a.go_to(r).is_ok());
      std::string v(a.field_raw(pos));
      v.erase(v.find_last_not_of(' ') + 1);
      out.push_back(v);
    }
    EXPECT_TRUE(areas_->close(900).is_ok());
    return out;
  }

  // Opens catalogue table `number` (which puts right what a killed run
  // left), checks each of its indexes against the table and closes it;
  // the problems found, "" when none.
  std::string index_problems(int number, size_t expected_orders) {
    if (!tables::ZEVAOPEN(number, {}, "XP", nullptr, kData)) return "open " + std::to_string(number) + " failed";
    dbf::WorkArea& a = *areas_->area(number);
    std::string out;
    if (size_t(a.order_count()) != expected_orders)
      out += std::to_string(a.order_count()) + " indexes open; ";
    for (int n = 1; n <= a.order_count(); ++n) {
      auto* o = dynamic_cast<ntx::NtxOrder*>(a.order(n));
      dbf::Status v = o ? o->verify_against_table() : dbf::Status::error(32, "no NTX order");
      if (!v) out += "index " + std::to_string(n) + ": " + v.to_string() + "; ";
    }
    (void)areas_->close(number);
    return out;
  }

  // Files of the data folder that a run must not leave behind: scratch
  // files, backups, intent records.
  std::string leftovers() const {
    std::string out;
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/DANE")) {
      const std::string n = e.path().filename().string();
      if (n[0] == '$' || n.find(".$$") != std::string::npos) out += n + " ";
    }
    return out;
  }

  // Tables left open.
  int open_tables() {
    int n = 0;
    for (int i = 1; i <= dbf::kMaxAreas; ++i) n += areas_->area(i)->in_use();
    return n;
  }

  // Overwrites the middle of an index file with garbage.
  void damage(const std::string& file) {
    const std::string path = host(file);
    ASSERT_TRUE(std::filesystem::exists(path)) << file;
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 1024, SEEK_SET);
    std::string junk(1024, '\x5a');
    std::fwrite(junk.data(), 1, junk.size(), f);
    std::fclose(f);
  }

  // UTF-8 text of screen row `row` from column `col` (trailing blanks
  // removed).
  std::string screen_row(int row, int col = 0) {
    std::string cp;
    for (int c = col; c < 80; ++c) cp += char(console_->screen().at(row, c).ch);
    std::string s = xb::cp852_to_utf8(cp, true);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  // Pressing `key` records rows `first`..`last` of the screen.
  void capture_on(int key, int first, int last, int col = 0) {
    console_->bindings().bind(key, xb::make_block([this, first, last, col](xb::Args) {
      std::vector<std::string> rows;
      for (int r = first; r <= last; ++r) rows.push_back(screen_row(r, col));
      captures_.push_back(rows);
      return xb::Value();
    }));
  }
  std::vector<std::vector<std::string>> captures_;
};

}  // namespace fk_test
