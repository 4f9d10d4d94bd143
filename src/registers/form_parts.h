// The form engine's own routines as the registry reaches them by name
// (form_routines.cpp): the default callbacks of the operation table and the
// movement and drawing steps, each on the current pane of the engine.  A
// `scope` argument is a scope callback or the value one answers (a key
// prefix or a logical); NIL means the pane's own scope.
#pragma once

#include <string>
#include <vector>

#include "xbase/value.h"

namespace reg::form::parts {

// The default callback of operation `op` (a block taking the operation's
// arguments and the result flag last, by reference).
xb::Value default_operation(int op);

bool is_in_scope(const xb::Value& scope);
bool scope_home(const xb::Value& scope);
// Up to `n` records through the scope; the signed number moved.
long skip(long n, const xb::Value& scope);
// While inside the scope, steps of `step`; the number taken.
long skoki(int step);
// F_SKEND: to the scope's last record; the line it takes on the page.
int skend(int line, int page);
void go_end();
bool line_down(bool scroll);
bool line_up(bool scroll);
void scroll(int direction);
// Whether a record of the scope precedes the first line / follows the last
// one; the mark is drawn or its cell put back.
bool check_top();
bool check_bottom();
void mark(bool top, bool on);
void highlight();
void unhighlight();
void all_disp();
void dp_home();
void dp_end();
void dp_down();
void dp_up();
// F_DPPREV / F_DPNEXT.
void dp_step(bool next);
bool frm_move(int count, bool down);
void fit_header(const xb::Value& rect);
// A new record by the pane's recycle flag; false when none was made.
bool add_record();
// The entry of one record (FSUBAPPE); false when it ended with Esc.
bool add_one();
// The pane's register image saved (F_FRMSETIMAGE).
void set_image();
// The current pane's field list.
xb::Value fields();
std::vector<int> displayed(const xb::Value& fields);
// F_FRMINIT of one descriptor: label "" and row offset 0 when absent, the
// value from the table field it names.
void init_descriptor(xb::Value& descriptor);
// The command bar's items for `labels` from column `col`: {label, 0,
// column, position in the labels, help line, help identifier, loaded}.
xb::Value bar(int col, int spacing, const xb::Value& labels, const xb::Value& helps);
// The standard print's columns of pane P: {headings, widths} and, with
// `with_items`, the line items ({display callback, picture}, or the text
// shown now).
xb::Value print_layout(bool with_items);
// The text a descriptor shows (its display callback's value in its picture).
std::string shown(const xb::Value& descriptor);
// F_FRMEXIT: MW_K 0 and exit code 1 (the form is left by F_EXIT).
void frm_exit();

void register_form_routines();

}  // namespace reg::form::parts
