// The file dialogs as path entry, through the headless console: the default
// extension, the overwrite question, a folder that cannot be written asked
// again, the picker key.
#include "ui/file_dialogs.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/temp_dir.h"
#include "platform/handles.h"
#include "platform/paths.h"
#include "ui/ui_fixture.h"
#include "xbase/cp852.h"

namespace ui {
namespace {

using con::K_CTRL_Y;
using con::K_ENTER;
using con::K_ESC;
using con::K_F10;
using con::K_RIGHT;
using xb::Value;

class FileDialogsTest : public testing::UiTest {
 protected:
  void type(const std::string& name) {
    script().key(K_CTRL_Y);
    script().text(name);
    script().key(K_ENTER);
  }
  FileDialogSpec xml_spec() {
    FileDialogSpec s;
    s.name = "RAPORT";
    s.title = xb::pl("Wybór pliku XML");
    s.filters = {{"Pliki XML", "*.XML"}};
    s.flags = 524290;
    s.folder = dir_.path();
    s.default_ext = "XML";
    return s;
  }
  void touch(const std::string& name) { std::ofstream(dir_.file(name)) << "x"; }

  zv_test::TempDir dir_;
};

TEST_F(FileDialogsTest, DefaultExtensionAndFolder) {
  struct Case {
    const char* typed;
    std::string chosen;
  } cases[] = {
      {"wynik", dir_.file("wynik.XML")},
      {"wynik.txt", dir_.file("wynik.txt")},
      {"wynik.", dir_.file("wynik.XML")},
      {"", dir_.file("RAPORT.XML")},  // the proposed name kept
  };
  for (const Case& tc : cases) {
    if (*tc.typed) {
      type(tc.typed);
    } else {
      script().key(K_ENTER);
    }
    EXPECT_EQ(WIN_GETSAVEFILENAME(xml_spec()), tc.chosen) << tc.typed;
    EXPECT_EQ(script().pending(), 0u);
  }
  // The dialog shows its title, the filter and the picker key.
  snapshots_.clear();
  capture_on(K_F10);
  script().key(K_F10);
  script().key(K_ESC);
  EXPECT_EQ(WIN_GETSAVEFILENAME(xml_spec()), "");
  EXPECT_TRUE(shows("Wybór pliku XML"));
  EXPECT_TRUE(shows("Pliki XML (*.XML)"));
  EXPECT_TRUE(shows("Plik: " + dir_.file("RAPORT"))) << snapshot();
  EXPECT_TRUE(shows("Ctrl+↓"));
  // A filter label that already names its pattern is not given it twice.
  snapshots_.clear();
  FileDialogSpec xlsx = xml_spec();
  xlsx.filters = {{"Skoroszyt Microsoft Excel (*.xlsx)", "*.xlsx"}};
  capture_on(K_F10);
  script().key(K_F10);
  script().key(K_ESC);
  EXPECT_EQ(WIN_GETSAVEFILENAME(xlsx), "");
  EXPECT_TRUE(shows("Skoroszyt Microsoft Excel (*.xlsx)"));
  EXPECT_FALSE(shows("(*.xlsx) (*.xlsx)")) << snapshot();
}

TEST_F(FileDialogsTest, OverwriteQuestion) {
  touch("stary.XML");
  // "Nie" brings the dialog back; Esc there gives up.
  type("stary");
  script().key(K_RIGHT);
  script().key(K_ENTER);
  script().key(K_ESC);
  EXPECT_EQ(WIN_GETSAVEFILENAME(xml_spec()), "");
  EXPECT_EQ(script().pending(), 0u);
  // "Tak" takes the file.
  snapshots_.clear();
  type("stary");
  capture_on(K_F10);
  script().key(K_F10);
  script().key(K_ENTER);
  EXPECT_EQ(WIN_GETSAVEFILENAME(xml_spec()), dir_.file("stary.XML"));
  EXPECT_TRUE(shows("stary.XML już istnieje."));
  EXPECT_TRUE(shows("Zastąpić go?"));
  // Without the overwrite flag nothing is asked.
  FileDialogSpec quiet = xml_spec();
  quiet.flags = 524288;
  type("stary");
  EXPECT_EQ(WIN_GETSAVEFILENAME(quiet), dir_.file("stary.XML"));
  EXPECT_EQ(script().pending(), 0u);
}

TEST_F(FileDialogsTest, FolderThatCannotBeWrittenIsAskedAgain) {
  snapshots_.clear();
  type("brak/wynik");
  capture_on(K_F10);
  script().key(K_F10);
  script().key(K_ENTER);  // the message
  type("wynik");
  EXPECT_EQ(WIN_GETSAVEFILENAME(xml_spec()), dir_.file("wynik.XML"));
  EXPECT_TRUE(shows("Brak dostępu do zbioru: " + dir_.file("brak/wynik.XML")));
  EXPECT_TRUE(shows("Nie znaleziono zbioru."));  // the system's error in Polish
  EXPECT_EQ(script().pending(), 0u);
  // The access check made no file.
  EXPECT_FALSE(std::filesystem::exists(dir_.file("wynik.XML")));
  // A folder is no file name.
  type(dir_.path());
  script().key(K_ENTER);
  script().key(K_ESC);
  EXPECT_EQ(WIN_GETSAVEFILENAME(xml_spec()), "");
}

TEST_F(FileDialogsTest, PickerKeyPutsTheChoiceInTheField) {
  std::vector<std::string> asked;
  const std::string picked = dir_.file("z_listy.XML");
  xb::routines::define("SZPERACZ", [&](xb::Args a) {
    asked.push_back(xb::arg(a, 0).str_or() + "|" + xb::arg(a, 1).str_or());
    return Value(picked);
  });
  script().key(picker_key());
  script().key(K_ENTER);
  EXPECT_EQ(WIN_GETSAVEFILENAME(xml_spec()), picked);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "*.XML|" + dir_.path() + "/");
  // Esc in the picker ("") keeps the typed name.
  xb::routines::define("SZPERACZ", [](xb::Args) { return Value(""); });
  script().key(K_CTRL_Y);
  script().text("x");
  script().key(picker_key());
  script().key(K_ENTER);
  EXPECT_EQ(WIN_GETSAVEFILENAME(xml_spec()), dir_.file("x.XML"));
  // The folder browser takes the folder of the choice.
  xb::routines::define("SZPERACZ", [&](xb::Args) { return Value(picked); });
  script().key(picker_key());
  script().key(K_ENTER);
  EXPECT_EQ(WIN_BROWSEFORFOLDER("", 0, "", "/"), dir_.path());
  EXPECT_EQ(script().pending(), 0u);
}

TEST_F(FileDialogsTest, OpenDialogAndFolderChecks) {
  touch("dane.CSV");
  FileDialogSpec s;
  s.folder = dir_.path();
  s.default_ext = "CSV";
  s.flags = kFileMustExist;
  type("dane");
  EXPECT_EQ(WIN_GETOPENFILENAME(s), dir_.file("dane.CSV"));
  // A missing file is refused while the flag asks for an existing one.
  type("brak");
  script().key(K_ENTER);  // "Brak zbioru: "
  script().key(K_ESC);
  EXPECT_EQ(WIN_GETOPENFILENAME(s), "");
  // A folder that does not exist is asked again.
  type(dir_.file("nie_ma"));
  script().key(K_ENTER);
  type(dir_.path() + "/");
  EXPECT_EQ(WIN_BROWSEFORFOLDER("", 0, "", ""), dir_.path());
  EXPECT_EQ(script().pending(), 0u);
}

TEST_F(FileDialogsTest, OpenSaveFileCreatesTheFile) {
  FileDialogSpec s = xml_spec();
  script().key(K_ENTER);
  int handle = -1;
  std::string name;
  ASSERT_TRUE(WIN_OPENSAVEFILE(&handle, &name, s, true));
  EXPECT_GE(handle, 0);
  ASSERT_TRUE(plat::handles().close(handle));
  const std::string stem = automatic_file_name();
  EXPECT_EQ(stem.size(), 8u);
  EXPECT_GE(stem[0], 'A');
  EXPECT_LE(stem[0], 'L');
  EXPECT_EQ(std::string(plat::name_part(name)).size(), 12u);
  EXPECT_TRUE(std::filesystem::exists(name));
}


TEST_F(FileDialogsTest, PolishLettersTypedReachTheHostInUtf8) {
  // A folder made outside the program (UTF-8), typed in another case.
  std::filesystem::create_directories(dir_.file("Raporty Łódź"));
  type(dir_.path() + "/RAPORTY ŁÓDŹ");
  EXPECT_EQ(WIN_BROWSEFORFOLDER("", 0, "", ""), dir_.path() + xb::pl("/RAPORTY ŁÓDŹ"));
  // A new file typed into it is made under its UTF-8 name in that folder.
  type(dir_.path() + "/raporty łódź/Zestawienie żółć");
  int handle = -1;
  std::string name;
  ASSERT_TRUE(WIN_OPENSAVEFILE(&handle, &name, xml_spec(), false));
  ASSERT_TRUE(plat::handles().close(handle));
  EXPECT_EQ(name, dir_.path() + xb::pl("/raporty łódź/Zestawienie żółć.XML"));
  EXPECT_TRUE(std::filesystem::exists(dir_.file("Raporty Łódź/Zestawienie żółć.XML")));
  EXPECT_EQ(script().pending(), 0u);
}

}  // namespace
}  // namespace ui
