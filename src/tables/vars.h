// Reading the global variables the catalogue and the open routine consult
// (folder variables, time-outs, file-name variables).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tables {

// The text held by the visible variable `name`; empty when it is not
// defined or does not hold text.
std::optional<std::string> var_text(std::string_view name);
// The number held by the visible variable `name`, else `dflt`.
double var_number(std::string_view name, double dflt);

}  // namespace tables
