// The open protocol on real files, with a second real process wherever
// another station is involved.
#include "table_fixture.h"

#include <fstream>

#include "console/keys.h"
#include "platform/files.h"
#include "tables/fk_dictionary.h"
#include "tables/path_lock.h"
#include "tables/regenerate.h"
#include "tables/structure_merge.h"
#include "tables/table_open.h"
#include "tables/table_services.h"
#include "xbase/dates.h"
#include "xbase/strfun.h"

#include <sys/resource.h>

#include <fstream>
#include <set>

namespace tables_test {
namespace {

using dbf::FieldDef;
using tables::C;
using tables::N;

class DbfOpen : public TablesTest {};

// Another station holding table `path` open exclusively until told to quit.
pid_t hold_exclusively(Channel& ch, const std::string& path) {
  return spawn([&ch, path] {
    std::unique_ptr<dbf::Table> t;
    if (!dbf::Table::open(path, dbf::OpenMode{false, false}, &t).is_ok()) return 1;
    ch.tell_parent('r');
    ch.from_parent();
    return 0;
  });
}

TEST_F(DbfOpen, BusyTableIsTriedElevenTimesThenRefused) {
  make_table("ROB.DBF", {{"KONTO", 'C', 10, 0}});
  Channel ch;
  pid_t other = hold_exclusively(ch, host("ROB.DBF"));
  ASSERT_EQ(ch.from_child(), 'r');

  std::vector<std::string> status;
  tables::set_pause([&](double s) {
    EXPECT_EQ(s, 0.5);
    status.push_back(console_->screen_row(24));
    return 0;
  });
  EXPECT_FALSE(tables::DBFOPEN(adhoc("ROB.DBF", {C("KONTO", 10)}), ""));
  EXPECT_EQ(status.size(), 11u);
  EXPECT_NE(status[0].find("Proszę czekać na dostęp do zbioru " + adhoc("ROB.DBF", {}).table_path() + " ..."),
            std::string::npos)
      << status[0];
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_NE(alerts_[0].find("(DOS 32)"), std::string::npos) << alerts_[0];
  EXPECT_FALSE(area(502).in_use());
  EXPECT_EQ(areas_->selected(), 502);

  // Mode I against a table another station has open: the open waits and
  // fails; the index build never starts.
  status.clear();
  EXPECT_FALSE(tables::DBFOPEN(adhoc("ROB.DBF", {}, {{"ROB.NTX", "FIELD->KONTO"}}), "IH"));
  EXPECT_EQ(status.size(), 11u);
  EXPECT_FALSE(exists("ROB.NTX"));

  ch.tell_child('q');
  EXPECT_EQ(join(other), 0);
  EXPECT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {C("KONTO", 10)}), ""));
}

TEST_F(DbfOpen, EscGivesUpTheWait) {
  make_table("ROB.DBF", {{"KONTO", 'C', 10, 0}});
  Channel ch;
  pid_t other = hold_exclusively(ch, host("ROB.DBF"));
  ASSERT_EQ(ch.from_child(), 'r');
  int waits = 0;
  tables::set_pause([&](double) { return ++waits == 3 ? con::K_ESC : 0; });
  EXPECT_FALSE(tables::DBFOPEN(adhoc("ROB.DBF", {}), ""));
  EXPECT_EQ(waits, 3);
  EXPECT_TRUE(alerts_.empty());  // the user gave up: nothing to report
  ch.tell_child('q');
  EXPECT_EQ(join(other), 0);
}

TEST_F(DbfOpen, MissingFieldAddedWithItsFillAndDeletedRecordsGone) {
  // OBRMC without DATA_OP and DZIENNIK; one record deleted.
  tables::TableDesc d = *tables::ZEVAFILE(133);
  tables::ZEVAPREPARE(d, {}, nullptr, kData);
  std::vector<tables::FieldReq> reduced;
  for (const tables::FieldReq& f : d.fields)
    if (f.name != "DATA_OP" && f.name != "DZIENNIK") reduced.push_back(f);
  tables::MergeResult m = tables::merge_structure({{"KONTO", 'C', 13, 0}, {"MM", 'C', 2, 0}}, reduced, false);
  ASSERT_TRUE(m.ok());
  int tresc = 0;
  for (size_t i = 0; i < m.fields.size(); ++i)
    if (m.fields[i].name == "TRESC") tresc = int(i);
  auto row = [&](const char* konto, const char* text) {
    std::vector<xb::Value> r(m.fields.size());
    for (size_t i = 0; i < r.size(); ++i) {
      switch (m.fields[i].type) {
        case 'N': r[i] = 0; break;
        case 'D': r[i] = xb::Date{}; break;
        default: r[i] = ""; break;
      }
    }
    r[0] = konto;
    r[size_t(tresc)] = text;
    return r;
  };
  make_table("OBRMC.DBF", m.fields,
             {row("201", "951231 faktura"), row("202", "usunięty"), row("203", "090115 wyciąg")}, {2});

  ASSERT_TRUE(tables::ZEVAOPEN(133, {}, "P", nullptr, kData));
  EXPECT_TRUE(alerts_.empty());
  dbf::WorkArea& a = area(133);
  EXPECT_EQ(a.reccount(), 2u);
  ASSERT_TRUE(a.set_order(0).is_ok());
  ASSERT_TRUE(a.go_to(1).is_ok());
  EXPECT_EQ(field(133, "KONTO").str(), "201          ");
  EXPECT_EQ(field(133, "DATA_OP").date(), xb::make_date(1995, 12, 31));
  EXPECT_EQ(field(133, "DZIENNIK").str(), "DZ ");
  ASSERT_TRUE(a.go_to(2).is_ok());
  EXPECT_EQ(field(133, "KONTO").str(), "203          ");
  EXPECT_EQ(field(133, "DATA_OP").date(), xb::make_date(2009, 1, 15));
  for (const char* ntx : {"OBRMC.NTX", "OBRMC1.NTX", "OBRMC2.NTX"}) EXPECT_TRUE(exists(ntx)) << ntx;
  EXPECT_EQ(a.order_count(), 3);
  // Nothing of the rebuild is left behind.
  for (const auto& e : std::filesystem::directory_iterator(root_ + "/DANE"))
    EXPECT_NE(e.path().filename().string()[0], '$') << e.path();
}

TEST_F(DbfOpen, FieldsWidenedKeptOrNarrowed) {
  struct Case {
    uint16_t file_width;
    const char* mode;
    uint16_t want;
  };
  for (Case c : {Case{8, "", 10}, Case{12, "", 12}, Case{12, "T", 10}, Case{8, "T", 10}}) {
    SCOPED_TRACE(std::to_string(c.file_width) + c.mode);
    tables::ERASECHECKED();
    std::filesystem::remove(host("ROB.DBF"));
    make_table("ROB.DBF", {{"KONTO", 'C', c.file_width, 0}, {"ILE", 'N', 5, 0}}, {{"ABCDEFGH", 7}});
    ASSERT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {C("KONTO", 10)}), std::string("P") + c.mode));
    EXPECT_EQ(area(502).field(0)->len(), c.want);
    ASSERT_TRUE(area(502).go_top().is_ok());
    EXPECT_EQ(std::string(xb::alltrim(field(502, "KONTO").str())), "ABCDEFGH");
    EXPECT_EQ(field(502, "ILE").num(), 7);
    tables::ZEVACLOSE(502);
  }
}

TEST_F(DbfOpen, WidthNamingAMissingField) {
  make_table("ROB.DBF", {{"X", 'C', 1, 0}});
  tables::TableDesc d = adhoc("ROB.DBF", {C("KONTO4", std::string("KONTO"))});
  EXPECT_FALSE(tables::DBFOPEN(d, "P"));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0].rfind("Błąd kontroli struktury zbioru " + d.table_path() +
                                 ";Błędne odwołanie do pola KONTO (LEN)",
                             0),
            0u)
      << alerts_[0];
  EXPECT_FALSE(area(502).in_use());
}

TEST_F(DbfOpen, IndexStoredForAnotherKeyTextIsRebuilt) {
  make_table("ROB.DBF", {{"KONTO", 'C', 10, 0}}, {{"B"}, {"A"}});
  ASSERT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {}), "N"));
  ASSERT_TRUE(tables::CRTINDEX({"\\DANE\\ROB.NTX", "KONTO"}));
  tables::ZEVACLOSE(502);
  std::string before = inode("ROB.NTX");

  ASSERT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {}, {{"ROB.NTX", "FIELD->KONTO"}}), ""));
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(area(502).order(1)->key_text(), "FIELD->KONTO");
  EXPECT_NE(inode("ROB.NTX"), before);
  EXPECT_EQ(field(502, "KONTO").str(), "A         ");  // order 1 controls, top record
}

// The progress box of an index build is gone once the build ends: the
// screen under it comes back.
TEST_F(DbfOpen, IndexBuildPutsTheScreenBack) {
  make_table("ROB.DBF", {{"KONTO", 'C', 10, 0}}, {{"B"}, {"A"}});
  static int boxes = 0;
  boxes = 0;
  xb::routines::define("ODOMETER1", [](xb::Args a) -> xb::Value {
    ++boxes;
    if (con::has_active_console()) con::active_console().write_at(10, 5, xb::arg(a, 0).str_or());
    return {};
  });
  console_->write_at(10, 5, "pod oknem");
  const std::string before = console_->screen_text();
  ASSERT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {}, {{"ROB.NTX", "FIELD->KONTO"}}), "I"));
  EXPECT_GT(boxes, 0);
  EXPECT_EQ(console_->screen_text(), before);
}

// The reorganisation ("R": the table written anew, then its indexes) and
// the index build of CRTINDEX leave no progress box behind either.
TEST_F(DbfOpen, ReorganisationAndIndexBuildPutTheScreenBack) {
  make_table("ROB.DBF", {{"KONTO", 'C', 10, 0}}, {{"B"}, {"A"}});
  static int boxes = 0;
  boxes = 0;
  xb::routines::define("ODOMETER1", [](xb::Args a) -> xb::Value {
    ++boxes;
    if (con::has_active_console()) con::active_console().write_at(10, 5, xb::arg(a, 0).str_or());
    return {};
  });
  console_->write_at(10, 5, "pod oknem");
  const std::string before = console_->screen_text();
  ASSERT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {}, {{"ROB.NTX", "FIELD->KONTO"}}), "R"));
  EXPECT_GT(boxes, 0);
  EXPECT_EQ(console_->screen_text(), before);
  const tables::IndexRequest r(host("ROB2.NTX"), "KONTO");
  boxes = 0;
  ASSERT_TRUE(tables::CRTINDEX(r));
  EXPECT_GT(boxes, 0);
  EXPECT_EQ(console_->screen_text(), before);
}

// Index files whose stored texts are not the catalogue's: one planted with
// texts that call a routine, one with a FOR condition the catalogue lacks
// (it would hide records from every walk).  Each is rebuilt, and the stored
// texts never run: they are compared before any file is opened.
TEST_F(DbfOpen, IndexWithForeignTextsIsRebuiltWithoutRunningThem) {
  struct Case {
    const char* key;
    const char* for_cond;
  };
  const Case cases[] = {
      {"ZASADZONY(KONTO)", ""},
      {"KONTO", "ZASADZONY(KONTO)<>'A'"},
      {"KONTO", "KONTO<>'A'"},
  };
  int calls = 0;
  xb::routines::define("ZASADZONY", [&calls](xb::Args a) -> xb::Value {
    ++calls;
    return xb::arg(a, 0);
  });
  make_table("ROB.DBF", {{"KONTO", 'C', 10, 0}}, {{"B"}, {"A"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " FOR " + c.for_cond);
    ASSERT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {}), "N"));
    ASSERT_TRUE(tables::CRTINDEX({"\\DANE\\ROB.NTX", c.key, "", c.for_cond}));
    tables::ZEVACLOSE(502);
    const std::string before = inode("ROB.NTX");
    calls = 0;

    ASSERT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {}, {{"ROB.NTX", "KONTO"}}), ""));
    EXPECT_EQ(calls, 0);
    EXPECT_NE(inode("ROB.NTX"), before);
    EXPECT_EQ(area(502).order(1)->key_text(), "KONTO");
    EXPECT_EQ(area(502).order(1)->for_text(), "");
    EXPECT_EQ(field(502, "KONTO").str(), "A         ");  // every record is in the order
    tables::ZEVACLOSE(502);
  }
}

TEST_F(DbfOpen, CloseModeAndReuseMode) {
  make_table("ROB.DBF", {{"KONTO", 'C', 10, 0}});
  tables::TableDesc d = adhoc("ROB.DBF", {C("KONTO", 10)}, {{"ROB.NTX", "FIELD->KONTO"}});
  ASSERT_TRUE(tables::DBFOPEN(d, "C"));
  EXPECT_FALSE(area(502).in_use());
  EXPECT_EQ(tables::ERRRETFILE(502), d.table_path());

  // O after C: the table is not open, so it is opened.
  ASSERT_TRUE(tables::DBFOPEN(d, "OX"));
  ASSERT_TRUE(area(502).in_use());
  EXPECT_FALSE(area(502).table()->shared());
  const dbf::Table* first = area(502).table();
  ASSERT_TRUE(tables::DBFOPEN(d, "OX"));  // same sharing: reused as it is
  EXPECT_EQ(area(502).table(), first);
  ASSERT_TRUE(tables::DBFOPEN(d, "OH"));  // shared asked: opened again shared
  EXPECT_TRUE(area(502).table()->shared());
}

TEST_F(DbfOpen, BalanceCardWidenedAndItsSixIndexesBuilt) {
  make_table("KSO.DBF",
             {{"KONTO", 'C', 13, 0}, {"NAZWA", 'C', 40, 0}, {"NAZWA1", 'C', 40, 0}, {"POZABILANS", 'C', 1, 0}},
             {{"100", "Kasa", "Kasa główna", ""}, {"090", "Pozabilansowe", "", "T"}});
  ASSERT_TRUE(tables::ZEVAOPEN(131, {}, "P", nullptr, kData));
  EXPECT_TRUE(alerts_.empty());
  dbf::WorkArea& a = area(131);
  EXPECT_EQ(a.field(a.field_pos("NAZWA1"))->len(), 45);
  tables::TableDesc d = *tables::ZEVAFILE(131);
  ASSERT_EQ(a.order_count(), 6);
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(a.order(n)->key_text(), d.indexes[size_t(n) - 1].key);
    EXPECT_EQ(a.order(n)->for_text(), d.indexes[size_t(n) - 1].for_text);
  }
  auto keys_of = [&](int order) {
    std::string s;
    EXPECT_TRUE(a.set_order(order).is_ok());
    EXPECT_TRUE(a.go_top().is_ok());
    while (!a.eof()) {
      s += std::string(xb::alltrim(field(131, "KONTO").str())) + ";";
      EXPECT_TRUE(a.skip(1).is_ok());
    }
    return s;
  };
  EXPECT_EQ(keys_of(1), "090;100;");
  EXPECT_EQ(keys_of(3), "100;");  // balance accounts
  EXPECT_EQ(keys_of(5), "090;");  // off-balance accounts
}

TEST_F(DbfOpen, FailedSwapKeepsTheOldTable) {
  // Renames of a table without memo: old -> backup, new -> old; on failure
  // the backup goes back.  Fail each in turn, and the put-back too.
  struct Case {
    int first, count;
    bool backup_kept;  // the backup could not be put back: it stays
  };
  for (Case c : {Case{1, 1, false}, Case{2, 1, false}, Case{2, 2, true}}) {
    SCOPED_TRACE(std::to_string(c.first) + "/" + std::to_string(c.count));
    std::filesystem::remove_all(root_ + "/DANE");
    std::filesystem::create_directory(root_ + "/DANE");
    alerts_.clear();
    tables::ERASECHECKED();
    make_table("ROB.DBF", {{"KONTO", 'C', 8, 0}}, {{"A1"}, {"A2"}});
    tables::fail_rename_for_test(c.first, c.count);
    EXPECT_FALSE(tables::DBFOPEN(adhoc("ROB.DBF", {C("KONTO", 10)}), "P"));
    tables::fail_rename_for_test(0);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0].rfind("Błąd aktualizacj zbioru", 0), 0u) << alerts_[0];
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/DANE"))
      names.push_back(e.path().filename().string());
    if (c.backup_kept) {
      // The only copy of the data is the backup: it is kept and named.
      EXPECT_NE(alerts_[0].find(".$$F"), std::string::npos) << alerts_[0];
      bool backup = false;
      for (const std::string& n : names) backup = backup || n.find(".$$F") != std::string::npos;
      EXPECT_TRUE(backup);
    } else {
      EXPECT_EQ(names, std::vector<std::string>{"ROB.DBF"});
      EXPECT_EQ(structure("ROB.DBF"), "KONTO C8;");
      ASSERT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {}), "S"));
      EXPECT_EQ(area(502).reccount(), 2u);
      tables::ZEVACLOSE(502);
    }
  }
}

TEST_F(DbfOpen, FolderLockKeepsOtherStationsOut) {
  make_table("ROB.DBF", {{"KONTO", 'C', 10, 0}});
  Channel ch;
  pid_t other = spawn([&ch] {
    std::unique_ptr<tables::PathLock> lock = tables::LOCKPATH(kData);
    if (!lock) return 1;
    ch.tell_parent('r');
    ch.from_parent();
    return 0;
  });
  ASSERT_EQ(ch.from_child(), 'r');
  EXPECT_FALSE(tables::ISPATHFREE(kData));
  EXPECT_FALSE(tables::DBFOPEN(adhoc("ROB.DBF", {}), "E"));
  EXPECT_TRUE(alerts_.empty());
  answers_ = {1, 2};  // "Powtórz", then "Przerwij"
  EXPECT_FALSE(tables::DBFOPEN(adhoc("ROB.DBF", {}), ""));
  ASSERT_EQ(alerts_.size(), 2u);
  EXPECT_EQ(alerts_[0], "Brak dostępu do katalogu zbioru: " + adhoc("ROB.DBF", {}).table_path());
  EXPECT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {}), "L"));
  ch.tell_child('q');
  EXPECT_EQ(join(other), 0);
  EXPECT_TRUE(tables::ISPATHFREE(kData));  // the left-over file is removed
  EXPECT_FALSE(exists(tables::kPathLockName));
}

TEST_F(DbfOpen, UnknownNumberAndDeclinedCreation) {
  EXPECT_FALSE(tables::ZEVAOPEN(127, {}, "E"));
  EXPECT_TRUE(alerts_.empty());
  EXPECT_FALSE(tables::ZEVAOPEN(127));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "Próba otwarcia nieznanego zbioru !");

  answers_ = {2};  // "Nie"
  EXPECT_FALSE(tables::ZEVAOPEN(231, {}, "A", nullptr, kData));
  EXPECT_EQ(alerts_[1], "Stworzyć brakujący zbiór \\DANE\\PLANB.DBF");
  EXPECT_FALSE(exists("PLANB.DBF"));
}

// A table that cannot be opened is named as the program names it.
TEST_F(DbfOpen, UnopenableTableIsNamedAsTheProgramNamesIt) {
  std::filesystem::create_directory(host("PLANB.DBF"));
  EXPECT_FALSE(tables::ZEVAOPEN(231, {}, "A", nullptr, kData));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_NE(alerts_[0].find("Nie można otworzyć pliku \\DANE\\PLANB.DBF"), std::string::npos) << alerts_[0];
  EXPECT_EQ(alerts_[0].find(root_), std::string::npos) << alerts_[0];
}

// A damaged index file is refused with the cause and its name, once.
TEST_F(DbfOpen, DamagedIndexIsNamedOnce) {
  make_table("ROB.DBF", {{"KONTO", 'C', 10, 0}}, {{"B"}, {"A"}});
  const tables::TableDesc d = adhoc("ROB.DBF", {}, {{"ROB.NTX", "FIELD->KONTO"}});
  ASSERT_TRUE(tables::DBFOPEN(d, ""));
  tables::ZEVACLOSE(502);
  const struct Case {
    const char* what;
    size_t at;
    std::string bytes;
    const char* cause;
  } cases[] = {
      {"signature", 0, std::string(2, '\xFF'), "nieznana sygnatura"},
      {"root beyond the file", 4, std::string("\x00\x00\x01\x00", 4), "korzeń poza zbiorem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(tables::DBFOPEN(d, "I"));  // a sound index first
    tables::ZEVACLOSE(502);
    {
      std::fstream f(host("ROB.NTX"), std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(std::streamoff(c.at));
      f.write(c.bytes.data(), std::streamsize(c.bytes.size()));
    }
    alerts_.clear();
    EXPECT_FALSE(tables::DBFOPEN(d, ""));
    ASSERT_EQ(alerts_.size(), 1u);
    const std::string& text = alerts_[0];
    EXPECT_EQ(text.rfind("Błąd otwierania indeksów zbioru \\DANE\\ROB.DBF;", 0), 0u) << text;
    EXPECT_NE(text.find(c.cause), std::string::npos) << text;
    const size_t first = text.find("\\DANE\\ROB.NTX");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("\\DANE\\ROB.NTX", first + 1), std::string::npos) << text;
  }
}

// Reorganising keeps the bytes of every field as they stand: an amount,
// date or logical value that cannot be read stays what it was (for the
// checks and for a person to see), never read as another value and written
// back; only the deleted record goes.
TEST_F(DbfOpen, RebuildKeepsFieldsItCannotReadAsTheyStand) {
  using xb::Value;
  make_table("ROB.DBF", {{"KONTO", 'C', 10, 0}, {"KWOTA", 'N', 12, 2}, {"DATA", 'D', 8, 0}, {"ZNAK", 'L', 1, 0}},
             {{Value("100"), Value::num(1.5, 12, 2), Value(xb::make_date(2024, 1, 31)), Value(true)},
              {Value("200"), Value::num(2, 12, 2), Value(xb::Date{}), Value(false)},
              {Value("300"), Value::num(3, 12, 2), Value(xb::make_date(2024, 2, 29)), Value(false)},
              {Value("400"), Value::num(4, 12, 2), Value(xb::make_date(2024, 3, 31)), Value(true)}},
             {2});
  constexpr size_t kHdr = 32 + 4 * 32 + 2, kRec = 1 + 10 + 12 + 8 + 1;
  std::string bytes;
  ASSERT_TRUE(plat::read_file(host("ROB.DBF"), bytes).is_ok());
  ASSERT_EQ(bytes.size(), kHdr + 4 * kRec + 1);
  bytes.replace(kHdr + 11, 12, "  12a.4x    ");             // record 1: not an amount
  bytes.replace(kHdr + 23, 8, "2024xx99");                 // ... nor a date
  bytes.replace(kHdr + 2 * kRec + 11, 12, "************");  // record 3: an overflow mark
  bytes.replace(kHdr + 2 * kRec + 31, 1, "x");              // ... a logical that is none
  bytes.replace(kHdr + 3 * kRec + 11, 12, "   -0004.000");  // record 4: an amount written another way
  ASSERT_TRUE(plat::write_file_atomic(host("ROB.DBF"), bytes));
  const std::vector<std::string> kept = {bytes.substr(kHdr, kRec), bytes.substr(kHdr + 2 * kRec, kRec),
                                         bytes.substr(kHdr + 3 * kRec, kRec)};

  ASSERT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {}), "R"));
  EXPECT_TRUE(alerts_.empty()) << alerts_[0];
  EXPECT_EQ(area(502).reccount(), 3u);
  tables::ZEVACLOSE(502);
  std::string after;
  ASSERT_TRUE(plat::read_file(host("ROB.DBF"), after).is_ok());
  ASSERT_EQ(after.size(), kHdr + 3 * kRec + 1);
  for (size_t r = 0; r < kept.size(); ++r) EXPECT_EQ(after.substr(kHdr + r * kRec, kRec), kept[r]) << r + 1;
}

TEST_F(DbfOpen, AliasDictionaryModeUsesFreeAreas) {
  make_table("PLANB.DBF", {{"WARTOSC", 'N', 17, 2}, {"KONTO", 'C', 13, 0}, {"ZADANIE", 'C', 3, 0}});
  tables::GETOPENMODE(true);
  ASSERT_TRUE(tables::ZEVAOPEN(231, {}, "", nullptr, kData));
  EXPECT_EQ(tables::SELDICTSCAN(231), 5);
  EXPECT_TRUE(area(5).in_use());
  EXPECT_FALSE(area(231).in_use());
  EXPECT_EQ(tables::ZEVADBF(5), "PLANB.DBF");
  tables::ZEVACLOSE(231);
  EXPECT_FALSE(area(5).in_use());
  EXPECT_EQ(tables::SELDICTSCAN(231), 0);
}

TEST_F(DbfOpen, CloseAnyKeepsTheRunLongAreas) {
  make_table("ROB.DBF", {{"KONTO", 'C', 10, 0}});
  for (int a : {1, 3, 7, 500, 512}) {
    tables::TableDesc d = adhoc("ROB.DBF", {});
    d.number = a;
    d.alias = "R" + std::to_string(a);
    ASSERT_TRUE(tables::DBFOPEN(d, "H")) << a;
  }
  tables::SELDICTPUT(131, 9, "X.DBF");
  tables::DBCLOSEANY();
  for (int a : {1, 3, 500}) EXPECT_TRUE(area(a).in_use()) << a;
  for (int a : {7, 512}) EXPECT_FALSE(area(a).in_use()) << a;
  EXPECT_EQ(tables::SELDICTSCAN(131), 0);
}

TEST_F(DbfOpen, OpenAllRetriesAndKeepsRunLongAreas) {
  EXPECT_FALSE(tables::ZEVAOPENALL({}));
  EXPECT_TRUE(alerts_.empty());
  answers_ = {2};  // "Nie" after the first failure
  EXPECT_FALSE(tables::ZEVAOPENALL({231}, "E"));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "Niepoprawne otwarcie zbiorów danych!;;Ponowić próbę?");
}

}  // namespace
}  // namespace tables_test

namespace tables_test {
namespace {

TEST_F(DbfOpen, HelpTableNumbersOneAndTwoShareAreaOne) {
  std::filesystem::create_directories(root_ + "/QZ/INSTAL");
  ASSERT_TRUE(tables::ZEVAOPEN(2, {}, "AP"));
  EXPECT_TRUE(alerts_.empty()) << alerts_[0];
  EXPECT_EQ(area(1).alias(), "ZEVAHELP");
  EXPECT_EQ(area(1).order_count(), 4);
  EXPECT_TRUE(std::filesystem::exists(root_ + "/QZ/INSTAL/ZEVAHEL4.NTX"));
  tables::ZEVACLOSE(1);
  ASSERT_TRUE(tables::ZEVAOPEN(1));
  EXPECT_EQ(area(1).order_count(), 1);

  // The user table's first index keeps its FOR condition.
  ASSERT_TRUE(tables::ZEVAOPEN(3, {}, "AP"));
  EXPECT_EQ(area(3).order(1)->for_text(), "FIELD->AKTYWNY");
}

TEST_F(DbfOpen, OpenAllShortOfHandlesClosesOnlyOtherWorkAreas) {
  make_table("ROB.DBF", {{"KONTO", 'C', 10, 0}});
  for (int a : {1, 3, 7, 500}) {
    tables::TableDesc d = adhoc("ROB.DBF", {});
    d.number = a;
    d.alias = "R" + std::to_string(a);
    ASSERT_TRUE(tables::DBFOPEN(d, "H")) << a;
  }
  pid_t child = spawn([this] {
    // A descriptor limit that leaves exactly two numbers free (the listing's
    // own descriptor, counted as used, is one of them once closed).
    std::set<int> used;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
      used.insert(std::stoi(e.path().filename().string()));
    int limit = 0;
    for (int free = 0; free < 1; ++limit)
      if (used.count(limit) == 0) ++free;
    struct rlimit lim {rlim_t(limit), rlim_t(limit)};
    if (::setrlimit(RLIMIT_NOFILE, &lim) != 0) return 10;
    if (tables::FILES() != 2) return 20 + tables::FILES();
    (void)tables::ZEVAOPENALL({231}, "E");  // too few handles: other areas are closed first
    if (!area(1).in_use() || !area(3).in_use() || !area(500).in_use()) return 1;
    if (area(7).in_use()) return 2;
    return 0;
  });
  EXPECT_EQ(join(child), 0);
}

}  // namespace
}  // namespace tables_test

namespace tables_test {
namespace {

TEST_F(DbfOpen, WideningForDecimalsKeepsEveryIntegerDigit) {
  make_table("ROB.DBF", {{"KWOTA", 'N', 17, 0}}, {{999999999999999.0}}, {});
  ASSERT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {N("KWOTA", 15, 2)}), "P"));
  const dbf::Field* f = area(502).field(0);
  EXPECT_EQ(f->len(), 20);
  EXPECT_EQ(f->dec(), 2);
  ASSERT_TRUE(area(502).go_top().is_ok());
  EXPECT_EQ(area(502).field_raw(0), "  999999999999999.00");  // 15 integer digits kept
}

TEST_F(DbfOpen, UpgradeWaitsForExclusiveUse) {
  make_table("ROB.DBF", {{"KONTO", 'C', 8, 0}}, {{"A1"}});
  std::string before = inode("ROB.DBF");
  Channel ch;
  std::string path = host("ROB.DBF");
  pid_t other = spawn([&ch, path] {
    std::unique_ptr<dbf::Table> t;
    if (!dbf::Table::open(path, dbf::OpenMode{true, false}, &t).is_ok()) return 1;
    ch.tell_parent('r');
    ch.from_parent();
    return 0;
  });
  ASSERT_EQ(ch.from_child(), 'r');
  int waits = 0;
  tables::set_pause([&](double) { return ++waits, 0; });
  // Opening shared works, but the upgrade needs the table to itself.
  EXPECT_FALSE(tables::DBFOPEN(adhoc("ROB.DBF", {C("KONTO", 10)}), "HP"));
  EXPECT_EQ(waits, 11);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0].rfind("Błąd aktualizacj zbioru", 0), 0u) << alerts_[0];
  EXPECT_EQ(inode("ROB.DBF"), before);
  EXPECT_EQ(structure("ROB.DBF"), "KONTO C8;");
  ch.tell_child('q');
  EXPECT_EQ(join(other), 0);
  EXPECT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {C("KONTO", 10)}), "HP"));
  EXPECT_EQ(area(502).field(0)->len(), 10);
  EXPECT_TRUE(area(502).table()->shared());  // reopened as asked
}

TEST_F(DbfOpen, RegenerationCarriesMemoTexts) {
  make_table("ROB.DBF", {{"KONTO", 'C', 8, 0}, {"OPIS", 'M', 10, 0}},
             {{"A1", "pierwszy opis"}, {"A2", "drugi"}, {"A3", std::string(1500, 'x')}}, {2});
  ASSERT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {C("KONTO", 10), C("NOWE", 5, tables::fill_const("n"))}), "P"));
  dbf::WorkArea& a = area(502);
  EXPECT_EQ(a.reccount(), 2u);
  ASSERT_TRUE(a.go_to(1).is_ok());
  EXPECT_EQ(field(502, "OPIS").str(), "pierwszy opis");
  EXPECT_EQ(field(502, "NOWE").str(), "n    ");
  ASSERT_TRUE(a.go_to(2).is_ok());
  EXPECT_EQ(field(502, "OPIS").str(), std::string(1500, 'x'));
  EXPECT_TRUE(exists("ROB.DBT"));
  for (const auto& e : std::filesystem::directory_iterator(root_ + "/DANE"))
    EXPECT_NE(e.path().filename().string()[0], '$') << e.path();
}

}  // namespace
}  // namespace tables_test

namespace tables_test {
namespace {

TEST_F(DbfOpen, FillRuleErrorFailsTheUpgradeAndKeepsTheTable) {
  make_table("ROB.DBF", {{"KONTO", 'C', 8, 0}}, {{"A1"}});
  auto bad = xb::make_block([](xb::Args) -> xb::Value {
    xb::Error e;
    e.gen_code = xb::kGenArg;
    e.description = "Zla regula";
    return xb::raise_or_break(e);
  });
  EXPECT_FALSE(tables::DBFOPEN(adhoc("ROB.DBF", {C("NOWE", 5, bad)}), "P"));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0].rfind("Błąd aktualizacj zbioru \\DANE\\ROB.DBF;Błąd zarządzania zbiorami roboczymi;Zla regula", 0),
            0u)
      << alerts_[0];
  EXPECT_EQ(structure("ROB.DBF"), "KONTO C8;");
  for (const auto& e : std::filesystem::directory_iterator(root_ + "/DANE"))
    EXPECT_NE(e.path().filename().string()[0], '$') << e.path();
  EXPECT_FALSE(area(8).in_use());
}

}  // namespace
}  // namespace tables_test

namespace tables_test {
namespace {

// Regeneration copies a number field as its digits: 16 and more of them,
// which no double holds, arrive unchanged (more decimals add zeros).
TEST_F(DbfOpen, RegenerationCopiesNumbersDigitForDigit) {
  make_table("ROB.DBF", {{"KWOTA", 'N', 20, 2}, {"ILOSC", 'N', 19, 1}, {"KONTO", 'C', 8, 0}}, {{0, 0, "A1"}});
  {
    dbf::WorkAreas& wa = *areas_;
    ASSERT_TRUE(wa.use(900, host("ROB.DBF"), "RAW", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *wa.area(900);
    ASSERT_TRUE(a.go_to(1).is_ok());
    ASSERT_TRUE(a.put_raw(0, " 9999999999999999.99").is_ok());
    EXPECT_FALSE(a.put_raw(1, "-123456789012345.7").is_ok());  // not the field's width
    ASSERT_TRUE(a.put_raw(1, " -123456789012345.7").is_ok());
    ASSERT_TRUE(wa.close(900).is_ok());
  }
  ASSERT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {N("KWOTA", 20, 2), N("ILOSC", 19, 2), C("KONTO", 10)}), "P"));
  dbf::WorkArea& a = area(502);
  ASSERT_EQ(a.field(2)->len(), 10);  // regenerated
  ASSERT_TRUE(a.go_to(1).is_ok());
  EXPECT_EQ(a.field_raw(0), " 9999999999999999.99");
  std::string ilosc(a.field_raw(1));
  EXPECT_EQ(ilosc.substr(ilosc.find_first_not_of(' ')), "-123456789012345.70");
}

// The missing table is created only when it is still missing: one that
// another station created meanwhile (here while the question was shown) is
// opened with its records, never emptied.
TEST_F(DbfOpen, CreatingAMissingTableNeverReplacesOneJustCreated) {
  const std::string path = host("PLANB.DBF");
  xb::routines::define("MYALERT", [this, path](xb::Args a) -> xb::Value {
    alerts_.push_back(xb::cp852_to_utf8(xb::arg(a, 0).str_or()));
    pid_t other = spawn([path] {
      const std::vector<dbf::FieldDef> fields = {{"WARTOSC", 'N', 17, 2}, {"KONTO", 'C', 13, 0}, {"ZADANIE", 'C', 3, 0}};
      if (!dbf::Table::create(path, fields).is_ok()) return 1;
      dbf::WorkAreas wa;
      wa.install();
      if (!wa.use(1, path, "", dbf::OpenMode{false, false}).is_ok()) return 1;
      dbf::WorkArea& b = *wa.area(1);
      bool ok = b.append_blank().is_ok() && b.put("KONTO", xb::Value("201")).is_ok();
      return ok && wa.close(1).is_ok() ? 0 : 1;
    });
    EXPECT_EQ(join(other), 0);
    return 1;  // "Tak"
  });
  ASSERT_TRUE(tables::ZEVAOPEN(231, {}, "A", nullptr, kData));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "Stworzyć brakujący zbiór \\DANE\\PLANB.DBF");
  EXPECT_EQ(area(231).reccount(), 1u);
  EXPECT_EQ(field(231, "KONTO").str(), "201          ");
}

// Only a new file is created: an existing table or memo file is left as it
// is and the create answers "file exists".
TEST_F(DbfOpen, CreateOnlyNewLeavesExistingFilesAlone) {
  make_table("ROB.DBF", {{"KONTO", 'C', 8, 0}}, {{"A1"}});
  const std::string before = inode("ROB.DBF");
  const std::vector<FieldDef> konto = {{"KONTO", 'C', 8, 0}}, memo = {{"UW", 'M', 10, 0}};
  dbf::Status s = dbf::Table::create(host("ROB.DBF"), konto, true);
  EXPECT_EQ(s.os_code(), 80);
  EXPECT_EQ(inode("ROB.DBF"), before);
  // A memo file left without its table: the new table is not created.
  { std::ofstream(host("MEMO.DBT")) << "stary"; }
  s = dbf::Table::create(host("MEMO.DBF"), memo, true);
  EXPECT_EQ(s.os_code(), 80);
  EXPECT_FALSE(exists("MEMO.DBF"));
}

}  // namespace
}  // namespace tables_test
