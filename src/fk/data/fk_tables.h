// FK table structures: the width variables loaded from the year's template,
// the field lists built from them, the creators of every FK table and work
// table, and the folder and structure checks used around them.
//
// Every routine here is also registered by name (register_fk_tables), with
// the arguments the routines of the full accounting program pass.  Folder
// keys ("01_BA1", "01_DO1") resolve through SETARCH, so a table is created
// in the year being worked on.  The package tables need an explicit folder:
// the full program's package-folder routine is empty in this tool, and a
// creator given no folder uses the variable DIR_PACZ when it holds text and
// refuses otherwise.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dbf/field.h"
#include "tables/fk_fields.h"
#include "xbase/value.h"

namespace fk {

// LOAD_DL_X: declares the twenty width variables DL_* as public variables
// when `declare` is NIL or true, opens the template (catalogue 125, alias
// WZOR, structure not checked) in `folder` when that is text, else in the
// catalogue's folder, and sets every width variable from its structure.
// False when the template cannot be opened.  The template stays open; the
// caller closes it.
bool LOAD_DL_X(const xb::Value& declare = {}, const xb::Value& folder = {});

// The field list `list` ("STRUC_KSO" ...) from the width variables in force
// (empty when one of its widths is 0), and its runtime form: an array of
// {name, type, width, decimals}.
std::vector<dbf::FieldDef> field_list(std::string_view list, bool with_name = false);
xb::Value field_list_value(const std::vector<dbf::FieldDef>& fields);
// The runtime form read back (rows that are not {name, type, width,
// decimals} are left out).
std::vector<dbf::FieldDef> field_list_of(const xb::Value& list);
// FIND_ZERO: whether some field of the list has width 0.
bool FIND_ZERO(const std::vector<dbf::FieldDef>& fields);

// Creators: true when the table file exists afterwards.  Each answers false
// without creating anything when its list is empty or fewer than two more
// files can be opened.  These replace an existing file of the name (the
// callers rename or delete the old table first), except the package
// creators, which never overwrite a package.
bool CREATE_KSO();
bool CREATE_OM();
bool CREATE_OR();
bool CREATE_ROZL();
bool CREATE_KOSZ();
bool CREATE_DEFP();
bool CREATE_KONP();
bool CREATE_KODY();
bool CREATE_NOWEKONT();
bool CREATE_SLOW();
bool CREATE_FS();
bool CREATE_SS();
bool CREATE_KORBO();
bool CREATE_KBODOW();
bool CREATE_RMC(bool with_name = false);
bool CREATE_FROB();
bool CREATE_RRR();
bool CREATE_ROBFK();
// `folder` empty: the package folder (see above).
bool CREATE_PACZ(std::string_view folder = {});
bool CREATE_PKDOW(std::string_view folder = {});
bool CREATE_BLPOL(std::string_view folder = {}, std::string_view name = {});
bool DEL_BLPOL(std::string_view folder = {}, std::string_view name = {});

// The package folder for `folder`: itself when given, else DIR_PACZ's text,
// else empty (no package folder).
std::string package_folder(std::string_view folder);

// XPATHEXIST: 0 when a file can be created in `path`, else the DOS error
// code of the attempt.  PATH_BLAD: the same check with the error box.
int XPATHEXIST(std::string_view path);
bool PATH_BLAD(std::string_view path, std::string_view file);
// OPISZ_BLAD: the Polish text of a DOS error code (CP852).
std::string OPISZ_BLAD(int code);
// KILL_PRN: deletes every empty "*.prn" file of the current folder.
void KILL_PRN();
// KILL_FILE: deletes a file; true when no file of that name is left.
bool KILL_FILE(std::string_view path);

// The message box by its routine name (MYALERT), with `buttons` (none: the
// box's own); the chosen button, 0 for none.
int message_box(std::string_view text, const std::vector<std::string>& buttons = {});

void register_fk_tables();

}  // namespace fk
