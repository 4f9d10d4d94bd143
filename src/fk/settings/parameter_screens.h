// The FK settings screens: general processing parameters (FKA_SET_INNE),
// PK-document parameters (FKA_SET_PK), printing parameters on two pages
// (FKASETDR), reached from the parameter menu FKA_SET; the printout of
// every setting (FKA_DR_PAR; on the screen it is shown in the viewer from a
// temporary print file, CALLPRINT); the cost-sheet header sets
// (FKA_SET_NK); the removal of inactive settlement accounts (DELKR).  The
// parameter menu's box goes when the menu is left.
//
// Every screen edits the 63-row {value, label} parameter list of INIC_PAR.
// One table maps each row to its variable and the form the screen shows it
// in (parameter_rows); confirming a screen copies its rows into their
// variables and saves them.  The screens need rights level 4.
//
// Saving is a locked read-modify-write of the parameter file (the module
// symbol + "mem.mem" in the "00_FIN" folder of the year worked on): the
// screen's own variables are written over the file as it is at that moment,
// so two stations saving different screens at once both keep their changes,
// and the settings are read back afterwards.  A missing file refuses the
// save with "Brak zbioru ..."; the variables keep the screen's values.
#pragma once

#include <string>
#include <vector>

#include "xbase/value.h"

namespace fk {

// How a row shows its variable.
enum class RowForm {
  kNumber,   // a number
  kLogical,  // a logical
  kTN,       // a logical on the screen, "T"/"N" in the variable
  kText,     // a text
  kPicture,  // the amount picture: trimmed, "@E " in front in memory
};

struct ParameterRow {
  int row;
  const char* variable;
  RowForm form;
};

// The data-model table: every row a screen saves (rows 21-29 are unused).
const std::vector<ParameterRow>& parameter_rows();
// The table entry of `row`, nullptr for an unused row.
const ParameterRow* parameter_row(int row);

// The rows each screen copies back, in order.
const std::vector<int>& general_rows();  // ZAPISZ2_PAR
const std::vector<int>& pk_rows();       // ZAPISZ_PAR
const std::vector<int>& print_rows();    // ZAPISZ3_PAR

// Copies `rows` of the list into their variables.
void copy_rows(const xb::Value& list, const std::vector<int>& rows);
// Saves the variables of `names` (and any MEM* variable the file lacks)
// into the parameter file; false, with the message, when it is missing or
// cannot be written.
bool save_settings(const std::vector<std::string>& names);

bool ZAPISZ2_PAR(const xb::Value& list);
// `reopen`: the checks switched on keep on only when their tables open.
bool ZAPISZ_PAR(const xb::Value& list, bool reopen);
bool ZAPISZ3_PAR(const xb::Value& list);

// Validators: "" when the value is accepted, else the message.
// OK_KONTO: split row 2 + k (k 0-4); OK_KONTO1: control-level row 7 + k.
std::string account_split_error(const xb::Value& list, int k);
std::string control_level_error(const xb::Value& list, int k);
// The amount picture: only "9", ".", "," and blanks, at least one "9".
std::string amount_picture_error(const std::string& picture);
// CZYSC_KONT: every empty group "   /" removed, padded to the length.
std::string CZYSC_KONT(const std::string& text);
// OK_NAGL on a header set's text (compacted first, as the field keeps it).
std::string cost_header_error(std::string* text);
// OK_K: an empty code or one beginning "5" or "6".
bool OK_K(const std::string& code);
// DWAMIES on the final check of the box "Dwa miesiące księgowania": true
// when the box may stay as it is; clearing it is refused (with the
// message) while the monthly turnovers of the year in use hold two months,
// or when they cannot be read.
bool DWAMIES(bool now_set, bool changed);

// The printout's texts (column 3 of the list) and its lines.
void INIC_KOM_PAR(xb::Value& list);
std::string AKT(bool flag);
std::string FORMA_KONTA(const std::string& ch, const int (&splits)[5]);
std::string ST_KONTR(const int (&levels)[5]);
// The lines of the printout's body for the list (with its texts).
std::vector<std::string> parameter_print_lines(const xb::Value& list);
// The lines of row n (1-63) alone, with the section heading before it.
std::vector<std::string> parameter_row_lines(const xb::Value& list, int n);
void DR_PAR(bool preview);
void FKA_DR_PAR();

// The screens; each answers whether it saved.
bool FKA_SET_INNE();
bool FKA_SET_PK(bool reopen);
bool FKASETDR();
void FKA_SET();

// Cost-sheet headers: ZAPIS_NK saves set `number`'s codes as MEMKNAG<n>
// (set 1 also as MEMKNAG).
bool ZAPIS_NK(const std::vector<std::string>& codes, int number);
bool FKA_SET_NK();

// DELKR: the number of accounts removed, -1 when it did not run.
long DELKR();

void register_parameter_screens();

}  // namespace fk
