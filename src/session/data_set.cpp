/*
 * Holds the current data set for the whole run in one function-local static State: the 26-element
 * set record, the department codes read from its class dictionary, and the singleton flag.
 * SETDRVRREAD builds a candidate record from the GROUP and HEAD tables plus class_dictionary. It
 * hands the record out only after READCONFIG has restored the module parameter file from the
 * record's folder. WCZYTAJZESTAW installs a record with SETDRVRNEW and then recomputes the
 * department codes. The readers work on deep copies of that state or on lookups in it, and
 * register_data_set exposes each one under its routine name, writing by-reference results back
 * into the argument list.
 */
#include "session/data_set.h"

#include <cmath>
#include <cstdio>

#include "frame/dict.h"
#include "frame/mem_file.h"
#include "session/messages.h"
#include "session/modules.h"
#include "session/table_scope.h"
#include "session/users.h"
#include "frame/typed_file.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tables/areas.h"
#include "tables/catalogue.h"
#include "ui/alert.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace session {
namespace {

using xb::Value;

// A record shorter than kRecordSize is padded with empty texts. The class dictionary is element 6
// (1-based), so dictionary_of needs at least six items.
constexpr size_t kRecordSize = 26;
constexpr size_t kDictionaryElement = 6;

// record starts as empty_set_record, so lookups made before any set is chosen still find an array
// with an empty dictionary.
struct State {
  Value record = empty_set_record();
  Departments depts;
  bool single = false;
};

// A function-local static is built on first use, so the state exists whenever a registered routine
// first runs.
State& state() {
  static State s;
  return s;
}

// Builds the seek key for number n as tables::SSS formats it; every seek on the set tables below
// uses it.
std::string sss(int n) { return tables::SSS(n); }

// Appends a backslash unless the folder already ends in either separator, so "C:\\A" becomes
// "C:\\A\\". An empty folder stays empty, which leaves the file name relative to the current
// folder.
std::string with_separator(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

// Returns a reference to a static nil Value when the record is not an array or has fewer than six
// items, so callers can scan the result without checking it first.
const Value& dictionary_of(const Value& record) {
  static const Value none;
  if (!record.is_array() || record.items().size() < kDictionaryElement) return none;
  return record.items()[kDictionaryElement - 1];
}

// The key is trimmed before the scan. A hit is a dictionary value whose first item is text, and
// that folder is returned trimmed. found is written only when it is non-null; a non-text key or a
// missing class gives "" and false.
std::string folder_in(const Value& record, const Value& key, bool* found) {
  Value v = key.is_str() ? frame::DICTSCAN(dictionary_of(record), Value(std::string(xb::alltrim(key.str())))) : Value();
  bool has = v.is_array() && !v.items().empty() && v.items()[0].is_str();
  if (found) *found = has;
  return has ? std::string(xb::alltrim(v.items()[0].str())) : std::string();
}

// The module symbol ("FK") of the running module.
std::string module_symbol() {
  // With no GCFGNS routine defined the symbol is empty, and module_parameter_file then gives
  // "MEM.MEM".
  if (!xb::routines::exists(xb::rn::GCFGNS)) return {};
  return xb::routines::call(xb::rn::GCFGNS).str_or();
}

// A missing file answers false and touches no memory variables; otherwise the answer is whatever
// restore_mem reports as read.
bool restore_parameters(const std::string& file) {
  if (!plat::file_exists(file)) return false;
  // A module parameter file holds the module's MEM* settings; other names
  // in it are not taken.
  return frame::restore_mem(file, "MEM*").read;
}

}  // namespace

// Elements 1 and 4 are numbers, 2, 3 and 5 are texts, and 6 is a new dictionary. Padding up to 26
// makes every 1-based index used elsewhere valid, such as ISMOD's 22.
Value empty_set_record() {
  Value r = Value::array({Value(0), Value(""), Value(""), Value(0), Value(""), frame::DICTNEW()});
  while (r.items().size() < kRecordSize) r.items().push_back(Value(""));
  return r;
}

// Input that is not an array is ignored. The deep copy keeps later changes to the caller's array
// from altering the current set.
void SETDRVRNEW(const Value& record) {
  if (record.is_array()) state().record = record.deep_copy();
}

Value SETDRVRTAKE() { return state().record.deep_copy(); }

// Indexes are 1-based, so index 1 gives the set number. Zero, a negative index, one past the size,
// a non-number or a non-finite number all give nil. A fraction is cut toward zero, so 2.9 reads
// element 2.
Value SETDRVRPAR(const Value& index) {
  const Value& r = state().record;
  if (!index.is_num() || !std::isfinite(index.num())) return {};
  long i = long(index.num());
  if (i < 1 || size_t(i) > r.items().size()) return {};
  return r.items()[size_t(i - 1)].deep_copy();
}

std::string SETDRVRPATH(const Value& key, bool* found) { return folder_in(state().record, key, found); }

Value SETDRVRCLASS(const Value& key) {
  if (!key.is_str()) return {};
  return frame::DICTSCAN(dictionary_of(state().record), Value(std::string(xb::alltrim(key.str()))));
}

// nullopt only reads the flag; a value sets it. Either way the answer is the flag as it was before
// the call.
bool SETDRVRSINGLETON(std::optional<bool> flag) {
  bool previous = state().single;
  if (flag) state().single = *flag;
  return previous;
}

// The stored codes are right-padded by xb::padr to width 6; codes are empty until departments_of
// has found them.
std::string IDENTFA() { return xb::padr(state().depts.invoice_code, 6); }
std::string IDENTDO() { return xb::padr(state().depts.document_code, 6); }
// This is an exact comparison with the stored state text, with no trimming.
bool REJESTRFA(std::string_view state_code) { return state().depts.invoice_state == state_code; }
bool REJESTRDO(std::string_view state_code) { return state().depts.document_state == state_code; }

bool ISMOD(const Value& module) {
  const Value& r = state().record;
  // Element 22 is HEAD SYSTEMS. A shorter record installed through SETDRVRNEW gives an empty list,
  // and CHOOSED then decides on that.
  std::string systems = r.items().size() >= 22 ? r.items()[21].str_or() : std::string();
  return ui::CHOOSED(systems, module);
}

// When DEPTS cannot be opened, both code pairs stay empty.
Departments departments_of(const Value& dictionary) {
  Departments d;
  AreaKeeper keep;
  TableScope depts(kSetDepts, "HE");
  if (!depts.ok()) return d;
  // The class number is item 2 of the dictionary value and num_or(0) turns a non-number into 0. It
  // is sought in DEPTS order 2, and any miss leaves that code and state empty.
  auto look_up = [&](const char* key, std::string& code, std::string& state_code) {
    Value v = frame::DICTSCAN(dictionary, Value(key));
    if (!v.is_array() || v.items().size() < 2) return;
    if (!seek(depts.area(), 2, sss(int(v.items()[1].num_or(0))))) return;
    code = field_text(depts.area(), "DEPT");
    state_code = field_text(depts.area(), "STATE");
  };
  look_up("03_BA1", d.invoice_code, d.invoice_state);
  look_up("03_BA2", d.document_code, d.document_state);
  return d;
}

void set_departments(const Departments& d) { state().depts = d; }

// If DEPTS, ITEM or CLASS cannot be opened, the early return gives the empty dictionary and leaves
// depts unwritten.
Value class_dictionary(int set, Departments* depts) {
  Value dict = frame::DICTNEW();
  AreaKeeper keep;
  {
    TableScope dept_table(kSetDepts, "HE");
    if (!dept_table.ok()) return dict;
    TableScope items(kSetItems, "HE");
    TableScope classes(kSetClasses, "HE");
    if (!items.ok() || !classes.ok()) return dict;
    dbf::WorkArea& it = items.area();
    dbf::WorkArea& cl = classes.area();
    const std::string key = sss(set);
    // ITEM order 1 positions on the first item of the set. The walk stops when SET changes, at end
    // of file, or when a skip fails, and keeps what it has collected so far.
    if (seek(it, 1, key)) {
      while (!it.eof() && int(field_num(it, "SET")) == set) {
        int cls = int(field_num(it, "CLASS"));
        std::string type = field_text(it, "TYPE");
        // An item is kept only when its CLASS record exists and has the same TYPE. Its dictionary
        // key is the trimmed type, which is also stored as item 4.
        if (seek(cl, 1, sss(cls)) && field_text(cl, "TYPE") == type) {
          std::string path_key(xb::alltrim(type));
          frame::DICTPUT(dict, Value(path_key),
                  Value::array({Value(field_trim(cl, "PATH")), Value(cls), Value(field_trim(cl, "NAME")),
                                Value(path_key)}));
        }
        if (!it.skip(1).is_ok()) break;
      }
    }
  }
  if (depts) *depts = departments_of(dict);
  return dict;
}

std::string module_parameter_file() {
  // For example "FK" becomes "FKMEM" and then "FKMEM.MEM". A longer symbol is cut so that the base
  // name stays at eight characters.
  std::string name = xb::left(module_symbol() + "MEM", 8);
  return name + ".MEM";
}

// Tries the folder taken from the candidate record first. On a miss it shows a message naming
// SYSNAME, restores from the current record's folder so the previous set's parameters stay in
// force, and answers false.
bool READCONFIG(const Value& key, const Value& record) {
  if (!key.is_str()) return true;
  std::string file = with_separator(folder_in(record, key, nullptr)) + module_parameter_file();
  if (restore_parameters(file)) return true;
  message(xb::pl("Brak zbioru parametrów modułu: ") + SYSNAME());
  restore_parameters(with_separator(folder_in(state().record, key, nullptr)) + module_parameter_file());
  return false;
}

// Needs GROUP and HEAD in use. Both the group and the set are sought by number in order 2, and the
// set must carry the group's SETGROUP. The filters run with both tables positioned on those
// records.
std::optional<Value> SETDRVRREAD(int group, int set, const SetFilters& filters, const Value& key,
                                 Departments* depts) {
  dbf::WorkAreas& wa = tables::work_areas();
  dbf::WorkArea& g = *wa.area(kSetGroups);
  dbf::WorkArea& h = *wa.area(kSetHeads);
  if (!g.in_use() || !h.in_use()) return std::nullopt;
  if (!seek(g, 2, sss(group)) || !seek(h, 2, sss(set))) return std::nullopt;
  if (field_text(h, "SETGROUP") != field_text(g, "SETGROUP")) return std::nullopt;
  if (filters.group && !filters.group()) return std::nullopt;
  if (filters.set && !filters.set()) return std::nullopt;

  // The order of the pushes fixes the 1-based layout: SET 1, NAME 2, SETGROUP 3, GROUP 4, NAME 5,
  // dictionary 6, the fifteen group fields 7-21, SYSTEMS 22, PATH 23, REGON 24, NAZWAF6-7 25-26.
  Value r = Value::array();
  auto text = [&](dbf::WorkArea& a, const char* f) { r.items().push_back(Value(field_text(a, f))); };
  r.items().push_back(Value(int(field_num(h, "SET"))));
  text(h, "NAME");
  text(g, "SETGROUP");
  r.items().push_back(Value(int(field_num(g, "GROUP"))));
  text(g, "NAME");
  // The department codes found by class_dictionary reach the caller only after READCONFIG
  // succeeds.
  Departments found;
  r.items().push_back(class_dictionary(set, &found));
  for (const char* f : {"NAZWA1", "NAZWA2", "NAZWA3", "KOD_POCZ", "MIASTO", "ULICA", "TELEFON", "FAX", "NIP",
                        "NAZWAF1", "NAZWAF2", "NAZWAF3", "NAZWAF4", "NAZWAF5", "WALUTA"})
    text(g, f);
  text(h, "SYSTEMS");
  text(g, "PATH");
  text(g, "REGON");
  text(g, "NAZWAF6");
  text(g, "NAZWAF7");
  // A failure discards the record, even though READCONFIG has already restored the current set's
  // file as its fallback.
  if (!READCONFIG(key, r)) return std::nullopt;
  if (depts) *depts = found;
  return r;
}

// A non-array record leaves everything unchanged. Otherwise the record becomes current even when
// the "00_SE0" file is missing, and the parameters restored are then those from the previous set's
// folder.
bool WCZYTAJZESTAW(const Value& record) {
  if (!record.is_array()) return false;
  bool restored = READCONFIG(Value("00_SE0"), record);
  SETDRVRNEW(record);
  set_departments(departments_of(dictionary_of(state().record)));
  return restored;
}

bool SETDRVRBUF(const Value&) { return false; }

// A user number below zero counts as 0 and is taken modulo 1000. For example 4 gives
// "LAST_004.CFG" and 1234 gives "LAST_234.CFG".
std::string last_choice_file() {
  char name[32];
  std::snprintf(name, sizeof name, "LAST_%03d.CFG", std::max(0, USER_SYSTEM()) % 1000);
  return name;
}

// In write mode the answer is WRITEARRAY's result. In read mode group and set are filled before
// the date check, so an answer of false may still have changed them. true needs the file's
// modification date to equal today in local time.
bool SETDCOLD(bool write, Value& group, Value& set) {
  const std::string file = last_choice_file();
  if (write) return frame::WRITEARRAY(file, Value::array({group, set}));
  Value v;
  if (!frame::READARRAY(file, v) || !v.is_array() || v.items().size() < 2) return false;
  group = v.items()[0];
  set = v.items()[1];
  std::vector<plat::DirEntry> entries = plat::directory(file);
  if (entries.empty()) return false;
  plat::LocalTime t = plat::local_time(entries[0].mtime);
  return xb::make_date(t.year, t.month, t.day) == xb::today();
}

void register_data_set() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  r::define("SETDRVRNEW", [](Args a) {
    SETDRVRNEW(arg(a, 0));
    return Value();
  });
  r::define("SETDRVRTAKE", [](Args) { return SETDRVRTAKE(); });
  r::define("SETDRVRPAR", [](Args a) { return SETDRVRPAR(arg(a, 0)); });
  // SETDRVRPATH and GETFILEPATH share this; a second argument receives found by reference.
  auto path = [](Args a) {
    bool found = false;
    std::string folder = SETDRVRPATH(arg(a, 0), &found);
    if (a.size() > 1) a[1] = Value(found);
    return Value(folder);
  };
  r::define("SETDRVRPATH", path);
  r::define("GETFILEPATH", path);
  r::define("SETDRVRCLASS", [](Args a) { return SETDRVRCLASS(arg(a, 0)); });
  r::define("SETDRVRSINGLETON", [](Args a) {
    std::optional<bool> flag;
    if (arg(a, 0).is_bool()) flag = arg(a, 0).boolean();
    return Value(SETDRVRSINGLETON(flag));
  });
  r::define("IDENTFA", [](Args) { return Value(IDENTFA()); });
  r::define("IDENTDO", [](Args) { return Value(IDENTDO()); });
  r::define("REJESTRFA", [](Args a) { return Value(REJESTRFA(arg(a, 0).str_or())); });
  r::define("REJESTRDO", [](Args a) { return Value(REJESTRDO(arg(a, 0).str_or())); });
  r::define("ISMOD", [](Args a) { return Value(ISMOD(arg(a, 0))); });
  r::define("READCONFIG", [](Args a) { return Value(READCONFIG(arg(a, 0), arg(a, 1))); });
  r::define("WCZYTAJZESTAW", [](Args a) { return Value(WCZYTAJZESTAW(arg(a, 0))); });
  r::define("SETDRVRBUF", [](Args a) { return Value(SETDRVRBUF(arg(a, 0))); });
  r::define("SETDCOLD", [](Args a) {
    Value group = arg(a, 1), set = arg(a, 2);
    const Value& w = arg(a, 0);
    // Anything but nil, .F. or an empty string asks for a write, for example 1 or "X".
    bool write = !(w.is_nil() || (w.is_bool() && !w.boolean()) || (w.is_str() && w.str().empty()));
    bool ok = SETDCOLD(write, group, set);
    // group and set are written back even when the read fails, holding either the values passed in
    // or those read.
    if (a.size() > 1) a[1] = group;
    if (a.size() > 2) a[2] = set;
    return Value(ok);
  });
}

}  // namespace session
