// Program paths onto the host file system.
//
// The program names files the Windows way: "\QZ\INSTAL\WPARVAL.INI",
// "C:\QZ\FK\DANE\", "DANE\KS.DBF".  Every drive maps onto one installation
// root folder of the host (the root of the program's drive): a path
// beginning with "\" or with a drive letter "X:" continues from that root;
// "\QZ\INSTAL\X.INI" is <root>/QZ/INSTAL/X.INI.  A relative path stays
// relative to the current folder.  A path beginning with "/" is already a
// host path (tests, the pickers, the installation root) and is kept, but
// for names in CP852 in it (see below).  Backslashes become slashes.
//
// Names resolve case-insensitively: each component that exists on disk in
// some case is taken in that case (an exact match wins over other cases);
// components that do not exist keep the case given, so a new file is
// created with the case the program wrote.
//
// The root defaults to the environment variable ZV_ROOT, else "/".
//
// Names with Polish letters.  Text inside the program is CP852; names on
// the host are UTF-8 (what Linux tools and Samba shares of Windows folders
// show).  The two meet here:
// - Program -> host (`host_name`, `host_form`, `resolve`): a path
//   component holding bytes >= 0x80 is taken as CP852 and written in
//   UTF-8.  A component that is already well-formed UTF-8 (a host path
//   handed back: the installation root, a temporary folder, a name a
//   listing kept as it was, a path resolved once already) is kept, so a
//   path is never converted twice.  CP852 text is well-formed UTF-8 only
//   when each of its letters from 0x80 to 0xBF (most Polish ones: ą ć ę ł
//   ó ś ź ż) follows a lead byte such as ń, Ń, Ó or a box line, which
//   Polish names do not give, so no program name is taken for a host one
//   in practice.  ASCII components are kept byte for byte.
// - Matching existing entries folds the ASCII letters and the 9 Polish
//   letters (a/A ... z/Z, ą/Ą ... ż/Ż), the entry's UTF-8 name read in
//   CP852.  The host form itself wins; then a UTF-8 entry equal but for
//   case; then an entry named with the program's very bytes (CP852 names
//   written by earlier versions), exact before other cases.
// - Host -> program (`program_name`, `program_names`; every listing of the
//   program: `directory`, the pickers): a UTF-8 name made of characters
//   CP852 has is given in CP852, also when its letters are kept decomposed
//   (a base letter and a combining mark, as some clients write names).
//   Any other name (not UTF-8, or with characters CP852 lacks) is given as
//   its bytes, unchanged; resolving that name finds the same entry again
//   (as the entry with the program's very bytes, or as a UTF-8 component
//   kept), so it can still be opened.
// - Messages show paths in the program's form (`program_form`), names in
//   CP852 as listings give them.
#pragma once

#include <string>
#include <string_view>

namespace plat {

void set_install_root(std::string root);
const std::string& install_root();

// The host form of one name the program gives (see above).
std::string host_name(std::string_view name);
// The program's form of one name read from the host (see above).
std::string program_name(std::string_view host_name);
// A host path with every name in the program's form and the separators
// kept ("/srv/Księgi/" in CP852); for pickers walking host folders.
std::string program_names(std::string_view host_path);

// The host form of a program path without looking at the disk.
std::string host_form(std::string_view path);
// The host path with existing components found case-insensitively.
std::string resolve(std::string_view path);
// The program's form of a host path, for messages: under the installation
// root "\..." with backslashes ("<root>/QZ/FK/KS.DBF" -> "\QZ\FK\KS.DBF"), a
// relative path with backslashes, another host path as it is; names in
// the program's form (`program_name`) in every case.
std::string program_form(std::string_view host);

// Whether `name` matches the wildcard `mask` ("*" any run, "?" any one
// byte), ASCII and Polish letters case-insensitively; "*.*" matches every
// name.  Both are in the program's form.
bool wild_match(std::string_view mask, std::string_view name);
// The same match without the "*.*" rule (a dot there is an ordinary byte),
// for masks over names that are not file names; `fold_case` false compares
// letters exactly (patterns over data values).
bool plain_wild_match(std::string_view mask, std::string_view name, bool fold_case = true);
bool has_wildcards(std::string_view s);

// Splits off the last component: "A\B\C.DBF" -> "A\B\", "C.DBF" (either
// separator).
std::string_view dir_part(std::string_view path);
std::string_view name_part(std::string_view path);
// "KS.DBF" -> "KS"; "KS" -> "KS".
std::string_view stem_part(std::string_view name);
// The extension without the dot, "" when none.
std::string_view ext_part(std::string_view name);
// Replaces or adds an extension (`ext` without the dot).
std::string with_ext(std::string_view path, std::string_view ext);

}  // namespace plat
