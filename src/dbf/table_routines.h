// The table functions of the runtime, registered by name in the routine
// registry: position and state (RECNO, EOF, BOF, FOUND, DELETED, RECCOUNT,
// LASTREC, FCOUNT, FIELDNAME, FIELDPOS, FIELDGET, FIELDPUT, ALIAS, SELECT,
// DBF, USED, NETERR, HEADER, RECSIZE, LUPDATE, DBSTRUCT), movement
// (DBGOTOP, DBGOBOTTOM, DBGOTO, DBSKIP, DBSEEK), changes (DBAPPEND,
// DBDELETE, DBRECALL, DBCOMMIT, DBCOMMITALL, __DBZAP, __DBPACK), locks
// (RLOCK, DBRLOCK, FLOCK, DBUNLOCK, DBUNLOCKALL, DBRUNLOCK, DBRLOCKLIST),
// areas (DBUSEAREA, DBCLOSEAREA, DBCLOSEALL, DBSELECTAREA, DBCREATE),
// filter (DBSETFILTER, DBFILTER, DBCLEARFILTER), orders (DBSETORDER,
// INDEXORD) and drivers (RDDSETDEFAULT, RDDNAME).
//
// They act on the installed set of work areas (WorkAreas::install).  An
// engine failure is raised as the runtime's error object (operation = the
// function name); the handler may retry (sharing and lock conflicts) or
// take the default, and the function then answers its failure value
// (.F., 0, NIL).  Paths are program paths (resolved by plat::resolve).
#pragma once

#include <functional>

#include "dbf/status.h"

namespace dbf {

// Registers every table function.  Safe to call more than once.
void register_table_routines();

// A table operation the program's own code makes for the user (a register
// putting its record back after a look ahead, a form releasing its lock):
// a failure is raised as the function `name` would raise it (the run's
// error handler logs and shows it, or has it retried), never dropped.
// Answers whether the operation succeeded.
bool checked(const char* name, const std::function<Status()>& op);

}  // namespace dbf
