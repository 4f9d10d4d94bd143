/*
 * Lets the user pick a branch (set group) and a data set from the set tables, and lists or looks
 * up the sets a user may use. The filters are closures built from the user's GROUPS and SETS and
 * the caller's blocks. They read whatever record is current in the group and head tables, so every
 * walk or seek positions a record before calling them. SETDCCHOOSE loops between picking a group
 * and picking a set, and seeks both again before it accepts them. SETDRVRGET wraps it with opening
 * the tables, reusing today's remembered choice and the module's set-up calls, and
 * register_set_choice exposes everything as routines.
 */
#include "session/set_choice.h"

#include <vector>

#include "session/messages.h"
#include "session/modules.h"
#include "session/table_scope.h"
#include "session/users.h"
#include "dbf/table_routines.h"
#include "tables/areas.h"
#include "tables/catalogue.h"
#include "tables/table_services.h"
#include "ui/alert.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace session {
namespace {

using xb::Value;

// How many more files must still be openable before the choice opens its tables; it is passed to
// CAN_OPEN.
constexpr int kFilesForChoice = 20;

// Shorthand for the work area of a table number, used throughout; the area pointer is dereferenced
// as it is.
dbf::WorkArea& area(int number) { return *tables::work_areas().area(number); }

using xb::routines::call_if_defined;

// The GROUPS and SETS of a user ("" when the user is not found).
struct UserSets {
  std::string groups, sets;
};
// The user number is trimmed and left-padded to two characters before the seek, so "5" and " 5"
// both seek " 5". When the user table is not in use or the seek fails, both texts stay empty.
UserSets user_sets(const std::string& number) {
  UserSets u;
  dbf::WorkArea& a = area(kUserTable);
  if (a.in_use() && seek(a, kUsersAll, xb::padl(xb::alltrim(number), 2))) {
    u.groups = field_text(a, "GROUPS");
    u.sets = field_text(a, "SETS");
  }
  return u;
}

// Anything that is not a block passes. A block is called without arguments, and an answer that is
// not logical counts as false.
bool block_passes(const Value& block) {
  if (!block.is_block()) return true;
  return block.block()->call({}).bool_or(false);
}

// The filters of the choice: the user's rights always, the caller's blocks
// when given, else the current module among the set's SYSTEMS.
SetFilters filters_for(const UserSets& user, const Value& group_block, const Value& set_block) {
  SetFilters f;
  // Reads GROUP from the current record of the set-groups area, so it means something only while a
  // walk or seek has positioned that area. The user's rights are tested first, and the caller's
  // block only after they pass.
  f.group = [groups = user.groups, group_block] {
    if (!ui::CHOOSED(groups, Value(int(field_num(area(kSetGroups), "GROUP"))))) return false;
    return block_passes(group_block);
  };
  // Reads the current set-heads record. A caller's set block replaces the SYSTEMS test against the
  // current module; it is not added to it.
  f.set = [sets = user.sets, set_block] {
    dbf::WorkArea& h = area(kSetHeads);
    if (!ui::CHOOSED(sets, Value(int(field_num(h, "SET"))))) return false;
    if (set_block.is_block()) return block_passes(set_block);
    return ui::CHOOSED(field_text(h, "SYSTEMS"), Value(USER_SYSTEM()));
  };
  return f;
}

// One offered line: the label shown, and the group or set number answered when it is picked.
struct Item {
  std::string label;
  int number;
};

// The sets of the group under the GROUP table's pointer, in name order,
// that pass the set filter.
std::vector<Item> sets_of_group(const SetFilters& filters) {
  std::vector<Item> out;
  dbf::WorkArea& h = area(kSetHeads);
  // The group's SETGROUP text is compared whole, padding included, with each head's SETGROUP.
  const std::string group = field_text(area(kSetGroups), "SETGROUP");
  // The set-groups record is saved and restored after the walk, so a caller walking the groups
  // (offered_groups) finds its pointer where it left it.
  const uint32_t group_rec = area(kSetGroups).recno();
  // Each branch answers true so the walk goes on to the end of the heads table.
  walk(h, 1, [&] {
    if (field_text(h, "SETGROUP") == group && (!filters.set || filters.set()))
      out.push_back({field_trim(h, "NAME"), int(field_num(h, "SET"))});
    return true;
  });
  dbf::checked("DBGOTO", [&] { return area(kSetGroups).go_to(group_rec); });
  return out;
}

// For each group this walks the whole heads table, so the cost grows with groups times sets.
std::vector<Item> offered_groups(const SetFilters& filters) {
  std::vector<Item> out;
  dbf::WorkArea& g = area(kSetGroups);
  walk(g, 1, [&] {
    // The && means sets_of_group runs only for a group that passed the group filter. A group with
    // no passing set is never offered.
    if ((!filters.group || filters.group()) && !sets_of_group(filters).empty())
      out.push_back({field_trim(g, "SETGROUP"), int(field_num(g, "GROUP"))});
    return true;
  });
  return out;
}

// Position of `wanted` among the items (1-based), 1 when absent.
int position_of(const std::vector<Item>& items, const Value& wanted) {
  // Only a numeric `wanted` can match; a text or NIL preselect falls to the first item. Example:
  // items numbered 4, 7 and 9 with wanted 7 give position 2.
  for (size_t i = 0; i < items.size(); ++i)
    if (wanted.is_num() && items[i].number == int(wanted.num())) return int(i) + 1;
  return 1;
}

// One item taken without asking, or picked from a list; 0 on Esc.
int pick(const char* title_utf8, const std::vector<Item>& items, const Value& preselect) {
  // A single item is answered without showing a list. SETDCCHOOSE never calls pick with an empty
  // list.
  if (items.size() == 1) return items[0].number;
  std::vector<std::string> labels;
  for (const Item& i : items) labels.push_back(i.label);
  // alert_choice answers a 1-based position, or 0 or less on Esc. For example, a choice of 2 maps
  // through items[1] to that item's number.
  int chosen = ui::alert_choice(xb::pl(title_utf8), labels, position_of(items, preselect));
  return chosen > 0 ? items[size_t(chosen - 1)].number : 0;
}

// Seeks the group by SSS of its number in order 2 and runs the filter on the record found. It also
// leaves the set-groups area on that group, which sets_of_group then reads.
bool group_still_passes(int group, const SetFilters& filters) {
  return seek(area(kSetGroups), 2, tables::SSS(group)) && (!filters.group || filters.group());
}

// The set must still exist, still belong to the group under the set-groups pointer, and still pass
// the set filter.
bool set_still_passes(int set, const SetFilters& filters) {
  dbf::WorkArea& h = area(kSetHeads);
  return seek(h, 2, tables::SSS(set)) && field_text(h, "SETGROUP") == field_text(area(kSetGroups), "SETGROUP") &&
         (!filters.set || filters.set());
}

// The four set tables, open for the length of a choice.
struct SetTables {
  // Each TableScope ties its open table to the lifetime of this object.
  TableScope heads{kSetHeads, "H"};
  TableScope items{kSetItems, "H"};
  TableScope classes{kSetClasses, "H"};
  TableScope groups{kSetGroups, "H"};
  // The choice goes on only when all four tables opened.
  bool ok() const { return heads.ok() && items.ok() && classes.ok() && groups.ok(); }
};

// After the seek, the found SETGROUP is compared exactly. A record whose text differs in any
// character gives NIL instead of another group's number.
Value group_number_of(const std::string& setgroup) {
  dbf::WorkArea& g = area(kSetGroups);
  if (!seek(g, 1, setgroup) || field_text(g, "SETGROUP") != setgroup) return {};
  return Value(int(field_num(g, "GROUP")));
}

// A loose truth test for routine arguments. NIL, false, an empty text and zero are false; anything
// else, including a text of blanks or an array, is true.
bool truthy(const Value& v) {
  return !(v.is_nil() || (v.is_bool() && !v.boolean()) || (v.is_str() && v.str().empty()) ||
           (v.is_num() && v.num() == 0));
}

}  // namespace

bool SETDCCHOOSE(Value& group, Value& set, const SetFilters& filters, bool* single) {
  // The preselects start as the caller's values. The group preselect then follows the last group
  // picked, so a return to the group list highlights it.
  Value preselect_group = group, preselect_set = set;
  for (;;) {
    // The list is rebuilt on each pass, so a group whose sets stopped passing drops out.
    std::vector<Item> groups = offered_groups(filters);
    if (groups.empty()) {
      message(xb::pl("Nie jesteś uprawniony;do pracy w żadnym oddziale!"));
      return false;
    }
    int g = pick("Wybierz oddział", groups, preselect_group);
    if (g == 0) return false;
    preselect_group = Value(g);
    // The group is checked again after the dialog. The seek also positions set-groups for
    // sets_of_group below.
    if (!group_still_passes(g, filters)) continue;
    std::vector<Item> sets = sets_of_group(filters);
    int s = 0;
    if (sets.empty()) {
      message(xb::pl("Nie jesteś uprawniony;do żadnego zestawu danych!"));
    } else {
      s = pick("Wybierz zestaw danych", sets, preselect_set);
    }
    // Esc or no usable set goes back to the group list. With only one group, going back would
    // repeat the same offer, so the choice ends with false.
    if (s == 0) {
      if (groups.size() == 1) return false;
      continue;
    }
    // Both values are checked again after the set dialog; a failure starts the whole choice over.
    if (!group_still_passes(g, filters) || !set_still_passes(s, filters)) continue;
    group = Value(g);
    set = Value(s);
    if (single) *single = groups.size() == 1 && sets.size() == 1;
    return true;
  }
}

bool SETDRVRGET(const GetRequest& r) {
  // The register windows' check (defined above, by the registers).
  static const xb::routines::Hook open_register_windows(xb::rn::CHECKMTEWID,
                                                        [](xb::Args) { return Value::array(); });
  // The fallback given to the hook answers an empty array, so without registers there is no
  // refusal.
  Value open_windows = open_register_windows();
  if (open_windows.is_array() && !open_windows.items().empty()) {
    message(xb::pl("Przed zmianą zestawu należy zamknąć wszystkie ewidencje"));
    return false;
  }
  AreaKeeper keep;
  const Value current = SETDRVRTAKE();
  // SETDRVRTAKE's array holds the current set at index 0 and its group at index 3. They are the
  // preselects unless a remembered choice replaces them.
  Value group = current.items()[3], set = current.items()[0];
  if (!tables::CAN_OPEN(kFilesForChoice)) {
    message(xb::pl("Wybór zestawu danych nie jest możliwy;z powodu zbyt dużej liczby otwartych zbiorów."));
    return false;
  }
  TableScope users(kUserTable, "H");
  if (!users.ok()) return false;
  SetTables tables;
  if (!tables.ok()) return false;
  // The user's rights are read once, while the user table is open; the closures keep copies of the
  // texts.
  SetFilters filters = filters_for(user_sets(USER_STR()), r.group_filter, r.set_filter);

  Value last_group, last_set;
  // With false, SETDCOLD reads the last choice into the two values and answers whether it was made
  // today. With true (below), it stores the new choice.
  bool today = SETDCOLD(false, last_group, last_set);
  bool remembered = last_group.is_num() && last_set.is_num();
  Departments depts;
  std::optional<Value> record;
  // The remembered choice is reused only when it is from today, both values are numbers and the
  // caller asked for reuse. SETDRVRREAD gets the filters, and an empty answer falls through to the
  // dialog.
  if (today && remembered && r.reuse)
    record = SETDRVRREAD(int(last_group.num()), int(last_set.num()), filters, r.key, &depts);
  if (!record) {
    // A remembered choice becomes the dialog's preselect even when it is older than today.
    if (remembered) {
      group = last_group;
      set = last_set;
    }
    bool single = false;
    if (!SETDCCHOOSE(group, set, filters, &single)) return false;
    // After the dialog the record is read with empty filters, since the chosen set has just passed
    // them.
    record = SETDRVRREAD(int(group.num()), int(set.num()), {}, r.key, &depts);
    SETDRVRSINGLETON(single);
    if (record && single && !r.reuse && !r.quiet) {
      std::string set_name(xb::alltrim(record->items()[1].str_or()));
      std::string group_name(xb::alltrim(record->items()[4].str_or()));
      message(xb::pl("W module: ") + SYSNAME() + xb::pl(";masz dostęp do jednego zestawu danych:;") + set_name +
                " (" + group_name + ")");
    }
    // The choice is stored before the record is checked, so it is remembered even when reading the
    // record failed.
    SETDCOLD(true, group, set);
    if (!record) return false;
  }
  // Departments, the new set, its parameters (user identifier and the set number at index 0), the
  // printer configuration and the buffer follow in this order.
  set_departments(depts);
  SETDRVRNEW(*record);
  call_if_defined(xb::rn::READVALPRMS, {Value(USER_IDENT()), record->items()[0]});
  static const xb::routines::Hook printer_config(xb::rn::PRNGETCONFIG, xb::routines::no_answer);
  printer_config();
  SETDRVRBUF(*record);
  return true;
}

// Filters only by the user's SETS and, when `module` is a number, by SYSTEMS; group rights and
// caller blocks play no part here.
Value CHOOSESETS(const Value& module, bool mark_current) {
  AreaKeeper keep;
  TableScope users(kUserTable, "H");
  SetTables tables;
  Value chosen = Value::array();
  // An empty array when a table fails to open.
  if (!users.ok() || !tables.ok()) return chosen;
  const std::string sets = user_sets(USER_STR()).sets;
  struct Offer {
    std::string label;
    Value entry;
    int number;
  };
  std::vector<Offer> offers;
  dbf::WorkArea& h = area(kSetHeads);
  walk(h, 1, [&] {
    int number = int(field_num(h, "SET"));
    if (!ui::CHOOSED(sets, Value(number))) return true;
    if (module.is_num() && !ui::CHOOSED(field_text(h, "SYSTEMS"), module)) return true;
    std::string setgroup = field_text(h, "SETGROUP");
    std::string label = std::string(xb::alltrim(setgroup)) + " " + field_trim(h, "NAME");
    // The heads record is saved around group_number_of and returned to. A failed return stops the
    // walk with the offers gathered so far.
    const uint32_t rec = h.recno();
    Value entry = Value::array({Value(setgroup), group_number_of(setgroup), Value(field_text(h, "NAME")),
                                Value(number)});
    if (!dbf::checked("DBGOTO", [&] { return h.go_to(rec); })) return false;
    offers.push_back({label, entry, number});
    return true;
  });
  // With no offer or one offer nothing is asked: the array holds that entry, or nothing.
  if (offers.size() <= 1) {
    for (const Offer& o : offers) chosen.items().push_back(o.entry);
    return chosen;
  }
  Value items = Value::array();
  // Sizes the answer text for the chooser: 3, plus each number's digits and one more per number.
  // For example, sets 5 and 12 give 3 + 2 + 3 = 8 characters.
  size_t capacity = 3;
  for (const Offer& o : offers) {
    items.items().push_back(Value::array({Value(o.label), Value(o.number)}));
    capacity += std::to_string(o.number).size() + 1;
  }
  // SETDRVRPAR(1) gives the current set number. With mark_current it becomes the initial answer,
  // so that set starts marked.
  int current = int(SETDRVRPAR(Value(1)).num_or(0));
  std::string marks = mark_current && current != 0 ? std::to_string(current) : std::string();
  Value answer = ui::CHOOSER(Value(xb::padr(marks, long(capacity))), items, Value("Wybierz zestawy danych:"),
                             Value(true));
  std::string picked = answer.str_or();
  // A blank answer (nothing marked) gives the empty array.
  if (std::string_view(xb::alltrim(picked)).empty()) return chosen;
  // Entries come in the order of the heads walk, not the order they were marked in.
  for (const Offer& o : offers)
    if (ui::CHOOSED(picked, Value(o.number))) chosen.items().push_back(o.entry);
  return chosen;
}

// The user table need not open: user_sets then finds no record and `sets` stays empty.
Value GETSETS(const Value& module, const Value& user) {
  AreaKeeper keep;
  TableScope users(kUserTable, "H");
  TableScope heads(kSetHeads, "H");
  TableScope groups(kSetGroups, "H");
  Value out = Value::array();
  if (!heads.ok() || !groups.ok()) return out;
  // The user filter applies for a text (that user number) or true (the current user); false or NIL
  // lists every set.
  bool by_user = user.is_str() || (user.is_bool() && user.boolean());
  std::string sets;
  if (by_user) sets = user_sets(user.is_str() ? user.str() : USER_STR()).sets;
  dbf::WorkArea& h = heads.area();
  walk(h, 1, [&] {
    int number = int(field_num(h, "SET"));
    if (module.is_num() && !ui::CHOOSED(field_text(h, "SYSTEMS"), module)) return true;
    if (by_user && !ui::CHOOSED(sets, Value(number))) return true;
    std::string setgroup = field_text(h, "SETGROUP");
    std::string name = field_text(h, "NAME");
    // The label joins SETGROUP and NAME untrimmed, unlike CHOOSESETS, which trims both.
    out.items().push_back(Value::array({Value(setgroup + " " + name), Value(number),
                                        Value::array({Value(setgroup), group_number_of(setgroup), Value(name),
                                                      Value(number)})}));
    return true;
  });
  return out;
}

std::optional<std::string> DEPTPATH(const std::string& dept, const std::string& type) {
  AreaKeeper keep;
  TableScope depts(kSetDepts, "HE");
  TableScope classes(kSetClasses, "HE");
  if (!depts.ok() || !classes.ok()) return std::nullopt;
  // Builds the key: the department is padded to 6, upper-cased by pl_upper, and the type is
  // appended. For example, "ab" and "K" give "AB    K".
  std::string key = xb::pl_upper(xb::padr(dept, 6)) + type;
  if (!seek(depts.area(), 1, key)) return std::nullopt;
  // The department's CLASS number keys the classes table. A missing department or class gives
  // nullopt.
  if (!seek(classes.area(), 1, tables::SSS(field_num(depts.area(), "CLASS")))) return std::nullopt;
  return field_trim(classes.area(), "PATH");
}

void register_set_choice() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  r::define("SETDRVRGET", [](Args a) {
    GetRequest q;
    q.key = arg(a, 0);
    // Flags go through truthy, so 1 or "x" count as set and 0 or "" do not.
    q.reuse = truthy(arg(a, 1));
    q.quiet = truthy(arg(a, 2));
    q.group_filter = arg(a, 3);
    q.set_filter = arg(a, 4);
    return Value(SETDRVRGET(q));
  });
  r::define("SETDCCHOOSE", [](Args a) {
    Value group = arg(a, 0), set = arg(a, 1);
    AreaKeeper keep;
    TableScope users(kUserTable, "H");
    SetTables tables;
    // The routine form opens the user and set tables itself, which the C++ SETDCCHOOSE leaves to
    // its caller.
    if (!users.ok() || !tables.ok()) return Value(false);
    bool single = false;
    bool ok = SETDCCHOOSE(group, set, filters_for(user_sets(USER_STR()), arg(a, 2), arg(a, 3)), &single);
    // The choice is written back into by-reference arguments 0 and 1 only on success. Argument 4
    // gets the single flag even on failure, when it is false.
    if (ok && a.size() > 0) a[0] = group;
    if (ok && a.size() > 1) a[1] = set;
    if (a.size() > 4) a[4] = Value(single);
    return Value(ok);
  });
  r::define("CHOOSESETS", [](Args a) { return CHOOSESETS(arg(a, 0), truthy(arg(a, 1))); });
  r::define("GETSETS", [](Args a) { return GETSETS(arg(a, 0), arg(a, 1)); });
  r::define("DEPTPATH", [](Args a) {
    std::optional<std::string> p = DEPTPATH(arg(a, 0).str_or(), arg(a, 1).str_or());
    return p ? Value(*p) : Value();
  });
}

}  // namespace session
