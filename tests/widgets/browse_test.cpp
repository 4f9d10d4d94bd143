// The table browse through the headless console: an in-memory source that
// counts what the browse asks of it, and a real table in a temporary folder.
#include <gtest/gtest.h>

#include <cstdio>

#include "console/headless_fixture.h"
#include "console/widgets/browse.h"
#include "console/widgets/work_area_source.h"
#include "dbf/test_util.h"
#include "platform/fault_fs.h"
#include "xbase/error.h"
#include "xbase/builtins.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"

namespace con {
namespace {

// Records 1..n of a virtual table; counts the records stepped over and the
// rows read.
struct CountingTable {
  // Count of records; skip clamps every move into 1..n, so n is both the last record and the
  // record count.
  long n;
  // Current record of the virtual table, starting on 1 as a table opened at its top would.
  long rec = 1;
  // Sum of the distances skip actually moved, in either direction, so a test can bound how far the
  // browse walks the table.
  long steps = 0;
  // Only the number column's value bumps this; the text column does not, so it counts rows read,
  // one per row drawn.
  long reads = 0;

  BrowseSource source() {
    BrowseSource s;
    // Returns the distance actually moved, which is shorter than asked at an end: with rec 999995,
    // k 10 and n 1000000, to is 1000000 and the answer is 5.
    s.skip = [this](long k) {
      long to = std::clamp(rec + k, 1L, n);
      long moved = to - rec;
      steps += std::labs(moved);
      rec = to;
      return moved;
    };
    // The jumps to either end count no steps, which is what lets the paging test require fewer
    // than 60 steps after go_bottom.
    s.go_top = [this] { rec = 1; };
    s.go_bottom = [this] { rec = n; };
    return s;
  }
  BrowseColumn number_column() {
    BrowseColumn c;
    c.heading = "Nr";
    // No width is set; the rows show the 7-wide number the value carries, and the heading "Nr" is
    // padded to those 7 cells.
    c.value = [this] {
      ++reads;
      return xb::Value::num(double(rec), 7, 0);
    };
    return c;
  }
  BrowseColumn text_column(const char* heading, int width) {
    BrowseColumn c;
    c.heading = heading;
    c.width = width;
    // The lambda keeps the heading pointer, so the string must outlive the column; the callers
    // pass literals. A row reads, for example, "Nazwa-12".
    c.value = [this, heading] {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%s-%ld", heading, rec);
      return xb::Value(std::string(buf));
    };
    return c;
  }
};

class BrowseTest : public testing::HeadlessTest {
 protected:
  // A browse on rows 0-11 (heading, separator, 10 rows) of columns 0-29.
  std::unique_ptr<Browse> make(CountingTable& t) {
    auto b = std::make_unique<Browse>(con(), 0, 0, 11, 29);
    b->add_column(t.number_column());
    BrowseColumn name = t.text_column("Nazwa", 13);
    b->add_column(name);
    // The heading separator fills row 1 and the column separator sits in cell 7, between the
    // 7-wide number and the name column.
    b->set_head_sep(xb::pl("┼─"));
    b->set_col_sep(xb::pl("│"));
    b->set_source(t.source());
    // The first stabilize draws the page and leaves the source on the cursor row, which the tests
    // read back through t.rec.
    b->stabilize();
    return b;
  }
  // Data rows begin on screen row 2, under the heading and its separator, so r runs 0..9 for the
  // ten rows.
  std::string data_row(int r) { return rows(2 + r, 2 + r)[0]; }
};

TEST_F(BrowseTest, FirstPage) {
  CountingTable t{1000000};
  auto b = make(t);
  EXPECT_EQ(rows(0, 3), (std::vector<std::string>{"Nr     │Nazwa", "───────┼──────────────────────",
                                                     "      1│Nazwa-1", "      2│Nazwa-2"}));
  EXPECT_EQ(data_row(9), "     10│Nazwa-10");
  EXPECT_EQ(t.rec, 1);  // the source stands on the cursor row
  // Only the cursor cell is drawn in the enhanced colour: cell 0 of the number column is, while
  // cell 8 of the same row, in the name column, is not.
  EXPECT_EQ(con().attr_at(2, 0), con().enhanced_attr());
  EXPECT_EQ(con().attr_at(2, 8), con().standard_attr());
}

TEST_F(BrowseTest, PagingReadsOnlyThePage) {
  CountingTable t{1000000};
  auto b = make(t);
  long reads = t.reads;
  // A page down from record 1 shows records 11..20 and keeps the cursor on the first row, so
  // exactly ten new rows are read.
  b->page_down();
  b->stabilize();
  EXPECT_EQ(t.reads - reads, 10);
  EXPECT_EQ(data_row(0), "     11│Nazwa-11");
  EXPECT_EQ(t.rec, 11);

  reads = t.reads;
  b->down();
  b->down();
  b->stabilize();
  EXPECT_EQ(t.reads - reads, 0) << "moves within the page recolour cached rows";
  // row_pos counts from 1: two downs from row 1 give row 3, drawn on screen row 2 + 2 = 4.
  EXPECT_EQ(b->row_pos(), 3);
  EXPECT_EQ(con().attr_at(4, 0), con().enhanced_attr());
  EXPECT_EQ(con().attr_at(2, 0), con().standard_attr());

  // Seven more downs take the cursor from row 3 to row 10, the last row, so the next down has to
  // scroll.
  for (int i = 0; i < 7; ++i) b->down();
  reads = t.reads;
  b->down();  // past the bottom row: scrolls, reads the one new row
  b->stabilize();
  EXPECT_EQ(t.reads - reads, 1);
  EXPECT_EQ(data_row(0), "     12│Nazwa-12");
  EXPECT_EQ(data_row(9), "     21│Nazwa-21");
  EXPECT_EQ(t.rec, 21);

  long steps = t.steps;
  b->go_bottom();
  b->stabilize();
  b->page_up();
  b->stabilize();
  // The bottom page shows 999991..1000000, and a page up from it shows 999981..999990.
  EXPECT_LT(t.steps - steps, 60) << "the bottom is reached without walking the table";
  EXPECT_EQ(data_row(9), " 999990│Nazwa-999990");
}

TEST_F(BrowseTest, EndsOfTheTable) {
  CountingTable t{1000000};
  auto b = make(t);
  b->up();
  EXPECT_TRUE(b->hit_top());
  b->page_up();
  EXPECT_TRUE(b->hit_top());
  b->go_bottom();
  b->stabilize();
  // At the bottom the cursor lands on the last row, not the first.
  EXPECT_EQ(b->row_pos(), 10);
  EXPECT_EQ(data_row(9), "1000000│Nazwa-1000000");
  EXPECT_EQ(data_row(0), " 999991│Nazwa-999991");
  b->down();
  EXPECT_TRUE(b->hit_bottom());
  b->page_down();
  EXPECT_TRUE(b->hit_bottom());
  b->go_top();
  b->stabilize();
  EXPECT_EQ(data_row(0), "      1│Nazwa-1");
  EXPECT_EQ(b->row_pos(), 1);
}

// Three records fill rows 0..2; the remaining rows stay empty.
TEST_F(BrowseTest, ShortTableLeavesRowsBlank) {
  CountingTable t{3};
  auto b = make(t);
  EXPECT_EQ(data_row(2), "      3│Nazwa-3");
  EXPECT_EQ(data_row(3), "");
  // A page down has nowhere to go, so it only moves the cursor to the last record on row 3, drawn
  // on screen row 4.
  b->page_down();
  b->stabilize();
  EXPECT_EQ(b->row_pos(), 3);
  EXPECT_EQ(t.rec, 3);
  EXPECT_EQ(data_row(0), "      1│Nazwa-1");
  EXPECT_EQ(con().attr_at(4, 0), con().enhanced_attr());
}

TEST_F(BrowseTest, PanningKeepsFrozenColumns) {
  CountingTable t{100};
  // No heading separator is set, so data begins on row 1. With one-space gaps, 7 + 1 + 9 + 1 + 9 =
  // 27 cells fit in the 30, and a fourth column would not.
  Browse b(con(), 0, 0, 5, 29);
  b.add_column(t.number_column());
  for (const char* h : {"Alfa", "Beta", "Gamma", "Delta"}) b.add_column(t.text_column(h, 9));
  // One frozen column: Nr stays on the left while the other columns pan.
  b.set_freeze(1);
  b.set_source(t.source());
  b.stabilize();
  EXPECT_EQ(rows(0, 1), (std::vector<std::string>{"Nr      Alfa      Beta", "      1 Alfa-1    Beta-1"}));
  long reads = t.reads;
  b.right();
  b.right();
  b.right();  // Delta's neighbour Gamma is out of view: pans
  b.stabilize();
  EXPECT_EQ(t.reads, reads) << "panning redraws from the row cache";
  EXPECT_EQ(rows(0, 1), (std::vector<std::string>{"Nr      Beta      Gamma", "      1 Beta-1    Gamma-1"}));
  // Starting in column 1, three rights reach column 4, Gamma; Beta slides left so that Gamma fits
  // beside the frozen Nr.
  EXPECT_EQ(b.col_pos(), 4);
  b.pan_home();
  b.stabilize();
  EXPECT_EQ(rows(0, 0)[0], "Nr      Alfa      Beta");
  b.pan_end();
  b.stabilize();
  // Panning to the end shows the last columns that fit after the frozen one.
  EXPECT_EQ(rows(0, 0)[0], "Nr      Gamma     Delta");
}

TEST_F(BrowseTest, ColourBlockAndFootings) {
  CountingTable t{20};
  Browse b(con(), 0, 0, 6, 19);
  BrowseColumn amount = t.number_column();
  amount.heading = "Kwota";
  amount.footing = "Razem";
  // The block answers colour indexes into the set_colors list: the first for the plain cell, the
  // second for the cursor cell. Odd records get {1,2}, even ones {3,2}.
  amount.color_block = xb::make_block([](xb::Args a) -> xb::Value {
    return int(a[0].num()) % 2 ? xb::Value::array({1, 2}) : xb::Value::array({3, 2});
  });
  b.add_column(amount);
  // Index 1 is W/B, index 2 N/W and index 3 R+/B.
  b.set_colors("W/B, N/W, R+/B");
  b.set_foot_sep("=");
  b.set_source(t.source());
  b.stabilize();
  // Seven rows: heading on 0, records 1..4 on rows 1..4, the separator on row 5 and the footing on
  // row 6.
  EXPECT_EQ(rows(4, 6), (std::vector<std::string>{"      4", "====================", "Razem"}));
  EXPECT_EQ(con().attr_at(2, 6), *parse_color_pair("R+/B"));  // record 2: colour 3
  EXPECT_EQ(con().attr_at(3, 6), *parse_color_pair("W/B"));
  EXPECT_EQ(con().attr_at(1, 6), *parse_color_pair("N/W"));   // cursor
}

TEST_F(BrowseTest, ClickMovesTheCursorToTheCell) {
  CountingTable t{100};
  auto b = make(t);
  // Screen row 6 is data row 4 of a list starting on row 2, so row_pos becomes 5. Cell 12 lies in
  // the name column, which takes cells 8..20, so col_pos becomes 2.
  EXPECT_TRUE(b->click(6, 12));
  b->stabilize();
  EXPECT_EQ(b->row_pos(), 5);
  EXPECT_EQ(b->col_pos(), 2);
  EXPECT_EQ(t.rec, 5);
  // A click on the heading row moves nothing and answers false.
  EXPECT_FALSE(b->click(0, 0));  // the heading
}

TEST_F(BrowseTest, ApplyKeyMovesAndReportsUnknownKeys) {
  CountingTable t{100};
  auto b = make(t);
  // PgDn reaches record 11, Down 12 and Right column 2; the unknown 'x' answers false and changes
  // nothing.
  EXPECT_TRUE(b->apply_key(K_PGDN));
  EXPECT_TRUE(b->apply_key(K_DOWN));
  EXPECT_TRUE(b->apply_key(K_RIGHT));
  EXPECT_FALSE(b->apply_key('x'));
  b->stabilize();
  EXPECT_EQ(t.rec, 12);
  EXPECT_EQ(b->col_pos(), 2);
}

TEST_F(BrowseTest, ColumnsFromExpressionTexts) {
  // UPPER must be registered before the expression text is compiled. The variables are cleared
  // before and after so none leaks between tests.
  xb::register_builtins();
  xb::memvar::clear_all();
  xb::memvar::assign("IMIE", xb::Value(xb::pl("żaneta")));
  BrowseColumn col;
  ASSERT_TRUE(column_from_expression("Imię", "UPPER(IMIE)", "", &col));
  // The value is evaluated on each call against the memory variable, and UPPER handles the Polish
  // letters of the CP852 text.
  EXPECT_EQ(col.value().str(), xb::pl("ŻANETA"));
  xb::Error err;
  // Text that does not compile yields false and fills the optional error.
  EXPECT_FALSE(column_from_expression("Zły", "UPPER(", "", &col, &err));
  EXPECT_FALSE(err.description.empty());
  xb::memvar::clear_all();
}

TEST_F(BrowseTest, RuntimeBlocksAsSkipTopAndBottom) {
  long rec = 1;
  const long n = 50;
  auto skip = xb::make_block([&](xb::Args a) -> xb::Value {
    long to = std::clamp(rec + long(a[0].num()), 1L, n);
    long moved = to - rec;
    rec = to;
    return xb::Value(moved);
  });
  auto top = xb::make_block([&](xb::Args) -> xb::Value { rec = 1; return {}; });
  auto bottom = xb::make_block([&](xb::Args) -> xb::Value { rec = n; return {}; });
  Browse b(con(), 0, 0, 4, 9);
  // The picture "99" makes the column 2 wide, which is why record 5 is shown as " 5".
  b.add_column(column_from_block("Nr", xb::make_block([&](xb::Args) -> xb::Value { return xb::Value(rec); }), "99"));
  b.set_source(blocks_source(skip, top, bottom));
  // Rows 1..4 are the only data rows, so the bottom page is 47..50.
  b.go_bottom();
  b.stabilize();
  EXPECT_EQ(rows(1, 4), (std::vector<std::string>{"47", "48", "49", "50"}));
  b.go_top();
  // From the top, a page down shows records 5..8 and keeps the cursor on row 1, leaving rec on 5.
  b.page_down();
  b.stabilize();
  EXPECT_EQ(rows(1, 1)[0], " 5");
  EXPECT_EQ(rec, 5);
}

TEST_F(BrowseTest, ArrayRowsWithTheCurrentRowOnAGivenScreenRow) {
  std::vector<std::string> items;
  for (int i = 1; i <= 30; ++i) items.push_back("poz " + std::to_string(i));
  long row = 12;
  Browse b(con(), 0, 0, 5, 19);
  BrowseColumn c;
  c.heading = "Pozycja";
  c.width = 10;
  c.value = [&] { return xb::Value(items[size_t(row - 1)]); };
  b.add_column(c);
  b.set_source(index_source(&row, [&] { return long(items.size()); }));
  // Set before the first stabilize, this places the current item on the third data row: item 12 on
  // row 3, so rows 1..5 show items 10..14.
  b.set_row_pos(3);
  b.stabilize();
  EXPECT_EQ(rows(1, 5), (std::vector<std::string>{"poz 10", "poz 11", "poz 12", "poz 13", "poz 14"}));
  EXPECT_EQ(con().attr_at(3, 0), con().enhanced_attr());
  b.go_bottom();
  b.stabilize();
  EXPECT_EQ(rows(5, 5)[0], "poz 30");
  EXPECT_EQ(row, 30);
}

TEST_F(BrowseTest, EmptySourceShowsBlankRowsWithoutReading) {
  std::vector<std::string> items;
  long row = 0;
  Browse b(con(), 0, 0, 5, 19);
  BrowseColumn c;
  c.heading = "Pozycja";
  c.width = 10;
  // at() throws for row 0, because size_t(row - 1) wraps around; the test passing with rows_read 0
  // shows the browse never asks for a value when the length is 0.
  c.value = [&] { return xb::Value(items.at(size_t(row - 1))); };
  b.add_column(c);
  b.set_source(index_source(&row, [&] { return long(items.size()); }));
  b.go_top();
  b.stabilize();
  b.page_down();
  b.down();
  b.stabilize();
  EXPECT_TRUE(b.hit_bottom());
  EXPECT_EQ(b.rows_read(), 0);
  EXPECT_EQ(rows(1, 1)[0], "");
}

// --- a real table ------------------------------------------------------------------

class BrowseTableTest : public testing::HeadlessTest {
 protected:
  dbf::test::TempDir dir_;
  dbf::WorkAreas areas_;
  xb::SettingsScope settings_scope_;
};

TEST_F(BrowseTableTest, BrowsesAWorkAreaSkippingDeletedRecords) {
  areas_.install();
  // With deleted set, the browse skips deleted records, so record 3, deleted in the loop, never
  // appears.
  xb::settings().deleted = true;
  std::string path = dir_.file("KONTA.DBF");
  ASSERT_TRUE(dbf::Table::create(path, std::vector<dbf::FieldDef>{{"KONTO", 'C', 8, 0}, {"SALDO", 'N', 10, 2}}));
  ASSERT_TRUE(areas_.use(1, path, "", dbf::OpenMode{false, false}));
  dbf::WorkArea& a = *areas_.area(1);
  for (int i = 1; i <= 30; ++i) {
    ASSERT_TRUE(a.append_blank());
    char buf[16];
    std::snprintf(buf, sizeof buf, "K%03d", i);
    ASSERT_TRUE(a.put("KONTO", xb::Value(std::string(buf))));
    ASSERT_TRUE(a.put("SALDO", xb::Value::num(i * 10.5, 10, 2)));
    if (i == 3) { ASSERT_TRUE(a.delete_record()); }
  }
  ASSERT_TRUE(a.go_top());
  Browse b(con(), 0, 0, 5, 30);
  BrowseColumn konto, saldo;
  ASSERT_TRUE(column_from_expression("Konto", "KONTO", "", &konto));
  // "@E" swaps the separators: record 1's 10.5 shows as 10,50.
  ASSERT_TRUE(column_from_expression("Saldo", "SALDO", "@E 9,999.99", &saldo));
  b.add_column(konto);
  b.add_column(saldo);
  b.set_source(work_area_source(a));
  b.stabilize();
  EXPECT_EQ(rows(0, 3), (std::vector<std::string>{"Konto    Saldo", "K001        10,50", "K002        21,00",
                                                     "K004        42,00"}));
  // The first page holds records 1, 2, 4, 5 and 6 on rows 1..5, so the next page starts at 7.
  b.page_down();
  b.stabilize();
  EXPECT_EQ(rows(1, 1)[0], "K007        73,50");
  EXPECT_EQ(a.recno(), 7u);
  b.go_bottom();
  b.stabilize();
  EXPECT_EQ(rows(5, 5)[0], "K030       315,00");
  EXPECT_EQ(a.recno(), 30u);
  b.page_down();
  EXPECT_TRUE(b.hit_bottom());
  // Reaching the bottom sets the browse's flag but leaves the work area on the last record, not
  // past it.
  EXPECT_FALSE(a.eof());
  areas_.close_all();
}

// A changed record that cannot be written out before the move: the skip
// stops where it is and the failure reaches the error handler as DBSKIP's,
// once.
TEST_F(BrowseTableTest, FailedMoveReachesTheErrorHandlerAndStopsTheSkip) {
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);  // before the table is opened
  areas_.install();
  std::string path = dir_.file("KONTA.DBF");
  ASSERT_TRUE(dbf::Table::create(path, std::vector<dbf::FieldDef>{{"KONTO", 'C', 8, 0}}));
  ASSERT_TRUE(areas_.use(1, path, "", dbf::OpenMode{true, false}));
  dbf::WorkArea& a = *areas_.area(1);
  for (int i = 1; i <= 5; ++i) {
    ASSERT_TRUE(a.append_blank());
    ASSERT_TRUE(a.put("KONTO", xb::Value("K" + std::to_string(i))));
  }
  ASSERT_TRUE(a.unlock());
  ASSERT_TRUE(a.go_top());
  ASSERT_TRUE(a.lock_record(1, false));
  // The locked record is changed, so moving off it requires writing it out first; that write is
  // the one made to fail.
  ASSERT_TRUE(a.put("KONTO", xb::Value("ZMIANA")));
  BrowseSource s = work_area_source(a);
  std::vector<xb::Error> raised;
  xb::ScopedErrorHandler h([&](xb::Error& e) {
    raised.push_back(e);
    return xb::ErrorAnswer{};
  });
  // The first write fails; skip(3) then answers 0 moved and the area stays on record 1.
  faults.fail_nth(1, plat::FaultyFs::kWrite);
  EXPECT_EQ(s.skip(3), 0);
  EXPECT_TRUE(faults.fired());
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].operation, "DBSKIP");
  EXPECT_EQ(raised[0].gen_code, xb::kGenWrite);
  EXPECT_EQ(a.recno(), 1u);
  faults.fail_nth(0);
  areas_.close_all();
}

}  // namespace
}  // namespace con
