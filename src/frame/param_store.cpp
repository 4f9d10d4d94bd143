/*
 * Holds every parameter definition and value of the run in one pair dictionary, g_dict.
 * INITDEFPRMS fills it from the definitions file, adding any missing built-ins, and then
 * INITVALPRMS and READVALPRMS fill values from the values file and the registry. Getters and
 * setters work on the live records in that dictionary; writers copy values out to the values file,
 * the registry or the definitions file, each through TExtIniFile::ForUpdate followed by
 * UpdateFile. A second group maps a report name to its printer settings, trying the registry
 * before the report file. INITDEFPRMS replaces the dictionary, so it has to run before everything
 * else.
 */
#include "frame/param_store.h"

#include <array>

#include "frame/dict.h"
#include "frame/ini_file.h"
#include "frame/type_tests.h"
#include "frame/handle_ini_file.h"
#include "frame/internal/services.h"
#include "frame/registry_services.h"
#include "frame/run_log.h"
#include "frame/typed_text.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace frame {
namespace {

using xb::Value;

// One built-in parameter, with its level letters, rights digit and type letter all held as text.
struct BuiltIn {
  const char* name;
  const char* level;
  const char* rights;
  const char* type;
};

// These are written to a new definitions file, added by INITDEFPRMS when the file lacks them, and
// defined on first use by SETPARVAL and UPDATEVALPRM.
constexpr std::array<BuiltIn, 13> kBuiltIns = {{
    {"CARD", "U", "5", "A"},
    {"MENU", "U", "5", "A"},
    {"PARAMS", "U", "5", "A"},
    {"CALEND", "U", "5", "A"},
    {"MAIL", "U", "5", "A"},
    {"SHORT", "U", "5", "A"},
    {"PRINTERS", "U", "5", "A"},
    {"PASSWORDS", "S", "0", "A"},
    {"WINFONT", "U", "5", "A"},
    {"PSPARS", "U", "5", "A"},
    {"PRNRAP", "UH", "5", "A"},
    {"ADM_PASSWRD", "U", "0", "A"},
    {"LOGLOCKS", "S", "0", "C"},
}};

// Positions inside a definition record; make_definition builds the record in this order.
enum Slot { kLevel = 0, kRights = 1, kType = 2, kValue = 3 };

Value g_dict = DICTNEW();
Value g_last_set;  // the set number of the last READVALPRMS with one

const BuiltIn* builtin(const std::string& name) {
  for (const auto& b : kBuiltIns)
    if (name == b.name) return &b;
  return nullptr;
}

// Any type other than N, D, A and B, including C and unknown letters, defaults to an empty text; D
// defaults to the date on the day of the call.
Value type_default(const std::string& type) {
  if (type == "N") return Value(0);
  if (type == "D") return Value(xb::today());
  if (type == "A") return Value::array();
  if (type == "B") return Value(false);
  return Value("");
}

Value make_definition(const std::string& level, const std::string& rights, const std::string& type) {
  return Value::array({Value(level), Value(rights), Value(type), type_default(type)});
}

Value builtin_definition(const BuiltIn& b) { return make_definition(b.level, b.rights, b.type); }

// The live definition record of a parameter (shared with the dictionary),
// NIL when undefined.
Value definition(const std::string& name) {
  // Linear search; a pair that is not a two-element array with a text key is skipped rather than
  // matched.
  for (const Value& pair : g_dict.items())
    if (pair.is_array() && pair.items().size() == 2 && pair.items()[0].is_str() &&
        pair.items()[0].str() == name)
      return pair.items()[1];
  return {};
}

std::string slot_text(const Value& def, Slot s) {
  // A short or non-array record gives "", so `has` on its level then finds no letter.
  return def.is_array() && def.items().size() > size_t(s) ? def.items()[s].str_or() : std::string();
}

bool has(const std::string& level, char letter) { return level.find(letter) != std::string::npos; }


std::string number_text(const Value& v) {
  // Trimmed so the number text can be appended to a section or key name.
  return v.is_num() ? std::string(xb::alltrim(xb::str(v.number()))) : std::string();
}

std::string set_text(const Value& set) {
  if (set.is_num()) return number_text(set);
  if (set.is_str()) return std::string(xb::alltrim(set.str()));
  return {};
}

// SETDRVRPAR is asked with 1; only a numeric answer is used, otherwise the number remembered by
// READVALPRMS is, which is NIL before any such call and which set_text turns into "".
Value current_set() {
  Value one(1);
  Value got = call_hook(xb::rn::SETDRVRPAR, xb::Args(&one, 1));
  return got.is_num() ? got : g_last_set;
}

// The default is converted to the reader's form, with an empty Date when dflt is not a date.
Value read_typed(const TExtIniFile& ini, const std::string& section, const std::string& key,
                 const std::string& type, const Value& dflt) {
  if (type == "N") return Value(ini.ReadNumber(section, key, dflt.num_or()));
  if (type == "D") return Value(ini.ReadDate(section, key, dflt.is_date() ? dflt.date() : xb::Date{}));
  if (type == "B") return Value(ini.ReadBool(section, key, dflt.bool_or()));
  if (type == "A") return ini.ReadArray(section, key, dflt);
  return Value(ini.ReadString(section, key, dflt.str_or()));
}

bool write_typed(TExtIniFile& ini, const std::string& section, const std::string& key,
                 const std::string& type, const Value& v) {
  if (type == "N") return ini.WriteNumber(section, key, v);
  if (type == "D") return ini.WriteDate(section, key, v.is_date() ? v.date() : xb::Date{});
  if (type == "B") return ini.WriteBool(section, key, v.bool_or());
  if (type == "A") return ini.WriteArray(section, key, v);
  return ini.WriteString(section, key, v.str_or());
}

// The registry form of a value, and back, by type.
std::string registry_text(const std::string& type, const Value& v) {
  if (type == "N") return number_text(v);
  if (type == "D") return v.is_date() ? xb::dtos(v.date()) : std::string();
  if (type == "A") return A2S(v);
  if (type == "B") return v.bool_or() ? "T" : "t";
  if (type == "C") return v.str_or();
  return {};
}

// An empty registry text gives the type's default, so a missing key reads like a value never set;
// a logical is true only for exactly "T", matching registry_text's "T"/"t".
Value from_registry(const std::string& type, const std::string& text) {
  if (text.empty()) return type_default(type);
  if (type == "N") return Value(xb::val(text));
  if (type == "D") return Value(xb::date_from_dtos(text));
  if (type == "A") return S2A(text);
  if (type == "B") return Value(text == "T");
  if (type == "C") return Value(text);
  return Value("");
}

// Puts one parameter's value into `ini` (or the registry); false when the
// value cannot be placed (a user value without an identifier) or the
// registry write failed.
bool place_value(TExtIniFile& ini, const std::string& name, const Value& def, const Value& ident) {
  // PRNRAP is skipped here and in READVALPRMS; its level only decides whether report printer keys
  // carry the set number (map_key_with_set).
  if (name == "PRNRAP") return true;
  std::string level = slot_text(def, kLevel), type = slot_text(def, kType);
  // Both callers check that the record has a value slot before calling.
  const Value& value = def.items()[kValue];
  // Example: with level "UH" and current set 3, the user value goes to section "UZYTK_" + id +
  // "3".
  std::string suffix = has(level, 'H') ? set_text(current_set()) : std::string();
  // S takes precedence when a level holds both letters; a level with neither S nor U is not stored
  // anywhere and counts as placed.
  if (has(level, 'S')) return write_typed(ini, "SYSTEM" + suffix, name, type, value);
  if (!has(level, 'U')) return true;
  // The printer list goes to the registry rather than the file and does not depend on the user
  // identifier.
  if (name == "PRINTERS") return REGADDKEY("PRINTERS" + suffix, registry_text(type, value));
  // A numeric identifier becomes its trimmed number text.
  std::string id = ident.is_str() ? std::string(xb::alltrim(ident.str())) : set_text(ident);
  if (id.empty()) return false;
  return write_typed(ini, "UZYTK_" + id + suffix, name, type, value);
}

// The parameter files are for the next run and the other stations; this run
// goes on from its dictionary, so a write that fails is a note for the
// administrator (the next start writes what is missing again).
void note_unwritten(bool written, const char* file, const std::string& what) {
  if (!written) log_note(xb::pl("Plik ") + file + xb::pl(": nie zapisano ") + what);
}

void write_builtins_file() {
  // When ForUpdate gives nothing, the file is left as it is and nothing is noted.
  auto ini = TExtIniFile::ForUpdate(kParDefFile);
  if (!ini) return;
  for (const auto& b : kBuiltIns) WRITEDEF(builtin_definition(b), b.name, *ini);
  note_unwritten(ini->UpdateFile(), kParDefFile, xb::pl("definicji parametrów"));
}

// Defines a built-in parameter on first use; false for other names.
bool define_builtin(const std::string& name) {
  const BuiltIn* b = builtin(name);
  if (!b) return false;
  Value def = builtin_definition(*b);
  DICTPUT(g_dict, Value(name), def);
  note_unwritten(WRITEDEFPRM(def, name), kParDefFile, xb::pl("definicji parametru ") + name);
  return true;
}

void set_value(const std::string& name, const Value& value) {
  Value def = definition(name);
  // The deep copy means later changes to the caller's array do not reach the dictionary; a record
  // without a value slot is left unchanged.
  if (def.is_array() && def.items().size() > kValue) def.items()[kValue] = value.deep_copy();
}

}  // namespace

void INITDEFPRMS() {
  // A fresh dictionary drops every definition and value of an earlier initialisation.
  g_dict = DICTNEW();
  // Only a missing definitions file is seeded with the built-ins; an existing one is read as it
  // stands.
  if (!plat::file_exists(kParDefFile)) write_builtins_file();
  MOVEREG();
  if (auto ini = TExtIniFile::New(kParDefFile)) {
    for (const std::string& name : ini->ReadSections()) {
      // A name already in the dictionary keeps its first definition.
      if (!definition(name).is_nil()) continue;
      // A section without these keys falls back to type C, no level letters and rights "9".
      std::string type = ini->ReadString(name, "TYP_DANYCH", "C");
      DICTPUT(g_dict, Value(name),
              make_definition(ini->ReadString(name, "POZIOM", ""), ini->ReadString(name, "UPRAWNIENIA", "9"),
                              type));
    }
  }
  // The size test is only a shortcut: fewer pairs than built-ins means at least one is missing.
  // When other parameters fill the count, a missing built-in is not added here but by
  // define_builtin when it is first set.
  if (g_dict.items().size() < kBuiltIns.size()) {
    bool added = false;
    for (const auto& b : kBuiltIns)
      if (definition(b.name).is_nil()) {
        DICTPUT(g_dict, Value(b.name), builtin_definition(b));
        added = true;
      }
    if (added) note_unwritten(WRITEDEFPRMS(), kParDefFile, xb::pl("definicji parametrów"));
  }
  // No identifier and no set are given, so at this point values come only from the SYSTEM section
  // and the printer registry key.
  INITVALPRMS(Value());
}

void INITVALPRMS(const Value& ident) {
  // A missing values file is created empty through UpdateFile.
  if (!plat::file_exists(kParValFile)) {
    // The older store under HKLM is empty here: the file starts empty.
    if (auto ini = TExtIniFile::New(kParValFile)) note_unwritten(ini->UpdateFile(), kParValFile, xb::pl("wartości parametrów"));
  }
  READVALPRMS(ident, Value());
}

void READVALPRMS(const Value& ident, const Value& set_number) {
  // An empty text counts as no set, while the number 0 still counts as a set.
  bool with_set = set_number.is_num() || (set_number.is_str() && !set_number.str().empty());
  if (with_set) g_last_set = set_number;
  std::string suffix = with_set ? set_text(set_number) : std::string();
  std::string id = ident.is_str() ? std::string(xb::alltrim(ident.str())) : set_text(ident);
  auto ini = TExtIniFile::New(kParValFile);
  if (!ini) return;
  for (const Value& pair : g_dict.items()) {
    std::string name = pair.items()[0].str_or();
    Value def = pair.items()[1];
    if (name == "PRNRAP" || !def.is_array() || def.items().size() <= kValue) continue;
    std::string level = slot_text(def, kLevel), type = slot_text(def, kType);
    // With a set, only H parameters are reread, from sections with the set suffix, for example
    // SYSTEM2 and "UZYTK_" + id + "2".
    if (with_set && !has(level, 'H')) continue;
    Value v = read_typed(*ini, "SYSTEM" + suffix, name, type, type_default(type));
    if (has(level, 'U')) {
      if (name == "PRINTERS")
        v = from_registry(type, REGREADKEY("PRINTERS" + suffix));
      else if (!id.empty())
        v = read_typed(*ini, "UZYTK_" + id + suffix, name, type, v);
    }
    // With a set, an empty read keeps the value already held; without a set every value is
    // replaced, even by an empty one.
    if (with_set && is_empty_value(v)) continue;
    // This writes into the record shared with the dictionary, so the dictionary itself changes.
    def.items()[kValue] = v;
  }
}

Value system_parameter(const std::string& name, const std::string& rights, const std::string& type,
                       const Value& dflt) {
  // Only the first call defines the parameter; later calls just read the dictionary, even when
  // they pass other rights or another type.
  if (definition(name).is_nil()) {
    Value def = make_definition("S", rights, type);
    if (auto ini = TExtIniFile::New(kParValFile))
      def.items()[kValue] = read_typed(*ini, "SYSTEM", name, type, type_default(type));
    DICTPUT(g_dict, Value(name), def);
    note_unwritten(WRITEDEFPRM(def, name), kParDefFile, xb::pl("definicji parametru ") + name);
  }
  Value v = GETPARVAL(name);
  // When the value counts as empty (is_empty_value), dflt is answered but not stored.
  return is_empty_value(v) ? dflt : v;
}

Value GETPARVAL(const std::string& name) {
  Value def = definition(name);
  // The deep copy lets the caller change the result without touching the stored value; an unknown
  // name gives NIL.
  return def.is_array() && def.items().size() > kValue ? def.items()[kValue].deep_copy() : Value();
}

Value GETPARLEVEL(const std::string& name) {
  Value def = definition(name);
  return def.is_array() ? Value(slot_text(def, kLevel)) : Value();
}

Value GETPARRIGHT(const std::string& name) {
  Value def = definition(name);
  if (!def.is_array() || def.items().size() <= kRights) return {};
  const Value& r = def.items()[kRights];
  if (r.is_num()) return Value(r.num());
  // Text rights such as "5" become the number 5; numeric rights are answered as they are.
  return Value(int(xb::val(r.str_or()).v));
}

void SETPARVAL(const std::string& name, const Value& value) {
  // An unknown name is accepted only when it is a built-in, which is then defined and written to
  // the definitions file on the spot; any other name only asks the user and changes nothing.
  if (definition(name).is_nil() && !define_builtin(name)) {
    ask_user(xb::pl("Próba ustawienia niezdefiniowanego parametru: ") + name);
    return;
  }
  set_value(name, value);
}

bool UPDATEVALPRM(const std::string& name, const Value& ident, const Value& value) {
  if (definition(name).is_nil() && !define_builtin(name)) {
    ask_user(xb::pl("Próba zapisu niezdefiniowanego parametru: ") + name);
    return false;
  }
  set_value(name, value);
  // The value in memory stays changed even when the write then fails.
  return WRITEVALPRM(name, ident);
}

bool WRITEVALPRM(const std::string& name, const Value& ident) {
  Value def = definition(name);
  if (!def.is_array() || def.items().size() <= kValue) return false;
  auto ini = TExtIniFile::ForUpdate(kParValFile);
  if (!ini) return false;
  bool placed = place_value(*ini, name, def, ident);
  // UpdateFile runs even when placing failed; the answer is true only when both succeeded.
  return ini->UpdateFile() && placed;
}

bool WRITEVALPRMS(const Value& ident) {
  auto ini = TExtIniFile::ForUpdate(kParValFile);
  if (!ini) return false;
  bool placed = true;
  for (const Value& pair : g_dict.items()) {
    const Value& def = pair.items()[1];
    if (def.is_array() && def.items().size() > kValue)
      placed = place_value(*ini, pair.items()[0].str_or(), def, ident) && placed;
  }
  return ini->UpdateFile() && placed;
}

void WRITEDEF(const Value& definition, const std::string& name, TExtIniFile& ini) {
  ini.WriteString(name, "POZIOM", slot_text(definition, kLevel));
  ini.WriteString(name, "UPRAWNIENIA", slot_text(definition, kRights));
  ini.WriteString(name, "TYP_DANYCH", slot_text(definition, kType));
  // WARTOSC is always written empty: no value is kept in the definitions file.
  ini.WriteString(name, "WARTOSC", "");
}

bool WRITEDEFPRM(const Value& definition, const std::string& name) {
  auto ini = TExtIniFile::ForUpdate(kParDefFile);
  if (!ini) return false;
  WRITEDEF(definition, name, *ini);
  return ini->UpdateFile();
}

bool WRITEDEFPRMS() {
  auto ini = TExtIniFile::ForUpdate(kParDefFile);
  if (!ini) return false;
  // Every definition now in the dictionary is written, including those added during the run.
  for (const Value& pair : g_dict.items()) WRITEDEF(pair.items()[1], pair.items()[0].str_or(), *ini);
  return ini->UpdateFile();
}

void VALPRNTOINI() {
  // The older machine-wide printer list does not exist on this platform.
}

void MOVEREG() {}
void VALLOCPRMTOINI() {}

std::string printer_map_key(const std::string& report) {
  // Only the last 255 characters count, so a 300-character report name loses its first 45.
  std::string r = xb::right(report, 255);
  std::string out;
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : r) {
    // Example: "A/B" becomes "A%2FB"; escaping '%' itself keeps an escaped name from colliding
    // with a plain one.
    if (c == '\\' || c == '/' || c == '%' || c == 0) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += char(c);
    }
  }
  // A name made only of dots is escaped dot by dot, so ".." becomes "%2E%2E".
  if (!out.empty() && out.find_first_not_of('.') == std::string::npos) out = xb::strtran(out, ".", "%2E");
  return out;
}

namespace {

std::string map_key_with_set(const std::string& report) {
  std::string key = printer_map_key(report);
  // When PRNRAP's level holds H the key ends with the current set number, so each data set keeps
  // its own printer for a report.
  if (has(slot_text(definition("PRNRAP"), kLevel), 'H')) key += set_text(current_set());
  return key;
}

constexpr const char* kPrnRapSection = "ZESTAWIENIE-DRUKARKA";

}  // namespace

bool WRITEPRNTORAP(const std::string& report, const Value& settings) {
  // The report file, keyed by the raw report name, is used only when the registry write fails.
  if (REGADDKEY(map_key_with_set(report), A2S(settings))) return true;
  auto ini = TExtIniFile::ForUpdate(kPrnRapFile);
  if (!ini) return false;
  ini->WriteArray(kPrnRapSection, report, settings);
  return ini->UpdateFile();
}

void READPRNTORAP(const std::string& report, Value& settings) {
  std::string text = REGREADKEY(map_key_with_set(report));
  // The lookup falls back to the key without the set and then to the report file; a report found
  // nowhere gets an empty array.
  if (text.empty()) text = REGREADKEY(printer_map_key(report));
  if (text.empty()) {
    auto ini = TExtIniFile::New(kPrnRapFile);
    settings = ini ? ini->ReadArray(kPrnRapSection, report, Value::array()) : Value::array();
    return;
  }
  settings = S2A(text);
}

bool CLEARPRNTORAP(const std::string& report) {
  // Clearing stops at the first store that succeeds, so a copy held in a later store stays there.
  if (REGCLEARKEY(map_key_with_set(report))) return true;
  if (REGCLEARKEY(printer_map_key(report))) return true;
  auto ini = TExtIniFile::ForUpdate(kPrnRapFile);
  if (!ini) return false;
  ini->DeleteKey(kPrnRapSection, report);
  return ini->UpdateFile();
}

Value parameter_dictionary() { return g_dict; }

}  // namespace frame

namespace frame {

void register_param_store() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  // Copied into the lambdas below; it answers the first argument as text.
  auto name = [](Args a) { return arg(a, 0).str_or(); };
  r::define("INITDEFPRMS", [](Args) { INITDEFPRMS(); return Value(); });
  r::define("INITVALPRMS", [](Args a) { INITVALPRMS(arg(a, 0)); return Value(); });
  r::define("READVALPRMS", [](Args a) { READVALPRMS(arg(a, 0), arg(a, 1)); return Value(); });
  r::define("GETPARVAL", [=](Args a) { return GETPARVAL(name(a)); });
  r::define("GETPARLEVEL", [=](Args a) { return GETPARLEVEL(name(a)); });
  r::define("GETPARRIGHT", [=](Args a) { return GETPARRIGHT(name(a)); });
  r::define("SETPARVAL", [=](Args a) { SETPARVAL(name(a), arg(a, 1)); return Value(); });
  r::define("UPDATEVALPRM", [=](Args a) { return Value(UPDATEVALPRM(name(a), arg(a, 1), arg(a, 2))); });
  r::define("WRITEVALPRM", [=](Args a) { return Value(WRITEVALPRM(name(a), arg(a, 1))); });
  r::define("WRITEVALPRMS", [](Args a) { return Value(WRITEVALPRMS(arg(a, 0))); });
  r::define("WRITEDEFPRM", [](Args a) { return Value(WRITEDEFPRM(arg(a, 0), arg(a, 1).str_or())); });
  r::define("WRITEDEFPRMS", [](Args) { return Value(WRITEDEFPRMS()); });
  r::define("WRITEDEF", [](Args a) {
    const Value& obj = arg(a, 2);
    // Only a TExtIniFile object is written to; any other third argument leaves WRITEDEF uncalled.
    auto* ini = obj.is_object() ? dynamic_cast<TExtIniFile*>(obj.object().get()) : nullptr;
    if (ini) WRITEDEF(arg(a, 0), arg(a, 1).str_or(), *ini);
    return Value();
  });
  r::define("VALPRNTOINI", [](Args) { VALPRNTOINI(); return Value(); });
  r::define("MOVEREG", [](Args) { MOVEREG(); return Value(); });
  r::define("VALLOCPRMTOINI", [](Args) { VALLOCPRMTOINI(); return Value(); });
  r::define("WRITEPRNTORAP", [=](Args a) { return Value(WRITEPRNTORAP(name(a), arg(a, 1))); });
  r::define("READPRNTORAP", [=](Args a) {
    Value settings;
    READPRNTORAP(name(a), settings);
    // The settings are also written into the second argument, for callers that pass it by
    // reference.
    if (a.size() > 1) a[1] = settings;
    return settings;
  });
  r::define("CLEARPRNTORAP", [=](Args a) { return Value(CLEARPRNTORAP(name(a))); });
  r::define("TINIFILE", [](Args a) -> Value {
    auto f = TIniFile::New(arg(a, 0).str_or());
    return f ? Value(xb::ObjectPtr(f)) : Value();
  });
  r::define("TEXTINIFILE", [](Args a) -> Value {
    auto f = TExtIniFile::New(arg(a, 0).str_or());
    return f ? Value(xb::ObjectPtr(f)) : Value();
  });
  r::define("INIFILE", [](Args a) { return Value(xb::ObjectPtr(INIFILE(arg(a, 0), arg(a, 1)))); });
}

}  // namespace frame
