// A package posted on a real terminal: the demo installation and its books
// written into a temporary root, `fkpost` (the tool with a key that posts a
// one-item package through the posting routine) in a tmux pane, then the
// books checked from outside by the generator's own check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/temp_dir.h"
#include "common/tmux.h"

namespace {

using zv_test::Tmux;

std::string tool(const char* name) { return std::string(ZV_BINARY_DIR) + "/tools/" + name + "/" + name; }

TEST(PostingInTmux, APackagePostedThroughThePostingRoutineLeavesSoundBooks) {
  if (!zv_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  zv_test::TempDir dir("zvpost");
  const std::string root = dir.path();
  const std::string fk = root + "/DEMO/FK", ledger = fk + "/BAZA", archive = fk + "/ARCH";
  ASSERT_EQ(zv_test::run({tool("demoinstal"), root}).status, 0);
  ASSERT_EQ(zv_test::run({tool("fkbooks"), "--fin", fk, "--ledger", ledger, "--archive", archive, "--accounts", "50",
                          "--postings", "300", "--if-missing"})
                .status,
            0);
  Tmux t;
  ASSERT_TRUE(t.start_command("cd '" + root + "/QZ/FK' && ZV_ROOT='" + root + "' ZV_REGISTRY='" + root +
                              "/registry' '" + tool("fkpost") + "'"));
  ASSERT_TRUE(t.wait_for("Podaj identyfikator")) << t.capture();
  t.keys({"C-y", "ANNA", "Enter"});
  ASSERT_TRUE(t.wait_for("ANNA podaj hasło")) << t.capture();
  t.keys({"ksiegi2026", "Enter"});
  ASSERT_TRUE(t.wait_for("0 Zakończenie pracy modułu")) << t.capture();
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

}  // namespace
