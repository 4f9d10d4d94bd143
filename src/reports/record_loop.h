// The record-loop report and its page routines: the classic report that
// walks the current table and calls the caller's procedures "WGLO", "WNAG",
// "WLIN" and "WKON" + suffix, found by name in the routine registry (the
// line procedure once per run), with the standard page header N_POCZ.
//
// Engine variables (created private by the run, see wydruk.h): T, LW (line
// on the page), LS (page), LP (records printed), NZ/ZBS (suffix), TWYB.
// Report procedures receive the shared report value by reference: one value
// per run, empty at its start, the value in force before the run put back
// after it.
//
// Every line a report prints: LW + 1, print position (LW, 0), the text
// (line_out).  The Esc poll and the status line refresh on a timer (about
// ten times a second), never per record.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "xbase/value.h"

namespace rpt {

// The shared report value (SETCARGODR).
xb::Value& shared_value();
xb::Value SETCARGODR(const xb::Value& v);

// Date and time texts of report footers; tests fix them.
struct ReportClock {
  std::function<std::string()> date, time;
};
ReportClock& report_clock();
std::string report_date();
std::string report_time();

// The engine variables as numbers (0 when missing) and their update.
int engine_int(std::string_view name);
void set_engine_int(std::string_view name, int v);
// The suffix in use (NZ).
std::string report_suffix();
// Calls the report procedure `prefix` + suffix with `args`; a missing one is
// a run-time error.
xb::Value call_report_proc(std::string_view prefix, std::vector<xb::Value>& args);

// One report line through the router: LW + 1, position (LW, 0), the text.
void line_out(std::string_view cp852);

bool SPR_STRONY(int lines_needed, int line);
bool POCZDR();
void KONDR(const xb::Value& completed);
void KOMESC();
bool PAPIER();
bool PRNREADY(std::string_view port);
void N_POCZ(int width, const xb::Value& t1, const xb::Value& t2, const xb::Value& t3);
// WYDRUKUJ: the record loop over the selected work area (scope: register
// scope, empty for the whole table).  Answers whether it completed.
bool WYDRUKUJ(const xb::Value& scope, std::string_view document);

// Asks "Wciśnięto klawisz ESC;Przerwać wydruk ?" when Esc waits (one key is
// taken); answers true when the user wants to stop.
bool esc_requested(std::string_view prefix = {});

void register_record_loop();

}  // namespace rpt
