// The tool's main procedure and the set-up around the data-set and year
// choice.
//
// OLMAR runs one loop: start-up with login (STARTER) → data-set choice
// (SETDRVRGET) → set-up (UST3_ZEST, SPRMEM) → top menu → again.  The
// program ends when STARTER answers false (its second call), or when the
// field widths cannot be loaded at start-up.  When the set-up answers false
// (the period guard refused: Esc, no rights or a missing file) the tables are
// closed and no widths are loaded, so the menu is not offered: the loop goes
// back to the data-set choice, asked afresh (not reusing the day's choice).
//
// Period state (public variables): ARCHROK, RMEM, FKMM, FKARCHIWUM,
// FKPREVIOUS; FKMC is private to OLMAR and seen by everything it calls.
#pragma once

#include <string>
#include <vector>

namespace fk {

// The whole run of the tool: the stores kept for the run start empty, OLMAR
// runs, and the end of work writes the trace slots to "LAST_TRC.CFG" in
// the current folder, after a fatal error (which goes on to the caller) as
// well.
void run_tool();

void OLMAR();
bool UST_ZEST();
bool UST3_ZEST();
// The data-set change.  When the chosen set's period guard refuses, the
// set is asked for again; giving that up ends the work (after KONIECPRACY
// confirms it), reported through `end_of_work`.
bool WYB_ZEST(bool* end_of_work = nullptr);
bool WYB_MEM();
bool WEZ_MEM();
bool WYBROK();
bool SPRKAT(bool show);
bool TWORZTT(bool with_current, bool* listed);
std::vector<std::string> WEZ_KAT();
bool LISTKAT();
void RAMKA(const std::string& title);
void MENSTART();

// "YYYYMM" as "YYYY/MM".
std::string year_month_text(const std::string& ym);

void register_shell();

}  // namespace fk
