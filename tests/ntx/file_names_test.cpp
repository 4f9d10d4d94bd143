// Failures of table, memo and index files name the file as the program
// names it ("\BAZA\PPK.DBF"), never the host path under the installation
// root, whatever the failure: a missing or unreadable file, a damaged one,
// one in use elsewhere, a failed write.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dbf/ntx/ntx_order.h"
#include "dbf/table.h"
#include "dbf/table_routines.h"
#include "dbf/work_areas.h"
#include "ntx/ntx_test_util.h"
#include "platform/fault_fs.h"
#include "platform/paths.h"
#include "xbase/builtins.h"
#include "xbase/cp852.h"
#include "xbase/error.h"
#include "xbase/eval/eval_builtins.h"
#include "xbase/settings.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace ntx {
namespace {

// The default table layout for cases that need only a valid table.
const std::vector<dbf::FieldDef> kFields = {{"KONTO", 'C', 13, 0}, {"WN", 'N', 12, 2}};

class FileNamesTest : public testing::Test {
 protected:
  void SetUp() override {
    xb::register_builtins();
    xb::eval::register_eval_builtins();
    dbf::register_table_routines();
    install_ntx();
    old_root_ = plat::install_root();
    // With the root set to the temporary folder, plat::resolve maps program names such as
    // "\BAZA\X.DBF" to host paths under it. The old root is put back in TearDown.
    plat::set_install_root(dir_.path());
    std::filesystem::create_directory(dir_.file("BAZA"));
    areas_.install();
  }
  void TearDown() override {
    areas_.close_all();
    plat::set_install_root(old_root_);
  }

  // A table made under its program name.
  void make(const std::string& name, const std::vector<dbf::FieldDef>& fields = kFields) {
    // Tables are made through plat::resolve, so their host paths match those the opens resolve.
    dbf::Status s = dbf::Table::create(plat::resolve(name), fields);
    ASSERT_TRUE(s) << xb::cp852_to_utf8(s.to_string());
  }
  dbf::Status use(int area, const std::string& name, bool shared = false) {
    return areas_.use(area, plat::resolve(name), "", dbf::OpenMode{shared, false});
  }

  ntx_test::TempDir dir_;
  std::string old_root_;
  dbf::WorkAreas areas_;
  xb::SettingsScope settings_;
};

TEST_F(FileNamesTest, EveryFailureNamesTheFileAsTheProgramDoes) {
  struct Case {
    const char* what;
    std::function<dbf::Status()> run;
    const char* text;  // the start of the description (UTF-8)
    const char* file;  // the file named
  };
  // The host path, used for direct filesystem calls that set up each failure.
  const std::string base = dir_.file("BAZA/");
  const Case cases[] = {
      {"missing table", [&] { return use(1, "\\BAZA\\PPK.DBF"); }, "Nie można otworzyć pliku", "\\BAZA\\PPK.DBF"},
      {"folder in place of the table",
       [&] {
         // A folder in the table's place makes the open fail as unopenable rather than missing.
         std::filesystem::create_directory(base + "ZLY.DBF");
         return use(1, "\\BAZA\\ZLY.DBF");
       },
       "Nie można otworzyć pliku", "\\BAZA\\ZLY.DBF"},
      {"table named with a drive and in other case",
       [&] {
         std::filesystem::create_directory(base + "INNY.DBF");
         // A drive letter and lower case still give the normalised program name in the error.
         return use(1, "c:\\baza\\inny.dbf");
       },
       "Nie można otworzyć pliku", "\\BAZA\\INNY.DBF"},
      {"damaged table header",
       [&] {
         // Ten bytes are too few for any table header, so the file reads as damaged.
         ntx_test::write_file(base + "KRT.DBF", std::vector<uint8_t>(10, 0x03));
         return use(1, "\\BAZA\\KRT.DBF");
       },
       "Uszkodzony zbiór", "\\BAZA\\KRT.DBF"},
      {"missing memo file",
       [&] {
         make("\\BAZA\\MEMO.DBF", {{"OPIS", 'M', 10, 0}});
         // Without its memo file, the failure names the DBT, not the DBF that was opened.
         std::filesystem::remove(base + "MEMO.DBT");
         return use(1, "\\BAZA\\MEMO.DBF");
       },
       "Brak zbioru memo", "\\BAZA\\MEMO.DBT"},
      {"table in exclusive use in another area",
       [&] {
         make("\\BAZA\\OK.DBF");
         EXPECT_TRUE(use(1, "\\BAZA\\OK.DBF"));
         // Area 1 holds the table exclusively, so a shared open of it in area 2 fails as locked.
         return areas_.use(2, plat::resolve("\\BAZA\\OK.DBF"), "DRUGI", dbf::OpenMode{true, false});
       },
       "Plik zablokowany przez inne stanowisko", "\\BAZA\\OK.DBF"},
      {"table created in a missing folder",
       [&] { return dbf::Table::create(plat::resolve("\\BRAK\\NOWY.DBF"), kFields); }, "Nie można otworzyć pliku",
       "\\BRAK\\NOWY.DBF"},
      {"missing index",
       [&] {
         make("\\BAZA\\IDX.DBF");
         EXPECT_TRUE(use(1, "\\BAZA\\IDX.DBF"));
         return areas_.area(1)->add_order_file(plat::resolve("\\BAZA\\IDX1.NTX"));
       },
       "Nie można otworzyć zbioru indeksowego \\BAZA\\IDX1.NTX", "\\BAZA\\IDX1.NTX"},
      {"damaged index",
       [&] {
         make("\\BAZA\\IDY.DBF");
         EXPECT_TRUE(use(1, "\\BAZA\\IDY.DBF"));
         // 2048 bytes of one repeated value are not a valid index header.
         ntx_test::write_file(base + "IDY1.NTX", std::vector<uint8_t>(2048, 0xEE));
         return areas_.area(1)->add_order_file(plat::resolve("\\BAZA\\IDY1.NTX"));
       },
       "Uszkodzony zbiór indeksowy \\BAZA\\IDY1.NTX", "\\BAZA\\IDY1.NTX"},
      {"table rewritten by PACK",
       [&] {
         make("\\BAZA\\PAK.DBF");
         EXPECT_TRUE(use(1, "\\BAZA\\PAK.DBF"));
         dbf::WorkArea& a = *areas_.area(1);
         EXPECT_TRUE(a.append_blank());
         EXPECT_TRUE(a.pack());
         // After PACK rewrites the table, which holds one record, locking record 5 fails, and the
         // error still names the table by its program name.
         return a.lock_record(5);
       },
       "Blokada rekordu spoza zbioru", "\\BAZA\\PAK.DBF"},
      {"index built into a missing folder",
       [&] {
         make("\\BAZA\\IDZ.DBF");
         EXPECT_TRUE(use(1, "\\BAZA\\IDZ.DBF"));
         dbf::WorkArea& a = *areas_.area(1);
         std::unique_ptr<dbf::Order> o;
         // Creating into a missing folder fails on the folder, so the file named is "\BRAK", not
         // the index.
         return a.driver()->create_order(a, {.file = plat::resolve("\\BRAK\\IDZ1.NTX"), .key = "KONTO"}, &o);
       },
       "Nie można utworzyć zbioru roboczego", "\\BRAK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dbf::Status s = c.run();
    ASSERT_FALSE(s);
    // rfind(text, 0) == 0 means the description starts with the expected text; the description is
    // converted from CP852 so it compares with the UTF-8 literals.
    EXPECT_EQ(xb::cp852_to_utf8(s.description()).rfind(c.text, 0), 0u) << xb::cp852_to_utf8(s.description());
    EXPECT_EQ(s.file(), c.file);
    // The conversion to an error keeps the program name in filename.
    const xb::Error e = xb::to_error(s, "DBUSEAREA", "DBFNTX");
    EXPECT_EQ(e.filename, c.file);
    // Neither the description nor the file name may contain the temporary folder's host path.
    EXPECT_EQ((e.description + " " + e.filename).find(dir_.path()), std::string::npos);
    // Closing every area lets the next case start with no table open.
    areas_.close_all();
  }
}

// Writes, syncs, truncations and locks that fail name the file the same way.
TEST_F(FileNamesTest, FailedWritesAndLocksNameTheFileAsTheProgramDoes) {
  make("\\BAZA\\ZAPIS.DBF");
  plat::FaultyFs faults;
  plat::ScopedFs scoped(faults);
  int n = 1;
  for (;; ++n) {
    SCOPED_TRACE(n);
    // The nth change or lock operation fails. n grows by one each run until a run meets no fault,
    // so every such operation in the sequence is tried once.
    faults.fail_nth(n, plat::FaultyFs::kChanges | plat::FaultyFs::kLock);
    dbf::Status s = use(1, "\\BAZA\\ZAPIS.DBF", true);
    // Each step runs only when the one before succeeded, so s holds the first failure.
    if (s) {
      dbf::WorkArea& a = *areas_.area(1);
      s = a.append_blank();
      if (s) s = a.put("KONTO", xb::Value(std::string("201")));
      if (s) s = a.commit();
      if (s) s = areas_.close(1);
    }
    areas_.close_all();
    // When the fault has not fired, the sequence has fewer operations than n, and all of them have
    // been tried.
    if (!faults.fired()) break;
    ASSERT_FALSE(s) << "a failed step reported as success";
    EXPECT_EQ(s.file(), "\\BAZA\\ZAPIS.DBF") << xb::cp852_to_utf8(s.to_string());
  }
  // More than three runs show that the sequence did meet faults, so the checks above were not
  // vacuous.
  EXPECT_GT(n, 3) << "the steps met no fault";
}

}  // namespace
}  // namespace ntx
