#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/temp_dir.h"
#include "platform/files.h"
#include "platform/fault_fs.h"
#include "platform/paths.h"

namespace plat {
namespace {

// A temporary installation root, removed afterwards.
class RootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    root_ = dir_.path();
    old_root_ = install_root();
    set_install_root(root_);
  }
  void TearDown() override { set_install_root(old_root_); }
  // Creates a file under exactly this name (no case resolution).
  void touch(const std::string& rel, const std::string& content = "x") {
    std::string p = root_ + "/" + rel;
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << p;
    ASSERT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
    ::close(fd);
  }
  zv_test::TempDir dir_{"zv_paths"};
  std::string root_;
  std::string old_root_;
};

TEST_F(RootTest, DosPathsMapOntoTheRoot) {
  struct Case {
    const char* dos;
    std::string host;
  };
  const Case cases[] = {
      {"\\QZ\\INSTAL\\WPARVAL.INI", root_ + "/QZ/INSTAL/WPARVAL.INI"},
      {"C:\\QZ\\FK\\", root_ + "/QZ/FK/"},
      {"f:\\dane", root_ + "/dane"},
      {"DANE\\KS.DBF", "DANE/KS.DBF"},
      {"/tmp/x", "/tmp/x"},
      {"C:", root_ + "/"},
      {"\\", root_ + "/"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(host_form(c.dos), c.host) << c.dos;
  for (const char* odd : {"", "\\", "C:", "..\\..", "a\\\\b", "\\QZ\\..\\QZ"})
    (void)resolve(odd);  // no crash on odd forms
}

// Messages name host files the way the program names them.
TEST_F(RootTest, HostPathsInTheProgramsForm) {
  struct Case {
    std::string host;
    const char* program;
  };
  const Case cases[] = {
      {root_ + "/QZ/FK/BAZA/PPK.DBF", "\\QZ\\FK\\BAZA\\PPK.DBF"},
      {root_ + "/QZ/FK/", "\\QZ\\FK\\"},
      {root_, "\\"},
      {root_ + "/", "\\"},
      {"DANE/KS.DBF", "DANE\\KS.DBF"},
      {"KS.DBF", "KS.DBF"},
      {root_ + "x/KS.DBF", ""},  // beside the root, not under it: kept
      {"/other/KS.DBF", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(program_form(c.host), *c.program ? c.program : c.host) << c.host;
  for (const char* p : {"\\QZ\\INSTAL\\WPARVAL.INI", "\\QZ\\FK\\", "DANE\\KS.DBF", "\\"})
    EXPECT_EQ(program_form(host_form(p)), p);
  EXPECT_EQ(program_form(program_form(root_ + "/A/B.DBF")), "\\A\\B.DBF");
  set_install_root("/");
  EXPECT_EQ(program_form("/QZ/FK/KS.DBF"), "\\QZ\\FK\\KS.DBF");
}

TEST_F(RootTest, ExistingEntriesResolveWhateverTheirCase) {
  ASSERT_TRUE(make_dir("\\qz\\Instal"));
  touch("qz/Instal/WparVal.ini");
  EXPECT_EQ(resolve("\\QZ\\INSTAL\\WPARVAL.INI"), root_ + "/qz/Instal/WparVal.ini");
  EXPECT_EQ(resolve("\\QZ\\INSTAL\\"), root_ + "/qz/Instal/");
  // A new file keeps the case given, inside the existing folder.
  EXPECT_EQ(resolve("\\QZ\\INSTAL\\NOWY.DBF"), root_ + "/qz/Instal/NOWY.DBF");
  EXPECT_EQ(resolve("\\QZ\\BRAK\\NOWY.DBF"), root_ + "/qz/BRAK/NOWY.DBF");
  // An exact match wins over another spelling.
  touch("qz/Instal/WPARVAL.INI");
  EXPECT_EQ(resolve("\\QZ\\INSTAL\\WPARVAL.INI"), root_ + "/qz/Instal/WPARVAL.INI");
}

TEST(PathParts, SplitNames) {
  EXPECT_EQ(dir_part("A\\B\\C.DBF"), "A\\B\\");
  EXPECT_EQ(name_part("A\\B\\C.DBF"), "C.DBF");
  EXPECT_EQ(stem_part("A/B/C.DBF"), "C");
  EXPECT_EQ(ext_part("C.DBF"), "DBF");
  EXPECT_EQ(ext_part("C"), "");
  EXPECT_EQ(with_ext("A\\KS.DBF", "NTX"), "A\\KS.NTX");
  EXPECT_TRUE(wild_match("*.*", "NOEXT"));
  EXPECT_TRUE(wild_match("*.dbf", "KS.DBF"));
  EXPECT_TRUE(wild_match("KS??.DBF", "ks01.dbf"));
  EXPECT_FALSE(wild_match("KS??.DBF", "ks1.dbf"));
}

TEST_F(RootTest, FileFunctions) {
  ASSERT_TRUE(make_dir("\\DANE"));
  touch("DANE/Ks.dbf", "12345");
  touch("DANE/KS.NTX");
  touch("DANE/OBR.DBF");
  EXPECT_TRUE(file_exists("\\dane\\ks.dbf"));
  EXPECT_TRUE(file_exists("\\DANE\\*.DBF"));
  EXPECT_FALSE(file_exists("\\DANE\\*.DBT"));
  EXPECT_TRUE(dir_exists("\\dane"));

  auto dbfs = directory("\\DANE\\*.DBF");
  ASSERT_EQ(dbfs.size(), 2u);
  EXPECT_EQ(dbfs[0].name, "Ks.dbf");
  EXPECT_EQ(dbfs[0].size, 5);
  EXPECT_EQ(dbfs[1].name, "OBR.DBF");
  EXPECT_EQ(directory("\\*.*").size(), 0u);
  EXPECT_EQ(directory("\\*.*", true).size(), 1u);

  ASSERT_TRUE(copy_file("\\DANE\\KS.DBF", "\\DANE\\KOPIA.DBF"));
  std::string got;
  ASSERT_TRUE(read_file("\\dane\\kopia.dbf", got));
  EXPECT_EQ(got, "12345");
  Status no_overwrite = copy_file("\\DANE\\KS.DBF", "\\DANE\\KOPIA.DBF", false);
  EXPECT_EQ(no_overwrite.dos_code(), 80);

  Status clash = rename_file("\\DANE\\KOPIA.DBF", "\\DANE\\OBR.DBF");
  EXPECT_EQ(clash.dos_code(), 80);  // never replaces an existing file
  ASSERT_TRUE(rename_file("\\DANE\\KOPIA.DBF", "\\DANE\\NOWA.DBF"));
  EXPECT_TRUE(file_exists("\\DANE\\NOWA.DBF"));
  ASSERT_TRUE(erase_file("\\dane\\nowa.dbf"));
  Status missing = erase_file("\\DANE\\NOWA.DBF");
  EXPECT_EQ(missing.dos_code(), 2);
  EXPECT_EQ(read_file("\\BRAK\\X", got).dos_code(), 2);
  EXPECT_GT(free_space("\\DANE"), 0);
  EXPECT_GT(free_space("\\NIE\\MA\\TAKIEGO"), 0);  // asks the nearest existing folder
}

TEST_F(RootTest, AtomicReplaceLeavesOldOrNewAndNoTemporary) {
  touch("cfg.ini", "old");
  ::chmod((root_ + "/cfg.ini").c_str(), 0640);
  ASSERT_TRUE(write_file_atomic("\\CFG.INI", "new content"));
  std::string got;
  ASSERT_TRUE(read_file("\\cfg.ini", got));
  EXPECT_EQ(got, "new content");
  struct stat st;
  ASSERT_EQ(::stat((root_ + "/cfg.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // permissions kept
  EXPECT_EQ(directory("\\*").size(), 1u);  // no temporary left behind

  // Every step that can fail fails in turn (as a full or read-only disk
  // would, also for root, who ignores folder modes): the old file stays
  // whole, the error is a value, no temporary is left.
  ASSERT_TRUE(make_dir("\\RO"));
  touch("RO/x.ini", "keep");
  FaultyFs faults;
  ScopedFs use(faults);
  int failed = 0;
  for (int n = 1;; ++n) {
    faults.fail_nth(n, FaultyFs::kAll);
    Status s = write_file_atomic("\\RO\\X.INI", "lost?");
    const bool fired = faults.fired();
    faults.fail_nth(0);
    if (!fired) {
      EXPECT_TRUE(s);
      break;
    }
    ++failed;
    EXPECT_FALSE(s) << n;
    EXPECT_NE(s.dos_code(), 0) << n;
    // Whole, old or (when only the folder's sync after the rename failed) new.
    ASSERT_TRUE(read_file("\\RO\\X.INI", got));
    EXPECT_TRUE(got == "keep" || got == "lost?") << n << ": " << got;
    EXPECT_EQ(directory("\\RO\\*").size(), 1u) << n;
    touch("RO/x.ini", "keep");
  }
  EXPECT_GT(failed, 2);
}

}  // namespace
}  // namespace plat
