// The posting of a package (FKPR_DOP): every check first, then the ledger
// update, and the package renamed or removed after it (KAS_PACZ).
#include "console/screen_keeper.h"
#include "fk/posting/package_posting.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "console/console.h"
#include "console/keys.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/accounts/account_kinds.h"
#include "fk/accounts/chart_check.h"
#include "fk/checks/checks_scan.h"
#include "fk/data/area_keep.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "fk/data/months.h"
#include "fk/internal/fields.h"
#include "fk/posting/document_checks.h"
#include "fk/posting/package_parts.h"
#include "fk/posting/posting_journal.h"
#include "fk/settings/parameters.h"
#include "fk/settings/period_guard.h"
#include "frame/error_texts.h"
#include "frame/mem_file.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "reports/nprint.h"
#include "reports/outline.h"
#include "reports/wydruk.h"
#include "tables/table_open.h"
#include "ui/alert.h"
#include "ui/get_ext.h"
#include "ui/menu.h"
#include "ui/read_modal.h"
#include "ui/status_line.h"
#include "xbase/amount.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace fk {

using xb::Amount;
using xb::Value;

// ------------------------------------------------------------------ after posting

bool valid_package_name(std::string_view name) {
  // Only uppercase ASCII letters count, so callers upper-case the name first. "PK_01" passes,
  // while "pk01", "" and "PACZKA123" fail.
  if (name.empty() || name.size() > 8) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// A target containing '/' is refused outright. The existence checks use the names as given, and
// the rename uses the resolved host paths. Success needs the source to exist, the target to be
// absent, the rename to report success, and afterwards the source gone and the target present.
bool FILERENAME(const std::string& from, const std::string& to) {
  if (to.find('/') != std::string::npos) return false;
  const std::string hf = plat::resolve(from), ht = plat::resolve(to);
  if (!plat::file_exists(from) || plat::file_exists(to)) return false;
  // Never over an existing file: the rename refuses a target that exists.
  const dbf::Status s = plat::fs().rename(hf, ht, false);
  return s && !plat::file_exists(from) && plat::file_exists(to);
}

// A nil `keep` means the package is dropped. The data, index and memory files go first, then the
// posting month may advance, then PACZKA.DBF is deleted or renamed.
void KAS_PACZ(const Value& keep, const std::string& period) {
  const bool drop = keep.is_nil();
  if (drop) delete_package_files({"DOW_PK.DBF", "DOW_PK.NTX", "PACZKA.NTX", "PACZKA1.NTX", "PACZKA2.NTX",
                                  "PACZKA3.NTX", "PACZKA.MEM"});
  // The posting month moves only forward, and with its control copy.
  const int to = posting_month(xb::right(period, 2)), now = posting_month(var_text("MEMMM"));
  if (to > now && now > 0) {
    set_var("MEMMM", Value(two(to)));
    set_var("CHK_MM", Value(two(to)));
    const std::string folder = year_folder("00_FIN");
    // The parameter file is written by the caller; the control copy here
    // (VARSAVE asks the user about a failed save itself).
    (void)frame::VARSAVE(folder + module_symbol() + "mem2.mem", "CHK_*");
  }
  // When the package is kept, PACZKA.DBF and its indexes stay under their names.
  if (!drop) return;
  // The indexes are removed first without checking the result. Only a failed delete of PACZKA.DBF
  // is reported, and the message tells the user to remove it by hand.
  auto delete_package = [&](const std::string& n) {
    delete_package_files(package_indexes());
    if (plat::erase_file(package_dir() + "PACZKA.DBF")) {
      tell("PACZKA " + n + xb::pl(" ZOSTAŁA SKASOWANA."));
      ui::KOMENT("PACZKA " + n + xb::pl(" ZOSTAŁA SKASOWANA."));
    } else {
      tell(xb::pl("NIE UDAŁO SIĘ SKASOWAĆ PACZKI ") + n + xb::pl(".;skasuj zbiór ") + package_dir() +
           xb::pl("PACZKA.DBF ręcznie !"));
    }
  };
  // Without MEMRENAM the package is deleted instead of renamed.
  std::string n(xb::alltrim(var_text("PACZ_NR")));
  if (!var_true("MEMRENAM")) {
    delete_package(n);
    return;
  }
  // Counts the names taken from GENFILENAME. After 20 of them, the user is asked rather than
  // letting a generator that yields unusable names run forever.
  int generated = 0;
  for (;;) {
    if (valid_package_name(n) && FILERENAME(package_dir() + "PACZKA.DBF", package_dir() + n + ".DBF")) return;
    if (var_true("MEMPAAUTO") && generated < 20) {
      ++generated;
      n = xb::pl_upper(std::string(xb::alltrim(call_if("GENFILENAME").str_or())));
      continue;
    }
    // Answer 1 reads a new name and loops to try it, and answer 2 deletes the package. Any other
    // answer loops again while a console exists.
    const int a = message_box(xb::pl("Paczce nie można nadać nazwy ") + n,
                              {xb::pl("Zmienić nazwę"), xb::pl("Skasować paczkę")});
    if (a == 1) {
      if (con::has_active_console()) con::active_console().say(23, 0, xb::pl("Podaj nazwę"));
      // The field starts padded to 8 to show its full width. After Esc, `n` is unchanged and the
      // same name is tried again.
      std::optional<std::string> typed = read_text(23, 13, xb::padr(n, 8), "nazz", "@!");
      if (typed) n = xb::pl_upper(std::string(xb::alltrim(*typed)));
    } else if (a == 2) {
      delete_package(n);
      return;
    } else if (!con::has_active_console()) {
      return;  // nobody to ask: the package stays under its name
    }
  }
}

// ------------------------------------------------------------------ posting

namespace {

// Returns true at once when the alias is already open, without calling the opener. The openers are
// captureless lambdas, so they convert to this plain function pointer.
bool ensure_open(const char* alias, bool (*opener)()) {
  if (area_of(alias)) return true;
  KeepSelected keep;
  return opener();
}

// The posting month: the one chosen for the data set and year, or the
// package's asked for (and kept); false when none is given.
bool choose_posting_month(std::string* out) {
  std::string& month = *out;
  month = SETCMCDOP();
  if (month.empty()) {
    if (var_true("MEMMC2") && var_text("MEMMM") < "13") {
      // The arguments go in as an array so the routine can write the month back into a[0].
      std::vector<Value> a = {Value(std::string()), Value(std::string(6, ' ')), Value(false)};
      const Value answer = xb::routines::exists("WEZ_NPACZ")
                         ? xb::routines::call("WEZ_NPACZ", xb::Args(a.data(), a.size()))
                         : Value(false);
      if (!answer.bool_or(false)) return false;
      month = a[0].str_or();
    } else {
      month = call_if("WEZ_MC", {Value(var_text("DIR_PACZ"))}).str_or();
    }
    if (!posting_month(month)) {
      tell(xb::pl("Niepoprawny miesiąc księgowania paczki: ") + month);
      return false;
    }
    SETCMCDOP(month);
  }
  return true;
}

// The package's period and number (MMK and PERIOD_DOP, private to the
// posting); a period without a date is asked for; false when refused.
bool package_period() {
  // When WEZMMNRP is missing, the period stays "    ". MMK takes characters 3-4, so "2405" gives
  // "05".
  std::vector<Value> a = {Value(std::string("    ")), Value(std::string(8, ' ')), Value("pacz")};
  if (xb::routines::exists("WEZMMNRP")) xb::routines::call("WEZMMNRP", xb::Args(a.data(), a.size()));
  std::string period = a[0].is_str() ? a[0].str() : std::string();
  xb::memvar::make_private("MMK") = Value(xb::substr(period, 3, 2));
  // A period whose numeric value is 0 has no date, and the month must be typed; an empty answer
  // refuses. The period becomes its first two characters plus the typed month: "    " with "05"
  // typed gives "  05".
  if (xb::val(period).v == 0) {
    if (con::has_active_console()) {
      con::Console& c = con::active_console();
      c.box(4, 46, 11, 79, con::kFrameDouble);
      c.say(5, 48, xb::pl("Brak daty księgowania !"));
      c.say(6, 48, xb::pl("Paczka nie może zostać dopisana"));
      c.say(7, 48, xb::pl("do obrotów miesięcznych"));
      c.say(8, 48, xb::pl("Podaj rok i miesiąc ksiegowania"));
    }
    const std::string typed = MMCZYT(10, 61, period);
    if (typed.empty()) return false;
    // The month typed is the posting month of the period.
    period = xb::padr(xb::left(period, 2), 2) + typed;
    set_var("MMK", Value(typed));
  }
  xb::memvar::make_private("PERIOD_DOP") = Value(period);
  return true;
}

// The ledger tables the posting writes, opened where the full program's
// opener left them closed.
bool open_ledger(bool turnovers_only) {
  // The && chain stops at the first table that fails to open. ROZLICZ is opened only for a full
  // update, and KOSZTY only when MEMAUTO is also set. A failed NOWEROZL open does not change the
  // result.
  const bool archived_successor = var_true("FKARCHIWUM") && var_true("FKPREVIOUS");
  bool all = ensure_open("KSO", [] { return OPENKSO(Value(), {}, "X"); }) &&
             ensure_open("OBRMC", [] { return OPENOM({}, "X"); }) &&
             ensure_open("RDZN", [] { return OPENRDZN("X"); }) &&
             ensure_open("DEFPLK", [] { return OPENDEFP(Value(), "X"); }) &&
             ensure_open("NOWEKONT", [] { return OPENNOWEKONT(); });
  if (all && !turnovers_only) {
    all = ensure_open("ROZLICZ", [] { return OPENROZL(Value(), Value(), "X"); }) &&
          (!var_true("MEMAUTO") || ensure_open("KOSZTY", [] { return OPENKOSZ(Value(), "X"); }));
    if (all && archived_successor) ensure_open("NOWEROZL", [] { return OPENROZL(Value(), Value(true), "X"); });
  }
  return all;
}
}  // namespace

int FKPR_DOP(const Value& check_arg, const Value& keep, bool turnovers_only, const Value& check_option) {
  xb::RoutineFrame routine("FKPR_DOP");
  xb::memvar::PrivateFrame privates;
  const bool exclusive = xb::settings().exclusive;
  // The destructor puts the exclusive setting back on every return, including the early ones.
  struct RestoreExclusive {
    bool v;
    ~RestoreExclusive() { xb::settings().exclusive = v; }
  } restore{exclusive};

  if (!MA_UPRAWN(Value("4"))) return kNoRights;
  // The coefficient variables are created public only once, when XZ does not exist yet. They start
  // at 0, and WSP may fill them; a nil entry leaves its 0.
  if (!xb::memvar::find("XZ")) {
    std::vector<Value> coeff(8, Value(0));
    for (const char* n : {"XZ", "XS", "XD", "XF", "XK", "XWW", "XWM", "XT"}) xb::memvar::make_public(n) = Value(0);
    if (xb::routines::exists("WSP")) {
      xb::routines::call("WSP", xb::Args(coeff.data(), coeff.size()));
      const char* names[] = {"XZ", "XS", "XD", "XF", "XK", "XWW", "XWM", "XT"};
      for (size_t i = 0; i < 8; ++i)
        if (!coeff[i].is_nil()) set_var(names[i], coeff[i]);
    }
  }
  if (!MC_NIE14(false)) return kYearClosed;
  if (!SPR_ROKF(var_value("MEMMC"), var_value("CHK_MC"), var_value("MEMMM"), var_value("CHK_MM")))
    return kControlCopy;
  // The amount picture for the screens; the amount width DL_W stays the
  // template's.
  xb::memvar::make_private("FORMWAR") = var_value("MEMWAR");
  // The whole 25×80 screen is kept. Each return after this point restores it, except the failed
  // recovery, which releases it instead.
  std::optional<con::ScreenKeeper> screen;
  if (con::has_active_console()) screen.emplace(con::active_console(), 0, 0, 24, 79);
  auto restore_screen = [&] {
    if (screen) screen->restore();
  };
  xb::settings().exclusive = true;
  // What a killed posting left is undone before anything is read.
  if (const std::string folder = ledger_host_folder(); !folder.empty()) {
    PostingRecovery r;
    if (!recover_posting(folder, &r)) {
      tell(xb::pl("Nie można cofnąć przerwanego dopisania paczki."));
      if (screen) screen->release();
      return kNoLedger;
    }
  }
  if (!OPENPACZ(Value(true))) {
    restore_screen();
    return kNoPackage;
  }
  // Every return from here on closes PPK and restores the screen.
  auto leave = [&](int code) {
    CLOSEEXCL("PPK");
    restore_screen();
    return code;
  };
  if (!REST_IDP(var_text("DIR_PACZ"))) return leave(kNoIdentifier);
  if (!KTR_MCPACZ()) return leave(kMonthRefused);
  dbf::WorkArea* pack = area_of("PACZKA");
  if (!pack) return leave(kNoPackage);
  uint32_t rows = 0;
  for (dbf::Status s = pack->go_top(); s && !pack->eof(); s = pack->skip(1)) ++rows;
  call_if("RAMKA", {Value(xb::pl("DOPISANIE PACZKI POLECEŃ KSIĘGOWANIA"))});
  if (con::has_active_console()) {
    con::Console& c = con::active_console();
    c.box(4, 1, 9, 78, con::kFrameDouble);
    c.say(6, 3, xb::padc(xb::pl("Dopisywany zbiór PACZKA z katalogu : ") + var_text("DIR_PACZ"), 74));
    c.say(7, 3, xb::padc(xb::pl("Identyfikator paczki: ") + xb::pl_upper(var_text("PACZ_NR")) + "   liczba pozycji : " +
                             std::to_string(rows),
                         74));
  }
  // The posting month.
  std::string month;
  if (!choose_posting_month(&month)) return leave(kMonthRefused);
  // Needed because a month returned early by choose_posting_month is not validated there.
  if (!posting_month(month)) return leave(kMonthRefused);
  tables::ZEVACLOSE(std::string("PACZKA"));
  if (!OPENPACZ()) return leave(kNoPackage);
  // The pointer is fetched again after the reopen, since the earlier one may be stale.
  pack = area_of("PACZKA");
  bool names = false;
  {
    KeepSelected k;
    if (pack) {
      // The package area is selected inside the block so that POLE_NAZWA reads the package.
      pack->areas().select_number(pack->number());
      names = POLE_NAZWA();
    }
  }
  if (!pack || rows == 0) return leave(kEmptyPackage);
  // The package period and number.
  if (!package_period()) return leave(kMonthRefused);
  const std::string period = var_text("PERIOD_DOP");
  // The ledger tables.
  const Value opened = call_if("OTWRZ_ZB", {Value(false), Value(names), Value("X"), keep});
  // Only the answer "B" refuses here. Any other answer, nil included, goes on, and open_ledger
  // opens what is still closed.
  if (opened.is_str() && opened.str() == "B") {
    tell(xb::pl("Brak dostępu do zbiorów. Dopisanie paczki niemożliwe."));
    ZAMIKAS_ROB();
    return leave(kNoLedger);
  }
  if (!open_ledger(turnovers_only)) {
    tell(xb::pl("Brak dostępu do zbiorów. Dopisanie paczki niemożliwe."));
    ZAMIKAS_ROB();
    return leave(kNoLedger);
  }
  // Commits every area in use, numbers 1 to 255. It is called before each refusal between the
  // check and the ledger update, but not when the update itself fails.
  auto commit_all = [] {
    dbf::WorkAreas* w = dbf::WorkAreas::installed();
    for (int n = 1; w && n <= 255; ++n)
      if (w->area(n)->in_use()) dbf::checked("DBCOMMITALL", [&] { return w->area(n)->commit(); });
  };
  const Value check = call_if("FKKONTR", {check_arg, Value(true), Value(var_text("DIR_PACZ")), check_option,
                                          Value(false)});
  // Only an explicit false refuses; a nil answer lets the posting go on.
  if (check.is_bool() && !check.boolean()) {
    commit_all();
    ZAMIKAS_ROB();
    return leave(kCheckRefused);
  }
  call_if("RAMKA", {Value(xb::pl("DOPISYWANIE PACZKI POLECEŃ KSIĘGOWANIA"))});
  ui::KOMENT(xb::pl("Proszę czekać. Kontrola paczki."));
  bool annual = false;
  // The return value is ignored; only `annual` is used.
  WEZ_SP_NUM(&annual);
  const Value built = call_if("ROB_ROBMC", {Value(names), Value(true), Value(annual), Value(month)});
  if ((built.is_bool() && !built.boolean()) || !area_of("ROBMC") || !NOWEK()) {
    commit_all();
    ZAMIKAS_ROB();
    return leave(kNoWorkTable);
  }
  if (!area_of("DEFPLK") && !ensure_open("DEFPLK", [] { return OPENDEFP(Value(), "X"); })) {
    commit_all();
    ZAMIKAS_ROB();
    return leave(kNoWorkTable);
  }
  // The last check before the first ledger write: items already posted in this month refuse the
  // whole package.
  if (!KONTR_NRDOW(month, false)) {
    commit_all();
    ZAMIKAS_ROB();
    return leave(kAlreadyPosted);
  }
  // On failure the update has already been undone, so nothing is committed here.
  if (!AKT_OBROTY(names, period, turnovers_only, month)) {
    ZAMIKAS_ROB();
    return leave(kUpdateUndone);
  }
  ZAMIKAS_ROB();
  // NOWEKONT and PACZKA are closed before KAS_PACZ, so it deletes or renames closed files.
  tables::ZEVACLOSE(std::string("NOWEKONT"));
  tables::ZEVACLOSE(std::string("PACZKA"));
  KAS_PACZ(keep, period);
  // The settings as they are now (the posting month included); a failed
  // save is asked about by VARSAVE itself, and the books are posted.
  (void)FKVARSAVE(year_folder("00_FIN") + module_symbol() + "MEM.mem", "mem*");
  return leave(kPosted);
}

// The guard is installed before any routine is bound. Missing arguments fall back to the defaults
// of bool_or, str_or and num_or. MMCZYT defaults to row 10, column 61, the same place
// package_period uses. WEZ_SP_NUM and READMM write their result back into the first argument when
// one is given.
void register_package_posting() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  install_posting_guard();
  r::define("FKPR_DOP", [](Args a) {
    return Value(FKPR_DOP(arg(a, 0), arg(a, 1), arg(a, 2).bool_or(false), arg(a, 3)));
  });
  r::define("AKT_OBROTY", [](Args a) {
    return Value(AKT_OBROTY(arg(a, 0).bool_or(false), arg(a, 1).str_or(), arg(a, 2).bool_or(false),
                            arg(a, 3).str_or()));
  });
  r::define("KAS_PACZ", [](Args a) {
    KAS_PACZ(arg(a, 0), arg(a, 1).str_or());
    return Value();
  });
  r::define("FILERENAME", [](Args a) { return Value(FILERENAME(arg(a, 0).str_or(), arg(a, 1).str_or())); });
  r::define("KONTR_NRDOW", [](Args a) { return Value(KONTR_NRDOW(arg(a, 0).str_or(), arg(a, 1).bool_or(false))); });
  r::define("KTR_MCPACZ", [](Args) { return Value(KTR_MCPACZ()); });
  r::define("AKT_ROZL", [](Args a) {
    AKT_ROZL(arg(a, 0).str_or());
    return Value();
  });
  r::define("REST_IDP", [](Args a) { return Value(REST_IDP(arg(a, 0).str_or())); });
  r::define("WEZ_SP_NUM", [](Args a) {
    bool annual = false;
    const bool ok = WEZ_SP_NUM(&annual);
    if (!a.empty()) a[0] = Value(annual);
    return Value(ok);
  });
  r::define("SETCMCDOP", [](Args a) {
    return Value(SETCMCDOP(arg(a, 0).is_str() ? std::optional<std::string>(arg(a, 0).str()) : std::nullopt));
  });
  r::define("GETIDPACZ", [](Args) { return Value(GETIDPACZ()); });
  r::define("CLOSEEXCL", [](Args a) {
    CLOSEEXCL(arg(a, 0).str_or());
    return Value();
  });
  r::define("ZAMIKAS_ROB", [](Args) {
    ZAMIKAS_ROB();
    return Value();
  });
  r::define("DOP_DSUM", [](Args a) {
    DOP_DSUM(arg(a, 0).str_or(), arg(a, 1).str_or(), arg(a, 2).num_or(0), arg(a, 3).str_or());
    return Value();
  });
  r::define("DOPNOWEKONTA", [](Args) {
    dbf::checked("DOPNOWEKONTA", DOPNOWEKONTA);
    return Value();
  });
  r::define("NOWEK", [](Args) { return Value(NOWEK()); });
  r::define("EKRNKONT", [](Args) {
    EKRNKONT();
    return Value();
  });
  r::define("DS_NK", [](Args a) {
    DS_NK(int(arg(a, 0).num_or(8)));
    return Value();
  });
  r::define("OK_WART", [](Args a) { return Value(OK_WART(arg(a, 0).num_or(0))); });
  r::define("MMCZYT", [](Args a) {
    return Value(MMCZYT(int(arg(a, 0).num_or(10)), int(arg(a, 1).num_or(61)), arg(a, 2).str_or()));
  });
  r::define("GETNEXTMC", [](Args a) { return GETNEXTMC(arg(a, 0).bool_or(false)); });
  r::define("READMM", [](Args a) {
    std::string m = arg(a, 0).str_or();
    const bool ok = READMM(&m, arg(a, 1).bool_or(false));
    if (!a.empty()) a[0] = Value(m);
    return Value(ok);
  });
  r::define("CZYTMM", [](Args) {
    CZYTMM();
    return Value();
  });
  r::define("POB_RRRRMM", [](Args a) {
    return Value(POB_RRRRMM(int(arg(a, 0).num_or(10)), int(arg(a, 1).num_or(40)), arg(a, 2).str_or()));
  });
  r::define("NEXT_RRRRMM", [](Args a) { return Value(NEXT_RRRRMM(arg(a, 0).str_or(), arg(a, 1).bool_or(false))); });
  r::define("ZM_ROK", [](Args a) { return Value(ZM_ROK(arg(a, 0).str_or())); });
}

}  // namespace fk
