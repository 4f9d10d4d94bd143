// Package posting on real tables with the full program's hooks filled by
// doubles: the ledger update of a month, the return-code ladder, the
// package month texts, the duplicate check both ways, keeping the package,
// the identifier file and the month routines.
#include "fk/posting/package_posting.h"

#include <fstream>
#include <iterator>
#include <set>

#include "console/keys.h"
#include "fk/data/fk_open.h"
#include "platform/fault_fs.h"
#include "package_posting_fixture.h"

namespace fk_test {
namespace {

using xb::Value;

class PackagePosting : public PostingFixture {
 protected:
  // A field of the record of `file` whose `key_field` is `key` (trimmed).
  std::string field_of(const char* file, const char* key_field, const std::string& key, const char* name) {
    const std::vector<std::string> keys = column(file, key_field), values = column(file, name);
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key) return std::string(xb::alltrim(values[i]));
    return "<none>";
  }
  std::vector<std::string> column(const char* file, const char* name) {
    std::vector<std::string> out;
    EXPECT_TRUE(areas_->use(900, host(file), "READ", dbf::OpenMode{true, true}).is_ok()) << file;
    dbf::WorkArea& a = *areas_->area(900);
    const int pos = a.field_pos(name);
    for (uint32_t r = 1; r <= a.reccount(); ++r) {
      EXPECT_TRUE(a.go_to(r).is_ok());
      out.emplace_back(xb::rtrim(pos >= 0 ? a.field_raw(pos) : std::string_view()));
    }
    EXPECT_TRUE(areas_->close(900).is_ok());
    return out;
  }
  std::vector<std::string> records(const char* file) {
    std::vector<std::string> out;
    EXPECT_TRUE(areas_->use(900, host(file), "READ", dbf::OpenMode{true, true}).is_ok()) << file;
    dbf::WorkArea& a = *areas_->area(900);
    for (uint32_t r = 1; r <= a.reccount(); ++r) {
      EXPECT_TRUE(a.go_to(r).is_ok());
      out.emplace_back(a.record_raw());
    }
    EXPECT_TRUE(areas_->close(900).is_ok());
    return out;
  }
  // ROB_ROB's double: the package's accounts missing from the card.
  static void new_accounts_double() {
    xb::routines::define("ROB_ROB", [](xb::Args) {
      if (!fk::CREATE_FROB() || !fk::OPENFROB()) return Value(false);
      dbf::WorkArea* f = fk::area_of("FROB");
      for (const char* a : {"30101", "30102"}) {
        if (!f->append_blank() || !f->put("KONTO", Value(a))) return Value(false);
      }
      return Value(f->commit().is_ok());
    });
  }
  std::vector<Item> month_package() {
    Item cost{"D1", "40001", "W", 30, "", "koszt", 5};
    cost.rodz = "K";
    cost.konto4 = "40001";
    return {{"D1", "100", "W", 600, "F1", "x", 1},    {"D1", "100", "W", 400, "F1", "x", 2},
            {"D1", "200", "M", 1000, "F1", "x", 3},  {"D1", "30101", "W", 50, "F1", "x", 4},
            cost,                                    {"D1", "99001", "M", 50, "F1", "x", 6},
            {"D1", "20101", "W", 20, "FV9", "x", 7}, {"D1", "100", "M", 50, "F1", "x", 8},
            {"D2", "200", "W", 5, "F1", "x", 1, "KA "}, {"D2", "100", "M", 5, "F1", "x", 2, "KA "}};
  }
};

TEST_F(PackagePosting, MonthUpdateOfCardTurnoversJournalsCostsAndSettlements) {
  cards({{"100", 0, 0, {{3, 5}}}, {"200"}});
  package(month_package());
  EXPECT_EQ(fk::FKPR_DOP(Value(), Value(), false, Value()), fk::kPosted);
  // One card update per account: two debit rows of 100 and its credit.
  EXPECT_EQ(field_of("KSO.DBF", "KONTO", "100", "WN03"), "1005.00");
  EXPECT_EQ(field_of("KSO.DBF", "KONTO", "100", "MA03"), "55.00");
  EXPECT_EQ(field_of("KSO.DBF", "KONTO", "200", "MA03"), "1000.00");
  EXPECT_EQ(field_of("KSO.DBF", "KONTO", "200", "WN03"), "5.00");
  // New accounts: off-balance from the chart, the last one of the package
  // too; their synthetics added to the chart.
  EXPECT_EQ(field_of("KSO.DBF", "KONTO", "30101", "WN03"), "50.00");
  EXPECT_EQ(field_of("KSO.DBF", "KONTO", "30101", "POZABILANS"), "");
  EXPECT_EQ(field_of("KSO.DBF", "KONTO", "99001", "POZABILANS"), "T");
  EXPECT_EQ(field_of("KSO.DBF", "KONTO", "99001", "MA03"), "50.00");
  const std::vector<std::string> accounts = column("KSO.DBF", "KONTO");
  EXPECT_EQ(std::count(accounts.begin(), accounts.end(), "100"), 1);
  EXPECT_EQ(field_of("DEFPLK.DBF", "KONTO", "301", "KONTO"), "301");
  // Every row in the month's turnovers.
  EXPECT_EQ(column("OBRMC.DBF", "MM"), std::vector<std::string>(10, "03"));
  // Journal month sums.
  EXPECT_EQ(field_of("RDZIENN.DBF", "DZIENNIK", "DZ", "MIESWN03"), "1100.00");
  EXPECT_EQ(field_of("RDZIENN.DBF", "DZIENNIK", "DZ", "MIESMA03"), "1100.00");
  EXPECT_EQ(field_of("RDZIENN.DBF", "DZIENNIK", "KA", "MIESWN03"), "5.00");
  // One cost row, one settlement row.
  EXPECT_EQ(column("KOSZTY.DBF", "KONTO5"), std::vector<std::string>{"40001"});
  EXPECT_EQ(column("KOSZTY.DBF", "MM"), std::vector<std::string>{"03"});
  EXPECT_EQ(column("ROZLICZ.DBF", "KONTO"), std::vector<std::string>{"20101"});
  EXPECT_EQ(column("ROZLICZ.DBF", "RRMM"), std::vector<std::string>{"202403"});
  EXPECT_EQ(column("ROZLICZ.DBF", "FAKTURA"), std::vector<std::string>{"FV9"});
  // New accounts registered; the package gone (not kept, no copy).
  const std::vector<std::string> fresh = column("NOWEKONT.DBF", "KONTO");
  EXPECT_EQ(std::set<std::string>(fresh.begin(), fresh.end()), (std::set<std::string>{"30101", "40001", "99001", "20101"}));
  EXPECT_FALSE(std::filesystem::exists(pack_path()));
  EXPECT_FALSE(std::filesystem::exists(host(fk::kPostingJournal)));
  EXPECT_FALSE(std::filesystem::exists(host("ROBMC.DBF")));
}

TEST_F(PackagePosting, NextMonthWithTwoOpenMonthsTypedPeriodAndControlCopy) {
  // Two months open, the current one April: the package of May is posted
  // without a question into the month WEZ_NPACZ gives; the period is
  // unknown, so the month is typed; the posting month moves to May with
  // its control copy.
  fk::set_var("MEMMC2", Value(true));
  fk::set_var("MEMMM", Value("04"));
  fk::set_var("CHK_MM", Value("04"));
  ASSERT_TRUE(frame::VARSAVE(root_ + "/DANE/mem.mem", "MEM*"));
  ASSERT_TRUE(frame::VARSAVE(root_ + "/DANE/mem2.mem", "CHK_*"));
  package_month_ = "05";
  period_ = "0000";
  xb::routines::define("WEZ_NPACZ", [](xb::Args a) {
    if (!a.empty()) a[0] = Value("05");
    return Value(true);
  });
  std::string mmk;
  xb::routines::define("ROB_ROBMC", [this, &mmk](xb::Args a) {
    mmk = fk::var_text("MMK");
    return Value(build_robmc(xb::arg(a, 0).bool_or(false), xb::arg(a, 3).str_or()));
  });
  for (int k : {int('0'), int('5'), con::K_ENTER}) backend_->key(k);
  const double dl_w = fk::var_value("DL_W").num_or(-1);
  cards({{"100"}, {"200"}});
  Item a{"M1", "100", "W", 12}, b{"M1", "200", "M", 12, "F1", "x", 2};
  a.data_k = b.data_k = xb::make_date(2024, 5, 10);
  package({a, b});
  alerts_.clear();
  EXPECT_EQ(fk::FKPR_DOP(Value(), Value(), false, Value()), fk::kPosted);
  EXPECT_EQ(mmk, "05");
  EXPECT_EQ(field_of("KSO.DBF", "KONTO", "100", "WN05"), "12.00");
  EXPECT_EQ(field_of("KSO.DBF", "KONTO", "200", "MA05"), "12.00");
  EXPECT_EQ(field_of("RDZIENN.DBF", "DZIENNIK", "DZ", "MIESWN05"), "12.00");
  EXPECT_EQ(column("OBRMC.DBF", "MM"), (std::vector<std::string>{"05", "05"}));
  for (const std::string& t : alerts_) EXPECT_EQ(t.find("Uwaga"), std::string::npos) << t;
  EXPECT_EQ(fk::var_text("MEMMM"), "05");
  EXPECT_EQ(fk::var_text("CHK_MM"), "05");
  EXPECT_TRUE(frame::restore_mem(root_ + "/DANE/mem2.mem", "CHK_*").read);
  EXPECT_EQ(fk::var_text("CHK_MM"), "05");
  // The amount width of the template stays what it is.
  EXPECT_EQ(fk::var_value("DL_W").num_or(-1), dl_w);
  // Once chosen, the month of the run is kept: the next package of this
  // data set and year goes to May without asking.
  EXPECT_EQ(fk::SETCMCDOP(), "05");
}

TEST_F(PackagePosting, UnknownJournalAndMonthFourteenChangeNothing) {
  cards({{"100"}, {"200"}});
  ASSERT_TRUE(fk::OPENOM());
  tables::DBCLOSEANY();
  const std::vector<std::string> kso = records("KSO.DBF"), obrmc = records("OBRMC.DBF");
  package({{"J1", "100", "W", 3, "F", "x", 1, "XX "}, {"J1", "200", "M", 3, "F", "x", 2, "XX "}});
  alerts_.clear();
  EXPECT_EQ(fk::FKPR_DOP(Value(), Value(true), false, Value()), fk::kUpdateUndone);
  ASSERT_FALSE(alerts_.empty());
  EXPECT_NE(alerts_.back().find("Brak dziennika w zbiorze dzienników: XX"), std::string::npos) << alerts_.back();
  tables::DBCLOSEANY();
  EXPECT_EQ(records("KSO.DBF"), kso);
  EXPECT_EQ(records("OBRMC.DBF"), obrmc);
  // Month 14, the closing period, has no card column: refused.
  fresh_package();
  package({{"J2", "100", "W", 3}, {"J2", "200", "M", 3, "F", "x", 2}});
  ASSERT_TRUE(fk::OPENPACZ());
  ASSERT_TRUE(build_robmc(false, "14"));
  ASSERT_TRUE(fk::OPENKSO(Value(), {}, "X") && fk::OPENOM({}, "X") && fk::OPENRDZN("X"));
  EXPECT_FALSE(fk::AKT_OBROTY(false, "2414", false, "14"));
  tables::DBCLOSEANY();
  EXPECT_EQ(records("KSO.DBF"), kso);
  EXPECT_EQ(records("OBRMC.DBF"), obrmc);
}

TEST_F(PackagePosting, ListOfNewAccountsLetsTheUserStop) {
  cards({{"100"}, {"200"}});
  ASSERT_TRUE(fk::OPENOM());
  tables::DBCLOSEANY();
  const std::vector<std::string> kso = records("KSO.DBF");
  new_accounts_double();
  const std::vector<Item> items = {{"A1", "30101", "W", 4}, {"A1", "30102", "M", 4, "F", "x", 2}};
  struct Case {
    const char* name;
    std::function<void()> arrange;
    int code;
  };
  const std::vector<Case> cases = {
      {"Rezygnacja", [this] { answers_ = {1}; }, fk::kNoWorkTable},
      {"dictionaries refuse", [] { xb::routines::define("K_KONTSL", [](xb::Args) { return Value(false); }); },
       fk::kNoWorkTable},
      {"Dopisanie", [this] {
         xb::routines::define("K_KONTSL", [](xb::Args) { return Value(); });
         answers_ = {2};
       },
       fk::kPosted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_package();
    package(items);
    identifier("PK01");
    fk::SETCMCDOP(std::string());
    backend_->key(con::K_ENTER);  // leaves the list of new accounts
    c.arrange();
    alerts_.clear();
    EXPECT_EQ(fk::FKPR_DOP(Value(), Value(true), false, Value()), c.code);
    tables::DBCLOSEANY();
    if (c.code != fk::kPosted) {
      EXPECT_EQ(records("KSO.DBF"), kso);
      continue;
    }
    EXPECT_EQ(field_of("KSO.DBF", "KONTO", "30102", "MA03"), "4.00");
    const std::vector<std::string> fresh = column("NOWEKONT.DBF", "KONTO");
    EXPECT_EQ(std::set<std::string>(fresh.begin(), fresh.end()), (std::set<std::string>{"30101", "30102"}));
    EXPECT_FALSE(std::filesystem::exists(host("FROB.DBF")));
  }
}

// Every write and lock of the register of new accounts failing in turn:
// the posting stops or is undone, says why, and leaves the books as they
// were; once nothing fails it posts.
TEST_F(PackagePosting, AFailedWriteOfTheNewAccountsUndoesThePosting) {
  cards({{"100"}, {"200"}});
  ASSERT_TRUE(fk::OPENOM());
  tables::DBCLOSEANY();
  const std::vector<std::string> kso = records("KSO.DBF"), fresh = records("NOWEKONT.DBF"),
                                 chart = records("DEFPLK.DBF");
  new_accounts_double();
  xb::routines::define("K_KONTSL", [](xb::Args) { return Value(); });
  int undone = 0;
  for (int n = 1; n < 60; ++n) {
    SCOPED_TRACE(testing::Message() << "write " << n);
    fresh_package();
    package({{"A1", "30101", "W", 4}, {"A1", "30102", "M", 4, "F", "x", 2}});
    identifier("PK01");
    fk::SETCMCDOP(std::string());
    backend_->key(con::K_ENTER);  // leaves the list of new accounts
    answers_ = {2};               // "Dopisanie"
    alerts_.clear();
    plat::FaultyFs faults;
    faults.only_file("NOWEKONT.DBF");
    faults.fail_nth(n, plat::FaultyFs::kWrite | plat::FaultyFs::kLock);
    int code;
    {
      plat::ScopedFs use(faults);
      code = fk::FKPR_DOP(Value(), Value(true), false, Value());
      tables::DBCLOSEANY();
    }
    if (!faults.fired()) {
      EXPECT_EQ(code, fk::kPosted);
      EXPECT_EQ(field_of("KSO.DBF", "KONTO", "30102", "MA03"), "4.00");
      const std::vector<std::string> added = column("NOWEKONT.DBF", "KONTO");
      EXPECT_EQ(std::set<std::string>(added.begin(), added.end()), (std::set<std::string>{"30101", "30102"}));
      break;
    }
    EXPECT_NE(code, fk::kPosted);
    ASSERT_FALSE(alerts_.empty());
    if (code == fk::kUpdateUndone) {
      ++undone;
      EXPECT_NE(alerts_.back().find("Błąd zapisu podczas dopisania paczki: "), std::string::npos) << alerts_.back();
      EXPECT_NE(alerts_.back().find("Zbiory przywrócono do stanu sprzed dopisania."), std::string::npos)
          << alerts_.back();
    }
    EXPECT_EQ(records("KSO.DBF"), kso);
    EXPECT_EQ(records("NOWEKONT.DBF"), fresh);
    EXPECT_EQ(records("DEFPLK.DBF"), chart);
  }
  EXPECT_GT(undone, 0);
}

// The synthetic account the posting adds to the chart cannot be written
// (each write of the chart failing in turn): the posting is undone and the
// user reads which synthetic it was and why, not a text that stands for
// any failure.
TEST_F(PackagePosting, AFailedSyntheticAccountIsToldWithItsReason) {
  cards({{"100"}, {"200"}});
  ASSERT_TRUE(fk::OPENOM());
  tables::DBCLOSEANY();
  const std::vector<std::string> kso = records("KSO.DBF"), obrmc = records("OBRMC.DBF"),
                                 chart = records("DEFPLK.DBF");
  int told = 0;
  for (int n = 1; n < 40; ++n) {
    SCOPED_TRACE(testing::Message() << "write " << n);
    fresh_package();
    package(month_package());
    identifier("PK01");
    fk::SETCMCDOP(std::string());
    alerts_.clear();
    plat::FaultyFs faults;
    faults.only_file("DEFPLK.DBF");
    faults.fail_nth(n, plat::FaultyFs::kWrite);
    int code;
    {
      plat::ScopedFs use(faults);
      code = fk::FKPR_DOP(Value(), Value(), false, Value());
      tables::DBCLOSEANY();
    }
    if (!faults.fired()) {
      EXPECT_EQ(code, fk::kPosted);
      EXPECT_EQ(field_of("DEFPLK.DBF", "KONTO", "301", "KONTO"), "301");
      break;
    }
    ++told;
    EXPECT_EQ(code, fk::kUpdateUndone);
    ASSERT_FALSE(alerts_.empty());
    EXPECT_EQ(alerts_.back(),
              "Błąd zapisu podczas dopisania paczki: Nie dopisano konta syntetycznego 301: "
              "Nie zapisano struktury konta 301;Zbiory przywrócono do stanu sprzed dopisania.");
    EXPECT_EQ(records("KSO.DBF"), kso);
    EXPECT_EQ(records("OBRMC.DBF"), obrmc);
    EXPECT_EQ(records("DEFPLK.DBF"), chart);
  }
  EXPECT_GT(told, 0);
}

TEST_F(PackagePosting, TurnoversOnlyLeavesCostsAndSettlementsAlone) {
  cards({{"100"}, {"200"}});
  package(month_package());
  EXPECT_EQ(fk::FKPR_DOP(Value(), Value(true), true, Value()), fk::kPosted);
  EXPECT_EQ(column("OBRMC.DBF", "MM").size(), 10u);
  EXPECT_TRUE(column("KOSZTY.DBF", "KONTO5").empty());
  EXPECT_TRUE(column("ROZLICZ.DBF", "KONTO").empty());
  // Kept: the package stays where it was.
  EXPECT_TRUE(std::filesystem::exists(pack_path()));
}

TEST_F(PackagePosting, EveryRefusalLeavesTheBooksAsTheyWere) {
  cards({{"100"}, {"200"}});
  turnovers("OBRMC.DBF", {{"100", "03", "W", 1}});  // D1 item 1 posted in March
  // The opener's one-time repair of empty booking dates happens first.
  ASSERT_TRUE(fk::OPENOM());
  tables::DBCLOSEANY();
  const std::vector<std::string> kso = records("KSO.DBF"), obrmc = records("OBRMC.DBF");
  struct Case {
    int code;
    std::function<void()> arrange;
  };
  const std::vector<Item> fine = {{"N1", "100", "W", 7}, {"N1", "200", "M", 7, "F", "x", 2}};
  const std::vector<Case> cases = {
      {1, [this] {
         xb::routines::define("USER_RIGHT", [](xb::Args) { return Value(false); });
         backend_->key(con::K_ENTER);
       }},
      {2, [this] {
         fk::set_var("MEMM14", Value(true));
         backend_->key(con::K_ENTER);
       }},
      {3, [this] {
         fk::set_var("CHK_MM", Value("02"));
         backend_->key(con::K_ESC);  // the dialog of the right month left
       }},
      {4, [] { xb::routines::define("OTWRZ_ZB", [](xb::Args) { return Value("B"); }); }},
      {5, [] { fk::set_var("DIR_PACZ", Value("\\NIEMA\\")); }},
      {6, [this] {
         std::filesystem::remove(root_ + "/PACZ/PACZKA.MEM");
         backend_->key(con::K_ESC);
       }},
      {7, [this] {
         package_month_ = "05";
         answers_ = {2};
       }},
      {8, [this] {
         fresh_package();
         identifier("PK01");
       }},
      {11, [] { xb::routines::define("FKKONTR", [](xb::Args) { return Value(false); }); }},
      {12, [] { xb::routines::define("ROB_ROBMC", [](xb::Args) { return Value(false); }); }},
      {13, [this] {
         fresh_package();
         package({{"D1", "100", "W", 7}, {"D1", "200", "M", 7, "F", "x", 2}});
         identifier("PK01");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    fresh_package();  // a new package has no identifier file yet
    package(fine);
    identifier("PK01");
    c.arrange();
    EXPECT_EQ(fk::FKPR_DOP(Value(), Value(true), false, Value()), c.code);
    EXPECT_EQ(records("KSO.DBF"), kso);
    EXPECT_EQ(records("OBRMC.DBF"), obrmc);
    EXPECT_FALSE(std::filesystem::exists(host(fk::kPostingJournal)));
    tables::DBCLOSEANY();
    // Put the doubles and settings back.
    reset_doubles();
  }
}

TEST_F(PackagePosting, PackageMonthQuestions) {
  struct Case {
    bool two_open;
    const char* current;
    const char* package;
    int answer;
    const char* text;  // "" when nothing is asked
    bool result;
  };
  const std::vector<Case> cases = {
      {false, "03", "03", 0, "", true},
      {false, "03", "04", 1,
       "Uwaga ! Miesiąc księgowania paczki jest różny;od bieżącego miesiąca księgowania.;Miesiąc w paczce: "
       "2024/04 ;Miesiąc bieżący : 2024/03.",
       true},
      {false, "03", "02", 2, "*", false},
      {true, "03", "04", 0, "", true},
      {true, "03", "05", 2, "Uwaga ! Miesiąc księgowania paczki 2024/05 jest;niezgodny z obecnie przetwarzanymi miesiącami.",
       false},
      {true, "03", "05", 1, "*", true},
      {true, "03", "02", 0, "*", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current) + "/" + c.package);
    fk::set_var("MEMMC2", Value(c.two_open));
    fk::set_var("MEMMM", Value(c.current));
    package_month_ = c.package;
    alerts_.clear();
    answers_ = {c.answer};
    EXPECT_EQ(fk::KTR_MCPACZ(), c.result);
    if (std::string(c.text).empty()) {
      EXPECT_TRUE(alerts_.empty());
    } else if (std::string(c.text) != "*") {
      ASSERT_EQ(alerts_.size(), 1u);
      EXPECT_EQ(alerts_[0], c.text);
    } else {
      EXPECT_EQ(alerts_.size(), 1u);
    }
  }
  // An archived year older than the last archive is never posted.
  fk::set_var("FKARCHIWUM", Value(true));
  fk::set_var("FKMC", Value("202601"));
  alerts_.clear();
  EXPECT_FALSE(fk::KTR_MCPACZ());
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "Jest to rok wcześniejszy od; ostatniego roku archiwalnego.; Księgowanie jest niemożliwe.");
}

TEST_F(PackagePosting, PostedDocumentItemsAreFoundBothWays) {
  turnovers("OBRMC.DBF", {{"100", "03", "W", 1}, {"100", "04", "W", 1}});  // D1 in March, D2 in April
  // Long document numbers are kept whole.
  append("OBRMC.DBF", 1, [&](dbf::WorkArea& a, size_t) {
    put(a, "KONTO", Value("100"));
    put(a, "MM", Value("03"));
    put(a, "NRDOW", Value("FV/24/0012"));
    put(a, "NR_POZ", Value(3));
  });
  package({{"D1", "100", "W", 1, "F", "x", 1},
           {"D1", "200", "M", 1, "F", "x", 1},  // the same pair twice
           {"D2", "100", "W", 1},
           {"FV/24/0012", "100", "W", 1, "F", "x", 3}});
  ASSERT_TRUE(fk::OPENPACZ());
  ASSERT_TRUE(build_robmc(false, "03"));
  ASSERT_TRUE(fk::OPENOM());
  std::vector<fk::PostedItem> found;
  EXPECT_FALSE(fk::KONTR_NRDOW("03", false, &found));
  EXPECT_EQ(found, (std::vector<fk::PostedItem>{{xb::padr("D1", 10), 1}, {"FV/24/0012", 3}}));
  // Interactive: the list and the print question.
  alerts_.clear();
  answers_ = {0, 2};
  EXPECT_FALSE(fk::KONTR_NRDOW("03", true));
  ASSERT_EQ(alerts_.size(), 2u);
  EXPECT_EQ(alerts_[0],
            "Niestety, w mc-u 2024/03 już są zaksięgowane dokumenty;o tym samym nr dowodu i nr pozycji.;Należy zmienić "
            ":;NR DOWODU  NR POZ.");
  EXPECT_EQ(alerts_[1], "Czy drukować błędne nr-y dokumentów ?");
  // The print of the pairs.
  rpt::current_printer().items()[0] = Value("NRDOW.PRN");
  fk::print_posted_items(found, "03");
  std::ifstream in(host("NRDOW.PRN"), std::ios::binary);
  const std::string printed(std::istreambuf_iterator<char>(in), {});
  const std::string expected = xb::pl("Powtarzające się nr-y dokum. i nr-y pozycji.") + "\r\n" +
                               xb::pl("Miesiąc księgowania: marzec/2024") + "\r\n" +
                               "LP   Nr dowodu  Nr pozycji" + std::string(40, ' ') + "\r\n" + std::string(66, '-') + "\r\n" +
                               "   1 D1              1" + std::string(44, ' ') + "\r\n" +
                               "   2 FV/24/0012      3" + std::string(44, ' ') + "\r\n" + std::string(66, '-') + "\r\n";
  EXPECT_NE(printed.find(expected), std::string::npos) << xb::cp852_to_utf8(printed);
  // April: nothing of this package.
  EXPECT_TRUE(fk::KONTR_NRDOW("05", false));
  tables::DBCLOSEANY();
  const std::vector<std::string> docs = column("../PACZ/BLPOL.dbf", "NRDOW");
  EXPECT_EQ(docs, (std::vector<std::string>{"D1", "FV/24/0012"}));
  EXPECT_EQ(column("../PACZ/BLPOL.dbf", "POZOS"), (std::vector<std::string>{"6", "6"}));
}

TEST_F(PackagePosting, PackageIsKeptUnderItsNameNeverOverAnotherFile) {
  fk::set_var("MEMRENAM", Value(true));
  auto pack_file = [this] { package({{"D1", "100", "W", 1}}); };
  // Renamed to the identifier.
  pack_file();
  fk::set_var("PACZ_NR", Value("ABC01   "));
  fk::KAS_PACZ(Value(), "2403");
  EXPECT_FALSE(std::filesystem::exists(pack_path()));
  EXPECT_TRUE(std::filesystem::exists(pack_path("ABC01.DBF")));
  // The name is taken: the other file stays, the user deletes the package.
  const auto before = std::filesystem::file_size(pack_path("ABC01.DBF"));
  fresh_package();
  pack_file();
  answers_ = {2};
  fk::KAS_PACZ(Value(), "2403");
  EXPECT_EQ(std::filesystem::file_size(pack_path("ABC01.DBF")), before);
  EXPECT_FALSE(std::filesystem::exists(pack_path()));
  EXPECT_EQ(alerts_.front(), "Paczce nie można nadać nazwy ABC01");
  // A hostile name is never a file name; generated names are tried a
  // bounded number of times.
  fresh_package();
  pack_file();
  fk::set_var("PACZ_NR", Value("../X"));
  fk::set_var("MEMPAAUTO", Value(true));
  int generated = 0;
  xb::routines::define("GENFILENAME", [&generated](xb::Args) {
    ++generated;
    return Value("ABC01");
  });
  alerts_.clear();
  answers_ = {2};
  fk::KAS_PACZ(Value(), "2403");
  EXPECT_LE(generated, 20);
  EXPECT_FALSE(std::filesystem::exists(pack_path()));
  EXPECT_EQ(std::filesystem::file_size(pack_path("ABC01.DBF")), before);
  // Names: eight characters of A-Z, 0-9, "_", "-".
  for (const char* good : {"A", "PK_2024-", "12345678"}) EXPECT_TRUE(fk::valid_package_name(good)) << good;
  for (const char* bad : {"", "123456789", "a", "../X", "A.B", "A B", "Ą"}) EXPECT_FALSE(fk::valid_package_name(bad)) << bad;
  EXPECT_FALSE(fk::FILERENAME("\\PACZ\\ABC01.DBF", "\\PACZ\\sub/x.DBF"));
}

TEST_F(PackagePosting, MonthsAndYears) {
  struct Case {
    const char* in;
    bool new_year;
    const char* out;
  };
  for (const Case& c : std::vector<Case>{{"202412", false, "202413"},
                                         {"202413", false, "202414"},
                                         {"202414", false, "202414"},
                                         {"202400", false, "202401"},
                                         {"202405", false, "202406"},
                                         {"202412", true, "202501"},
                                         {"199905", true, "200001"}})
    EXPECT_EQ(fk::NEXT_RRRRMM(c.in, c.new_year), c.out) << c.in;
  EXPECT_EQ(fk::ZM_ROK("91"), "1991");
  EXPECT_EQ(fk::ZM_ROK("90"), "2090");
  EXPECT_EQ(fk::ZM_ROK("05"), "2005");
  // The module-wide month belongs to its data set and year.
  fk::SETCMCDOP(std::string("04"));
  EXPECT_EQ(fk::SETCMCDOP(), "04");
  fk::set_var("MEMMC", Value("202501"));
  EXPECT_EQ(fk::SETCMCDOP(), "");
  fk::set_var("MEMMC", Value("202401"));
  EXPECT_EQ(fk::SETCMCDOP(), "");
  // Zero amounts.
  fk::set_var("MEMDEKR0", Value(false));
  EXPECT_FALSE(fk::OK_WART(0));
  EXPECT_EQ(alerts_.back(), "Wartość musi być różna od zera.");
  EXPECT_TRUE(fk::OK_WART(0.01));
  fk::set_var("MEMDEKR0", Value(true));
  EXPECT_TRUE(fk::OK_WART(0));
}

TEST_F(PackagePosting, IdentifierFileRestoresOnlyThePackagesOwnVariables) {
  std::vector<frame::MemRecord> hostile = {{"PACZ_NR", Value("GOOD1")}, {"MEMMM", Value("11")},
                                           {"MEMMC", Value("199901")}, {"MEMKSO", Value("X")},
                                           {"DIR_PACZ", Value("\\EVIL\\")}, {"CHK_MM", Value("11")}};
  ASSERT_TRUE(plat::write_file_atomic(root_ + "/PACZ/PACZKA.MEM", frame::encode_mem(hostile)).is_ok());
  xb::memvar::make_public("MEMKSO") = Value("K");
  EXPECT_TRUE(fk::REST_IDP("\\PACZ\\"));
  EXPECT_EQ(fk::GETIDPACZ(), "GOOD1");
  EXPECT_EQ(fk::var_text("MEMMM"), "03");
  EXPECT_EQ(fk::var_text("MEMMC"), "202401");
  EXPECT_EQ(fk::var_text("MEMKSO"), "K");
  EXPECT_EQ(fk::var_text("CHK_MM"), "03");
  EXPECT_EQ(fk::var_text("DIR_PACZ"), "\\PACZ\\");
  // An identifier that is no package name is asked again; Esc gives up.
  std::vector<frame::MemRecord> bad = {{"PACZ_NR", Value("../../X")}};
  ASSERT_TRUE(plat::write_file_atomic(root_ + "/PACZ/PACZKA.MEM", frame::encode_mem(bad)).is_ok());
  backend_->key(con::K_ESC);
  EXPECT_FALSE(fk::REST_IDP("\\PACZ\\"));
}

// Books made without the register of new accounts take a package: the
// register is made when the posting opens it and lists the new account.
TEST_F(PackagePosting, BooksWithoutTheRegisterOfNewAccountsTakeAPackage) {
  cards({{"100"}});
  tables::DBCLOSEANY();
  for (const char* f : {"NOWEKONT.DBF", "NOWEKONT.NTX"}) std::filesystem::remove(host(f));
  package({{"D1", "100", "W", 7}, {"D1", "300", "M", 7, "F1", "x", 2}});
  EXPECT_EQ(fk::FKPR_DOP(Value(), Value(), false, Value()), fk::kPosted);
  for (const std::string& a : alerts_) EXPECT_EQ(a.find("NOWEKONT"), std::string::npos) << a;
  EXPECT_EQ(column("NOWEKONT.DBF", "KONTO"), std::vector<std::string>{"300"});
  EXPECT_EQ(field_of("KSO.DBF", "KONTO", "300", "MA03"), "7.00");
}

// A routine a test replaces with a double holding its locals goes back to
// what it was when the test ends, for the tests after it in the process.
class RoutinePutBack {
 public:
  RoutinePutBack(std::string name, const xb::Routine* before)
      : name_(std::move(name)), fn_(before != nullptr ? before->fn : xb::RoutineFn(xb::routines::no_answer)) {}
  ~RoutinePutBack() { xb::routines::define(name_, fn_); }
  RoutinePutBack(const RoutinePutBack&) = delete;
  RoutinePutBack& operator=(const RoutinePutBack&) = delete;

 private:
  std::string name_;
  xb::RoutineFn fn_;
};

TEST_F(PackagePosting, WhatTheUserReadsWhilePosting) {
  // The frame titles of both steps, the box of a package without a period
  // and the comment line, all in the screen's code page.
  const RoutinePutBack ramka("RAMKA", xb::routines::find("RAMKA"));
  const RoutinePutBack period("OTWRZ_ZB", xb::routines::find("OTWRZ_ZB"));
  std::vector<std::string> titles;
  xb::routines::define("RAMKA", [&titles](xb::Args a) {
    titles.push_back(xb::cp852_to_utf8(xb::arg(a, 0).str_or()));
    return Value();
  });
  std::string period_box;
  xb::routines::define("OTWRZ_ZB", [this, &period_box](xb::Args) {
    period_box = screen_rows(4, 11);
    return Value();
  });
  period_ = "0000";
  for (int k : {int('0'), int('3'), con::K_ENTER}) backend_->key(k);
  cards({{"100"}, {"200"}});
  package({{"D1", "100", "W", 7}, {"D1", "200", "M", 7, "F1", "x", 2}});
  EXPECT_EQ(fk::FKPR_DOP(Value(), Value(), false, Value()), fk::kPosted);
  std::erase_if(titles, [](const std::string& t) { return t.find("PACZKI") == std::string::npos; });
  EXPECT_EQ(titles, (std::vector<std::string>{"DOPISANIE PACZKI POLECEŃ KSIĘGOWANIA",
                                              "DOPISYWANIE PACZKI POLECEŃ KSIĘGOWANIA"}));
  for (const char* line : {"Brak daty księgowania !", "Paczka nie może zostać dopisana", "do obrotów miesięcznych",
                           "Podaj rok i miesiąc ksiegowania"})
    EXPECT_NE(period_box.find(line), std::string::npos) << line << "\n" << period_box;
  // The ledger update: its comment and the box of the journal position,
  // which ends on the last row's journal and ordinal.
  tables::DBCLOSEANY();
  fresh_package();
  package({{"J2", "100", "W", 3}, {"J2", "200", "M", 3, "F", "x", 2}});
  ASSERT_TRUE(fk::OPENPACZ());
  ASSERT_TRUE(build_robmc(false, "03"));
  ASSERT_TRUE(fk::OPENKSO(Value(), {}, "X") && fk::OPENOM({}, "X") && fk::OPENRDZN("X"));
  EXPECT_TRUE(fk::AKT_OBROTY(false, "2403", true, "03"));
  const std::string box = screen_rows(18, 20);
  EXPECT_NE(box.find("Nr pozycji dziennika DZ  :     2"), std::string::npos) << box;
  EXPECT_NE(screen_rows(18, 24).find("Trwa aktualizacja zbiorów KSO, OBRMC."), std::string::npos)
      << screen_rows(18, 24);
}

}  // namespace
}  // namespace fk_test
