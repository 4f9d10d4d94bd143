// The platform's reader of entry fields: key application, WHEN and VALID,
// and the plain READ over a list of fields.  Dialog read loops with buttons
// and help are built on these steps (they call them one by one).
//
// Keys (the editing keys of the key list): Up, Down, Enter leave the field
// with the matching exit state; PgUp and PgDn write (accept the read);
// Ctrl+Home and Ctrl+End go to the first and last field; Esc undoes and
// escapes (when the escape setting is on); Ins toggles insert mode; Home,
// End, Left, Right, Ctrl+Left, Ctrl+Right move; Backspace, Ctrl+Backspace,
// Del, Ctrl+T, Ctrl+Y delete; Ctrl+U undoes; characters 32-255 are typed.
// A key bound in the console's key bindings runs its block instead
// (arguments: "READ", 0, the field's name) and the buffer is refreshed.
#pragma once

#include <vector>

#include "console/keys.h"
#include "console/widgets/get_field.h"

namespace con {

class Console;

// Console settings the reader follows (the runtime's SET INSERT, CONFIRM,
// BELL, ESCAPE and READEXIT).
struct ReadSettings {
  bool insert = false;     // typing inserts
  bool confirm = false;    // typing past the end does not leave the field
  bool bell = false;       // beep when a field is typed out
  bool escape = true;      // Esc leaves the read
  bool read_exit = false;  // Up on the first / Down on the last field end the read
};
ReadSettings& read_settings();

// Applies one key to the focused field.
void get_apply_key(Console& c, GetField& g, const KeyEvent& key);

// WHEN: true when the field may be entered (else exit state GE_WHEN).  The
// block receives the field.
bool get_pre_validate(Console& c, GetField& g);
// VALID: true when the field may be left.  Escape passes unchecked; a bad
// date fails (cursor home); a changed buffer is assigned first and sets
// `*updated`.  The block receives the field.
bool get_post_validate(Console& c, GetField& g, bool* updated = nullptr);

// Reads one field until it is left with a valid value or by escape.
void get_reader(Console& c, GetField& g, bool* updated = nullptr);

// READ: runs the fields in order from `start` (0-based) following their
// exit states; answers whether any field's variable was assigned.
bool read_fields(Console& c, const std::vector<GetPtr>& fields, int start = 0);

}  // namespace con
