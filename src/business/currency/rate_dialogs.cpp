// The missing-rate dialog of the look-ups and the rate dialog of an entry
// field (READKURS).
#include <functional>
#include <memory>

#include "business/currency/currency.h"
#include "business/currency/rate_table.h"
#include "console/console.h"
#include "frame/amounts.h"
#include "session/table_scope.h"
#include "tables/areas.h"
#include "tables/timed_locks.h"
#include "ui/alert.h"
#include "ui/get_ext.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/strfun.h"

namespace biz {
namespace {

using xb::Value;

// The keys whose bindings the missing-rate dialog clears: Home, PgDn, Up,
// End, Tab, PgUp, Down, F1 and F2-F10 with and without Shift, Ctrl, Alt.
std::vector<int> cleared_keys() {
  std::vector<int> keys = {1, 3, 5, 6, 9, 18, 24, 28};
  for (int k = -1; k >= -39; --k) keys.push_back(k);
  return keys;
}

// Saves and clears the bindings of a set of keys for the length of a scope
// and puts every one back when the scope ends, whichever way it ends.
class ClearedKeyBindings {
 public:
  explicit ClearedKeyBindings(const std::vector<int>& keys)
      : console_(con::has_active_console() ? &con::active_console() : nullptr) {
    if (!console_) return;
    saved_ = console_->bindings().save(keys);
    for (int k : keys) console_->bindings().unbind(k);
  }
  ~ClearedKeyBindings() {
    if (console_) console_->bindings().restore(saved_);
  }
  ClearedKeyBindings(const ClearedKeyBindings&) = delete;
  ClearedKeyBindings& operator=(const ClearedKeyBindings&) = delete;

 private:
  con::Console* console_;
  con::KeyBindings::Saved saved_;
};

ui::BGetPtr entry(Value& place, int row, const std::string& prompt, const char* picture,
                  std::function<bool()> valid = {}) {
  ui::AlertGetSpec s;
  s.binding = con::ref_binding(place);
  s.name = "KURS";
  s.picture = picture;
  s.prompt = prompt;
  s.row = row;
  if (valid) s.valid = xb::make_block([valid = std::move(valid)](xb::Args) { return Value(valid()); });
  return ui::ALERTGET(s);
}

int run_fields(const std::string& text, const std::vector<ui::BGetPtr>& fields) {
  Value list = Value::array();
  for (const ui::BGetPtr& g : fields) list.items().push_back(Value(xb::ObjectPtr(g)));
  std::vector<Value> args = {Value(text), list};
  return int(ui::MYALERT(xb::Args(args.data(), args.size())).num_or(0));
}

// The rates the user typed for one currency and date.
struct TypedRates {
  Value date, buying, selling, average, unit;
};

// Appends the typed rates to the rate table in `a` (reusing a removed
// record); false when the append or a field failed.
bool store_rates(dbf::WorkArea& a, std::string_view code, const TypedRates& t) {
  if (!tables::ADDRECALL()) return false;
  const bool ok = a.put("WALUTA", Value(rates::code3(code))).is_ok() && a.put("DATA", t.date).is_ok() &&
                  a.put("KURS_ZAKUP", t.buying).is_ok() && a.put("KURS_SPRZE", t.selling).is_ok() &&
                  a.put("KURS_SRED", t.average).is_ok() && a.put("JEDNOSTKA", t.unit).is_ok();
  // A record that could not be filled is removed again (blank and deleted,
  // for the next append to reuse) rather than left without its code.
  if (!ok) (void)tables::remove_current(a);
  const bool written = a.commit().is_ok();
  (void)a.unlock();  // the record is written or not; the lock goes either way
  return ok && written;
}

// The date of the rates: given, and not after the day asked for.
bool date_allowed(const Value& d, xb::Date asked) { return d.is_date() && !d.date().empty() && d.date() <= asked; }

// The rules of the dialog's fields, all at once.
bool rates_hold(const TypedRates& t, xb::Date asked) {
  return date_allowed(t.date, asked) && t.buying.num_or(0) > 0 && t.selling.num_or(0) > 0 && t.average.num_or(0) > 0 &&
         unit_allowed(t.unit);
}

}  // namespace

bool ask_missing_rate(std::string_view code, xb::Date date) {
  ClearedKeyBindings keys(cleared_keys());
  dbf::WorkArea& a = tables::work_areas().selected_area();
  TypedRates t{Value(date), Value(0.0), Value(0.0), Value(0.0), Value(1)};
  std::string hint;
  if (rates::seek_oldest(a, code)) {
    t.buying = Value(session::field_num(a, "KURS_ZAKUP"));
    t.selling = Value(session::field_num(a, "KURS_SPRZE"));
    t.average = Value(session::field_num(a, "KURS_SRED"));
    t.unit = Value(session::field_num(a, "JEDNOSTKA"));
    hint = xb::pl(";(podpowiedz kursów z dnia: ") + xb::dtoc(session::field_date(a, "DATA")) + ")";
  }
  const std::string text = "UWAGA - brak kursu waluty: " + std::string(xb::alltrim(code)) + xb::pl(";na dzień: ") +
                           xb::dtoc(date) + xb::pl(";;Podaj kursy tej waluty;w stosunku do nowego złotego!") + hint;
  auto positive = [](const Value& v) { return [&v] { return v.num_or(0) > 0; }; };
  for (;;) {
    const std::vector<ui::BGetPtr> fields = {
        entry(t.date, 0, xb::pl("kursy na dzień: "), "",
              [&t, date] { return date_allowed(t.date, date); }),
        entry(t.buying, 1, "   kurs zakupu: ", "999999.9999", positive(t.buying)),
        entry(t.selling, 2, xb::pl("kurs sprzedaży: "), "999999.9999", positive(t.selling)),
        entry(t.average, 3, xb::pl("   kurs średni: "), "999999.9999", positive(t.average)),
        entry(t.unit, 4, "     jednostka: ", "99999", [&t] { return SPRAWDZJ(t.unit); }),
    };
    const int answer = run_fields(text, fields);
    // A field never entered was never checked: a rule that does not hold
    // brings the dialog back with what the user typed.
    if (answer == 1 && !rates_hold(t, date)) continue;
    if (answer == 1 && store_rates(a, code, t)) return true;
    const int k = ui::alert(xb::pl("UWAGA - brak kursu spowoduje;przeliczenie na nowe złote;może spowodować to "
                                   "niepoprawność obliczeń!;;Zaleca się powtórzenie dopisywania!"),
                            {xb::pl("Powtórz"), "Zaniechaj"});
    if (k == 2) return false;
  }
}

bool READKURS(const Value& field, const Value& value, const Value& code, xb::Date date, double* answer) {
  std::shared_ptr<con::GetField> target =
      field.is_object() ? std::dynamic_pointer_cast<con::GetField>(field.object()) : nullptr;
  const bool with_code = code.is_str() && !xb::blank_text(code.str());
  if (date.empty()) date = xb::today();
  std::string title = "Kurs";
  if (with_code) title += xb::pl(" na dzień: ") + xb::dtoc(date);
  Value unit(1), rate(target ? target->var_get().num_or(0) : value.num_or(0));
  auto per_unit = [&unit, &rate] {
    const double u = unit.num_or(1);
    return u == 0 ? 0.0 : frame::XROUND(rate.num_or(0) / u, 8).num();
  };
  // The rate per unit, shown again after every change.
  ui::ButtonSpec s;
  s.kind = ui::kStaticText;
  s.row = 2;
  s.label = Value(xb::make_block([&per_unit](xb::Args) {
    return Value("Po przeliczeniu: " + xb::transform(Value::num(per_unit(), 17, 8), "9999999.99999999"));
  }));
  ui::BGetPtr shown = ui::BUTTONNEW(s);
  auto refresh = [&shown] {
    if (con::has_active_console()) shown->display(con::active_console());
    return true;
  };
  ui::BGetPtr unit_field = entry(unit, 0, "      Jednostka: ", "99999", refresh);
  ui::BGetPtr rate_field = entry(rate, 1, "           Kurs: ", "9999999.9999", refresh);
  if (with_code) {
    const std::string c = code.str();
    ui::ext_slot(*rate_field, ui::kValueBlock, Value(xb::make_block([&rate, &refresh, c, date](xb::Args) {
                   double r = 1;
                   if (KURSPOBIERZ(&r, c, date, RateKind::Average)) rate = Value(r);
                   refresh();
                   return Value();
                 })));
  }
  if (run_fields(title, {unit_field, rate_field, shown}) != 1) return false;
  const double result = per_unit();
  if (target) target->var_put(Value(result));
  if (answer) *answer = result;
  return true;
}

}  // namespace biz
