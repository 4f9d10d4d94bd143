/*
 * Converts between calendar year-months and posting months counted from the accounting year's
 * start, which is read from MEMMC on every call, and formats them for display. Posting month 1 is
 * MEMMC's month; 13 is the closing month and higher numbers run on past the year. OK_MC, MC_NIE14
 * and ROK check entered months and the archive state, telling the user through ui::alert.
 * register_months binds them all to their runtime names. The only state kept here is the label
 * MC13 last built.
 */
#include "fk/data/months.h"

#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "fk/data/fk_vars.h"
#include "frame/module_services.h"
#include "ui/alert.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Value;

int number_of(std::string_view text) {
  std::string t(xb::alltrim(text));
  if (t.empty()) return 0;
  // strtol stops at the first non-digit, so "2026/" reads 2026, and text with no leading digits
  // reads 0.
  return int(std::strtol(t.c_str(), nullptr, 10));
}

// VAL() of a number or a text.
int value_of(const Value& v) {
  if (v.is_num()) return int(v.num());
  if (v.is_str()) return number_of(v.str());
  return 0;
}

std::string two_digits(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}

std::string four_digits(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d", n);
  return b;
}

// Calendar year and month of posting month n.
YearMonth calendar_of(int n) {
  YearMonth s = year_start();
  int q = n + s.month - 1;
  // Example: year start 2025/07 and n = 8 give q = 14, so year 2026 and month 2.
  int year = s.year + (q > 12 ? 1 : 0);
  int month = ((q - 1) % 12 + 12) % 12 + 1;
  return {year, month};
}

}  // namespace

YearMonth split_year_month(std::string_view text) {
  std::string t(xb::alltrim(text));
  // The year is the first (up to) four characters and the month the last two, so "2026.03",
  // "2026/03" and "202603" all give 2026 and 3. Fewer than two characters give an empty YearMonth.
  if (t.size() < 2) return {};
  return {number_of(t.substr(0, std::min<size_t>(4, t.size()))), number_of(t.substr(t.size() - 2))};
}

YearMonth year_start() { return split_year_month(var_text("MEMMC")); }

int MCFIN(std::string_view text) {
  YearMonth ym = split_year_month(text);
  YearMonth s = year_start();
  int n;
  // A month above 12 is already a posting month number. Example with start 2025/07: "2026/02"
  // gives 12 + (2 - 7) + 1 = 8, "2025/05" gives -1 and the alert, while "2025/06" gives 0 with no
  // alert.
  if (ym.month > 12) n = ym.month;
  else if (ym.year == s.year) n = ym.month - s.month + 1;
  else if (ym.year > s.year) n = (ym.year - s.year) * 12 + (ym.month - s.month) + 1;
  else n = -1;
  if (n < 0)
    ui::alert(xb::pl("Błędnie ustawiony miesiąc księgowy.;"
                     "Miesiąc księgowy jest wcześniejszy od początku roku księgowego."));
  return n;
}

std::string STRMCFIN(int n) { return two_digits(n); }

std::string MCNUMPRAWD(const Value& nv, bool plain) {
  int n = value_of(nv);
  YearMonth s = year_start();
  YearMonth c = calendar_of(n);
  // Example with start 2025/07: n = 8 gives "2026/02", n = 13 gives "2025/07/13", and n = 14 gives
  // "2026/14"; with plain set, 13 and above use the calendar month instead.
  if (!plain && n == 13) return four_digits(s.year) + "/" + two_digits(s.month) + "/13";
  if (!plain && n >= 14) return four_digits(c.year) + "/" + STRMCFIN(n);
  return four_digits(c.year) + "/" + two_digits(c.month);
}

std::string MCPRAWD(const Value& nv, bool plain) {
  int n = value_of(nv);
  YearMonth s = year_start();
  if (!plain && n == 13) return "13/" + four_digits(s.year) + "/" + two_digits(s.month);
  YearMonth c = calendar_of(n);
  // Ordinary months are spelled out as lower-case names from MIESIAC; from 13 on, unless plain,
  // the number itself is shown.
  std::string month = !plain && n >= 13 ? two_digits(n) : xb::pl_lower(frame::MIESIAC(Value(c.month)));
  return month + "/" + four_digits(c.year);
}

Value D2MM(xb::Date date, bool as_text) {
  std::string ym = four_digits(xb::year(date)) + "." + two_digits(xb::month(date));
  // The date goes through MCFIN as "YYYY.MM", so a date before the year start raises the same
  // alert.
  int n = MCFIN(ym);
  return as_text ? Value(STRMCFIN(n)) : Value(n);
}

// This is always month 01 of today's year, whatever the year start.
std::string DATE2RRRRMM() { return four_digits(xb::year(xb::today())) + "01"; }

std::string POPRZEDNIMC(std::string_view ym) {
  YearMonth m = split_year_month(ym);
  // Example: "202601" gives "202512".
  if (--m.month < 1) m.month = 12, --m.year;
  return four_digits(m.year) + two_digits(m.month);
}

std::string NASTMC(std::string_view ym) {
  YearMonth m = split_year_month(ym);
  // Example: "202503" gives "202504", and a month above 12 such as "202513" rolls over to
  // "202601".
  if (m.month > 12) return four_digits(m.year + 1) + "01";
  return four_digits(m.year) + two_digits(m.month + 1);
}

std::string TRAN_MC(std::string_view ym) {
  int start = year_start().month;
  int m = split_year_month(ym).month;
  // Example: with start month 7, "202603" gives 3 - 7 + 13 = 9, so "202609"; the year part is kept
  // as typed.
  int n = m >= start ? m - start + 1 : m - start + 13;
  return std::string(xb::left(ym, 4)) + two_digits(n);
}

std::optional<std::string> DAJ_OSTMC() {
  xb::memvar::PrivateFrame frame;
  // TT and R_ROK are declared private under `frame` for TWORZTT, and TT is read back afterwards.
  xb::memvar::make_private("TT") = Value::array();
  xb::memvar::make_private("R_ROK") = Value(var_text("ARCHROK"));
  call("TWORZTT", {Value(true), Value(false)});
  const Value* tt = xb::memvar::find("TT");
  if (!tt || !tt->is_array()) return std::nullopt;
  const std::vector<Value>& years = tt->items();
  std::string memmc = var_text("MEMMC");
  for (size_t k = 0; k < years.size(); ++k) {
    if (!years[k].is_str() || years[k].str() != memmc) continue;
    // A match in the first entry answers MEMMM's posting month formatted; a later match answers
    // the month before the previous entry, e.g. a previous entry of "202407" gives "2024/06".
    if (k == 0) return MCNUMPRAWD(Value(var_text("MEMMM")));
    std::string last = POPRZEDNIMC(years[k - 1].str());
    return last.substr(0, 4) + "/" + last.substr(4, 2);
  }
  return std::nullopt;
}

bool OK_MC(const Value& from, const Value& to, int which, const Value& current, bool strict) {
  auto empty = [](const Value& v) { return !v.is_str() || xb::blank_text(v.str()); };
  int limit;
  // A current month of "13" means the closing month, and its limit comes from the last month
  // DAJ_OSTMC finds.
  if (current.is_str() && current.str() == "13") {
    std::optional<std::string> last = DAJ_OSTMC();
    limit = MCFIN(last.value_or(""));
  } else {
    limit = value_of(current);
  }
  // `which` picks the end being checked: 1 for the start, 2 for the end; any other value skips all
  // checks.
  if (which == 1 && empty(from)) return ui::alert(xb::pl("Wypełnij miesiąc początkowy.")), false;
  if (which == 2 && empty(to)) return ui::alert(xb::pl("Wypełnij miesiąc końcowy.")), false;
  if (which == 1 && MCFIN(from.str_or()) < 1) {
    ui::alert(xb::pl("Miesiąc początkowy mniejszy;od początku roku księgowego."));
    return false;
  }
  if (which == 2) {
    int end = MCFIN(to.str_or());
    if (end < 1) {
      ui::alert(xb::pl("Miesiąc końcowy mniejszy;od początku roku księgowego."));
      return false;
    }
    // The closing month 13 is never limited. With strict set, only ends past the limit are
    // refused; without it, an end equal to the limit is refused too. Example: limit 5 and end 5
    // pass only when strict.
    if (end != 13 && (strict ? end > limit : end >= limit)) {
      ui::alert(xb::pl("Miesiąc końcowy większy") + (strict ? "" : xb::pl(" lub równy")) + ";" +
                xb::pl("od bieżącego miesiąca księgowego"));
      return false;
    }
  }
  // A range that ends before it begins ("2026/13 .. 2026/12") would run
  // over no month at all: refused whichever end was typed last.
  if (!empty(from) && !empty(to) && (which == 1 || which == 2)) {
    const int begin = MCFIN(from.str_or()), end = MCFIN(to.str_or());
    if (begin >= 1 && end >= 1 && begin > end) {
      ui::alert(xb::pl("Miesiąc początkowy późniejszy;od miesiąca końcowego."));
      return false;
    }
  }
  return true;
}

bool MC_NIE14(bool quiet) {
  // MEMM14 true means the year is closed for good; quiet hides the alert but still refuses.
  if (!var_true("MEMM14")) return true;
  if (!quiet)
    ui::alert(xb::pl("Rok rozpoczynający się w ") + MCNUMPRAWD(Value(1)) + xb::pl(" został;") +
              xb::pl("ostatecznie zamknięty. Nie można już dopisać obrotów."));
  return false;
}

namespace {
std::string& closing_label() {
  // A function-local static, empty at first and shared by every MC13 call.
  static std::string label;
  return label;
}
}  // namespace

std::string MC13(const Value& ym) {
  // Example: "2025..." sets "2025/13"; shorter or non-text arguments return the previous label
  // unchanged.
  if (ym.is_str() && ym.str().size() >= 4) closing_label() = ym.str().substr(0, 4) + "/13";
  return closing_label();
}

// The texts are compared as text, not numbers, so both need the same digit layout for the order to
// follow the years.
bool SPRARCH() { return var_text("ARCHROK") < var_text("FKMC"); }

bool ROK(bool write_kind) {
  bool archived = SPRARCH();
  set_var("ARCHIWUM", Value(archived));
  // ARCHIWUM is set either way; the marker is written at row 2, column 6 only when asked and a
  // console is active.
  if (write_kind && con::has_active_console()) {
    con::Console& c = con::active_console();
    c.write_at(2, 6, archived ? "(archiw.)" : xb::pl("(bieżący)"));
  }
  return archived;
}

void register_months() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  r::define("MCFIN", [](Args a) { return Value(MCFIN(arg(a, 0).str_or())); });
  r::define("MCNUMPRAWD", [](Args a) { return Value(MCNUMPRAWD(arg(a, 0), arg(a, 1).bool_or(false))); });
  r::define("MCPRAWD", [](Args a) { return Value(MCPRAWD(arg(a, 0), arg(a, 1).bool_or(false))); });
  r::define("STRMCFIN", [](Args a) { return Value(STRMCFIN(value_of(arg(a, 0)))); });
  r::define("D2MM", [](Args a) {
    return arg(a, 0).is_date() ? D2MM(arg(a, 0).date(), arg(a, 1).bool_or(false)) : Value();
  });
  r::define("DATE2RRRRMM", [](Args) { return Value(DATE2RRRRMM()); });
  r::define("POPRZEDNIMC", [](Args a) { return Value(POPRZEDNIMC(arg(a, 0).str_or())); });
  r::define("NASTMC", [](Args a) { return Value(NASTMC(arg(a, 0).str_or())); });
  r::define("TRAN_MC", [](Args a) {
    // The converted text is written back into argument 0, and the answer is always true.
    if (!a.empty() && a[0].is_str()) a[0] = Value(TRAN_MC(a[0].str()));
    return Value(true);
  });
  // Does nothing and always answers true.
  r::define("TRAN2_MC", [](Args) { return Value(true); });
  r::define("DAJ_OSTMC", [](Args) {
    std::optional<std::string> last = DAJ_OSTMC();
    return last ? Value(*last) : Value();
  });
  r::define("OK_MC", [](Args a) {
    return Value(OK_MC(arg(a, 0), arg(a, 1), value_of(arg(a, 2)), arg(a, 3), arg(a, 4).bool_or(false)));
  });
  r::define("MC_NIE14", [](Args a) { return Value(MC_NIE14(arg(a, 0).bool_or(false))); });
  r::define("MC13", [](Args a) { return Value(MC13(arg(a, 0))); });
  r::define("SPRARCH", [](Args) { return Value(SPRARCH()); });
  // The marker is written only when ROK is called with no arguments.
  r::define("ROK", [](Args a) { return Value(ROK(a.empty())); });
}

}  // namespace fk
