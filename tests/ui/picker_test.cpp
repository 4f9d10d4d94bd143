// The folder-and-file picker walking a real folder tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/temp_dir.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "ui/file_dialogs.h"
#include "ui/picker.h"
#include "ui/ui_fixture.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"

namespace ui {
namespace {

using con::K_DOWN;
using con::K_ENTER;
using con::K_ESC;
using con::K_F10;

class PickerTest : public testing::UiTest {
 protected:
  PickerTest() {
    namespace fs = std::filesystem;
    fs::create_directories(dir_.file("A"));
    fs::create_directories(dir_.file("B"));
    for (const char* f : {"A/x.txt", "b.dbf", "c.txt", "A/y.dbf"}) std::ofstream(dir_.file(f)) << "x";
    old_root_ = plat::install_root();
    plat::set_install_root(dir_.path());
  }
  ~PickerTest() override { plat::set_install_root(old_root_); }
  std::string root() const { return dir_.path() + "/"; }

  zv_test::TempDir dir_{"zv_picker"};
  std::string old_root_;
};

TEST_F(PickerTest, EntriesSortedWithParentAndMask) {
  std::vector<std::string> shown;
  for (const PickerEntry& e : picker_entries(root(), "*.txt")) shown.push_back(e.name + (e.is_dir ? "/" : ""));
  EXPECT_EQ(shown, (std::vector<std::string>{"../", "A/", "B/", "c.txt"}));
  // At the root of the file system there is no parent to offer.
  std::vector<PickerEntry> top = picker_entries("/", "*");
  ASSERT_FALSE(top.empty());
  EXPECT_NE(top.front().name, "..");
}

TEST_F(PickerTest, WalksUpAndDownToAFile) {
  struct Case {
    const char* start;
    const char* mask;
    std::vector<int> keys;
    std::string answer;  // relative to the root; "" for none
  } cases[] = {
      // Into A, then its only .txt file (".." is the first entry).
      {"", "*.txt", {K_DOWN, K_ENTER, K_DOWN, K_ENTER}, "A/x.txt"},
      // From A up to the root, then the file after the two folders.
      {"\\A", "*.txt", {K_ENTER, K_DOWN, K_DOWN, K_DOWN, K_ENTER}, "c.txt"},
      // A mapped drive letter names its folder under the installation root.
      {"C:\\A", "*.dbf", {K_DOWN, K_ENTER}, "A/y.dbf"},
      {"", "*.txt", {K_ESC}, ""},
  };
  for (const Case& tc : cases) {
    const std::string start = *tc.start == 0 ? root() : std::string(tc.start);
    for (int k : tc.keys) script().key(k);
    const std::string got = SZPERACZ(tc.mask, start, false);
    EXPECT_EQ(got, *tc.answer.c_str() ? root() + tc.answer : "") << tc.start << " " << tc.mask;
  }
}

TEST_F(PickerTest, TitleNamesTheFolderAndLastFolderIsKept) {
  capture_on(K_F10);
  script().key(K_F10);
  for (int k : {K_DOWN, K_ENTER, K_DOWN, K_ENTER}) script().key(k);
  EXPECT_EQ(SZPERACZ("*.txt", root(), false), root() + "A/x.txt");
  EXPECT_TRUE(shows("Katalog : " + root())) << snapshot();
  EXPECT_TRUE(shows("c.txt"));
  EXPECT_FALSE(shows("b.dbf"));
  // By name, asked to start in the last folder: A's list ("..", x.txt).
  for (int k : {K_DOWN, K_ENTER}) script().key(k);
  std::vector<xb::Value> args = {xb::Value("*.txt"), xb::Value("/"), xb::Value(true)};
  EXPECT_EQ(xb::routines::call("SZPERACZ", xb::Args(args.data(), args.size())).str(), root() + "A/x.txt");
}


// Ctrl+Down in a file dialog can choose a folder that holds no file of the
// mask (B is empty): the list's first entry answers the folder shown, the
// typed name is kept, and the title tells the keys.
TEST_F(PickerTest, FileDialogPickerChoosesAFolderWithoutFiles) {
  capture_on(K_F10);
  FileDialogSpec s;
  s.name = "RAPORT";
  s.filters = {{"Pliki XML", "*.XML"}};
  s.folder = dir_.path();
  s.default_ext = "XML";
  script().key(picker_key());
  script().key(K_F10);
  // [Wybierz ten folder], .., A/, B/, c.txt: into B, then take it.
  for (int k : {K_DOWN, K_DOWN, K_DOWN, K_ENTER, K_ENTER}) script().key(k);
  script().key(K_ENTER);  // the dialog with the path
  EXPECT_EQ(WIN_GETSAVEFILENAME(s), root() + "B/RAPORT.XML");
  EXPECT_EQ(script().pending(), 0u);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(shows("[Wybierz ten folder]")) << snapshot();
  EXPECT_TRUE(shows("Enter - wejście do folderu lub wybór")) << snapshot();
  // Called by name without the flag, the list is the plain one.
  for (int k : {K_DOWN, K_ENTER, K_DOWN, K_ENTER}) script().key(k);
  EXPECT_EQ(SZPERACZ("*.txt", root(), false), root() + "A/x.txt");
}

TEST_F(PickerTest, HostNamesWithPolishLettersShowInCp852AndOpen) {
  namespace fs = std::filesystem;
  fs::create_directories(dir_.file("Księgi Łódź"));
  std::ofstream(dir_.file("Księgi Łódź/Bilans żółć.txt")) << "utf8";
  std::ofstream(dir_.file("Księgi Łódź/") + "\xE9t\xE9.txt") << "latin1";  // not UTF-8
  const std::string folder = root() + xb::pl("Księgi Łódź/");
  std::vector<std::string> shown;
  for (const PickerEntry& e : picker_entries(folder, "*.txt")) shown.push_back(e.name);
  EXPECT_EQ(shown, (std::vector<std::string>{"..", xb::pl("Bilans żółć.txt"), "\xE9t\xE9.txt"}));
  struct Case {
    std::vector<int> keys;
    std::string answer;  // in the program's form
    std::string content;
  } cases[] = {
      // From the root into the folder (after "..", A, B and c.txt), then a file.
      {{K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_ENTER, K_DOWN, K_ENTER}, folder + xb::pl("Bilans żółć.txt"), "utf8"},
      {{K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_ENTER, K_DOWN, K_DOWN, K_ENTER}, folder + "\xE9t\xE9.txt", "latin1"},
  };
  capture_on(K_F10);
  size_t shot = 0;
  for (const Case& tc : cases) {
    script().key(K_F10);
    for (int k : tc.keys) script().key(k);
    const std::string got = SZPERACZ("*.TXT", root(), false);
    EXPECT_EQ(got, tc.answer);
    // The folder's entry shows its letters (the screen shows CP852).
    EXPECT_TRUE(shows("Księgi Łódź/", shot)) << snapshot(shot);
    ++shot;
    std::string content;
    EXPECT_TRUE(plat::read_file(got, content).is_ok()) << got;
    EXPECT_EQ(content, tc.content);
  }
  // Started from a program path with the letters in another case.
  EXPECT_EQ(picker_folder(xb::pl("\\KSIĘGI łÓDŹ")), folder);
}

}  // namespace
}  // namespace ui
