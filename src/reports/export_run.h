// The export destinations of the destination menu ("Zbiór XML", "Zbiór
// CSV", "Excel"), the export settings and the opener of exported files.
//
// Settings (globals of the station file, frame_setup): DODEXCOPEN offer to
// open the workbook after the export, DODEXCDIR the folder new workbooks
// are written to, DODXMLOPEN open the XML file afterwards, DODXMLEXE the
// program that opens exported files (empty: the desktop's default opener,
// xdg-open), DODXMLPAR its parameters ("%F%" the file name), DODCSVCOMA the
// decimal comma in CSV, DODCALCFRM the date format of exports, DODASKFRM
// ask for it before each export.
//
// Opening a file starts the program with an argument vector, never through
// a shell: the parameters are split at blanks (double quotes group words and
// are dropped) and every "%F%" inside a word becomes the file's name, so the
// name is always exactly one argument whatever it holds.
//
// The workbook ("Excel"): written to a new file in DODEXCDIR (else the
// current folder) named after the report; afterwards the user opens it,
// saves it under a name of their choice, or drops it.  An opener that
// cannot be started leads to the same choice, so the scratch workbook is
// never left behind unannounced.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rpt {

// A date format built only from dd, mm, yy or yyyy (each once) and the
// separators ".", "-", "/" and blank.
bool valid_date_format(std::string_view format);
// SETCALCDATE: asks for the date format when DODASKFRM is on or DODCALCFRM
// is empty, puts the answer (or DODCALCFRM) in force when it is valid and
// answers the former format, which the caller puts back.
std::string SETCALCDATE();

// The argument vector of the opener's parameters for `file`.
std::vector<std::string> opener_arguments(std::string_view parameters, const std::string& file);
// Opens `file` with DODXMLEXE and DODXMLPAR (or the default opener);
// a failed start shows "Wywołanie programu:;..." and answers false.
bool open_exported_file(const std::string& file);
// OPENXML: opens the file when DODXMLOPEN is on.
bool OPENXML(const std::string& file);

// The name an export proposes: the report key, else the report file name
// of the module (default_report_file_name); characters a file name cannot
// hold are replaced.
std::string export_default_name(std::string_view report_key);
enum class ExportFile { kXml, kCsv };
// The save dialog of an export file ("" on Esc).
std::string export_file_dialog(ExportFile kind, std::string_view report_key);

bool PRNTOEXCEL(std::string_view report_key);
void PRNTOXML(std::string_view report_key);
void PRNTOCSV(std::string_view report_key);

// ZEVAPARSEXC: the dialog "Parametry wydruków do Excela, XML i CSV".  Its
// check boxes change their settings at once, kept also when the dialog is
// cancelled; OK stores the trimmed field texts and saves the station
// settings (DODPAR.MEM).  True on OK.
bool ZEVAPARSEXC();
// ALIASES: the aliases of the used work areas 1-255, each followed by ";".
std::string ALIASES();

void register_export();

}  // namespace rpt
