// Names by which one layer reaches a routine registered in another (or by
// a part of the family not built here), one constant each, so that a
// misspelt name does not compile.  scripts/check_layers.py checks that a
// routine registered elsewhere is called through these, that a layer calls
// upward only through a hook it declares (with its default), and that no
// name is registered twice by `define`.
#pragma once

#include "xbase/routine_name.h"

namespace xb::rn {

// Registered by a layer of this system.
inline constexpr RoutineName ABANKINIT = "ABANKINIT";
// Each constant is built by the consteval constructor from its literal, so a text outside letters,
// digits and underscores, or one starting with a digit, stops the compilation at this line. The
// view points at the literal itself, which lasts for the whole program, so unlike a name from
// `held` these can be stored anywhere. Being inline constexpr, each constant is one definition
// shared by every translation unit.
inline constexpr RoutineName BELL = "BELL";
inline constexpr RoutineName CHECKMENUPOS = "CHECKMENUPOS";
inline constexpr RoutineName CHECKMTEWID = "CHECKMTEWID";
inline constexpr RoutineName CMT = "CMT";
// Underscores pass well_formed anywhere in the name. The constants are written in upper case, and
// the registry ignores case when matching them.
inline constexpr RoutineName CZYT_DEF_KLAW = "CZYT_DEF_KLAW";
inline constexpr RoutineName CZYT_PAR_DRUK = "CZYT_PAR_DRUK";
inline constexpr RoutineName DBCLOSEANY = "DBCLOSEANY";
inline constexpr RoutineName DBCLOSEAREA = "DBCLOSEAREA";
inline constexpr RoutineName DBCOMMITALL = "DBCOMMITALL";
inline constexpr RoutineName DBSELECTAREA = "DBSELECTAREA";
inline constexpr RoutineName DISPHELPLINE = "DISPHELPLINE";
inline constexpr RoutineName DISPHELPTEXT = "DISPHELPTEXT";
inline constexpr RoutineName DISPMEMO = "DISPMEMO";
inline constexpr RoutineName ENDFUN = "ENDFUN";
inline constexpr RoutineName ENDPRINTDOC = "ENDPRINTDOC";
inline constexpr RoutineName ENDWYDR = "ENDWYDR";
// The identifier carries a trailing underscore while the text stays "EOF". A constant named EOF
// would be replaced by the standard macro EOF in any file that includes <cstdio>, so only the
// identifier differs, and calls still reach "EOF".
inline constexpr RoutineName EOF_ = "EOF";
inline constexpr RoutineName ERRDOSDESC = "ERRDOSDESC";
inline constexpr RoutineName EWGRDOMT = "EWGRDOMT";
inline constexpr RoutineName EXTENSION = "EXTENSION";
inline constexpr RoutineName FILES = "FILES";
inline constexpr RoutineName FUNSPEC = "FUNSPEC";
inline constexpr RoutineName GCFGDATETIME = "GCFGDATETIME";
inline constexpr RoutineName JAKIFILTR = "JAKIFILTR";
inline constexpr RoutineName LDOWN = "LDOWN";
inline constexpr RoutineName LSPEC = "LSPEC";
// Callers reach a name through its identifier, so the position of a constant in this list has no
// effect on lookup or compilation.
inline constexpr RoutineName GCFGINFO = "GCFGINFO";
inline constexpr RoutineName GCFGINTERNAL = "GCFGINTERNAL";
inline constexpr RoutineName GCFGLIBDATETIME = "GCFGLIBDATETIME";
inline constexpr RoutineName GCFGLIBINTERNAL = "GCFGLIBINTERNAL";
inline constexpr RoutineName GCFGNS = "GCFGNS";
inline constexpr RoutineName GCFGNSS = "GCFGNSS";
inline constexpr RoutineName GCFGNSSS = "GCFGNSSS";
inline constexpr RoutineName GCFGNSSSS = "GCFGNSSSS";
inline constexpr RoutineName GETACTIVE = "GETACTIVE";
inline constexpr RoutineName GETDRDMALIST = "GETDRDMALIST";
inline constexpr RoutineName GETDRDWNLIST = "GETDRDWNLIST";
inline constexpr RoutineName GETDEFPRINTERNAME = "GETDEFPRINTERNAME";
inline constexpr RoutineName GETHELPITEM = "GETHELPITEM";
inline constexpr RoutineName GETLOCKHOLDER = "GETLOCKHOLDER";
inline constexpr RoutineName GETLOCKMESSAGE = "GETLOCKMESSAGE";
inline constexpr RoutineName GETPARRIGHT = "GETPARRIGHT";
inline constexpr RoutineName GETPARVAL = "GETPARVAL";
inline constexpr RoutineName GETWINMSG = "GETWINMSG";
inline constexpr RoutineName HASLO = "HASLO";
inline constexpr RoutineName INITDRDLIST = "INITDRDLIST";
inline constexpr RoutineName INITPLSET = "INITPLSET";
inline constexpr RoutineName INITVALPRMS = "INITVALPRMS";
inline constexpr RoutineName KOLOR = "KOLOR";
inline constexpr RoutineName KOMENT = "KOMENT";
inline constexpr RoutineName KONWYDR = "KONWYDR";
inline constexpr RoutineName LOCALSET = "LOCALSET";
inline constexpr RoutineName LOCALUNSET = "LOCALUNSET";
inline constexpr RoutineName LUP = "LUP";
inline constexpr RoutineName MENUDATA = "MENUDATA";
inline constexpr RoutineName MOUSEINBTNCANCEL = "MOUSEINBTNCANCEL";
inline constexpr RoutineName MOUSEINBTNOK = "MOUSEINBTNOK";
inline constexpr RoutineName MSGEXCLAMATION = "MSGEXCLAMATION";
inline constexpr RoutineName MYALERT = "MYALERT";
// A digit is accepted here because well_formed refuses a digit only in the first position.
inline constexpr RoutineName ODOMETER1 = "ODOMETER1";
inline constexpr RoutineName PGDN_UP = "PGDN_UP";
inline constexpr RoutineName PRNGETCONFIG = "PRNGETCONFIG";
inline constexpr RoutineName PRNREDIRECT = "PRNREDIRECT";
inline constexpr RoutineName PRNSETOUTFILE = "PRNSETOUTFILE";
inline constexpr RoutineName PRNVIEWPRN = "PRNVIEWPRN";
inline constexpr RoutineName PRZERWA = "PRZERWA";
inline constexpr RoutineName QUITPROGRAM = "QUITPROGRAM";
inline constexpr RoutineName READMODAL = "READMODAL";
inline constexpr RoutineName READTKLAW = "READTKLAW";
inline constexpr RoutineName READVALPRMS = "READVALPRMS";
inline constexpr RoutineName SAMBA = "SAMBA";
inline constexpr RoutineName SAVEDODPAR = "SAVEDODPAR";
inline constexpr RoutineName SELDICTINIT = "SELDICTINIT";
inline constexpr RoutineName SELECT = "SELECT";
inline constexpr RoutineName SETDRVRGET = "SETDRVRGET";
inline constexpr RoutineName SETDRVRPAR = "SETDRVRPAR";
inline constexpr RoutineName SETDRVRPATH = "SETDRVRPATH";
inline constexpr RoutineName SETKBUFFER = "SETKBUFFER";
inline constexpr RoutineName SETONLOCK = "SETONLOCK";
inline constexpr RoutineName SETT = "SETT";
inline constexpr RoutineName SETUPD = "SETUPD";
inline constexpr RoutineName SETUPN = "SETUPN";
inline constexpr RoutineName SPRHASLO = "SPRHASLO";
inline constexpr RoutineName STARTEWID = "STARTEWID";
inline constexpr RoutineName STARTFUN = "STARTFUN";
inline constexpr RoutineName STARTGR = "STARTGR";
inline constexpr RoutineName STARTWYDR = "STARTWYDR";
// This constant sits in xb::rn and is spelt in upper case, so it does not clash with xb::str from
// numfmt.h; C++ identifiers are case-sensitive.
inline constexpr RoutineName STR = "STR";
inline constexpr RoutineName SZUKLIT = "SZUKLIT";
inline constexpr RoutineName SZUK_EW = "SZUK_EW";
inline constexpr RoutineName TABKLAW = "TABKLAW";
inline constexpr RoutineName TIME = "TIME";
inline constexpr RoutineName UNSETT = "UNSETT";
inline constexpr RoutineName UPDATEVALPRM = "UPDATEVALPRM";
inline constexpr RoutineName USER_IDENT = "USER_IDENT";
inline constexpr RoutineName USER_NAME = "USER_NAME";
inline constexpr RoutineName USER_RIGHT = "USER_RIGHT";
inline constexpr RoutineName USER_STR = "USER_STR";
inline constexpr RoutineName USER_SYSTEM = "USER_SYSTEM";
inline constexpr RoutineName USTAW_SETPRN = "USTAW_SETPRN";
inline constexpr RoutineName VARSAVE = "VARSAVE";
inline constexpr RoutineName WALWYDRUKU = "WALWYDRUKU";
inline constexpr RoutineName WINDEVOUT = "WINDEVOUT";
inline constexpr RoutineName WINDEVPOS = "WINDEVPOS";
inline constexpr RoutineName WIN_GETOPENFILENAME = "WIN_GETOPENFILENAME";
inline constexpr RoutineName WIN_GETSAVEFILENAME = "WIN_GETSAVEFILENAME";
inline constexpr RoutineName WYDSZUK = "WYDSZUK";
inline constexpr RoutineName W_FORM1 = "W_FORM1";
inline constexpr RoutineName ZAPRZ = "ZAPRZ";
// W_FORM and W_FORM1 are separate texts and separate constants, so a call through one never
// reaches the routine registered under the other.
inline constexpr RoutineName W_FORM = "W_FORM";
inline constexpr RoutineName ZER_DEF_KLAW = "ZER_DEF_KLAW";
// The mail service (business layer), declared as hooks by the frame set-up.
inline constexpr RoutineName READMAILPARAMS = "READMAILPARAMS";
// These constants are checked for well-formedness like the rest. A layer outside the business
// layer that calls the mail service uses these constants rather than writing the literal itself.
inline constexpr RoutineName ZEVAPARSMAIL = "ZEVAPARSMAIL";
inline constexpr RoutineName ZEVASENDMAIL = "ZEVASENDMAIL";

// Routines of parts of the family not built here: a call through
// call_if_defined is a step that a run without them skips.
inline constexpr RoutineName EWIDTAB = "EWIDTAB";
// Only the spelling of these names is checked when compiling. Whether a routine exists under the
// name is settled at run time, when call_if_defined skips the step if it is absent.
inline constexpr RoutineName GETSYSPREPARE = "GETSYSPREPARE";
inline constexpr RoutineName HITTEST = "HITTEST";
inline constexpr RoutineName ISINSCOPE = "ISINSCOPE";
inline constexpr RoutineName MARKMODE = "MARKMODE";
inline constexpr RoutineName MOUSEINDOWN = "MOUSEINDOWN";
inline constexpr RoutineName MOUSEINESC = "MOUSEINESC";
inline constexpr RoutineName MOUSEINUP = "MOUSEINUP";
inline constexpr RoutineName PRNSNUMBER = "PRNSNUMBER";
inline constexpr RoutineName PROGSUMA = "PROGSUMA";
inline constexpr RoutineName ROB_STRUKT = "ROB_STRUKT";
inline constexpr RoutineName SCOPEHOME = "SCOPEHOME";
inline constexpr RoutineName SETMODE = "SETMODE";
inline constexpr RoutineName WINPRNSETPARAM = "WINPRNSETPARAM";
inline constexpr RoutineName ZAPL_REK = "ZAPL_REK";
// This is the last constant of the namespace. A new name added anywhere in the list gets the same
// compile-time check when its literal is written.
inline constexpr RoutineName ZGAS_REK = "ZGAS_REK";

}  // namespace xb::rn
