// The frame set-up SAMBA (the run's settings, the globals, the parameter
// store's GUSLOG, a second call only redrawing), the global keys reaching
// their routines, the end of work KONIECPRACY, the "where am I" dump and the
// outside program of F_ZEWN.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "frame/ini_file.h"
#include "frame/mem_file.h"
#include "frame/module_identity.h"
#include "frame/param_store.h"
#include "session/end_of_work.h"
#include "session/frame_setup.h"
#include "session/starter.h"
#include "session/where_am_i.h"
#include "session/session_fixture.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "xbase/collate.h"
#include "xbase/strfun.h"

namespace session_test {
namespace {

using con::K_ENTER;
using con::K_ESC;

// Fixture for the frame set-up tests. Every test starts with the module symbol "FK" and the title
// set. Both appear in the row-0 header and in the "Module:" line of the where-am-I dump.
class FrameSetup : public SessionTest {
 protected:
  FrameSetup() {
    frame::identity_reset();
    frame::identity(frame::Identity::kSymbol, Value("FK"));
    frame::identity(frame::Identity::kTitle, Value("QZ - F I N A N S E"));
    // With PRNTR and PRNTF dropped from the store, the 5 checked after SAMBA is the value it
    // declares, not one kept from an earlier test.
    xb::memvar::release("PRNTR");
    xb::memvar::release("PRNTF");
  }
  // Each routine replaced during the test is redefined as one answering an empty Value. Without
  // this, lambdas capturing `this` or test locals would stay callable after the fixture is gone. A
  // name listed twice is simply redefined twice.
  ~FrameSetup() override {
    for (const std::string& name : doubles_) xb::routines::define(name, [](xb::Args) { return Value(); });
    frame::identity_reset();
  }
  // A double counting its calls and answering `answer`.
  void count(const std::string& name, Value answer = {}) {
    doubles_.push_back(name);
    calls_[name] = 0;
    args_[name].clear();
    xb::routines::define(name, [this, name, answer](xb::Args a) {
      ++calls_[name];
      args_[name] = std::vector<Value>(a.begin(), a.end());
      return answer;
    });
  }
  // A missing variable gives a nil Value, so a check against an expected value fails instead of
  // dereferencing null.
  Value var(const char* name) {
    const Value* v = xb::memvar::find(name);
    return v ? *v : Value();
  }
  // If the file is missing, the failed stream yields an empty string, which the find-based checks
  // then reject.
  std::string file_text(const std::string& name) {
    std::ifstream in(root_ + "/CWD/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Runs a one-entry menu receiving `keys` and then Esc.
  void menu_with(const std::vector<int>& keys) {
    for (int k : keys) script().key(k);
    script().key(K_ESC);
    // One help entry for the one menu item.
    Value helps = Value::array({Value()});
    ui::VACHOICE(3, 2, Value::array({Value("1 Pozycja")}), 1, Value(), &helps);
  }

  std::vector<std::string> doubles_;
  std::map<std::string, int> calls_;
  std::map<std::string, std::vector<Value>> args_;
};

// Every setting is first set to the opposite of what SAMBA must choose, so each check shows SAMBA
// wrote it.
TEST_F(FrameSetup, SetsTheRunAndDeclaresTheGlobals) {
  count("FKSTART");
  count("CZYT_DOD_PAR");
  xb::settings().deleted = false;
  xb::settings().exact = true;
  xb::settings().exclusive = true;
  xb::settings().epoch = 1900;
  xb::settings().date_format = "dd-mm-yyyy";
  session::SAMBA("P");

  EXPECT_EQ(xb::settings().date_format, "yy.mm.dd");
  // With epoch 1940, two-digit years 40..99 fall in 19xx and 00..39 in 20xx. "39.01.02" gives
  // 20390102 and "40.01.02" gives 19400102.
  EXPECT_EQ(xb::settings().epoch, 1940);
  EXPECT_EQ(xb::dtoc(xb::ctod("39.01.02")), "39.01.02");
  EXPECT_EQ(xb::dtos(xb::ctod("39.01.02")), "20390102");
  EXPECT_EQ(xb::dtos(xb::ctod("40.01.02")), "19400102");
  EXPECT_TRUE(xb::settings().deleted);
  EXPECT_FALSE(xb::settings().exact);
  EXPECT_FALSE(xb::settings().exclusive);
  EXPECT_EQ(calls_["FKSTART"], 1);
  EXPECT_EQ(calls_["CZYT_DOD_PAR"], 1);
  EXPECT_EQ(frame::identity(frame::Identity::kName), "FK");  // the name was empty

  struct Case {
    const char* name;
    Value expected;
  } cases[] = {
      {"C_B", Value("0/7,7/0,0")},    {"IND", Value("NTX")},         {"MEMMEMO", Value(false)},
      {"MAXHASLO", Value(25)},        {"PRNBELL", Value(1)},         {"PRNDW", Value("W")},
      {"PRNELITE", Value("chr(27)+\"M\"")}, {"PRNKONDE", Value("chr(15)")}, {"PRNLW", Value(65)},
      {"PRNNORMA", Value("chr(18)")}, {"PRNPAP", Value("C")},        {"PRNPRN", Value("LPT1")},
      {"PRNPRZER", Value(2)},         {"PRNTF", Value(5)},           {"PRNTR", Value(5)},
      {"PRNWYS", Value(true)},        {"DODMOUSEBTN", Value(1002)},  {"DODMOUSEBTNREV", Value(1004)},
      {"DODMOUSEMOVE", Value(true)},  {"DODMOUSEDBL", Value(1006)},  {"DODMOUSEDBLREV", Value(1007)},
      {"S", Value("Vantoria")},       {"DODEXCOPEN", Value(true)},   {"DODEXCDIR", Value("")},
      {"DODXMLOPEN", Value(false)},   {"DODXMLPAR", Value("%F%")},   {"DODXMLEXE", Value("")},
      {"DODASKFRM", Value(true)},     {"DODCALCFRM", Value("yy-mm-dd")}, {"DODCSVCOMA", Value(false)},
      {"FLAGLOCKS", Value(false)},    {"GUSQ", Value(false)},        {"GUSLOG", Value(session::kGusLogDefault)},
      {"GUSKL", Value(false)},        {"VIESKL", Value(false)},      {"VATKL", Value(false)},
      {"PRNNIP", Value(0)},           {"TIMENIP", Value(5000)},      {"FLAGPRNDFLT", Value(true)},
      {"FLAGPRNSNCHR", Value(false)}, {"FLAGMTEWID", Value(false)},  {"IDOLOG", Value(std::string(20, ' '))},
      {"IDOPSW", Value(std::string(20, ' '))},
  };
  // The variable's name is streamed into the failure message, so a mismatch names the global that
  // differs.
  for (const Case& c : cases) EXPECT_TRUE(var(c.name).same(c.expected)) << c.name;
  // The colours come from COLOR.CFG (here the defaults) right after.
  EXPECT_EQ(var("C_S").str(), ui::color_var("C_S"));
  // Each of the three key tables has 12 slots. For TKLAWEVAL the first slot is nil and the last
  // holds a block.
  for (const char* list : {"TKLAWSTRING", "TKLAWBLOCK", "TKLAWEVAL"}) {
    ASSERT_TRUE(var(list).is_array()) << list;
    EXPECT_EQ(var(list).items().size(), 12u) << list;
  }
  EXPECT_TRUE(var("TKLAWEVAL").items()[0].is_nil());
  EXPECT_TRUE(var("TKLAWEVAL").items()[11].is_block());
  // The header: module name and title on row 0, the product name at its end.
  EXPECT_NE(con().screen_row(0).find("QZ - F I N A N S E"), std::string::npos);
  EXPECT_NE(con().screen_row(0).find("Vantoria"), std::string::npos);
}

// The first SAMBA counts as the start of the run. The second one must not call FKSTART again or
// redeclare PRNTF (it keeps the 9 assigned between the calls), yet it restores epoch 1940 and
// redraws row 0.
TEST_F(FrameSetup, ASecondCallOnlyRedrawsTheHeader) {
  count("FKSTART");
  session::SAMBA("P");
  xb::memvar::assign("PRNTF", Value(9));
  xb::settings().epoch = 1900;
  con().clear_window();
  session::SAMBA("P");
  EXPECT_EQ(calls_["FKSTART"], 1);
  EXPECT_TRUE(var("PRNTF").same(Value(9)));
  EXPECT_EQ(xb::settings().epoch, 1940);  // the run's settings are set again
  EXPECT_NE(con().screen_row(0).find("QZ - F I N A N S E"), std::string::npos);
}

TEST_F(FrameSetup, TheStationsPrinterBecomesThePrintTargetOrTheProgramEnds) {
  count("CZYT_PAR_DRUK");
  count("GETDEFPRINTERNAME", Value("HP LaserJet"));
  count("USTAW_SETPRN", Value(true));
  // An empty option takes the printer path: the station's default printer name is passed as the
  // first argument to USTAW_SETPRN.
  session::SAMBA("");
  EXPECT_EQ(calls_["CZYT_PAR_DRUK"], 1);
  EXPECT_TRUE(args_["USTAW_SETPRN"].at(0).same(Value("HP LaserJet")));

  // clear_all makes the next SAMBA a fresh run rather than a redraw, so the printer path runs
  // again. A false answer from USTAW_SETPRN ends the program.
  xb::memvar::clear_all();
  count("USTAW_SETPRN", Value(false));
  EXPECT_THROW(session::SAMBA(""), xb::ProgramEnd);

  // "P" leaves the printer alone; no current printer name sets nothing.
  xb::memvar::clear_all();
  // The counter reset here covers both following runs. "P" skips the printer, and the empty
  // printer name leaves USTAW_SETPRN uncalled, so the total stays 0.
  count("USTAW_SETPRN", Value(false));
  session::SAMBA("P");
  xb::memvar::clear_all();
  count("GETDEFPRINTERNAME", Value(""));
  session::SAMBA("");
  EXPECT_EQ(calls_["USTAW_SETPRN"], 0);
}

TEST_F(FrameSetup, TheStatisticsOfficeKeyIsASettingWithTheDeliveredDefault) {
  session::SAMBA("P");
  EXPECT_EQ(var("GUSLOG").str(), session::kGusLogDefault);
  // The parameter definition file carries the GUSLOG entry with level "S" and rights "0".
  auto def = frame::TIniFile::New(frame::kParDefFile);
  EXPECT_EQ(def->ReadString("GUSLOG", "POZIOM", "?"), "S");
  EXPECT_EQ(def->ReadString("GUSLOG", "UPRAWNIENIA", "?"), "0");

  // The installation's own key, in a fresh run.
  ASSERT_TRUE(frame::UPDATEVALPRM("GUSLOG", Value(), Value("0123456789abcdef0123")));
  xb::memvar::clear_all();
  session::SAMBA("P");
  EXPECT_EQ(var("GUSLOG").str(), "0123456789abcdef0123");
}

TEST_F(FrameSetup, TheShopServiceLoginNeverGoesToAMemFile) {
  session::SAMBA("P");
  xb::memvar::assign("IDOLOG", Value("sklep"));
  xb::memvar::assign("IDOPSW", Value("tajne"));
  // Saved with the "*" pattern and with "IDO*". Neither file may contain the login or password
  // bytes, and no decoded record may be named IDOLOG.
  ASSERT_TRUE(frame::VARSAVE("ALL.MEM", "*"));
  ASSERT_TRUE(frame::VARSAVE("IDO.MEM", "IDO*"));
  std::vector<std::string> names;
  for (const char* file : {"ALL.MEM", "IDO.MEM"}) {
    std::string bytes = file_text(file);
    EXPECT_EQ(bytes.find("tajne"), std::string::npos) << file;
    EXPECT_EQ(bytes.find("sklep"), std::string::npos) << file;
    for (const frame::MemRecord& r : frame::decode_mem(bytes)) names.push_back(r.name);
  }
  // names gathers records from both files, so PRNTF proves the save wrote the ordinary globals
  // while still leaving out IDOLOG.
  EXPECT_NE(std::find(names.begin(), names.end(), "PRNTF"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "IDOLOG"), names.end());
}

TEST_F(FrameSetup, TheGlobalKeysReachTheirRoutines) {
  session::SAMBA("P");
  struct Case {
    int key;
    const char* routine;
  } cases[] = {
      {con::function_key(10, true), "HASLO0"}, {con::K_CTRL_P, "FPRNVIEWPRN"}, {con::K_CTRL_Q, "FGDZIE"},
      {con::K_CTRL_O, "AKTUZ"},                {con::alt_letter('s'), "ZEVASENDMAIL"},
  };
  // count precedes each menu run, so every routine must have been reached exactly once by its own
  // key.
  for (const Case& c : cases) {
    count(c.routine);
    menu_with({c.key});
    EXPECT_EQ(calls_[c.routine], 1) << c.routine;
  }
  // bool_or(true) turns a non-logical argument into true, so only a real false passes.
  EXPECT_FALSE(args_["AKTUZ"].at(0).bool_or(true));  // the list is shown
  EXPECT_FALSE(con().bindings().bound(con::K_F1));
}

TEST_F(FrameSetup, CtrlF10InAMenuTogglesTheMemoryCornerAndEndsTheMenuOnce) {
  session::SAMBA("P");
  // The frame makes WSK_KON and POZS private for this test's scope, the way a calling menu holds
  // them.
  xb::memvar::PrivateFrame frame;
  xb::memvar::make_private("WSK_KON") = Value(true);
  xb::memvar::make_private("POZS") = Value("A");
  script().key(con::function_key(10, false, true));
  Value helps = Value::array({Value(), Value()});
  int chosen = ui::VACHOICE(3, 2, Value::array({Value("1 Pierwsza"), Value("2 Druga")}), 2, Value(), &helps);
  // The key ends the menu with the second of the two items. It also clears WSK_KON, blanks POZS
  // and turns MEMMEMO on, which USTMEMO turns off again.
  EXPECT_EQ(chosen, 2);  // the typed Enter
  EXPECT_TRUE(var("WSK_KON").same(Value(false)));
  EXPECT_TRUE(var("POZS").same(Value(" ")));
  EXPECT_TRUE(var("MEMMEMO").same(Value(true)));
  session::USTMEMO();
  EXPECT_TRUE(var("MEMMEMO").same(Value(false)));
}

TEST_F(FrameSetup, ThePrintFileManagerRunsWithoutTheKeyBindings) {
  session::SAMBA("P");
  bool bound_inside = true;
  // Replaced directly rather than through count, so it is listed by hand for the destructor to
  // redefine.
  doubles_.push_back("PRNVIEWPRN");
  xb::routines::define("PRNVIEWPRN", [&](xb::Args) {
    // The Ctrl+Q and -19 bindings are checked from inside the viewer. They must be absent there
    // and present again once FPRNVIEWPRN returns.
    bound_inside = con().bindings().bound(con::K_CTRL_Q) || con().bindings().bound(-19);
    return Value();
  });
  session::FPRNVIEWPRN();
  EXPECT_FALSE(bound_inside);
  EXPECT_TRUE(con().bindings().bound(con::K_CTRL_Q));
  EXPECT_TRUE(con().bindings().bound(-19));
}

TEST_F(FrameSetup, EndOfWorkAsksAndClearsTheMarks) {
  frame::identity(frame::Identity::kName, Value("VAZODID"));
  count("REGCLEARLOGGEDUSER");
  count("SETWINPROPERTY");
  script().key(K_ENTER);  // "Tak"
  // Enter on the first button answers true, clears the logged user once and passes the module name
  // to SETWINPROPERTY.
  EXPECT_TRUE(session::KONIECPRACY());
  EXPECT_TRUE(alerted("Koniec pracy modułu VAZODID ?"));
  EXPECT_EQ(calls_["REGCLEARLOGGEDUSER"], 1);
  EXPECT_TRUE(args_["SETWINPROPERTY"].at(0).same(Value("VAZODID")));

  // Right then Enter picks "Nie": the call answers false and the logged-user count stays at 1.
  script().key(con::K_RIGHT);  // "Nie"
  script().key(K_ENTER);
  EXPECT_FALSE(session::KONIECPRACY());
  EXPECT_EQ(calls_["REGCLEARLOGGEDUSER"], 1);

  // Under the launcher it ends without a question.
  alerts_.clear();
  // When IS_SHELL answers true, no alert is shown and the user is still cleared, raising the count
  // to 2.
  count("IS_SHELL", Value(true));
  EXPECT_TRUE(session::KONIECPRACY());
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(calls_["REGCLEARLOGGEDUSER"], 2);
}

TEST_F(FrameSetup, EndOfWorkRefusesWhileARegisterWindowIsOpen) {
  count("REGCLEARLOGGEDUSER");
  count("IS_SHELL", Value(true));
  count("CHECKMTEWID", Value::array({Value("Kasa"), Value("Bank")}));
  con::WindowSpec spec;
  spec.top = 2, spec.left = 2, spec.rows = 5, spec.cols = 20;
  spec.title = "Kasa";
  con::WindowId kasa = con().open_window(spec);
  spec.title = "Bank";
  con::WindowId bank = con().open_window(spec);
  // Kasa is current; Down and Enter pick the second listed register, and the refusal leaves Bank
  // as the current window.
  con().select_window(kasa);
  script().key(con::K_DOWN);
  script().key(K_ENTER);
  EXPECT_FALSE(session::KONIECPRACY());
  EXPECT_TRUE(alerted("Przed wyjściem z programu należy zamknąć nastepujące ewidencje:"));
  EXPECT_EQ(con().current_window(), bank);
  EXPECT_EQ(calls_["REGCLEARLOGGEDUSER"], 0);
  // IS_SHELL is never called, so the open-register check runs first and a refusal returns before
  // the launcher check.
  EXPECT_EQ(calls_["IS_SHELL"], 0);
}

TEST_F(FrameSetup, TheEndOfWorkWritesTheLogoutOfARegisteredRun) {
  add_user({" 1", "JAN", "Jan", "", "5555", "10", "1"});
  create(session::kPasswordHistory);
  session::starter_reset();
  script().text("JAN");
  script().key(K_ENTER);
  script().key(K_ENTER);
  // A registered start leaves exactly one section holding one entry in the process register file.
  ASSERT_TRUE(session::STARTER(Value(4), "P"));
  auto ini = frame::TIniFile::New(session::process_register_file());
  ASSERT_EQ(ini->ReadSections().size(), 1u);
  ASSERT_EQ(ini->ReadSection(ini->ReadSections()[0]).size(), 1u);
  script().key(K_ENTER);
  EXPECT_TRUE(session::KONIECPRACY());
  ini = frame::TIniFile::New(session::process_register_file());
  // After the end of work confirmed with Enter, every section in the register file is empty.
  for (const std::string& s : ini->ReadSections()) EXPECT_TRUE(ini->ReadSection(s).empty()) << s;
}

TEST_F(FrameSetup, CtrlQWritesWhereTheRunIs) {
  frame::identity(frame::Identity::kName, Value("VAZODID"));
  frame::identity(frame::Identity::kSubtitle, Value("2026/01"));
  make_sets();
  session::SAMBA("P");
  ASSERT_TRUE(tables::ZEVAOPEN(session::kSetHeads, {}, "H"));
  con().set_pos(5, 7);
  menu_with({con::K_CTRL_Q});
  std::string text = file_text(session::kWhereFile);
  std::vector<std::string> lines;
  for (size_t from = 0, crlf; (crlf = text.find("\r\n", from)) != std::string::npos; from = crlf + 2)
    lines.push_back(text.substr(from, crlf - from));
  ASSERT_GE(lines.size(), 4u) << text;
  EXPECT_EQ(lines[0], "Module: FK/VAZODID/QZ - F I N A N S E/2026/01");
  EXPECT_EQ(lines[1].rfind("cursorPos: ", 0), 0u);
  EXPECT_EQ(lines[2].size(), 160u);
  EXPECT_EQ(lines[2].substr(0, 8), "VAZODID ");
  // The work area number is padded on the left to 3 characters. Area 5, for example, gives lines
  // starting "-->  5. ".
  const std::string area = xb::padl(std::to_string(session::kSetHeads), 3);
  bool found = false;
  for (size_t i = 3; i < lines.size(); ++i)
    if (lines[i].rfind("-->" + area + ". ", 0) == 0) {
      found = true;
      EXPECT_NE(lines[i].find("["), std::string::npos);
      EXPECT_NE(xb::pl_upper(lines[i]).find("SETHEADS.DBF"), std::string::npos) << lines[i];
    }
  EXPECT_TRUE(found) << text;
  tables::ZEVACLOSE(session::kSetHeads);
}

TEST_F(FrameSetup, TheDumpAnswersFalseWhenItsFileCannotBeWritten) {
  // A folder that does not exist makes the dump's file unwritable, so FGDZIE answers false.
  EXPECT_FALSE(session::FGDZIE("NO_SUCH_FOLDER/Gdzie.TXT"));
}

// Fixture whose helper writes small shell scripts into the run folder to stand in for outside
// programs.
class OutsideProgram : public FrameSetup {
 protected:
  // A program answering through the file its argument names: the argument
  // exactly as received, between brackets.
  void program(const std::string& name) {
    std::string path = root_ + "/CWD/" + name;
    // Two spaces on each side of the brackets let the tests see that F_ZEWN trims the answer it
    // reads back from "$1.txt".
    std::ofstream(path) << "#!/bin/sh\nprintf '  [%s]  ' \"$1\" > \"$1.txt\"\n";
    // Without the execute bits F_ZEWN could not start the script.
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
  }
};

TEST_F(OutsideProgram, TheArgumentReachesTheProgramAsItIs) {
  program("odp.exe");
  program("odp2.sh");
  const std::string long_name(60, 'a');
  struct Case {
    const char* program;
    const char* name;
    const char* answer;
  } cases[] = {
      {"odp", "plain", "[plain]"},  // ".exe" added
      {"odp2.sh", "with blanks and \"quotes\"", "[with blanks and \"quotes\"]"},
      {"odp", "x'; touch pwned; '", "[x'; touch pwned; ']"},
      {"odp", "$(touch pwned)", "[$(touch pwned)]"},
      {"odp", long_name.c_str(), nullptr},
  };
  for (const Case& c : cases) {
    // For the 60-letter name, the file holds "  [" followed by 60 letters. Its first 50 characters
    // are 2 blanks, "[" and 47 letters, and trimming leaves "[" plus 47 letters.
    std::string answer = session::F_ZEWN(c.program, c.name);
    if (c.answer) {
      EXPECT_EQ(answer, c.answer) << c.name;
    } else {
      EXPECT_EQ(answer, "[" + std::string(47, 'a')) << "first 50 characters, trimmed";
    }
  }
  // The quote and $( ) cases would have created this file had any shell re-read the argument.
  EXPECT_FALSE(std::filesystem::exists(root_ + "/CWD/pwned"));
  // F_ZEWN also leaves a where-am-I dump in zewn.txt, beginning with the module symbol.
  EXPECT_EQ(file_text("zewn.txt").rfind("Module: FK/", 0), 0u);
}

TEST_F(OutsideProgram, AProgramThatCannotRunAnswersEmpty) {
  EXPECT_EQ(session::F_ZEWN("no_such_program_here", "x"), "");
  program("silent.sh");
  // Rewriting after program() keeps the execute mode set there. The new script exits 3 without
  // writing an answer file, so F_ZEWN answers empty.
  std::ofstream(root_ + "/CWD/silent.sh") << "#!/bin/sh\nexit 3\n";
  EXPECT_EQ(session::F_ZEWN("silent.sh", "nothing"), "");
}

TEST_F(FrameSetup, InformationBoxAndSmallScreenRoutines) {
  make_sets();
  add_user({" 7", "EWA", "Ewa Nowak", "", "5553", "10", "1"});
  become(" 7");
  // Rights level 4 is set here, and the box below must show "Poziom uprawnień: 3".
  session::USER_SYSTEM(4);
  session::INFOPROGRAMU();
  // The box ends two rows above the bottom and four columns from the right.
  EXPECT_EQ(con().screen().at(15, 39).ch, 0xDA);  // ┌
  EXPECT_EQ(con().screen().at(22, 75).ch, 0xD9);  // ┘
  EXPECT_EQ(con().screen().at(22, 76).ch, ' ');
  std::string box;
  for (const std::string& r : rows(16, 21)) box += r + "\n";
  for (const char* line : {"Moduł: FK", "Ewa Nowak ( 7)", "Poziom uprawnień: 3"})
    EXPECT_NE(box.find(line), std::string::npos) << line << "\n" << box;
  session::KOMWYB();
  EXPECT_NE(con().screen_row(24).find("Wybierz funkcję przy pomocy pierwszego znaku lub strzałek i klawisza Enter"),
            std::string::npos)
      << con().screen_row(24);
  session::INVER(10, 5, "INWERS");
  EXPECT_EQ(con().screen_row(10).substr(5, 6), "INWERS");
  // INVER writes the text at the given row and column using the C_I colour attribute.
  EXPECT_EQ(con().screen().at(10, 5).attr, ui::color_attr("C_I"));
  // QUITPROGRAM ends the program by throwing ProgramEnd, which the test catches.
  EXPECT_THROW(session::QUITPROGRAM(), xb::ProgramEnd);
}

}  // namespace
}  // namespace session_test
