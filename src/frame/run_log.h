// The run log: notes for the administrator about things the program chose
// not to do (names it ignored in a settings file, figures it could not
// get), one line each, "YYYY.MM.DD HH:MM:SS <text>" ended by CR LF, CP852,
// appended to "\QZ\INSTAL\ZEVAFK.LOG".
//
// Each line is appended under an exclusive lock of the log file, so the
// lines of stations writing at once never mix.  A note never stops the
// work: a log that cannot be opened or written is skipped and the routine
// answers false.
#pragma once

#include <string_view>

namespace frame {

inline constexpr char kRunLog[] = "\\QZ\\INSTAL\\ZEVAFK.LOG";

bool log_note(std::string_view cp852);

}  // namespace frame
