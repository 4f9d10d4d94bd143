// A package posted on a real terminal: the demo installation and its books
// written into a temporary root, `fkpost` (the tool with a key that posts a
// one-item package through the posting routine) in a tmux pane, then the
// books checked from outside by the generator's own check; the parameter
// menu's printout on the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/temp_dir.h"
#include "common/tmux.h"

namespace {

using zv_test::Tmux;

std::string tool(const char* name) { return std::string(ZV_BINARY_DIR) + "/tools/" + name + "/" + name; }

// The demo installation with small books in a temporary root, `fkpost`
// started in its module folder and the user logged in at the main menu.
class FkpostInTmux : public testing::Test {
 protected:
  void SetUp() override {
    if (!zv_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_EQ(zv_test::run({tool("demoinstal"), root}).status, 0);
    ASSERT_EQ(zv_test::run({tool("fkbooks"), "--fin", fk, "--ledger", ledger, "--archive", archive, "--accounts",
                            "50", "--postings", "300", "--if-missing"})
                  .status,
              0);
    ASSERT_TRUE(t.start_command("cd '" + root + "/QZ/FK' && ZV_ROOT='" + root + "' ZV_REGISTRY='" + root +
                                "/registry' '" + tool("fkpost") + "'"));
  }
  void log_in(const std::string& user, const std::string& password) {
    ASSERT_TRUE(t.wait_for("Podaj identyfikator")) << t.capture();
    t.keys({"C-y", user, "Enter"});
    ASSERT_TRUE(t.wait_for(user + " podaj hasło")) << t.capture();
    t.keys({password, "Enter"});
    ASSERT_TRUE(t.wait_for("0 Zakończenie pracy modułu")) << t.capture();
  }

  zv_test::TempDir dir{"zvpost"};
  const std::string root = dir.path();
  const std::string fk = root + "/DEMO/FK", ledger = fk + "/BAZA", archive = fk + "/ARCH";
  Tmux t;
};

TEST_F(FkpostInTmux, APackagePostedThroughThePostingRoutineLeavesSoundBooks) {
  log_in("ANNA", "ksiegi2026");
  t.keys({"M-p"});
  ASSERT_TRUE(t.wait_for("Dopisanie paczki zakończone kodem 0: paczka dopisana.")) << t.capture();
  // The package has left its place (kept under its identifier).
  EXPECT_FALSE(std::filesystem::exists(fk + "/PACZ/PACZKA.DBF"));
  // The sums of the balance card agree after the posting.
  t.keys({"Enter", "1"});
  ASSERT_TRUE(t.wait_for("1 Kontrola strony WN i MA")) << t.capture();
  t.keys({"1"});
  ASSERT_TRUE(t.wait_for("1 KSO")) << t.capture();
  t.keys({"1"});
  ASSERT_TRUE(t.wait_for("Sumy w KSO są POPRAWNE.")) << t.capture();
  t.keys({"Enter", "0"});
  ASSERT_TRUE(t.wait_gone("1 KSO")) << t.capture();
  t.keys({"0"});
  ASSERT_TRUE(t.wait_gone("1 Kontrola strony WN i MA")) << t.capture();
  t.keys({"0"});
  ASSERT_TRUE(t.wait_for("Koniec pracy modułu")) << t.capture();
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for("status=0")) << t.capture();
  // Every check of the books, the journal ordinals and balanced items
  // included, finds nothing.
  const zv_test::RunResult check = zv_test::run({tool("fkbooks"), "--fin", fk, "--ledger", ledger, "--archive", archive,
                                                 "--check"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("0 findings"), std::string::npos) << check.out;
}

// The parameter menu (Alt+R): "Wydruk parametrów systemu" on "Ekran" shows
// the printout in the viewer and leaves no file in the module's folder;
// Esc out of the menu leaves the main screen as it was, no box drawn.
TEST_F(FkpostInTmux, ParameterPrintoutOnTheScreenAndTheMenuGoneAfterEsc) {
  log_in("ADMIN", "admin2026");
  const std::string before = t.capture();
  t.keys({"M-r"});
  ASSERT_TRUE(t.wait_for("Wydruk parametrów systemu")) << t.capture();
  t.keys({"Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(t.wait_for("Ekran  Drukarka")) << t.capture();
  t.keys({"Enter"});
  // 83 columns on the 80 of the printer record: not divided.
  ASSERT_TRUE(t.wait_for("Podzielić wydruk?")) << t.capture();
  t.keys({"Right", "Enter"});
  ASSERT_TRUE(t.wait_for("OGÓLNE PARAMETRY PRZETWARZANIA")) << t.capture();
  const std::string shown = t.capture();
  EXPECT_NE(shown.find("Przeglądanie zbioru: $ps"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Parametry systemu"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Długość konta syntetycznego"), std::string::npos) << shown;
  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_for("Ekran  Drukarka")) << t.capture();
  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_gone("Ekran  Drukarka")) << t.capture();
  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_gone("Parametry dowodów PK")) << t.capture();
  EXPECT_EQ(t.capture(), before);
  // Only the tool's own settings files: no preview file, no printout.
  for (const auto& e : std::filesystem::directory_iterator(root + "/QZ/FK")) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name.rfind("LAST_", 0) == 0) << name;
  }
}

}  // namespace
