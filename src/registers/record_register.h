// The record register EWIDENGR: the records of one work area in a window
// with the command bar "Szukaj", "Następny", "Poprzedni", "Dopisz",
// "Aktualizuj", "Kasuj", "Grupa", "Wydrukuj", "F-spec", "Zakończ" on the
// menu line.  Every table-specific step is a callback of the application
// found by name: the prefix ("Ds_", "Szuk", "grup", "nag", "Str_", "Rp_",
// "Us_", "Gt_", "Sp_", "Kas_") followed by the register's name, called with
// up to three values and the register's context record.
//
// Writes: an update or a deletion holds the record's lock (the timed lock
// with its countdown; Esc gives up and nothing is written); a new record
// comes from the shared append routines; every write is committed at once
// and entered in the change register (one entry per added, changed or
// deleted record).
//
// The register's state is a register context (list_context.h) visible by
// name to the callbacks; a register or look-up list opened from a callback
// gives it back when it ends.
#pragma once

#include <optional>
#include <string>

#include "xbase/value.h"

namespace reg {

struct RegisterSpec {
  int top = 0, left = 0, bottom = 0, right = 0;  // the list window
  int area = 0;                                  // SELS; 0: the selected area
  xb::Value scope;                               // S_F
  std::string filter = ".T.";                    // E_F
  std::string name;                              // NT
  bool recal = true;                             // reuse deleted records
  xb::Value command;                             // FUNC_C: expression text or NIL
  int lines = 1;                                 // X_LIN
  xb::Value help;                                // EWGRHELP: ten identifiers

  static RegisterSpec from_args(xb::Args a);
};

void EWIDENGR(const RegisterSpec& spec);

class ListContext;

// The steps the menu-bar variant of the register shares with EWIDENGR.
namespace record_register {
// The register's variables from its description (the edit commands 0 without
// USER_RIGHT(4)), the area selected.
void prepare(ListContext& c, const RegisterSpec& spec);
// The module's start hook, the position (from the register stack, or with
// `resume` the current record and line kept), the first drawing, exit code 1.
void start(ListContext& c, bool resume);
// One command of the bar (1-9) without the command handler FUNC_C;
// update and delete only with records.  A command whose label the rights
// blanked is refused with a message; false then and for an unknown one.
bool run_menu_command(ListContext& c, int k, int* special_choice);
}  // namespace record_register

// SETT / UNSETT: the navigation keys and the register keys while the
// command bar waits.  SECUNSETT / SECSETT: keep and unbind / bind again.
void SETT();
void UNSETT();
void SECUNSETT();
void SECSETT();
// SETTABKLAW: binds Tab, Ctrl+F1 and Alt+F1 to the field hook TABKLAW and
// answers the previous bindings; given that list, restores them.
xb::Value SETTABKLAW(const xb::Value& saved);
// SETMWEWID: the flag telling the register to save its image on leaving.
bool SETMWEWID(std::optional<bool> on);
// DODAJREK: a new record (ADDRECALL or ADDREC by RECAL).
bool DODAJREK(bool ask);

void register_record_register();

}  // namespace reg
