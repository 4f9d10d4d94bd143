// Fill-in forms: a page layout stored as data, printed for the current
// record of the caller's table (W_FORM), read as report header lines
// (GETDEFHEADER) and chosen from a folder (READFORM).
//
// A form N of folder F:
//   F{N.mem  the settings (F_ZMMAX, F_ZM, F_PI, F_WI, F_KO, F_DR, F_ZB1-4,
//            F_IND1-4, F_KREL1-3, F_REL1-3, F_MAR, F_WYS, F_STRK, F_LW);
//            only "F_*" names are taken from it;
//   F{N.DBF  the layout table, one record per line: LINIA (its width is the
//            form's width), NRLINII, ZNAKI (six control-code slots of seven
//            characters: 3-digit column, 0 = no more, and a 4-character
//            code);
//   F[N.DBF  optional images (PATHF, LEFT, TOP, WIDTH_CH, HEIGHT_CH, ...).
// The layout table is opened shared in a free work area under the alias
// FORM_IN (never over a catalogue table's area) and closed after printing.
//
// Columns: a field's column (F_KO) and a control code's column count from
// 1 for the first character of the line, as the control codes' own column
// 0 means "no more codes" (a field at column 0 is put at column 1).
// Field lines (F_WI) are record numbers of the layout table.
//
// Pages: a page holds F_LW lines counted from the page head's line (the
// printer row + 1 + F_WYS); the line after the last one starts a new page
// (control code 6).  A line whose control code translates to the new-page
// code ends its page after itself.
//
// Expressions of a form (fields and pictures that are expressions) come
// from a shared file: they are compiled in the evaluator's restricted mode
// (fields of the caller's selected area and of the form's own tables,
// literals, operators and pure text, number and date functions); the
// variables visible when printing starts (MEMUZYTA ... MEMUZYTG among
// them) are bound to them as values.  A field whose expression does not
// compile or fails prints its expression's text formatted with its picture,
// and printing goes on.
//
// Print modes (S_PCH): "1" text and fields, "2" fields only (pre-printed
// paper), "3" text only (an empty form).
#pragma once

#include <string>
#include <vector>

#include "xbase/value.h"

namespace rpt {

// The settings and fields of a form, as read from its .mem file.
struct FormField {
  std::string expr;     // F_ZM item
  std::string picture;  // F_PI item
  int line = 0;         // F_WI: layout record number
  int column = 0;       // F_KO
  std::string kind;     // F_DR: "SPE", "EMP" or anything else (normal)
};
struct FormSpec {
  std::string folder, name;  // F and N
  std::vector<FormField> fields;
  std::vector<std::string> tables, indexes;  // F_ZB1-4, F_IND1-4 (given ones)
  std::vector<std::string> rel_keys, rel_targets;  // F_KREL1-3, F_REL1-3
  int margin = 0;    // F_MAR
  int top = 0;       // F_WYS
  int page_col = -1; // F_STRK (-1: half the width)
  int page_lines = 0;  // F_LW (0: the printer's page length)
};

// Splits a form path (folder + name, without brace and extension).
void split_form_path(const std::string& path, std::string* folder, std::string* name);
// Reads F{N.mem; false when it cannot be read.
bool read_form_spec(const std::string& path, FormSpec* spec);

// W_FORM (form path, start key, keep printer, report name): prints the form
// on the current printer.  Answers whether it printed to the end.
bool W_FORM(const std::string& path, const xb::Value& start_key = {}, bool keep_printer = false,
            const std::string& report_name = {});
// GETDEFHEADER: the form's lines with the fields filled from the current
// record (control codes left as stored); empty when it cannot be read.
std::vector<std::string> GETDEFHEADER(const std::string& path);
// READFORM (folder, mask): the chosen form's name or "".
std::string READFORM(const std::string& folder, const std::string& mask);
// NAMEFOR: the document name of form prints; answers the previous one.
std::string NAMEFOR(const xb::Value& name = {});
// ZERF_ZM: empties the field list (and the F_ZM... variables when visible).
void ZERF_ZM();
// KORZDBF (table, alias): opens a table shared in a free work area under
// the alias, asking whether to try again while it is refused; the area's
// number, 0 when given up.
int KORZDBF(const std::string& table, const std::string& alias);
// EMIFORM (mode): prints the form being printed in the given mode.
bool EMIFORM(const std::string& mode);
// GRAPHPRINT (first line, count): the images of a page showing lines
// first ... first + count.
void GRAPHPRINT(int first, int count);

// One printed line of the layout record `rec` in `mode` (what WLINFR
// prints, before trimming), for the form being printed.
std::string form_line(int rec, const std::string& mode);

void register_forms();

}  // namespace rpt
