// Document and journal renumbering on real turnover tables in a temporary
// data folder.
#include "fk/maintenance/renumber.h"
#include "fk/maintenance/run_frame.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "dbf/work_area.h"
#include "fk/data/fk_vars.h"
#include "fk/data/months.h"
#include "fk/settings/parameters.h"
#include "fk/posting/posting.h"
#include "platform/fault_fs.h"
#include "renumber_fixture.h"
#include "tables/table_open.h"
#include "ui/alert.h"
#include "ui/read_modal.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Value;

using fk_test::Turnover;
using RenumberTest = fk_test::RenumberFixture;

TEST_F(RenumberTest, MonthlyOrdinalsStartAgainInEveryMonthAndJournal) {
  fill("OBRROCZ.DBF", {{"01", "DZ ", "X2", 1, 1, "", "", "20240112"},
                       {"01", "DZ ", "X1", 1, 1, "", "", "20240111"},
                       {"02", "DZ ", "Z1", 1, 1},
                       {"02", "KA ", "K9", 1, 1}});
  fill("OBRMC.DBF", {{"03", "DZ ", "A1", 1, 2},
                     {"03", "DZ ", "A1", 1, 1},
                     {"03", "DZ ", "A1", 2, 1},
                     {"03", "KA ", "C1", 1, 1},
                     {"03", "DZ ", "B1", 1, 1},
                     {"02", "DZ ", "W1", 1, 1, "", "", "20240220"},
                     {"03", "DZ ", "T0", 1, 1, "0", "  77"}});
  answers_ = {2};  // delete the index files
  EXPECT_TRUE(PRZEN_DZ(SETARCH("01_BA1"), false, kMonthOrdinals, 1, 3));
  EXPECT_EQ(numbers("OBRROCZ.DBF"), "2/1/1 1/1/1 1/1/1 1/1/1 ");
  // W1 continues the closed-month part of DZ in month 2; the two columns of
  // item 1 of A1 share one ordinal; TRANS "0" keeps its ordinal.
  EXPECT_EQ(numbers("OBRMC.DBF"), "1/1/2 1/1/1 2/2/1 1/1/1 3/1/1 2/1/1 77/1/1 ");
  EXPECT_FALSE(exists("OBRMC.NTX"));
  EXPECT_FALSE(exists("OBRROCZ.NTX"));
  EXPECT_FALSE(exists("OBRM.NTX"));
}

// The same numbering when the sorts spill to scratch runs; a scratch file
// that cannot be written stops the run before anything is written.
TEST_F(RenumberTest, BoundedSortGivesTheSameNumberingAndFailsCleanly) {
  std::vector<Turnover> year, open;
  std::vector<std::string> docs(300);
  for (int i = 0; i < 300; ++i) {
    static const char* const journals[] = {"DZ ", "KA ", "   "};
    docs[size_t(i)] = "D" + std::to_string((i * 37) % 101);
    year.push_back({i % 2 ? "01" : "02", journals[i % 3], docs[size_t(i)].c_str(), 1 + i % 3, 1 + i % 2});
    open.push_back({"03", journals[(i + 1) % 3], docs[size_t(i)].c_str(), 1 + i % 2, 1});
  }
  std::string expected[2];
  for (int pass = 0; pass < 2; ++pass) {
    set_renumber_sort_memory(pass == 0 ? size_t(16) << 20 : 512);
    fill("OBRROCZ.DBF", year);
    fill("OBRMC.DBF", open);
    answers_ = {2};
    ASSERT_TRUE(PRZEN_DZ(SETARCH("01_BA1"), false, kYearOrdinals));
    expected[pass] = numbers("OBRROCZ.DBF", true) + numbers("OBRMC.DBF", true);
    ASSERT_TRUE(areas_->use(900, host("OBRMC.DBF"), "Z", dbf::OpenMode{false, false}).is_ok());
    ASSERT_TRUE(areas_->area(900)->zap().is_ok());
    ASSERT_TRUE(areas_->close(900).is_ok());
    ASSERT_TRUE(areas_->use(900, host("OBRROCZ.DBF"), "Z", dbf::OpenMode{false, false}).is_ok());
    ASSERT_TRUE(areas_->area(900)->zap().is_ok());
    ASSERT_TRUE(areas_->close(900).is_ok());
  }
  EXPECT_EQ(expected[1], expected[0]);
  EXPECT_NE(expected[0].find("DZ :"), std::string::npos);

  fill("OBRROCZ.DBF", year);
  fill("OBRMC.DBF", open);
  const std::string before = numbers("OBRROCZ.DBF", true) + numbers("OBRMC.DBF", true);
  {
    plat::FaultyFs faults;
    plat::ScopedFs scoped(faults);
    faults.fail_nth(1, plat::FaultyFs::kCreate);
    alerts_.clear();
    answers_ = {2};
    EXPECT_FALSE(PRZEN_DZ(SETARCH("01_BA1"), false, kYearOrdinals));
    EXPECT_TRUE(faults.fired());
  }
  ASSERT_FALSE(alerts_.empty());
  EXPECT_NE(alerts_.back().find("Nic nie zostało zmienione."), std::string::npos) << alerts_.back();
  EXPECT_EQ(numbers("OBRROCZ.DBF", true) + numbers("OBRMC.DBF", true), before);
  set_renumber_sort_memory(size_t(16) << 20);
}

TEST_F(RenumberTest, AnnualOrdinalsRunOnAcrossBothTables) {
  fill("OBRROCZ.DBF", {{"02", "DZ ", "B", 1, 1}, {"01", "DZ ", "A", 1, 1}, {"01", "KA ", "K", 1, 1},
                       {"01", "DZ ", "Q", 1, 1, "0", "   555"}});
  fill("OBRMC.DBF", {{"03", "DZ ", "C", 1, 1}, {"03", "DZ ", "C", 2, 1}, {"03", "KA ", "L", 1, 1},
                     {"03", "Ż  ", "M", 1, 1}, {"03", "AB ", "N", 1, 1}});
  answers_ = {1};  // rebuild the indexes
  EXPECT_TRUE(PRZEN_DZ(SETARCH("01_BA1"), false, kYearOrdinals));
  EXPECT_EQ(numbers("OBRROCZ.DBF"), "2/1/1 1/1/1 1/1/1 555/1/1 ");
  EXPECT_EQ(numbers("OBRMC.DBF"), "3/1/1 4/2/1 2/1/1 1/1/1 1/1/1 ");
  EXPECT_TRUE(exists("OBRMC.NTX"));
  EXPECT_TRUE(exists("OBRROCZ3.NTX"));
}

TEST_F(RenumberTest, ItemRenumbering) {
  fill("OBRROCZ.DBF", {});
  fill("OBRMC.DBF", {{"02", "DZ ", "D1", 3, 1},
                     {"02", "DZ ", "D1", 3, 2},
                     {"02", "DZ ", "D1", 5, 1},
                     {"02", "DZ ", "D2", 1, 1},
                     {"02", "DZ ", "D2", 2, 1},
                     {"02", "DZ ", "D3", 2, 1},  // four columns of one item: 2,2,2,2 -> 1,2,3,4
                     {"02", "DZ ", "D3", 2, 2},
                     {"02", "DZ ", "D3", 2, 3},
                     {"02", "DZ ", "D3", 2, 4}});
  answers_ = {2};
  EXPECT_TRUE(PRZEN_DZ(SETARCH("01_BA1"), false, kItems, 1, 3));
  EXPECT_EQ(numbers("OBRMC.DBF"), "/1/1 /2/1 /3/1 /1/1 /2/1 /1/1 /2/1 /3/1 /4/1 ");
}

TEST_F(RenumberTest, EmptyJournalsAreFilledBeforeTheNumbering) {
  fill("OBRROCZ.DBF", {{"01", "DZ ", "A", 1, 1}, {"01", "   ", "B", 4, 2}});
  fill("OBRMC.DBF", {{"03", "   ", "C", 1, 1}});
  answers_ = {2};
  EXPECT_TRUE(PRZEN_DZ(SETARCH("01_BA1"), false, kMonthOrdinals, 1, 3));
  EXPECT_EQ(numbers("OBRROCZ.DBF", true), "DZ :1/1/1 DZ :2/999999/1 ");
  EXPECT_EQ(numbers("OBRMC.DBF", true), "DZ :1/999999/1 ");
}

TEST_F(RenumberTest, DecliningTheQuestionChangesNothing) {
  fill("OBRROCZ.DBF", {{"01", "DZ ", "A", 1, 1, "", "     9"}});
  fill("OBRMC.DBF", {{"03", "DZ ", "C", 1, 1, "", "     7"}});
  ASSERT_TRUE(tables::ZEVAOPEN(133, "OBRMC", "XC", nullptr, kData));
  ASSERT_TRUE(exists("OBRMC.NTX"));
  const std::string before = inode("OBRMC.DBF");
  answers_ = {2};  // "NIE"
  EXPECT_TRUE(PRZEN_DZ(SETARCH("01_BA1"), false, kMonthOrdinals, 1, 3));
  EXPECT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(numbers("OBRROCZ.DBF"), "9/1/1 ");
  EXPECT_EQ(numbers("OBRMC.DBF"), "7/1/1 ");
  EXPECT_EQ(inode("OBRMC.DBF"), before);
  EXPECT_TRUE(exists("OBRMC.NTX"));
}

TEST_F(RenumberTest, EmptyRangeChangesNothing) {
  fill("OBRROCZ.DBF", {});
  fill("OBRMC.DBF", {{"05", "DZ ", "C", 1, 1, "", "     7"}});
  const std::string before = inode("OBRMC.DBF");
  EXPECT_TRUE(PRZEN_DZ(SETARCH("01_BA1"), false, kMonthOrdinals, 1, 3));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "Brak obrotów dla wybranych miesięcy.");
  EXPECT_EQ(inode("OBRMC.DBF"), before);
  for (int mode : {4, 5, -1}) EXPECT_FALSE(PRZEN_DZ(SETARCH("01_BA1"), false, mode, 1, 3)) << mode;
  EXPECT_EQ(inode("OBRMC.DBF"), before);
  fill("OBRMC.DBF", {});
  alerts_.clear();
  EXPECT_TRUE(PRZEN_DZ(SETARCH("01_BA1"), false, kYearOrdinals));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "Brak obrotów dla wybranych miesięcy.");
}

// The numbering dialog on the screen: a double frame over rows 14-20,
// columns 28-63 holding the heading and both kinds in one column, the mark
// on the kind in force; Space on the other kind moves the mark.
TEST_F(RenumberTest, NumberingKindsStandInOneColumn) {
  xb::routines::define("GCFGNS", [](xb::Args) -> Value { return "FK"; });
  ui::register_alert();
  ui::register_read_modal();
  FKSTART();
  for (const char* kind : {"M", "R"}) {
    SCOPED_TRACE(kind);
    const bool annual = std::string(kind) == "R";
    set_var("MEMNUMDZ", Value(kind));
    ASSERT_TRUE(FKVARSAVE(std::string(kData) + "FKmem.mem", "mem*"));
    const std::string before = console_->screen_text();
    std::vector<std::vector<std::string>> shots;
    console_->bindings().bind(con::K_F12, xb::make_block([&](xb::Args) {
      shots.emplace_back();
      for (int r = 0; r < 25; ++r) shots.back().push_back(xb::utf8_to_cp852(console_->screen_row(r)));
      return Value();
    }));
    // As shown; then the other kind chosen (Space on it), then left by Esc.
    for (int k : {con::K_F12, annual ? con::K_SPACE : con::K_DOWN, annual ? 0 : con::K_SPACE, con::K_F12, con::K_ESC})
      if (k) backend_->key(k);
    EXPECT_EQ(UST_NUM(), annual);
    console_->bindings().unbind(con::K_F12);
    EXPECT_EQ(console_->screen_text(), before);
    ASSERT_EQ(shots.size(), 2u);
    for (size_t shot = 0; shot < 2; ++shot) {
      const std::vector<std::string>& rows = shots[shot];
      EXPECT_EQ(rows[14].substr(28, 1), "\xC9") << xb::cp852_to_utf8(rows[14]);
      EXPECT_EQ(rows[14].substr(63, 1), "\xBB") << xb::cp852_to_utf8(rows[14]);
      EXPECT_EQ(rows[20].substr(28, 1), "\xC8") << xb::cp852_to_utf8(rows[20]);
      EXPECT_EQ(rows[20].substr(63, 1), "\xBC") << xb::cp852_to_utf8(rows[20]);
      auto at = [&rows](const std::string& text) {
        for (int r = 14; r <= 20; ++r)
          if (size_t c = rows[size_t(r)].find(xb::pl(text)); c != std::string::npos) return std::make_pair(r, long(c));
        return std::make_pair(-1, -1L);
      };
      const bool marked_yearly = shot == 0 ? annual : !annual;
      const auto heading = at("   Sposób numeracji dzienników:");
      EXPECT_GT(heading.first, 14);
      EXPECT_GT(heading.second, 28);
      const auto monthly = at(marked_yearly ? "( ) Numeracja w ramach miesiąca" : "(■) Numeracja w ramach miesiąca");
      const auto yearly = at(marked_yearly ? "(■) Numeracja w ramach roku" : "( ) Numeracja w ramach roku");
      EXPECT_EQ(monthly, std::make_pair(heading.first + 1, heading.second)) << shot;
      EXPECT_EQ(yearly, std::make_pair(heading.first + 2, heading.second)) << shot;
      EXPECT_GT(at("OK").first, yearly.first);
    }
  }
}

// Keys through the dialog: OK stores the marked kind in the parameter file,
// Esc and Cancel leave the kind in force.
TEST_F(RenumberTest, NumberingKindStoredInTheParameterFile) {
  xb::routines::define("GCFGNS", [](xb::Args) -> Value { return "FK"; });
  alerts_.clear();
  EXPECT_TRUE(UST_NUM());  // no parameter file
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_NE(alerts_[0].find("Brak zbioru"), std::string::npos);
  ui::register_read_modal();
  FKSTART();
  set_var("MEMNUMDZ", Value("M"));
  const std::string path = std::string(kData) + "FKmem.mem";
  ASSERT_TRUE(FKVARSAVE(path, "mem*"));
  const int down = con::K_DOWN, space = con::K_SPACE, enter = con::K_ENTER, esc = con::K_ESC;
  struct Step {
    const char* what;
    std::vector<int> keys;
    bool annual;
    const char* stored;
  } steps[] = {
      {"yearly, OK", {down, space, down, enter}, true, "R"},
      {"monthly, Esc", {space, esc}, true, "R"},
      {"monthly, Cancel", {space, down, down, down, enter}, true, "R"},
      {"monthly, OK", {space, down, down, enter}, false, "M"},
      {"as it is, OK", {down, down, enter}, false, "M"},
  };
  for (const Step& st : steps) {
    for (int k : st.keys) backend_->key(k);
    EXPECT_EQ(UST_NUM(), st.annual) << st.what;
    set_var("MEMNUMDZ", Value("?"));
    ASSERT_TRUE(FKVARLOAD(path));
    EXPECT_EQ(var_text("MEMNUMDZ"), st.stored) << st.what;
  }
  // A file that cannot be written keeps the kind in force, and says so.
  {
    plat::FaultyFs faults;
    plat::ScopedFs scoped(faults);
    faults.fail_nth(1);
    alerts_.clear();
    for (int k : {down, space, down, enter}) backend_->key(k);
    EXPECT_FALSE(UST_NUM());
    EXPECT_TRUE(faults.fired());
    EXPECT_EQ(var_text("MEMNUMDZ"), "M");
    ASSERT_EQ(alerts_.size(), 2u);  // the write error, then what it leaves
    EXPECT_NE(alerts_[0].find("Błąd zapisu"), std::string::npos) << alerts_[0];
    EXPECT_EQ(alerts_[1], "Sposób numeracji dzienników nie został zmieniony.");
  }
  ASSERT_TRUE(FKVARLOAD(path));
  EXPECT_EQ(var_text("MEMNUMDZ"), "M");
  // The journal renumbering follows the stored kind.
  set_var("MEMNUMDZ", Value("R"));
  ASSERT_TRUE(FKVARSAVE(path, "mem*"));
  fill("OBRROCZ.DBF", {{"01", "DZ ", "A", 1, 1}});
  fill("OBRMC.DBF", {{"03", "DZ ", "C", 1, 1}});
  answers_ = {2};
  EXPECT_TRUE(PRZ_DZ());
  EXPECT_EQ(numbers("OBRMC.DBF"), "2/1/1 ");
}

TEST_F(RenumberTest, MonthRangeDialog) {
  fill("OBRROCZ.DBF", {{"01", "DZ ", "A", 1, 1}});
  fill("OBRMC.DBF", {{"03", "DZ ", "C", 1, 1}, {"04", "DZ ", "E", 1, 1}});
  answers_ = {0};  // Esc
  EXPECT_FALSE(PRZEN_DZ(SETARCH("01_BA1"), false, kMonthOrdinals));
  EXPECT_EQ(numbers("OBRMC.DBF"), "/1/1 /1/1 ");
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_NE(alerts_[0].find("Podaj zakres miesięcy :"), std::string::npos);
  answers_ = {1, 2};  // the year's start to the current month; delete the indexes
  EXPECT_TRUE(PRZEN_DZ(SETARCH("01_BA1"), false, kMonthOrdinals));
  EXPECT_EQ(numbers("OBRROCZ.DBF"), "1/1/1 ");
  EXPECT_EQ(numbers("OBRMC.DBF"), "1/1/1 /1/1 ");  // month 4 is after the current month
}

// The dialog on screen: both prompts keep their Polish letters.
TEST_F(RenumberTest, MonthRangeDialogOnScreen) {
  fill("OBRMC.DBF", {{"03", "DZ ", "C", 1, 1}});
  ui::register_alert();
  ui::register_read_modal();
  // No key given: the dialog waits, and the screen is read as it stands.
  EXPECT_THROW(PRZEN_DZ(SETARCH("01_BA1"), false, kMonthOrdinals), con::ScriptEnded);
  const std::string shown = console_->screen_text();
  EXPECT_NE(shown.find("Od rok/miesiąc: "), std::string::npos) << shown;
  EXPECT_NE(shown.find("Do rok/miesiąc: "), std::string::npos) << shown;
}

// The run's frame owns its area: drawn over other text it blanks what it
// covers, the end of the work shows every record counted, and the area
// comes back when it goes.
TEST_F(RenumberTest, RunFrameOwnsItsAreaAndShowsTheFinalCount) {
  console_->write_at(20, 50, "BK r \xB3 \xC4 \xD9 resztka");
  const std::string before = console_->screen_text();
  {
    RunFrame frame(1, 10100);
    frame.show(1024, 5, "BK ", 7, true);
    std::string row = console_->screen_row(20);
    EXPECT_EQ(row.find("resztka"), std::string::npos) << row;
    frame.finish();
    EXPECT_NE(console_->screen_row(22).find("rekord:         10100 /10100"), std::string::npos) << console_->screen_row(22);
    frame.hide();
    EXPECT_EQ(console_->screen_text(), before);
    frame.show(2000, 0, {}, -1, true);  // drawn again, with what it last knew
    EXPECT_NE(console_->screen_row(20).find("Dziennik: BK"), std::string::npos) << console_->screen_row(20);
  }
  EXPECT_EQ(console_->screen_text(), before);
}

// No question of a run is asked over its frame: at the index question the
// frame is gone and the screen under it is back.
TEST_F(RenumberTest, FrameIsGoneBeforeTheQuestions) {
  fill("OBRROCZ.DBF", {{"01", "DZ ", "A", 1, 1, "", "     9"}});
  fill("OBRMC.DBF", {{"03", "DZ ", "C", 1, 1}});
  console_->write_at(20, 50, "pod ramka");
  const std::string before = console_->screen_text();
  std::vector<std::string> screens;
  xb::routines::define("MYALERT", [&](xb::Args a) -> Value {
    alerts_.push_back(xb::cp852_to_utf8(xb::arg(a, 0).str_or()));
    screens.push_back(console_->screen_text());
    return alerts_.size() == 1 ? 1 : 2;  // renumber again; delete the index files
  });
  EXPECT_TRUE(PRZEN_DZ(SETARCH("01_BA1"), false, kMonthOrdinals, 1, 3));
  ASSERT_EQ(alerts_.size(), 2u);
  EXPECT_NE(alerts_[0].find("Dzienniki były już naliczane"), std::string::npos);
  EXPECT_EQ(alerts_[1], "Wybierz:");
  for (const std::string& shown : screens) EXPECT_EQ(shown, before);
  EXPECT_EQ(console_->screen_text(), before);
}

TEST_F(RenumberTest, OpenMonthContinuesTheClosedMonthsOrdinals) {
  register_posting();
  xb::routines::define("GCFGNS", [](xb::Args) -> Value { return "FK"; });
  fill("OBRROCZ.DBF", {{"01", "DZ ", "A", 1, 1, "", "     1"}, {"02", "DZ ", "B", 1, 1, "", "     2"}});
  fill("OBRMC.DBF", {{"03", "DZ ", "D", 1, 1}, {"03", "KA ", "K", 1, 1}, {"03", "DZ ", "C", 1, 1},
                     {"03", "DZ ", "C", 1, 2}});
  set_var("MEMNUMDZ", Value("R"));
  answers_ = {1};  // "Rezygnacja"
  EXPECT_FALSE(PRZ_DZ_MIES(Value()));
  EXPECT_EQ(numbers("OBRMC.DBF"), "/1/1 /1/1 /1/1 /1/2 ");
  answers_ = {2};
  EXPECT_TRUE(PRZ_DZ_MIES(Value()));
  EXPECT_EQ(numbers("OBRMC.DBF"), "4/1/1 1/1/1 3/1/1 3/1/2 ");
  EXPECT_TRUE(exists("OBRMC.NTX"));
  set_var("MEMNUMDZ", Value("M"));
  EXPECT_TRUE(PRZ_DZ_MIES(Value(false)));
  EXPECT_EQ(numbers("OBRMC.DBF"), "2/1/1 1/1/1 1/1/1 1/1/2 ");
}

TEST_F(RenumberTest, OpenMonthRenumberingTellsAFailedWrite) {
  // Each write of the renumbering fails once in turn: the month's numbers
  // are either all old or all new, and the user is told when they are old.
  register_posting();
  xb::routines::define("GCFGNS", [](xb::Args) -> Value { return "FK"; });
  set_var("MEMNUMDZ", Value("M"));
  const std::vector<Turnover> open = {{"03", "DZ ", "D", 1, 1}, {"03", "KA ", "K", 1, 1}, {"03", "DZ ", "C", 1, 1}};
  const std::string old_numbers = "/1/1 /1/1 /1/1 ", new_numbers = "2/1/1 1/1/1 1/1/1 ";
  int n = 1;
  for (;; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(areas_->use(900, host("OBRMC.DBF"), "Z", dbf::OpenMode{false, false}).is_ok());
    ASSERT_TRUE(areas_->area(900)->zap().is_ok());
    ASSERT_TRUE(areas_->close(900).is_ok());
    fill("OBRMC.DBF", open);
    alerts_.clear();
    answers_ = {2};
    bool fired = false;
    std::optional<xb::Error> raised;
    {
      plat::FaultyFs faults;
      plat::ScopedFs scoped(faults);
      faults.fail_nth(n, plat::FaultyFs::kWrite);
      raised = xb::guarded([] { PRZ_DZ_MIES(Value()); });
      fired = faults.fired();
      faults.fail_nth(0);  // the tables left open close without faults
      tables::DBCLOSEANY();
    }
    const std::string now = numbers("OBRMC.DBF");
    if (!fired) {
      EXPECT_EQ(now, new_numbers);
      break;
    }
    EXPECT_TRUE(now == old_numbers || now == new_numbers) << now;
    // Left undone, never silently (a fault in the clean-up after the new
    // table is in place is the next open's to finish).
    if (now != new_numbers) {
      EXPECT_TRUE(raised.has_value() || alerts_.size() > 1) << ::testing::PrintToString(alerts_);
    }
  }
  EXPECT_GT(n, 1);
}

}  // namespace
}  // namespace fk
