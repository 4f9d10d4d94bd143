// K_SP3: the journal register RDZIENN against the turnovers OBRROCZ and
// OBRMC.  The comparison is the renumbering engine's mode 5 (PRZEN_DZ,
// journal_register.h), which fills the check rows TDZ {display text, sort
// key, difference text} of this routine; here they get their verdict, the
// screen list and the print DR_TDZ/TDZLINE.  Mode 5 asks no renumbering
// question and compares both ways: register months with totals and no
// turnovers give rows too.
#pragma once

#include <string>

#include "xbase/value.h"

namespace rpt {
class NPrint;
}

namespace fk {

namespace checks {
// "Dzienniki  poprawne." when every row's difference is 0, else
// "Dzienniki niepoprawne-wykazywane są różnice.".
std::string journal_verdict(const xb::Value& rows);
}  // namespace checks

bool K_SP3();
// The print of the rows of TDZ (the caller's variable).
void DR_TDZ(const std::string& verdict, const std::string& name);
// One line of that print: a row, or the closing lines when `row` is null;
// CARGO holds the verdict.
void TDZLINE(rpt::NPrint& report, const xb::Value* row);

void register_checks_journal();

}  // namespace fk
