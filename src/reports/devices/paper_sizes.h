// The paper of a printer record (item 18, a Windows paper code) as the
// print system names it: the PWG media name a CUPS job asks for, and the
// sheet's size.  One table holds every code the program knows; any other
// code is A4 (9).
#pragma once

namespace rpt {

struct PaperSize {
  int code;          // Windows paper code
  const char* pwg;   // PWG 5101.1 media name
  double width_mm;   // portrait
  double height_mm;
};

const PaperSize& paper_size(int windows_code);

}  // namespace rpt
