/*
 * Asks the user for a group key, a range with a group key or five control levels, and hands the
 * answers back through memory variables, return values and, for the script routines, by-reference
 * arguments. Each entry field is an AlertGetSpec whose binding reads and writes a local Value or
 * one element of a levels array, and whose valid block runs a look-up routine or the level rule
 * level_error. The dialog itself is the routine MYALERT. A typed group key becomes condition,
 * prefix and group through group_key_rule. register_group_dialogs defines the script routines,
 * among them SPRSTOPIEN, the level check of fields named sk1..sk5 or skkon[1]..skkon[5].
 */
#include "fk/accounts/group_dialogs.h"

#include <algorithm>
#include <cstdlib>

#include "console/console.h"
#include "console/keys.h"
#include "fk/accounts/account_structure.h"
#include "fk/data/fk_vars.h"
#include "console/screen_keeper.h"
#include "ui/alert.h"
#include "ui/dialog_controls.h"
#include "ui/get_ext.h"
#include "ui/read_modal.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Value;

// Width of an entry field over `field`: its value's width (DL_K, else 10,
// when there is no such field).
int field_width_of(std::string_view field) {
  const std::string v = field_text(field);
  // A field whose value is empty also falls back to DL_K, which is used only when it is a positive
  // number; with DL_K unset the width is 10.
  if (!v.empty()) return int(v.size());
  const Value dl = var_value("DL_K");
  return dl.is_num() && dl.num() > 0 ? int(dl.num()) : 10;
}

std::shared_ptr<con::GetField> field_of(xb::Args a) {
  return a.empty() || !a[0].is_object() ? nullptr : std::dynamic_pointer_cast<con::GetField>(a[0].object());
}

// A look-up of the full program by name (a placeholder here): it receives
// the entry field and leaves the chosen value in it.
xb::BlockPtr look_up(xb::RoutineName routine) {
  return xb::make_block([routine](xb::Args a) {
    // A routine that is not defined, or a call without the field, accepts the value; only a
    // logical false from the routine refuses it, and any other answer accepts.
    if (!xb::routines::exists(routine) || a.empty()) return Value(true);
    std::vector<Value> args = {a[0]};
    const Value r = xb::routines::call(routine, xb::Args(args.data(), args.size()));
    return Value(!r.is_bool() || r.boolean());
  });
}

// Binding of element `i` of the array `array`.
xb::BlockPtr element_binding(Value array, size_t i) {
  return xb::make_block([array, i](xb::Args a) mutable {
    // Called without a value, or with nil, the binding only reads; an index past the array's end
    // reads nil and writes nothing.
    if (!array.is_array() || i >= array.items().size()) return Value();
    if (!a.empty() && !a[0].is_nil()) array.items()[i] = a[0];
    return array.items()[i];
  });
}

std::array<int, 5> levels_of(const std::vector<Value>& v) {
  std::array<int, 5> k{};
  // At most five levels are read; missing elements and non-numbers count as 0.
  for (size_t i = 0; i < 5 && i < v.size(); ++i) k[i] = int(v[i].num_or(0));
  return k;
}

std::array<int, 5> settings_levels() {
  std::array<int, 5> k{};
  for (size_t i = 0; i < 5; ++i) k[i] = int(var_value("MEMSK" + std::to_string(i + 1)).num_or(0));
  return k;
}

// SPRSTOPIEN on level field `index` of the group of five held in `levels`
// (the field's own value taken from the field being left); the fifth field
// also applies the all-zero rule.  A refusal shows its message.
xb::BlockPtr level_valid(Value levels, size_t index, int group_width) {
  return xb::make_block([levels, index, group_width](xb::Args a) {
    std::array<int, 5> k = levels_of(levels.items());
    if (auto g = field_of(a)) k[index] = int(g->value().num_or(0));
    std::string e = level_error(k, int(index), group_width);
    // The all-zero rule is checked only on leaving the fifth field, and only when level_error has
    // found nothing: levels 0, 0, 0, 0, 0 are refused there.
    if (e.empty() && index == 4 && std::all_of(k.begin(), k.end(), [](int v) { return v == 0; }))
      e = xb::pl("Błędnie podane stopnie kontroli!");
    if (e.empty()) return Value(true);
    ui::alert(e);
    return Value(false);
  });
}

ui::BGetPtr level_field(const Value& levels, size_t index, std::string name, std::string prompt, int row,
                        int col, int group_width) {
  ui::AlertGetSpec s;
  s.binding = element_binding(levels, index);
  s.name = std::move(name);
  s.picture = "99";
  s.prompt = std::move(prompt);
  s.row = row;
  s.col = col;
  s.valid = level_valid(levels, index, group_width);
  return ui::ALERTGET(s);
}

Value fields_value(const std::vector<ui::BGetPtr>& fields) {
  Value list = Value::array();
  for (const ui::BGetPtr& g : fields) list.items().push_back(Value(xb::ObjectPtr(g)));
  return list;
}

bool run_dialog(const std::string& title, const std::vector<ui::BGetPtr>& fields) {
  std::vector<Value> args = {Value(title), fields_value(fields)};
  // Only an answer of 1 from MYALERT counts as confirmation; any other number, or none, is taken
  // as Esc.
  return xb::routines::call(xb::rn::MYALERT, xb::Args(args.data(), args.size())).num_or(0) == 1;
}

}  // namespace

bool POCZ_GRUP(std::string_view field, std::string_view prompt_in) {
  con::Console& c = con::active_console();
  const std::string prompt = prompt_in.empty() ? var_text("RO_KOM") : std::string(prompt_in);
  const con::ScreenKeeper under(c, 24, 0, 24, 79);
  c.clear(24, 0, 24, 79);
  c.say(24, 0, prompt);
  Value key(std::string(size_t(field_width_of(field)), ' '));
  // The key field starts right after the prompt, at most at column 79: a prompt of 7 characters
  // puts it at column 7.
  const int col = std::min(int(prompt.size()), 79);
  ui::BGetPtr g = ui::GETNEW(24, col, con::ref_binding(key), "klucz", "@!");
  ui::READMODAL({g});
  // Esc is judged by the last key the console read once READMODAL ends, so the routine returns
  // before any S_ variable is touched.
  const bool escaped = c.last_key() == con::K_ESC;
  if (escaped) return false;
  const GroupKey k = group_key_rule(key.str_or(), field, false);
  set_var("S_NAZPOL", Value(std::string(field)));
  set_var("S_WARUN", Value(k.condition));
  set_var("S_POCZ", Value(k.prefix));
  set_var("S_GRUP", Value(k.group));
  return true;
}

std::optional<RangeChoice> POCZ_GR_Z(std::string_view field, std::string_view group_label,
                                     std::string_view range_label) {
  const std::string kind = xb::pl_upper(xb::alltrim(field));
  const int width = field_width_of(field);
  Value from(std::string(size_t(width), ' ')), to(from), key(from);
  struct Kind {
    std::optional<xb::RoutineName> lookups[3];
    const char* helps[3];
  };
  static constexpr xb::RoutineName kAccounts = "SZUKKONTO";
  static constexpr xb::RoutineName kTemplateDocs = "TAB_DOW";
  static constexpr xb::RoutineName kDocs = "OBR_DOW";
  static constexpr xb::RoutineName kDictionary = "TAB_SLOW";
  std::optional<Kind> k;
  if (kind == "KONTO") {
    k = Kind{{kAccounts, kAccounts, kAccounts}, {"FK_DOWOD", "FK_DOWDO", "FK_DOWGR"}};
  } else if (kind == "OBROTY->NRDOW") {
    // For document numbers outside the template mode, only the lower bound has a look-up, OBR_DOW,
    // which accepts every value; the upper bound is checked only by the range rule.
    if (var_true("FL_WZOR"))
      k = Kind{{kTemplateDocs, kTemplateDocs, kTemplateDocs}, {"FK_DOWOD", "FK_DOWDO", "FK_DOWGR"}};
    else
      k = Kind{{kDocs, std::nullopt, std::nullopt}, {"FK_DOWOD", "FK_DOWDO", "FK_DOWGR"}};
  } else if (kind == "IDENT") {
    k = Kind{{kDictionary, kDictionary, kDictionary}, {"FK_SLOW", "FK_SLOW", "FK_SLOW"}};
  }
  std::vector<ui::BGetPtr> fields;
  if (k) {
    const std::string from_prompt = std::string(range_label) + " ";
    auto spec = [&](Value& v, const char* name, std::string prompt, int row, int col, int i) {
      ui::AlertGetSpec s;
      s.binding = con::ref_binding(v);
      s.name = name;
      s.picture = "@!";
      s.prompt = std::move(prompt);
      s.help = k->helps[i];
      s.row = row;
      s.col = col;
      return s;
    };
    ui::AlertGetSpec lower = spec(from, "z_od", from_prompt, 0, 0, 0);
    // The upper field follows the lower field and its value on the same row: with the default
    // label the prompt "Zakres kont  " is 13 wide, so with a width of 13 the upper prompt starts
    // at column 27.
    ui::AlertGetSpec upper = spec(to, "z_do", "do: ", 0, int(from_prompt.size()) + width + 1, 1);
    ui::AlertGetSpec group = spec(key, "klucz", xb::padr(group_label, long(from_prompt.size())), 1, 0, 2);
    const auto& lookups = k->lookups;
    if (lookups[0]) lower.valid = look_up(*lookups[0]);
    if (lookups[2]) group.valid = look_up(*lookups[2]);
    // The upper bound is refused below a set lower bound.
    xb::BlockPtr upper_lookup = lookups[1] ? look_up(*lookups[1]) : nullptr;
    upper.valid = xb::make_block([&from, upper_lookup](xb::Args a) {
      auto g = field_of(a);
      const std::string lo(xb::rtrim(from.str_or())), hi(xb::rtrim(g ? g->value().str_or() : ""));
      // The bounds are compared trimmed with xb::pl_compare. An empty bound on either side skips
      // the check, and a refusal here shows no message.
      if (!lo.empty() && !hi.empty() && xb::pl_compare(hi, lo) < 0) return Value(false);
      return upper_lookup ? upper_lookup->call(a) : Value(true);
    });
    fields = {ui::ALERTGET(lower), ui::ALERTGET(upper), ui::ALERTGET(group)};
  }
  if (fields.empty()) {
    // Any other field: the dialog without fields.
    std::vector<Value> args = {Value("Podaj zakres")};
    // Here any answer other than 0 counts as confirmation, unlike run_dialog, which needs 1.
    if (xb::routines::call(xb::rn::MYALERT, xb::Args(args.data(), args.size())).num_or(0) == 0) return std::nullopt;
  } else if (!run_dialog("Podaj zakres", fields)) {
    return std::nullopt;
  }
  set_var("S_NAZPOL", Value(std::string(field)));
  set_var("S_WART", Value(""));
  // A kind without fields leaves the key as blanks, and the rule is applied to those blanks.
  const GroupKey g = group_key_rule(key.str_or(), field, true);
  return RangeChoice{std::string(xb::alltrim(from.str_or())), std::string(xb::alltrim(to.str_or())), g.condition,
                     g.prefix, g.group};
}

std::optional<std::array<int, 5>> SPRSTK0(bool* print_names, int group_width) {
  const std::array<int, 5> start = settings_levels();
  Value levels = Value::array();
  for (int v : start) levels.items().push_back(Value(v));
  ui::DialogState names = std::make_shared<Value>(Value(print_names && *print_names));
  // The levels array and the check-box state live outside the loop, so a dialog shown again after
  // a refusal starts from what was typed.
  for (;;) {
    std::vector<ui::BGetPtr> fields;
    // Each level field sits on its own row, 0 to 4; only the first carries the text, and the
    // others are indented by the same 26 blanks.
    for (size_t i = 0; i < 5; ++i)
      fields.push_back(level_field(levels, i, "sk" + std::to_string(i + 1),
                                   (i == 0 ? std::string("Podaj stopnie kontroli    ") : std::string(26, ' ')) +
                                       std::to_string(i + 1) + ": ",
                                   int(i), 0, group_width));
    if (print_names)
      fields.push_back(ui::check_box(6, 0, "znazwom", xb::pl("Czy w podsumowaniach drukować nazwy? "), names));
    if (!run_dialog("", fields)) return std::nullopt;
    // Every field again on confirmation: a field left untouched was never
    // validated.
    const std::array<int, 5> k = levels_of(levels.items());
    if (std::string e = levels_error(k, group_width); !e.empty()) {
      ui::alert(e);
      continue;
    }
    std::array<int, 5> sorted = k;
    SORTPROC(sorted);
    if (print_names) *print_names = names->bool_or(false);
    con::Console& c = con::active_console();
    c.box(15, 26, 23, 79, con::kFrameSingle);
    c.clear(16, 27, 22, 78);
    // The sorted levels are shown right-aligned, two columns each, at columns 41, 46, 51, 56 and
    // 61 of row 21.
    for (size_t i = 0; i < 5; ++i) c.say(21, 41 + 5 * int(i), xb::padl(std::to_string(sorted[i]), 2));
    c.say(22, 40, "WYBRANE STOPNIE KONTROLI");
    return sorted;
  }
}

void GETSPRSTK0(Value& fields, int row, int col, Value& levels, int group_width) {
  const std::array<int, 5> start = settings_levels();
  // `levels` is replaced by a new array of MEMSK1..MEMSK5, while `fields` is only appended to; a
  // non-array becomes an empty array first.
  levels = Value::array();
  for (int v : start) levels.items().push_back(Value(v));
  if (!fields.is_array()) fields = Value::array();
  const int cols[5] = {col, col + 22, col + 26, col + 30, col + 34};
  for (size_t i = 0; i < 5; ++i)
    fields.items().push_back(Value(xb::ObjectPtr(level_field(levels, i, "skkon[" + std::to_string(i + 1) + "]",
                                                             i == 0 ? "Stopnie kontroli: " : "", row, cols[i],
                                                             group_width))));
}

void register_group_dialogs() {
  namespace r = xb::routines;
  using xb::Args;
  // OBR_DOW: the document look-up of the lower bound of a document range
  // outside the template mode: every value is accepted as typed.
  r::define("OBR_DOW", [](Args) { return Value(true); });
  r::define("POCZ_GRUP", [](Args a) { return Value(POCZ_GRUP(xb::str_arg(a, 0), xb::str_arg(a, 1))); });
  r::define("POCZ_GR_Z", [](Args a) {
    const std::optional<RangeChoice> c =
        POCZ_GR_Z(xb::str_arg(a, 0, "konto"), xb::str_arg(a, 1, ", grupa kont "), xb::str_arg(a, 2, "Zakres kont "));
    if (!c) return Value(false);
    xb::set_ref(a, 4, Value(c->from));
    xb::set_ref(a, 5, Value(c->to));
    xb::set_ref(a, 6, Value(c->condition));
    xb::set_ref(a, 7, Value(c->prefix));
    xb::set_ref(a, 8, Value(c->group));
    return Value(true);
  });
  // SPRSTK0([@print names]): the group width is the caller's IL.
  r::define("SPRSTK0", [](Args a) {
    // The check box is offered only when the first argument is a logical; Esc answers an empty
    // array.
    const int il = int(var_value("IL").num_or(0));
    bool names = xb::arg(a, 0).bool_or(false);
    const bool with_names = xb::arg(a, 0).is_bool();
    const std::optional<std::array<int, 5>> k = SPRSTK0(with_names ? &names : nullptr, il);
    if (with_names) xb::set_ref(a, 0, Value(names));
    Value out = Value::array();
    if (k)
      for (int v : *k) out.items().push_back(Value(v));
    return out;
  });
  r::define("GETSPRSTK0", [](Args a) {
    // With fewer than four arguments nothing changes; the fields and the new levels array go back
    // through the first and fourth arguments.
    if (a.size() < 4) return Value();
    Value fields = a[0];
    Value levels;
    GETSPRSTK0(fields, xb::int_arg(a, 1), xb::int_arg(a, 2), levels, int(var_value("IL").num_or(0)));
    xb::set_ref(a, 0, fields);
    xb::set_ref(a, 3, levels);
    return Value();
  });
  // SPRSTOPIEN(field, fields, index [, group width]): the group of five is
  // the fields of the list named like this one ("sk1".."sk5",
  // "skkon[1]".."skkon[5]"), each at the level its name gives.
  r::define("SPRSTOPIEN", [](Args a) {
    auto g = field_of(a);
    const Value& list = xb::arg(a, 1);
    if (!g) return Value(true);
    // level_of splits a name at its first digit: "skkon[3]" gives base "SKKON[" and level 3, "sk2"
    // gives "SK" and 2, so the two groups never mix. A name without a digit gives level 0.
    auto level_of = [](const std::string& name, std::string* base) {
      const size_t d = name.find_first_of("0123456789");
      if (d == std::string::npos) return 0;
      *base = xb::pl_upper(name.substr(0, d));
      return std::atoi(name.c_str() + d);
    };
    std::string base;
    const int own = level_of(g->name(), &base);
    if (own < 1 || own > 5) return Value(true);
    std::array<int, 5> k{};
    if (list.is_array())
      for (const Value& e : list.items()) {
        auto f = e.is_object() ? std::dynamic_pointer_cast<con::GetField>(e.object()) : nullptr;
        std::string b;
        const int n = f ? level_of(f->name(), &b) : 0;
        // Levels missing from the list stay 0; the field being left then overrides its own level
        // with its current value.
        if (n >= 1 && n <= 5 && b == base) k[size_t(n - 1)] = int(f->value().num_or(0));
      }
    k[size_t(own - 1)] = int(g->value().num_or(0));
    // The group width is the fourth argument, 0 when absent; unlike level_valid, no all-zero check
    // is made here.
    const std::string e = level_error(k, own - 1, xb::int_arg(a, 3, 0));
    if (e.empty()) return Value(true);
    ui::alert(e);
    return Value(false);
  });
}

}  // namespace fk
