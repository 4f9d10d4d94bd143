// Registers every routine of the business layer in the routine registry
// under its name (U_FROMJSON, U_TOJSON, U_ESCPJSONSTR, U_JSONPRETTIFY,
// U_JSONMINIFY, U_READJSONFILE ...).  Safe to call more than once.
#pragma once

namespace biz {

void register_business();

}  // namespace biz
