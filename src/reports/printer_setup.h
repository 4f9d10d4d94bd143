// The printer setup dialogs: "Parametry wydruków" over the user's defined
// printers (WINPRNSET), the configuration dialog of a page printer, a
// dot-matrix printer or the PDF emulator (WINPRNSETPARAM), the margin check
// of a page printer, the margin assistant (WINASSISTRPT), the test page
// (WINTSTRPT) and the test form (WINTSTFRM).
//
// The dialogs edit the current printer record in place and the defined
// list; nothing is stored before "Zapisz" (printer_records.h saves the
// list).  A page printer's dialog works on a setup printer object made by
// the printer factory for the record being edited: the page size a font
// gives and the printable area come from it; it lives while the dialog is
// open.
//
// Test page rows: the first row is "Początek testu"; every later row is
// numbered with its row number counted from 1 ("002) ") except the column
// rulers, the lines of equals signs and the block of Polish letters, which
// must start at the first column to show what they measure.
#pragma once

#include <string>
#include <vector>

#include "reports/printer_object.h"
#include "xbase/value.h"

namespace rpt {

// Value lists of the dialogs (DDARNEW lists: label, stored value).
xb::Value paper_choices();
xb::Value orientation_choices();
xb::Value quality_choices();
xb::Value windows_charset_choices();
xb::Value dot_charset_choices();
xb::Value pdf_font_choices();
// The base font of the PDF emulator a record's font item stands for: a
// base font's own name, any other name (the default "Courier New CE") the
// Courier of its variant (0 normal, 1 bold, 2 italic).
std::string pdf_base_font(const std::string& name, int variant);
// The character-set name the test page prints for item 14 of a record of
// the given type.
std::string charset_name(int type, int charset);

// The margin warning for the sides outside the printable area (letters
// L, R, T, B in any order): "Margines lewy może leżeć poza obszarem
// drukowania." for one side, "Marginesy lewy, górny mogą ..." for several.
std::string margin_warning(const std::string& sides);
// The sides of the record's margins (items 23-26, millimetres) that lie
// outside the printable area of a page, among `sides`.
std::string sides_outside(const xb::Value& record, const PrinterObject::Geometry& g, const std::string& sides);
// The margin check of a page printer's record on its setup object: with
// `warn` and some side outside, the warning with "Powrót" (the tested
// margins go back to `before`; false), "Domyślny" (the margins become the
// device's least margins) and "Zatwierdź" (left as entered).  True
// without `warn` or with every side inside.
bool check_margins(xb::Value& record, PrinterObject& setup, const std::string& sides, bool warn,
                   const xb::Value& before);

// The margins (left, right, top, bottom, whole millimetres rounded up) the
// margin assistant suggests for the columns and rows the user saw printed.
struct MarginsSeen {
  int left_col = 1, right_col = 80, top_row = 1, bottom_row = 66;
};
std::vector<int> suggested_margins(const PrinterObject::Geometry& g, const MarginsSeen& seen);

// WINPRNSET: 0 show again, 1 saved, 2 left with Esc (changes dropped).
int WINPRNSET(int mode);
// WINPRNSETPARAM: the configuration dialog of the current record; false
// when left with Esc (the record's items the dialog edits go back).
bool WINPRNSETPARAM(int position, const std::string& name, int row);
// WINASSISTRPT: prints the test page and asks what was printed; the
// suggested margins go into items 23-26 when confirmed.
bool WINASSISTRPT(PrinterObject* setup);
// WINTSTRPT: the test page on the current record's printer; false when the
// printer cannot be prepared.
bool WINTSTRPT();
// WINTSTFRM: the test form of the installation folder.
bool WINTSTFRM();
// The test form's table ("{frmtest.DBF" in the installation folder).
std::string test_form_table();

void register_printer_setup();

}  // namespace rpt
