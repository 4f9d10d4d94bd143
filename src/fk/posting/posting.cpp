/*
 * Works out journal ordinal numbers, checks the trial-posting folder and shows the KSO account
 * hint list for an entry field, then registers these as named routines. POB_OSTP reads the last
 * ordinal from the annual turnovers. WEZ_LP keeps a list of ordinals per journal, and for a
 * journal's first entry it falls back to OBRMC, OBRROCZ and POB_OSTP. STARTFK fills one shared
 * ListSettings with the picture and posting month, and KSOKONTO reads it while the list is shown.
 * ENDFK closes KSO and puts back MEMMM and MEMWAR.
 */
#include "fk/posting/posting.h"

#include <algorithm>
#include <map>

#include "console/widgets/get_field.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/data/area_keep.h"
#include "fk/data/balances.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_vars.h"
#include "fk/settings/parameters.h"
#include "platform/files.h"
#include "tables/table_open.h"
#include "ui/alert.h"
#include "ui/dropdown.h"
#include "xbase/cp852.h"
#include "xbase/numfmt.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Value;

// Blank text counts as 0; otherwise atoi takes the leading digits, so "  12 " gives 12.
int number_text(std::string_view s) {
  std::string t(xb::alltrim(s));
  return t.empty() ? 0 : std::atoi(t.c_str());
}

// A missing field or a non-numeric value gives 0 instead of failing.
double number_field(dbf::WorkArea& a, std::string_view name) {
  Value v;
  return a.get(name, v) && v.is_num() ? v.num() : 0;
}

// The last LP of the group `key` (a prefix of order `order`) of `a`, or
// nothing when the group is empty.
std::optional<int> last_in_group(dbf::WorkArea& a, int order, const std::string& key) {
  // The area's order and record are put back on return, so callers keep their place.
  KeepPlace keep(a);
  // A missing order, a key not found or end of file all give nothing.
  if (!a.set_order(order) || !a.seek(Value(key), false, true) || !a.found() || a.eof()) return std::nullopt;
  return number_text(raw_field(a, "LP"));
}

// The list entry {journal, document, item, ordinal} of `journal`.
Value* entry_of(Value& list, const std::string& journal) {
  for (Value& e : list.items())
    if (e.is_array() && !e.items().empty() && e.items()[0].str_or() == journal) return &e;
  return nullptr;
}

// Searches every journal's entry, not only one; a third element that is not a number reads as -1.
bool item_listed(const Value& list, double item) {
  for (const Value& e : list.items())
    if (e.is_array() && e.items().size() > 2 && e.items()[2].num_or(-1) == item) return true;
  return false;
}

}  // namespace

int POB_OSTP(const std::string& journal, const std::string& month, bool annual) {
  dbf::WorkArea* a = area_of("OBRROCZ");
  // Gives 0 when OBRROCZ is not open or its order 4 cannot be set; the area's place is restored on
  // return.
  if (!a) return 0;
  KeepPlace keep(*a);
  if (!a->set_order(4)) return 0;
  // At end of file nothing belongs; the months are compared trimmed.
  auto belongs = [&](bool with_month) {
    return !a->eof() && raw_field(*a, "DZIENNIK") == journal &&
           (!with_month || xb::alltrim(raw_field(*a, "MM")) == xb::alltrim(month));
  };
  int answer = 0;
  // The last record of the group: past it, then one back.  A failed move
  // is raised (the run's error handler shows and logs it) rather than an
  // ordinal read off another record.
  auto last_before = [&](const std::string& key) {
    return dbf::checked("DBSEEK", [&] { return a->seek(Value(key), true); }) && skip_checked(*a, -1);
  };
  // Example: journal "01", month "03". The key "0103" is found, the soft seek to "0103AAAAA" lands
  // past the month's records, and one step back reaches the last of them, whose LP is the answer.
  if (a->seek(Value(journal + month), false) && a->found()) {
    if (last_before(journal + month + "AAAAA")) answer = belongs(true) ? number_text(raw_field(*a, "LP")) : 0;
  } else if (annual && month != "01" && a->seek(Value(journal), false) && a->found()) {
    if (last_before(journal + month)) answer = belongs(false) ? number_text(raw_field(*a, "LP")) : 0;
  }
  return answer;
}

std::string WEZ_LP(Value& list, const std::string& month, bool annual) {
  // A value that is not an array is replaced in place by an empty list.
  if (!list.is_array()) list = Value::array();
  dbf::WorkArea* work = area_of("ROBMC");
  if (!work) return xb::str(0, 6);
  std::string journal = raw_field(*work, "DZIENNIK");
  Value document(raw_field(*work, "NRDOW"));
  double item = number_field(*work, "NR_POZ");
  int ordinal;
  // For a journal already met, its ordinal rises by one only for an item number that no entry
  // holds. The entry then records that item and document.
  if (Value* e = entry_of(list, journal)) {
    ordinal = int(e->items().size() > 3 ? e->items()[3].num_or(0) : 0);
    if (!item_listed(list, item)) {
      ++ordinal;
      *e = Value::array({Value(journal), document, Value(item), Value(ordinal)});
    }
  } else {
    // For a journal's first entry, an item already listed reuses the last LP, and any other item
    // takes the next LP.
    bool listed = item_listed(list, item);
    int a = 1, b = 0;
    if (dbf::WorkArea* om = area_of("OBRMC"))
      if (std::optional<int> lp = last_in_group(*om, 3, month + journal)) a = *lp + (listed ? 0 : 1);
    std::optional<int> lp;
    if (dbf::WorkArea* orr = area_of("OBRROCZ")) lp = last_in_group(*orr, 3, month + journal);
    // An empty OBRROCZ group falls back to POB_OSTP plus one. Example: OBRMC's last LP is 7, the
    // item is not listed, the group is empty and POB_OSTP is 4, so a is 8, b is 5 and the ordinal
    // is 8.
    b = lp ? *lp + (listed ? 0 : 1) : POB_OSTP(journal, month, annual) + 1;
    ordinal = std::max(a, b);
    list.items().push_back(Value::array({Value(journal), document, Value(item), Value(ordinal)}));
  }
  return xb::str(ordinal, 6);
}

bool PROBAOK() {
  xb::RoutineFrame routine("PROBAOK");
  // The first required file missing from the trial folder stops with an alert.
  std::string folder = year_folder("01_BA1") + "PROBA\\";
  for (const char* f : {"RDZIENN.DBF", "KOSZTY.DBF", "OBRMC.DBF", "KSO.DBF", "PRO.MEM"}) {
    if (plat::file_exists(folder + f)) continue;
    ui::alert(xb::pl("Brak zbiorów wymaganych podczas obsługi próbnego księgowania.;"
                     "Proszę wykonać funkcję \"Rozpoczęcie próbnego księgowania\"."));
    return false;
  }
  FKVARLOAD(folder + "PRO.MEM", "pro*");
  if (var_text("PROMM") == var_text("MEMMM")) return true;
  // When the months differ, only the second button gives true.
  return ui::alert(xb::pl("Miesiąc księgowania w folderze próbnego księgowania jest;"
                          "niezgodny z miesiącem księgowania w systemie.;"
                          "Prawdopodobnie wykonano zamknięcie miesiąca.;"
                          "Wskazane jest wykonanie procedury \"Rozpoczęcie próbnego księgowania\"."),
                   {"Rezygnacja", "Kontynuacja"}) == 2;
}

namespace {

// What STARTFK keeps for the list and for ENDFK.
struct ListSettings {
  Value memmm, memwar;        // the session's, put back by ENDFK
  std::string picture = "@E 99,999,999,999.99";
  int month = 0;              // the posting month of the year in force
};

// One instance shared by STARTFK, ENDFK and KSOKONTO.
ListSettings& kept() {
  static ListSettings s;
  return s;
}

}  // namespace

bool STARTFK() {
  xb::RoutineFrame routine("STARTFK");
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  // The selected work area is selected again at the end, whatever opening KSO does.
  int selected = areas ? areas->selected() : 0;
  ListSettings& k = kept();
  // Only string values are kept; anything else leaves an empty Value that ENDFK ignores.
  k.memmm = xb::memvar::find("MEMMM") && xb::memvar::find("MEMMM")->is_str() ? var_value("MEMMM") : Value();
  k.memwar = xb::memvar::find("MEMWAR") && xb::memvar::find("MEMWAR")->is_str() ? var_value("MEMWAR") : Value();
  k.picture = k.memwar.is_str() ? k.memwar.str() : "@E 99,999,999,999.99";
  k.month = current_month();
  bool opened = OPENKSO();
  bool read = false;
  if (opened) {
    std::string path = year_folder("00_FIN") + module_symbol() + "mem.mem";
    // The file's values serve the list only: the session's settings stay.
    std::map<std::string, Value> before;
    // Snapshot of every MEM* variable taken before the load.
    for (const std::string& name : xb::memvar::names("MEM*")) before[name] = *xb::memvar::find(name);
    read = FKVARLOAD(path);
    if (read) {
      // Read while the loaded values are in force, before the values are put back below.
      k.picture = var_text("MEMWAR");
      k.month = current_month();
    }
    // Variables that the load created are released, and the others get their earlier values back.
    for (const std::string& name : xb::memvar::names("MEM*")) {
      auto it = before.find(name);
      if (it == before.end()) xb::memvar::release(name);
      else *xb::memvar::find(name) = it->second;
    }
  }
  if (areas) areas->select_number(selected);
  return opened && read;
}

void ENDFK() {
  xb::RoutineFrame routine("ENDFK");
  tables::ZEVACLOSE(std::string("KSO"));
  ListSettings& k = kept();
  if (k.memwar.is_str() && !k.memwar.str().empty()) set_var("MEMWAR", k.memwar);
  if (k.memmm.is_str() && !k.memmm.str().empty()) set_var("MEMMM", k.memmm);
}

bool KSOKONTO(con::GetField& field, bool with_balance) {
  xb::RoutineFrame routine("KSOKONTO");
  // When KSO is not open yet, this call starts and ends the session itself. If STARTFK fails, any
  // KSO it opened is closed.
  bool started = !kso_area();
  if (started && !STARTFK()) {
    if (kso_area()) ENDFK();
    return false;
  }
  dbf::WorkArea* a = kso_area();
  int account_width = 0;
  if (int pos = a ? a->field_pos("KONTO") : -1; pos >= 0) account_width = int(a->field(pos)->len());
  const ListSettings& k = kept();
  std::string picture = k.picture;
  int amount_width = int(xb::transform(Value(0.0), picture).size());
  // Example: a KONTO field 20 wide and the 20-character default picture leave 63 - 20 - 20 = 23
  // for the name.
  int name_width = 63 - account_width - int(picture.size());
  int month = k.month;
  ui::HintList h;
  // Reads the current KSO record on each call; the widths, picture and month are captured by
  // value.
  h.line = xb::make_block([=](xb::Args) {
    dbf::WorkArea* kso = kso_area();
    if (!kso) return Value("");
    std::string name(xb::rtrim(raw_field(*kso, "NAZWA")));
    // A long name is cut three short and given "...", so it fills the width exactly.
    name = int(name.size()) > name_width ? name.substr(0, size_t(std::max(name_width - 3, 0))) + "..."
                                         : xb::padr(name, name_width);
    std::string line = raw_field(*kso, "KONTO") + " " + name;
    if (with_balance) line += " " + xb::transform(amount_value(balance_amount(*kso, month)), picture);
    return Value(line);
  });
  h.header = xb::padr("Kolumna", std::max(account_width, 7)) + " " + xb::padr("Nazwa", std::max(name_width, 5));
  if (with_balance) h.header += " " + xb::padl("Saldo", amount_width);
  h.order = 1;
  h.title = xb::pl("»Konto«");
  h.footer = xb::make_block([](xb::Args) { return Value(xb::pl("Tab zmiana uporządkowania;»Konto«")); });
  // Tab: the account order (1) and the name order (2) in turn.
  h.keys = Value::array({Value::array({Value(con::K_TAB), Value(xb::make_block([](xb::Args a) {
                                         // Any order other than 2 switches to 2 with the name
                                         // title, and 2 switches back to 1. With fewer than two
                                         // arguments nothing changes.
                                         bool by_name = a.size() > 0 && a[0].num_or(1) != 2;
                                         if (a.size() > 1) {
                                           a[0] = Value(by_name ? 2 : 1);
                                           a[1] = Value(xb::pl(by_name ? "»Nazwa«" : "»Konto«"));
                                         }
                                         return Value();
                                       }))})});
  auto value = xb::make_block([](xb::Args) {
    dbf::WorkArea* kso = kso_area();
    return Value(kso ? raw_field(*kso, "KONTO") : std::string());
  });
  bool chosen = ui::MYDBDEFAULT(field, value, h, Value());
  // Only a session this call started is ended, so a caller that ran STARTFK keeps KSO open.
  if (started) ENDFK();
  return chosen;
}

void register_posting() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  r::define("POB_OSTP", [](Args a) {
    return Value(POB_OSTP(arg(a, 0).str_or(), arg(a, 1).str_or(), arg(a, 2).bool_or(false)));
  });
  r::define("WEZ_LP", [](Args a) {
    // Without a list argument the answer is zero in six characters.
    if (a.empty()) return Value(xb::str(0, 6));
    return Value(WEZ_LP(a[0], arg(a, 1).str_or(), arg(a, 2).bool_or(false)));
  });
  r::define("PROBAOK", [](Args) { return Value(PROBAOK()); });
  r::define("STARTFK", [](Args) { return Value(STARTFK()); });
  r::define("ENDFK", [](Args) { ENDFK(); return Value(); });
  r::define("KSOKONTO", [](Args a) {
    // If the first argument is not a GetField object, the routine answers false without showing
    // the list.
    auto g = arg(a, 0).is_object() ? std::dynamic_pointer_cast<con::GetField>(arg(a, 0).object()) : nullptr;
    return Value(g ? KSOKONTO(*g, arg(a, 1).bool_or(false)) : false);
  });
}

}  // namespace fk
