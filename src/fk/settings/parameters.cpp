/*
 * Loads, repairs and saves the FK parameter variables, and builds the screens' parameter list from
 * them. One table (settings) gives each MEM variable its type, start-up value and repair rule.
 * FKSTART declares and seeds every variable. SPRMEM loads the year's parameter file, replaces any
 * variable not holding its type, adds printer defaults, orders the control levels and writes the
 * file back. FKVARLOAD and FKVARSAVE wrap reading and writing, so MEMWAR carries the
 * three-character picture prefix in memory but not in the file. INIC_PAR copies the loaded values
 * into the 63-row {value, label} list, and register_parameters exposes each entry point as a
 * routine.
 */
#include "fk/settings/parameters.h"

#include <algorithm>
#include <cstdio>

#include "fk/data/fk_vars.h"
#include "fk/data/months.h"
#include "fk/internal/settings.h"
#include "frame/mem_file.h"
#include "platform/files.h"
#include "ui/alert.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Value;

// Serves both as MEMWAR's start-up value and as the value SPRMEM puts back when MEMWAR is not a
// text.
constexpr const char* kAmountPicture = "99,999,999,999.99";

// What a setting gets after loading when it does not hold a value of its
// type.
enum class After {
  kNone,      // nothing
  kValue,     // the fixed value `after`
  kAccountWidth,  // DL_K
  kThisMonth,     // the current year and month
  kYearStart,     // the current year and "01"
  kMemgr,         // the value of MEMGR
  // Keeps CHK_MM only when sound_month accepts it, so a damaged control copy cannot carry a month
  // such as "00" or "14" into MEMMM.
  kPostingMonth,  // the control copy's month when sound, else "01"
};

// One row of the settings table: FKSTART uses name and start, SPRMEM uses type, after and
// after_value, and setting_label uses label.
struct Setting {
  const char* name;
  char type;       // C N L: the type the setting must hold
  // A NIL start is skipped by FKSTART's loop; MEMMC, MEMMM and ARCHROK get their values from the
  // explicit assignments that follow it.
  Value start;     // the start-up value (NIL: FKSTART computes it)
  After after;
  Value after_value;
  const char* label;  // UTF-8; converted where used
};

std::string blanks(int n) { return std::string(size_t(n), ' '); }

// Built once, on first call, from three parts in a fixed order: the labelled settings, the eight
// header sets MEMKNAG1..8, then the unlabelled working variables.
const std::vector<Setting>& settings() {
  static const std::vector<Setting> table = [] {
    std::vector<Setting> t = {
        {"MEMSYNT", 'N', Value(3), After::kValue, Value(3), "Długość konta syntetycznego"},
        {"MEMK1", 'N', Value(3), After::kValue, Value(3), "Podział konta"},
        {"MEMK2", 'N', Value(5), After::kValue, Value(5), "Liczba znaków drugiej części konta"},
        {"MEMK3", 'N', Value(5), After::kAccountWidth, {}, "Liczba znaków trzeciej części konta"},
        {"MEMK4", 'N', Value(5), After::kAccountWidth, {}, "Liczba znaków czwartej części konta"},
        {"MEMK5", 'N', Value(5), After::kAccountWidth, {}, "Liczba znaków piątej część konta"},
        {"MEMSK1", 'N', Value(5), After::kValue, Value(5), "Stopnie kontroli"},
        {"MEMSK2", 'N', Value(3), After::kValue, Value(3), "Liczba znaków drugiego poziomu kontroli"},
        {"MEMSK3", 'N', Value(0), After::kValue, Value(0), "Liczba znaków trzeciego poziomu kontroli"},
        {"MEMSK4", 'N', Value(0), After::kValue, Value(0), "Liczba znaków czwartego poziomu kontroli"},
        {"MEMSK5", 'N', Value(0), After::kValue, Value(0), "Liczba znaków piątego poziomu kontroli"},
        {"MEMMC", 'C', {}, After::kThisMonth, {}, "Początek roku finansowego"},
        {"MEMMM", 'C', {}, After::kPostingMonth, {}, "Rok i miesiąc księgowania"},
        {"ARCHROK", 'C', {}, After::kYearStart, {}, ""},
        {"MEMGR", 'C', Value("N"), After::kValue, Value("N"), "Księgowanie z groszami w latach archiwalnych"},
        {"MEMGRDEN", 'C', Value("T"), After::kMemgr, {}, "Księgowanie z groszami w roku bieżącym"},
        {"MEMMC2", 'L', Value(true), After::kValue, Value(true), "Dwa miesiące księgowania"},
        {"MEMSPROZ", 'L', Value(true), After::kValue, Value(true), "Zasada kojarzenia rozrachunków"},
        {"MEMBO", 'L', Value(true), After::kNone, {}, "Ewidencja Bilansu Otwarcia"},
        {"MEMDZDAT", 'L', Value(false), After::kNone, {}, "Numeracja dzienników"},
        {"MEMNUMDZ", 'C', Value(true), After::kValue, Value("M"), "Sposób numeracji dzienników"},
        {"MEMKOSZ", 'L', Value(false), After::kNone, {}, "Kontrola kosztów w paczce PK"},
        {"MEMFAK", 'L', Value(true), After::kNone, {}, "Kontrola numerów ident. dla rozrachunków"},
        {"MEMRENAM", 'L', Value(true), After::kNone, {}, "Zachowanie kopii dowodów PK"},
        {"MEMKONTP", 'L', Value(false), After::kNone, {}, "Kontrola kont przeciwstawnych"},
        {"MEMKSO", 'L', Value(false), After::kNone, {}, "Kontrola istnienia kont w planie kont"},
        {"MEMAUTO", 'L', Value(true), After::kValue, Value(true), "Aktywny automat kosztowy"},
        {"MEMPOWT", 'L', Value(false), After::kNone, {}, "Przepisanie pozycji do dopisywanej pozycji"},
        {"MEMDEKR0", 'L', Value(true), After::kValue, Value(true), "Dozwolone zerowe dekrety"},
        {"MEMEMPTRE", 'L', Value(true), After::kValue, Value(true), "Dozwolona pusta treść dekretu"},
        {"MEMTYPE", 'L', Value(false), After::kNone, {}, "Sposób odświetlania dowodów"},
        {"MEMKTRSUM", 'L', Value(false), After::kNone, {}, "Sprawdzanie sumy kontrolnej paczki"},
        {"MEMPAAUTO", 'L', Value(false), After::kNone, {}, "Automatyczny zapis paczek po zaksięgowaniu"},
        {"MEMGENDOW", 'L', Value(false), After::kNone, {}, "Aktywny numerator dowodów"},
        {"MEMLASTNR", 'N', Value(0), After::kNone, {}, "Ostatni numer dowodu"},
        {"MEMWAR", 'C', Value(kAmountPicture), After::kValue, Value(kAmountPicture), "Format wyświetlania kwoty"},
        {"MEMNAG", 'L', Value(false), After::kNone, {}, "Pomijanie nagłówków na kolejnych stronach"},
        {"MEMWYDK3", 'L', Value(false), After::kNone, {}, "Tylko saldo wynikowe w wydr. syntetycznych"},
        {"MEMZERO", 'L', Value(true), After::kNone, {}, "Wydruk kont z zerowym saldem, obrotami i BO"},
        {"MEMSZERO", 'L', Value(false), After::kNone, {}, "Wydruk kont z zerowym saldem"},
        {"MEMWYDN1", 'L', Value(false), After::kNone, {}, "Pomijanie kont z zerowym saldem w rozrachunkach"},
        {"MEMKALK", 'C', Value("N"), After::kValue, Value("N"), "Arkusz kosztów w złotówkach"},
        {"MEMROZ", 'L', Value(true), After::kNone, {}, "Wydruk wyrównujących pozycji w rozrachunkach"},
        {"MEMOSDATA", 'C', Value("K"), After::kNone, {}, "Wydruk Obroty i salda"},
        {"MEMKONTOP", 'L', Value(false), After::kNone, {}, "Wydruk Obroty i salda - Konto przeciwstawne"},
        {"MEMNARBO", 'L', Value(true), After::kNone, {}, "Obroty narastające z BO"},
        {"MEMCZYBILA", 'C', Value("B"), After::kNone, {}, "Drukowane konta"},
    };
    static const char* const kKnagNames[] = {"MEMKNAG1", "MEMKNAG2", "MEMKNAG3", "MEMKNAG4",
                                             "MEMKNAG5", "MEMKNAG6", "MEMKNAG7", "MEMKNAG8"};
    static const char* const kKnagLabels[] = {
        "Nagłówek arkusza kosztów-zestaw 1", "Nagłówek arkusza kosztów-zestaw 2",
        "Nagłówek arkusza kosztów-zestaw 3", "Nagłówek arkusza kosztów-zestaw 4",
        "Nagłówek arkusza kosztów-zestaw 5", "Nagłówek arkusza kosztów-zestaw 6",
        "Nagłówek arkusza kosztów-zestaw 7", "Nagłówek arkusza kosztów-zestaw 8"};
    // Each header set starts as "" and is reset to "" by SPRMEM whenever it does not hold a text.
    for (int i = 0; i < 8; ++i) t.push_back({kKnagNames[i], 'C', Value(""), After::kValue, Value(""), kKnagLabels[i]});
    // These carry an empty label, so setting_label gives "" for them and no screen row shows them.
    std::vector<Setting> rest = {
        {"MEMKNAG", 'C', Value(blanks(40)), After::kValue, Value(blanks(40)), ""},
        {"MEMNRPACZ", 'C', Value(blanks(8)), After::kValue, Value(blanks(8)), ""},
        {"MEMNRKBO", 'C', Value(blanks(8)), After::kValue, Value(blanks(8)), ""},
        {"MEMSUM", 'N', Value(0), After::kValue, Value(0), ""},
        {"MEMSUMBO", 'N', Value(0), After::kValue, Value(0), ""},
        {"MEM2KSO", 'L', Value(false), After::kValue, Value(false), ""},
        {"MEMDOWOD", 'L', Value(false), After::kNone, {}, ""},
        {"MEMWYDM1", 'L', Value(false), After::kNone, {}, ""},
        {"MEMPK", 'L', Value(true), After::kNone, {}, ""},
        {"MEMM14", 'L', Value(false), After::kNone, {}, ""},
    };
    t.insert(t.end(), rest.begin(), rest.end());
    return t;
  }();
  return table;
}

// Declared by FKSTART without a value.
constexpr const char* kDeclaredOnly[] = {"MEMPASW", "MEMTYPW", "MEMIDROZ", "FORMWAR",   "NS_R",
                                         "RMEM",    "ARCHIWUM", "DIR_PACZ", "FKARCHIWUM"};

// Any type letter other than C, N or L gives false, and SPRMEM then treats the variable as wrong
// and replaces it.
bool holds(const Value& v, char type) {
  switch (type) {
    case 'C': return v.is_str();
    case 'N': return v.is_num();
    case 'L': return v.is_bool();
  }
  return false;
}

// A posting month text "01" .. "13".
bool sound_month(const Value& v) {
  if (!v.is_str()) return false;
  std::string t(xb::alltrim(v.str()));
  if (t.size() != 2 || !isdigit(uint8_t(t[0])) || !isdigit(uint8_t(t[1]))) return false;
  int n = std::atoi(t.c_str());
  return n >= 1 && n <= 13;
}

// Computes the repair value at call time, so kThisMonth and kYearStart follow the current date and
// kMemgr follows whatever MEMGR holds then. SPRMEM skips kNone settings, so the NIL result is not
// used there.
Value after_value(const Setting& s) {
  switch (s.after) {
    case After::kNone: return {};
    case After::kValue: return s.after_value;
    case After::kYearStart: return Value(DATE2RRRRMM());
    case After::kAccountWidth: return Value(account_width());
    case After::kThisMonth: {
      xb::Date d = xb::today();
      char b[16];
      // Gives a six-character text: four-digit year, then the month padded to two digits.
      std::snprintf(b, sizeof b, "%04d%02d", xb::year(d), xb::month(d));
      return Value(std::string(b));
    }
    case After::kMemgr: return var_value("MEMGR");
    case After::kPostingMonth: {
      Value chk = var_value("CHK_MM");
      return sound_month(chk) ? Value(std::string(xb::alltrim(chk.str()))) : Value("01");
    }
  }
  return {};
}

// Public variable `name`, created when missing.
void put_public(std::string_view name, Value v) {
  if (!xb::memvar::exists(name)) xb::memvar::make_public(name);
  xb::memvar::assign(name, std::move(v));
}

// Printer settings live outside the settings table, so FKSTART does not declare them; SPRMEM only
// fills them in. Their PRN names fall outside the "mem*" mask SPRMEM saves with.
struct Printer {
  const char* name;
  char type;
  Value value;
};

// Printer settings SPRMEM completes (not saved with the parameters).
std::vector<Printer> printer_defaults() {
  return {{"PRNPAP", 'C', Value("C")},
          {"PRNPRN", 'C', Value(xb::padr("LPT1", 16))},
          {"PRNBELL", 'N', Value(3)},
          {"PRNPRZER", 'N', Value(1)},
          {"PRNDW", 'C', Value("W")},
          {"PRNLW", 'N', Value(65)},
          {"PRNKONDE", 'C', Value(xb::padr("chr(15)", 33))},
          {"PRNNORMA", 'C', Value(xb::padr("chr(18)", 33))}};
}

// Adds the prefix only when it is absent, so repeated loads never stack it. A missing or non-text
// MEMWAR is left alone.
void add_picture_prefix() {
  Value* war = xb::memvar::find("MEMWAR");
  if (war && war->is_str() && war->str().compare(0, 3, kPicturePrefix) != 0) *war = Value(kPicturePrefix + war->str());
}

// The inverse of add_picture_prefix, used before writing, so the file holds the bare picture.
void drop_picture_prefix() {
  Value* war = xb::memvar::find("MEMWAR");
  if (war && war->is_str() && war->str().compare(0, 3, kPicturePrefix) == 0) *war = Value(war->str().substr(3));
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Gives 0 for a missing or non-numeric variable, so PODZ_K's comparisons need no type checks.
int number_var(std::string_view name) {
  const Value* v = xb::memvar::find(name);
  return v && v->is_num() ? int(v->num()) : 0;
}

}  // namespace

// Linear search over the table; the stored UTF-8 label is converted by xb::pl. An unknown name
// gives "".
std::string setting_label(std::string_view name) {
  for (const Setting& s : settings())
    if (name == s.name) return xb::pl(s.label);
  return {};
}

// Every variable is declared public before any assignment, so set_var always finds its target.
void FKSTART() {
  xb::RoutineFrame routine("FKSTART");
  std::string start = DATE2RRRRMM();
  for (const Setting& s : settings()) xb::memvar::make_public(s.name);
  for (const char* name : kDeclaredOnly) xb::memvar::make_public(name);
  xb::memvar::make_public("CHK_MC");
  xb::memvar::make_public("CHK_MM");
  for (const Setting& s : settings())
    if (!s.start.is_nil()) set_var(s.name, s.start);
  set_var("ARCHROK", Value(start));
  set_var("MEMMC", Value(start));
  // Characters five and six of the year-month text, i.e. the month, become the posting month and
  // its control copy.
  set_var("MEMMM", Value(start.substr(4, 2)));
  set_var("CHK_MC", Value(start));
  set_var("CHK_MM", Value(start.substr(4, 2)));
}

// Compares in lower case, so the path's letter case does not matter. A file ending "mem2.mem"
// loads only the chk_ control copies, one ending "pro.mem" loads pro variables, and any other file
// loads mem variables.
std::string mem_mask(std::string_view path) {
  std::string low = xb::pl_lower(path);
  if (ends_with(low, "mem2.mem")) return "chk_*";
  if (ends_with(low, "pro.mem")) return "pro*";
  return "mem*";
}

// An empty mask is derived from the file name. The prefix is added even when the file is missing
// or unread, so after any load MEMWAR in memory carries it.
bool FKVARLOAD(const std::string& path, std::string_view mask) {
  bool read = plat::file_exists(path) &&
              frame::restore_mem(path, mask.empty() ? mem_mask(path) : std::string(mask)).read;
  add_picture_prefix();
  return read;
}

// On success the file is read back, which refreshes the variables from what was written and
// restores the prefix; on failure the prefix is put back directly. Either way MEMWAR ends
// prefixed.
bool FKVARSAVE(const std::string& path, std::string_view mask) {
  drop_picture_prefix();
  bool saved = frame::VARSAVE(path, mask);
  if (saved) FKVARLOAD(path);
  else add_picture_prefix();  // the picture stays usable after a failed save
  return saved;
}

// Order matters: load first, then repair only variables missing or of the wrong type, then save. A
// sound stored value is never overwritten.
void SPRMEM() {
  xb::RoutineFrame routine("SPRMEM");
  // The path ends "MEM.mem", so mem_mask gives "mem*" for the load.
  std::string path = year_folder("00_FIN") + module_symbol() + "MEM.mem";
  FKVARLOAD(path);
  for (const Setting& s : settings()) {
    if (s.after == After::kNone) continue;
    const Value* v = xb::memvar::find(s.name);
    if (!v || !holds(*v, s.type)) put_public(s.name, after_value(s));
  }
  for (const Printer& p : printer_defaults()) {
    const Value* v = xb::memvar::find(p.name);
    if (!v || !holds(*v, p.type)) put_public(p.name, p.value);
  }
  std::vector<Value> levels;
  for (int i = 1; i <= 5; ++i) levels.push_back(var_value("MEMSK" + std::to_string(i)));
  // Sorts the five control levels from largest to smallest, counting a non-number as 0. The sort
  // is stable, so equal levels keep their order: 5,3,0,7,0 becomes 7,5,3,0,0.
  std::stable_sort(levels.begin(), levels.end(),
                   [](const Value& a, const Value& b) { return a.num_or(0) > b.num_or(0); });
  for (int i = 0; i < 5; ++i) set_var("MEMSK" + std::to_string(i + 1), levels[size_t(i)]);
  FKVARSAVE(path, "mem*");
}

// Checks the account split MEMK1..MEMK5 against the account width. Any non-number resets all five;
// so does a part that is not the full width and is not below the next part, after a notice listing
// the old values. It always returns true.
bool PODZ_K() {
  xb::RoutineFrame routine("PODZ_K");
  int width = account_width();
  auto reset = [width] {
    // The reset split: with width 10 this gives 3,5,8,10,10; with width 6 it gives 3,5,6,6,6.
    const int split[] = {3, 5, std::min(width, 8), width, width};
    for (int i = 0; i < 5; ++i) put_public("MEMK" + std::to_string(i + 1), Value(split[i]));
  };
  bool numbers = true;
  for (int i = 1; i <= 5; ++i) {
    const Value* v = xb::memvar::find("MEMK" + std::to_string(i));
    if (!v || !v->is_num()) numbers = false;
  }
  if (!numbers) {
    reset();
  } else {
    bool wrong = false;
    for (int i = 1; i <= 4; ++i) {
      int k = number_var("MEMK" + std::to_string(i)), next = number_var("MEMK" + std::to_string(i + 1));
      // A part equal to the full width may be followed by anything. With width 10, 3,5,8,10,10
      // passes, while 3,6,5,10,10 fails because 6 >= 5.
      if (k != width && k >= next) wrong = true;
    }
    if (wrong) {
      std::string notice = "Bledny podzial konta ";
      for (int i = 1; i <= 5; ++i)
        notice += (i > 1 ? " " : "") + xb::str(xb::memvar::find("MEMK" + std::to_string(i))->num(), 2);
      call("TB_UWAGA", {Value(notice)});
      reset();
    }
  }
  // FORMKON is one "9" per account character; a negative width gives an empty text.
  put_public("FORMKON", Value(std::string(size_t(std::max(width, 0)), '9')));
  return true;
}

// A missing parameter file raises the alert and returns false before anything is loaded, leaving
// the list untouched.
bool INIC_PAR(Value& list) {
  xb::RoutineFrame routine("INIC_PAR");
  std::string path = parameter_file();
  if (!plat::file_exists(path)) {
    ui::alert("Brak zbioru " + path + xb::pl(" !; Prawdopodobnie błędnie ustawiony rok !"));
    return false;
  }
  FKVARLOAD(path);
  // Defaults only variables that do not exist; an existing variable of the wrong type keeps its
  // value.
  auto give = [](const char* name, Value v) {
    if (!xb::memvar::exists(name)) put_public(name, std::move(v));
  };
  give("MEMSPROZ", Value(false));
  give("MEMKNAG", Value(""));
  give("MEMNARBO", Value(true));
  give("MEMDZDAT", Value(false));

  if (!list.is_array()) list = Value::array();
  std::vector<Value>& rows = list.items();
  // The list grows to 63 rows but is never shortened. Rows 21-29 are not set here, so they keep
  // whatever they held.
  if (rows.size() < 63) rows.resize(63);
  auto row = [&rows](int n, const char* name, Value v) {
    // Row n is stored at index n - 1 as {value, label}.
    rows[size_t(n - 1)] = Value::array({std::move(v), Value(setting_label(name))});
  };
  auto plain = [&row](int n, const char* name) { row(n, name, var_value(name)); };
  auto is_t = [](const char* name) { return Value(var_text(name) == "T"); };
  auto logical_or = [](const char* name, bool otherwise) {
    Value v = var_value(name);
    return v.is_bool() ? v : Value(otherwise);
  };

  const char* const first[] = {"MEMSYNT", "MEMK1", "MEMK2", "MEMK3", "MEMK4", "MEMK5", "MEMSK1",
                               "MEMSK2",  "MEMSK3", "MEMSK4", "MEMSK5", "MEMMC", "MEMMM"};
  for (int i = 0; i < 13; ++i) plain(i + 1, first[i]);
  // Text settings stored as "T"/"N" become logicals for the screen: only "T" gives true.
  row(14, "MEMGR", is_t("MEMGR"));
  row(15, "MEMGRDEN", is_t("MEMGRDEN"));
  plain(16, "MEMMC2");
  plain(17, "MEMSPROZ");
  row(18, "MEMBO", logical_or("MEMBO", true));
  plain(19, "MEMDZDAT");
  plain(20, "MEMNUMDZ");
  const char* const checks[] = {"MEMKOSZ", "MEMFAK", "MEMRENAM", "MEMKONTP", "MEMKSO"};
  for (int i = 0; i < 5; ++i) plain(30 + i, checks[i]);
  Value automat = var_value("MEMAUTO");
  // A text MEMAUTO counts as on for "K" or "T" and off for any other text; any other non-logical
  // value counts as on.
  if (automat.is_str()) automat = Value(automat.str() == "K" || automat.str() == "T");
  else if (!automat.is_bool()) automat = Value(true);
  row(35, "MEMAUTO", automat);
  row(36, "MEMPOWT", logical_or("MEMPOWT", false));
  plain(37, "MEMDEKR0");
  Value type = var_value("MEMTYPE");
  // A text MEMTYPE becomes true only for "T"; a non-text value is passed through unchanged.
  if (type.is_str()) type = Value(type.str() == "T");
  row(38, "MEMTYPE", type);
  const char* const posting[] = {"MEMKTRSUM", "MEMPAAUTO", "MEMGENDOW", "MEMLASTNR"};
  for (int i = 0; i < 4; ++i) plain(39 + i, posting[i]);
  std::string war = var_text("MEMWAR");
  // The screen edits the bare picture, so the in-memory prefix is removed from the row's copy
  // only, not from MEMWAR.
  if (war.compare(0, 3, kPicturePrefix) == 0) war = war.substr(3);
  row(43, "MEMWAR", Value(war));
  const char* const prints[] = {"MEMNAG", "MEMWYDK3", "MEMZERO", "MEMWYDN1"};
  for (int i = 0; i < 4; ++i) plain(44 + i, prints[i]);
  row(48, "MEMKALK", is_t("MEMKALK"));
  plain(49, "MEMROZ");
  plain(50, "MEMNARBO");
  plain(51, "MEMCZYBILA");
  for (int i = 1; i <= 8; ++i) {
    std::string name = "MEMKNAG" + std::to_string(i);
    // Each header set is padded to 36 characters, giving the screen field a fixed width.
    row(51 + i, name.c_str(), Value(xb::padr(var_text(name), 36)));
  }
  const char* const last[] = {"MEMOSDATA", "MEMSZERO", "MEMKONTOP", "MEMEMPTRE"};
  for (int i = 0; i < 4; ++i) plain(60 + i, last[i]);
  return true;
}

void register_parameters() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  // Each routine wraps the C++ function of the same name. FKVARSAVE's mask defaults to "mem*",
  // while FKVARLOAD's empty default lets the file name choose the mask.
  r::define("FKSTART", [](Args) { FKSTART(); return Value(); });
  r::define("FKVARLOAD", [](Args a) { return Value(FKVARLOAD(arg(a, 0).str_or(), arg(a, 1).str_or())); });
  r::define("FKVARSAVE", [](Args a) { return Value(FKVARSAVE(arg(a, 0).str_or(), arg(a, 1).str_or("mem*"))); });
  r::define("SPRMEM", [](Args) { SPRMEM(); return Value(); });
  r::define("PODZ_K", [](Args) { return Value(PODZ_K()); });
  r::define("INIC_PAR", [](Args a) {
    // With no argument the list is a local that is thrown away, so the call only loads the
    // variables and reports whether the file exists.
    if (a.empty()) {
      Value list;
      return Value(INIC_PAR(list));
    }
    return Value(INIC_PAR(a[0]));
  });
}

}  // namespace fk
