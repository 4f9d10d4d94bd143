// The registry of hooks of the FK tool: routines it calls by name that
// belong to the full accounting program (empty here for good) or to other
// programs of the family.  Each is declared only when no routine of
// that name exists, so the real routine, whenever it is registered, takes
// its place; tests replace them with doubles the same way.
//
// Empty routines of the full accounting program (any arguments, do nothing,
// answer NIL): STARTEWID ENDFUN SZUKKONTO GETDIRPACZ STRUC_GRAP STRUC_RAP
// TAB_SLOW SLOW_ASSIGN WYS_NAGL SLOW_GET SZUKKSYNT UST_SUBK FK_KONW
// CHOICELIST XBOOGRAP XBORAP WEZ_MC WEZ_NPACZ WEZMMNRP OTWRZ_ZB FKKONTR
// ROB_ROBMC GENFILENAME WSP ROB_ROB K_KONTSL WEZ_DZIENNIK INIC_NK OTW_ROZR
// KAS_R_ROZ.  GETDIRPACZ answering NIL makes the package openers need an
// explicit folder; XBORAP answering NIL makes the report-table entry of the
// table service do nothing.
//
// Defaults for routines of other parts, with what they answer until the
// real ones are registered (callers that test a result get the empty value
// they treat as "no" or "nothing"):
//   STARTER (n, s)          on the first call the login HASLO(n) when it
//                           is registered, then true (the launcher start-up
//                           replaces it); false afterwards: ends OLMAR
// The data-set, user and rights routines (SETDRVRGET, SETDRVRPATH,
// SETDRVRPAR, USER_RIGHT, USER_STR ...) are the frame's session services,
// registered by the program before this registry.
//   KONIECPRACY ()          asks "Koniec pracy modułu <name> ?" Tak/Nie,
//                           true for "Tak"
//   INFOPROGRAMU            NIL (show nothing)
// The module identity (GCFGNS ...), GCFGINFO, MENUDATA and CHECKMENUPOS
// are the frame's (module_identity.h), registered here when missing.
//   PATH_EXIST (folder)     whether the folder exists
//   NALKSO REPOZABILANS OBSL_ZB SORT_ZB K_STR1 K_STR2 K_STR3 K_SP2 K_SP3
//   DUPKSO PRZ_POZ UST_NUM PRZ_DZ   NIL (the operations of the checks,
//                           table services and renumbering)
#pragma once

namespace fk {

void register_placeholders();

// The default end of work: "Koniec pracy modułu <name> ?" with "Tak" and
// "Nie"; true for "Tak".
bool end_of_work_question();

}  // namespace fk
