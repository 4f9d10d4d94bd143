// Fixture of the table-layer tests: a temporary installation root with a
// data folder "\DANE\", work areas, a headless console, a message-box double
// that records every text and answers from a script, and a helper that runs
// a second real process (another station).
#pragma once

#include <gtest/gtest.h>
#include "common/temp_dir.h"
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/processes.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "platform/paths.h"
#include "tables/alias_dict.h"
#include "tables/catalogue.h"
#include "tables/dbfopen.h"
#include "tables/fill_rules.h"
#include "tables/register_tables.h"
#include "tables/ui_bridge.h"
#include "xbase/builtins.h"
#include "xbase/cp852.h"
#include "xbase/eval/eval_builtins.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/settings.h"

namespace tables_test {

using zv_test::Channel;
using zv_test::join;
using zv_test::spawn;

class TablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<zv_test::TempDir>("zvtables");
    root_ = dir_->path();
    std::filesystem::create_directory(root_ + "/DANE");
    plat::set_install_root(root_);
    xb::memvar::clear_all();
    xb::settings() = xb::Settings{};
    xb::register_builtins();
    xb::eval::register_eval_builtins();
    tables::register_tables_routines();
    ntx::install_ntx();
    areas_ = std::make_unique<dbf::WorkAreas>();
    areas_->install();
    auto backend = std::make_unique<con::HeadlessBackend>();
    backend_ = backend.get();
    console_ = std::make_unique<con::Console>(std::move(backend));
    prev_console_ = con::set_active_console(console_.get());
    xb::routines::define("MYALERT", [this](xb::Args a) -> xb::Value {
      alerts_.push_back(xb::cp852_to_utf8(xb::arg(a, 0).str_or()));
      if (answers_.empty()) return 0;
      int r = answers_.front();
      answers_.pop_front();
      return r;
    });
    xb::routines::define("SETDRVRPATH", [](xb::Args) -> xb::Value { return ""; });
    tables::ERASECHECKED();
    tables::SELDICTINIT();
    tables::OPUM(false);
    tables::GETOPENMODE(false);
  }

  void TearDown() override {
    tables::set_pause({});
    areas_.reset();
    con::set_active_console(prev_console_);
    console_.reset();
    xb::memvar::clear_all();
    dir_.reset();
  }

  // Host path of a file of the data folder.
  std::string host(const std::string& name) const { return root_ + "/DANE/" + name; }
  static constexpr const char* kData = "\\DANE\\";

  bool exists(const std::string& name) const { return std::filesystem::exists(host(name)); }
  // The identity of a file's current content: inode and change time; a
  // file written anew gets another.
  std::string inode(const std::string& name) const {
    struct stat st {};
    if (::stat(host(name).c_str(), &st) != 0) return {};
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_ctim.tv_sec) + "." +
           std::to_string(st.st_ctim.tv_nsec);
  }

  // Creates table `name` in the data folder with `fields` and the records
  // of `rows` (one vector of values per record, in field order); the
  // records whose number is in `deleted` are marked deleted.
  void make_table(const std::string& name, const std::vector<dbf::FieldDef>& fields,
                  const std::vector<std::vector<xb::Value>>& rows = {}, const std::vector<int>& deleted = {}) {
    ASSERT_TRUE(dbf::Table::create(host(name), fields).is_ok());
    dbf::WorkAreas& wa = *areas_;
    ASSERT_TRUE(wa.use(900, host(name), "MAKE", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *wa.area(900);
    for (size_t r = 0; r < rows.size(); ++r) {
      ASSERT_TRUE(a.append_blank().is_ok());
      for (size_t f = 0; f < rows[r].size(); ++f) {
        dbf::Status s = a.put(int(f), rows[r][f]);
        ASSERT_TRUE(s.is_ok()) << s.to_string();
      }
      for (int d : deleted) {
        if (d == int(r) + 1) {
          ASSERT_TRUE(a.delete_record().is_ok());
        }
      }
    }
    ASSERT_TRUE(a.commit().is_ok());
    ASSERT_TRUE(wa.close(900).is_ok());
  }

  // Structure of a table file as "NAME C10;..."
  std::string structure(const std::string& name) const {
    std::vector<dbf::FieldDef> fs;
    if (!dbf::Table::read_structure(host(name), &fs).is_ok()) return "?";
    std::string s;
    for (const dbf::FieldDef& f : fs)
      s += f.name + " " + f.type + std::to_string(f.len) + (f.dec ? "." + std::to_string(f.dec) : "") + ";";
    return s;
  }

  // Structure of the table open in work area n, in the same form.
  std::string open_structure(int n) {
    std::string s;
    for (const dbf::Field& f : areas_->area(n)->table()->fields())
      s += f.name() + " " + f.def.type + std::to_string(f.len()) + (f.dec() ? "." + std::to_string(f.dec()) : "") +
           ";";
    return s;
  }

  dbf::WorkArea& area(int n) { return *areas_->area(n); }
  xb::Value field(int n, const char* name) {
    xb::Value v;
    EXPECT_TRUE(area(n).get(name, v).is_ok()) << name;
    return v;
  }

  // An ad-hoc descriptor (number 502) of table `file` in the data folder.
  tables::TableDesc adhoc(const std::string& file, std::vector<tables::FieldReq> fields,
                          std::vector<tables::IndexEntry> indexes = {}) {
    tables::TableDesc d;
    d.number = 502;
    d.alias = "ROB";
    d.file = file;
    d.fields = std::move(fields);
    d.indexes = std::move(indexes);
    tables::ZEVAPREPARE(d, {}, nullptr, kData);
    return d;
  }

  std::unique_ptr<zv_test::TempDir> dir_;
  std::string root_;
  std::unique_ptr<dbf::WorkAreas> areas_;
  con::HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<con::Console> console_;
  con::Console* prev_console_ = nullptr;
  std::vector<std::string> alerts_;  // UTF-8
  std::deque<int> answers_;
};

}  // namespace tables_test
