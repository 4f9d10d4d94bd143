// Context help: the help table ZEVAHELP.DBF (catalogue table 1, work area
// 1, kept open for the run once opened), its look-up GETHELPITEM, the hint
// line on the bottom row, the F1 viewer with "#" references and "$"
// built-in texts, and the Shift+F1 editor EDITHELP.
//
// Help record: {hint line trimmed, record number of the entry holding the
// long text or 0}; NIL when no entry exists.
//
// Help switch: on at start; off for the rest of the run once the table
// cannot be opened (no hint lines).
//
// F1 where no long text exists (no entry, an empty text, help switched
// off) says so on the bottom row, kNoHelpText, until a key (left for the
// screen) or a few seconds, instead of doing nothing.
//
// References: a long text includes the text of another entry by "#" and
// its 10-character key; each key is expanded at most once per display, so
// texts that refer to each other in a cycle end.
//
// Editing the shared help: only while the environment variable RMAKE is
// not empty AND the current user's rights in the current module are at
// kHelpEditLevel (USER_RIGHT): the variable alone would let any user of any
// station rewrite every module's help.  An entry created and then left
// with Esc is removed again, so it never hides the general entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "xbase/value.h"

namespace ui {

// The rights level EDITHELP requires (USER_RIGHT): 0, the module's
// administrators.
inline constexpr int kHelpEditLevel = 0;

// The line F1 shows where there is no help text (UTF-8; CP852 on screen).
inline constexpr char kNoHelpText[] = "Brak tekstu pomocy dla tego miejsca.";

xb::Value GETHELPITEM(const xb::Value& key);
bool FINDHELPRECORD(std::string_view key, int module);
// The key as the table holds it: alias part, CR, LF and code 7 removed,
// upper case, padded to 10.
std::string help_key(std::string_view key);
std::string GETHELPLINE(const xb::Value& record);
void DISPHELPLINE(const xb::Value& record_or_key);
bool DISPHELPTEXT(const xb::Value& record_or_key);
bool EDITHELP(std::string_view key);

void HLPPUT(const xb::Value& key, const xb::Value& text);
xb::Value HLPGET(std::string_view key);
void HLPDEL(std::string_view key);
void HLPINIT();
bool SETHELPING(std::optional<bool> flag = std::nullopt);

// The long text of a record with its references and built-in texts
// expanded.
std::string expanded_help_text(uint32_t recno);

void register_help();

}  // namespace ui
