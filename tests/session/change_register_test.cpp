// The change register on real files: one line per changed field, append
// and delete with the record's key, secrets masked, the monitored-table
// lists, an older register upgraded, eight stations writing at once, the
// parameter-file entry and the browse.
#include <fstream>

#include "console/keys.h"
#include "frame/mem_file.h"
#include "session/change_register.h"
#include "platform/fault_fs.h"
#include "tables/dbfopen.h"
#include "session_fixture.h"
#include "xbase/strfun.h"

namespace session_test {
namespace {

constexpr int kArea = 499;  // outside the catalogue: the table's own name counts

class ChangeRegister : public SessionTest {
 protected:
  // Each register line takes its user column from the first item of the user record set here, so
  // every expected line below carries " 7", with its leading blank, in UZYTKC.
  ChangeRegister() {
    register_file_ = root_ + "/QZ/INSTAL/REJZMIA.dbf";
    tables::ERASECHECKED();  // structures checked by earlier tests are of other folders
    std::vector<Value> r = session::initial_user_record().items();
    r[0] = Value(" 7");
    session::H_SETGET(Value::array(std::move(r)));
  }

  // Builds the register's structure. The older form has a numeric UZYTK field in place of the
  // character UZYTKC, inserted after GODZ_ZM in both cases, so ZMIAINI has a register to upgrade.
  void make_register(bool older = false) {
    std::vector<dbf::FieldDef> f{{"NAZWAZB", 'C', 8, 0}, {"SYMBOL", 'C', 20, 0}, {"MAG", 'C', 3, 0},
                                 {"POZYCJA", 'C', 5, 0}, {"DATA_ZM", 'D', 8, 0}, {"GODZ_ZM", 'C', 8, 0},
                                 {"POLE", 'C', 20, 0},   {"INFO", 'C', 40, 0},   {"PRZED", 'C', 40, 0},
                                 {"PO", 'C', 40, 0},     {"NRREK", 'N', 8, 0}};
    f.insert(f.begin() + 6, older ? dbf::FieldDef{"UZYTK", 'N', 2, 0} : dbf::FieldDef{"UZYTKC", 'C', 2, 0});
    ASSERT_TRUE(dbf::Table::create(register_file_, f).is_ok());
  }
  void write_list(const char* name, const std::string& text) {
    // The list text is ended with CR LF, so the reader must take one line of table names,
    // separated by blanks.
    std::ofstream(root_ + "/QZ/INSTAL/" + name, std::ios::binary) << text << "\r\n";
  }

  // FAKTURY.DBF with two invoices, open shared in kArea and selected.
  void open_invoices() {
    const std::string path = root_ + "/CWD/FAKTURY.DBF";
    std::vector<dbf::FieldDef> f{{"FAKTURA", 'C', 10, 0}, {"KWOTA", 'N', 12, 2}, {"HASLO", 'C', 10, 0}};
    ASSERT_TRUE(dbf::Table::create(path, f).is_ok());
    // The first record is appended only after the table is open in kArea, and the area is selected
    // last, so REJZMIA calls see FAKTURY as the current table.
    ASSERT_TRUE(areas_->use(kArea, path, "FA", dbf::OpenMode{true, false}).is_ok());
    dbf::WorkArea& a = *areas_->area(kArea);
    for (const char* no : {"FV/1", "FV/2"}) {
      ASSERT_TRUE(a.append_blank().is_ok());
      ASSERT_TRUE(a.put("FAKTURA", Value(no)).is_ok());
      ASSERT_TRUE(a.put("KWOTA", Value(1)).is_ok());
      ASSERT_TRUE(a.put("HASLO", Value("tajne")).is_ok());
    }
    // The unlock releases the append locks, so later record locks in the tests start from a clear
    // state.
    ASSERT_TRUE(a.commit().is_ok());
    ASSERT_TRUE(a.unlock(0).is_ok());
    areas_->select(kArea);
  }

  // The register's lines as "NAZWAZB|SYMBOL|UZYTKC|POLE|PRZED|PO|NRREK"
  // (blanks at the ends removed, PRZED and PO kept whole).
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    std::unique_ptr<dbf::Table> t;
    // The register is opened once as a table and once in a private WorkAreas. The second opening
    // is the one read, so the fixture's areas_ and its selection are left alone.
    EXPECT_TRUE(dbf::Table::open(register_file_, dbf::OpenMode{true, true}, &t).is_ok());
    dbf::WorkAreas wa;
    EXPECT_TRUE(wa.use(1, register_file_, "R", dbf::OpenMode{true, true}).is_ok());
    dbf::WorkArea& r = *wa.area(1);
    for (bool ok = r.go_top().is_ok(); ok && !r.eof(); ok = r.skip(1).is_ok()) {
      auto f = [&](const char* n) {
        Value v;
        (void)r.get(n, v);
        // Numbers become plain integer text, so NRREK 2 reads "2". Dates become "today" or
        // "other", which keeps expected lines independent of the run day.
        if (v.is_num()) return std::to_string(int64_t(v.num_or()));
        if (v.is_date()) return std::string(v.date() == xb::today() ? "today" : "other");
        return v.str_or();
      };
      auto trim = [](const std::string& s) { return std::string(xb::alltrim(s)); };
      // UZYTKC is not trimmed, so " 7" keeps its blank. PRZED and PO lose only trailing blanks, so
      // KONW's leading padding, as in "         1.0000", stays visible. Each line ends with the
      // date word.
      out.push_back(trim(f("NAZWAZB")) + "|" + trim(f("SYMBOL")) + "|" + f("UZYTKC") + "|" + trim(f("POLE")) + "|" +
                    std::string(xb::rtrim(f("PRZED"))) + "|" + std::string(xb::rtrim(f("PO"))) + "|" +
                    f("NRREK") + "|" + f("DATA_ZM"));
    }
    return out;
  }

  std::string register_file_;
};

TEST_F(ChangeRegister, ChangeAppendAndDeleteEachGiveTheirLines) {
  make_register();
  ASSERT_TRUE(session::ZMIAINI());
  open_invoices();
  dbf::WorkArea& a = *areas_->area(kArea);

  // A change: snapshot, change and commit, differences, entries.
  ASSERT_TRUE(a.go_to(2).is_ok());
  session::Snapshot snap;
  // The snapshot has to be taken before the record is locked and changed. REJZMIA_END compares
  // against it and reports only the two fields that differ.
  ASSERT_TRUE(session::REJZMIA_START(snap, 'A'));
  ASSERT_TRUE(a.lock_record().is_ok());
  ASSERT_TRUE(a.put("KWOTA", Value(2)).is_ok());
  ASSERT_TRUE(a.put("HASLO", Value("nowe")).is_ok());
  ASSERT_TRUE(a.commit().is_ok());
  session::ChangeList changes;
  ASSERT_TRUE(session::REJZMIA_END(snap, changes));
  ASSERT_EQ(changes.size(), 2u);
  // HASLO is a secret field, so both its old value "tajne" and its new value "nowe" are written as
  // "*****". KWOTA goes in as KONW text.
  session::REJZMIA_ZAP(changes, 'A');

  // An append, then a delete of the first invoice.
  ASSERT_TRUE(a.append_blank().is_ok());
  ASSERT_TRUE(a.put("FAKTURA", Value("FV/3")).is_ok());
  ASSERT_TRUE(a.commit().is_ok());
  // With no field list, letter 'D' writes one DOPISANO line for the current record, here the
  // appended FV/3 with record number 3.
  session::REJZMIA_ZAP({}, 'D');
  ASSERT_TRUE(a.go_to(1).is_ok());
  // Letter 'K' on record 1 gives a SKASOWANO line with FV/1 as its key. The selection must still
  // be kArea afterwards, which the register's own open could otherwise change.
  session::REJZMIA_ZAP({}, 'K');
  EXPECT_EQ(areas_->selected(), kArea);

  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "faktury|FV/2| 7|KWOTA|         1.0000|         2.0000|2|today",
                         "faktury|FV/2| 7|HASLO|*****|*****|2|today",
                         "faktury|FV/3| 7|DOPISANO|||3|today",
                         "faktury|FV/1| 7|SKASOWANO|||1|today",
                     }));
}

TEST_F(ChangeRegister, AWriteThatFailsIsToldNotDropped) {
  make_register();
  ASSERT_TRUE(session::ZMIAINI());
  open_invoices();
  ASSERT_TRUE(areas_->area(kArea)->go_to(2).is_ok());
  // Every write of the register's line fails once in turn: each failure is
  // told (by the open or by the register), none passes unseen.
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  // The n-th write fails on each pass, and Enter answers the alert it raises. Once a pass runs
  // with no fault firing, every write of one entry has been tried and the loop stops.
  for (int n = 1; n < 50; ++n) {
    alerts_.clear();
    faults.fail_nth(n, plat::FaultyFs::kWrite);
    script().key(con::K_ENTER);
    session::REJZMIA_ZAP({{"KWOTA", Value(1), Value(2)}}, 'A');
    if (!faults.fired()) break;
    EXPECT_FALSE(alerts_.empty()) << "write " << n << " failed unseen";
    EXPECT_EQ(areas_->selected(), kArea);
  }
  faults.fail_nth(0);
}

TEST_F(ChangeRegister, NothingIsRecordedWithoutTheRegister) {
  // Without the register file, ZMIAINI reports false. The later calls then neither write nor
  // create the file.
  EXPECT_FALSE(session::ZMIAINI());
  open_invoices();
  session::Snapshot snap;
  EXPECT_FALSE(session::REJZMIA_START(snap, 'A'));
  session::REJZMIA_ZAP({{"KWOTA", Value(1), Value(2)}}, 'A');
  session::REJZMIA_ZAP({}, 'D');
  EXPECT_FALSE(std::filesystem::exists(register_file_));
}

TEST_F(ChangeRegister, ListsNameTheMonitoredTables) {
  make_register();
  write_list("listaZbA.txt", "faktury kasy");
  ASSERT_TRUE(session::ZMIAINI());
  struct Case {
    const char* table;
    char letter;
    bool monitored;
  };
  // Only whole names match, so "fakturyp" is not covered by "faktury" for letter A. Letters D and
  // K, which have no list file here, count every table as monitored.
  for (const Case& c : {Case{"faktury", 'A', true}, Case{"kasy", 'A', true}, Case{"fakturyp", 'A', false},
                        Case{"ur", 'A', true}, Case{"fakturyp", 'D', true}, Case{"cokolwiek", 'K', true}})
    EXPECT_EQ(session::WYBRANY(c.table, c.letter), c.monitored) << c.table << c.letter;
}

TEST_F(ChangeRegister, ValuesBecomeRegisterTexts) {
  // Numbers become 15 characters with four decimals, logicals become T or N, and dates become
  // yy.mm.dd, so 2026-01-31 reads "26.01.31".
  EXPECT_EQ(session::KONW(Value(1)), "         1.0000");
  EXPECT_EQ(session::KONW(Value("abc")), "abc");
  EXPECT_EQ(session::KONW(Value(true)), "T");
  EXPECT_EQ(session::KONW(Value(false)), "N");
  EXPECT_EQ(session::KONW(Value(xb::date_from_dtos("20260131"))), "26.01.31");
  EXPECT_EQ(session::KONW(Value()), "");
  // Only the catalogue's password fields, by their whole names: a key or a
  // name that merely contains "PASS" is data.
  for (const char* f : {"HASLO", "PASSWD", "haslo"}) EXPECT_TRUE(session::secret_field(f)) << f;
  // Names that only contain "PASS" or "PASZ", such as PASSAT and NR_PASZP, are not secret.
  for (const char* f : {"KWOTA", "EMAIL", "FAKTURA", "KLUCZ", "KLUCZ0", "PASSA", "PASSAT", "NR_PASZP", "KOMPASS"})
    EXPECT_FALSE(session::secret_field(f)) << f;
}

TEST_F(ChangeRegister, OlderRegisterGetsTheUserNumberField) {
  make_register(true);
  {
    dbf::WorkAreas wa;
    ASSERT_TRUE(wa.use(1, register_file_, "R", dbf::OpenMode{false, false}).is_ok());
    ASSERT_TRUE(wa.area(1)->append_blank().is_ok());
    ASSERT_TRUE(wa.area(1)->put("UZYTK", Value(4)).is_ok());
    ASSERT_TRUE(wa.area(1)->put("POLE", Value("STARE")).is_ok());
    ASSERT_TRUE(wa.close(1).is_ok());
  }
  ASSERT_TRUE(session::ZMIAINI());
  // ZAPRZ writes one line per change, with the table, the key and the record number (5) given
  // directly rather than taken from a work area.
  session::ZAPRZ({{"POLE1", Value("a"), Value("b")}}, "kasy", "K1", "", "", "", 5);
  std::vector<std::string> l = lines();
  ASSERT_EQ(l.size(), 2u);
  // The old record's numeric 4 reappears in the character column as " 4", so ZMIAINI carried the
  // value across. Its empty NAZWAZB and SYMBOL give the leading "||".
  EXPECT_EQ(l[0].substr(0, l[0].find("|STARE")), "|| 4");
  EXPECT_EQ(l[1], "kasy|K1| 7|POLE1|a|b|5|today");
}

TEST_F(ChangeRegister, SavedParametersAreRecorded) {
  make_register();
  xb::memvar::make_public("MEMX") = Value(1);
  // Saving parameters writes a PARAM line with the file name and record number 0, even though
  // ZMIAINI was not called first.
  ASSERT_TRUE(frame::VARSAVE("PARAM.MEM", "MEM*"));
  EXPECT_EQ(lines(), std::vector<std::string>{"PARAM|PARAM.MEM| 7|Zapisano parametry|||0|today"});
}

TEST_F(ChangeRegister, EightStationsWritingAtOnceLoseNone) {
  make_register();
  ASSERT_TRUE(session::ZMIAINI());
  constexpr int kStations = 8, kEach = 25;
  std::vector<pid_t> pids;
  for (int p = 0; p < kStations; ++p) {
    // Each child process writes 25 entries under its own table name. Eight children give 200
    // lines, all of which must survive the concurrent appends.
    pids.push_back(spawn([p] {
      for (int i = 0; i < kEach; ++i)
        session::ZAPRZ({{"POLE", Value(p), Value(i)}}, "st" + std::to_string(p), "S", "", "", "", i + 1);
      return 0;
    }));
  }
  for (pid_t pid : pids) EXPECT_EQ(join(pid), 0);
  std::vector<std::string> l = lines();
  EXPECT_EQ(l.size(), size_t(kStations * kEach));
  for (int p = 0; p < kStations; ++p)
    EXPECT_EQ(std::count_if(l.begin(), l.end(),
                            [&](const std::string& s) { return s.rfind("st" + std::to_string(p) + "|", 0) == 0; }),
              kEach)
        << p;
}

TEST_F(ChangeRegister, BrowseShowsTheLinesByTheChosenKey) {
  make_register();
  ASSERT_TRUE(session::ZMIAINI());
  session::ZAPRZ({{"KWOTA", Value(1), Value(2)}}, "faktury", "FV/2", "", "", "", 2);
  session::ZAPRZ({{"SKASOWANO", Value(""), Value("")}}, "kasy", "K1", "", "", "", 1);
  capture_on(con::K_F10);
  // Enter picks the order by table, F10 captures the screen, and Esc leaves the browse. faktury
  // must then appear above kasy.
  for (int k : {con::K_ENTER, con::K_F10, con::K_ESC}) script().key(k);  // "wg kartoteki", look, leave
  session::POKAZZMIA();
  ASSERT_EQ(snapshots_.size(), 1u);
  const std::string screen = snapshot();
  EXPECT_NE(screen.find("faktury"), std::string::npos) << screen;
  EXPECT_NE(screen.find("SKASOWANO"), std::string::npos) << screen;
  EXPECT_LT(screen.find("faktury"), screen.find("kasy")) << screen;
  // Both spellings are checked, so the browse's order is shown to leave no index file on disk
  // under either case.
  EXPECT_FALSE(std::filesystem::exists(root_ + "/QZ/INSTAL/REJZMIA.ntx"));
  EXPECT_FALSE(std::filesystem::exists(root_ + "/QZ/INSTAL/REJZMIA.NTX"));
}

}  // namespace
}  // namespace session_test
