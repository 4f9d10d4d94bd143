// The module side of the launcher's hand-over: a module started by the
// family's launcher receives on its standard input "WIN_ZEVA_IF" followed
// by the 16-character session identifier (27 bytes), which names the
// launcher session in the registry.
//
// The launcher is recognised by its program file: the parent's executable
// (/proc/<parent>/exe) must be the very file "zevashell" in the folder of
// this program's own file (same device and inode), not merely a program of
// that name.  Only then is standard input read, so a module started from a
// terminal, a script or a desktop never waits for a message that nobody
// sends; the read itself gives up after kHandOverWait seconds.
#pragma once

#include <string>
#include <string_view>

namespace session {

inline constexpr char kLauncherProgram[] = "zevashell";
inline constexpr char kHandOverTag[] = "WIN_ZEVA_IF";
inline constexpr size_t kHandOverSize = 27;
inline constexpr int kHandOverWait = 10;

// The launcher's program file: "zevashell" beside this program's own file.
std::string launcher_program();
// Whether an executable path is the launcher's program file.
bool is_launcher_program(const std::string& exe_path);

// PARENTCALL: whether the parent process is the launcher.  `code`: 0 it is,
// -2 this process not found, -3 the parent not found, -4 the parent is
// another program.
bool PARENTCALL(int* code = nullptr);

// READMSGFROMPRNT: under the launcher reads the 27 bytes from standard
// input; when all 27 came and begin with the tag, the last 16 become the
// session identifier.  Answers 0, the DOS code of a failed read (121 when
// nothing came in time), or PARENTCALL's negative code.
int READMSGFROMPRNT();

// The session identifier of the run ("" until a hand-over set it).
std::string GETINSTANCEFLAG();
void SETINSTANCEFLAG(std::string id);

void register_handover();

}  // namespace session
