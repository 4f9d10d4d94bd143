// Texts the program takes from the environment and the system, in the
// program's form.  On the host they are UTF-8 (a computer called "ŁÓDŹ",
// a variable set in a UTF-8 terminal); inside the program text is CP852.
// Each is converted here, once, by the rule of host names (paths.h,
// `program_name`): UTF-8 made of characters CP852 has becomes CP852, any
// other text is given as its bytes.  Host paths handed on to the file
// system stay as they are; only what the program shows or compares goes
// through here.
#pragma once

#include <string>

namespace plat {

// The value of the environment variable `name`, "" when it is not set.
std::string env_text(const char* name);

// The computer's name: the variable COMPUTERNAME, else HOSTNAME, else the
// kernel's host name; "" when none is known.
std::string computer_name();

}  // namespace plat
