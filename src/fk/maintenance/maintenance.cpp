// The table menu of index rebuilding and reorganisation and its table
// preparers.  The rebuilding itself is the open routine's: mode "I" builds
// every index file anew, "R" writes the table file anew without its deleted
// records (regeneration) and then its indexes; both hold the table
// exclusively and survive a kill (tables/regenerate.h, dbf/intent.h).
#include "console/screen_keeper.h"
#include "fk/maintenance/maintenance.h"

#include <functional>

#include "console/console.h"
#include "console/keys.h"
#include "console/widgets/prompt_menu.h"
#include "dbf/work_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "fk/shell/info_keys.h"
#include "platform/files.h"
#include "tables/table_open.h"
#include "ui/colors.h"
#include "ui/status_line.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"

namespace fk {
namespace {

using xb::Value;

// True only when a work-area registry is installed and it finds the alias at a positive area
// number; without a registry the answer is false.
bool alias_open(std::string_view alias) {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  return areas && areas->find_alias(alias) > 0;
}

// The mode a preparer opens with: "O" (reuse a table already verified) for
// an open alias, never with a rebuild.
std::string prepared_mode(std::string_view alias, std::string_view mode) {
  std::string m(mode);
  // The check for a rebuild letter ignores case. For an open alias, "X" becomes "XO", while "I"
  // and "rX" stay as given because they contain I, R, i or r.
  if (alias_open(alias) && m.find_first_of("IRir") == std::string::npos) m += 'O';
  return m;
}

// A table of the ledger folder with a creator.
struct Ledger {
  const char* alias;
  const char* file;
  const char* name;  // in the notice
  bool (*create)();
  int number;
  std::function<bool(const std::string& mode)> open;
};

// Creation is tried only when the ledger folder is known and the file is missing there. A failed
// create only raises the notice and the open is still attempted, so only a failed open makes the
// result false.
bool prepare(const Ledger& t, std::string_view mode) {
  const std::string m = prepared_mode(t.alias, mode);
  const std::string folder = SETARCH("01_BA1");
  if (!folder.empty() && !plat::file_exists(with_separator(folder) + t.file) && !t.create())
    TB_UWAGA(xb::pl("Nie można utworzyć zbioru - ") + t.name + ".", -1, 0);
  if (!t.open(m)) return false;
  // The table is closed again straight after a successful open, so a preparer leaves nothing open
  // behind it.
  tables::ZEVACLOSE(t.number);
  return true;
}

// One table of the menu: what the status line adds and what runs.
struct Entry {
  const char* prompt;
  std::vector<const char*> suffixes;
  std::vector<std::function<void(const std::string& mode)>> actions;
};

const std::vector<Entry>& entries() {
  // Builds one action that prepares a single dictionary: 1 SLOWNIKI, 2 SLOWDEF, 3 SLOWSPEC.
  auto ini9 = [](int which) { return [which](const std::string& m) { INI9(m, which); }; };
  // The list is built once. Its order is the screen order: entry i sits on row kTop + 1 + i, so
  // the 14 entries fill rows 8 to 21 inside the box.
  static const std::vector<Entry> table = {
      {" 0. Powrót                      ", {}, {}},
      {" 1. Zbiór KSO                   ", {"KSO."}, {[](const std::string& m) { INI1(m); }}},
      {" 2. Zbiór KOSZTY                ", {"KOSZTY."}, {[](const std::string& m) { INI3(m); }}},
      {" 3. Zbiór OBRMC                 ", {"OBRMC."}, {[](const std::string& m) { INI4(m); }}},
      {" 4. Zbiór OBRROCZ               ", {"OBRROCZ."}, {[](const std::string& m) { INI5(m); }}},
      {" 5. Zbiór ROZLICZ               ", {"ROZLICZ."}, {[](const std::string& m) { INI6(m); }}},
      {" 6. Zbiór KONTAP                ", {"KONTAP."}, {[](const std::string& m) { INI7(m); }}},
      {" 7. Zbiór DEFPLK                ", {"DEFPLK."}, {[](const std::string& m) { INI8(m); }}},
      {" 8. SLOWNIKI,SLOWDEF,SLOWSPEC   ", {"SLOWNIKI", "SLOWDEF", "SLOWSPEC"}, {ini9(1), ini9(2), ini9(3)}},
      {" 9. Zbiory RAPORTÓW FINANSOWYCH ", {"Raporty finans."}, {[](const std::string& m) { INI10(m); }}},
      {" A. Zbiór RDZIENN               ", {"RDZIENN"}, {[](const std::string& m) { INI11(m); }}},
      {" B. Zbiór PPK                   ", {"PPK"}, {[](const std::string& m) { INI12(m); }}},
      {" C. Zbiór PLANB                 ", {"PLANB."}, {[](const std::string& m) { INI13(m); }}},
      {" W. Wszystkie zbiory            ",
       {"KSO.", "ROZLICZ.", "", "OBRROCZ.", "OBRMC.", "KOSZTY.", "KONTAP.", "DEFPLK.", "SLOWNIKI", "SLOWDEF",
        "SLOWSPEC", "Raporty finans.", "RDZIENN", "PPK", "PLANB."},
       {[](const std::string& m) { INI1(m); }, [](const std::string& m) { INI6(m); },
        [](const std::string&) { tables::DBCLOSEANY(); }, [](const std::string& m) { INI5(m); },
        [](const std::string& m) { INI4(m); }, [](const std::string& m) { INI3(m); },
        [](const std::string& m) { INI7(m); }, [](const std::string& m) { INI8(m); }, ini9(1), ini9(2), ini9(3),
        [](const std::string& m) { INI10(m); }, [](const std::string& m) { INI11(m); },
        [](const std::string& m) { INI12(m); }, [](const std::string& m) { INI13(m); }}},
  };
  return table;
}

// The box runs from row 7 to row 22. The saved screen area extends one row further down, to row
// 23.
constexpr int kTop = 7, kLeft = 45, kBottom = 22, kRight = 78;

}  // namespace

void OBSL_ZB(std::string_view kind) {
  xb::RoutineFrame routine("OBSL_ZB");
  // Any kind other than "R", including an empty one, means index rebuilding.
  const std::string mode = kind == "R" ? "R" : "I";
  const std::string status =
      xb::pl("Proszę czekać trwa ") + (mode == "R" ? "reorganizacja zbioru " : "indeksowanie zbioru ");
  con::Console& c = con::active_console();
  // The saved screen comes back when the routine returns, whichever way the menu is left.
  const con::ScreenKeeper saved(c, kTop, kLeft, kBottom + 1, kRight);
  const std::vector<Entry>& menu = entries();
  int current = 1;
  while (true) {
    c.box(kTop, kLeft, kBottom, kRight, con::kFrameDouble, ui::color_attr("C_1"));
    con::PromptMenu prompts;
    for (size_t i = 0; i < menu.size(); ++i) prompts.add(kTop + 1 + int(i), kLeft + 1, xb::pl(menu[i].prompt));
    int chosen = prompts.run(c, current);
    const int key = c.last_key();
    // PgUp and PgDn only move the highlight to the first or the last entry and show the menu
    // again; nothing runs.
    if (key == con::K_PGUP || key == con::K_PGDN) {
      current = key == con::K_PGUP ? 1 : int(menu.size());
      continue;
    }
    // The frame turns single while the chosen tables are processed and turns double again at the
    // next pass.
    c.box(kTop, kLeft, kBottom, kRight, con::kFrameSingle, ui::color_attr("C_1"));
    // Choice 1 is the return entry, and any smaller value also ends the menu. Otherwise choice n
    // runs menu[n - 1].
    if (chosen <= 1) break;
    const Entry& e = menu[size_t(chosen - 1)];
    for (size_t i = 0; i < e.actions.size(); ++i) {
      // The "W" entry has an empty suffix for the DBCLOSEANY between ROZLICZ and OBRROCZ, so that
      // step shows no notice.
      if (e.suffixes[i][0] != '\0') ui::KOMENT(status + e.suffixes[i]);
      e.actions[i](mode);
    }
    ui::KOMENT("");
    // Every table is closed after a run, and the highlight stays on the entry just run.
    tables::DBCLOSEANY();
    current = chosen;
  }
}

bool INI1(std::string_view mode) {
  return prepare({"KSO", "KSO.DBF", "KSO", CREATE_KSO, 131, [](const std::string& m) { return OPENKSO({}, {}, m); }},
                 mode);
}
bool INI3(std::string_view mode) {
  return prepare(
      {"KOSZTY", "KOSZTY.DBF", "KOSZTY", CREATE_KOSZ, 130, [](const std::string& m) { return OPENKOSZ({}, m); }},
      mode);
}
bool INI4(std::string_view mode) {
  return prepare(
      {"OBRMC", "OBRMC.DBF", "OBRMC", CREATE_OM, 133, [](const std::string& m) { return OPENOM({}, m); }}, mode);
}
bool INI5(std::string_view mode) {
  return prepare(
      {"OBRROCZ", "OBRROCZ.DBF", "OBRROCZ", CREATE_OR, 134, [](const std::string& m) { return OPENOR({}, m); }},
      mode);
}
bool INI6(std::string_view mode) {
  return prepare({"ROZLICZ", "ROZLICZ.DBF", "ROZLICZ", CREATE_ROZL, 138,
                  [](const std::string& m) { return OPENROZL({}, {}, m); }},
                 mode);
}
bool INI7(std::string_view mode) {
  return prepare(
      {"KONTAP", "KONTAP.DBF", "KONTAP", CREATE_KONP, 128, [](const std::string& m) { return OPENKONTAP({}, m); }},
      mode);
}
bool INI8(std::string_view mode) {
  return prepare(
      {"DEFPLK", "DEFPLK.DBF", "DEFPLK", CREATE_DEFP, 122, [](const std::string& m) { return OPENDEFP({}, m); }},
      mode);
}

// Each dictionary is opened with its own prepared mode, so one that is already open gets "O"
// without affecting the others.
bool INI9(std::string_view mode, int which) {
  struct Dictionary {
    const char* alias;
    int number;
    bool (*open)(const Value&, std::string_view);
  };
  static const Dictionary kDictionaries[] = {
      {"SLOWNIKI", 147, OPENSLOW}, {"SLOWDEF", 148, OPENSDEF}, {"SLOWSPEC", 149, OPENSSPE}};
  bool result = true;
  for (int i = 1; i <= 3; ++i) {
    if (which != 0 && which != i) continue;
    const Dictionary& d = kDictionaries[i - 1];
    const bool opened = d.open({}, prepared_mode(d.alias, mode));
    if (opened) tables::ZEVACLOSE(d.number);
    // The result changes only for which 1 or 2. For which 3, or 0 meaning all three, the open's
    // outcome is ignored and the answer stays true.
    if (which == i && i < 3) result = opened;
  }
  return result;
}

// Opens nothing; the answer is always true.
bool INI10(std::string_view) { return true; }

bool INI11(std::string_view mode) {
  // The reuse check uses alias "RDZN", and "A" is appended after any "O". For example, "X" on an
  // open alias becomes "XOA".
  if (!OPENRDZN(prepared_mode("RDZN", mode) + "A")) return false;
  tables::ZEVACLOSE(117);
  return true;
}

namespace {

// A catalogue table opened directly in the year's ledger folder.
bool prepare_direct(int number, const char* alias, std::string_view mode) {
  // Unlike prepare, this never creates the table. An unknown ledger folder, or a failed open,
  // gives false.
  const std::string folder = SETARCH("01_BA1");
  if (folder.empty() || !tables::ZEVAOPEN(number, alias, prepared_mode(alias, mode), nullptr, folder)) return false;
  tables::ZEVACLOSE(number);
  return true;
}

}  // namespace

bool INI12(std::string_view mode) { return prepare_direct(136, "PP", mode); }
bool INI13(std::string_view mode) { return prepare_direct(231, "PLANB", mode); }

bool K_IST_ZB() { return true; }

void register_maintenance() {
  namespace r = xb::routines;
  using xb::Args;
  // Called without an argument, OBSL_ZB defaults to index rebuilding ("I").
  r::define("OBSL_ZB", [](Args a) {
    OBSL_ZB(xb::str_arg(a, 0, "I"));
    return Value();
  });
  struct Preparer {
    const char* name;
    bool (*fn)(std::string_view);
  };
  // INI9 is not in this table because it takes a second, integer argument.
  static constexpr Preparer kPreparers[] = {{"INI1", INI1}, {"INI3", INI3},   {"INI4", INI4},   {"INI5", INI5},
                                            {"INI6", INI6}, {"INI7", INI7},   {"INI8", INI8},   {"INI10", INI10},
                                            {"INI11", INI11}, {"INI12", INI12}, {"INI13", INI13}};
  for (const Preparer& p : kPreparers) {
    // The function pointer is copied into each lambda, so each registered routine calls its own
    // preparer. A missing first argument is read by str_arg without a default.
    auto fn = p.fn;
    r::define(p.name, [fn](Args a) { return Value(fn(xb::str_arg(a, 0))); });
  }
  // A missing second argument gives which = 0, which prepares all three dictionaries.
  r::define("INI9", [](Args a) { return Value(INI9(xb::str_arg(a, 0), xb::int_arg(a, 1, 0))); });
  r::define("K_IST_ZB", [](Args) { return Value(K_IST_ZB()); });
  r::define("SORT_ZB", [](Args a) { return Value(SORT_ZB(xb::str_arg(a, 0))); });
  r::define("NALKSO", [](Args) { return Value(NALKSO()); });
  // REPOZABILANS returns nothing to its caller, so the routine answers with an empty Value.
  r::define("REPOZABILANS", [](Args) {
    REPOZABILANS();
    return Value();
  });
}

}  // namespace fk
