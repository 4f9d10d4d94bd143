/*
 * Draws progress boxes and a one-line progress row on the shared console, and registers them as
 * routines. open_box blanks a 60-column box centred on the screen and frames it. centred writes a
 * line padded to the bar's width inside it, and draw_bar paints the two-coloured bar under such a
 * line. Each ODOMETER call holds a ColorKeeper for its whole body, so its drawing goes out in one
 * update batch and the console colour comes back at the end. The two spinners keep separate static
 * step counters.
 */
#include "ui/progress.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "console/console.h"
#include "ui/colors.h"
#include "ui/internal/args.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace ui {
namespace {

using internal::console;
using xb::Value;

constexpr int kBarWidth = 53;

// Each call advances the shared step and cycles through four glyphs, so ODOMETER0, 1 and 2 all
// continue one spinner sequence between calls.
std::string next_box_spinner() {
  static int step = 0;
  static const char* const kSteps[] = {"|", "/", "-", "\\"};
  return kSteps[step++ % 4];
}

struct Box {
  int top, left, bottom, right;
};

// Blanks a box of `rows` rows by 60 columns centred on the screen and draws
// the double frame inset by one row and two columns.
Box open_box(int rows) {
  con::Console& c = console();
  Box b;
  // The top is two rows above the middle and the left edge 30 columns left of it, both clamped at
  // 0. For example, max_row 24 and max_col 79 give top 10 and left 9.
  b.top = std::max(0, int(c.max_row() / 2.0 - 2));
  b.left = std::max(0, int(c.max_col() / 2.0 - 30));
  b.bottom = b.top + rows;
  b.right = b.left + 60;
  con::Attr k = color_attr("C_K");
  c.clear(b.top, b.left, b.bottom, b.right, k);
  c.box(b.top + 1, b.left + 2, b.bottom - 1, b.right - 2, con::kFrameDouble, k);
  return b;
}

// Text starts four columns inside the box, the same column as the bars, and is centred in 53
// columns so a shorter line blanks what the previous call left.
void centred(const Box& b, int row, std::string_view text) {
  console().write_at(row, b.left + 4, xb::padc(text, kBarWidth), color_attr("C_K"));
}

// old_ is built before batch_ and members are destroyed after the destructor body, so the colour
// is set back while the update batch is still open.
class ColorKeeper {
 public:
  ColorKeeper() : old_(console().color()), batch_(console()) {}
  ~ColorKeeper() { console().set_color(old_); }

 private:
  std::string old_;
  con::UpdateBatch batch_;
};

}  // namespace

void draw_bar(int row, int col, double total, double done) {
  con::Console& c = console();
  // The ratio is clamped to 0..1, and a total of 0 or below shows an empty bar. For example, total
  // 200 and done 50 give 0.25, the text "25%" written from index 25, and int(0.25 × 53) = 13
  // filled cells.
  double ratio = total > 0 ? std::min(1.0, std::max(0.0, done / total)) : 0;
  std::string cells(kBarWidth, '\xB0');  // ░
  std::string percent = std::to_string(long(std::lround(ratio * 100))) + "%";
  cells.replace(25, percent.size(), percent);
  int filled = int(ratio * kBarWidth);
  // When the C_I1 colour variable is empty, the filled part falls back to C_I.
  std::string active = color_var("C_I1").empty() ? "C_I" : "C_I1";
  c.write_at(row, col, cells.substr(0, size_t(filled)), color_attr(active));
  c.write_at(row, col + filled, cells.substr(size_t(filled)), color_attr("C_S"));
}

void ODOMETER0(std::string_view text) {
  ColorKeeper keep;
  Box b = open_box(4);
  centred(b, b.top + 2, std::string(text) + " " + next_box_spinner());
}

void ODOMETER1(std::string_view title, std::string_view text, double total, double done, bool spin) {
  ColorKeeper keep;
  Box b = open_box(7);
  centred(b, b.top + 2, spin ? std::string(title) + " " + next_box_spinner() : std::string(title));
  centred(b, b.top + 4, text);
  draw_bar(b.top + 5, b.left + 4, total, done);
}

void ODOMETER2(std::string_view title, std::string_view text, double total, double done, std::string_view text2,
               double total2, double done2, bool spin) {
  ColorKeeper keep;
  Box b = open_box(9);
  centred(b, b.top + 2, spin ? std::string(title) + " " + next_box_spinner() : std::string(title));
  centred(b, b.top + 4, text);
  draw_bar(b.top + 5, b.left + 4, total, done);
  centred(b, b.top + 6, text2);
  draw_bar(b.top + 7, b.left + 4, total2, done2);
}

void ODOMETERYY(int row, double total, double done, std::string_view label) {
  ColorKeeper keep;
  con::Console& c = console();
  // The width puts the bar at the same column as a box's bar (box left + 4). For example, max_col
  // 79 gives 9 + 4 = 13, and the label is padded to those 13 columns.
  int width = int(c.max_col() / 2.0 - 30) + 4;
  std::string l = label.empty() ? std::string("Przetwarzanie") : std::string(label);
  c.write_at(row, 0, xb::padr(l, width), color_attr("C_K"));
  draw_bar(row, width, total, done);
}

void SMIGLO(int row, int col) {
  static int step = 0;
  // This spinner has its own glyph order and its own counter, independent of the boxes' spinner.
  static const char* const kSteps[] = {"\\", "|", "/", "\xC4"};  // ─
  console().write_at(row, col, kSteps[step++ % 4], color_attr("C_K"));
}

void register_progress() {
  using internal::int_arg;
  using internal::str_arg;
  using xb::Args;
  namespace r = xb::routines;
  // The spin flag is on for any argument except NIL, "" or .F., so a number or any non-empty text
  // also turns it on.
  auto spin = [](Args a, size_t i) {
    const Value& v = xb::arg(a, i);
    return !(v.is_nil() || (v.is_str() && v.str().empty()) || (v.is_bool() && !v.boolean()));
  };
  r::define("ODOMETER0", [](Args a) { ODOMETER0(str_arg(a, 0)); return Value(); });
  r::define("ODOMETER1", [spin](Args a) {
    ODOMETER1(str_arg(a, 0), str_arg(a, 1), xb::num_arg(a, 2), xb::num_arg(a, 3), spin(a, 4));
    return Value();
  });
  r::define("ODOMETER2", [spin](Args a) {
    ODOMETER2(str_arg(a, 0), str_arg(a, 1), xb::num_arg(a, 2), xb::num_arg(a, 3), str_arg(a, 4), xb::num_arg(a, 5), xb::num_arg(a, 6), spin(a, 7));
    return Value();
  });
  r::define("ODOMETERYY", [](Args a) {
    ODOMETERYY(int_arg(a, 0), xb::num_arg(a, 1), xb::num_arg(a, 2), str_arg(a, 3));
    return Value();
  });
  r::define("SMIGLO", [](Args a) { SMIGLO(int_arg(a, 0), int_arg(a, 1)); return Value(); });
}

}  // namespace ui
