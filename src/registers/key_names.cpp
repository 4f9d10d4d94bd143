/*
 * Turns key codes into display names through three tables tried in turn: single named codes,
 * ranges of negative function-key codes, then the Ctrl-letter codes 1..26 and the Alt-letter
 * table. FKEYDESC falls through to KEYMORECNV, so a code that no table knows comes back as the
 * empty string it started with.
 */
#include "registers/key_names.h"

#include <cmath>

namespace reg {
namespace {

// Alt+A .. Alt+Z, in letter order.
constexpr int kAltLetters[26] = {286, 304, 302, 288, 274, 289, 290, 291, 279, 292, 293, 294, 306,
                                 305, 280, 281, 272, 275, 287, 276, 278, 303, 273, 301, 277, 300};

struct Named {
  int code;
  const char* name;
};
constexpr Named kNamed[] = {
    {28, "F1"},          {32, "[Spacja]"},   {281, "ALT+P"},     {305, "ALT+N"},
    {274, "ALT+E"},      {401, "Ctrl+\x19"}, {397, "Ctrl+\x18"}, {30, "Ctrl+PgDn"},
    {31, "Ctrl+PgUp"},   {23, "Ctrl+End"},   {29, "Ctrl+Home"},
};

// A range of function-key codes: codes from `first` down to `last` are the
// prefix followed by `number` + their distance from `first`.
struct FnRange {
  int first, last;
  const char* prefix;
  int number;
};
constexpr FnRange kFunctionKeys[] = {
    {-1, -9, "F", 2},          {-40, -41, "F1", 1},        {-10, -19, "Shift+F", 1}, {-42, -43, "Shift+F1", 1},
    {-20, -29, "Ctrl+F", 1},   {-44, -45, "Ctrl+F1", 1},   {-30, -39, "Alt+F", 1},   {-46, -47, "Alt+F1", 1},
};

}  // namespace

bool KEYMORECNV(int key, std::string& name) {
  if (key >= 1 && key <= 26) {
    name = std::string("CTRL+") + char('A' + key - 1);
    return true;
  }
  // Scans all 26 entries without stopping, so `name` ends up as the last entry that matches.
  for (int i = 0; i < 26; ++i)
    if (kAltLetters[i] == key) name = std::string("ALT+") + char('A' + i);
  // Answers true even when no table matched and `name` was left as it was.
  return true;
}

std::string FKEYDESC(int key) {
  if (key == 0) return {};
  for (const Named& n : kNamed)
    if (n.code == key) return n.name;
  for (const FnRange& r : kFunctionKeys)
    if (key <= r.first && key >= r.last) return r.prefix + std::to_string(r.number + (r.first - key));
  std::string name;
  KEYMORECNV(key, name);
  return name;
}

std::string FKEYDESC(const xb::Value& key) {
  // A fractional number gives "" instead of being cut down to a code.
  if (!key.is_num() || key.num() != std::floor(key.num())) return {};
  return FKEYDESC(int(key.num()));
}

}  // namespace reg
