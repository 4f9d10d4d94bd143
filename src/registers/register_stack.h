// The register driver EWGRDO and its stack of at most 8 register images.
//
// An image keeps where a register was left: its key, order, record and
// screen line in the main area, its scope, the area current then, the
// header pane's order and record (forms), the area at EWGREPILOG and the
// part that had the focus.  The driver runs the register whose key is
// "to open", keeps one image per register on the stack (the ninth drops the
// bottom one), brings the register below back after Esc and ends when a
// register ends without Esc and without asking for another.
//
// State for the whole run: the stack, its count, the key to open next, the
// restart flag (true at every pass of the driver, false after a choice from
// "Aktywne ewidencje", so the register comes back with its image) and the
// form-mode and exit-code flags the register screens share with the forms.
#pragma once

#include <cstdint>
#include <optional>

#include "xbase/value.h"

namespace reg {

inline constexpr int kStackSize = 8;

struct RegisterImage {
  int key = 0;             // 1: the register's action key
  int order = 0;           // 2: order of the main area; 0 = no position saved
  uint32_t recno = 0;      // 3
  int line = 0;            // 4: screen line of the current record (0-based)
  xb::Value scope;         // 5: the register's scope (text or callback)
  int area = 0;            // 6: area current when the register was left
  int header_order = 0;    // 7: order of a form's header pane; 0 = none
  uint32_t header_recno = 0;  // 8
  int spare = 0;           // 9: never set
  int epilog_area = 0;     // 10: area current at EWGREPILOG
  int focus = 0;           // 11: 1 main area, 2 header pane
  bool cleared = false;    // a cleared slot reads {0, 0, 0, 0}

  xb::Value to_value() const;
  static RegisterImage from_value(const xb::Value& v);
};

// The stack, bottom first; count() images are in use.
int stack_count();
const RegisterImage& stack_image(int position);  // 1-based, 1 = bottom

int key_to_open();
void set_key_to_open(int key);
bool restart_flag();

// Form mode (SETNFORM) and the exit code the register screens leave for
// the forms (SETEXIT): both answer the previous value.
bool form_mode();
bool SETNFORM(std::optional<bool> on);
int SETEXIT(std::optional<int> code);

// --- images -------------------------------------------------------------------------
void INITACTPOWROT(int position, int key);
void DELPOWROT(int position);
int SCANPOWROT(int key);  // position (1 = bottom), 0 when absent
bool ISACTIV(int key);
bool ISONTOP(int key);
void NATOP(int position);
void ZABIJ_EWID(int position);
// Clears every image; the session trace is left alone.
void CLEARPOWROT();
// SETIMAGE: the top image; a given array replaces it.
xb::Value SETIMAGE(const xb::Value& image);

// ENDEWID: with code 9 and the flag, saves the running register's position
// into the top image.  Always true.
bool ENDEWID(int code, bool save = true);
// STARTGREWID: positions the register that starts from the top image, or
// computes its line (POZYCJA).
void STARTGREWID();
// POZYCJA: the line the current record takes so that the page shows as
// many records of the register as it can; answers it and sets PR.
int POZYCJA();
// F_POZYCJA: the same for rows top..bottom of `lines` rows per record over
// the current area; stored through SETPOSITION when there is one.
int F_POZYCJA(int top, int bottom, int lines);
bool F_PSETIMAGE();
bool F_PGETIMAGE(xb::Value* focus);
bool F_NGETIMAGE();
bool F_NSETIMAGEEPILOG();
bool EWGREPILOG();

// F_TOEWID: leaves the running register for the one requested (exit code
// 2, image saved; a form is told to end through its command).
void F_TOEWID();
// Makes the running browse register end its command bar now, so the
// requested register opens without waiting for the user to leave.
void leave_for_requested_register();
// Runs a hot key's action with the register keys unbound around it.
void run_hot_key_action(const xb::Value& action);

// --- the driver and its menus ---------------------------------------------------
// EWGRDO: answers the result of committing the tables at the end.
bool EWGRDO(const xb::Value& key, bool multi_window = false);
// EWGRAKTY: the key of the register chosen from the stack, nullopt for the
// current one or Esc.
std::optional<int> EWGRAKTY();
// EWGRMACTIONS: 9, or 0 when a register was requested.
int EWGRMACTIONS();

void register_stack_routines();

}  // namespace reg
