// Small services of a module's run: month names and the numbered copies
// of the USB print file.
#pragma once

#include <string>

#include "xbase/value.h"

namespace frame {

// MIESIAC: the upper-case Polish name of month 1-12 (a text is read as a
// number); "" otherwise.
std::string MIESIAC(const xb::Value& month);

// DOUSB: closes the print file first (ENDPRINTDOC, by name: what a report
// still holds goes out to the file, and nothing written later lands in the
// moved copy); then, when "usb.prn" of the current folder is not empty, it
// is moved to "usb\" + a three-digit number + "usb.prn".  Numbers count
// from 1 for the run and skip those already used, so an earlier print file
// is never written over (the folder "usb" is made when missing).  Answers
// the new name, "" when nothing was moved.
std::string DOUSB();
// A new run: the numbering starts from 1 again.
void dousb_reset();

void register_module_services();

}  // namespace frame
