// The "where am I" dump of the global key Ctrl+Q and the run of an outside
// program that answers through a file.
//
// Dump file (Gdzie.TXT of the current folder unless the caller names
// another; replaced each time), lines ended by CR LF:
//   "Module: " + symbol + "/" + name + "/" + title + "/" + subtitle
//   "cursorPos: " + row + "," + column ("Unknown" without a screen)
//   the characters of the top two screen rows (160, without colours)
//   per work area 1-512 with a table open: "-->" for the selected area or
//   three blanks, the area number in 3 characters, ". ", alias + " " +
//   record + "/" + record count + "[" + order + "]" padded to 25, then
//   the file whose structure was checked in that area (ERRRETFILE).
#pragma once

#include <string>

namespace session {

inline constexpr char kWhereFile[] = "Gdzie.TXT";

// The dump's text.
std::string where_am_i_text();
// FGDZIE: writes the dump; false when the file cannot be written.
bool FGDZIE(const std::string& file = kWhereFile);

// F_ZEWN (program, name): writes the dump to "zewn.txt", runs `program`
// with `name` as its one argument (handed over as it is: blanks and quotes
// are part of it, no shell reads it), waits for it and answers the first 50
// characters, trimmed, of the file `name` (".txt" added when the name has
// no full stop); "" when the program could not be started or left no file.
// A program name without a full stop is first tried with ".exe" added.
std::string F_ZEWN(const std::string& program, const std::string& name);

void register_where_am_i();

}  // namespace session
