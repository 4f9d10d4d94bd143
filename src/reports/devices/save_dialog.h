// The save-file question of the virtual printer and the PDF writer: a
// title, one filter ("Pliki PDF", "*.PDF"), a default extension, a default
// name and folder.  The Windows save dialog of the file-dialog layer is
// used when it is there (WIN_GETSAVEFILENAME); otherwise a one-field
// dialog asks for the name.  A chosen existing file that cannot be opened
// for writing gives "Brak dostępu do zbioru: " + name + ";" + the reason,
// and the question comes again.  The current folder is put back after it.
#pragma once

#include <functional>
#include <string>

namespace rpt {

struct SaveFileRequest {
  std::string title;        // CP852
  std::string filter_name;  // "Pliki PDF"
  std::string filter_mask;  // "*.PDF"
  std::string default_ext;  // "PDF"
  std::string default_name;
  std::string folder;
  // A file the answer must not name (the print file being printed): it is
  // refused with a message and the question comes again.
  std::string not_over;
};

// The chosen file (program path, default extension added when it has
// none), or "" when the user gave up.
std::string ask_save_file(const SaveFileRequest& r);

// The dialog itself: answers a name or "" (tests install one).
using SaveFileDialog = std::function<std::string(const SaveFileRequest&)>;
SaveFileDialog& save_file_dialog();

// READTTF's question: an existing TrueType file ("Wybór pliku TTF",
// "Pliki TTF" "*.TTF", starting in "\qz\bin\"); "" when none was chosen.
// The open dialog of the file-dialog layer is used when it is there
// (WIN_GETOPENFILENAME), otherwise the one-field dialog.
std::string ask_ttf_file(const std::string& current);

// The module symbol + "_raport": the default name of a report's file.
std::string default_report_file_name();

}  // namespace rpt
