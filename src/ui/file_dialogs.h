// The file dialogs of the system (save, open, folder) as path entry: a
// dialog with one field holding the path, in which a key (Ctrl+Down) opens
// the folder-and-file picker SZPERACZ, reached by its name (nothing happens
// while no routine of that name exists).  After each dialog the current
// folder is what it was before (the dialog never changes it).
//
// Names come back as the user typed them, completed: a relative name is
// taken in the dialog's initial folder when one is given; a name without an
// extension gets the default extension.
//
// Save: an existing file is written over only after the question (flag 2,
// the overwrite prompt); a file that cannot be written (an existing one
// that does not open for writing, or a folder where it cannot be created)
// gives "Brak dostępu do zbioru: " + name, a semicolon and the error text,
// and the dialog comes again.
#pragma once

#include <string>
#include <vector>

#include "xbase/value.h"

namespace ui {

struct FileFilter {
  std::string label;  // CP852, "Wszystkie pliki"
  std::string mask;   // "*.*", "*.XML"; several masks separated by ";"
};

struct FileDialogSpec {
  std::string name;                 // proposed name
  std::string title;                // empty: the dialog's default title
  std::vector<FileFilter> filters;  // empty: "Wszystkie pliki" "*.*"
  int flags = -1;                   // -1: the dialog's default flags
  std::string folder;               // initial folder
  std::string default_ext;          // without the point
  int filter_index = 1;             // 1-based
};

// Dialog flags the path entry honours.
constexpr int kOverwritePrompt = 2;    // save: ask before writing over a file
constexpr int kFileMustExist = 4096;   // open: the file must exist

// The key of the picker in a path entry.
int picker_key();

std::string WIN_GETSAVEFILENAME(FileDialogSpec spec);
std::string WIN_GETOPENFILENAME(FileDialogSpec spec);
// The folder chosen, without a trailing separator; "" on Esc.
std::string WIN_BROWSEFORFOLDER(const std::string& title, int flags, const std::string& root,
                                const std::string& initial);
// The save dialog, then the chosen file created (emptied when it exists);
// `handle` gets its handle (plat::handles(), closed by the program) and
// `name` its name.  With `automatic_name`
// the proposed name is the month letter (A January .. L December), the day,
// hour and minutes in two digits each and the first digit of the seconds.
bool WIN_OPENSAVEFILE(int* handle, std::string* name, FileDialogSpec spec, bool automatic_name);
std::string automatic_file_name();

// The filters of a runtime argument: a pair {label, mask}, or an array of
// such pairs; anything else gives none.
std::vector<FileFilter> filters_of(const xb::Value& v);

void register_file_dialogs();

}  // namespace ui
