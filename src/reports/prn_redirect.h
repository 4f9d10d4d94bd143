// PRNREDIRECT: after a printer error, the user names a file that takes the
// rest of the printout instead.
#pragma once

namespace rpt {

// A double frame at rows 5-7, columns 40-71 (colour C_R1, inside cleared in
// C_S), "Podaj nazwę zbioru:" at row 6, column 42 and the entry field
// newPrn (picture "@! NNNNNNNN", initially "NUL", never empty, help
// "_ERRPRFILE") after it.  The output device is the screen while the dialog
// runs and is put back after it, as is the screen under the frame.  Unless
// the dialog ends with Esc, the trimmed name becomes the print target.
// Answers whether it did.
bool PRNREDIRECT();

void register_prn_redirect();

}  // namespace rpt
