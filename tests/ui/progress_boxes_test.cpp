// The table layer's progress and wait boxes drawn over a dialog: a table
// opened, rebuilt or waited for while a dialog window is current shows its
// box in that window, and once the work ends the screen is as it was
// before, in the dialog and under it.  The toolkit's own boxes draw; the
// waits are for a real second process.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/processes.h"
#include "console/keys.h"
#include "dbf/intent.h"
#include "platform/paths.h"
#include "tables/alias_dict.h"
#include "tables/dbfopen.h"
#include "tables/register_tables.h"
#include "tables/table_open.h"
#include "tables/table_services.h"
#include "tables/timed_locks.h"
#include "tables/ui_bridge.h"
#include "ui/dialog_window.h"
#include "ui/progress.h"
#include "ui/table_fixture.h"
#include "xbase/args.h"
#include "xbase/cp852.h"

namespace ui::testing {
namespace {

using zv_test::Channel;
using zv_test::join;
using zv_test::spawn;

class ProgressBoxes : public TableUiTest {
 protected:
  ProgressBoxes() {
    std::filesystem::create_directory(dir_.path() + "/DANE");
    plat::set_install_root(dir_.path());
    tables::register_tables_routines();
    tables::ERASECHECKED();
    tables::SELDICTINIT();
    tables::OPUM(false);
    tables::GETOPENMODE(false);
    // The toolkit's box, and the screen as the user sees it while it shows.
    xb::routines::define("ODOMETER1", [this](xb::Args a) {
      ui::ODOMETER1(xb::arg(a, 0).str_or(), xb::arg(a, 1).str_or(), xb::arg(a, 2).num_or(0),
                    xb::arg(a, 3).num_or(0), false);
      seen_.push_back(con().screen_text());
      return xb::Value();
    });
    tables::set_pause([this](double) {
      seen_.push_back(con().screen_text());
      return con::K_ESC;  // the user gives the wait up
    });
    make_table();
  }
  ~ProgressBoxes() override { tables::set_pause({}); }

  std::string data(const char* name) const { return dir_.path() + "/DANE/" + name; }

  void make_table() {
    const std::vector<dbf::FieldDef> fields = {{"KONTO", 'C', 10, 0}};
    ASSERT_TRUE(dbf::Table::create(data("ROB.DBF"), fields).is_ok());
    ASSERT_TRUE(areas_.use(900, data("ROB.DBF"), "MAKE", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *areas_.area(900);
    for (const char* k : {"B", "A", "C"}) {
      ASSERT_TRUE(a.append_blank().is_ok());
      ASSERT_TRUE(a.put("KONTO", xb::Value(k)).is_ok());
    }
    ASSERT_TRUE(areas_.close(900).is_ok());
  }

  // The table ROB.DBF of the data folder (area 502), indexed on KONTO
  // into ROB.NTX unless `indexed` is false.
  static tables::TableDesc rob(bool indexed = true) {
    tables::TableDesc d;
    d.number = 502;
    d.alias = "ROB";
    d.file = "ROB.DBF";
    if (indexed) d.indexes = {{"ROB.NTX", "KONTO"}};
    tables::ZEVAPREPARE(d, {}, nullptr, "\\DANE\\");
    return d;
  }

  // Another station holding ROB.DBF: opened exclusively, or shared with
  // record 1 locked.  It says 'r' when it holds, ends on any byte.
  pid_t holder(Channel& ch, bool exclusive) {
    const std::string path = data("ROB.DBF");
    return spawn([&ch, path, exclusive] {
      dbf::WorkAreas wa;
      if (!wa.use(20, path, "OTHER", dbf::OpenMode{!exclusive, false}).is_ok()) return 1;
      if (!exclusive && !wa.area(20)->lock_record(1).is_ok()) return 2;
      ch.tell_parent('r');
      ch.from_parent();
      return 0;
    });
  }

  // A dialog window over a marked main screen, its own rows written too.
  void open_dialog() {
    for (int r = 0; r <= con().max_row(); ++r) con().write_at(r, 0, std::string(80, 'x'));
    ui::DialogWindowSpec spec;
    spec.height = 16;
    spec.width = 70;
    ui::DLGALERTPROLOG(spec);
    for (int r = 0; r <= con().max_row(); ++r) con().write_at(r, 0, "okno " + std::to_string(r));
  }

  std::vector<std::string> seen_;  // UTF-8 screens while a box showed
};

// Each box was seen in the dialog and is gone when its work ends.
TEST_F(ProgressBoxes, EveryBoxOverADialogLeavesTheScreenAsItWas) {
  struct Case {
    const char* name;
    const char* shown;                 // a text of the box while it shows
    std::function<void()> before;      // set-up before the dialog opens
    std::function<void()> run;         // the work, the dialog current
    int other = -1;                    // another station: 0 shared with a record lock, 1 exclusive
  };
  const Case cases[] = {
      {"index files missing at the open", "Indeksowanie zbioru: \\DANE\\ROB.DBF", [] {},
       [] { EXPECT_TRUE(tables::DBFOPEN(rob(), "")); }},
      {"reorganisation", "Reorganizacja zbioru.", [] {}, [] { EXPECT_TRUE(tables::DBFOPEN(rob(), "R")); }},
      {"index on the current table", "Indeksowanie bieżącego zbioru",
       [] { ASSERT_TRUE(tables::DBFOPEN(rob(false), "N")); },
       [] { EXPECT_TRUE(tables::CRTINDEX({"\\DANE\\ROB2.NTX", "KONTO"})); }},
      {"repair after an interrupted change", "Naprawa zbioru po przerwanej operacji",
       [this] {
         dbf::IntentLog log(data("ROB.DBF"));
         dbf::Intent in;
         in.op = "UPDATE";
         in.indexes = {data("ROB.NTX")};
         ASSERT_TRUE(log.record(in).is_ok());
         log.abandon();  // as a killed run leaves it
       },
       [] { EXPECT_TRUE(tables::DBFOPEN(rob(), "")); }},
      {"wait for a record lock", "Proszę czekać na dostęp do rekordu z ROB",
       [] { ASSERT_TRUE(tables::DBFOPEN(rob(false), "H")); }, [] { EXPECT_FALSE(tables::LOCKREC(false)); }, 0},
      {"wait for the table", "Proszę czekać na dostęp do zbioru \\DANE\\ROB.DBF", [] {},
       [] { EXPECT_FALSE(tables::DBFOPEN(rob(), "HE")); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(data("ROB.NTX"));
    seen_.clear();
    c.before();
    Channel ch;
    const pid_t other = c.other < 0 ? 0 : holder(ch, c.other == 1);
    if (other) {
      ASSERT_EQ(ch.from_child(), 'r');
    }
    open_dialog();
    const std::string before = con().screen_text();
    c.run();
    const std::string after = con().screen_text();
    EXPECT_TRUE(after == before) << after;
    EXPECT_TRUE(std::any_of(seen_.begin(), seen_.end(),
                            [&](const std::string& s) { return s.find(c.shown) != std::string::npos; }))
        << (seen_.empty() ? std::string("nothing shown") : seen_.back());
    ui::DLGALERTEPILOG();
    if (other) {
      ch.tell_child('q');
      EXPECT_EQ(join(other), 0);
    }
    areas_.close_all();
  }
}

}  // namespace
}  // namespace ui::testing
