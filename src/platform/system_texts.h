// Texts of the system in the program's form.
//
// Texts the program takes from the environment and the system: on the host
// they are UTF-8 (a computer called "ŁÓDŹ", a variable set in a UTF-8
// terminal); inside the program text is CP852.  Each is converted here,
// once, by the rule of host names (paths.h, `program_name`): UTF-8 made of
// characters CP852 has becomes CP852, any other text is given as its bytes.
// Host paths handed on to the file system stay as they are; only what the
// program shows or compares goes through here.
//
// The Polish texts users read of a failure of the operating system: the
// family's texts of the DOS codes (doserr.h gives the codes), in CP852.  A
// `Status` of a bare failure of the system is described by them, never by
// the C library's English text.
#pragma once

#include <string>

namespace plat {

// The value of the environment variable `name`, "" when it is not set.
std::string env_text(const char* name);

// The computer's name: the variable COMPUTERNAME, else HOSTNAME, else the
// kernel's host name; "" when none is known.
std::string computer_name();

// The text of DOS code 1..88, the family's own; "" for any other code.
std::string dos_error_text(int code);
// The text of a system error number (errno): the text of the DOS code it
// stands for, "Brak miejsca na dysku." for a full disk.
std::string system_error_text(int err);

}  // namespace plat
