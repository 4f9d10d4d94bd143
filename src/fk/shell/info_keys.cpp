/*
 * Screen helpers for the FK shell. INST_BAJERY binds function keys 5, 6 and 7 with one modifier
 * flag set to DISP_LAY_W, DISP_LAY_S and DISP_LAY_C, which show the module's version notes with
 * memory figures, the routine call stack and the count of files that can be opened. Other routines
 * draw framed prompts, read a T/N answer, show bottom-of-screen notices, save or restore a screen
 * row as the console's byte string, and turn text into character codes and back. The info displays
 * keep a ScreenKeeper over the area they cover and group their writes in an UpdateBatch.
 * register_info_keys publishes each routine under its name.
 */
#include "fk/shell/info_keys.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <vector>

#include "console/console.h"
#include "console/screen_keeper.h"
#include "console/screen_keeper.h"
#include "platform/memory.h"
#include "ui/alert.h"
#include "ui/colors.h"
#include "ui/status_line.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Value;

con::Console& console() { return con::active_console(); }

// Null when no memory variable has that name; every caller checks before reading.
const Value* var(const char* name) { return xb::memvar::find(name); }

// A number too wide for its field becomes stars instead of overflowing: number(123456, 5) gives
// "*****", number(42, 5) gives "   42".
std::string number(long n, int width) {
  std::string s = std::to_string(n);
  if (int(s.size()) > width) return std::string(size_t(width), '*');
  return xb::padl(s, width);
}

// The whole row as saved bytes, the form CLEAR24 and LINIA24 exchange.
std::string row_bytes(int row) {
  con::Console& c = console();
  return c.save(row, 0, row, c.max_col()).bytes();
}

}  // namespace

// `kb` in a picture of `width` digits: kilobytes when they fit, else the
// first larger unit that does.
std::string memory_text(int64_t kb, int width) {
  const char* units[] = {" KB", " MB", " GB", " TB"};
  int64_t limit = 1;
  // limit is 10^width, the first value that no longer fits in the field.
  for (int i = 0; i < width; ++i) limit *= 10;
  size_t u = 0;
  while (kb >= limit && u + 1 < std::size(units)) kb = (kb + 512) / 1024, ++u;
  // The clamp only matters in terabytes, where a value still too wide shows as 99999 instead of
  // stars.
  return number(long(std::min(kb, limit - 1)), width) + units[u];
}

std::string memory_line(const std::optional<plat::MemoryFigures>& m) {
  if (!m) return xb::pl("Pamięć :  system nie podaje wielkości wolnej pamięci");
  return xb::pl("Pamięć :  Ogólnie ") + memory_text(m->available_kb, 5) + "   Najw. blok " +
         memory_text(m->largest_block_kb, 3) + "   DOS= nie dotyczy";
}

void INST_BAJERY() {
  con::KeyBindings& b = console().bindings();
  b.bind(con::function_key(5, false, false, true), xb::make_block([](xb::Args) { DISP_LAY_W(); return Value(); }));
  b.bind(con::function_key(6, false, false, true), xb::make_block([](xb::Args) { DISP_LAY_S(); return Value(); }));
  b.bind(con::function_key(7, false, false, true), xb::make_block([](xb::Args) { DISP_LAY_C(); return Value(); }));
}

void DISP_LAY_W() {
  xb::RoutineFrame routine("DISP_LAY_W");
  con::Console& c = console();
  // The keeper restores rows 2–9, columns 2–77 when the routine returns, after the key read below.
  const con::ScreenKeeper saved(c, 2, 2, 9, 77);
  con::Attr a = ui::color_attr("C_1");
  {
    con::UpdateBatch batch(c);
    c.box(2, 2, 9, 77, con::kFrameDouble + " ", a);
    if (const Value* v = var("WERSJA_TB"); v && v->is_str())
      c.write_at(3, 4, xb::pl("Szczegółowa wersja modułu : ") + v->str(), a);
    const char* remarks[] = {"UWAGI1_TB", "UWAGI2_TB", "UWAGI3_TB"};
    // Each remark row (4–6) is written only when its variable holds text.
    for (int i = 0; i < 3; ++i)
      if (const Value* v = var(remarks[i]); v && v->is_str()) c.write_at(4 + i, 4, v->str(), a);
    // Without a first remark the fallback goes on row 5, between the other two remark rows.
    if (const Value* v = var("UWAGI1_TB"); !v || !v->is_str())
      c.write_at(5, 4, "Brak specjalnych informacji.", a);
    c.write_at(8, 4, memory_line(plat::memory_figures()), a);
  }
  c.inkey(0.0);
}

void DISP_LAY_S() {
  xb::RoutineFrame routine("DISP_LAY_S");
  con::Console& c = console();
  const con::ScreenKeeper saved(c, 2, 5, 14, 27);
  con::Attr a = ui::color_attr("C_1");
  {
    con::UpdateBatch batch(c);
    c.box(2, 5, 14, 27, con::kFrameDouble + " ", a);
    // Entry 0 is skipped; rows 3–12 hold at most ten names, and the first empty name ends the
    // list. Each name is padded to 12 and followed by ":" and a zero in five columns.
    std::vector<std::string> stack = xb::call_stack();
    int row = 3;
    for (size_t i = 1; i < stack.size() && row < 13; ++i, ++row) {
      if (stack[i].empty()) break;
      c.write_at(row, 7, xb::padr(stack[i], 12) + ":" + number(0, 5), a);
    }
  }
  c.inkey(0.0);
}

void DISP_LAY_C() {
  xb::RoutineFrame routine("DISP_LAY_C");
  // Zero when no FILES routine exists or it answers no number; above 999 the count shows as "***".
  long files = long(xb::routines::exists(xb::rn::FILES) ? xb::routines::call(xb::rn::FILES).num_or(0) : 0);
  ui::alert(xb::pl("   W systemie można otworzyć ") + number(files, 3) + " zbiorow.",
            {xb::pl("     Naciśnij ENTER      ")});
}

void SWITCH5025() {
  con::Console& c = console();
  // Toggles the mode: over 25 rows goes to 25×80, otherwise to 50×80.
  if (c.screen_rows() > 25) c.set_mode(25, 80);
  else c.set_mode(50, 80);
}

void BOXC(int top, int left, int bottom, int right) {
  con::Console& c = console();
  // Clearing first leaves the framed area blank inside.
  c.clear(top, left, bottom, right);
  c.box(top, left, bottom, right, con::kFrameSingle);
}

void INFORM1(std::string_view text1, std::string_view text2) {
  con::Console& c = console();
  int last = c.max_row();
  // Only the last row is kept and restored; the box rows 5–8 are cleared afterwards instead.
  const con::ScreenKeeper bottom(c, last, 0, last, c.max_col());
  BOXC(5, 1, 8, 45);
  // The column is last row − 2 − half the text length, clamped at 0: on a 25-row screen (last row
  // 24), a 10-character text starts at column 17.
  c.write_at(6, std::max(0, last - 2 - int(text1.size()) / 2), text1);
  c.write_at(7, std::max(0, last - 2 - int(text2.size()) / 2), text2);
  ui::BELL();
  ui::PRZERWA();
  c.clear(5, 1, 8, 45);
}

void PROMPT(std::string_view text, int row, int col, int extra) {
  // The frame leaves one cell around the text plus `extra` columns: "Nazwa" at row 10, column 20
  // with extra 8 gives a box from 9,19 to 11,34.
  BOXC(row - 1, col - 1, row + 1, col + 1 + int(text.size()) + extra);
  console().write_at(row, col, text);
}

bool GET_TN() {
  con::Console& c = console();
  int row = c.row(), col = c.col();
  con::Attr a = ui::color_attr("C_I");
  // Starts at "T", so Enter alone answers yes.
  std::string shown = "T";
  bool yes = true;
  con::ModalLoop loop;
  loop.draw = [&] { c.write_at(row, col, shown, a); };
  loop.read = [&] {
    con::KeyEvent k;
    k.code = c.inkey(0.0);
    return k;
  };
  loop.on_key = [&](const con::KeyEvent& k) {
    if (k.code == con::K_ENTER) return con::Turn::End;
    // Control and extended key codes are ignored and the read goes on.
    if (k.code < 32 || k.code > 255) return con::Turn::Go;
    const char up = xb::pl_upper(char(k.code));
    shown = std::string(1, char(k.code));
    // Any printable key is echoed, but only T or N (either case) ends the read and sets the
    // answer; Enter after another key keeps the last T/N answer.
    if (up != 'T' && up != 'N') return con::Turn::Go;
    yes = up == 'T';
    c.write_at(row, col, shown, a);
    return con::Turn::End;
  };
  con::run_modal(c, loop);
  return yes;
}

// The 1-based position of the first non-digit, or length + 1 when all are digits: "12A4" gives 3,
// "" gives 1.
int WHERE_CHAR(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return int(i) + 1;
  return int(text.size()) + 1;
}

void TB_UWAGA(std::string_view text, double wait, int frame_kind) {
  con::Console& c = console();
  std::vector<std::string> lines;
  size_t start = 0;
  // `<=` lets a trailing empty part be looked at; empty parts are dropped, so "a;;b" gives two
  // lines.
  while (start <= text.size()) {
    size_t semi = text.find(';', start);
    std::string_view part = text.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
    if (!part.empty()) lines.emplace_back(part);
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  int width = frame_kind != 0 ? 78 : 80;
  int last = c.max_row(), n = int(lines.size());
  // Framed, the box takes one row above and below the lines: two lines on a 25-row screen give a
  // box from row 21 to 24 with text on 22 and 23. Unframed, the lines end on the last row.
  int top = frame_kind != 0 ? last - n - 1 : last - n + 1;
  // The clamp keeps the saved area on screen when there are more lines than rows.
  const con::ScreenKeeper saved(c, std::max(0, top), 0, last, c.max_col());
  {
    con::UpdateBatch batch(c);
    if (frame_kind != 0) c.box(top, 0, last, 79, con::kFrameSingle + " ", ui::color_attr("C_I"));
    int first = frame_kind != 0 ? top + 1 : top;
    int col = frame_kind != 0 ? 1 : 0;
    for (int i = 0; i < n; ++i)
      c.write_at(first + i, col, xb::padc(xb::left(lines[size_t(i)], width), width), ui::color_attr("C_1"));
  }
  ui::BELL();
  // A negative wait means the printer pause setting plus 0.1 seconds.
  c.inkey(wait >= 0 ? wait : ui::pause_seconds() + 0.1);
}

std::string CLEAR24(const Value& color, int row) {
  con::Console& c = console();
  int last = c.max_row();
  // The last row is saved even when another row is cleared.
  std::string saved = row_bytes(last);
  if (row < 0) row = last;
  if (color.is_str()) c.clear(row, 0, row, c.max_col(), con::ColorSpec::parse(color.str()).standard());
  else c.clear(row, 0, row, c.max_col());
  return saved;
}

std::string LINIA24(const Value& saved, int row) {
  con::Console& c = console();
  if (row < 0) row = c.max_row();
  std::string old = row_bytes(row);
  // Restores only text of the same byte length as the current row; otherwise the row stays as it
  // is. The old contents come back either way, so LINIA24 on its own answer swaps back.
  if (saved.is_str() && saved.str().size() == old.size())
    c.restore(con::SavedRect::from_bytes(row, 0, row, c.max_col(), saved.str()));
  return old;
}

Value KOD(std::string_view text) {
  Value out = Value::array();
  // Going through uint8_t keeps bytes above 127 positive: "AB" gives {65, 66}.
  for (char ch : text) out.items().push_back(Value(int(uint8_t(ch))));
  return out;
}

std::string DEKOD(const Value& codes) {
  std::string out;
  if (codes.is_array())
    for (const Value& v : codes.items())
      if (v.is_num() && v.num() >= 0 && v.num() <= 255) out += char(int(v.num()));
  return out;
}

void register_info_keys() {
  using xb::Args;
  using xb::arg;
  namespace r = xb::routines;
  r::define("INST_BAJERY", [](Args) { INST_BAJERY(); return Value(); });
  r::define("DISP_LAY_W", [](Args) { DISP_LAY_W(); return Value(); });
  r::define("DISP_LAY_S", [](Args) { DISP_LAY_S(); return Value(); });
  r::define("DISP_LAY_C", [](Args) { DISP_LAY_C(); return Value(); });
  r::define("SWITCH5025", [](Args) { SWITCH5025(); return Value(); });
  r::define("BOXC", [](Args a) { BOXC(xb::int_arg(a, 0, 0), xb::int_arg(a, 1, 0), xb::int_arg(a, 2, 0), xb::int_arg(a, 3, 0)); return Value(); });
  r::define("PYT_O_NAZ", [](Args a) {
    // Forwards its arguments unchanged to PRNSETOUTFILE when defined, else answers nil.
    return r::exists(xb::rn::PRNSETOUTFILE) ? r::call(xb::rn::PRNSETOUTFILE, a) : Value();
  });
  r::define("INFORM1", [](Args a) { INFORM1(arg(a, 0).str_or(), arg(a, 1).str_or()); return Value(); });
  r::define("PROMPT", [](Args a) {
    PROMPT(xb::str_arg(a, 0), xb::int_arg(a, 1, 1), xb::int_arg(a, 2, 1), xb::int_arg(a, 3, 0));
    return Value();
  });
  r::define("GET_TN", [](Args) { return Value(GET_TN()); });
  r::define("WHERE_CHAR", [](Args a) { return Value(WHERE_CHAR(arg(a, 0).str_or())); });
  r::define("TB_UWAGA", [](Args a) {
    // A non-numeric wait becomes −1, the default pause.
    TB_UWAGA(xb::str_arg(a, 0), arg(a, 1).is_num() ? arg(a, 1).num() : -1, xb::int_arg(a, 2, 0));
    return Value();
  });
  // Without a row argument, −1 selects the last row.
  r::define("CLEAR24", [](Args a) { return Value(CLEAR24(arg(a, 0), xb::int_arg(a, 1, -1))); });
  r::define("LINIA24", [](Args a) { return Value(LINIA24(arg(a, 0), xb::int_arg(a, 1, -1))); });
  r::define("KOD", [](Args a) { return KOD(arg(a, 0).str_or()); });
  r::define("DEKOD", [](Args a) { return Value(DEKOD(arg(a, 0))); });
}

}  // namespace fk
