/*
 * Keeps the eight colour slots in process-wide storage, loads and saves them as one
 * comma-separated line of COLOR.CFG, and turns them into colour strings held in public memory
 * variables such as C_S. UST_KOLORC, or at least build_color_variables, must run before color_var
 * and set_color_var find anything. Each setter routine registered at the end switches the console
 * to one of those variables. Slots are numbered from 1 in kRecipes and from 0 in the code that
 * indexes them.
 */
#include "ui/colors.h"

#include "console/console.h"
#include "platform/files.h"
#include "ui/internal/args.h"
#include "xbase/collate.h"
#include "xbase/memvar.h"
#include "xbase/strfun.h"

namespace ui {
namespace {

const char* const kFile = "COLOR.CFG";

// Each variable's text is built from three slots as: standard, enhanced, N/N, N/N, unselected.
struct VarRecipe {
  const char* name;
  int standard, enhanced, unselected;  // slots, 1-based
};
constexpr VarRecipe kRecipes[] = {
    {"C_S", 1, 3, 4}, {"C_1", 2, 3, 4}, {"C_I", 4, 1, 1}, {"C_I1", 3, 1, 1},
    {"C_R", 8, 3, 4}, {"C_R1", 7, 3, 4}, {"C_K", 5, 3, 4}, {"C_H", 6, 3, 4},
};

// Splits on commas and trims each part; a single trailing empty field is dropped, so the saved
// form "a, b, " yields two fields.
std::vector<std::string> split_fields(std::string_view line) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t comma = line.find(',', start);
    std::string_view part = line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    out.emplace_back(xb::alltrim(part));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

}  // namespace

const ColorSlots& default_color_slots() {
  static const ColorSlots kDefaults = {"N+/W*", "B+/W*", "W+/N", "N/BG*", "B+/W", "B/GR*", "N/W", "B+/W"};
  return kDefaults;
}

ColorSlots& color_slots() {
  static ColorSlots slots = default_color_slots();
  return slots;
}

ColorSlots parse_color_cfg(std::string_view text) {
  ColorSlots slots = default_color_slots();
  std::vector<std::string> chosen;
  size_t start = 0;
  // Using <= lets an empty text be checked once. The last line with exactly eight fields wins;
  // lines with any other count are ignored, and with none the defaults stand.
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Anything from the \x1A end-of-file mark onward is cut from the line.
    if (size_t eof = line.find('\x1A'); eof != std::string_view::npos) line = line.substr(0, eof);
    std::vector<std::string> fields = split_fields(line);
    if (fields.size() == 8) chosen = std::move(fields);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  for (size_t i = 0; i < chosen.size(); ++i)
    if (!chosen[i].empty()) slots[i] = chosen[i];
  // When slots 3 and 4 are both N/W in any case, slot 3 becomes W+/W, so the current field does
  // not look the same as the other fields.
  if (xb::pl_upper(slots[2]) == "N/W" && xb::pl_upper(slots[3]) == "N/W") slots[2] = "W+/W";
  return slots;
}

// Writes each slot followed by ", ", then CR LF and \x1A; parse_color_cfg reads this back by
// dropping the trailing empty field and the end mark.
std::string format_color_cfg(const ColorSlots& slots) {
  std::string out;
  for (const std::string& s : slots) out += s + ", ";
  out += "\r\n\x1A";
  return out;
}

void build_color_variables() {
  const ColorSlots& s = color_slots();
  for (const VarRecipe& r : kRecipes) {
    // For C_S (slots 1, 3, 4) the defaults give "N+/W*, W+/N, N/N, N/N, N/BG*".
    std::string text = s[size_t(r.standard - 1)] + ", " + s[size_t(r.enhanced - 1)] + ", N/N, N/N, " +
                       s[size_t(r.unselected - 1)];
    xb::memvar::make_public(r.name);
    xb::memvar::assign(r.name, xb::Value(text));
  }
}

std::string color_var(std::string_view name) {
  const xb::Value* v = xb::memvar::find(name);
  // Answers an empty string when the variable is missing or is not a string.
  return v && v->is_str() ? v->str() : std::string();
}

void UST_KOLORC() {
  std::string text;
  // A file that cannot be read resets the slots to the defaults rather than keeping earlier edits.
  if (plat::read_file(kFile, text).is_ok()) color_slots() = parse_color_cfg(text);
  else color_slots() = default_color_slots();
  build_color_variables();
  if (con::has_active_console()) con::active_console().set_color(color_var("C_S"));
}

// Answers false when the atomic write fails.
bool save_color_cfg(const ColorSlots& slots) { return plat::write_file_atomic(kFile, format_color_cfg(slots)).is_ok(); }

std::string set_color_var(std::string_view name) {
  con::Console& c = internal::console();
  std::string text = color_var(name);
  // When the variable is empty or missing, the console colour is left as it is and answered;
  // otherwise set_color's result is answered.
  if (text.empty()) return c.color();
  return c.set_color(text);
}

// Slot 4 followed by slot 3, e.g. "N/BG*, W+/N" with the defaults.
std::string COLORGET() { return color_slots()[3] + ", " + color_slots()[2]; }

unsigned char color_attr(std::string_view var, int part) {
  // part is cast straight to ColorPart, so it must be a value ColorSpec::get accepts.
  con::ColorSpec spec = con::ColorSpec::parse(color_var(var));
  return spec.get(con::ColorPart(part));
}

void register_colors() {
  using xb::Args;
  using xb::Value;
  xb::routines::define("UST_KOLORC", [](Args) { UST_KOLORC(); return Value(); });
  xb::routines::define("COLORGET", [](Args) { return Value(COLORGET()); });
  struct Setter {
    const char* routine;
    const char* var;
  };
  // Each variable has two routine names, except C_I1, which has only COLGETACTIVE.
  static constexpr Setter kSetters[] = {
      {"KOLORS", "C_S"},   {"COLSTANDARD", "C_S"},     {"KOLOR1", "C_1"},      {"COLENHANCED", "C_1"},
      {"KOLORI", "C_I"},   {"COLGETINACTIVE", "C_I"},  {"COLGETACTIVE", "C_I1"}, {"KOLORR", "C_R"},
      {"COLMENUINACTIVE", "C_R"}, {"KOLORR1", "C_R1"}, {"COLMENUACTIVE", "C_R1"}, {"KOLORUW", "C_K"},
      {"COLCOMMENT", "C_K"}, {"KOLORPODP", "C_H"},     {"COLHELP", "C_H"},
  };
  for (const Setter& s : kSetters) {
    // The name is copied into a string captured by value, so each lambda carries its own variable
    // name.
    std::string var = s.var;
    xb::routines::define(s.routine, [var](Args) { return Value(set_color_var(var)); });
  }
}

}  // namespace ui
