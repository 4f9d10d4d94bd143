// Station parameters: DODPAR.MEM written by the two dialogs (keys in,
// screen text out) and read back at start-up, the dialog's layout per
// module, Cancel, and a damaged file.
#include "session/station_params.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "session/session_fixture.h"

namespace session_test {
namespace {

using namespace con;  // key codes
namespace mv = xb::memvar;

class StationParams : public SessionTest {
 protected:
  void SetUp() override {
    snapshots_.clear();
    capture_on(K_F10);
    mv::make_public("DODCALCFRM") = Value("yy-mm-dd");  // an export setting of the frame
    session::CZYT_DOD_PAR();
  }
  void keys(std::initializer_list<int> ks) {
    for (int k : ks) script().key(k);
  }
  static Value global(const char* name) {
    const Value* v = mv::find(name);
    return v ? *v : Value("<none>");
  }
  std::string file() {
    std::ifstream in(root_ + "/CWD/DODPAR.MEM", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> stored_names() {
    std::vector<std::string> names;
    for (const frame::MemRecord& r : frame::decode_mem(file())) names.push_back(r.name);
    return names;
  }
  // Every global SETUPN sets, as text.
  static std::string globals() {
    std::string out;
    for (const char* n : {"PRNBELL", "PRNPRZER", "PRNTF", "PRNTR", "PRNNIP"})
      out += std::to_string(int(global(n).num_or(-1))) + " ";
    for (const char* n : {"VATKL", "VIESKL", "GUSKL", "GUSQ", "FLAGMTEWID", "FLAGPRNSNCHR", "FLAGPRNDFLT"})
      out += global(n).bool_or(false) ? "T" : "F";
    return out;
  }
};

TEST_F(StationParams, FirstStartWithoutTheFileKeepsTheDeclaredValues) {
  EXPECT_FALSE(std::filesystem::exists(root_ + "/CWD/DODPAR.MEM"));
  EXPECT_EQ(global("PRNTF").num_or(-1), 0);  // as the frame declared it
  EXPECT_EQ(global("DODMOUSEBTN").num_or(0), 1002);
  EXPECT_EQ(global("DODMOUSEBTNREV").num_or(0), 1004);
  EXPECT_TRUE(global("DODMOUSEMOVE").bool_or(false));
  EXPECT_EQ(global("DODMOUSEDBL").num_or(0), 1006);
  EXPECT_EQ(global("DODMOUSEDBLREV").num_or(0), 1007);
}

TEST_F(StationParams, TheDialogWritesTheFileAndStartUpReadsItBack) {
  keys({K_F10, '3', '1', '0', '0', '7', '1', '5',  // the four numbers fill their fields
        K_SPACE, K_DOWN,                          // print the tax-number check
        K_DOWN,                                   // MF register: no
        K_SPACE, K_DOWN,                          // VIES
        K_SPACE, K_DOWN,                          // GUS, so its confirmation is offered
        K_SPACE, K_DOWN,                          // with a confirmation
        K_DOWN,                                   // multi-window registers: no
        K_SPACE, K_DOWN,                          // printer synchronisation
        K_SPACE,                                  // no warning without a default printer
        K_PGDN});
  ASSERT_TRUE(session::SETUPN());
  EXPECT_EQ(script().pending(), 0u);
  EXPECT_EQ(globals(), "3 10 7 15 1 FTTTFTF");

  const std::string dialog = snapshot(0);
  for (const char* shown : {"Podaj parametry dodatkowe", "         Ilość sygnałów po błędzie 1",
                            "        Długość przerwy po błędzie  2 s.", "         Czas oczekiwania na zbiór  0 s.",
                            "       Drukować wynik kontroli NIP [ ]",
                            "  Sprawdzać NIP klienta w bazie MF [ ]", "Sprawdzać NIP klienta w bazie VIES [ ]",
                            "       Pobierać dane klienta z GUS [ ]", "z dodatkowym potwierdzeniem [ ]",
                            "                         Ewidencje wielowątkowe [ ]",
                            "Synchronizacja drukarek przy zdalnym połączeniu [ ]",
                            "      Ostrzeżenia przy braku drukarki domyślnej [X]", "[OK]", "[Przerwij]"})
    EXPECT_NE(dialog.find(shown), std::string::npos) << shown << "\n" << dialog;
  std::string line = "───Przy dopisywaniu: ";
  for (int i = 0; i < 48; ++i) line += "─";
  EXPECT_NE(dialog.find(line + " "), std::string::npos) << dialog;  // 69 characters
  EXPECT_EQ(dialog.find(line + "─"), std::string::npos) << dialog;

  // The file: every DOD* variable in name order, names cut to 10
  // characters (the mouse codes among them), then the end byte.
  EXPECT_EQ(stored_names(), (std::vector<std::string>{"DODBELL", "DODCALCFRM", "DODGUSKL", "DODGUSQ", "DODMOUSEBT",
                                                      "DODMOUSEBT", "DODMOUSEDB", "DODMOUSEDB", "DODMOUSEMO",
                                                      "DODMTEWID", "DODPRNDFLT", "DODPRNNIP", "DODPRNSNCH", "DODPRZER",
                                                      "DODTF", "DODTR", "DODVATKL", "DODVIESKL"}));
  const std::string bytes = file();
  ASSERT_GT(bytes.size(), 40u);
  EXPECT_EQ(std::string(bytes.data(), 11), std::string("DODBELL\0\0\0\0", 11));
  EXPECT_EQ(uint8_t(bytes[11]), 'N' | 0x80);
  double bell;
  std::memcpy(&bell, bytes.data() + 32, 8);  // little-endian IEEE on this machine
  EXPECT_EQ(bell, 3.0);
  EXPECT_EQ(uint8_t(bytes.back()), 0x1A);

  // The next start: the globals come from the file, the mouse from its
  // start-up codes; the dialog shows what was saved.
  mv::clear_all();
  mv::make_public("DODCALCFRM") = Value("dd.mm.yyyy");
  session::CZYT_DOD_PAR();
  EXPECT_EQ(globals(), "3 10 7 15 1 FTTTFTF");
  EXPECT_EQ(global("DODCALCFRM").str_or(), "yy-mm-dd");
  EXPECT_EQ(global("DODMOUSEBTN").num_or(0), 1002);
  keys({K_F10, K_ESC});
  EXPECT_FALSE(session::SETUPN());
  const std::string again = snapshot(1);
  for (const char* shown : {"Ilość sygnałów po błędzie 3", "Długość przerwy po błędzie 10 s.",
                            "Czas oczekiwania na zbiór  7 s.", "Czas oczekiwania na rekord 15 s.",
                            "Drukować wynik kontroli NIP [X]", "w bazie MF [ ]", "w bazie VIES [X]", "z GUS [X]",
                            "potwierdzeniem [X]", "zdalnym połączeniu [X]", "drukarki domyślnej [ ]"})
    EXPECT_NE(again.find(shown), std::string::npos) << shown << "\n" << again;
}

TEST_F(StationParams, ConfirmationOfGusOnlyWhileGusIsTicked) {
  struct Case {
    const char* what;
    std::initializer_list<int> keys;
    const char* flags;  // GUSKL GUSQ FLAGMTEWID
  } cases[] = {
      {"GUS not ticked: Down passes its confirmation",
       {K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_SPACE, K_PGDN}, "FFT"},
      {"GUS ticked: the confirmation is next",
       {K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_SPACE, K_DOWN, K_SPACE, K_PGDN}, "TTF"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    for (const char* n : {"GUSKL", "GUSQ", "FLAGMTEWID"}) mv::make_public(n) = Value(false);
    keys(tc.keys);
    ASSERT_TRUE(session::SETUPN());
    std::string flags;
    for (const char* n : {"GUSKL", "GUSQ", "FLAGMTEWID"}) flags += global(n).bool_or(false) ? "T" : "F";
    EXPECT_EQ(flags, tc.flags);
  }
}

TEST_F(StationParams, MultiWindowRegistersOnlyInModulesThreeFourAndThirteen) {
  for (int module : {1, 3, 4, 5, 13}) {
    SCOPED_TRACE(module);
    session::USER_SYSTEM(module);
    snapshots_.clear();
    keys({K_F10, K_ESC});
    session::SETUPN();
    bool offered = module == 3 || module == 4 || module == 13;
    EXPECT_EQ(shows("Ewidencje wielowątkowe"), offered);
    EXPECT_TRUE(shows("Ostrzeżenia przy braku drukarki domyślnej"));
  }
}

TEST_F(StationParams, AnythingButConfirmationChangesNothing) {
  struct Case {
    const char* what;
    std::initializer_list<int> keys;
  } cases[] = {
      {"Esc", {'9', K_ESC}},
      {"the Cancel button", {'9', K_CTRL_END, K_ENTER}},
  };
  const std::string before = globals();
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    keys(tc.keys);
    EXPECT_FALSE(session::SETUPN());
    EXPECT_EQ(script().pending(), 0u);
    EXPECT_EQ(globals(), before);
    EXPECT_FALSE(std::filesystem::exists(root_ + "/CWD/DODPAR.MEM"));
  }
}

TEST_F(StationParams, MouseDialogSetsTheCodesForTheRun) {
  keys({K_DOWN, K_SPACE, K_DOWN, K_SPACE, K_F10, K_PGDN});  // right button; movement off
  ASSERT_TRUE(session::SETMOUSEPAR());
  EXPECT_TRUE(shows("Aktywny przycisk myszki"));
  EXPECT_TRUE(shows(" Lewy: ( )") && shows("Prawy: (*)")) << snapshot(0);
  EXPECT_TRUE(shows("Obsługa ruchu myszki: [ ]"));
  EXPECT_EQ(global("DODMOUSEBTN").num_or(0), 1004);
  EXPECT_EQ(global("DODMOUSEBTNREV").num_or(0), 1002);
  EXPECT_EQ(global("DODMOUSEDBL").num_or(0), 1007);
  EXPECT_EQ(global("DODMOUSEDBLREV").num_or(0), 1006);
  EXPECT_FALSE(global("DODMOUSEMOVE").bool_or(true));
  EXPECT_EQ(stored_names().size(), 18u);  // the station file is written
  keys({K_F10, K_ESC});  // the dialog again shows the choice of the run
  EXPECT_FALSE(session::SETMOUSEPAR());
  EXPECT_TRUE(shows(" Lewy: ( )  Prawy: (*)", 1)) << snapshot(1);

  // The file keeps 10 characters of a name: the next start begins with
  // the start-up codes again.
  session::CZYT_DOD_PAR();
  EXPECT_EQ(global("DODMOUSEBTN").num_or(0), 1002);
  EXPECT_TRUE(global("DODMOUSEMOVE").bool_or(false));
}

TEST_F(StationParams, ADamagedFileKeepsTheDefaultsOfWhatItCannotGive) {
  std::ofstream(root_ + "/CWD/DODPAR.MEM", std::ios::binary)
      << frame::encode_mem({{"DODBELL", Value(4)}, {"DODTF", Value("abc")}, {"PRNTR", Value(60)},
                            {"DODTR", Value(9)}})
      << "damaged tail";
  mv::make_public("PRNTR") = Value(0);
  session::CZYT_DOD_PAR();
  EXPECT_EQ(global("PRNBELL").num_or(0), 4);
  EXPECT_EQ(global("PRNTF").num_or(0), 5);  // a text is no time-out
  EXPECT_EQ(global("PRNTR").num_or(0), 9);  // not the name outside the mask
  EXPECT_EQ(global("PRNPRZER").num_or(0), 2);
  std::ifstream log(root_ + "/QZ/INSTAL/ZEVAFK.LOG", std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(log), {});
  EXPECT_NE(text.find("DODTF"), std::string::npos) << text;
  EXPECT_NE(text.find("PRNTR"), std::string::npos) << text;
}

}  // namespace
}  // namespace session_test
