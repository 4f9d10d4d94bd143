/*
 * Shows messages on the console's bottom row and in a framed box, beeps, and pauses, taking its
 * settings from global variables through num_var. KOMENT is the base writer: CZEKAJ calls it with
 * a wait, UWAGA calls it and then beeps and pauses or asks for a T/N letter, and KOMUWAGA draws a
 * word-wrapped box between two rules, saving the screen under it. register_status_line makes each
 * routine callable by name, reading arguments by position with defaults.
 */
#include "ui/status_line.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "console/console.h"
#include "console/screen_keeper.h"
#include "ui/colors.h"
#include "ui/internal/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/strfun.h"

namespace ui {
namespace {

using internal::console;
using xb::Value;

// Answers dflt when the variable is missing or holds a non-number, so PRNBELL holding text still
// gives one beep.
double num_var(std::string_view name, double dflt) {
  const Value* v = xb::memvar::find(name);
  return v && v->is_num() ? v->num() : dflt;
}

// Word wrap at `width` columns; ";" is not a line break here.
std::vector<std::string> wrap(std::string_view text, int width) {
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  while (i < text.size()) {
    size_t sp = text.find(' ', i);
    std::string word(text.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i));
    i = sp == std::string_view::npos ? text.size() : sp + 1;
    // A word longer than the width is cut into width-sized pieces, each on its own line, after
    // flushing the partial line; with width 4, "ab cdefghij" gives "ab", "cdef", "ghij".
    while (int(word.size()) > width) {
      if (!line.empty()) lines.push_back(line), line.clear();
      lines.push_back(word.substr(0, size_t(width)));
      word.erase(0, size_t(width));
    }
    if (line.empty()) line = word;
    else if (int(line.size() + 1 + word.size()) <= width) line += " " + word;
    else lines.push_back(line), line = word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

double pause_seconds() { return num_var("PRNPRZER", 0); }

void BELL() {
  int n = int(num_var("PRNBELL", 1));
  // n of 0 or less plays no tone; each tone lasts 2/18.2 s, about 0.11 s.
  for (int i = 0; i < n; ++i) console().tone(100, 2 / 18.2);
}

int NCENTER(size_t length) {
  const long columns = console().max_col() + 1;
  // The length is capped at 65535 and the result floored at 0; on 80 columns a 20-character text
  // gives (80-20)/2 = 30, and a 100-character text gives 0.
  return int(std::max(0L, (columns - long(std::min<size_t>(length, 65535))) / 2));
}

void KOMENT(std::string_view text, std::optional<double> wait, bool beep, int row, int col) {
  con::Console& c = console();
  con::Attr k = color_attr("C_K");
  if (row < 0) row = c.max_row();
  if (col < 0) col = NCENTER(text.size());
  // The whole row is blanked first so no earlier, longer message shows beside the new one.
  c.clear(row, 0, row, c.max_col());
  c.say(row, col, text, k);
  if (beep) BELL();
  if (wait) {
    // Clearing the buffer means only a key pressed after the message ends the wait; the cursor
    // shows while waiting and is hidden again afterwards.
    c.clear_keys();
    c.set_cursor(con::CursorShape::Normal);
    c.inkey(*wait);
    c.set_cursor(con::CursorShape::None);
    c.clear(row, 0, row, c.max_col(), k);
  }
}

void CZEKAJ(std::string_view text, bool beep) {
  std::string press = xb::pl("Naciśnij dowolny klawisz...");
  std::string t(xb::alltrim(text));
  // An empty or blank text shows the prompt alone; a wait of 0 lasts until a key.
  KOMENT(t.empty() ? press : t + " - " + press, 0.0, beep);
}

void UWAGA(std::string_view text, bool pause, std::string* answer) {
  con::Console& c = console();
  int last = c.max_row();
  con::ScreenKeeper bottom(c, last, 0, last, c.max_col());
  KOMENT(text);
  if (pause) {
    BELL();
    PRZERWA();
  } else {
    // The starting letter is the first character of the answer passed in, or "N" when there is
    // none.
    std::string letter = answer && !answer->empty() ? answer->substr(0, 1) : std::string("N");
    int col = c.col() + 1;
    while (true) {
      // Only an ASCII capital is echoed, just after the message where KOMENT left the cursor.
      if (!letter.empty() && letter[0] >= 'A' && letter[0] <= 'Z')
        c.write_at(last, col, letter, color_attr("C_I"));
      int key = c.inkey(0.0);
      if (key == con::K_ESC) { letter = "N"; break; }
      if (key == con::K_ENTER) {
        // Enter accepts only N or T; any other letter waits for a further key.
        if (letter == "N" || letter == "T") break;
        continue;
      }
      // A printable key is upper-cased into the letter, and N or T ends the prompt at once.
      if (key >= 32 && key <= 255) {
        letter = std::string(1, xb::pl_upper(char(key)));
        if (letter == "N" || letter == "T") break;
      }
    }
    if (answer) *answer = letter;
  }
}

void KOMUWAGA(int row, std::string_view text, double seconds) {
  con::Console& c = console();
  int last_row = c.max_row(), last_col = c.max_col();
  std::vector<std::string> lines = wrap(text, last_col);
  // At most last_row - 1 lines are kept, so the box and its two rules fit on the screen.
  if (int(lines.size()) > last_row - 1) lines.resize(size_t(std::max(0, last_row - 1)));
  int n = int(lines.size());
  // With 25 rows (last_row 24) and 3 lines: row = 12 - 1 = 11, bottom = min(14, 23) = 14, top =
  // 10; the text goes on rows 11 to 13 between rules on rows 10 and 14.
  if (row < 0) row = last_row / 2 - n / 2;
  int bottom = std::min(row + n, last_row - 1);
  int top = std::max(bottom - n - 1, 0);
  con::ScreenKeeper saved(c, top, 0, bottom, last_col);
  std::string old_color = c.color();
  {
    con::UpdateBatch batch(c);
    con::Attr k = color_attr("C_K");
    c.clear(top, 0, bottom, last_col, k);
    std::string rule(size_t(last_col + 1), '\xC4');  // ─
    c.write_at(top, 0, rule, k);
    c.write_at(bottom, 0, rule, k);
    for (int i = 0; i < n && top + 1 + i < bottom; ++i) {
      // Each line is centred, but never starts left of column 2.
      int col = std::max(2, (last_col - int(lines[size_t(i)].size())) / 2);
      c.write_at(top + 1 + i, col, lines[size_t(i)], k);
    }
  }
  set_color_var("C_S");
  c.clear_keys();
  BELL();
  con::CursorShape old = c.cursor_shape();
  // A wait of 0 lasts until a key, with the cursor visible; the old cursor shape and colour come
  // back afterwards.
  if (seconds == 0) c.set_cursor(con::CursorShape::Normal);
  c.inkey(seconds);
  c.set_cursor(old);
  c.set_color(old_color);
}

void PRZERWA() {
  con::Console& c = console();
  c.clear_keys();
  double s = pause_seconds();
  // Only a PRNPRZER above zero waits, storing the key code in ZN; otherwise ZN is left as it was.
  if (s > 0) xb::memvar::assign("ZN", Value(c.inkey(s)));
  int last = c.max_row();
  c.clear(last, 0, last, c.max_col());
  c.set_pos(last, 0);
}

void register_status_line() {
  using internal::int_arg;
  using internal::str_arg;
  using xb::Args;
  namespace r = xb::routines;
  r::define("KOMENT", [](Args a) {
    std::optional<double> wait;
    // Only a numeric second argument gives a wait; anything else leaves the message up without
    // waiting.
    if (xb::arg(a, 1).is_num()) wait = xb::arg(a, 1).num();
    KOMENT(str_arg(a, 0), wait, internal::bool_arg(a, 2, false), int_arg(a, 3, -1), int_arg(a, 4, -1));
    return Value();
  });
  // NCENTER(text, or its length): the column centring it on the screen.
  r::define("NCENTER", [](Args a) {
    const Value& v = xb::arg(a, 0);
    // A numeric argument is taken as the length, with negatives counted as 0.
    return Value(NCENTER(v.is_num() ? size_t(std::max(0.0, v.num())) : str_arg(a, 0).size()));
  });
  r::define("CZEKAJ", [](Args a) { CZEKAJ(str_arg(a, 0), internal::bool_arg(a, 1, false)); return Value(); });
  r::define("UWAGA", [](Args a) {
    std::string answer = str_arg(a, 2);
    bool pause = internal::bool_arg(a, 1, true);
    UWAGA(str_arg(a, 0), pause, &answer);
    // The letter is written back to the third argument only for the T/N prompt.
    if (!pause) internal::set_ref(a, 2, Value(answer));
    return Value();
  });
  r::define("KOMUWAGA", [](Args a) {
    // (row, text[, seconds]) or (text[, seconds])
    size_t t = xb::arg(a, 0).is_num() ? 1 : 0;
    // A leading number shifts the text and the seconds one place on; without it the box is
    // centred.
    int row = t ? int_arg(a, 0, -1) : -1;
    std::string text = str_arg(a, t, "U W A G A  !!!");
    // Without numeric seconds the pause is PRNPRZER, so 0, until a key, when that is unset.
    double seconds = xb::arg(a, t + 1).is_num() ? xb::arg(a, t + 1).num() : pause_seconds();
    KOMUWAGA(row, text, seconds);
    return Value();
  });
  r::define("BELL", [](Args) { BELL(); return Value(); });
  r::define("PRZERWA", [](Args) { PRZERWA(); return Value(); });
}

}  // namespace ui
