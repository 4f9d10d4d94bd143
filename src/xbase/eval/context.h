// The seam between the expression evaluator and the work areas.
//
// The evaluator never includes the table engine.  It reaches fields through
// two small interfaces that the engine implements:
//   - FieldSource: one work area with a table in use (field positions by
//     name, reading and writing a field of the current record);
//   - EvalContext: the set of work areas (the selected one, one by alias or
//     number, selecting another).
// One EvalContext is in force for the whole process (`set_eval_context`).
// Compiled field references, and the engine's own routines registered in the
// routine registry (RECNO, DELETED, FIELDPOS ...), all find the work areas
// through it, so they always agree on which area is current.
//
// Binding: a compiled reference looks the field position up once and keeps
// it together with the source's generation.  A source answers a new
// generation whenever the table behind it changes (opened, closed, another
// table in its place, structure changed); the reference then looks the name
// up again.  Generations come from `next_field_generation()` so that no two
// tables ever share one, even when an area object is reused.
//
// Threading: the context, like the rest of the runtime, belongs to the one
// thread that runs the program.
#pragma once

#include <cstdint>
#include <string_view>

#include "xbase/value.h"

namespace xb::eval {

// One work area with a table in use.
class FieldSource {
 public:
  virtual ~FieldSource() = default;

  // Position (0-based) of the field `name` (CP852, any case, no padding), or
  // -1 when the table has no such field.
  virtual int field_pos(std::string_view name) const = 0;

  // Reads field `pos` of the current record into `out`.  When `out` already
  // holds a text, its storage should be reused (`out.str_mut().assign(...)`)
  // so that evaluating a key allocates nothing.  Character fields answer the
  // full padded width; memo fields a text marked memo; numeric fields a
  // number carrying the field's width and decimals; dates a Date; logicals a
  // bool.  At end of file the fields read as blank values of their type.
  // `pos` is one that field_pos answered under the current generation.
  virtual void get_field(int pos, Value& out) = 0;

  // Stores `v` into field `pos` of the current record.  A value of the wrong
  // type or one that does not fit the field is raised as a runtime error
  // (data type 33, data width 34); nothing is stored then.
  virtual void put_field(int pos, const Value& v) = 0;

  // Changes whenever the table behind this area changes (see above).
  virtual uint64_t generation() const = 0;

  // The area's alias, upper case.
  virtual std::string_view alias() const = 0;
};

// The work areas of the program.
class EvalContext {
 public:
  virtual ~EvalContext() = default;

  // The selected area's table, or nullptr when no table is in use there.
  virtual FieldSource* current() = 0;

  // The area with alias `alias` (CP852, any case), or nullptr.  Aliases of
  // the form of a number ("3") are not areas here; use `by_number`.
  virtual FieldSource* by_alias(std::string_view alias) = 0;

  // The table of area `number` (1-based), or nullptr when none is in use.
  virtual FieldSource* by_number(int number) = 0;

  // Number of the selected area (1-based).
  virtual int selected() const = 0;

  // Selects area `number` and answers the previously selected one.
  virtual int select(int number) = 0;

  // Area number of alias `alias`, or 0 when no open area has it.
  virtual int area_of(std::string_view alias) = 0;
};

// The process-wide context.  The evaluator reads it at every evaluation, so
// a context installed after an expression was compiled is the one used.
// With no context installed, every name is a variable and `alias->name`
// raises "alias not found".  Answers the previous context; the caller keeps
// ownership of both.
EvalContext* set_eval_context(EvalContext* ctx);
namespace detail {
extern EvalContext* g_eval_context;
}
inline EvalContext* eval_context() { return detail::g_eval_context; }

// A generation number never answered before in this process (never 0).
uint64_t next_field_generation();

}  // namespace xb::eval
