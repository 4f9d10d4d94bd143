/*
 * Keeps the six identity texts of the running module in one process-wide array indexed by
 * Identity, and exposes them, the library's fixed texts, an information box and two menu-placement
 * rules as named routines. Each identity routine passes its first argument to identity(), which
 * stores it only when it is text and always answers what is held, so one routine both sets and
 * gets. The menu routines read row and column from their first two arguments, compute, and write
 * the results back into those same argument slots.
 */
#include "frame/module_identity.h"

#include <algorithm>
#include <array>

#include "console/console.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace frame {
namespace {

using xb::Args;
using xb::arg;
using xb::Value;

// A function-local static exists by the first call whatever the order of static initialisation; it
// is indexed by the Identity value, so its size of 6 has to match the enum's count.
std::array<std::string, 6>& texts() {
  static std::array<std::string, 6> held;
  return held;
}

}  // namespace

std::string identity(Identity which, const Value& value) {
  std::string& held = texts()[size_t(which)];
  if (value.is_str()) held = value.str();
  return held;
}

void identity_reset() { texts() = {}; }

void GCFGINFO() {
  xb::RoutineFrame routine("GCFGINFO");
  // Each of the three parts is padded to 50 characters and the parts are joined with ';'.
  std::string text = xb::padr(xb::pl("Moduł: ") + identity(Identity::kTitle), 50) + ";" +
                     xb::padr(xb::pl("   Wersja modułu:    ") + identity(Identity::kVersion) + " " +
                                  identity(Identity::kBuilt), 50) +
                     ";" + xb::padr(std::string("Wersja bibliotek: ") + kLibraryVersion + " " + kLibraryBuilt, 50);
  xb::routines::alert(text);
}

void MENUDATA(int& row, int& col, int level) {
  if (level == -1) {
    row = 3;
    col = 2;
    return;
  }
  row += 1 + level;
  col += 10;
}

void CHECKMENUPOS(int& row, int& col, const Value& items, int rows, int cols) {
  if (!items.is_array()) return;
  int count = 0, longest = 0;
  for (const Value& v : items.items())
    if (v.is_str() && !v.str().empty()) ++count, longest = std::max(longest, int(v.str().size()));
  // Example: on a 25-row screen with 4 non-empty items the row is capped at 25 - 4 - 3 = 18; the
  // column is capped the same way by the longest item's length.
  row = std::min(row, rows - count - 3);
  col = std::min(col, cols - longest - 3);
}

void register_module_identity() {
  namespace r = xb::routines;
  static constexpr std::pair<const char*, Identity> kRoutines[] = {
      {"GCFGNS", Identity::kSymbol},     {"GCFGNSS", Identity::kName},         {"GCFGNSSS", Identity::kTitle},
      {"GCFGNSSSS", Identity::kSubtitle}, {"GCFGINTERNAL", Identity::kVersion}, {"GCFGDATETIME", Identity::kBuilt},
  };
  for (const auto& [name, which] : kRoutines)
    r::define(name, [which = which](Args a) { return Value(identity(which, arg(a, 0))); });
  r::define("GCFGLIBINTERNAL", [](Args) { return Value(kLibraryVersion); });
  r::define("GCFGLIBDATETIME", [](Args) { return Value(kLibraryBuilt); });
  r::define("GCFGINFO", [](Args) {
    GCFGINFO();
    return Value();
  });
  r::define("MENUDATA", [](Args a) {
    if (a.size() < 2) return Value();
    int row = int(a[0].num_or(0)), col = int(a[1].num_or(0));
    // A missing or non-numeric third argument is passed as level -1, the top-menu position.
    MENUDATA(row, col, arg(a, 2).is_num() ? int(arg(a, 2).num()) : -1);
    a[0] = Value(row);
    a[1] = Value(col);
    return Value();
  });
  r::define("CHECKMENUPOS", [](Args a) {
    if (a.size() < 3 || !a[2].is_array()) return Value();
    bool screen = con::has_active_console();
    int row = int(a[0].num_or(0)), col = int(a[1].num_or(0));
    CHECKMENUPOS(row, col, a[2], screen ? con::active_console().screen_rows() : 25,
                 screen ? con::active_console().screen_cols() : 80);
    a[0] = Value(row);
    a[1] = Value(col);
    return Value();
  });
}

}  // namespace frame
