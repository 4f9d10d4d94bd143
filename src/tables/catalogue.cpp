/*
 * Resolves catalogue numbers to table descriptors and finishes them for opening. ZEVAFILE tries
 * the caller's ad-hoc descriptor, then the system tables, then the dictionary slots in their fixed
 * order, and every small ZEVA query goes through it. The slots and the two switches are shared for
 * the run. ZEVAPREPARE then settles a descriptor's folder from its variable, its class code and
 * the caller's folder.
 */
#include "tables/catalogue.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "tables/alias_dict.h"
#include "tables/dictionaries/hr_payroll.h"
#include "tables/dictionaries/ledger_assets.h"
#include "tables/dictionaries/payments_customers.h"
#include "tables/fk_dictionary.h"
#include "tables/goods_dictionaries.h"
#include "tables/vars.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace tables {
namespace {

struct Slot {
  std::string name;
  Dictionary dict;
  bool needs_opum = false;  // asked only while the invoice-and-contract switch is on
};

// The dictionaries this program has, in their slots.
void plug_defaults(std::vector<Slot>& v) {
  const std::pair<const char*, Dictionary> plugged[] = {
      {"BO_FINANSE", BO_FINANSE}, {"BO_CENNIK", BO_CENNIK},   {"BO_FAKTURY", BO_FAKTURY},
      {"BO_KOREKTY", BO_KOREKTY}, {"BO_MAGAZYN", BO_MAGAZYN}, {"BO_OBROTY", BO_OBROTY},
      {"BO_UMOWY", BO_UMOWY},     {"BO_PRODUKCJA", BO_PRODUKCJA}, {"BO_KADPLA", BO_KADPLA},
      {"BO_KPR", BO_KPR},         {"BO_EPP", BO_EPP},         {"BO_ST", BO_ST},
      {"BO_KSI", BO_KSI},         {"BO_ZAPLATY", BO_ZAPLATY}, {"BO_KLIENCI", BO_KLIENCI}};
  for (Slot& slot : v) {
    // Each slot is emptied first, so a slot whose name has no entry in the table above ends empty.
    slot.dict = nullptr;
    for (const auto& [name, dict] : plugged)
      if (slot.name == name) slot.dict = dict;
  }
}

std::vector<Slot>& slots() {
  // The slots are built on the first call, and the order of this list is the order in which the
  // dictionaries are asked.
  static std::vector<Slot> s = [] {
    std::vector<Slot> v;
    for (const char* n : {"BO_CENNIK", "BO_FAKTURY", "BO_FINANSE", "BO_KADPLA", "BO_KLIENCI", "BO_KOREKTY",
                          "BO_MAGAZYN", "BO_OBROTY", "BO_UMOWY", "BO_ZAPLATY", "BO_PRODUKCJA", "BO_KPR",
                          "BO_EPP", "BO_ST", "BO_KSI"}) {
      Slot slot{n, nullptr, false};
      slot.needs_opum = slot.name == "BO_FAKTURY" || slot.name == "BO_UMOWY";
      v.push_back(std::move(slot));
    }
    plug_defaults(v);
    return v;
  }();
  return s;
}

bool g_opum = false;
bool g_open_mode = false;

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return out;
}

// This tells a folder variable's name from a folder written in its place: ".\" and "\QZ\FK\" fail
// on their first character.
bool is_identifier(std::string_view s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// Provides a variable the dictionaries read, private to the current frame,
// unless the caller has it with the right type.
void ensure_var(std::string_view name, const xb::Value& dflt) {
  const xb::Value* v = xb::memvar::find(name);
  // A caller's variable of the same type is left for the dictionaries to read. One of another
  // type, such as a numeric FIFO, is hidden behind a private variable that holds the default.
  if (v != nullptr && v->type() == dflt.type()) return;
  xb::memvar::make_private(name) = dflt;
}

std::optional<TableDesc> ask_dictionaries(int number) {
  for (const Slot& slot : slots()) {
    // The first answer wins, so when two slots define the same number, the earlier slot decides.
    if (!slot.dict || (slot.needs_opum && !g_opum)) continue;
    if (std::optional<TableDesc> d = slot.dict(number)) return d;
  }
  return std::nullopt;
}

}  // namespace

std::string class_folder(const std::string& code) {
  // The hook answers NIL when no routine of that name is defined, which gives an empty folder.
  static const xb::routines::Hook data_set_folder(xb::rn::SETDRVRPATH, [](xb::Args) { return xb::Value(); });
  xb::Value r = data_set_folder({code, false});
  return r.is_str() ? std::string(xb::alltrim(r.str())) : std::string();
}

const std::vector<std::string>& dictionary_order() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const Slot& s : slots()) v.push_back(s.name);
    return v;
  }();
  return names;
}

bool set_dictionary(std::string_view slot, Dictionary d) {
  for (Slot& s : slots()) {
    // Names are compared after upper-casing, so "bo_kpr" finds BO_KPR.
    if (s.name == upper_ascii(slot)) {
      s.dict = std::move(d);
      return true;
    }
  }
  return false;
}

void restore_dictionaries() { plug_defaults(slots()); }

std::optional<TableDesc> ZEVAFILE(int number, const AdHoc* adhoc) {
  // The frame ends when ZEVAFILE returns and takes the private defaults made below with it.
  xb::memvar::PrivateFrame frame;
  ensure_var("FIFO", false);
  ensure_var("MEMKMCENA", "R");
  ensure_var("MEMKSCENA", "R");
  ensure_var("NAZWADBF", "FILE");
  ensure_var("AZB", "FILE");

  // The ad-hoc form is used only above 501 and only with a file name; otherwise adhoc is ignored
  // and the number is looked up as usual.
  if (number > kLastCatalogueNumber && adhoc != nullptr && !adhoc->file.empty()) {
    TableDesc d;
    d.number = number;
    d.alias = adhoc->alias;
    d.dir = adhoc->dir_var.empty() ? std::string(".\\") : adhoc->dir_var;
    d.file = adhoc->file;
    d.memo = adhoc->memo;
    d.class_code = adhoc->class_code;
    d.indexes = adhoc->indexes;
    d.fields = adhoc->fields;
    return d;
  }
  if (std::optional<TableDesc> d = system_table(number)) return d;
  return ask_dictionaries(number);
}

void ZEVAPREPARE(TableDesc& d, std::string_view alias, const FileOverride* files, std::string_view folder) {
  if (files != nullptr) {
    d.file = std::string(xb::alltrim(files->table));
    // Names beyond the descriptor's index count are dropped, and indexes with no name given keep
    // their own.
    for (size_t i = 0; i < files->indexes.size() && i < d.indexes.size(); ++i)
      d.indexes[i].file = std::string(xb::alltrim(files->indexes[i]));
  }
  if (!xb::alltrim(alias).empty()) d.alias = upper_ascii(xb::alltrim(alias));

  // Element 3 names a variable; a folder written in its place (".\",
  // "\QZ\FK\") is taken as it stands.
  std::string dir;
  // In a prepared descriptor, dir already holds a resolved folder, so a second call starts again
  // from default_dir.
  const std::string var = d.prepared ? std::string() : d.dir;
  if (is_identifier(var)) {
    dir = var_text(var).value_or(d.default_dir);
  } else if (!var.empty()) {
    dir = var;
  } else {
    dir = d.default_dir;
  }
  // Precedence, lowest to highest: the variable's or written folder, then the class folder, then
  // the caller's folder.
  if (!d.class_code.empty()) {
    std::string from_class = class_folder(d.class_code);
    if (!from_class.empty()) dir = from_class;
  }
  if (!xb::alltrim(folder).empty()) dir = std::string(folder);
  dir = upper_ascii(xb::alltrim(dir));
  if (dir.empty()) dir = ".\\";
  // "c:\data" becomes "C:\DATA\", while "A:" stays as it is.
  if (dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
  d.dir = dir;
  d.prepared = true;
}

std::string ZEVACLASS(int number) {
  std::optional<TableDesc> d = ZEVAFILE(number);
  return d ? d->class_code : std::string();
}

std::string ZEVADBF(int number) {
  // In this mode the number is first taken as a work area, and the file recorded for that area
  // wins.
  if (g_open_mode) {
    std::string f = SELDICTTBLSCAN(number);
    if (!f.empty()) return f;
  }
  std::optional<TableDesc> d = ZEVAFILE(number);
  return d ? d->file : std::string();
}

std::string ZEVADBT(int number) {
  std::optional<TableDesc> d = ZEVAFILE(number);
  return d ? d->memo : std::string();
}

std::vector<std::string> ZEVANTX(int number) {
  std::vector<std::string> out;
  if (std::optional<TableDesc> d = ZEVAFILE(number))
    for (const IndexEntry& e : d->indexes) out.push_back(e.file);
  return out;
}

bool OPUM(std::optional<bool> on) {
  bool prev = g_opum;
  if (on) g_opum = *on;
  return prev;
}

bool GETOPENMODE(std::optional<bool> on) {
  bool prev = g_open_mode;
  if (on) g_open_mode = *on;
  return prev;
}

std::string SSS(double n) {
  char buf[32];
  // %6.0f rounds to a whole number: 42.6 gives "    43", and 1234567 keeps its last six
  // characters, "234567".
  std::snprintf(buf, sizeof buf, "%6.0f", n);
  std::string s = buf;
  return s.size() > 6 ? s.substr(s.size() - 6) : s;
}

xb::Date __DATASP(std::string_view text, xb::Date dflt) {
  xb::Date found;
  const long len = long(text.size());
  for (long p = 1; p <= len; ++p) {  // p: 1-based position of a full stop
    // The full stop must be the third of eight characters that fit in the text. With len 10, only
    // stops at positions 3 to 5 qualify, since p < len - 4 leaves five characters after the stop.
    if (text[size_t(p - 1)] != '.' || !(p > 2 && p < len - 4)) continue;
    // The first stop whose eight characters ctod reads as a date ends the search; a stop whose
    // characters it cannot read moves the search on.
    found = xb::ctod(xb::substr(text, p - 2, 8));
    if (!found.empty()) break;
  }
  // A date that is found but lies out of range gives dflt, and later stops are not tried.
  if (found.empty() || found < xb::make_date(1985, 1, 1) || found.jd > xb::today().jd + 14) return dflt;
  return found;
}

}  // namespace tables
