/*
 * Keeps the current and default printer records and the print target as function-local statics,
 * built on first use. Items are read and replaced by 1-based number. page_length, continuous_paper
 * and direct_printing read items 3, 5 and 17 with fallbacks. The target functions share one name
 * and one fresh flag, which decide the file plain output writes and whether its first writer
 * empties it. Two destination-menu flags have get/set pairs. register_printer exposes them by
 * name.
 */
#include "reports/printer.h"

#include "xbase/cp852.h"
#include "xbase/routines.h"

namespace rpt {
namespace {

using xb::Value;

// The defaults of the 29 items (a new record, and the missing items of a
// shorter stored one).
Value default_record() {
  // Item 1 "" (no target), 3 66, 4 80, 5 true, 17 false and 22 0 are the values the other files
  // read.
  const Value font(std::string("Courier New CE"));
  return Value::array({Value(""), Value(""), Value(66), Value(80), Value(true), Value(true), Value(true), Value(),
                       Value(), Value(), Value(""), Value(true), font, Value(238), Value(14), Value(10), Value(false),
                       Value(9), Value(false), Value(300), Value("Courier New"), Value(0), Value(0), Value(0),
                       Value(0), Value(0), font, font, Value("")});
}

struct TargetState {
  std::string name;
  bool fresh = false;
};
TargetState& target() {
  static TargetState t;
  return t;
}

// Both start false; each SET call answers the value it replaces.
bool change_prn = false, choice_scrn = false;

}  // namespace

Value& default_printer() {
  static Value d = default_record();
  return d;
}

Value& current_printer() {
  // Built separately from the default record, so editing one never changes the other.
  static Value c = default_record();
  return c;
}

Value PRNCONFGET(size_t n) {
  const std::vector<Value>& it = current_printer().items();
  // An n of 0 or past the end of the record answers "" rather than failing.
  return n >= 1 && n <= it.size() ? it[n - 1] : Value("");
}

Value PRNCONFSET(size_t n, Value v) {
  std::vector<Value>& it = current_printer().items();
  if (n < 1 || n > it.size()) return Value("");
  Value old = it[n - 1];
  it[n - 1] = std::move(v);
  return old;
}


int page_length() {
  Value v = PRNCONFGET(3);
  // A non-numeric value or one below 1 gives 66; 72.9 gives 72.
  return v.is_num() && v.num() >= 1 ? int(v.num()) : 66;
}
bool continuous_paper() { return PRNCONFGET(5).bool_or(true); }
bool direct_printing() { return PRNCONFGET(17).bool_or(false); }

std::string control_code(int n) {
  if (n == 5) return "\r\n";
  if (n == 6) return "\f\r";
  return {};
}

const std::string& print_target() { return target().name; }

bool set_print_target(std::string name, bool fresh) {
  if (name.empty()) return false;
  target().name = std::move(name);
  target().fresh = fresh;
  return true;
}

void restore_print_target(std::string name) {
  // Restoring the same name keeps its fresh flag; a different name clears it, so a restored target
  // is not emptied again.
  if (target().name != name) target().fresh = false;
  target().name = std::move(name);
}

// Only the first caller after a fresh set gets true.
bool take_fresh_target() {
  bool f = target().fresh;
  target().fresh = false;
  return f;
}

bool GETCHANGEPRN() { return change_prn; }
bool SETCHANGEPRN(const Value& flag) {
  bool old = change_prn;
  // A flag that is not logical leaves the setting as it is, so SETCHANGEPRN(nil) only reads it.
  if (flag.is_bool()) change_prn = flag.boolean();
  return old;
}
bool GETCHOICESCRN() { return choice_scrn; }
bool SETCHOICESCRN(const Value& flag) {
  bool old = choice_scrn;
  if (flag.is_bool()) choice_scrn = flag.boolean();
  return old;
}

void register_printer() {
  namespace r = xb::routines;
  r::define("PRNCONFGET", [](xb::Args a) {
    // With a second argument, even nil, the item is replaced and the old value answered; a
    // non-numeric number gives 0 and so "".
    size_t n = xb::arg(a, 0).is_num() ? size_t(xb::arg(a, 0).num()) : 0;
    if (a.size() > 1) return PRNCONFSET(n, a[1]);
    return PRNCONFGET(n);
  });
  r::define("PRNLENGTHPRN", [](xb::Args) { return Value(page_length()); });
  r::define("PRNWIDTHPRN", [](xb::Args) { return PRNCONFGET(4); });
  r::define("PRNWIDMAX", [](xb::Args) { return Value(PRNWIDMAX()); });
  r::define("PRNWIDTH", [](xb::Args a) { return Value(PRNWIDTH(int(xb::arg(a, 0).num_or(0)))); });
  r::define("GETCHANGEPRN", [](xb::Args) { return Value(GETCHANGEPRN()); });
  r::define("SETCHANGEPRN", [](xb::Args a) { return Value(SETCHANGEPRN(xb::arg(a, 0))); });
  r::define("GETCHOICESCRN", [](xb::Args) { return Value(GETCHOICESCRN()); });
  r::define("SETCHOICESCRN", [](xb::Args a) { return Value(SETCHOICESCRN(xb::arg(a, 0))); });
}

}  // namespace rpt
