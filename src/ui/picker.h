// SZPERACZ: the folder-and-file picker of the toolkit.
//
// Calling convention (by name, from any layer: xb::routines::call
// ("SZPERACZ", ...), or ui::SZPERACZ from C++):
//   SZPERACZ(mask, start folder, use last folder) -> text
//     mask          file mask of the files offered ("*", "?"; NIL or "":
//                   "*.*", every file); folders are always offered;
//     start folder  a program path ("\QZ\FK\", "C:\DANE", "DANE") or a host
//                   path ("/home/x"); NIL or "": the current folder;
//     use last      .T.: start in the folder of the last file chosen in
//                   this run (when there is one);
//     folder choice .T.: the list starts with "[Wybierz ten folder]",
//                   which answers the folder shown (ending in "/"); the
//                   file dialogs' Ctrl+Down asks so, and the title then
//                   tells the keys.
//   Answers the chosen file as a path from the host root (folder + name,
//   "/" separators, e.g. "/srv/qz/QZ/FK/KSO.DBF") in the program's form:
//   Polish letters of host names in CP852 (platform/paths.h), so the answer
//   shows and edits like any program text and every file routine of the
//   system resolves it back to the same entry; "" on Esc or when the folder
//   lists nothing.
//
// Folders on Linux: "/" is the root (no ".." offered there); a drive letter
// or a "\"-path of the program names the folder it maps onto under the
// installation root (platform/paths.h), and is shown and answered as that
// folder from the host root.  A folder that does not exist starts the list in the
// current folder.
//
// The list ("Katalog : " + folder) holds the sub-folders (shown with a
// trailing "/") and the files matching the mask, sorted by name together,
// ".." first where there is a parent; "." is never listed.  Choosing ".."
// goes up, a folder goes in, a file is the answer and its folder is
// remembered for the next call with `use last`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ui {

// The first entry of a list that may answer its folder (the file
// dialogs' Ctrl+Down: a folder without any file of the mask can be chosen).
inline constexpr std::string_view kThisFolder = "[Wybierz ten folder]";
std::string SZPERACZ(std::string_view mask, std::string_view start, bool use_last, bool folder_choice = false);

// One entry of a folder as the picker lists it (for tests and the other
// file dialogs): the name and whether it is a folder.
struct PickerEntry {
  std::string name;
  bool is_dir = false;
};
// The entries of folder `folder` (from the host root, ending in "/") under
// `mask`, in the picker's order, ".." included where there is a parent;
// names in the program's form.
std::vector<PickerEntry> picker_entries(const std::string& folder, std::string_view mask);
// The folder from the host root a start folder names, ending in "/", in the
// program's form.
std::string picker_folder(std::string_view start);

void register_picker();

}  // namespace ui
