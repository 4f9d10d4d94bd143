// The xBase printer device: where report text goes while no printer object
// or export takes it (the output router, router.h, decides).  The device
// is the screen, or the printer: the print file that the print target names
// (printer.h).  The rules, byte for byte, are in docs/printer-device.md:
// plain CP852 text, lines ending CR LF, a page ending FF CR.
//
// The file is opened on the first output of a run (emptied when the target
// was set afresh, else appended to: SET PRINTER TO name [ADDITIVE]) and
// closed at the end of the printer document or when the target changes;
// output is buffered and written in large blocks.
//
// Print position: (row, column) of the printer (PROW/PCOL).  DEVPOS to a
// later row ends the open line and adds line ends; to a later column adds
// blanks; to an earlier row breaks the page first (EJECT), then moves down
// from row 0.  EJECT ends the open line and writes FF CR.  SETPRC only sets
// the position.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "reports/output_file.h"
#include "xbase/value.h"

namespace rpt {

class PlainPrinter {
 public:
  static PlainPrinter& instance() {
    static PlainPrinter p;
    return p;
  }

  // SET DEVICE TO PRINTER / SCREEN.
  void set_to_printer(bool on);
  bool to_printer() const { return printer_; }

  void pos(int row, int col) {
    if (row == row_ + 1 && col == 0) {  // the next line: the common case of a report
      emit("\r\n");  // control_code(5)
      row_ = row;
      col_ = 0;
      line_open_ = false;
      return;
    }
    pos_slow(row, col);
  }
  void out(std::string_view cp852) {
    emit(cp852);
    col_ += int(cp852.size());
    line_open_ = true;
  }
  void setprc(int row, int col) {
    row_ = row;
    col_ = col;
  }
  void page_break();
  void eject() { page_break(); }
  // Ends the open line and writes everything out; closes the file.  Answers
  // false when a write failed during the run.
  bool end_document();
  int prow() const { return row_; }
  int pcol() const { return col_; }
  bool failed() const { return failed_ || file_.failed(); }
  // Whether output came in this document while no print file was named
  // (it went nowhere).
  bool dropped() const { return dropped_; }

 private:
  void emit(std::string_view bytes) {
    if (file_.assigned())
      file_.write(bytes);
    else
      emit_first(bytes);
  }
  void emit_first(std::string_view bytes);
  void pos_slow(int row, int col);

  bool printer_ = false;
  int row_ = 0, col_ = 0;
  bool line_open_ = false;
  OutputFile file_;
  bool failed_ = false;
  bool dropped_ = false;
};

// SET PRINTER TO name [ADDITIVE]: ends the open document; the next output
// empties the file unless `additive`.  An empty name: no print file.
void set_printer_to(std::string name, bool additive);

void register_plain_output();

}  // namespace rpt
