// The rules that decide whether an account number may be used, and the
// upkeep of the chart of accounts they lead to.
//
// An account is checked against three tables of the ledger folder: the
// account register KSO (KONTO completed with "0" to DL_K), the chart of
// accounts DEFPLK (KONTO stored as typed) and the analytic dictionaries
// (SLOWSPEC declares per synthetic which positions take codes from which
// dictionary, SLOWDEF defines the dictionaries, SLOWNIKI holds the codes).
// Every check is a few seeks: no table is read whole.
//
// The routines that are reached from an entry form read the hidden context
// of that form from one record, EntryForm (entry_form()); its defaults are
// those of a form that is not open, so a routine called headless behaves as
// it does outside any form.
//
// Each routine puts back the record pointer and order of every table it
// moves, and the selected work area.  Tables it had to open stay open (the
// callers reuse them), except where a routine says otherwise.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/status.h"
#include "xbase/value.h"

namespace fk {

// The hidden context of the form an account is being entered in.
struct EntryForm {
  std::string fk_fun;                     // FK_FUN: "D" add, "A" append, else ""
  std::optional<std::string> akt_konto;   // AKT_KONTO, when defined
  std::string r_konto5;                   // R_KONTO5: cost account at end of KOSZTY
  bool fl_wzor = false;                   // FL_WZOR: entry through the cost pattern
  bool pisz_naz = true;                   // PISZ_NAZ: the name field is entered
  std::string r_kontow;                   // R_KONTOW: the debit account of the form
  std::string active_name;                // name of the active entry field ("" none)
  std::string active_value;               // its value
  int active_pos = 0;                     // its cursor position (0-based)
  std::vector<xb::Value> rows;            // the form rows, row 1 first
};
// The one form context of the process.
EntryForm& entry_form();
// Puts the documented defaults back.
void reset_entry_form();

// F_KONO: whether a typed account is acceptable in the table selected
// (mode 2: the current record is being edited).  Outside DEFPLK the
// account is completed with "0" to `width`.
bool F_KONO(std::string& account, int width, int mode);
// The message F_KONO gives for an account longer than its synthetic's
// structure allows.
std::string too_long_message(int allowed);

// KONTR_KONT: whether every checked dictionary segment of the account has
// its code in the dictionary.  `account` nullopt: the active entry field.
// With `collect` a missing code adds a line to `list` and the check goes on.
bool KONTR_KONT(bool collect, const std::optional<std::string>& account = std::nullopt,
                std::vector<std::string>* list = nullptr);

// SPR_KSO: whether the account may be used; a missing one is added to KSO
// on the user's request (its name edited at (row, col) when row >= 0,
// otherwise asked in a dialog), with its synthetic added to DEFPLK.
bool SPR_KSO(std::string_view account, int row, int col, std::string* name);

// POLE_NAZWA: whether the selected table has a field NAZWA.
bool POLE_NAZWA();

// The chart record being written: R_KONTO, R_NAZWA, R_STRUKT, R_DL
// (0: DL_K) and R_TYP_K when given.
struct ChartEntry {
  std::string konto;
  std::string nazwa;
  std::string strukt;
  int dl = 0;
  std::optional<std::string> typ_k;
};

// DOP_SYNT: appends the DEFPLK record of a synthetic with the module's
// default structure; true when it was added, otherwise why not in `why`
// (when given).
bool DOP_SYNT(std::string_view synthetic, dbf::Status* why = nullptr);
// RP_PL: writes `e` into the current DEFPLK record under the table lock,
// then spreads type and structure (ZMIEN_STRUKT).  False when the lock or
// a write fails; `write_chart_entry` answers why.
bool RP_PL(const ChartEntry& e, std::string_view mode);
dbf::Status write_chart_entry(const ChartEntry& e);
// ZMIEN_STRUKT: with `type_given` every account beginning with e.konto
// gets its type; the structure goes to every account of a first-level
// account being written, else to the current record (from its first-level
// account when that has one).  Needs DEFPLK selected-or-open and locked by
// the caller or lockable.
bool ZMIEN_STRUKT(const ChartEntry& e, bool type_given);

void register_chart_check();

}  // namespace fk
