/*
 * Hint and search routines for customer fields, each run with the area aliased KL selected and the
 * caller's selection given back afterwards. in_customers switches areas around the call, and the
 * shared builders supply the list pieces the drop-down routines need: a line block that joins
 * KLIENT and MIASTO of the record under the pointer, a header sized to the field and a value block
 * answering KLIENT. register_customer_hints exposes the routines by name; each takes the get
 * object as its first argument and answers false for anything else.
 */
#include "ui/customer_hints.h"

#include <algorithm>
#include <functional>

#include "console/console.h"
#include "dbf/table_routines.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "ui/dropdown.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace ui {

using xb::Value;

namespace {

// Reads the field from whichever area is selected at the time of the call. The answer is nil when
// no work areas are installed; a failed read is reported through dbf::checked.
Value field_of(const char* name) {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  Value v;
  if (areas) dbf::checked("FIELDGET", [&] { return areas->selected_area().get(name, v); });
  return v;
}

// Runs `f` with the customers' area selected; false when KL is not open.
bool in_customers(const std::function<bool()>& f) {
  // find_alias answers zero or less for an alias that is not open, and then `f` is never called
  // and the selection stays untouched.
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  const int kl = areas ? areas->find_alias("KL") : 0;
  if (kl <= 0) return false;
  const int selected = areas->select(kl);
  const bool r = f();
  areas->select(selected);
  return r;
}

HintList customer_list(con::GetField& g, int order) {
  HintList h;
  h.order = order;
  // Evaluated for each listed record while KL is selected, so both fields come from the record
  // being drawn.
  h.line = xb::make_block([](xb::Args) { return Value(field_of("KLIENT").str_or() + " " + field_of("MIASTO").str_or()); });
  // The customer column is at least six wide. With a field width of 4 the header is "Klient
  // Miasto"; with 10 it is "Klient" followed by four blanks, then " Miasto".
  h.header = xb::padr("Klient", std::max(6, g.width())) + " Miasto";
  return h;
}

xb::BlockPtr customer_value() {
  return xb::make_block([](xb::Args) { return field_of("KLIENT"); });
}

void redisplay(con::GetField& g) {
  if (con::has_active_console()) g.display(con::active_console());
}

}  // namespace

bool SZUK_NKL(con::GetField& g) {
  return in_customers([&] { return MYDBDEFAULT(g, customer_value(), customer_list(g, 1), Value("")); });
}

bool SZUKKLKL(con::GetField& g) {
  return in_customers([&] { return MYDBSEARCH(g, customer_list(g, 1), Value("")); });
}

bool SZUKKLMI(con::GetField& g) {
  return in_customers([&] { return MYDBSEARCH(g, customer_list(g, 2), Value("")); });
}

bool DEFAULTKL(con::GetField& g, bool take_current) {
  // Copies KLIENT of the current KL record into the variable. A focused field is reset so its edit
  // buffer reloads from the new value.
  const bool done = take_current ? in_customers([&] {
    g.var_put(field_of("KLIENT"));
    if (g.has_focus()) g.reset();
    return true;
  })
                                 : SZUK_NKL(g);
  redisplay(g);
  return done;
}

void register_customer_hints() {
  namespace r = xb::routines;
  // Only a get object passed first reaches `f`. A missing argument, a non-object or an object of
  // another class answers false.
  auto with_field = [](xb::Args a, const std::function<bool(con::GetField&)>& f) {
    if (!a.empty() && a[0].is_object())
      if (auto g = std::dynamic_pointer_cast<con::GetField>(a[0].object())) return Value(f(*g));
    return Value(false);
  };
  r::define("SZUK_NKL", [with_field](xb::Args a) { return with_field(a, SZUK_NKL); });
  r::define("SZUKKLKL", [with_field](xb::Args a) { return with_field(a, SZUKKLKL); });
  r::define("SZUKKLMI", [with_field](xb::Args a) { return with_field(a, SZUKKLMI); });
  r::define("DEFAULTKL", [with_field](xb::Args a) {
    // A missing second argument or a non-logical one counts as false, so the hint list runs.
    const bool take = a.size() > 1 && a[1].bool_or(false);
    return with_field(a, [take](con::GetField& g) { return DEFAULTKL(g, take); });
  });
}

}  // namespace ui
