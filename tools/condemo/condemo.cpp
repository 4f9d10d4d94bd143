// condemo: shows the terminal console at work.  Draws a framed window with
// Polish letters and box lines and echoes the code of every key and mouse
// event until Esc is pressed twice in a row.  F5 redraws the whole screen
// row by row without a batch and reports how many refreshes that took.
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/terminal_backend.h"
#include "xbase/cp852.h"

namespace {

using xb::pl;

constexpr int kLogTop = 6;
constexpr int kLogRows = 13;

void draw(con::Console& c) {
  con::UpdateBatch batch(c);
  c.set_color("W+/B, N/W, N/N, N/N, N/W");
  c.clear_window();
  c.box(0, 0, c.max_row(), c.max_col(), con::kFrameDouble);
  c.write_at(0, 3, pl(" Konsola: próba ekranu "), con::make_attr(con::kYellow, con::kBlue));
  c.write_at(c.max_row(), 3, pl(" Esc Esc - koniec "));

  con::WindowSpec spec;
  spec.rows = kLogTop + kLogRows + 1;
  spec.cols = 56;
  spec.title = pl("Okno próbne");
  spec.frame_attr = con::make_attr(con::kBrightWhite, con::kCyan);
  c.set_color("N/BG*");
  c.open_window(spec);
  c.write_at(0, 1, pl("Zażółć gęślą jaźń  ZAŻÓŁĆ GĘŚLĄ JAŹŃ"));
  c.box(1, 1, 3, 30, con::kFrameSingle);
  c.write_at(2, 3, pl("pojedyncza ramka"));
  c.box(1, 32, 3, 54, con::kFrameDouble);
  c.write_at(2, 34, pl("podwójna ramka"));
  std::string glyphs = pl("Znaki: ") + "\x10 \x1f \x18 \x19 " + pl("░▒▓█ ┼ ╬");
  c.write_at(4, 1, glyphs, con::make_attr(con::kRed, con::kBrightCyan));
  c.write_at(5, 1, pl("Ostatnie klawisze (kod, nazwa, wiersz/kolumna):"));
  c.set_cursor(con::CursorShape::None);
}

void log_event(con::Console& c, const con::KeyEvent& e) {
  con::UpdateBatch batch(c);
  c.scroll(kLogTop, 1, kLogTop + kLogRows - 1, c.max_col() - 1, 1);
  std::string line = "Kod: " + std::to_string(e.code) + "  " + xb::utf8_to_cp852(con::key_name(e.code, e.mods));
  if (e.is_mouse()) line += "  @" + std::to_string(e.wrow) + "/" + std::to_string(e.wcol);
  c.write_at(kLogTop + kLogRows - 1, 1, line);
}

// Every cell of the 25x80 screen rewritten, one row at a time.
void redraw_rows(con::Console& c) {
  con::WindowId w = c.select_window(con::kMainWindow);
  for (int r = 1; r < c.max_row(); ++r) {
    std::string row(size_t(c.max_col() - 1), char('0' + r % 10));
    c.write_at(r, 1, row, con::make_attr(con::kWhite, con::kBlue));
  }
  c.select_window(w);
}

}  // namespace

int main() {
  std::string error;
  auto backend = con::TerminalBackend::open(&error);
  if (!backend) {
    std::fprintf(stderr, "condemo: %s\n", error.c_str());
    return 1;
  }
  con::TerminalBackend* terminal = backend.get();
  con::Console c(std::move(backend));
  c.set_title(pl("Próba konsoli - zażółć"));
  c.set_event_mask(con::INKEY_ALL);
  draw(c);
  int escapes = 0;
  for (;;) {
    con::KeyEvent e = c.read_key();
    log_event(c, e);
    if (e.code == con::K_F5) {
      c.flush();
      int before = terminal->refresh_count();
      redraw_rows(c);
      c.flush();
      int used = terminal->refresh_count() - before;
      c.write_at(kLogTop + kLogRows - 1, 30, pl("Odświeżenia: ") + std::to_string(used));
    }
    escapes = e.code == con::K_ESC ? escapes + 1 : 0;
    if (escapes == 2) break;
  }
  return 0;
}
