// Station parameters: the settings of one workstation (error beeps and
// pause, lock time-outs, the mouse, printer and register options, the
// customer-check options), kept in the memory-variable file "DODPAR.MEM" of
// the current folder and held for the run in named global variables.
//
// The file is written with the name mask "DOD*": every visible variable
// whose name begins with "DOD".  Before a save the globals are copied into
// variables of the writer's own, named as the file stores them:
//
//   stored       global         default
//   DODBELL      PRNBELL        1      beeps after an error
//   DODPRZER     PRNPRZER       2      pause after an error (s)
//   DODTF        PRNTF          5      wait for a table (s)
//   DODTR        PRNTR          5      wait for a record (s)
//   DODPRNNIP    PRNNIP         0      print the tax-number check (1)
//   DODVATKL     VATKL          .F.    check the customer in the MF register
//   DODVIESKL    VIESKL         .F.    ... in the VIES register
//   DODGUSKL     GUSKL          .F.    take customer data from GUS
//   DODGUSQ      GUSQ           .F.    ... after a confirmation
//   DODMTEWID    FLAGMTEWID     .F.    registers in windows of their own
//   DODPRNSNCH   FLAGPRNSNCHR   .F.    synchronise printers remotely
//   DODPRNDFLT   FLAGPRNDFLT    .T.    warn without a default printer
//
// The mouse globals (DODMOUSEBTN, DODMOUSEBTNREV, DODMOUSEMOVE, DODMOUSEDBL,
// DODMOUSEDBLREV) and the export globals (DODEXC*, DODXML*, DODCSVCOMA,
// DODCALCFRM, DODASKFRM) carry the prefix themselves and are stored as they
// are.  The file keeps names of 10 characters, so the mouse globals come
// back under names no variable has: every start begins with the mouse
// codes of CZYT_DOD_PAR, and a choice made in SETMOUSEPAR holds for the run.
// The mouse codes are the "pressed" ones throughout (active click 1002 or
// 1004, the other click the other one; double clicks 1006 and 1007).
//
// A restore takes only names matching "DOD*".  A stored value of another
// type than its default (a damaged or hand-edited file) is left out and
// noted in the run log; the global keeps its default.
#pragma once

#include <string>

namespace session {

inline constexpr char kStationFile[] = "DODPAR.MEM";

// CZYT_DOD_PAR: the mouse globals at their start-up codes, then the stored
// values of "DODPAR.MEM" (when it exists) copied into their globals.
void CZYT_DOD_PAR();
// SAVEDODPAR: the globals written to "DODPAR.MEM" (VARSAVE, mask "DOD*").
bool SAVEDODPAR();
// SETUPN: the dialog "Podaj parametry dodatkowe"; confirmed, the values go
// to the globals and the file.  Answers whether it was confirmed.
bool SETUPN();
// SETMOUSEPAR: the dialog "Parametry obsługi myszki" (active button left
// or right, mouse movement); confirmed, the mouse globals are set and the
// file written.
bool SETMOUSEPAR();

void register_station_params();

}  // namespace session
