// The parameter store: the family's named parameters, defined once for the
// installation in \QZ\INSTAL\WPARDEF.INI, with values system-wide ("S"),
// per user ("U") and per user and data set ("H") in \QZ\INSTAL\WPARVAL.INI,
// the user's printer list in the registry, and the printer of each report in
// the registry or \QZ\INSTAL\WPRNRAP.INI.
//
// In memory one pair dictionary maps the parameter name to its definition
// {level letters, rights digit text, type letter, value}.  Values are stored
// by type: text as it is, number as its text, date yyyymmdd, logical
// ".t."/".f.", array as typed text.
//
// Every write reads the file afresh under its lock, changes its own keys and
// replaces the file atomically (TIniFile::UpdateFile), so stations writing
// different keys at the same time keep each other's values.  Writers answer
// false when the file could not be written.
//
// The older store under HKLM\SOFTWARE\ZUREREZ does not exist on this
// platform and reads as empty.  The current data set's number comes from
// SETDRVRPAR(1) when that routine answers a number, else from the last
// READVALPRMS call with a set number.
#pragma once

#include <string>

#include "xbase/value.h"

namespace frame {

inline constexpr const char* kParDefFile = "\\QZ\\INSTAL\\WPARDEF.INI";
inline constexpr const char* kParValFile = "\\QZ\\INSTAL\\WPARVAL.INI";
inline constexpr const char* kPrnRapFile = "\\QZ\\INSTAL\\WPRNRAP.INI";

void INITDEFPRMS();
void INITVALPRMS(const xb::Value& ident);
void READVALPRMS(const xb::Value& ident, const xb::Value& set_number);

xb::Value GETPARVAL(const std::string& name);
// A system-wide parameter the code itself needs: defined (and added to
// WPARDEF.INI) with `rights` and `type` when the installation lacks it, its
// value read from WPARVAL.INI.  Answers the value, `dflt` while it is empty.
xb::Value system_parameter(const std::string& name, const std::string& rights, const std::string& type,
                           const xb::Value& dflt);
xb::Value GETPARLEVEL(const std::string& name);
xb::Value GETPARRIGHT(const std::string& name);
void SETPARVAL(const std::string& name, const xb::Value& value);
// Sets and writes the value; false when the name is unknown, the user-level
// value has no user identifier, or the file could not be written.
bool UPDATEVALPRM(const std::string& name, const xb::Value& ident, const xb::Value& value);
bool WRITEVALPRM(const std::string& name, const xb::Value& ident);
bool WRITEVALPRMS(const xb::Value& ident);
bool WRITEDEFPRM(const xb::Value& definition, const std::string& name);
bool WRITEDEFPRMS();
class TExtIniFile;
void WRITEDEF(const xb::Value& definition, const std::string& name, TExtIniFile& ini);
void VALPRNTOINI();
void MOVEREG();
void VALLOCPRMTOINI();

bool WRITEPRNTORAP(const std::string& report, const xb::Value& settings);
void READPRNTORAP(const std::string& report, xb::Value& settings);
bool CLEARPRNTORAP(const std::string& report);

// The registry key name of a report's printer (below Software\ZUREREZ):
// the right-most 255 characters, with "\", "/", "%" and NUL escaped and a
// name of dots escaped, so a report name is always exactly one key.
std::string printer_map_key(const std::string& report);

// The dictionary itself (for tests and the parameter screens).
xb::Value parameter_dictionary();

void register_param_store();

}  // namespace frame
