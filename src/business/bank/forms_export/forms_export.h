// The transfer-form export ("VeK Druk", the last row of the standards
// table): instead of a bank's file the transfers go into a .DTA file in INI
// form, one section per transfer form, for the outside form-printing
// program; a collective transfer writes its summary form and prints its
// attachment list.
//
// The .DTA file (CP852, CR LF):
//   [formularze]  count=<forms>
//   [form_<n>]    vek_ident=<recipient name>, symbol=<form format>, edit=1,
//                 calc=1, CodePage=CP852, then P9 P8 P1 P99 P4 P7 P11 P23
//                 (payer name, payer account, recipient name, address,
//                 account, amount, title, date as DD-MM-YYYY).
// Every value is cleaned before it reaches the INI class: CR, LF, the other
// bytes below 0x20, "[" and "=" are removed and the value is trimmed (the
// readers drop the blanks at its edges anyway), so no text of a transfer
// can end its line or start a key or a section.  A key the INI class still
// refuses fails the whole export.  The file is built whole and then put in
// place at once: a write that fails leaves no file of this export behind.
#pragma once

#include <string>
#include <string_view>

#include "business/bank/standards.h"
#include "xbase/value.h"

namespace biz::bank::forms {

// The three form formats (1, 2 or 4 forms per page) and their labels.
inline constexpr const char* kFormFormats[3] = {"BPW_1", "BPW2_1", "BPW4_1"};
inline constexpr const char* kProposedFormat = "BPW4_1";

// SETFPRZ4: answers the format in force ("" while none was chosen) and,
// when `format` is one of the three, makes it the format of the run.
std::string SETFPRZ4(const xb::Value& format = {});

// GETDTAPATH: the form generator's folder ("DirZeva" of BSPARAM.INI in the
// group folder of the current data set, section "PARAMS_<set>_Generator
// formularzy"); NIL when the file cannot be read, "" when it names none.
xb::Value GETDTAPATH();

// A value as the .DTA file holds it: text cleaned (see above), a number in
// its default text form, a date under the date format in force, anything
// else empty.
std::string dta_value(const xb::Value& v);

// Folder and name joined with one path separator (the folder's own kind:
// "/" for a folder written with "/", else "\").
std::string join_path(std::string_view folder, std::string_view name);

// The proposed name: "BP" + day of the month + minutes + seconds + ".DTA".
std::string proposed_dta_name();

struct DtaWrite {
  bool written = false;  // the file is in place
  long forms = 0;        // forms in it (0 when not written)
};
// VEKWRITETO: writes the forms of `transfers` into `file` under the form
// format in force (READFORMPRZ asks for one first when none was chosen and
// a console is there, else the proposed one is used).  In mode 1 the
// summary of the collective transfer is put in front of the list (whether
// or not the file is written) and only it is written.
DtaWrite VEKWRITETO(xb::Value& transfers, const std::string& file, int mode);

// CHECKFILE: the check of a file-name field; `file` gets the extension when
// it has none.  True when the name may be used: a name that is not empty,
// has no wildcard and can be created; an existing file only after
// "Kasowanie" deleted it.  The refusals are told in message boxes.
bool CHECKFILE(std::string& file, bool required = true, const std::string& ext = {});

// READFILENAME: the dialog "Plik eksportu" over the proposed name in the
// form generator's folder (else the bank's export folder); Tab opens the
// file picker on the .DTA files.  False on Esc ("Rezygnacja z eksportu").
bool READFILENAME(std::string& file, const std::string& bank);

// READFORMPRZ: the form-format dialog; the choice is kept as soon as it is
// made, Esc says "Zrezygnowano z ustawienia formatu przelewów.".
void READFORMPRZ();

// VEKEKSPORT as the standards table's writer: the file name asked, the file
// written, in mode 1 the attachment list offered through the destination
// menu.  A file that could not be written is a failed run (the driver's
// closing message names it), never a written one with no forms.
WriteResult VEKEKSPORT(const xb::Value& run, int mode, const xb::Value& attach);

// Registers the routines by name and the writer of the standards table.
void register_forms_export();

}  // namespace biz::bank::forms
