/*
 * Reads the KSO balance card's opening amounts BOWN/BOMA and its month pairs as exact amounts, and
 * answers them as numbers to the scripting layer. month_field builds a month's field name,
 * amount_field reads one field, and months_amount and balance_amount add ranges of months. The
 * KSO* routines read the current record of the KSO area, while the DAJ_* routines wrap the same
 * sums as blocks whose text is their expression. SUMYKSO walks KSO over a range of accounts and
 * calls such a block for each record, and TESTSUM is a dialog that runs the DAJ_* blocks through
 * SUMYKSO.
 */
#include "fk/data/balances.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_vars.h"
#include "tables/table_open.h"
#include "ui/alert.h"
#include "ui/get_ext.h"
#include "xbase/cp852.h"
#include "xbase/numfmt.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Amount;
using xb::Value;

constexpr int kMonths = 13;

// Side 'W' gives "WN" and any other side gives "MA", followed by the month in two digits: ('M', 3)
// gives "MA03". Callers keep the month within 1..13.
std::string month_field(char side, int month) {
  char b[8];
  std::snprintf(b, sizeof b, "%c%c%02d", side == 'W' ? 'W' : 'M', side == 'W' ? 'N' : 'A', month);
  return b;
}

// nullptr only when no set of work areas is installed.
dbf::WorkArea* selected_or_none() {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  return areas ? &areas->selected_area() : nullptr;
}

// Numbers are truncated toward zero, and text is read with atoi after trimming, so " 5" gives 5
// and a non-numeric text gives 0. Any other type gives dflt.
int int_of(const Value& v, int dflt) {
  if (v.is_num()) return int(v.num());
  if (v.is_str()) return std::atoi(std::string(xb::alltrim(v.str())).c_str());
  return dflt;
}

// NIL means the argument was left out. Any other value, even text that is not a number, becomes an
// int, with 0 as its fallback.
std::optional<int> opt_int(const Value& v) {
  if (v.is_nil()) return std::nullopt;
  return int_of(v, 0);
}

// With KSO not open the answer is 0 at two decimals, not a failure.
Amount from_kso(const std::function<Amount(dbf::WorkArea&)>& f) {
  dbf::WorkArea* a = kso_area();
  return a ? f(*a) : Amount::from_units(0, 2);
}

// The amount a block answered, for the exact sum.
Amount amount_of(const Value& v) {
  if (!v.is_num()) return Amount::from_units(0, 2);
  // A number with unknown decimals is taken at 2 decimals, and more than 9 decimals are cut to 9
  // before rounding to exact units.
  int dec = v.number().dec >= 0 ? v.number().dec : 2;
  return Amount::round_from(v.num(), std::min(dec, 9));
}

}  // namespace

dbf::WorkArea* kso_area() { return area_of("KSO"); }

Amount amount_field(dbf::WorkArea& a, std::string_view name) {
  Amount out = Amount::from_units(0, 2);
  int pos = a.field_pos(name);
  if (pos < 0 || !a.field_amount(pos, &out)) return Amount::from_units(0, 2);
  return out;
}

Amount month_amount(dbf::WorkArea& a, char side, int month) {
  if (month < 1 || month > kMonths) return Amount::from_units(0, 2);
  return amount_field(a, month_field(side, month));
}

Amount months_amount(dbf::WorkArea& a, char side, int first, int last) {
  Amount sum = Amount::from_units(0, 2);
  // The range is clamped to 1..13, so months_amount(a, 'W', 0, 20) adds WN01..WN13, and a first
  // month above the last adds nothing.
  for (int m = std::max(first, 1); m <= std::min(last, kMonths); ++m) sum += month_amount(a, side, m);
  return sum;
}

Amount balance_amount(dbf::WorkArea& a, int n) {
  // Example: BOWN 100, BOMA 30, WN01 50 and MA01 20 with n=1 give 100.
  return amount_field(a, "BOWN") - amount_field(a, "BOMA") + months_amount(a, 'W', 1, n) -
         months_amount(a, 'M', 1, n);
}

Value amount_value(const Amount& a) { return Value::num(a.to_double(), 0, a.scale()); }

// Only the last two characters of MEMMM count: a text ending in "07" gives 7, and a blank or
// non-numeric ending gives 0.
int current_month() { return int_of(Value(std::string(xb::right(var_text("MEMMM"), 2))), 0); }

Value KSOMIES(char side, std::optional<int> n) {
  int month = n.value_or(current_month());
  return amount_value(from_kso([&](dbf::WorkArea& a) { return month_amount(a, side, month); }));
}

Value KSONAR(char side, std::optional<int> n) {
  // Without n, the default 14 covers months 1..13. n=5 gives months 1..4, and any n above 14
  // counts as 14.
  int last = std::min(n.value_or(14), 14) - 1;
  return amount_value(from_kso([&](dbf::WorkArea& a) { return months_amount(a, side, 1, last); }));
}

Value KSOALL(char side, std::optional<int> n) {
  int last = std::min(n.value_or(14), 14) - 1;
  return amount_value(from_kso([&](dbf::WorkArea& a) {
    return amount_field(a, side == 'W' ? "BOWN" : "BOMA") + months_amount(a, side, 1, last);
  }));
}

Value KSOSALDO(std::optional<int> n) {
  // Without n the balance runs through month 13; a larger n is clamped there by months_amount.
  int last = n.value_or(kMonths);
  return amount_value(from_kso([&](dbf::WorkArea& a) { return balance_amount(a, last); }));
}

xb::BlockPtr DAJ_BO(char side) {
  // The block always reads the KSO area, whichever area is selected.
  std::string field = side == 'W' ? "BOWN" : "BOMA";
  return xb::make_block(
      [field](xb::Args) { return amount_value(from_kso([&](dbf::WorkArea& a) { return amount_field(a, field); })); },
      "KSO->" + field);
}

xb::BlockPtr DAJ_MIES(char side, std::optional<int> n) {
  // The default month is the whole of MEMMM read by int_of, unlike current_month, which reads only
  // its last two characters. A month outside 1..13 gives a block that answers 0 with the text "0".
  int month = n.value_or(int_of(var_value("MEMMM"), 0));
  if (month < 1 || month > kMonths) return xb::make_block([](xb::Args) { return Value(0); }, "0");
  std::string field = month_field(side, month);
  return xb::make_block(
      [field](xb::Args) { return amount_value(from_kso([&](dbf::WorkArea& a) { return amount_field(a, field); })); },
      "KSO->" + field);
}

xb::BlockPtr DAJ_NAR(char side, int n) {
  int last = std::min(n, 14) - 1;
  std::string text;
  // The text lists "+WN01+WN02..." up to the last month, or "0" when n is 1 or less. The block
  // sums the selected work area, not KSO.
  for (int m = 1; m <= std::min(last, kMonths); ++m) text += "+" + month_field(side, m);
  if (text.empty()) text = "0";
  return xb::make_block(
      [side, last](xb::Args) {
        dbf::WorkArea* a = selected_or_none();
        return amount_value(a ? months_amount(*a, side, 1, last) : Amount::from_units(0, 2));
      },
      text);
}

xb::BlockPtr DAJ_SALDO(int n) {
  int last = std::min(std::min(n, 14), kMonths);
  std::string text = "KSO->bown-KSO->boma";
  for (int m = 1; m <= last; ++m) text += "+" + month_field('W', m) + "-" + month_field('M', m);
  return xb::make_block(
      [last](xb::Args) {
        // The opening balance always comes from KSO, while the months come from the selected area;
        // with no areas installed only the opening balance is answered. For n=2 the text is
        // "KSO->bown-KSO->boma+WN01-MA01+WN02-MA02".
        dbf::WorkArea* a = selected_or_none();
        Amount bo = from_kso([](dbf::WorkArea& k) { return amount_field(k, "BOWN") - amount_field(k, "BOMA"); });
        if (!a) return amount_value(bo);
        return amount_value(bo + months_amount(*a, 'W', 1, last) - months_amount(*a, 'M', 1, last));
      },
      text);
}

Value SUMYKSO(const std::string& from, const std::string& to_arg, const Value& n, const xb::BlockPtr& block) {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  dbf::WorkArea* a = kso_area();
  Amount sum = Amount::from_units(0, 2);
  if (!areas || !a || !block) return amount_value(sum);
  // An empty upper bound makes from both the first and the last account prefix.
  std::string to = to_arg.empty() ? from : to_arg;
  // The selection, record and order are saved before KSO is selected, so that all three can be put
  // back at the end.
  int selected = areas->selected();
  uint32_t recno = a->recno();
  int order = a->order_number();
  areas->select_number(a->number());
  // A failed move is raised (the run's error handler shows and logs it)
  // and ends the sum: a part of the card is never answered as the whole.
  bool at = a->order_count() == 0
                ? top_checked(*a)
                : order_checked(*a, 1) && dbf::checked("DBSEEK", [&] { return a->seek(Value(from), true); });
  // Without an index the walk starts at the top. Otherwise order 1 is set and a seek for from
  // positions the start. The block gets n as its only argument.
  if (at) {
    Value arg = n;
    while (!a->eof()) {
      // The walk stops at the first account whose first len(to) characters sort after to: with to
      // "20", "2099" is still summed and "21" ends it.
      if (xb::left(raw_field(*a, "KONTO"), long(to.size())) > to) break;
      sum += amount_of(block->call(xb::Args(&arg, 1)));
      if (!skip_checked(*a)) break;
    }
  }
  // The order is put back first, then the record under it, then the selection.
  if (order_checked(*a, order)) dbf::checked("DBGOTO", [&] { return a->go_to(recno); });
  areas->select_number(selected);
  return amount_value(sum);
}

namespace {

ui::BGetPtr testsum_field(Value& place, const char* name, const char* prompt, int row, const char* picture,
                          std::function<bool(const Value&)> accept) {
  ui::AlertGetSpec s;
  s.binding = con::ref_binding(place);
  s.name = name;
  s.picture = picture;
  s.prompt = xb::pl(prompt);
  s.row = row;
  // The valid block receives the get object. Anything other than a GetField fails validation;
  // otherwise accept judges the value being edited.
  s.valid = xb::make_block([accept](xb::Args a) {
    if (a.empty() || !a[0].is_object()) return Value(false);
    auto g = std::dynamic_pointer_cast<con::GetField>(a[0].object());
    return Value(g ? accept(g->value()) : false);
  });
  return ui::ALERTGET(s);
}

}  // namespace

void TESTSUM() {
  xb::RoutineFrame routine("TESTSUM");
  if (!OPENKSO()) return;
  int width = 0;
  if (dbf::WorkArea* a = kso_area()) {
    int pos = a->field_pos("KONTO");
    if (const dbf::Field* f = pos >= 0 ? a->field(pos) : nullptr) width = int(f->len());
  }
  // The edited values are held by pointer and bound by reference, so each round's dialog edits and
  // shows the same values.
  auto start = std::make_shared<Value>(Value(std::string(size_t(width), ' ')));
  auto end = std::make_shared<Value>(Value(std::string(size_t(width), ' ')));
  auto month = std::make_shared<Value>(Value::num(0, 2, 0));
  auto sound_month = [](const Value& v) { return v.num_or(0) >= 1 && v.num_or(0) <= kMonths; };
  for (;;) {
    Value fields = Value::array();
    fields.items().push_back(Value(xb::ObjectPtr(testsum_field(
        *start, "KPOCZ", "Konto początkowe:", 0, "", [](const Value& v) { return !xb::blank_text(v.str_or()); }))));
    fields.items().push_back(Value(xb::ObjectPtr(
        testsum_field(*end, "KKON", "konto końcowe:   ", 1, "", [](const Value&) { return true; }))));
    fields.items().push_back(
        Value(xb::ObjectPtr(testsum_field(*month, "MIES", "Miesiąc:         ", 2, "99", sound_month))));
    *end = *start;
    std::vector<Value> args = {Value("TESTSUM"), fields};
    // MYALERT answering 0 closes the test.
    if (ui::MYALERT(xb::Args(args.data(), args.size())).num_or(0) == 0) break;
    // The entered values are checked again after the dialog.
    if (xb::blank_text(start->str_or()) || !sound_month(*month)) {
      ui::alert(xb::pl("Miesiąc spoza zakresu 1-13 lub puste konto."));
      continue;
    }
    int n = int(month->num());
    std::string from(xb::rtrim(start->str_or())), to(xb::rtrim(end->str_or()));
    auto line = [&](const char* label, const xb::BlockPtr& b) {
      // Each result is the block's sum over the range, shown 17 wide with 2 decimals.
      return std::string(label) + xb::str(SUMYKSO(from, to, Value(n), b).num_or(0), 17, 2);
    };
    std::string text = "wynik:;" + line("daj_saldo  ", DAJ_SALDO(n)) + ";" + line("daj_narWN  ", DAJ_NAR('W', n)) +
                       ";" + line("daj_narMA  ", DAJ_NAR('M', n)) + ";" + line("daj_miesWN ", DAJ_MIES('W', n)) +
                       ";" + line("daj_miesMA ", DAJ_MIES('M', n)) + ";" + line("daj_BOWN   ", DAJ_BO('W')) + ";" +
                       line("daj_BOMA   ", DAJ_BO('M'));
    ui::alert(text);
  }
  // KSO is closed when the loop ends.
  tables::ZEVACLOSE(std::string("KSO"));
}

void register_balances() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  // Each routine is registered twice, with the suffix WN for side 'W' and MA for side 'M'.
  for (char side : {'W', 'M'}) {
    std::string s = side == 'W' ? "WN" : "MA";
    r::define("KSOMIES" + s, [side](Args a) { return KSOMIES(side, opt_int(arg(a, 0))); });
    r::define("KSONAR" + s, [side](Args a) { return KSONAR(side, opt_int(arg(a, 0))); });
    r::define("KSOALL" + s, [side](Args a) { return KSOALL(side, opt_int(arg(a, 0))); });
    r::define("DAJ_BO" + s, [side](Args) { return Value(DAJ_BO(side)); });
    r::define("DAJ_MIES" + s, [side](Args a) { return Value(DAJ_MIES(side, opt_int(arg(a, 0)))); });
    // DAJ_NAR defaults to 14, which covers months 1..13.
    r::define("DAJ_NAR" + s, [side](Args a) { return Value(DAJ_NAR(side, int_of(arg(a, 0), 14))); });
  }
  // KSOPOPWN takes the last two characters of MEMMM, KSOPOPMA its value:
  // the same for a two-character MEMMM.
  r::define("KSOPOPWN", [](Args) { return KSONAR('W', current_month()); });
  r::define("KSOPOPMA", [](Args) { return KSONAR('M', int_of(var_value("MEMMM"), 0)); });
  r::define("KSOSALDO", [](Args a) { return KSOSALDO(opt_int(arg(a, 0))); });
  // DAJ_SALDO also defaults to 14, which is clamped to month 13.
  r::define("DAJ_SALDO", [](Args a) { return Value(DAJ_SALDO(int_of(arg(a, 0), 14))); });
  r::define("SUMYKSO", [](Args a) {
    return SUMYKSO(arg(a, 0).str_or(), arg(a, 1).str_or(), arg(a, 2),
                   arg(a, 3).is_block() ? arg(a, 3).block() : xb::BlockPtr());
  });
  r::define("TESTSUM", [](Args) { TESTSUM(); return Value(); });
}

}  // namespace fk
