// Pick lists of the account entry window that are not dictionary entries:
// the analytic accounts of a synthetic in KSO (PBEZ_SLOW), the customers
// of the customer table KL (YPBEZ_SLOW), the dictionary identifiers of
// SLOWNIKI (ROBES, WYB_SLOW) and the dictionary definitions (ROBTS).
//
// PBEZ_SLOW and YPBEZ_SLOW list through the look-up list, reading only the
// records shown; the identifier lists read SLOWNIKI once in its order.
// Esc leaves the field as it was.
#pragma once

#include <string>
#include <vector>

namespace con {
class GetField;
}

namespace fk {

// PBEZ_SLOW: an analytic part (the characters after MEMSYNT) of an
// account of `synthetic` in KSO into the field; false on Esc or when KSO
// has none.
bool PBEZ_SLOW(con::GetField& g, std::string_view synthetic);
// YPBEZ_SLOW: a customer of KL; the field receives its account number
// NUMER_K and R_NAZWA its name; answers the field's text without "-" (""
// when KL is not open).
std::string YPBEZ_SLOW(con::GetField& g);

// ROBES: "NOWY SŁOWN" and the distinct identifiers of SLOWNIKI (the first
// spelling of each, compared upper-cased).
std::vector<std::string> ROBES();
// WYB_SLOW: an identifier of `es` picked in a list from row `top`; "" on Esc.
std::string WYB_SLOW(const std::vector<std::string>& es, int top);

// One row of ROBTS: NAZWAS, IDENT, SLOWNIK.
struct DefinitionRow {
  std::string name, ident, code;
  bool operator==(const DefinitionRow&) const = default;
};
// ROBTS: one row per definition in SLOWDEF order, then the new-definition
// row when `with_new`.
std::vector<DefinitionRow> ROBTS(bool with_new);

void register_dictionary_lists();

}  // namespace fk
