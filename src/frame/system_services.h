// Registry paths, the process list, key states, file version strings and
// the run settings of the console (code page, environment code).
//
// Registry paths are "ROOT\key\...\last": the routines that name a value
// take `last` as the value name ("" when the path ends in a backslash: the
// default value); the routines that open a key take key + "\" + last as
// the key.  The optional console library of the family does not exist
// here: its routines answer its "not loaded" text or false.
#pragma once

#include <string>
#include <vector>

#include "xbase/value.h"

namespace frame {

bool WIN_REGKEYEXIST(const std::string& path);
bool WIN_REGKEYEMPTY(const std::string& path);
int WIN_REGCOUNTKEYS(const std::string& path);
int WIN_REGCOUNTVALUES(const std::string& path);
// Windows result codes: 0 success, 2 key not found, 259 no more items.
int WIN_REGENUMKEY(const std::string& path, int index, std::string& name);
int WIN_REGENUMVALUE(const std::string& path, int index, std::string& name);
bool WIN_REGDELETEKEY(const std::string& path);
bool WIN_REGCLEARKEY(const std::string& path);
bool WIN_REGDELVALUE(const std::string& path);
int WIN_REGCLEARZEVAKEY(const std::string& root, const std::string& keep_id, const std::string& prefix);
void CHKREGRESULT(bool ok);

// Open-key handles for the primitives; 0 when the key does not exist.
int open_key_handle(const std::string& path);
void close_key_handle(int handle);

xb::Value GETPROCESSESNT();
int GETPID(const std::string& exe);
xb::Value GETPIDS(const std::string& exe);
std::string GETEXENAMEBYPID(int pid);
int GETPARENTPID(int pid);

xb::Value FILEVERSINFO(const xb::Value& names, const xb::Value& instance, const xb::Value& file);
int GETKEYSTATE(int virtual_key);
int SETENVIR(const xb::Value& code);

void register_system_services();

}  // namespace frame
