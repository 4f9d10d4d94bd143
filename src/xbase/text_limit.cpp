#include "xbase/text_limit.h"

#include "xbase/cp852.h"
#include "xbase/error.h"

namespace xb {

// Builds and raises the "String overflow" error for an operation. It answers the handler's
// substitute as text, or "" when the substitute is not a text.
std::string text_overflow(const char* operation, double length, int sub_code) {
  Error e;
  e.gen_code = kGenStrOverflow;
  e.sub_code = sub_code;
  e.operation = operation;
  e.description = pl("Tekst dłuższy niż ") + std::to_string(kMaxText) + pl(" znaków");
  e.args = {Value::num(length, 0, 0)};
  e.can_substitute = true;
  return raise_or_break(std::move(e)).str_or();
}

}  // namespace xb
