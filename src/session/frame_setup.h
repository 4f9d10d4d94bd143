// The frame set-up of a module's run (SAMBA): the run's settings, the
// global keys, the named global settings variables with their defaults,
// the parameter store, the password policy, the station parameters, the
// colours, the module's own start hook, the header, the print target, the
// function-key macros, the bank dictionary and the change register.
//
// SAMBA runs its body once per run: once the variable S exists as a text,
// a later call sets the run's settings and keys again and only redraws the
// header.  Routines of other layers or other programs (INITLOCKSDBF, CZYT_DOD_PAR,
// the module's start hook, CZYT_PAR_DRUK, GETDEFPRINTERNAME, USTAW_SETPRN,
// READTKLAW, CZYT_DEF_KLAW, ABANKINIT, ZMIAINI, ZEVASENDMAIL, PRNVIEWPRN)
// are reached by name; a missing one is a step a run without it skips.
//
// The user key of the statistics office register service (GUSLOG) is the
// system-wide parameter GUSLOG of the parameter store (administrator's
// rights), the delivered key while the installation stores none.
#pragma once

#include <string>

namespace session {

inline constexpr char kGusLogParameter[] = "GUSLOG";
inline constexpr char kGusLogDefault[] = "5c19d07e3f46b1c20d9f";

// SAMBA (options): "P" skips the printer set-up.
void SAMBA(const std::string& options = {});

// The run's settings of the set-up's first step: cursor off, typing
// overwrites, a typed-out field waits for confirmation, prefix comparison,
// deleted records hidden, dates "yy.mm.dd" ("yyyy.mm.dd" with four-digit
// years on), two-digit years from 1940.
void set_run_settings();

// The global keys: Shift+F10 HASLO0, Ctrl+F10 USTMEMO, Ctrl+P FPRNVIEWPRN,
// Ctrl+Q FGDZIE, Ctrl+O AKTUZ, Alt+S ZEVASENDMAIL; F1 unbound.  Each key
// calls its routine by name.
void bind_global_keys();

// USTMEMO: toggles MEMMEMO and redraws the header corner.  From the key
// inside a menu or register loop (a logical WSK_KON visible) it also ends
// that loop once: WSK_KON false, Enter typed, POZS (when a text) " ".
void USTMEMO(bool from_key = false);

// FPRNVIEWPRN: the print-file manager with every key binding of the codes
// -50 to 430 removed for its duration.
void FPRNVIEWPRN();

void register_frame_setup();

}  // namespace session
