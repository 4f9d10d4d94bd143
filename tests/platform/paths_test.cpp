#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "platform/cp852.h"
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
  EXPECT_EQ(no_overwrite.os_code(), 80);

  Status clash = rename_file("\\DANE\\KOPIA.DBF", "\\DANE\\OBR.DBF");
  EXPECT_EQ(clash.os_code(), 80);  // never replaces an existing file
  ASSERT_TRUE(rename_file("\\DANE\\KOPIA.DBF", "\\DANE\\NOWA.DBF"));
  EXPECT_TRUE(file_exists("\\DANE\\NOWA.DBF"));
  ASSERT_TRUE(erase_file("\\dane\\nowa.dbf"));
  Status missing = erase_file("\\DANE\\NOWA.DBF");
  EXPECT_EQ(missing.os_code(), 2);
  EXPECT_EQ(read_file("\\BRAK\\X", got).os_code(), 2);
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
    EXPECT_NE(s.os_code(), 0) << n;
    // Whole, old or (when only the folder's sync after the rename failed) new.
    ASSERT_TRUE(read_file("\\RO\\X.INI", got));
    EXPECT_TRUE(got == "keep" || got == "lost?") << n << ": " << got;
    EXPECT_EQ(directory("\\RO\\*").size(), 1u) << n;
    touch("RO/x.ini", "keep");
  }
  EXPECT_GT(failed, 2);
}


// Names with Polish letters: CP852 inside the program, UTF-8 on the host.
class HostNamesTest : public RootTest {
 protected:
  // A program literal (UTF-8 in this source) as the program holds it.
  static std::string cp(const std::string& utf8) { return utf8_to_cp852(utf8); }
  // The names in a folder exactly as the host holds them.
  std::vector<std::string> host_names(const std::string& rel) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/" + rel))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(HostNamesTest, ProgramNamesReachTheHostInUtf8) {
  // Made through the program: the host holds the UTF-8 names.
  ASSERT_TRUE(make_dir(cp("\\QZ\\Księgi Łódź")));
  ASSERT_TRUE(write_file_atomic(cp("\\QZ\\Księgi Łódź\\Zestawienie ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ.prn"), "1"));
  ASSERT_TRUE(copy_file(cp("\\QZ\\Księgi Łódź\\Zestawienie ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ.prn"),
                        cp("\\QZ\\Księgi Łódź\\Kopia żółć.prn")));
  EXPECT_EQ(host_names("QZ"), std::vector<std::string>{"Księgi Łódź"});
  EXPECT_EQ(host_names("QZ/Księgi Łódź"),
            (std::vector<std::string>{"Kopia żółć.prn", "Zestawienie ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ.prn"}));

  struct Case {
    std::string program;  // as the program gives it
    std::string host;     // what reaches the host
  };
  const Case cases[] = {
      {cp("DANE\\Bilans ąę.txt"), "DANE/Bilans ąę.txt"},
      {cp("\\QZ\\Raport żółć\\"), root_ + "/QZ/Raport żółć/"},
      {cp("C:\\Ósemka"), root_ + "/Ósemka"},
      {"DANE\\KS.DBF", "DANE/KS.DBF"},  // ASCII byte for byte
      // Host paths (UTF-8 already) are not converted again.
      {root_ + "/QZ/Księgi Łódź/x", root_ + "/QZ/Księgi Łódź/x"},
      {"/tmp/żółw/" + cp("żółw"), "/tmp/żółw/żółw"},
  };
  // Messages name them in the program's form again.
  for (const std::string& p : {cp("\\QZ\\Księgi Łódź\\Kopia żółć.prn"), cp("DANE\\Ósemka"), std::string("\\QZ\\A")})
    EXPECT_EQ(program_form(resolve(p)), p);
  EXPECT_EQ(program_form("/inny/Żółw/x"), "/inny/" + cp("Żółw") + "/x");  // outside the root
  for (const Case& c : cases) {
    EXPECT_EQ(host_form(c.program), c.host) << c.host;
    EXPECT_EQ(host_form(host_form(c.program)), c.host) << c.host;
    const std::string once = resolve(c.program);
    EXPECT_EQ(resolve(once), once) << c.host;
  }
}

TEST_F(HostNamesTest, EntriesMadeOutsideAreFoundInEitherCase) {
  std::filesystem::create_directories(root_ + "/Księgi Łódź/Żółte");
  touch("Księgi Łódź/Żółte/Bilans ąę.txt", "outside");
  const std::string want = root_ + "/Księgi Łódź/Żółte/Bilans ąę.txt";
  for (const std::string& asked :
       {cp("\\Księgi Łódź\\Żółte\\Bilans ąę.txt"), cp("\\KSIĘGI ŁÓDŹ\\ŻÓŁTE\\BILANS ĄĘ.TXT"),
        cp("C:\\księgi łódź\\żółte\\bilans ąę.txt"), root_ + "/KSIĘGI ŁÓDŹ/żółte/bilans Ąę.TXT",
        root_ + "/" + cp("księgi łódź") + "/Żółte/" + cp("BILANS ąĘ.txt")}) {
    EXPECT_EQ(resolve(asked), want) << asked;
    std::string got;
    EXPECT_TRUE(read_file(asked, got)) << asked;
    EXPECT_EQ(got, "outside");
    EXPECT_TRUE(file_exists(asked));
  }
  // Letters kept decomposed (base letter + combining mark) match too.
  const std::string nfd = "Zo\xCC\x81\xC5\x82te\xCC\xA8";  // "Zółtę" with ó and ę decomposed
  std::filesystem::create_directories(root_ + "/" + nfd);
  touch(nfd + "/a.txt", "nfd");
  std::string got;
  EXPECT_TRUE(read_file(cp("\\ZÓŁTĘ\\A.TXT"), got));
  EXPECT_EQ(got, "nfd");
  ASSERT_EQ(directory(cp("\\zó*"), true).size(), 1u);
  EXPECT_EQ(directory(cp("\\zó*"), true)[0].name, cp("Zółtę"));
  // A new file in the existing folder keeps its own spelling there.
  ASSERT_TRUE(write_file_atomic(cp("\\KSIĘGI ŁÓDŹ\\żółte\\Nowy Ść.txt"), "n"));
  EXPECT_EQ(host_names("Księgi Łódź/Żółte"), (std::vector<std::string>{"Bilans ąę.txt", "Nowy Ść.txt"}));
}

TEST_F(HostNamesTest, TheBestSpellingWinsAndOldCp852NamesAreStillFound) {
  struct Case {
    std::vector<std::string> entries;  // host names, each file holding its own name
    std::string asked;                 // program name
    std::string found;                 // the entry read
  };
  const std::string raw = cp("Ząb.txt"), raw_upper = cp("ZĄB.TXT");
  const Case cases[] = {
      {{"Ząb.txt", raw}, cp("Ząb.txt"), "Ząb.txt"},                // the UTF-8 name
      {{"ZĄB.TXT", raw}, cp("Ząb.txt"), "ZĄB.TXT"},                // UTF-8 in another case first
      {{raw}, cp("Ząb.txt"), raw},                                 // written by earlier versions
      {{raw_upper}, cp("ząb.txt"), raw_upper},                     // ... in any case
      {{raw, raw_upper}, cp("ZĄB.TXT"), raw_upper},                // ... exact first
      {{"Ząb.txt", "ZĄB.TXT"}, cp("ZĄB.TXT"), "ZĄB.TXT"},          // an exact match wins
      {{"Ząb.txt", "ZĄB.TXT"}, cp("ząB.txt"), "ZĄB.TXT"},          // else the first in byte order
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string dir = "c" + std::to_string(++n);
    ASSERT_TRUE(make_dir("\\" + dir));
    for (const std::string& e : c.entries) touch(dir + "/" + e, e);
    std::string got;
    ASSERT_TRUE(read_file("\\" + dir + "\\" + c.asked, got)) << n;
    EXPECT_EQ(got, c.found) << n;
  }
}

TEST_F(HostNamesTest, ListingsGiveProgramNamesThatOpenTheirEntries) {
  ASSERT_TRUE(make_dir("\\L"));
  const std::string latin1 = "\xE9t\xE9.txt";  // not UTF-8
  const std::string euro = "cena €.txt";       // a character CP852 lacks
  const std::string ctrl = "\xE2\x98\xBA.txt";  // a screen glyph, not a name byte
  struct Case {
    std::string host;   // the name on disk
    std::string shown;  // the name the listing gives
  };
  const Case cases[] = {
      {"Zażółć gęślą jaźń.txt", cp("Zażółć gęślą jaźń.txt")},
      {cp("Stary ąę.txt"), cp("Stary ąę.txt")},  // an old CP852 name
      {latin1, latin1},
      {euro, euro},
      {ctrl, ctrl},
      {"PLAIN.TXT", "PLAIN.TXT"},
  };
  for (const Case& c : cases) touch("L/" + c.host, c.host);
  std::vector<DirEntry> listed = directory("\\L\\*.txt");
  ASSERT_EQ(listed.size(), std::size(cases));
  for (const Case& c : cases) {
    auto it = std::find_if(listed.begin(), listed.end(), [&](const DirEntry& e) { return e.name == c.shown; });
    ASSERT_NE(it, listed.end()) << c.host;
    std::string got;
    EXPECT_TRUE(read_file("\\L\\" + it->name, got)) << c.host;
    EXPECT_EQ(got, c.host);
    // Opened again through its host path and through the program's form
    // of that path.
    EXPECT_EQ(resolve(program_names(root_ + "/L/" + c.host)), root_ + "/L/" + c.host);
    EXPECT_EQ(resolve(program_form(root_ + "/L/" + c.host)), root_ + "/L/" + c.host);
  }
  // Masks with Polish letters in either case.
  ASSERT_EQ(directory(cp("\\L\\ZAŻÓŁĆ*")).size(), 1u);
  EXPECT_EQ(directory(cp("\\L\\ZAŻÓŁĆ*"))[0].name, cp("Zażółć gęślą jaźń.txt"));
  EXPECT_EQ(directory(cp("\\L\\*JAŹŃ.TXT")).size(), 1u);
  EXPECT_TRUE(file_exists(cp("\\l\\zAŻÓŁĆ GĘŚLĄ JAŹŃ.TXT")));
  // A folder that is not there lists nothing.
  EXPECT_TRUE(directory(cp("\\Brak ąę\\*")).empty());
}

TEST_F(HostNamesTest, AnInstallationRootWithPolishLetters) {
  // The root is a host folder (UTF-8), taken as it is.
  const std::string root = root_ + "/Księgowość";
  std::filesystem::create_directories(root + "/QZ/Dane Łódź");
  set_install_root(root);
  ASSERT_TRUE(write_file_atomic(cp("\\qz\\dane łódź\\Ząb.txt"), "z"));
  EXPECT_TRUE(std::filesystem::exists(root + "/QZ/Dane Łódź/Ząb.txt"));
  EXPECT_EQ(resolve(cp("C:\\QZ\\DANE ŁÓDŹ\\ZĄB.TXT")), root + "/QZ/Dane Łódź/Ząb.txt");
  EXPECT_EQ(program_form(root + "/QZ/Dane Łódź/Ząb.txt"), cp("\\QZ\\Dane Łódź\\Ząb.txt"));
  ASSERT_EQ(directory(cp("\\QZ\\DANE ŁÓDŹ\\*.TXT")).size(), 1u);
  EXPECT_EQ(directory(cp("\\QZ\\DANE ŁÓDŹ\\*.TXT"))[0].name, cp("Ząb.txt"));
}

TEST(HostNameForms, BothWays) {
  struct Case {
    std::string program;
    std::string host;
  };
  const Case cases[] = {
      {utf8_to_cp852("ąćęłńóśźż"), "ąćęłńóśźż"},
      {utf8_to_cp852("ĄĆĘŁŃÓŚŹŻ"), "ĄĆĘŁŃÓŚŹŻ"},
      {"KS.DBF", "KS.DBF"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host_name(c.program), c.host);
    EXPECT_EQ(program_name(c.host), c.program);
  }
  EXPECT_EQ(program_names("/srv/Księgi/Ząb.txt"), "/srv/" + utf8_to_cp852("Księgi/Ząb.txt"));
  // Decomposed letters composed; a mark on a letter CP852 lacks composed
  // keeps the name as it is.
  EXPECT_EQ(program_name("Z\xC3\xB3\xC5\x82te\xCC\xA8"), utf8_to_cp852("Zółtę"));
  EXPECT_EQ(program_name("x\xCC\xA8"), "x\xCC\xA8");
  EXPECT_EQ(program_names("KS/"), "KS/");
  // Names that are not well-formed UTF-8 stay as they are.
  for (const char* odd : {"\xC0\x80", "\xED\xA0\x80", "\xF5\x80\x80\x80", "\xE4", "a\xFF"})
    EXPECT_EQ(program_name(odd), odd);
}

}  // namespace
}  // namespace plat
