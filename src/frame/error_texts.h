// Polish texts of the operating system's error codes (the DOS numbering the
// family's messages use).
#pragma once

#include <string>

#include "xbase/value.h"

namespace frame {

// ERRDOSDESC: the text of `code`; "" for 0 or a code that is not a number,
// "Nierozpoznany błąd." for a code without a text.
std::string ERRDOSDESC(const xb::Value& code);

void register_error_texts();

}  // namespace frame
