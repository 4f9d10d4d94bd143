// The screen preview through the headless console: screens, markers, the
// warnings at both ends, "Szukaj" and "Grupa", and the filter put back.
#include "reports/preview.h"

#include "reports/report_fixture.h"
#include "reports/wydruk.h"

namespace rpt {
namespace {

using xb::pl;
using xb::Value;
namespace mv = xb::memvar;
namespace r = xb::routines;
using namespace con;  // key codes

class PreviewTest : public testing::ReportTest {
 protected:
  PreviewTest() {
    r::define("ENAGT1", [this](xb::Args) {
      ++headings_;
      con().write_at(3, 1, "NAZWA      KWOTA");
      return Value();
    });
    r::define("ELINT1", [this](xb::Args a) {
      ++lines_;
      con().write_at(int(xb::arg(a, 0).num()), 1, record_line());
      return Value();
    });
    capture_on(K_F10);
  }
  // Runs the preview with the keys given (F10 captures the screen).
  void preview(const std::vector<int>& keys) {
    for (int k : keys) script().key(k);
    mv::PrivateFrame frame;
    mv::make_private("NT") = Value("T1");
    EKRAN0();
  }
  // The n-th capture: the records shown (first word of rows 5..22) and the
  // markers in column 79.
  std::string shown(size_t n) const {
    std::string out;
    for (int row = 5; row <= 22; ++row) {
      const std::string& line = snapshots_.at(n).at(size_t(row));
      if (line.size() > 4 && line[1] == 'A') out += line.substr(1, 3) + " ";
    }
    return out;
  }
  std::string markers(size_t n) const {
    auto at79 = [&](int row) {
      std::string cp = xb::utf8_to_cp852(snapshots_.at(n).at(size_t(row)));
      return cp.size() > 79 ? xb::cp852_to_utf8(cp.substr(79, 1)) : std::string(" ");
    };
    return at79(5) + at79(22);
  }
  std::string status(size_t n) const { return snapshots_.at(n).at(24); }

  int headings_ = 0, lines_ = 0;
};

std::string names(int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) {
    char n[8];
    std::snprintf(n, sizeof n, "A%02d ", i);
    out += n;
  }
  return out;
}

TEST_F(PreviewTest, PagesMarkersAndWarningsAtBothEnds) {
  table(30);
  preview({K_F10, K_PGDN, K_F10, K_PGDN, K_F10, K_PGUP, K_F10, K_PGUP, K_F10, K_END, K_F10, K_HOME, K_F10, K_ESC});
  struct Screen {
    std::string records;
    const char* markers;
    const char* status;
  } expected[] = {
      {names(1, 18), "│»", ""},
      {names(18, 30), "«│", ""},  // the last line of the page comes first again
      {names(18, 30), "«│", "Koniec zbioru."},
      {names(1, 18), "│»", ""},
      {names(1, 18), "│»", "Początek zbioru."},
      {names(13, 30), "«│", ""},
      {names(1, 18), "│»", ""},
  };
  ASSERT_EQ(snapshots_.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown(i), expected[i].records);
    EXPECT_EQ(markers(i), expected[i].markers);
    if (*expected[i].status) { EXPECT_NE(status(i).find(expected[i].status), std::string::npos) << status(i); }
  }
  EXPECT_EQ(headings_, 1);
  EXPECT_TRUE(shows("Następny_ekr Poprzedni_ekr 1-szy Ostatni Szukaj Grupa Zakończ_przeglądanie"));
}

// The markers by name over the current record: « above when records lie
// before it, » below while it is a record (not the end of the table), │
// otherwise.
TEST_F(PreviewTest, MarkersByNameFollowTheCurrentRecord) {
  dbf::WorkArea& a = table(30);
  auto cell = [this](int row) {
    std::string cp = xb::utf8_to_cp852(rows(row, row).at(0));
    return cp.size() > 79 ? xb::cp852_to_utf8(cp.substr(79, 1)) : std::string(" ");
  };
  struct Case {
    long record;  // 0: the end of the table
    const char* top;
    const char* bottom;
  } cases[] = {{1, "│", "»"}, {10, "«", "»"}, {30, "«", "»"}, {0, "«", "│"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    ASSERT_TRUE(a.go_to(c.record ? uint32_t(c.record) : 31u).is_ok());
    r::call("SPR_GR");
    r::call("SPR_DL");
    EXPECT_EQ(cell(5), c.top);
    EXPECT_EQ(cell(22), c.bottom);
    EXPECT_EQ(a.recno(), c.record ? uint32_t(c.record) : 31u);
  }
}

TEST_F(PreviewTest, TenRecordsFitOnOneScreen) {
  table(10);
  preview({K_F10, K_PGDN, K_F10, K_ESC});
  EXPECT_EQ(shown(0), names(1, 10));
  EXPECT_EQ(markers(0), "││");
  EXPECT_NE(status(1).find("Koniec zbioru."), std::string::npos);
}

TEST_F(PreviewTest, LineMovesScrollOneRecord) {
  table(20);
  preview({K_DOWN, K_F10, K_DOWN, K_DOWN, K_F10, K_UP, K_F10, K_UP, K_UP, K_F10, K_ESC});
  EXPECT_EQ(shown(0), names(2, 19));
  EXPECT_EQ(markers(0), "«»");
  EXPECT_EQ(shown(1), names(3, 20));
  EXPECT_EQ(markers(1), "«│");
  EXPECT_NE(status(1).find("Koniec zbioru."), std::string::npos);
  EXPECT_EQ(shown(2), names(2, 19));
  EXPECT_EQ(markers(2), "«»");
  EXPECT_EQ(shown(3), names(1, 18));
  EXPECT_NE(status(3).find("Początek zbioru."), std::string::npos);
}

TEST_F(PreviewTest, PageMovesReadOnlyTheRecordsShown) {
  table(200);
  preview({K_PGDN, K_PGDN, K_PGUP, K_END, K_ESC});
  // 18 records per screen, five screens.
  EXPECT_LE(lines_, 5 * 18);
}

TEST_F(PreviewTest, SzukajWithoutAMatchStaysPut) {
  dbf::WorkArea& a = table(30);
  index_on(a, "DANE_N.NTX", "FIELD->NAZWA");
  script().text("S");  // "Szukaj"
  script().text("ZZZ");
  script().key(K_ENTER);
  script().key(K_F10);
  script().text("S");
  script().text("A25");
  script().key(K_ENTER);
  script().key(K_F10);
  preview({K_ESC});
  EXPECT_NE(status(0).find("Brak rekordu"), std::string::npos);
  EXPECT_EQ(shown(0), names(1, 18));
  EXPECT_EQ(shown(1), names(25, 30));
}

TEST_F(PreviewTest, GrupaNarrowsByTheFirstFieldAndTheFilterIsPutBack) {
  struct Case {
    const char* before;  // filter in force before the preview
    const char* typed;
    std::string records;
  } cases[] = {
      {"", "A2", names(20, 29)},
      {"KWOTA > 3", "A1", names(10, 19)},
      {"", "", names(1, 18)},  // an empty text selects every record
      {"", "\"+A", ""},        // typed text is a value, not expression text
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.typed);
    snapshots_.clear();
    areas_.close_all();
    std::filesystem::remove(dir_.file("DANE.DBF"));
    dbf::WorkArea& a = table(30);
    ASSERT_TRUE(set_filter_text(tc.before));
    script().text("G");
    script().text(tc.typed);
    script().key(K_ENTER);
    script().key(K_F10);
    preview({K_ESC});
    EXPECT_EQ(shown(0), tc.records);
    EXPECT_EQ(a.filter_text(), tc.before);
  }
}

}  // namespace
}  // namespace rpt
