// The currency table's look-ups, the document, default and print
// currencies, the currency list and the unit check.
#include "business/currency/currency.h"
#include "business/currency/table_use.h"
#include "console/console.h"
#include "registers/list_engine.h"
#include "session/data_set.h"
#include "session/table_scope.h"
#include "ui/alert.h"
#include "ui/colors.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/strfun.h"

namespace biz {
namespace {

// The print currency of the run; empty: not chosen yet.
std::string& print_currency() {
  // One print currency for the whole run, shared by WALWYDRUKU, DISPWALWYDRUKU and
  // reset_print_currency; it keeps its value until reset_print_currency clears it.
  static std::string code;
  return code;
}

// The currency table (opened silently) for the length of a look-up.
struct CurrencyScope : TableUse {
  CurrencyScope() : TableUse(kCurrencyTable, "HPE") {}
};

// Positions on the row of `code`; false when there is none.
bool seek_currency(dbf::WorkArea& a, std::string_view code) {
  // The code is trimmed and padded to 3 for the seek, then the found row's trimmed WALUTA must
  // equal it, so "EU" finds "EU " and nothing else; a blank code is refused without seeking.
  const std::string c(xb::alltrim(code));
  return !c.empty() && session::seek(a, 1, xb::padr(c, 3)) && session::field_trim(a, "WALUTA") == c;
}

}  // namespace

std::string WALDOKUMENTU(xb::Date date) {
  if (date.empty()) date = xb::today();
  // 1994-12-31 gives "ZLS"; 1995-01-01 gives "ZLN".
  return date < xb::make_date(1995, 1, 1) ? "ZLS" : "ZLN";
}

std::string WALDOMYSLNA() {
  const xb::Value v = session::SETDRVRPAR(xb::Value(21));
  // A value that is not text, or is blank, falls back to today's document currency.
  const std::string code(v.is_str() ? xb::alltrim(v.str()) : std::string_view());
  return code.empty() ? WALDOKUMENTU(xb::today()) : code;
}

std::string WALWYDRUKU(const xb::Value& code) {
  // Any non-text argument, such as the default NIL, keeps the current choice; a blank text empties
  // it, so the next line picks the default again.
  if (code.is_str()) print_currency() = code.str();
  if (print_currency().empty()) print_currency() = WALDOMYSLNA();
  return print_currency();
}

void reset_print_currency() { print_currency().clear(); }

void DISPWALWYDRUKU() {
  if (!con::has_active_console()) return;
  con::Console& c = con::active_console();
  const std::string text = "Waluta: " + WALWYDRUKU();
  // With "Waluta: ZLN" (11 characters) on an 80-column screen, writing starts at column 67 and
  // ends at column 77, leaving 78 and 79 free.
  c.write_at(reg::menu_row() + 1, c.screen_cols() - 2 - int(text.size()), text, ui::color_attr("C_S"));
}

std::string NAZWAWALUTY(std::string_view code) {
  CurrencyScope s;
  if (!s.ok() || !seek_currency(s.area(), code)) return std::string(code);
  return session::field_text(s.area(), "SKROT");
}

double GETEUROP(std::string_view code) {
  CurrencyScope s;
  if (!s.ok() || !seek_currency(s.area(), code)) return 0;
  return session::field_num(s.area(), "P_EURO");
}

bool currency_known(std::string_view code) {
  CurrencyScope s;
  return s.ok() && seek_currency(s.area(), code);
}

CurrencyList WALUTYLISTA(const xb::Value& code, bool zloty_only) {
  CurrencyList l;
  if (!zloty_only) {
    CurrencyScope s;
    if (s.ok()) {
      dbf::WorkArea& a = s.area();
      session::walk(a, 1, [&] {
        l.codes.push_back(session::field_text(a, "WALUTA"));
        l.texts.push_back(l.codes.back() + " " + std::string(xb::rtrim(session::field_text(a, "NAZWA"))));
        return true;
      });
    }
  }
  // Used when zloty_only is set, or when the table could not be opened or has no rows.
  if (l.codes.empty()) {
    l.texts = {"ZLS Stary " + xb::pl("złoty"), "ZLN Nowy " + xb::pl("złoty")};
    l.codes = {"ZLS", "ZLN"};
  }
  auto position_of = [&l](std::string_view c) {
    for (size_t i = 0; i < l.codes.size(); ++i)
      if (xb::alltrim(l.codes[i]) == xb::alltrim(c)) return int(i) + 1;
    return 0;
  };
  // A non-blank code missing from the list is appended with " ?" so the list still shows it.
  if (code.is_str() && !xb::blank_text(code.str()) && position_of(code.str()) == 0) {
    l.codes.push_back(code.str());
    l.texts.push_back(code.str() + " ?");
  }
  // When the default currency is not listed, the first entry is chosen.
  l.position = std::max(1, position_of(WALDOMYSLNA()));
  return l;
}

bool unit_allowed(const xb::Value& unit) {
  // A non-numeric unit becomes -1 and fails every comparison; equality is exact, so 10.5 is
  // refused.
  const double u = unit.num_or(-1);
  return u == 1 || u == 10 || u == 100 || u == 1000 || u == 10000;
}

bool SPRAWDZJ(const xb::Value& unit) {
  if (unit_allowed(unit)) return true;
  ui::alert(xb::pl("Wprowadzono złą jednostkę! Jednostka może mieć wartość 1,10,100,1000,10000."));
  return false;
}

}  // namespace biz
