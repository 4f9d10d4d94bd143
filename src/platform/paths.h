// Program paths onto the host file system.
//
// The program names files the Windows way: "\QZ\INSTAL\WPARVAL.INI",
// "C:\QZ\FK\DANE\", "DANE\KS.DBF".  Every drive maps onto one installation
// root folder of the host (the root of the program's drive): a path
// beginning with "\" or with a drive letter "X:" continues from that root;
// "\QZ\INSTAL\X.INI" is <root>/QZ/INSTAL/X.INI.  A relative path stays
// relative to the current folder.  A path beginning with "/" is already a
// host path (tests and command-line arguments) and is kept.  Backslashes
// become slashes.
//
// Names resolve case-insensitively: each component that exists on disk in
// some case is taken in that case (an exact match wins over other cases);
// components that do not exist keep the case given, so a new file is
// created with the case the program wrote.
//
// The root defaults to the environment variable ZV_ROOT, else "/".
#pragma once

#include <string>
#include <string_view>

namespace plat {

void set_install_root(std::string root);
const std::string& install_root();

// The host form of a program path without looking at the disk.
std::string host_form(std::string_view path);
// The host path with existing components found case-insensitively.
std::string resolve(std::string_view path);
// The program's form of a host path, for messages: under the installation
// root "\..." with backslashes ("<root>/QZ/FK/KS.DBF" -> "\QZ\FK\KS.DBF"), a
// relative path with backslashes, another host path as it is.
std::string program_form(std::string_view host);

// Whether `name` matches the wildcard `mask` ("*" any run, "?" any one
// byte), ASCII letters case-insensitively; "*.*" matches every name.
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
