// Report tests: a headless console with the toolkit and the report engine
// registered, a temporary current folder (print files land there) and a
// small table DANE.DBF open in area 1.
//
// Every test starts and ends with no printer prepared (one-document mode
// off, no printer object, output not to the printer), so a test that stops
// at a failed assertion leaves nothing to the next one.  Devices open
// printers through a spooler that knows none: a test never reaches the
// CUPS server of the machine (nor makes libcups read the user's options)
// unless it installs a spooler of its own or asks for libcups.  Routines a
// test defines or replaces (often with its own locals captured) get back
// the bodies they had when the test began; one the test made anew answers
// NIL from then on.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dbf/driver.h"
#include "dbf/table.h"
#include "dbf/table_routines.h"
#include "dbf/test_util.h"
#include "dbf/work_areas.h"
#include "dbf/ntx/ntx_order.h"
#include "reports/devices/pdf_driver.h"
#include "reports/devices/save_dialog.h"
#include "reports/devices/spooler.h"
#include "reports/plain_output.h"
#include "reports/printer.h"
#include "reports/record_loop.h"
#include "reports/register_reports.h"
#include "reports/printer_records.h"
#include "reports/router.h"
#include "ui/ui_fixture.h"
#include "xbase/builtins.h"
#include "xbase/cp852.h"
#include "xbase/eval/eval_builtins.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/settings.h"

namespace rpt::testing {

// How a print file ends a line and a page.
inline constexpr const char* kEol = "\r\n";
inline constexpr const char* kPage = "\f\r";

class ReportTest : public ui::testing::UiTest {
 protected:
  ReportTest() {
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    xb::register_builtins();
    xb::eval::register_eval_builtins();
    dbf::register_table_routines();
    ntx::install_ntx();
    register_reports();
    areas_.install();
    xb::settings().deleted = false;
    end_printing();
    spooler_factory() = [] { return std::unique_ptr<Spooler>(new NoPrinters); };
    PRNSGETDEFAULT();
    restore_print_target("");
    WINCHNG2FILE();
    install_printer_system(fixed_printer_system({}, {}));
    printer_list().clear();
    report_clock().date = [] { return std::string("26.12.14"); };
    report_clock().time = [] { return std::string("12:34:56"); };
    // Module title and data-set texts: none unless a test gives them.
    for (const char* name : {"GCFGNSSS", "SETDRVRPAR", "STARTWYDR"})
      xb::routines::define(name, [](xb::Args) { return xb::Value(); });
    for (const std::string& name : xb::routines::names()) {
      const xb::Routine* r = xb::routines::find(xb::RoutineName::held(name));
      routines_before_.push_back({name, r->fn, r->hook});
    }
  }
  ~ReportTest() override {
    restore_routines();
    end_printing();
    areas_.close_all();
    report_clock() = ReportClock{};
    std::filesystem::current_path(old_cwd_);
  }

  // DANE.DBF with NAZWA C 10 and KWOTA N 8 2, records "A01".."Ann" with
  // KWOTA = n, opened in area 1.
  dbf::WorkArea& table(int records) {
    const std::vector<dbf::FieldDef> fields = {{"NAZWA", 'C', 10, 0}, {"KWOTA", 'N', 8, 2}};
    EXPECT_TRUE(dbf::Table::create(dir_.file("DANE.DBF"), fields).is_ok());
    EXPECT_TRUE(areas_.use(1, dir_.file("DANE.DBF"), "", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *areas_.area(1);
    for (int i = 1; i <= records; ++i) {
      EXPECT_TRUE(a.append_blank().is_ok());
      char name[16];
      std::snprintf(name, sizeof name, "A%02d", i);
      EXPECT_TRUE(a.put("NAZWA", xb::Value(name)).is_ok());
      EXPECT_TRUE(a.put("KWOTA", xb::Value::num(i, 8, 2)).is_ok());
    }
    EXPECT_TRUE(a.go_top().is_ok());
    return a;
  }
  void index_on(dbf::WorkArea& a, const std::string& file, const std::string& key) {
    dbf::IndexSpec spec;
    spec.file = dir_.file(file);
    spec.key = key;
    std::unique_ptr<dbf::Order> o;
    ASSERT_TRUE(a.driver()->create_order(a, spec, &o).is_ok());
    a.add_order(std::move(o));
  }
  std::string file_bytes(const std::string& name) const { return dbf::test::read_bytes(dir_.file(name)); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_.file(name)); }

  // The field NAZWA and KWOTA of the current record as one line.
  static std::string record_line() {
    dbf::WorkArea& a = dbf::WorkAreas::installed()->selected_area();
    xb::Value n, k;
    (void)a.get("NAZWA", n);
    (void)a.get("KWOTA", k);
    return n.str() + " " + std::to_string(int(k.num()));
  }

  void restore_routines() {
    std::set<std::string> known;
    for (const SavedRoutine& s : routines_before_) {
      xb::Routine* r = xb::routines::find(xb::RoutineName::held(s.name));
      r->fn = s.fn;
      r->hook = s.hook;
      known.insert(s.name);
    }
    for (const std::string& name : xb::routines::names())
      if (!known.count(name)) {
        xb::Routine* r = xb::routines::find(xb::RoutineName::held(name));
        r->fn = [](xb::Args) { return xb::Value(); };
        r->hook = true;
      }
  }
  // A PDF report's end as a test leaves it: the document ended, the former
  // printer back, no save dialog and no printer chosen by name.
  static void end_pdf_printing() {
    ENDTOPDF();
    WINENDPRN();
    SETLOCALPRINTER(nullptr);
    PlainPrinter::instance().set_to_printer(false);
    save_file_dialog() = nullptr;
    current_printer_name().clear();
  }
  static void end_printing() {
    SETONEDOCUMENT(false);
    WINENDPRN();
    SETLOCALPRINTER(nullptr);
    PlainPrinter::instance().set_to_printer(false);
  }
  // A print system without printers: nothing opens.
  struct NoPrinters : Spooler {
    bool open(const std::string&) override { return false; }
    bool start_job(const std::string&, const std::string&, const Options&) override { return false; }
    bool write(std::string_view) override { return false; }
    bool end_job() override { return false; }
    void cancel_job() override {}
    void close() override {}
  };

  struct SavedRoutine {
    std::string name;
    xb::RoutineFn fn;
    bool hook;
  };
  std::vector<SavedRoutine> routines_before_;

  dbf::test::TempDir dir_;
  dbf::WorkAreas areas_;
  std::filesystem::path old_cwd_;
  xb::SettingsScope settings_scope_;
};

}  // namespace rpt::testing
