/*
 * Lets the user pick a foreground/background pair from a 16 by 16 grid (MYCOLOR) and edit the
 * eight colour slots, either from a menu (KOLOR) or one entry directly (RUNCOLORS). Each edit goes
 * straight into the shared color_slots(), and build_color_variables() runs after each one so the
 * new colour takes effect at once. A copy of the slots taken at the start lets confirm_save
 * restore them when writing the file fails. Colour codes are matched by position, so index i in
 * kFg, kBg and kNames describes the same colour.
 */
#include "ui/color_dialog.h"

#include <algorithm>
#include <array>

#include "console/console.h"
#include "console/screen_keeper.h"
#include "ui/alert.h"
#include "ui/colors.h"
#include "ui/internal/args.h"
#include "ui/screen.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace ui {
namespace {

using internal::call_if_defined;
using internal::console;
using xb::Value;

// Foreground codes by index 0 to 15; the grid row is the foreground index.
constexpr const char* kFg[16] = {"N", "N+", "B", "B+", "G", "G+", "BG", "BG+",
                                 "R", "R+", "RB", "RB+", "GR", "GR+", "W", "W+"};
// Background codes in the same order, with * marking the bright backgrounds; the grid column is
// the background index.
constexpr const char* kBg[16] = {"N", "N*", "B", "B*", "G", "G*", "BG", "BG*",
                                 "R", "R*", "RB", "RB*", "GR", "GR*", "W", "W*"};
// Display names by index, shown for the cursor cell as foreground/background.
constexpr const char* kNames[16] = {
    "czarny", "szary", "niebieski", "jasno-niebieski", "zielony", "jasno-zielony", "morski", "jasno-morski",
    "czerwony", "jasno-czerwony", "fioletowy", "jasno-fioletowy", "brązowy", "żółty", "biały", "jasno-biały"};

// Dialog list order of the slots, with labels and help keys.
struct Entry {
  // 1-based index into color_slots().
  int slot;
  const char* label;
  const char* help;
};
// The dialog order differs from slot order: slots 7 and 8 come before 5 and 6.
constexpr Entry kEntries[8] = {
    {1, "Tekst normalny", "__C_NORMAL"},      {2, "Tekst podświetlony", "__C_ENHANC"},
    {3, "Aktualne pole danych", "__C_GETACT"}, {4, "Pozostałe pola danych", "__C_GETPAS"},
    {7, "Aktywne menu", "__C_MENUAC"},        {8, "Nieaktywne menu", "__C_MENUPA"},
    {5, "Tekst komunikatów", "__C_COMENT"},   {6, "Tekst podpowiedzi", "__C_HELP"},
};

// Trims and uppercases the code before comparing, so " b+ " matches "B+" at index 3 of kFg;
// answers -1 when nothing matches.
int index_of(const char* const list[16], std::string_view code) {
  std::string up = xb::pl_upper(xb::alltrim(code));
  for (int i = 0; i < 16; ++i)
    if (up == list[i]) return i;
  return -1;
}

// Builds the attribute by parsing the "fg/bg" text, e.g. indexes 14 and 1 give "W/N*".
con::Attr attr_of(int fg, int bg) { return *con::parse_color_pair(std::string(kFg[fg]) + "/" + kBg[bg]); }

// Asks whether to keep a changed scheme: true when the dialog may end.
bool confirm_save(const ColorSlots& copy) {
  int answer = alert(xb::pl("Zapisać zmienioną definicję kolorów ?"), {"Tak", "Nie"});
  // An answer of 0 keeps the dialog open. An answer of 1 saves, and a failed save is reported and
  // the slots are restored from copy. Any other answer ends without saving and leaves the edited
  // slots in memory.
  if (answer == 0) return false;
  if (answer == 1 && !save_color_cfg(color_slots())) {
    alert(xb::pl("Błąd zapisu zbioru COLOR.CFG;;Definicje kolorów nie zostały zapisane !"));
    color_slots() = copy;
  }
  return true;
}

// Opens the picker at row 3, column 0 for entry k (0-based in kEntries), stores the result in the
// slot and rebuilds the variables. It answers whether the text changed, so Esc or choosing the
// same pair answers false.
bool edit_entry(int k) {
  const Entry& e = kEntries[k];
  std::string& slot = color_slots()[size_t(e.slot - 1)];
  std::string chosen = MYCOLOR(3, 0, slot, xb::pl(e.label));
  bool changed = chosen != slot;
  slot = chosen;
  build_color_variables();
  return changed;
}

}  // namespace

std::string MYCOLOR(int row, int col, std::string_view current, std::string_view title) {
  con::Console& c = console();
  // The grid takes 3 columns per background plus the frame and marker column, 16*3+4 = 52, and 21
  // rows: frame, marker row, 16 colour rows, separator, name line and bottom frame.
  int right = col + 3 * 16 + 4, bottom = row + 20;
  con::ScreenKeeper saved(c, row, col, bottom, right);
  int crow = c.row(), ccol = c.col();
  std::string frame_color = color_var("C_S").empty() ? "W/N" : color_var("C_S");
  std::string title_color = color_var("C_1").empty() ? "W+/N" : color_var("C_1");
  con::Attr frame_attr = con::ColorSpec::parse(frame_color).standard();
  {
    con::UpdateBatch batch(c);
    c.box(row, col, bottom, right, con::kFrameDouble + " ", frame_attr);
    std::string t = " " + xb::pl_upper(title) + " ";
    c.write_at(row, col + (right - col + 1 - int(t.size())) / 2, t, con::ColorSpec::parse(title_color).standard());
    c.write_at(row + 18, col + 1, std::string(size_t(right - col - 1), '\xC4'), frame_attr);  // ─
    for (int f = 0; f < 16; ++f)
      for (int b = 0; b < 16; ++b) c.write_at(row + 2 + f, col + 3 + 3 * b, " X ", attr_of(f, b));
  }
  call_if_defined("DISPHELPLINE", {Value("_COLORSELE")});
  size_t slash = current.find('/');
  int fg = index_of(kFg, current.substr(0, slash));
  int bg = slash == std::string_view::npos ? -1 : index_of(kBg, current.substr(slash + 1));
  // A current value that is not recognised starts the cursor on W over N (indexes 14 and 0).
  if (fg < 0 || bg < 0) fg = 14, bg = 0;
  int key = 0;
  while (true) {
    // Each pass draws the bracketed cursor cell, the row and column arrows and the colour name,
    // then waits for a key. Before acting on the key it redraws the plain cell and clears the
    // arrows, so only one cell is marked at a time.
    int r = row + 2 + fg, x = col + 3 + 3 * bg;
    con::Attr cell = attr_of(fg, bg), bracket = con::make_attr(con::kBrightWhite, con::attr_bg(cell));
    c.write_at(r, x, "[", bracket);
    c.write_at(r, x + 1, "\xFE", cell);  // ■
    c.write_at(r, x + 2, "]", bracket);
    c.write_at(r, col + 1, "\x10", frame_attr);
    c.write_at(row + 1, x + 1, "\x1F", frame_attr);
    std::string name = xb::pl(kNames[fg]) + "/" + xb::pl(kNames[bg]);
    c.write_at(row + 19, col + 1, xb::padc(name, right - col - 1), cell);
    key = c.inkey(0.0);
    c.write_at(r, x, " X ", cell);
    c.write_at(r, col + 1, " ", frame_attr);
    c.write_at(row + 1, x + 1, " ", frame_attr);
    if (key == con::K_ENTER || key == con::K_ESC) break;
    if (key == con::K_F1) call_if_defined("DISPHELPTEXT", {Value("_COLORSELE")});
    // Moves stop at the grid edges; other keys only redraw.
    if (key == con::K_UP && fg > 0) --fg;
    if (key == con::K_DOWN && fg < 15) ++fg;
    if (key == con::K_LEFT && bg > 0) --bg;
    if (key == con::K_RIGHT && bg < 15) ++bg;
  }
  // The cursor position saved on entry is restored before answering.
  c.set_pos(crow, ccol);
  if (key == con::K_ENTER) return std::string(kFg[fg]) + "/" + kBg[bg];
  return std::string(current);
}

void KOLOR() {
  // This copy is what confirm_save restores when writing COLOR.CFG fails.
  ColorSlots copy = color_slots();
  RAMA(xb::pl("USTAWIANIE KOLORÓW"));
  UST_KOLORC();
  bool changed = false;
  int last = 1;
  while (true) {
    set_color_var("C_S");
    RAMA0(xb::pl("USTAWIANIE KOLORÓW"));
    std::vector<Value> args(13);
    args[0] = Value("Wybierz");
    Value labels = Value::array(), helps = Value::array();
    for (const Entry& e : kEntries) {
      labels.items().push_back(Value(xb::pl(e.label)));
      helps.items().push_back(Value(e.help));
    }
    args[1] = labels;
    // Position 4 carries the last chosen entry number and position 5 the help keys; the positions
    // not set stay NIL.
    args[4] = Value(last);
    args[5] = helps;
    int k = int(MYALERT(xb::Args(args.data(), args.size())).num_or(0));
    if (k > 0) {
      last = k;
      // edit_entry comes before || so it runs even when changed is already true.
      changed = edit_entry(k - 1) || changed;
      continue;
    }
    // Leaving the menu (k of 0 or less) ends at once when nothing changed; otherwise confirm_save
    // decides, and its answer of 0 loops back to the menu.
    if (!changed || confirm_save(copy)) break;
  }
  build_color_variables();
}

void RUNCOLORS(int entry) {
  // Entries outside 1 to 8 are ignored.
  if (entry < 1 || entry > 8) return;
  ColorSlots copy = color_slots();
  bool changed = false;
  while (true) {
    // Unlike KOLOR, an answer that keeps the dialog open reopens the picker on the same entry.
    changed = edit_entry(entry - 1) || changed;
    if (!changed || confirm_save(copy)) break;
  }
  build_color_variables();
}

void register_color_dialog() {
  using xb::Args;
  namespace r = xb::routines;
  r::define("MYCOLOR", [](Args a) {
    return Value(MYCOLOR(internal::int_arg(a, 0), internal::int_arg(a, 1), internal::str_arg(a, 2),
                         internal::str_arg(a, 3)));
  });
  r::define("KOLOR", [](Args) { KOLOR(); return Value(); });
  r::define("RUNCOLORS", [](Args a) {
    const Value& v = xb::arg(a, 0);
    // A string argument goes through atoi, so "3" selects entry 3 and non-numeric text gives 0,
    // which RUNCOLORS ignores.
    RUNCOLORS(v.is_str() ? std::atoi(v.str().c_str()) : internal::int_arg(a, 0));
    return Value();
  });
}

}  // namespace ui
