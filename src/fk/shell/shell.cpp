/*
 * Runs the FK tool's session. OLMAR declares the session's public variables and sets the module
 * identity through UST_ZEST, then loops: STARTER decides whether to go on, SETDRVRGET picks the
 * "00_FIN" data set, UST3_ZEST confirms its period through WYB_MEM and loads the field widths, and
 * MENUSPR runs the top menu. WYBROK switches between the current year and archived years, which
 * TWORZTT finds and LISTKAT offers; YearInUse puts the starting year back when a switch fails. The
 * routines share their state through memory variables (MEMMC, MEMMM, ARCHROK, FKMC, FKARCHIWUM,
 * TT, R_ROK) and the end_requested flag.
 */
#include "fk/shell/shell.h"

#include <algorithm>

#include "console/console.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_vars.h"
#include "fk/internal/fields.h"
#include "fk/shell/info_keys.h"
#include "fk/shell/menu_tree.h"
#include "frame/trace_store.h"
#include "platform/files.h"
#include "ui/alert.h"
#include "ui/screen.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace fk {
namespace {

using xb::Value;

// Answers the variable's text, or "" when the variable is missing or holds a non-string, so
// callers can compare against "" without checking the type.
std::string text_var(const char* name) {
  const Value* v = xb::memvar::find(name);
  return v && v->is_str() ? v->str() : std::string();
}

void set_var(const char* name, Value v) { xb::memvar::assign(name, std::move(v)); }

void declare_public(const char* name, Value v) {
  xb::memvar::make_public(name);
  xb::memvar::assign(name, std::move(v));
}

// The module symbol (UST_ZEST sets "FK") prefixes the parameter file names, as in folder +
// symbol() + "mem.mem".
std::string symbol() { return call(xb::rn::GCFGNS).str_or(); }
std::string title() { return call(xb::rn::GCFGNSSS).str_or(); }

// Adds a backslash unless the folder is empty or already ends in a separator; "X" becomes "X\",
// while "" stays "" so the file name alone is used.
std::string folder(xb::RoutineName routine, const char* key) {
  std::string f = call(routine, {Value(key)}).str_or();
  if (!f.empty() && f.back() != '\\' && f.back() != '/') f += '\\';
  return f;
}

// Set when the field widths could not be loaded at start-up: the program
// ends.
bool& end_requested() {
  // UST3_ZEST sets the flag and OLMAR reads it; it is static, so it outlives both calls.
  static bool flag = false;
  return flag;
}

void close_template() {
  Value area = call(xb::rn::SELECT, {Value("WZOR")});
  // SELECT answers zero or less when no area is aliased WZOR, and then there is nothing to close.
  if (area.num_or(0) <= 0) return;
  // The current area is taken first because DBSELECTAREA moves the selection to WZOR before it is
  // closed.
  Value current = call(xb::rn::SELECT);
  call(xb::rn::DBSELECTAREA, {area});
  call(xb::rn::DBCLOSEAREA);
  call(xb::rn::DBSELECTAREA, {current});
}

// An archived year's folder is named by its start month "YYYYMM"; any other
// folder beside them (a copy, a bad month) is no year.
bool year_start_name(std::string_view name) {
  // For example, "202401" passes, "202413" fails on its month, "2024A1" fails on a non-digit, and
  // "20241" fails on its length.
  if (name.size() != 6) return false;
  for (char c : name)
    if (c < '0' || c > '9') return false;
  const int month = (name[4] - '0') * 10 + (name[5] - '0');
  return month >= 1 && month <= 12;
}

}  // namespace

// "202401" becomes "2024/01"; anything shorter than six characters is returned as it is, and
// characters after the sixth are dropped.
std::string year_month_text(const std::string& ym) {
  if (ym.size() < 6) return ym;
  return ym.substr(0, 4) + "/" + ym.substr(4, 2);
}

// Sets the module identity strings through the GCFG routines, then calls INST_BAJERY; it always
// answers true.
bool UST_ZEST() {
  xb::RoutineFrame routine("UST_ZEST");
  call(xb::rn::GCFGNSS, {Value("VAZODID")});
  call(xb::rn::GCFGNS, {Value("FK")});
  call(xb::rn::GCFGINTERNAL, {Value("860.001")});
  call(xb::rn::GCFGDATETIME, {Value("23.05.16 08:00")});
  INST_BAJERY();
  return true;
}

bool UST3_ZEST() {
  xb::RoutineFrame routine("UST3_ZEST");
  con::active_console().bindings().unbind(con::K_F1);
  // A refused period guard (Esc, no rights, a missing parameter file) ends
  // the set-up: the books are not offered with an unconfirmed period.
  if (!WYB_MEM()) {
    // Every area is closed, so nothing of the set whose period was refused stays open.
    call(xb::rn::DBCLOSEANY);
    return false;
  }
  MENSTART();
  // LOAD_DL_X(true) loads the field widths. If it fails, the screen is cleared and end_requested
  // makes OLMAR return as soon as this call ends.
  if (!call("LOAD_DL_X", {Value(true)}).bool_or(false)) {
    con::Console& c = con::active_console();
    c.clear_window();
    c.set_pos(0, 0);
    end_requested() = true;
    return false;
  }
  close_template();
  return true;
}

// Tracing starts before OLMAR and stops in the local object's destructor, so it stops both when
// OLMAR returns and when it throws.
void run_tool() {
  frame::trace_startup();
  struct EndOfWork {
    ~EndOfWork() {
      // The trace is a help after the run; failing to write it must not
      // mask how the run ended.
      try {
        frame::trace_shutdown();
      } catch (...) {
      }
    }
  } end_of_work;
  OLMAR();
}

void OLMAR() {
  xb::RoutineFrame routine("OLMAR");
  declare_public("WERSJA_TB", Value("6.0"));
  declare_public("UWAGI1_TB", Value("Wer. eksploat. - 07.07.97"));
  declare_public("UWAGI2_TB", Value(""));
  declare_public("UWAGI3_TB", Value(""));
  declare_public("WERS", Value("6.0"));
  for (const char* n : {"NS", "NSS", "NSSS", "NSSSS"}) declare_public(n, Value(""));
  declare_public("MEN_UPR", Value(std::string(25, '5')));
  for (const char* n : {"MEN_0", "MEN_0A", "MEN_0A1"}) declare_public(n, Value(0));
  xb::memvar::make_public("FORMWAR");
  xb::memvar::make_public("AWZOR");
  declare_public("NS_R", Value("A"));
  declare_public("INSTALUJ", Value(false));
  for (const char* n : {"ARCHROK", "RMEM", "FKMM"}) xb::memvar::make_public(n);
  declare_public("FKARCHIWUM", Value(false));
  declare_public("FKPREVIOUS", Value(false));
  // FKMC is private to this frame, so it lasts for the whole run and ends when OLMAR returns.
  xb::memvar::PrivateFrame frame;
  xb::memvar::make_private("FKMC") = Value("");
  // Cleared so that a flag left over from an earlier run does not end this one at once.
  end_requested() = false;

  UST_ZEST();
  call(xb::rn::GCFGNSSS, {Value("QZ - F I N A N S E")});
  con::Console& c = con::active_console();
  while (true) {
    // The default STARTER from placeholders answers true on its first call only, so with it,
    // leaving the top menu ends the run here.
    if (!call("STARTER", {Value(4), Value("")}).bool_or(false)) {
      c.clear_window();
      c.set_pos(0, 0);
      return;
    }
    bool reuse = true;
    bool ready = false;
    while (!ready) {
      std::vector<Value> args = {Value("00_FIN")};
      // Only the first attempt passes the extra true to SETDRVRGET; after a set-up is refused, the
      // set is asked for again without it.
      if (reuse) args.push_back(Value(true));
      // When SETDRVRGET answers false, ready stays false and the outer loop returns to STARTER.
      if (!xb::routines::call(xb::rn::SETDRVRGET, xb::Args(args.data(), args.size())).bool_or(false)) break;
      xb::settings().exclusive = true;
      ready = UST3_ZEST();
      // Set when the field widths failed to load: the run ends without asking STARTER again.
      if (end_requested()) return;
      reuse = false;
    }
    if (!ready) continue;
    call("SPRMEM");
    // The split is checked after the last load of the parameters, so its
    // correction holds for the run.
    call("PODZ_K");
    // FKMC takes the year start just loaded into MEMMC, which WYBROK later compares its choice
    // against.
    set_var("FKMC", Value(text_var("MEMMC")));
    MENUSPR(true, -1, 0, 0);
  }
}

// Keeps asking for a set until one has its widths loaded and its period confirmed by WYB_MEM. A
// cancel before any refusal answers false with end_of_work left false. A cancel after a refusal
// asks KONIECPRACY: "Tak" sets end_of_work and answers false, anything else asks again.
// end_of_work may be null.
bool WYB_ZEST(bool* end_of_work) {
  xb::RoutineFrame routine("WYB_ZEST");
  if (end_of_work) *end_of_work = false;
  bool refused = false;
  for (;;) {
    bool chosen = call(xb::rn::SETDRVRGET, {Value("00_FIN")}).bool_or(false) && call("LOAD_DL_X").bool_or(false);
    if (chosen) {
      bool confirmed = WYB_MEM();
      // WZOR is closed whether or not the period was confirmed.
      close_template();
      if (confirmed) {
        call("PODZ_K");
        return true;
      }
      // The new set's period was not confirmed: its books are not
      // worked on; another set is asked for.
      call(xb::rn::DBCLOSEANY);
      refused = true;
      continue;
    }
    if (!refused) return false;
    // No set with a confirmed period: the work ends, when the user
    // confirms it.
    if (call("KONIECPRACY").bool_or(false)) {
      if (end_of_work) *end_of_work = true;
      return false;
    }
  }
}

// Works from the "00_FIN" parameter file: a four-character MEMMM such as "0105" is cut to "05" and
// saved back with the mem* variables. MEMMC is then copied into ARCHROK, RMEM and FKMC, and MEMMM
// into FKMM. After mem2.mem is loaded through WEZ_MEM, SPR_ROKF decides over MEMMC, CHK_MC, MEMMM
// and CHK_MM, with a missing CHK variable passed as NIL.
bool WYB_MEM() {
  xb::RoutineFrame routine("WYB_MEM");
  std::string path = folder(xb::rn::SETDRVRPATH, "00_FIN") + symbol() + "mem.mem";
  // FL_MEMMC and FL_FK2_DUPLMC are private to this call through the frame.
  xb::memvar::PrivateFrame frame;
  xb::memvar::make_private("FL_MEMMC");
  xb::memvar::make_private("FL_FK2_DUPLMC");
  std::string mm(xb::alltrim(text_var("MEMMM")));
  if (mm.size() == 4) {
    set_var("MEMMM", Value(mm.substr(2)));
    call("FKVARSAVE", {Value(path), Value("mem*")});
  }
  std::string mc = text_var("MEMMC");
  set_var("ARCHROK", Value(mc));
  set_var("RMEM", Value(mc));
  set_var("FKMM", Value(text_var("MEMMM")));
  set_var("FKMC", Value(mc));
  set_var("FKARCHIWUM", Value(call("SPRARCH").bool_or(false)));
  WEZ_MEM();
  RAMKA(title());
  const Value* chk_mc = xb::memvar::find("CHK_MC");
  const Value* chk_mm = xb::memvar::find("CHK_MM");
  return call("SPR_ROKF", {Value(mc), chk_mc ? *chk_mc : Value(), Value(text_var("MEMMM")),
                           chk_mm ? *chk_mm : Value()})
      .bool_or(false);
}

// Loads mem2.mem from the SETARCH folder when it exists. Otherwise the chk_* variables are saved
// to create it, and an alert shows only if that save fails. It always answers true.
bool WEZ_MEM() {
  xb::RoutineFrame routine("WEZ_MEM");
  std::string path = folder("SETARCH", "00_FIN") + symbol() + "mem2.mem";
  if (plat::file_exists(path)) {
    call("FKVARLOAD", {Value(path)});
  } else if (!call(xb::rn::VARSAVE, {Value(path), Value("chk_*")}).bool_or(false)) {
    ui::alert("Brak zbioru " + path + " !");
  }
  RAMKA(title());
  return true;
}

namespace {

// The year being worked on, as a failed switch puts it back.
struct YearInUse {
  // archived and previous default to false when their variables do not exist; closing_label is
  // what MC13 answers when called without an argument.
  Value archrok, archived, previous, closing_label;

  static YearInUse now() {
    return {Value(text_var("ARCHROK")), xb::memvar::exists("FKARCHIWUM") ? *xb::memvar::find("FKARCHIWUM") : Value(false),
            xb::memvar::exists("FKPREVIOUS") ? *xb::memvar::find("FKPREVIOUS") : Value(false), call("MC13")};
  }

  // Back to this year: its folders, its widths and both its parameter
  // files, and the header that names it.
  void restore() const {
    set_var("ARCHROK", archrok);
    set_var("FKARCHIWUM", archived);
    set_var("FKPREVIOUS", previous);
    // MC13 is reset only from a label of at least four characters, as its first four characters
    // plus "01": a label starting "2023" gives "202301".
    if (closing_label.is_str() && closing_label.str().size() >= 4)
      call("MC13", {Value(closing_label.str().substr(0, 4) + "01")});
    std::string parameters = folder("SETARCH", "00_FIN");
    if (call("LOAD_DL_X", {Value(), Value(parameters)}).bool_or(false)) close_template();
    call("FKVARLOAD", {Value(parameters + symbol() + "mem.mem")});
    call("FKVARLOAD", {Value(parameters + symbol() + "mem2.mem")});
    RAMKA(title());
  }
};

// The same check as the end of WYB_MEM, except that a missing CHK_MC or CHK_MM is passed as ""
// rather than NIL.
bool period_confirmed() {
  return call("SPR_ROKF", {Value(text_var("MEMMC")), Value(text_var("CHK_MC")), Value(text_var("MEMMM")),
                           Value(text_var("CHK_MM"))})
      .bool_or(false);
}

}  // namespace

// TT, WSK and L are private to the switch, and R_ROK starts as ARCHROK. SPRKAT(true) offers the
// years and may change R_ROK; Esc leaves everything as it was and only redraws the header.
bool WYBROK() {
  xb::RoutineFrame routine("WYBROK");
  xb::memvar::PrivateFrame frame;
  xb::memvar::make_private("TT") = Value::array();
  xb::memvar::make_private("WSK") = Value(true);
  xb::memvar::make_private("L");
  std::string old_start = text_var("MEMMC");
  // The snapshot is taken before anything changes, so refused() can put back the whole starting
  // year.
  const YearInUse before = YearInUse::now();
  xb::memvar::make_private("R_ROK") = Value(text_var("ARCHROK"));
  xb::memvar::make_private("R_RRMM") = Value(text_var("MEMMM"));
  SPRKAT(true);
  if (last_key_esc()) {
    RAMKA(title());
    return false;
  }
  std::string chosen = text_var("R_ROK");
  // ARCHROK takes the choice before SPRARCH is called and before the SETARCH folder is asked for.
  set_var("ARCHROK", Value(chosen));
  std::string p = folder(xb::rn::SETDRVRPATH, "00_FIN") + symbol() + "mem.mem";
  std::string q = folder(xb::rn::SETDRVRPATH, "00_FIN") + symbol() + "mem2.mem";
  // A switch that fails leaves the year it started from in force whole:
  // never the header of one year over the folders of another.
  auto refused = [&before] {
    before.restore();
    return false;
  };
  // Choosing the year already started from (MEMMC) skips straight to the final steps.
  if (chosen != old_start) {
    set_var("FKARCHIWUM", Value(call("SPRARCH").bool_or(false)));
    // FKMC holds the current year's start, so any other choice is an archived year; the else
    // branch returns to the current year.
    if (chosen != text_var("FKMC")) {
      std::string a = folder("SETARCH", "00_FIN") + symbol() + "mem.mem";
      if (!plat::file_exists(a)) {
        ui::alert("Brak zbioru " + a + " ! ; Brak archiwum !");
      } else {
        // The archived year's start comes from its own parameter file; one
        // too damaged to give it would send the switch to the folder of the
        // year it started from.
        set_var("MEMMC", Value(""));
        call("FKVARLOAD", {Value(a)});
        if (!six_digit_year(text_var("MEMMC"))) {
          ui::alert(xb::pl("Uszkodzony zbiór ") + a + " ! ; Brak archiwum !");
          return refused();
        }
        set_var("ARCHROK", Value(text_var("MEMMC")));
        if (call("LOAD_DL_X", {Value(), Value(folder("SETARCH", "00_FIN"))}).bool_or(false)) close_template();
      }
      // When the archive's mem.mem is missing there is only an alert, and CHK_MC and CHK_MM copy
      // the values already loaded.
      set_var("CHK_MC", Value(text_var("MEMMC")));
      set_var("CHK_MM", Value(text_var("MEMMM")));
      std::string b = folder("SETARCH", "00_FIN") + symbol() + "mem2.mem";
      if (!plat::file_exists(b)) {
        ui::alert("Brak zbioru " + b + " ! ; Brak archiwum !");
        return refused();
      }
      // mem2.mem is loaded after CHK_MC and CHK_MM are set, so period_confirmed sees whatever that
      // file holds for them.
      call("FKVARLOAD", {Value(b)});
      if (!period_confirmed()) return refused();
    } else {
      // Returning to the current year: the widths come from the SETARCH folder, and both parameter
      // files come from the SETDRVRPATH "00_FIN" folder.
      if (call("LOAD_DL_X", {Value(), Value(folder("SETARCH", "00_FIN"))}).bool_or(false)) close_template();
      call("FKVARLOAD", {Value(p)});
      call("FKVARLOAD", {Value(q)});
      if (!period_confirmed()) return refused();
    }
  }
  call(xb::rn::SETDRVRPATH, {Value("01_BA1")});
  call("FK_KONW");
  RAMKA(title());
  close_template();
  return true;
}

// TWORZTT with show set also sets go, so LISTKAT runs exactly when show is true; with show false
// both go and show are false and found changes nothing. GO mirrors go as a private variable.
bool SPRKAT(bool show) {
  xb::RoutineFrame routine("SPRKAT");
  xb::memvar::PrivateFrame frame;
  bool go = false;
  xb::memvar::make_private("GO") = Value(false);
  TWORZTT(show, &go);
  xb::memvar::assign("GO", Value(go));
  // The first four characters of R_ROK, for example "2023" from "202301".
  std::string prefix = xb::left(text_var("R_ROK"), 4);
  bool found = false;
  if (const Value* tt = xb::memvar::find("TT"); tt && tt->is_array())
    for (const Value& e : tt->items())
      if (e.is_str() && e.str().compare(0, prefix.size(), prefix) == 0) found = true;
  if (go || (show && !found)) LISTKAT();
  return true;
}

// Collects the entry names under the "09_FIN" folder and skips names that are empty or start with
// a dot.
std::vector<std::string> WEZ_KAT() {
  std::vector<std::string> out;
  for (const plat::DirEntry& e : plat::directory(folder(xb::rn::SETDRVRPATH, "09_FIN") + "*", true))
    if (!e.name.empty() && e.name[0] != '.') out.push_back(e.name);
  return out;
}

// FKMC is added first when with_current is set. Then each name that passes year_start_name and
// that PATH_EXIST confirms is added, and the whole list is sorted as descending text, so "202401",
// "202301", "202201" puts the newest first, FKMC included.
bool TWORZTT(bool with_current, bool* listed) {
  xb::RoutineFrame routine("TWORZTT");
  Value* tt = xb::memvar::find("TT");
  Value list = Value::array();
  if (with_current) {
    list.items().push_back(Value(text_var("FKMC")));
    if (listed) *listed = true;
  }
  std::string root = folder(xb::rn::SETDRVRPATH, "09_FIN");
  for (const std::string& name : WEZ_KAT())
    if (year_start_name(name) && call("PATH_EXIST", {Value(root + name)}).bool_or(false))
      list.items().push_back(Value(name));
  std::sort(list.items().begin(), list.items().end(),
            [](const Value& a, const Value& b) { return a.str_or() > b.str_or(); });
  // Stored into the existing TT when there is one, otherwise assigned as a new TT.
  if (tt) *tt = list;
  else xb::memvar::assign("TT", list);
  return true;
}

bool LISTKAT() {
  xb::RoutineFrame routine("LISTKAT");
  const Value* tt = xb::memvar::find("TT");
  // An empty or missing list offers nothing and answers true.
  if (!tt || !tt->is_array() || tt->items().empty()) return true;
  std::vector<std::string> years;
  for (const Value& v : tt->items()) years.push_back(v.str_or());
  Value texts = Value::array();
  for (size_t i = 0; i < years.size(); ++i) {
    if (i == 0) {
      // The newest year has no end: "od 2024/01". Each older year ends at POPRZEDNIMC of the year
      // above it in the list.
      texts.items().push_back(Value("od " + year_month_text(years[0])));
    } else {
      std::string end = call("POPRZEDNIMC", {Value(years[i - 1])}).str_or();
      texts.items().push_back(Value(" od " + year_month_text(years[i]) + " do " + year_month_text(end)));
    }
  }
  int start = 1;
  std::string memmc = text_var("MEMMC");
  // The highlighted entry is the one equal to MEMMC, counted from 1; with no match it stays 1.
  for (size_t i = 0; i < years.size(); ++i)
    if (years[i] == memmc) start = int(i) + 1;
  std::vector<Value> args = {Value("Rok finansowy :"), texts, Value(), Value(), Value(start)};
  int k = int(ui::MYALERT(xb::Args(args.data(), args.size())).num_or(0));
  // k is the 1-based entry chosen; zero or less chooses nothing.
  if (k > 0) {
    set_var("R_ROK", Value(years[size_t(k - 1)]));
    // MC13 is set from POPRZEDNIMC of the year above the chosen one, or of the newest year itself
    // when the newest is chosen. FKPREVIOUS is true only for the second entry.
    std::string above = k == 1 ? years[0] : years[size_t(k - 2)];
    call("MC13", {call("POPRZEDNIMC", {Value(above)})});
    set_var("FKPREVIOUS", Value(k == 2));
  }
  return true;
}

void RAMKA(const std::string& t) {
  const Value* archive = xb::memvar::find("FKARCHIWUM");
  // The label is "(archiw.)" when FKARCHIWUM is true and "(bieżący)" otherwise, with a leading "*"
  // when MEMM14 is true.
  std::string label = archive && archive->is_bool() && archive->boolean() ? "(archiw.)" : xb::pl("(bieżący)");
  const Value* closed = xb::memvar::find("MEMM14");
  if (closed && closed->is_bool() && closed->boolean()) label = "*" + label;
  std::string mm(xb::alltrim(text_var("MEMMM")));
  // A non-numeric MEMMM gives atoi 0 to MCNUMPRAWD.
  std::string month = call("MCNUMPRAWD", {Value(std::atoi(mm.c_str()))}).str_or();
  call(xb::rn::GCFGNSSSS, {Value(month + label)});
  ui::RAMA0(t);
}

// Empty; UST3_ZEST calls it, and so do callers that reach it by name.
void MENSTART() {}

// Each routine is exposed by name. TWORZTT reads listed from its second argument and writes the
// result back into that slot when one is given.
void register_shell() {
  using xb::Args;
  using xb::arg;
  namespace r = xb::routines;
  r::define("OLMAR", [](Args) { OLMAR(); return Value(); });
  r::define("UST_ZEST", [](Args) { return Value(UST_ZEST()); });
  r::define("UST3_ZEST", [](Args) { return Value(UST3_ZEST()); });
  r::define("WYB_ZEST", [](Args) { return Value(WYB_ZEST()); });
  r::define("WYB_MEM", [](Args) { return Value(WYB_MEM()); });
  r::define("WEZ_MEM", [](Args) { return Value(WEZ_MEM()); });
  r::define("WYBROK", [](Args) { return Value(WYBROK()); });
  r::define("SPRKAT", [](Args a) { return Value(SPRKAT(arg(a, 0).bool_or(false))); });
  r::define("TWORZTT", [](Args a) {
    bool listed = arg(a, 1).bool_or(false);
    TWORZTT(arg(a, 0).bool_or(false), &listed);
    if (a.size() > 1) a[1] = Value(listed);
    return Value(true);
  });
  r::define("WEZ_KAT", [](Args) {
    Value out = Value::array();
    for (const std::string& n : WEZ_KAT()) out.items().push_back(Value(n));
    return out;
  });
  r::define("LISTKAT", [](Args) { return Value(LISTKAT()); });
  r::define("RAMKA", [](Args a) { RAMKA(arg(a, 0).str_or()); return Value(); });
  r::define("MENSTART", [](Args) { MENSTART(); return Value(); });
}

}  // namespace fk
