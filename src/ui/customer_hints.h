// Hint fields over the customers table (alias KL, fields KLIENT and
// MIASTO), for the forms that take a customer: the hint list SZUK_NKL, the
// search lists SZUKKLKL (by customer, order 1) and SZUKKLMI (by town,
// order 2) and DEFAULTKL.  Each works in the customers' area and gives the
// selected area back; nothing happens while KL is not open.
#pragma once

#include "console/widgets/get_field.h"

namespace ui {

bool SZUK_NKL(con::GetField& g);
bool SZUKKLKL(con::GetField& g);
bool SZUKKLMI(con::GetField& g);
// With `take_current` the current customer goes into the field, else the
// hint list runs; the field is shown again either way.
bool DEFAULTKL(con::GetField& g, bool take_current);

void register_customer_hints();

}  // namespace ui
