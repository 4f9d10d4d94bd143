// The current printer record and the print target, as the report engines
// read them.
//
// Printer record: a 29-element array (item numbers 1-based).  The items the
// engines read: 1 target name (the print file), 3 page length in lines,
// 4 page width in characters, 5 continuous paper, 17 direct printing.  The
// default record is the plain print-file printer: "", 66 lines, 80
// characters, continuous paper, no direct printing.
//
// Print target: the name of the print file the plain output device writes
// (empty: none).  A target set afresh is emptied by the first run that
// writes to it; later runs append.
#pragma once

#include <string>
#include <string_view>

#include "xbase/routines.h"
#include "xbase/value.h"

namespace rpt {

constexpr size_t kPrinterItems = 29;

// The current printer record (an array of kPrinterItems).
xb::Value& current_printer();
// Item n (1-based) of the current record.
xb::Value PRNCONFGET(size_t n);
xb::Value PRNCONFSET(size_t n, xb::Value v);
// The default record (what PRNSGETDEFAULT reloads); tests adjust it.
xb::Value& default_printer();
// PRNSGETDEFAULT: the default printer of the list (printer_records.h)
// becomes the current record (completed to 29 items) and its list name the
// current name; without one the current record gets the defaults.  Answers
// its position, 0 for none.
int PRNSGETDEFAULT();
int page_length();          // item 3
bool continuous_paper();    // item 5
bool direct_printing();     // item 17

// PRNWIDMAX: the widest printable line of the current printer; PRNWIDTH:
// the control text that makes `width` characters fit (none in file mode).
int PRNWIDMAX();
std::string PRNWIDTH(int width);

// Control codes of the table in force: 5 line end, 6 page break (file mode:
// CR LF and FF CR; every other code is empty in file mode).
std::string control_code(int n);

// The print target and whether it was set afresh.
const std::string& print_target();
// Sets the target; false for an empty name.  A target set `fresh` is
// emptied by the first run that writes to it, else every run appends.
bool set_print_target(std::string name, bool fresh = true);
// Restores a target remembered by print_target() without emptying it again.
void restore_print_target(std::string name);
// The first writer of a run asks whether to empty the file; answers the
// fresh flag and clears it.
bool take_fresh_target();

// Module-wide flags of the destination menu.
bool GETCHANGEPRN();
bool SETCHANGEPRN(const xb::Value& flag);
bool GETCHOICESCRN();
bool SETCHOICESCRN(const xb::Value& flag);

void register_printer();

}  // namespace rpt
