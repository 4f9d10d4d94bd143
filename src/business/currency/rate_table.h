// What the look-ups and the missing-rate dialog share about the rate table
// KURSY: its key on order 1 (KURS_KOD) and the valid-rate seek.
#pragma once

#include <string>
#include <string_view>

#include "dbf/work_area.h"
#include "xbase/value.h"

namespace biz::rates {

inline constexpr int kCodeDateOrder = 1;  // KURS_KOD.NTX

// The code in the field's width of 3.
std::string code3(std::string_view code);
// The key of order 1 for `code` on `date`: the code and the date's digits
// in descending form.
std::string code_date_key(std::string_view code, xb::Date date);
// Positions `a` on the newest rate of `code` dated on or before `date`
// (soft seek on order 1); false when the record reached is of another code.
bool seek_valid(dbf::WorkArea& a, std::string_view code, xb::Date date);
// Positions `a` on the oldest rate of `code` (the last of the code on
// order 1); false when the code has none.
bool seek_oldest(dbf::WorkArea& a, std::string_view code);
// The rate of `kind` (0 average, 1 selling, 2 buying) of the current record
// per unit (divided by JEDNOSTKA and rounded to 8 decimals when it is not 1).
double rate_per_unit(dbf::WorkArea& a, int kind);

}  // namespace biz::rates
