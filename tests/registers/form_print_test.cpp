// The form's standard print and its preview, as a user reaches them: a
// header/detail form on real tables, "Wydrukuj" with the standard print
// on, the report menu, and the print file compared byte for byte with the
// pages written out here; CALLPRINT on its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "console/keys.h"
#include "form_tables.h"
#include "platform/fault_fs.h"
#include "registers/dictionaries.h"
#include "registers/form_engine.h"
#include "registers/list_engine.h"
#include "registers/register_registers.h"
#include "registers/register_stack.h"
#include "reports/call_print.h"
#include "reports/printer.h"
#include "reports/report_fixture.h"
#include "reports/router.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/strfun.h"

namespace reg::form {
namespace {

using form_test::block_args;
using form_test::kCapture;
using form_test::kHeaders;
using form_test::kItems;
using form_test::field;
using rpt::testing::kEol;
using rpt::testing::kPage;
using xb::Value;


class FormPrintTest : public rpt::testing::ReportTest {
 protected:
  FormPrintTest() {
    register_registers();
    xb::routines::define("USER_RIGHT", [](xb::Args) { return Value(true); });
    EWGRCLEAR();
    CLEARPOWROT();
    SETNFORM(false);
    rpt::current_printer().items()[2] = Value(30);  // page length
    make(kHeaders, "NAG", {{"NUMER", 'C', 3, 0}, {"OPIS", 'C', 10, 0}}, "NUMER", [](dbf::WorkArea& a) {
      for (int h = 1; h <= 3; ++h) {
        EXPECT_TRUE(a.append_blank().is_ok());
        EXPECT_TRUE(a.put("NUMER", Value("00" + std::to_string(h))).is_ok());
        EXPECT_TRUE(a.put("OPIS", Value("Dokument " + std::to_string(h))).is_ok());
      }
    });
    // 100, 120 and 30 lines of the three documents, interleaved.
    make(kItems, "POZ",
         {{"NUMER", 'C', 3, 0}, {"LP", 'N', 3, 0}, {"TOWAR", 'C', 20, 0}, {"NAZWA", 'C', 25, 0},
          {"ILOSC", 'N', 8, 2}},
         "NUMER+STR(LP,3)", [](dbf::WorkArea& a) {
           const int counts[3] = {100, 120, 30};
           for (int lp = 1; lp <= 120; ++lp)
             for (int h = 1; h <= 3; ++h) {
               if (lp > counts[h - 1]) continue;
               const std::string tag = std::to_string(h) + "-" + std::to_string(lp);
               EXPECT_TRUE(a.append_blank().is_ok());
               EXPECT_TRUE(a.put("NUMER", Value("00" + std::to_string(h))).is_ok());
               EXPECT_TRUE(a.put("LP", Value(lp)).is_ok());
               EXPECT_TRUE(a.put("TOWAR", Value("T" + tag)).is_ok());
               EXPECT_TRUE(a.put("NAZWA", Value("Nazwa " + tag)).is_ok());
               EXPECT_TRUE(a.put("ILOSC", Value::num(lp + 0.5, 8, 2)).is_ok());
             }
         });
    SETEXIT(3);
    capture_on(kCapture);
    // The items: the line number with a picture, the goods, the name shown
    // in capitals by a display callback, the quantity with a picture.
    BLCHANGE(kAssign, block_args([this](xb::Args a) {
               if (a[0].bool_or(false)) {
                 Value name = field(27, "NAZWA");
                 name.items()[1] = Value(xb::make_block([this](xb::Args) { return Value(xb::pl_upper(text("NAZWA"))); }));
                 a[1] = Value::array({field(2, "LP", "999"), field(6, "TOWAR"), name, field(53, "ILOSC", "99999.99")});
               } else {
                 a[1] = Value::array({field(2, "NUMER"), field(8, "OPIS", "", 2)});
               }
             }));
    BLCHANGE(kLoad, Value(), Value(), block_args([](xb::Args) { SETSTDPRINT(true); }));
  }
  ~FormPrintTest() override { SETNFORM(false); }

  template <class Fill>
  void make(int area, const char* name, const std::vector<dbf::FieldDef>& f, const char* key, Fill fill) {
    form_test::make_table(areas_, dir_, area, name, f, key, fill);
  }
  std::string text(const char* name, int area = kItems) {
    Value v;
    (void)areas_.area(area)->get(name, v);
    return std::string(xb::rtrim(v.str_or()));
  }
  FormSpec spec() {
    FormSpec s;
    s.p_top = 5, s.p_left = 1, s.p_bottom = 20, s.p_right = 70;
    s.p_area = kItems;
    s.p_rows = 1;
    s.p_scope = Value(xb::make_block([this](xb::Args) { return Value(text("NUMER", kHeaders)); }));
    s.n_top = 1, s.n_left = 1, s.n_bottom = 3, s.n_right = 40;
    s.n_area = kHeaders;
    return s;
  }
  void keys(const std::vector<int>& codes) {
    for (int k : codes) script().key(k);
  }
  static std::string lines(const std::vector<std::string>& ls) {
    std::string out;
    for (const std::string& l : ls) out += l + kEol;
    return out;
  }
};

// A page of the standard print, 60 columns wide: the report header, the
// title box on page 1, the headings and their rule.
std::vector<std::string> page_head(int page) {
  std::vector<std::string> h = {"DATA 26.12.14 " + std::string(39, ' ') + " Str. " + std::to_string(page),
                                std::string(60, '-')};
  if (page == 1) {
    h.push_back("|  Wydruk ewidencji    |" + std::string(35, ' ') + "|");
    h.push_back("|" + std::string(22, ' ') + "|" + std::string(35, ' ') + "|");
    h.push_back("|" + std::string(22, ' ') + "|" + std::string(35, ' ') + "|");
    h.push_back(std::string(60, '-'));
  }
  h.push_back("LP  TOWAR                NAZWA                     ILOSC    ");
  h.push_back(std::string(60, '-'));
  return h;
}

// Line lp of document 2: each record its own values.
std::string item_line(int lp) {
  char qty[16];
  std::snprintf(qty, sizeof qty, "%8.2f", lp + 0.5);
  const std::string tag = "2-" + std::to_string(lp);
  return xb::padl(std::to_string(lp), 3) + " " + xb::padr("T" + tag, 20) + " " + xb::padr("NAZWA " + tag, 25) + " " +
         qty + " ";
}

TEST_F(FormPrintTest, StandardPrintOfTheItemsToAPrintFile) {
  keys({'n',                                             // document 002: 120 lines
        'w', con::K_RIGHT, con::K_RIGHT, con::K_ENTER,    // Wydrukuj, "Zbiór"
        con::K_ENTER});                                   // the file name offered: WYDRUK
  // The Esc that leaves the report menu comes after the print: typed ahead
  // it would interrupt the print.
  script().pause(1);
  keys({con::K_ESC, kCapture, con::K_ESC});
  EXPECT_TRUE(NFORM(spec()));
  EXPECT_EQ(script().pending(), 0u);
  // 22 lines on page 1 (title box), 26 on the next ones, the closing lines
  // on the last page; every page 30 lines.
  std::string want;
  int lp = 1;
  for (int page = 1; lp <= 120; ++page) {
    std::vector<std::string> p = page_head(page);
    while (p.size() < 30 && lp <= 120) {
      if (lp == 120 + 1) break;
      p.push_back(item_line(lp++));
    }
    if (lp > 120) {
      while (p.size() < 28) p.push_back("");
      p.push_back("");
      p.push_back(xb::pl("KONIEC WYDRUKU, DATA 26.12.14 GODZ:12:34:56  WYKONAŁ: "));
    }
    ASSERT_EQ(p.size(), 30u) << page;
    want += (page > 1 ? kPage : "") + lines(p);
  }
  ASSERT_TRUE(exists("WYDRUK.PRN"));
  EXPECT_EQ(file_bytes("WYDRUK.PRN"), want);
  // The items are where they were, on the screen too.
  EXPECT_NE(snapshot(0).find("  1 T2-1"), std::string::npos) << snapshot(0);
}

TEST_F(FormPrintTest, PreviewShowsTheStandardPrintAndLeavesNoFile) {
  keys({'n', 'w', con::K_ENTER,  // Wydrukuj, "Ekran"
        kCapture, con::K_ESC,    // the viewer
        con::K_ESC, con::K_ESC});
  EXPECT_TRUE(NFORM(spec()));
  EXPECT_EQ(script().pending(), 0u);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_NE(snapshot(0).find("Przeglądanie zbioru: $ps"), std::string::npos) << snapshot(0);
  EXPECT_NE(snapshot(0).find("|  Wydruk ewidencji    |"), std::string::npos) << snapshot(0);
  EXPECT_NE(snapshot(0).find("  9 T2-9                 NAZWA 2-9"), std::string::npos) << snapshot(0);
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_NE(xb::pl_upper(e.path().extension().string()), ".PRN") << e.path();
}

class CallPrintTest : public rpt::testing::ReportTest {};

TEST_F(CallPrintTest, CallbacksAddUpUntilOneAsksToStop) {
  std::vector<int> ran;
  auto cb = [&ran](int n, bool stop) {
    return Value(xb::make_block([&ran, n, stop](xb::Args a) {
      ran.push_back(n);
      EXPECT_EQ(xb::arg(a, 0).str_or(), "RAPORT");
      if (stop) xb::memvar::assign("UCIECZKA", Value(true));
      return Value(n);
    }));
  };
  struct Case {
    bool preview;
    std::vector<Value> callbacks;
    int sum;
    std::vector<int> ran;
  } cases[] = {
      {false, {cb(2, false), cb(3, true), cb(5, false)}, 5, {2, 3}},
      // Nothing printed: no viewer (it would wait for a key the script
      // does not have).
      {true, {cb(0, false), cb(0, false)}, 0, {0, 0}},
  };
  // Printing goes to a printer (its control codes in force) before and
  // after each call.
  rpt::WINCHNG2PRN();
  for (const Case& tc : cases) {
    ran.clear();
    rpt::current_printer().items()[0] = Value("DRUK.PRN");
    EXPECT_EQ(rpt::CALLPRINT(Value::array(tc.callbacks), tc.preview, Value("RAPORT")), tc.sum);
    EXPECT_EQ(ran, tc.ran);
    EXPECT_EQ(rpt::current_printer().items()[0].str_or(), "DRUK.PRN");
    EXPECT_FALSE(xb::memvar::exists("UCIECZKA"));
    EXPECT_EQ(rpt::codes_in_force(), rpt::token_table());
  }
  // The preview file of the run that printed nothing is gone.
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_NE(e.path().filename().string()[0], '$') << e.path();
}

// The preview file is "$ps" + the seconds since midnight + ".prn", named so
// in the current folder while the callbacks print into it.
TEST_F(CallPrintTest, PreviewFileIsNamedAsTheSystemNamesIt) {
  std::vector<std::string> names;
  EXPECT_EQ(rpt::CALLPRINT(Value(xb::make_block([&](xb::Args) {
                             for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
                               if (e.path().filename().string()[0] == '$') names.push_back(e.path().filename().string());
                             return Value(0);
                           })),
                           true, Value()),
            0);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(\$ps[0-9]{1,5}\.prn)"))) << names[0];
}

TEST_F(CallPrintTest, APreviewFileThatCannotBePreparedRunsNothing) {
  // The old preview file cannot be deleted (the delete fails with an I/O
  // error), or the new one cannot be made: -1, the callback never runs, the
  // print target stays.
  for (unsigned op : {unsigned(plat::FaultyFs::kRemove), unsigned(plat::FaultyFs::kCreate)}) {
    SCOPED_TRACE(op);
    plat::FaultyFs faults;
    plat::ScopedFs use(faults);
    faults.fail_nth(1, op);
    rpt::current_printer().items()[0] = Value("DRUK.PRN");
    snapshots_.clear();
    capture_on(con::K_F10);
    script().key(con::K_F10);
    script().key(con::K_ENTER);
    bool ran = false;
    EXPECT_EQ(rpt::CALLPRINT(Value(xb::make_block([&ran](xb::Args) {
                               ran = true;
                               return Value(1);
                             })),
                             true, Value()),
              -1);
    EXPECT_TRUE(faults.fired());
    EXPECT_FALSE(ran);
    EXPECT_EQ(rpt::current_printer().items()[0].str_or(), "DRUK.PRN");
    EXPECT_TRUE(shows(op == plat::FaultyFs::kRemove ? "Nie można utworzyć tymczasowego" : "Brak praw dostępu do $ps"))
        << snapshot(0);
    EXPECT_EQ(script().pending(), 0u);
  }
}

}  // namespace
}  // namespace reg::form
