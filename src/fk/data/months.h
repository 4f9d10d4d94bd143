// Posting months of the financial year being worked on.
//
// The year starts at the calendar month held in MEMMC ("YYYYMM"); its
// months are numbered from 1 at that start, 13 and 14 are closing periods.
// MEMMM holds the current posting month as two characters.  Every routine
// reads MEMMC and MEMMM when called, so a year switch takes effect at once.
//
// MCFIN answers posting month numbers below 1 for calendar months before
// the year's start (January of a year starting in April gives -2); callers
// test "< 1".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "xbase/value.h"

namespace fk {

// Calendar year and month of a "YYYYMM"-like text (first four and last two
// characters); 0 for what is not a number.
struct YearMonth {
  int year = 0;
  int month = 0;
};
YearMonth split_year_month(std::string_view text);
// The start of the financial year being worked on, from MEMMC.
YearMonth year_start();

// Posting month number of a month text ("YYYY" + separator + "MM"); months
// above 12 come back as they are.  Below 0 shows "Błędnie ustawiony miesiąc
// księgowy..." (0 is shown nothing: the month just before the start).
int MCFIN(std::string_view text);
// "YYYY/MM" of posting month n (13: "YYYY/MM/13" of the start unless plain).
std::string MCNUMPRAWD(const xb::Value& n, bool plain = false);
// "<month name>/YYYY" of posting month n (13: "13/YYYY/MM" unless plain).
std::string MCPRAWD(const xb::Value& n, bool plain = false);
std::string STRMCFIN(int n);
// Posting month of a date's calendar month, as number or two-digit text.
xb::Value D2MM(xb::Date date, bool as_text);
std::string DATE2RRRRMM();
std::string POPRZEDNIMC(std::string_view ym);
std::string NASTMC(std::string_view ym);
// "YYYYMM" of a calendar month → "YYYY" + its two-digit posting month.
std::string TRAN_MC(std::string_view ym);
// "YYYY/MM" of the last month of the year worked on; nothing when MEMMC is
// not in the year list.
std::optional<std::string> DAJ_OSTMC();
// The check of a month range field (which: 1 start, 2 end).
bool OK_MC(const xb::Value& from, const xb::Value& to, int which, const xb::Value& current, bool strict);
bool MC_NIE14(bool quiet);
// Stores the closing-period label from a "YYYYMM" text; answers it.
std::string MC13(const xb::Value& ym);
bool SPRARCH();
bool ROK(bool write_kind);

void register_months();

}  // namespace fk
