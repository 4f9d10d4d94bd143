// The margins of a page printer's record against the printable area of
// its device: the warning, the check with its three answers and the
// margins the margin assistant suggests.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "reports/printer_setup.h"
#include "ui/alert.h"
#include "xbase/cp852.h"

namespace rpt {

using xb::Value;

// Turns side letters into a Polish warning sentence; letters other than L, R, T and B are skipped,
// and with none left the answer is empty. One side takes the singular verb; more are joined with
// commas and take the plural, so "LT" gives "Marginesy lewy, górny mogą leżeć poza obszarem
// drukowania."
std::string margin_warning(const std::string& sides) {
  std::vector<std::string> names;
  for (char c : sides) {
    switch (c) {
      case 'L': names.push_back("lewy"); break;
      case 'R': names.push_back("prawy"); break;
      case 'T': names.push_back(xb::pl("górny")); break;
      case 'B': names.push_back("dolny"); break;
      default: break;
    }
  }
  if (names.empty()) return {};
  std::string text;
  if (names.size() == 1) {
    text = "Margines " + names[0] + xb::pl(" może");
  } else {
    text = "Marginesy ";
    for (size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
    text += xb::pl(" mogą");
  }
  return text + xb::pl(" leżeć poza obszarem drukowania.");
}

// Answers the letters of the asked sides whose record margin (items 23-26, a missing number
// counting as 0) is below the device's least margin rounded up. The answer is always in L, R, T, B
// order, whatever order `sides` has. A least margin of 4.2 mm needs 5, so a record margin of 4 is
// outside; the 1e-9 terms keep 5.0000000001 from rounding up to 6.
std::string sides_outside(const Value& record, const PrinterObject::Geometry& g, const std::string& sides) {
  const char letters[4] = {'L', 'R', 'T', 'B'};
  std::string out;
  for (size_t i = 0; i < 4; ++i) {
    if (sides.find(letters[i]) == std::string::npos) continue;
    const double mm = record.items()[22 + i].num_or(0);
    // Whole millimetres against the device's least margin, which is
    // rounded the same way as the margins the record takes from a device.
    if (mm + 1e-9 < std::ceil(g.least_mm[i] - 1e-9)) out += letters[i];
  }
  return out;
}

// Answers false only when the user picks the first button, Powrót; the checked sides then go back
// to their values in `before`. No device geometry, `warn` false or no side outside all answer true
// without asking.
bool check_margins(Value& record, PrinterObject& setup, const std::string& sides, bool warn, const Value& before) {
  std::optional<PrinterObject::Geometry> g = setup.geometry();
  if (!g) return true;
  const std::string outside = sides_outside(record, *g, sides);
  if (!warn || outside.empty()) return true;
  switch (ui::alert(margin_warning(outside), {xb::pl("Powrót"), xb::pl("Domyślny"), xb::pl("Zatwierdź")}, 3)) {
    case 1:
      for (size_t i = 0; i < 4; ++i)
        if (sides.find("LRTB"[i]) != std::string::npos) record.items()[22 + i] = before.items()[22 + i];
      return false;
    case 2:
      // Domyślny rewrites all four sides, not only the checked ones: the record gets the
      // rounded-up whole millimetres and the device gets the unrounded least margins.
      for (size_t i = 0; i < 4; ++i) record.items()[22 + i] = Value(int(std::ceil(g->least_mm[i] - 1e-9)));
      setup.set_margins_mm(g->least_mm);
      return true;
    default:
      return true;
  }
}

// Any zero or negative cell size or resolution gives zero margins, so nothing below divides by
// zero.
std::vector<int> suggested_margins(const PrinterObject::Geometry& g, const MarginsSeen& s) {
  if (g.char_width <= 0 || g.line_height <= 0 || g.ppi_x <= 0 || g.ppi_y <= 0) return {0, 0, 0, 0};
  // Cells to millimetres, rounded up and never negative: 2 cells of 30 pixels at 300 ppi give
  // 2*30/300*25.4 = 5.08, so 6 mm.
  auto mm = [](double cells, double cell, double ppi) {
    return std::max(0, int(std::ceil(cells * cell / ppi * 25.4 - 1e-9)));
  };
  // Whole character cells across the printable area, by integer division.
  const int columns = (g.print_width + 1) / g.char_width;
  const int lines = (g.print_height + 1) / g.line_height;
  // The seen rows and columns count from 1, so the cells before left_col are left_col - 1, and the
  // unused cells after right_col are columns - right_col.
  return {mm(s.left_col - 1, g.char_width, g.ppi_x), mm(columns - s.right_col, g.char_width, g.ppi_x),
          mm(s.top_row - 1, g.line_height, g.ppi_y), mm(lines - s.bottom_row, g.line_height, g.ppi_y)};
}

}  // namespace rpt
