// Small services over expressions, the console and the calling routine:
// the type of an expression text, the error signal of registers and open
// routines, the cursor shape.
#pragma once

#include <string>

#include "xbase/value.h"

namespace frame {

// The type letter of the value of the expression text `expression`,
// evaluated under a guard; "U" when it is not a text, empty, or fails to
// compile or evaluate.  Never raises.  With `tell` the failure is shown in a
// message box (the error's description, "Błąd typu wyrażenia !" for a
// non-text, "Wyrażenie puste !" for an empty text).  With `restricted` the
// text compiles in the evaluator's restricted mode (texts typed by users or
// read from shared files).
char XTYPE(const xb::Value& expression, bool tell = false, bool restricted = false);

// Sounds the bell, waits the print pause (the screen layer's BELL and
// PRZERWA, by name) and sets the caller's variable BLAD to 1 when one is
// visible.
void BLAD();

// Sets the cursor shape (0 none, 1 normal, 2 insert, 3 full, 4 upper half)
// and answers the previous one; a shape outside 0-4 only answers.
int CURSOR(int shape);
int CURSOR();

}  // namespace frame
