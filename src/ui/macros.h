// The function-key text macros F2-F12: the texts in TKLAWSTRING (elements
// 2-12), their compiled blocks in TKLAWBLOCK, the key blocks of TKLAWEVAL
// (declared by the frame set-up), the macro file of the station (PATHDEF,
// "FKDEF.MEM" for FK: DEFMEM2 ... DEFMEM12) and the dialog DEFF.
//
// A macro text "{|| expression}" types the expression's answer when its key
// is pressed; the expression compiles in the evaluator's restricted mode
// (fields, literals, operators, pure functions), because the macro file is a
// station file every user of the station can write.  Any other text (and a
// brace text that does not compile so) is typed as it stands.
#pragma once

#include <string>
#include <string_view>

#include "xbase/value.h"

namespace ui {

// The key code of macro element n (2-12): F2 .. F10, F11, F12.
int macro_key(int n);
// The block of element n for a text (see above).
xb::BlockPtr compile_macro(int n, const std::string& text);

// The 12 key blocks of TKLAWEVAL: element n (2-12) puts the answer of
// TKLAWBLOCK element n into the keyboard buffer, replacing its contents.
xb::Value macro_key_blocks();

void READTKLAW(std::string_view file = {});
bool SAVETKLAW(std::string_view file = {});
void CZYT_DEF_KLAW();
void ZER_DEF_KLAW();
// DEFF: answers whether the texts were confirmed (and saved).
bool DEFF();

void register_macros();

}  // namespace ui
