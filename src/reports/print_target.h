// The print target of the run and the short printer entry points.
//
// USTAW_SETPRN (target, append) makes a printer or a print file the target
// of the run.  A printer is a defined printer (WINPRNSSCAN finds it),
// "LPT1" or "Emulator drukarki PDF"; any other name is a print file: the
// name in upper case, ".prn" added when it has no full stop ("wyd" ->
// "WYD.prn", "wyd.txt" -> "WYD.TXT").  An existing print file is appended
// to when `append` is true; otherwise the user chooses "Kasowanie" (the file
// is deleted and made anew), "Dopisywanie" or "Rezygnacja" (false); Esc
// appends.  The file must open for reading and writing (a new one is
// created), else "Brak praw dostępu do <name>" and false.  Then output goes
// to file mode (WINCHNG2FILE) and the file becomes the print target in
// append mode, or for a printer to printer mode (WINCHNG2PRN) with the print
// file left as it was; the current printer record takes the name (item 1).
// A runtime error on the way ends in "Wystąpił błąd podczas próby
// ustawienia zbioru wydrukowego." and false.  With `keep_case` a print file
// keeps the case of its name (a name the program makes, as the preview
// file of CALLPRINT).
//
// Entry points that name the printer subsystem's routines (reached by
// name): CZYT_PAR_DRUK = PRNGETCONFIG, SETUP = PRNSETCONFIG (),
// SETUPD = PRNSETCONFIG (1), NORMAL / ELITE / KONDENS = PRNOUTCODE with the
// pitch codes 7, 8 and 9.
#pragma once

#include <string>
#include <string_view>

#include "xbase/value.h"

namespace rpt {

bool USTAW_SETPRN(const xb::Value& target, bool append, bool keep_case = false);

// Whether a target name (item 1 of a printer record) names a printer, as
// USTAW_SETPRN tells a printer from a print file.
bool names_printer(std::string_view name);

void register_print_target();

}  // namespace rpt
