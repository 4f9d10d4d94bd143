// Names by which one layer reaches a routine registered in another (or by
// a part of the family not built here), one constant each, so that a
// misspelt name does not compile.  scripts/check_layers.py checks that a
// routine registered elsewhere is called through these, that a layer calls
// upward only through a hook it declares (with its default), and that no
// name is registered twice by `define`.
#pragma once

#include <string_view>

namespace xb::rn {

// Registered by a layer of this system.
inline constexpr std::string_view BELL = "BELL";
inline constexpr std::string_view CHECKMTEWID = "CHECKMTEWID";
inline constexpr std::string_view CMT = "CMT";
inline constexpr std::string_view CZYT_DEF_KLAW = "CZYT_DEF_KLAW";
inline constexpr std::string_view CZYT_PAR_DRUK = "CZYT_PAR_DRUK";
inline constexpr std::string_view DBCLOSEANY = "DBCLOSEANY";
inline constexpr std::string_view DBCLOSEAREA = "DBCLOSEAREA";
inline constexpr std::string_view DBCOMMITALL = "DBCOMMITALL";
inline constexpr std::string_view DBSELECTAREA = "DBSELECTAREA";
inline constexpr std::string_view DISPHELPLINE = "DISPHELPLINE";
inline constexpr std::string_view DISPHELPTEXT = "DISPHELPTEXT";
inline constexpr std::string_view ENDPRINTDOC = "ENDPRINTDOC";
inline constexpr std::string_view ENDWYDR = "ENDWYDR";
inline constexpr std::string_view EOF_ = "EOF";
inline constexpr std::string_view ERRDOSDESC = "ERRDOSDESC";
inline constexpr std::string_view EWGRDOMT = "EWGRDOMT";
inline constexpr std::string_view EXTENSION = "EXTENSION";
inline constexpr std::string_view FILES = "FILES";
inline constexpr std::string_view GCFGDATETIME = "GCFGDATETIME";
inline constexpr std::string_view JAKIFILTR = "JAKIFILTR";
inline constexpr std::string_view LSPEC = "LSPEC";
inline constexpr std::string_view GCFGINFO = "GCFGINFO";
inline constexpr std::string_view GCFGINTERNAL = "GCFGINTERNAL";
inline constexpr std::string_view GCFGLIBDATETIME = "GCFGLIBDATETIME";
inline constexpr std::string_view GCFGLIBINTERNAL = "GCFGLIBINTERNAL";
inline constexpr std::string_view GCFGNS = "GCFGNS";
inline constexpr std::string_view GCFGNSS = "GCFGNSS";
inline constexpr std::string_view GCFGNSSS = "GCFGNSSS";
inline constexpr std::string_view GCFGNSSSS = "GCFGNSSSS";
inline constexpr std::string_view GETACTIVE = "GETACTIVE";
inline constexpr std::string_view GETDEFPRINTERNAME = "GETDEFPRINTERNAME";
inline constexpr std::string_view GETHELPITEM = "GETHELPITEM";
inline constexpr std::string_view GETLOCKHOLDER = "GETLOCKHOLDER";
inline constexpr std::string_view GETLOCKMESSAGE = "GETLOCKMESSAGE";
inline constexpr std::string_view GETPARRIGHT = "GETPARRIGHT";
inline constexpr std::string_view GETPARVAL = "GETPARVAL";
inline constexpr std::string_view GETWINMSG = "GETWINMSG";
inline constexpr std::string_view HASLO = "HASLO";
inline constexpr std::string_view INITPLSET = "INITPLSET";
inline constexpr std::string_view INITVALPRMS = "INITVALPRMS";
inline constexpr std::string_view KOLOR = "KOLOR";
inline constexpr std::string_view KOMENT = "KOMENT";
inline constexpr std::string_view KONWYDR = "KONWYDR";
inline constexpr std::string_view LOCALSET = "LOCALSET";
inline constexpr std::string_view LOCALUNSET = "LOCALUNSET";
inline constexpr std::string_view MOUSEINBTNCANCEL = "MOUSEINBTNCANCEL";
inline constexpr std::string_view MOUSEINBTNOK = "MOUSEINBTNOK";
inline constexpr std::string_view MSGEXCLAMATION = "MSGEXCLAMATION";
inline constexpr std::string_view MYALERT = "MYALERT";
inline constexpr std::string_view ODOMETER1 = "ODOMETER1";
inline constexpr std::string_view PRNGETCONFIG = "PRNGETCONFIG";
inline constexpr std::string_view PRNREDIRECT = "PRNREDIRECT";
inline constexpr std::string_view PRNSETOUTFILE = "PRNSETOUTFILE";
inline constexpr std::string_view PRNVIEWPRN = "PRNVIEWPRN";
inline constexpr std::string_view PRZERWA = "PRZERWA";
inline constexpr std::string_view QUITPROGRAM = "QUITPROGRAM";
inline constexpr std::string_view READMODAL = "READMODAL";
inline constexpr std::string_view READTKLAW = "READTKLAW";
inline constexpr std::string_view READVALPRMS = "READVALPRMS";
inline constexpr std::string_view SAVEDODPAR = "SAVEDODPAR";
inline constexpr std::string_view SELDICTINIT = "SELDICTINIT";
inline constexpr std::string_view SELECT = "SELECT";
inline constexpr std::string_view SETDRVRGET = "SETDRVRGET";
inline constexpr std::string_view SETDRVRPAR = "SETDRVRPAR";
inline constexpr std::string_view SETDRVRPATH = "SETDRVRPATH";
inline constexpr std::string_view SETKBUFFER = "SETKBUFFER";
inline constexpr std::string_view SETONLOCK = "SETONLOCK";
inline constexpr std::string_view SETUPD = "SETUPD";
inline constexpr std::string_view SETUPN = "SETUPN";
inline constexpr std::string_view SPRHASLO = "SPRHASLO";
inline constexpr std::string_view STARTEWID = "STARTEWID";
inline constexpr std::string_view STARTGR = "STARTGR";
inline constexpr std::string_view STARTWYDR = "STARTWYDR";
inline constexpr std::string_view STR = "STR";
inline constexpr std::string_view TIME = "TIME";
inline constexpr std::string_view UPDATEVALPRM = "UPDATEVALPRM";
inline constexpr std::string_view USER_IDENT = "USER_IDENT";
inline constexpr std::string_view USER_NAME = "USER_NAME";
inline constexpr std::string_view USER_RIGHT = "USER_RIGHT";
inline constexpr std::string_view USER_STR = "USER_STR";
inline constexpr std::string_view USER_SYSTEM = "USER_SYSTEM";
inline constexpr std::string_view USTAW_SETPRN = "USTAW_SETPRN";
inline constexpr std::string_view VARSAVE = "VARSAVE";
inline constexpr std::string_view WINDEVOUT = "WINDEVOUT";
inline constexpr std::string_view WINDEVPOS = "WINDEVPOS";
inline constexpr std::string_view WIN_GETOPENFILENAME = "WIN_GETOPENFILENAME";
inline constexpr std::string_view WIN_GETSAVEFILENAME = "WIN_GETSAVEFILENAME";
inline constexpr std::string_view WYDSZUK = "WYDSZUK";
inline constexpr std::string_view W_FORM1 = "W_FORM1";
inline constexpr std::string_view ZAPRZ = "ZAPRZ";
inline constexpr std::string_view W_FORM = "W_FORM";
inline constexpr std::string_view ZER_DEF_KLAW = "ZER_DEF_KLAW";

// Routines of parts of the family not built here: a call through
// call_if_defined is a step that a run without them skips.
inline constexpr std::string_view ABANKINIT = "ABANKINIT";
inline constexpr std::string_view EWIDTAB = "EWIDTAB";
inline constexpr std::string_view GETSYSPREPARE = "GETSYSPREPARE";
inline constexpr std::string_view HITTEST = "HITTEST";
inline constexpr std::string_view ISINSCOPE = "ISINSCOPE";
inline constexpr std::string_view MARKMODE = "MARKMODE";
inline constexpr std::string_view MOUSEINDOWN = "MOUSEINDOWN";
inline constexpr std::string_view MOUSEINESC = "MOUSEINESC";
inline constexpr std::string_view MOUSEINUP = "MOUSEINUP";
inline constexpr std::string_view PRNSNUMBER = "PRNSNUMBER";
inline constexpr std::string_view PROGSUMA = "PROGSUMA";
inline constexpr std::string_view READMAILPARAMS = "READMAILPARAMS";
inline constexpr std::string_view ROB_STRUKT = "ROB_STRUKT";
inline constexpr std::string_view SCOPEHOME = "SCOPEHOME";
inline constexpr std::string_view SETMODE = "SETMODE";
inline constexpr std::string_view WALWYDRUKU = "WALWYDRUKU";
inline constexpr std::string_view WINPRNSETPARAM = "WINPRNSETPARAM";
inline constexpr std::string_view ZAPL_REK = "ZAPL_REK";
inline constexpr std::string_view ZEVAPARSMAIL = "ZEVAPARSMAIL";
inline constexpr std::string_view ZGAS_REK = "ZGAS_REK";

}  // namespace xb::rn
