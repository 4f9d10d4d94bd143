// The runtime's built-in functions, registered by name in the routine
// registry (routines.h): text, number, date, type and conversion functions
// (SUBSTR, STR, DTOS, TRANSFORM, VALTYPE, ...), the file functions of the
// platform layer (FILE, FERASE, FRENAME) and the memory-variable functions
// (TYPE is the evaluator's).  Table functions are registered by the table
// layer, DESCEND by the evaluator.
//
// Argument checking follows the runtime: a wrong argument type raises an
// argument error (gen code kGenArg, operation = the function name) through
// xb::raise; the handler's substitute becomes the result.
#pragma once

namespace xb {

// Registers every built-in.  Safe to call more than once: only the first
// call registers, so a routine that replaced a built-in stays in place.
void register_builtins();

}  // namespace xb
