// Month names and the numbered copies of the USB print file.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/current_dir.h"
#include "common/temp_dir.h"
#include "frame/error_texts.h"
#include "frame/module_services.h"
#include "xbase/cp852.h"

namespace {

using xb::Value;

TEST(Miesiac, NamesForOneToTwelveAndEmptyOtherwise) {
  struct Case {
    Value month;
    const char* name;  // UTF-8
  } cases[] = {{Value(1), "STYCZEŃ"},  {Value("02"), "LUTY"},         {Value(10), "PAŹDZIERNIK"},
               {Value(12), "GRUDZIEŃ"}, {Value(" 9"), "WRZESIEŃ"},    {Value(13), ""},
               {Value(0), ""},          {Value("x"), ""},             {Value(), ""},
               {Value(-3), ""}};
  // Numbers and numeric texts, even 02 and a blank-led 9, name a month; 0, 13, -3, a non-numeric
  // text and nil give an empty text. The answer is in code page 852 and is converted to UTF-8 here
  // to compare.
  for (const Case& c : cases) EXPECT_EQ(xb::cp852_to_utf8(frame::MIESIAC(c.month)), c.name);
}

TEST(Errdosdesc, TextsOfTheSystemCodes) {
  struct Case {
    Value code;
    const char* text;  // UTF-8
  } cases[] = {{Value(0), ""},
               {Value(), ""},
               {Value(1), "Niepoprawny numer funkcji."},
               {Value(2), "Nie znaleziono zbioru."},
               {Value(14), "; Zarezerwowane."},
               {Value(32), "Zbiór w użyciu z innego stanowiska (sharing)."},
               {Value(40), "; Zarezerwowane."},
               {Value(80), "Zbiór istnieje."},
               {Value(81), "; Zarezerwowane."},
               {Value(88), "Błędne dane sieci."},
               {Value(89), "Nierozpoznany błąd."},
               {Value(200), "Nierozpoznany błąd."},
               {Value(-1), "Nierozpoznany błąd."}};
  // Codes 0 and nil have no text, reserved codes such as 14, 40 and 81 share one text, and codes
  // such as 89, 200 and -1 fall to the unrecognised text; num_or(-99) only labels a failing case,
  // with -99 standing for nil.
  for (const Case& c : cases) EXPECT_EQ(xb::cp852_to_utf8(frame::ERRDOSDESC(c.code)), c.text) << c.code.num_or(-99);
}

// What a message box says of a failure is Polish, the failures of the system
// included: never the C library's English text.
TEST(ErrorTexts, FailuresOfTheSystemArePolish) {
  struct Case {
    plat::Status status;
    const char* description;
    const char* shown;
  };
  // The errno becomes a Polish description, ELOOP falling to the general text. The shown text is
  // the path, a semicolon and the description, and drops the path when it is empty. After as(24,
  // ...), it starts with the given text and the path, then gives the errno's own description.
  const Case cases[] = {
      {plat::Status::from_errno(ENOENT, "/d/BRAK.DBF"), "Nie znaleziono zbioru.",
       "/d/BRAK.DBF;Nie znaleziono zbioru."},
      {plat::Status::from_errno(EIO, "/d/K.DBF"), "Ogólne błędy systemu.", "/d/K.DBF;Ogólne błędy systemu."},
      {plat::Status::from_errno(ENOSPC, "/d/K.DBF"), "Brak miejsca na dysku.", "/d/K.DBF;Brak miejsca na dysku."},
      {plat::Status::from_errno(EACCES, "/d/K.DBF").as(24, xb::pl("Błąd zapisu pliku")), "Błąd zapisu pliku",
       "Błąd zapisu pliku: /d/K.DBF;Zabroniony dostęp (np. atrybut read-only)."},
      {plat::Status::from_errno(ELOOP, ""), "Ogólne błędy systemu.", "Ogólne błędy systemu."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status.to_string());
    EXPECT_EQ(xb::cp852_to_utf8(c.status.description()), c.description);
    EXPECT_EQ(xb::cp852_to_utf8(frame::status_text(c.status)), c.shown);
  }
}

// dir_ is declared before cwd_, so the folder exists before the working directory moves into it,
// and on destruction the working directory is restored before the folder is removed.
class Dousb : public ::testing::Test {
 protected:
  // usb.prn is a relative name, so it lands in the temporary folder.
  void print(const std::string& text) { std::ofstream("usb.prn", std::ios::binary) << text; }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  zv_test::TempDir dir_{"zvdousb"};
  zv_test::CurrentDir cwd_{dir_.path()};
};

TEST_F(Dousb, NumbersCopiesAcrossRunsWithoutWritingOverEarlierOnes) {
  // DOUSB moves a non-empty usb.prn to usb/NNNusb.prn and answers that path; a missing or empty
  // print file gets an empty answer, and an empty one is left in place.
  frame::dousb_reset();
  EXPECT_EQ(frame::DOUSB(), "");  // no print file
  print("");
  EXPECT_EQ(frame::DOUSB(), "");  // an empty one stays
  EXPECT_TRUE(std::filesystem::exists("usb.prn"));
  print("first");
  EXPECT_EQ(frame::DOUSB(), "usb/001usb.prn");
  EXPECT_FALSE(std::filesystem::exists("usb.prn"));
  print("second");
  EXPECT_EQ(frame::DOUSB(), "usb/002usb.prn");

  // After the reset the count restarts at 1, yet 001 and 002 already exist, so the copy becomes
  // 003 and the earlier copies keep their contents.
  frame::dousb_reset();  // the next run counts from 1 again
  print("third");
  EXPECT_EQ(frame::DOUSB(), "usb/003usb.prn");
  EXPECT_EQ(read("usb/001usb.prn"), "first");
  EXPECT_EQ(read("usb/002usb.prn"), "second");
  EXPECT_EQ(read("usb/003usb.prn"), "third");
}

}  // namespace
