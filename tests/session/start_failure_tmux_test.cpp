// A program that cannot start, on a real terminal: the tool and the
// launcher started where there is no user table (an installation folder
// without UZYTK.DBF, or an installation root that is not there) show the
// table's message and, after it, end with exit code 4 and a line on
// standard error, never with 0; no folder of the missing installation is
// made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/temp_dir.h"
#include "common/tmux.h"

namespace {

using zv_test::Tmux;

TEST(StartFailure, NoUserTableEndsWithItsMessageAndExitCodeFour) {
  if (!zv_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  zv_test::TempDir dir("zvstart");
  std::filesystem::create_directories(dir.path() + "/inst/QZ/INSTAL");
  std::filesystem::create_directories(dir.path() + "/cwd");
  struct Case {
    const char* program;
    const char* root;  // under the test's folder
  } cases[] = {{"zevafk", "inst"}, {"zevashell", "inst"}, {"zevafk", "brak"}, {"zevashell", "brak"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.root);
    Tmux t;
    const std::string line = "cd '" + dir.path() + "/cwd' && ZV_ROOT='" + dir.path() + "/" + c.root + "' '" +
                             ZV_BINARY_DIR + "/app/" + c.program + "'";
    ASSERT_TRUE(t.start_command(line));
    ASSERT_TRUE(t.wait_for("Nie można otworzyć pliku \\QZ\\INSTAL\\UZYTK.DBF")) << t.capture();
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("status=")) << t.capture();
    const std::string screen = t.capture();
    EXPECT_NE(screen.find("status=4"), std::string::npos) << screen;
    EXPECT_NE(screen.find(std::string(c.program) + ": Nie można otworzyć zbioru użytkowników"), std::string::npos)
        << screen;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/brak"));
}

}  // namespace
