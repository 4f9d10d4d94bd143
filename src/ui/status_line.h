// The status line (the bottom row of the current window): comments,
// warnings with a pause or a T/N answer, the framed warning across the
// screen, beeps and the pause after a message.
//
// Settings read from global variables: PRNBELL (number of beeps, 1 when not
// a number), PRNPRZER (pause in seconds, 0 when not a number); the key that
// ended a pause is stored in ZN.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ui {

// KOMENT: writes `text` in C_K on `row` (default the last row) at `col`
// (default centred), leaving the cursor after it; beeps when asked; with a
// wait (seconds, 0 = until a key) waits for a key and blanks the row.
void KOMENT(std::string_view text, std::optional<double> wait = std::nullopt, bool beep = false, int row = -1,
            int col = -1);
// NCENTER: the column at which a text of `length` characters is centred on
// the screen, integer((columns - length) / 2); 0 for one wider than the
// screen.
int NCENTER(size_t length);
// CZEKAJ: KOMENT of text + " - Naciśnij dowolny klawisz...", waiting for a key.
void CZEKAJ(std::string_view text, bool beep = false);
// UWAGA: shows the text; with `pause` beeps and pauses, else asks T/N and
// leaves the answer letter in `answer`.  The bottom row is put back.
void UWAGA(std::string_view text, bool pause, std::string* answer);
// KOMUWAGA: a framed warning across the screen for `seconds` (0: until a
// key); row -1 lets the box sit at the middle of the screen.
void KOMUWAGA(int row, std::string_view text, double seconds);
void BELL();
void PRZERWA();

double pause_seconds();  // PRNPRZER

void register_status_line();

}  // namespace ui
