// The colour scheme: eight colour slots, the station file COLOR.CFG that
// overrides them, and the colour variables C_S ... C_H built from them.
//
// Slots (1-8): normal text, highlighted text, current field, other fields,
// messages, help, active menu, inactive menu.  The variables are public
// memory variables holding five-part colour strings ("std, enh, N/N, N/N,
// unselected"), so routines reached by name and expression texts read them
// like any other variable.  The slots are module state of the toolkit.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace ui {

using ColorSlots = std::array<std::string, 8>;

// The factory defaults of the eight slots.
const ColorSlots& default_color_slots();
// The slots in force.
ColorSlots& color_slots();

// Parses the text of COLOR.CFG over the defaults: the last line of exactly
// eight comma-separated fields wins; its non-empty fields replace defaults.
ColorSlots parse_color_cfg(std::string_view text);
// The file text of a scheme (one line, each code followed by ", ", CR LF,
// end-of-file byte).
std::string format_color_cfg(const ColorSlots& slots);

// Builds C_S, C_1, C_I, C_I1, C_R, C_R1, C_K, C_H from the slots.
void build_color_variables();
// The value of a colour variable ("" when it does not exist).
std::string color_var(std::string_view name);

// UST_KOLORC: reads COLOR.CFG of the current folder (defaults when it is
// missing or unreadable), builds the variables and sets C_S.
void UST_KOLORC();
// Writes COLOR.CFG atomically; false on failure.
[[nodiscard]] bool save_color_cfg(const ColorSlots& slots);

// Sets the console colour to a variable's value; answers the previous one.
std::string set_color_var(std::string_view name);
// COLORGET: slot 4 + ", " + slot 3.
std::string COLORGET();

// The attribute of a variable's standard (part 0) or enhanced (part 1)
// colour, for drawing without changing the console colour.
unsigned char color_attr(std::string_view var, int part = 0);

void register_colors();

}  // namespace ui
