/*
 * Holds the fixed module list and the name look-up and the choice built on it. SYSLIST builds its
 * vector once, converting each UTF-8 name with xb::pl, and hands back that same vector on every
 * call; SYSNAME and SYSCHOOSE only read it. The registered SYSCHOOSE routine turns its second
 * argument into a flag: nil, false, an empty text or zero mean no "Wszystkie" entry.
 */
#include "session/modules.h"

#include <cmath>

#include "session/users.h"
#include "ui/alert.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"

namespace session {

const std::vector<Module>& SYSLIST() {
  static const std::vector<Module> list = [] {
    std::vector<Module> v;
    const std::pair<const char*, int> utf8[] = {
        {"Sprzedaż", 1},      {"Zakup", 2},          {"Rozrachunki", 3},      {"Finanse", 4},
        {"Magazyny", 5},      {"Kadry", 6},          {"Płace", 7},            {"Cennik", 8},
        {"Kontrahenci", 11},  {"Produkcja", 13},     {"Środki trwałe", 14},   {"Księga podatkowa", 15},
        {"Archiwacja Rozr.", 16}, {"Księgi inwent.", 17}, {"Administrator", 9},
    };
    for (const auto& [name, number] : utf8) v.push_back({xb::pl(name), number});
    return v;
  }();
  return list;
}

std::string SYSNAME(const xb::Value& module) {
  // The number is truncated, so 5.9 finds module 5 (Magazyny); a number not in the list, for
  // example 10, gives "".
  int n = module.is_num() ? int(std::trunc(module.num())) : USER_SYSTEM();
  for (const Module& m : SYSLIST())
    if (m.number == n) return m.name;
  return {};
}

int SYSCHOOSE(int preselect, bool with_all) {
  std::vector<std::string> labels;
  std::vector<int> numbers;
  if (with_all) labels.push_back("Wszystkie"), numbers.push_back(0);
  for (const Module& m : SYSLIST()) labels.push_back(m.name), numbers.push_back(m.number);
  // Positions count from 1, and a preselect not in the list leaves the first entry highlighted.
  // For example, with_all and preselect 2 give numbers 0, 1, 2…, so start is 3.
  int start = 1;
  for (size_t i = 0; i < numbers.size(); ++i)
    if (numbers[i] == preselect) start = int(i) + 1;
  int chosen = ui::alert_choice("Wybierz system", labels, start);
  // chosen counts from 1; 0 (Esc) gives -1.
  return chosen > 0 ? numbers[size_t(chosen - 1)] : -1;
}

void register_modules() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  using xb::Value;
  r::define("SYSLIST", [](Args) {
    Value list = Value::array();
    for (const Module& m : SYSLIST()) list.items().push_back(Value::array({Value(m.name), Value(m.number)}));
    return list;
  });
  r::define("SYSNAME", [](Args a) { return Value(SYSNAME(arg(a, 0))); });
  r::define("SYSCHOOSE", [](Args a) {
    const Value& all = arg(a, 1);
    bool with_all = !(all.is_nil() || (all.is_bool() && !all.boolean()) || (all.is_str() && all.str().empty()) ||
                      (all.is_num() && all.num() == 0));
    return Value(SYSCHOOSE(int(arg(a, 0).num_or(0)), with_all));
  });
}

}  // namespace session
