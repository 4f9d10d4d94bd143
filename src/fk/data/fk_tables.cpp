/*
 * Builds and checks the FK tables, and registers the routines that reach them by name. Each listed
 * creator finds its routine name in kCreators and takes its folder from SETARCH (or none for
 * current-folder work tables). It builds the field list from the width variables that LOAD_DL_X
 * sets and hands both to create_from. Package creators take their folder from package_folder and
 * clear old index and memory files first. structure_ok and UST_POLI serve the runtime routines
 * SPR_STRU and UST_POLI, and every failure reaches the user through message_box.
 * register_fk_tables binds each routine to its runtime name, so runtime code can call them only
 * after it has run.
 */
#include "fk/data/fk_tables.h"

#include <cstdio>
#include <memory>

#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "fk/data/fk_vars.h"
#include "frame/error_texts.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tables/file_guard.h"
#include "tables/table_open.h"
#include "tables/table_services.h"
#include "tables/vars.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/error.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Args;
using xb::arg;
using xb::Value;

// The single button label of the structure and path error boxes; it goes through xb::pl before
// display.
const char* const kEnterButton = "     Naciśnij ENTER     ";
// Where a creator puts its table.
enum class Place { kLedger, kDocuments, kCurrent };

// One creator row: the runtime routine name create_listed matches, the field list name passed to
// field_list, where the folder comes from, and the file name appended to that folder.
struct Creator {
  const char* routine;
  const char* list;
  Place place;
  const char* file;
};

// Routine names are unique, so create_listed stops at the first match, and register_fk_tables
// defines one runtime routine per row.
constexpr Creator kCreators[] = {
    {"CREATE_KSO", "STRUC_KSO", Place::kLedger, "KSO.DBF"},
    {"CREATE_OM", "STRUC_OM", Place::kLedger, "OBRMC.DBF"},
    {"CREATE_OR", "STRUC_OR", Place::kLedger, "OBRROCZ.DBF"},
    {"CREATE_ROZL", "STRUC_ROZL", Place::kLedger, "ROZLICZ.DBF"},
    {"CREATE_KOSZ", "STRUC_KOSZ", Place::kLedger, "KOSZTY.DBF"},
    {"CREATE_DEFP", "STRUC_DEFP", Place::kLedger, "DEFPLK.DBF"},
    {"CREATE_KONP", "STRUC_KONP", Place::kLedger, "KONTAP.DBF"},
    {"CREATE_KODY", "STRUC_KODY", Place::kLedger, "KODY.DBF"},
    {"CREATE_NOWEKONT", "STRUC_NOWEKONT", Place::kLedger, "NOWEKONT.DBF"},
    {"CREATE_SLOW", "STRUC_SLOW", Place::kLedger, "SLOWNIKI.DBF"},
    {"CREATE_FS", "STRUC_SDEF", Place::kLedger, "SLOWDEF.DBF"},
    {"CREATE_SS", "STRUC_SSPE", Place::kLedger, "SLOWSPEC.DBF"},
    {"CREATE_KORBO", "STRUC_KORBO", Place::kDocuments, "KORBO.DBF"},
    {"CREATE_KBODOW", "STRUC_KBODOW", Place::kDocuments, "DOW_KBO.DBF"},
    {"CREATE_RMC", "STRUC_RMC", Place::kCurrent, "ROBMC.DBF"},
    {"CREATE_FROB", "STRUC_FROB", Place::kCurrent, "FROB.DBF"},
    {"CREATE_RRR", "STRUC_RRR", Place::kCurrent, "RRR.DBF"},
    {"CREATE_ROBFK", "STRUC_ROBFK", Place::kCurrent, "ROBFK.DBF"},
};

// Creates `path` from `fields` (replacing an existing table nobody has
// open); true when it was made.  A table another station has open is not
// replaced, and an old table left in its place is never answered as a new
// one: the failure is told with its reason (the callers add what it stops,
// OPENPACZ: "Nie można utworzyć zbioru - PACZKA.").
bool create_from(const std::string& path, const std::vector<dbf::FieldDef>& fields) {
  // field_list answers an empty list when one of the list's widths is 0, so unloaded or zero
  // widths stop creation here without any message.
  if (!tables::CAN_OPEN(2) || fields.empty()) return false;
  // Only the table itself gets the resolved host path; `path` stays as given for the failure
  // message.
  const dbf::Status s = dbf::Table::create(plat::resolve(path), fields);
  if (!s) message_box(xb::pl("Nie można utworzyć zbioru ") + path + ";" + frame::status_text(s));
  return s.is_ok();
}

// Creates the table of `routine` from kCreators, passing with_name to field_list; an unknown
// routine name answers false. Among the C++ wrappers only CREATE_RMC sets with_name, while every
// registered creator passes its first argument.
bool create_listed(const char* routine, bool with_name = false) {
  for (const Creator& c : kCreators) {
    if (std::string_view(routine) != c.routine) continue;
    // Example: CREATE_KORBO is kDocuments, so the path is SETARCH("01_DO1") with its separator
    // followed by KORBO.DBF; kCurrent tables get the bare file name with no folder.
    std::string folder = c.place == Place::kLedger      ? year_folder("01_BA1")
                         : c.place == Place::kDocuments ? year_folder("01_DO1")
                                                        : std::string();
    return create_from(folder + c.file, field_list(c.list, with_name));
  }
  return false;
}

// NIL counts as true, so a call with no argument declares the variables; any other non-logical
// value counts as false.
bool text_flag_true(const Value& v) { return v.is_nil() || (v.is_bool() && v.boolean()); }

// Argument 0 is with_name, false when it is absent or not logical.
Value list_of(Args a, const char* list) { return field_list_value(field_list(list, arg(a, 0).bool_or(false))); }

// SPR_STRU's check of the table open under `alias`.
bool structure_ok(const std::string& alias, const Value& pattern, int count) {
  // Only a table already open under the alias is checked; with no such table the answer is false
  // and no box is shown.
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  int n = areas ? areas->find_alias(alias) : 0;
  const dbf::Table* table = n > 0 ? areas->area(n)->table() : nullptr;
  if (table == nullptr) return false;
  const std::vector<dbf::Field>& fields = table->fields();
  // A pattern that is not an array counts as zero rows, so any table that has fields fails the
  // count.
  std::vector<Value> rows = pattern.is_array() ? pattern.items() : std::vector<Value>{};
  bool valid = fields.size() == rows.size();
  std::string upper_alias = xb::pl_upper(xb::alltrim(alias));
  // PACZKA gets a second chance against the built-in package list with names, so either form of
  // the package pattern passes the count.
  if (!valid && upper_alias == "PACZKA") {
    rows = field_list_value(field_list("STRUC_PACZ", true)).items();
    valid = fields.size() == rows.size();
  }
  // For WZOR only the field count is compared with `count`; its fields are never matched by name
  // or width below.
  if (!valid && upper_alias == "WZOR") valid = int(fields.size()) == count;
  std::string reason = valid ? "" : ";Zła ilość pól.;";
  if (valid && upper_alias != "WZOR") {
    // Rows and fields are equal in number here. Each field must match a row whose first item,
    // trimmed and upper-cased, equals the field name; when several rows match, the last one is
    // used.
    for (const dbf::Field& f : fields) {
      const Value* match = nullptr;
      for (const Value& r : rows)
        if (r.is_array() && !r.items().empty() && xb::pl_upper(xb::alltrim(r.items()[0].str_or())) == f.name())
          match = &r;
      if (match == nullptr) {
        reason = ";Brak we wzorcu pola " + f.name() + ".;", valid = false;
        break;
      }
      const std::vector<Value>& m = match->items();
      // Width is compared only when the row has a third item; type and decimals are never
      // compared. Example: a row {"KONTO","C",10,0} against a 12-wide KONTO fails with the width
      // reason.
      if (m.size() > 2 && int(m[2].num_or(0)) != f.len()) {
        reason = ";Zła dlugość pola " + f.name() + ".;", valid = false;
        break;
      }
    }
  }
  // The box names the alias and the reason chosen above, and has the single ENTER button.
  if (!valid) {
    message_box(xb::pl("   Struktura zbioru: ") + alias + xb::pl(" jest nieprawidłowa.   ") + ";" + xb::pl(reason) + ";" +
                  xb::pl("Jego użycie przez system nie jest możliwe."),
              {xb::pl(kEnterButton)});
  }
  return valid;
}

// UST_POLI's table: alias, keys 1-3 (4 and 5 are never set).
struct KeyRow {
  const char* alias;
  // Up to three key expressions; entries not written in kKeys are null pointers by aggregate
  // initialisation.
  const char* keys[3];
};
// Searched by upper-cased alias. GENRAP's third key folds page, row and column into one number so
// that one index orders all three.
constexpr KeyRow kKeys[] = {
    {"BLPOL", {"KONTO+NRDOW"}},
    {"DOWOD", {"NRDOW"}},
    {"FROB", {"KONTO"}},
    {"GENRAP", {"LP", "MNEMONIK", "(STRONA*1000000)+(WIERSZ*1000)+KOLUMNA+LP"}},
    {"RAP", {"NR"}},
    {"KODY", {"NRKODU"}},
    {"KONTAP", {"KONTO"}},
    {"KORBO", {"NRDOW"}},
    {"KOSZTY", {"KONTO4+KONTO5"}},
    {"KSO", {"KONTO", "UPPER(NAZWA)"}},
    {"DEFPLK", {"KONTO", "UPPER(NAZWA)", "UPPER(SKROT)"}},
    {"NOWEKONT", {"KONTO"}},
    {"OBRMC", {"KONTO+NRDOW"}},
    {"OBRROCZ", {"KONTO+MM+NRDOW"}},
    {"PACZKA", {"NRDOW"}},
    {"ROBMC", {"KONTO+NRDOW"}},
    {"ROZLICZ", {"KONTO+FAKTURA+RRMM+NRDOW"}},
    {"PP", {"UPPER(TYPE)+UPPER(NAME)"}},
    {"SLOWNIKI", {"UPPER(IDENT)+SUBKONTO", "UPPER(IDENT)+UPPER(OPIS1)"}},
    {"SLOWDEF", {"UPPER(IDENT)", "UPPER(SLOWNIK)"}},
    {"SLOWSPEC", {"SYNT+STR(POZPOCZ,2,0)", "UPPER(SLOWNIK)"}},
};

// Writes into the argument slots: slot 1 gets the file name and slots 2-4 the keys, each only when
// the caller passed that many arguments. The return value itself is always NIL.
Value UST_POLI(Args a) {
  std::string alias = xb::pl_upper(xb::alltrim(arg(a, 0).str_or()));
  for (const KeyRow& row : kKeys) {
    if (alias != row.alias) continue;
    std::string file = alias;
    // Example: alias KSO gives KSO.DBF; no alias in kKeys contains a dot, so the extension is
    // always added.
    if (file.find('.') == std::string::npos) file += ".DBF";
    if (a.size() > 1) a[1] = Value(file);
    for (size_t k = 0; k < 3; ++k)
      if (row.keys[k] != nullptr && a.size() > k + 2) a[k + 2] = Value(row.keys[k]);
    return Value();
  }
  std::string text = "Nierozpoznany parametr funkcji ust_poli: " + alias;
  message_box(text);
  // An unknown alias ends the program with exit code 1, after showing the same text in a box.
  throw xb::ProgramEnd(1, text);
}

}  // namespace

bool KILL_FILE(std::string_view path) {
  // A missing file answers true at once, without any erase.
  if (!plat::file_exists(path)) return true;
  // The answer is whether the file is gone, which the caller tells.
  (void)tables::erase_unused(plat::resolve(path));
  return !plat::file_exists(path);
}

bool LOAD_DL_X(const Value& declare, const Value& folder) {
  xb::RoutineFrame routine("LOAD_DL_X");
  // Index i of vars matches index i of FkWidths.value; the assignment loop below relies on that
  // pairing.
  const auto& vars = tables::fk_width_vars();
  if (text_flag_true(declare))
    for (const tables::FkWidthVar& v : vars) xb::memvar::make_public(v.var);
  // Read for the widths only: no structure check (S), and never created.
  if (!tables::ZEVAOPEN(125, {}, "S", nullptr, folder.is_str() ? folder.str() : std::string()))
    return false;
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  // After the open, the template is found by its alias WZOR.
  int n = areas ? areas->find_alias("WZOR") : 0;
  const dbf::Table* table = n > 0 ? areas->area(n)->table() : nullptr;
  if (table == nullptr) return false;
  std::vector<dbf::FieldDef> structure;
  // Only the field definitions are copied, since fk_widths_of works from the structure alone.
  for (const dbf::Field& f : table->fields()) structure.push_back(f.def);
  tables::FkWidths widths = tables::fk_widths_of(structure);
  for (size_t i = 0; i < vars.size(); ++i) xb::memvar::assign(vars[i].var, Value(widths.value[i]));
  return true;
}

std::vector<dbf::FieldDef> field_list(std::string_view list, bool with_name) {
  // Widths are read from the variables on each call, so a list built before LOAD_DL_X reflects
  // whatever those variables held then.
  return tables::fk_field_list(list, tables::fk_widths_from_vars(), with_name);
}

Value field_list_value(const std::vector<dbf::FieldDef>& fields) {
  Value out = Value::array();
  for (const dbf::FieldDef& f : fields)
    out.items().push_back(
        Value::array({Value(f.name), Value(std::string(1, f.type)), Value(int(f.len)), Value(int(f.dec))}));
  return out;
}

std::vector<dbf::FieldDef> field_list_of(const Value& list) {
  std::vector<dbf::FieldDef> fields;
  if (!list.is_array()) return fields;
  for (const Value& f : list.items()) {
    if (!f.is_array() || f.items().size() < 4) continue;
    const std::vector<Value>& i = f.items();
    // A missing or empty type falls back to 'C'. Width and decimals default to 0 when not numeric,
    // which FIND_ZERO then reports.
    std::string type = i[1].str_or("C");
    fields.push_back({i[0].str_or(), type.empty() ? 'C' : type[0], uint16_t(i[2].num_or(0)), uint8_t(i[3].num_or(0))});
  }
  return fields;
}

bool FIND_ZERO(const std::vector<dbf::FieldDef>& fields) {
  for (const dbf::FieldDef& f : fields)
    if (f.len == 0) return true;
  return false;
}

// Each of these wrappers except CREATE_RMC passes with_name false.
bool CREATE_KSO() { return create_listed("CREATE_KSO"); }
bool CREATE_OM() { return create_listed("CREATE_OM"); }
bool CREATE_OR() { return create_listed("CREATE_OR"); }
bool CREATE_ROZL() { return create_listed("CREATE_ROZL"); }
bool CREATE_KOSZ() { return create_listed("CREATE_KOSZ"); }
bool CREATE_DEFP() { return create_listed("CREATE_DEFP"); }
bool CREATE_KONP() { return create_listed("CREATE_KONP"); }
bool CREATE_KODY() { return create_listed("CREATE_KODY"); }
bool CREATE_NOWEKONT() { return create_listed("CREATE_NOWEKONT"); }
bool CREATE_SLOW() { return create_listed("CREATE_SLOW"); }
bool CREATE_FS() { return create_listed("CREATE_FS"); }
bool CREATE_SS() { return create_listed("CREATE_SS"); }
bool CREATE_KORBO() { return create_listed("CREATE_KORBO"); }
bool CREATE_KBODOW() { return create_listed("CREATE_KBODOW"); }
bool CREATE_RMC(bool with_name) { return create_listed("CREATE_RMC", with_name); }
bool CREATE_FROB() { return create_listed("CREATE_FROB"); }
bool CREATE_RRR() { return create_listed("CREATE_RRR"); }
bool CREATE_ROBFK() { return create_listed("CREATE_ROBFK"); }

std::string package_folder(std::string_view folder) {
  if (!folder.empty()) return with_separator(std::string(folder));
  // When DIR_PACZ gives no text, with_separator leaves the empty string, and every creator that
  // checks then refuses.
  return with_separator(tables::var_text("DIR_PACZ").value_or(""));
}

bool CREATE_PACZ(std::string_view given) {
  xb::RoutineFrame routine("CREATE_PACZ");
  std::string folder = package_folder(given);
  if (folder.empty()) return false;
  // Only folders on drive A: or B: get a report of free space before creation, for example "a:\"
  // gives drive A; no other drive is checked.
  char drive = char(std::toupper(static_cast<unsigned char>(folder[0])));
  if ((drive == 'A' || drive == 'B') && folder.size() > 1 && folder[1] == ':') {
    double free_bytes = double(tables::DISKFREE(folder));
    message_box(std::string("Na dysku ") + drive + " jest " + xb::transform(Value(free_bytes), "9,999,999") +
              xb::pl(" bajtów wolnych. "));
  }
  const std::string table = folder + "PACZKA.DBF";
  // An existing PACZKA.DBF is taken to be a package in use and is never overwritten.
  if (plat::file_exists(table)) {
    message_box(xb::pl("Paczka ") + table + xb::pl(" istnieje.;Prawdopodobnie ktoś pracuje na tej paczce"));
    return false;
  }
  bool gone = true;
  // Deletion stops at the first index that cannot be removed, and the remaining ones are not
  // tried.
  for (const char* index : {"PACZKA.NTX", "PACZKA1.NTX", "PACZKA2.NTX", "PACZKA3.NTX"})
    if (gone) gone = KILL_FILE(folder + index);
  if (!gone) {
    message_box(xb::pl("Próba skasowania starych zbiorów indeksowych; dla zbioru ") + folder +
              xb::pl("PACZKA.DBF nie powiodła się!; Paczka nie została utworzona."));
    return false;
  }
  // The memory file's result is ignored; only the index files block creation.
  KILL_FILE(folder + "PACZKA.MEM");
  // The list is built without names, unlike the list structure_ok compares PACZKA against.
  return create_from(table, field_list("STRUC_PACZ"));
}

bool CREATE_PKDOW(std::string_view given) {
  xb::RoutineFrame routine("CREATE_PKDOW");
  std::string folder = package_folder(given);
  if (folder.empty()) return false;
  const std::string path = folder + "DOW_PK.DBF";
  if (plat::file_exists(path)) {
    // Only the first button deletes; any other answer, or 0 for a closed box, keeps the file and
    // sets FL_ZMIANY.
    if (message_box(xb::pl("Zbiór roboczy ") + path + xb::pl(" istnieje.;Skasować go ?"), {"Tak", "Nie"}) != 1) {
      xb::memvar::assign("FL_ZMIANY", Value(true));
      return false;
    }
    if (!KILL_FILE(path)) {
      message_box(xb::pl("Zbioru roboczego ") + path + xb::pl(" nie można usunąć."));
      xb::memvar::assign("FL_ZMIANY", Value(true));
      return false;
    }
  }
  return create_from(path, field_list("STRUC_PKDOW"));
}

bool CREATE_BLPOL(std::string_view given, std::string_view name) {
  std::string folder = package_folder(given);
  if (folder.empty()) return false;
  std::string stem = name.empty() ? "BLPOL" : std::string(name);
  // The lower-case .dbf extension matches the names DEL_BLPOL removes for the same stem.
  return create_from(folder + stem + ".dbf", field_list("STRUC_BLPOL"));
}

bool DEL_BLPOL(std::string_view given, std::string_view name) {
  std::string folder = package_folder(given);
  // Unlike CREATE_BLPOL, an empty folder is not refused; the names then carry no folder.
  std::string stem = name.empty() ? "BLPOL" : std::string(name);
  bool all = true;
  // KILL_FILE runs before &&, so every file is tried even after a failure; the result is true only
  // when all three are gone. Example: stem BLPOL removes BLPOL.dbf, BLPOL.ntx and BLPOL1.ntx.
  for (const char* ext : {".dbf", ".ntx", "1.ntx"}) all = KILL_FILE(folder + stem + ext) && all;
  return all;
}

int XPATHEXIST(std::string_view given) {
  std::string path(xb::alltrim(given));
  // A path ending in a backslash or a colon is used as it is; a forward slash is not taken as a
  // separator here, unlike with_separator. An empty path stays empty.
  if (!path.empty() && path.back() != '\\' && path.back() != ':') path += '\\';
  const std::string host = plat::resolve(path + "zbior.tst");
  std::unique_ptr<plat::File> file;
  plat::Status s = plat::fs().open(host, plat::OpenMode::kTruncate, &file);
  // The probe file is empty and of no use to anyone: one that cannot be
  // deleted is written over by the next probe.
  if (s) {
    file.reset();
    (void)plat::fs().remove(host);
    return 0;
  }
  s = plat::fs().open(host, plat::OpenMode::kTruncate, &file);
  if (s) {
    file.reset();
    (void)plat::fs().remove(host);
    return 0;
  }
  // A create fails with "file not found" only when the folder is missing.
  return s.os_code() == 2 || s.os_code() == 0 ? 3 : s.os_code();
}

bool PATH_BLAD(std::string_view path, std::string_view file) {
  int code = XPATHEXIST(path);
  if (code == 0) return true;
  // The code OPISZ_BLAD describes as too many open files answers false with no box.
  if (code != 4) {
    message_box(";" + xb::pl("Ścieżka dostępu do zbioru nie jest poprawna.") + ";" + std::string(path) +
                  std::string(file) + ";;" + OPISZ_BLAD(code) + ";;" +
                  xb::pl("Do czasu usunięcia przyczyny tej usterki") + ";" +
                  xb::pl("użycie zbioru, w systemie nie jest możliwe.") + ";",
              {xb::pl(kEnterButton)});
  }
  return false;
}

std::string OPISZ_BLAD(int code) {
  switch (code) {
    case 0: return "";
    case 3: return xb::pl("Niepoprawna ścieżka dostępu. ");
    case 4:
      return xb::pl("Zbyt wiele otwartych zbiorów.;Sprawdź ustawienie FILES w pliku konfiguracyjnym systemu;"
                    "oraz liczbę uchwytów zbiorów w ustawieniach środowiska. ");
    case 5: return xb::pl("Brak dostępu do zbioru.");
    case 8: return xb::pl("Zbyt mało dostępnej pamięci. ");
    case 15: return xb::pl("Zły identyfikator napędu. ");
    case 19: return xb::pl("Dysk jest zabezpieczony przed zapisem. ");
    case 21: return xb::pl("Napęd dysków nie jest gotowy. ");
    default: {
      char digits[16];
      // Unknown codes are right-aligned in three places, e.g. 7 gives "  7".
      std::snprintf(digits, sizeof digits, "%3d", code);
      return xb::pl("Nierozpoznana przyczyna blędu - ") + digits + ". ";
    }
  }
}

void KILL_PRN() {
  for (const plat::DirEntry& e : plat::directory("*.prn"))
    if (!e.is_dir && e.size == 0) (void)plat::erase_file(e.name);  // empty: nothing is lost where one stays
}

int message_box(std::string_view text, const std::vector<std::string>& buttons) {
  Value labels;
  // No buttons passes NIL rather than an empty array.
  if (!buttons.empty()) {
    labels = Value::array();
    for (const std::string& b : buttons) labels.items().push_back(Value(b));
  }
  return xb::routines::alert(text, labels);
}

void register_fk_tables() {
  namespace r = xb::routines;
  r::define("LOAD_DL_X", [](Args a) { return Value(LOAD_DL_X(arg(a, 0), arg(a, 1))); });
  // Each lambda captures its list name by value, so the name outlives the loop variable.
  for (const std::string& list : tables::fk_field_list_names()) {
    r::define(list, [list](Args a) { return list_of(a, list.c_str()); });
  }
  r::define("FIND_ZERO", [](Args a) {
    return Value(FIND_ZERO(field_list_of(arg(a, 0))));
  });
  for (const Creator& c : kCreators) {
    std::string name = c.routine;
    // The registered creator takes with_name from argument 0, false when absent.
    r::define(name, [name](Args a) { return Value(create_listed(name.c_str(), arg(a, 0).bool_or(false))); });
  }
  r::define("CREATE_PACZ", [](Args a) { return Value(CREATE_PACZ(arg(a, 0).str_or())); });
  r::define("CREATE_PKDOW", [](Args a) { return Value(CREATE_PKDOW(arg(a, 0).str_or())); });
  r::define("CREATE_BLPOL", [](Args a) { return Value(CREATE_BLPOL(arg(a, 0).str_or(), arg(a, 1).str_or())); });
  r::define("DEL_BLPOL", [](Args a) { return Value(DEL_BLPOL(arg(a, 0).str_or(), arg(a, 1).str_or())); });
  // Unlike the listed creators, this refuses an existing table and gets its structure from the
  // runtime routine STRUC_GRAP, in the 01_RA1 year folder.
  r::define("CREATGRAP", [](Args a) {
    std::string name = arg(a, 0).str_or();
    if (name.find('.') == std::string::npos) name += ".DBF";
    std::string path = year_folder("01_RA1") + name;
    if (plat::file_exists(path)) return Value(false);
    Value list = r::call("STRUC_GRAP");
    return Value(create_from(path, field_list_of(list)));
  });
  r::define("CREATRAP", [](Args) {
    // NEDY holds the whole path. When it is empty the answer is false without creating anything,
    // though STRUC_RAP is still called.
    std::string path = tables::var_text("NEDY").value_or("");
    Value list = r::call("STRUC_RAP");
    return Value(!path.empty() && create_from(path, field_list_of(list)));
  });
  r::define("SPR_STRU", [](Args a) {
    // Arguments: alias, pattern array, and the field count used only for WZOR.
    return Value(structure_ok(arg(a, 0).str_or(), arg(a, 1), int(arg(a, 2).num_or(0))));
  });
  r::define("UST_POLI", [](Args a) { return UST_POLI(a); });
  r::define("XPATHEXIST", [](Args a) { return Value(XPATHEXIST(arg(a, 0).str_or())); });
  r::define("PATH_BLAD", [](Args a) { return Value(PATH_BLAD(arg(a, 0).str_or(), arg(a, 1).str_or())); });
  r::define("OPISZ_BLAD", [](Args a) { return Value(OPISZ_BLAD(int(arg(a, 0).num_or(0)))); });
  r::define("KILL_PRN", [](Args) {
    KILL_PRN();
    return Value();
  });
}

}  // namespace fk
