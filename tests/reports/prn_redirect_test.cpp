// PRNREDIRECT: the file named after a printer error takes the rest of the
// printout; Esc leaves the target; the device and the screen come back.
#include "reports/prn_redirect.h"

#include "reports/plain_output.h"
#include "reports/printer.h"
#include "reports/report_fixture.h"

namespace rpt {
namespace {

class PrnRedirectTest : public testing::ReportTest {
 protected:
  PrnRedirectTest() {
    restore_print_target("");
    capture_on(con::K_F10);
  }
  ~PrnRedirectTest() override { PlainPrinter::instance().set_to_printer(false); }
};

TEST_F(PrnRedirectTest, TheNamedFileBecomesThePrintTarget) {
  PlainPrinter::instance().set_to_printer(true);
  con().write_at(6, 45, "POD SPODEM");
  script().key(con::K_F10);
  script().text("WYDR");
  script().key(con::K_ENTER);
  EXPECT_TRUE(PRNREDIRECT());
  EXPECT_EQ(print_target(), "WYDR");
  EXPECT_TRUE(PlainPrinter::instance().to_printer());
  EXPECT_TRUE(shows("Podaj nazwę zbioru: NUL")) << snapshot();
  EXPECT_NE(con().screen_row(6).find("POD SPODEM"), std::string::npos) << con().screen_row(6);
}

TEST_F(PrnRedirectTest, EscKeepsTheTargetAndAnEmptyNameIsRefused) {
  restore_print_target("STARY");
  script().key(con::K_CTRL_Y);  // the field emptied: not accepted
  script().key(con::K_ENTER);
  script().key(con::K_ESC);
  EXPECT_FALSE(PRNREDIRECT());
  EXPECT_EQ(print_target(), "STARY");
  EXPECT_FALSE(PlainPrinter::instance().to_printer());
}

}  // namespace
}  // namespace rpt
