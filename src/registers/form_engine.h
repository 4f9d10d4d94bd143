// The form engine NFORM: a register of two panes, the item pane P (always
// present) and the header pane N (optional) whose record the items belong
// to.  The user moves in the current pane, switches panes with F2, steps
// the header with "Następny"/"Poprzedni" and calls the commands of the bar.
//
// Every step is an operation of a table of 33 numbered slots, each with
// three callbacks: before, default (the engine's own routine) and after.
// The application changes them with BLCHANGE before every form; the form
// puts every slot back to its defaults when it ends (CLEARBLOCK).
//
// A pane shows the records of its area, in the area's order, that its
// scope accepts: a callback (or an expression text) answering either a
// text (the records whose key begins with it: a seek and a walk of the
// records shown) or a logical value tested on each record.  A pane with 0
// rows per record shows its current record only, at absolute rows.
//
// The command bar (EWCHOICE) turns labels, cursor keys, letters and mouse
// clicks into commands; a click on a line of the list moves that many
// records.  With the standard print on, "Wydrukuj" prints the displayed
// fields of the items as report columns ("Wydruk ewidencji "), to the
// printer or a print file, or into a preview file shown in the viewer
// (CALLPRINT).  The form's private variables MW_K, AM_K, MW_POCZ, MW_ODST,
// WSK_REPL, WSK_KON, WS_WYS, F, BLAD and NUREK are visible to its callbacks.
//
// The state is process-wide: one form runs at a time; a form started while
// another runs is refused with a message.  The exit operation (F_EXIT)
// leaves the form from any depth of callbacks as a C++ exception caught in
// NFORM; whichever way the form ends, the tables of both panes are closed,
// their locks released, the operation table cleared and the key bindings
// of before the form put back.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "xbase/value.h"

namespace reg::form {

// Operation numbers (slot 3 is unused).
enum Op : int {
  kOpen = 1, kAssign = 2, kLoad = 4, kCurrent = 5, kDraw = 6, kDisp = 7, kSupDisp = 8, kGet = 9, kNext = 10,
  kPrevious = 11, kAppe = 12, kUpdate = 13, kReplace = 14, kDele = 15, kHome = 16, kEnd = 17, kImage = 18,
  kClose = 19, kNRedisp = 20, kSwitch = 21, kUp = 22, kDown = 23, kTSwitch = 24, kRedisp = 25, kPrint = 26,
  kFind = 27, kMiscell = 28, kGroup = 29, kFilter = 30, kOrder = 31, kGetTrace = 32, kSetTrace = 33,
  kOpCount = 34
};

// Descriptor elements (1-based positions of the field descriptor array).
enum Elem : int {
  kValue = 1, kShow = 2, kWrite = 3, kLabel = 4, kPicture = 5, kRowOffset = 6, kColumn = 7, kFieldName = 8,
  kValid = 9, kWhen = 10
};

struct FormSpec {
  int p_top = 0, p_left = 0, p_bottom = 0, p_right = 0;
  int p_area = 0, p_order = 1;
  xb::Value p_scope;  // callback or expression text; NIL: all records
  bool p_recycle = true;
  int p_rows = 0;
  xb::Value help;  // ten help identifiers or NIL
  bool p_continuous = true;
  int n_top = 0, n_left = 0, n_bottom = 0, n_right = 0;
  int n_area = 0, n_order = 1;  // n_area 0: a one-pane form
  xb::Value n_scope;
  bool n_recycle = true;
  int n_rows = 0;
  bool n_continuous = true;
  int focus = 0;          // 2: start in pane N
  xb::Value header_rect;  // {top, left, bottom, right} or NIL

  // The 24 arguments of NFORM; the recycle flag (8) counts as given,
  // whether or not the caller has a variable RECAL.
  static FormSpec from_args(xb::Args a);
};

// Runs a form; false when refused (another form runs).
bool NFORM(const FormSpec& spec);
// The window-menu variant's form (MTNFORM): exit code 1 at start, the
// remembered keys applied once more after positioning, and `menu_loop` run
// once in place of the command bar; it runs the commands itself through
// run_command until the user leaves.
bool NFORM(const FormSpec& spec, const std::function<void()>& menu_loop);
// One command of the running form as the menu bar gives it (the bar's
// positions 1-9, the movement codes 11-21, 23 to leave for another
// register: exit code 2, the image saved); the current record is
// un-highlighted around it.
void run_command(int code);
// SETNFORMKEYS: Up, Down, Home, End, PgUp, PgDn and F2 bound to the
// commands 11, 12, 13, 14, 18, 17 and 19.
void SETNFORMKEYS();
// Whether a form runs now.
bool form_running();

// The operation table.  BLCHANGE answers the previous {before, default,
// after} (NIL for an unknown number, which changes nothing).
xb::Value BLCHANGE(int op, const xb::Value& before, const xb::Value& def = {}, const xb::Value& after = {});
void CLEARBLOCK();
// Runs operation `op` by the protocol (before, default while the flag
// holds, after) with `args` (passed by reference: the callbacks may change
// them); answers the flag.
bool run(int op, std::vector<xb::Value>& args);
// F_EXIT: runs the exit callbacks and leaves the form (never returns while
// a form runs; outside a form answers the flag).
bool F_EXIT();

// State accessors.
int GETPOSITION();
int SETPOSITION(std::optional<int> line);
int GETEXIT();
// Answers false (and shows "Błędny parametr") for a code outside 0-3.
bool SETEXIT_checked(const xb::Value& code, int* previous);
void SETCOMMAND(int code);
bool SETREFRESH(std::optional<bool> on);
bool SETSTDPRINT(std::optional<bool> on);
bool GETSLAVEAREA();
int GETPAREA();
int GETNAREA();
int GETGETPOS();
// DELMENU answers the current command; PUTMENU the old label.
int DELMENU(int position);
void RESTMENU(int position);
xb::Value PUTMENU(int position, const xb::Value& label);
bool ISGZNUM(const xb::Value& v);

void register_form_engine();

// An exit operation in progress (thrown by F_EXIT, caught by NFORM).
struct FormExit {};

}  // namespace reg::form
