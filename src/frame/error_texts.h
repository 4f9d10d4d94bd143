// Texts of the runtime's error objects: the Polish texts of the operating
// system's error codes (the DOS numbering the family's messages use), the
// one-line descriptions the messages and the error log show, and the error
// object as a value of the program (what ERREXECUTE answers).
#pragma once

#include <optional>
#include <string>

#include "platform/status.h"
#include "xbase/error.h"
#include "xbase/value.h"

namespace frame {

// ERRDOSDESC: the text of `code`; "" for 0 or a code that is not a number,
// "Nierozpoznany błąd." for a code without a text.
std::string ERRDOSDESC(const xb::Value& code);
// The same text for a system error number (errno), through the DOS code it
// stands for: what messages show after "Brak dostępu do: …;".
std::string system_error_text(int err);
// What a message box says of a failure: its description, the file it
// names, and for a failure of the system the Polish text of its error
// (never the codes that Status::to_string gives the logs).
std::string status_text(const plat::Status& s);

// ERRTYPE: severity word ("Ostrzeżenie", "Błąd", "Błąd krytyczny",
// "Sytuacja") + " " + subsystem ("???" when none) + "/" + subsystem code.
std::string ERRTYPE(const xb::Error& e);
// ERRDESC: the description, then " " + file name and " " + operation when
// present.
std::string ERRDESC(const xb::Error& e);
// ERRDOS: ";" + the Polish text of the operating-system code + " (DOS n)";
// code 0 (none) gives "; (DOS 0)", its text being empty.
std::string ERRDOS(const xb::Error& e);

// The error object as a value (class "ERROR"), and back: nullopt for a
// value that is not one.
xb::Value error_value(xb::Error e);
std::optional<xb::Error> error_of(const xb::Value& v);

void register_error_texts();

}  // namespace frame
