// The end of a module's work, its information boxes and a few small frame
// routines of its screens.
//
// Routines of other layers or of programs of the family not built here are
// reached by name: CHECKMTEWID (the
// open register windows), SETWINPROPERTY (window placement), IS_SHELL
// (under the launcher), REGCLEARLOGGEDUSER (the launcher session's
// logged-user mark), CMT, WINDEVPOS/WINDEVOUT (the output router).  A
// missing one answers as a run without it: no register windows, no
// launcher, nothing to save or remove.
#pragma once

#include <string>

#include "xbase/value.h"

namespace session {

// KONIECPRACY: false while register windows are open (their titles are
// listed and the chosen one is brought to the front) or when the user does
// not confirm; true, after the logged-user mark is removed and the logout
// written, when the module may end.  Under the launcher it does not ask.
bool KONIECPRACY();

// ZEVANOTIFIER: the request to close a console window (event 4).  Without a
// window (the launcher) "Zdarzenie - shell" on the bottom line and the
// launcher's end-of-work question PYT_KONIEC; with one (a module)
// "Zdarzenie - moduł" and KONIECPRACY.  Answers 0 when the window may close
// (the work ended), 1 when it stays; other events answer 0.
int ZEVANOTIFIER(int event, const xb::Value& window);
// TESTNOTIF: "RS" on the bottom line for event 5; answers 0.
int TESTNOTIF(int event);

// QUITPROGRAM: standard colour, cleared screen, end of the program
// (xb::ProgramEnd with exit code 0).
[[noreturn]] void QUITPROGRAM();

// INFOPROGRAMU / UZYT: the module's information box at the bottom right:
// the data set's three company lines, "Moduł: " + symbol, the user's name
// and number, the rights level.  INFOMENU: the launcher's box with the
// product title and the user.
void INFOPROGRAMU();
void INFOMENU();

// KOMWYB: the bottom-line hint of a menu.
void KOMWYB();
// INVER: `text` at (row, col) in colour C_I through the output router.
void INVER(int row, int col, const std::string& text);

void register_end_of_work();

}  // namespace session
