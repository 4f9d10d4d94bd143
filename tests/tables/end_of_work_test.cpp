// The end of work with tables still open: a process that leaves through
// exit() with records still buffered for an exclusive table ends cleanly,
// and every record is in the file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/temp_dir.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/table.h"
#include "tables/areas.h"

namespace {

// In a child process: opens `path` exclusively in the layer's own work
// areas, appends `n` records and leaves by `how` without closing anything.
void child_appends_and_leaves(const std::string& path, int n, int how) {
  ntx::install_ntx();
  dbf::WorkAreas& areas = tables::work_areas();
  if (!areas.use(1, path, "T", dbf::OpenMode{})) _exit(10);
  dbf::WorkArea& a = *areas.area(1);
  for (int i = 1; i <= n; ++i) {
    if (!a.append_blank() || !a.put(0, xb::Value(double(i)))) _exit(11);
  }
  if (how == 0) std::exit(0);
  tables::close_work_areas();  // the program's orderly end, then exit
  std::exit(0);
}

TEST(EndOfWork, ExitWithOpenTablesKeepsBufferedAppends) {
  for (int how : {0, 1}) {
    zv_test::TempDir dir("end_of_work");
    const std::string path = dir.file("T.DBF");
    ASSERT_TRUE(dbf::Table::create(path, std::vector<dbf::FieldDef>{{"N", 'N', 6, 0}}));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) child_appends_and_leaves(path, 700, how);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::unique_ptr<dbf::Table> t;
    ASSERT_TRUE(dbf::Table::open(path, dbf::OpenMode{true, true}, &t));
    EXPECT_EQ(t->record_count(), 700u) << how;
  }
}

}  // namespace
