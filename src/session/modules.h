// The fixed list of the family's modules: {name, module number} in the
// order the family lists them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "xbase/value.h"

namespace session {

struct Module {
  std::string name;  // CP852
  int number;
};
const std::vector<Module>& SYSLIST();
// The module's name, "" when unknown; the current module (USER_SYSTEM) for
// an argument that is not a number.
std::string SYSNAME(const xb::Value& module = {});
// The module number picked in a list titled "Wybierz system" ("Wszystkie"
// = 0 first when `with_all`), `preselect` highlighted; -1 on Esc.
int SYSCHOOSE(int preselect, bool with_all);

void register_modules();

}  // namespace session
