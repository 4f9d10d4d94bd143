// The posting month of a package and the package's identifier: the month
// routines, the module-wide month chosen for the data set and year, the
// package identifier restored from the package folder and the month check.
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

// ------------------------------------------------------------------ month routines

std::string NEXT_RRRRMM(const std::string& yyyymm, bool new_year) {
  // new_year gives month 1 of the next year, and a month of 0 or less gives month 1 of the same
  // year. Any other month goes up by one but stops at 14, so 12 gives 13 and 14 stays 14. The year
  // is clamped to four digits.
  const YearMonth ym = split_year_month(yyyymm);
  int y = ym.year, m = ym.month;
  if (new_year) {
    ++y;
    m = 1;
  } else if (m <= 0) {
    m = 1;
  } else {
    m = std::min(m + 1, 14);
  }
  char b[16];
  std::snprintf(b, sizeof b, "%04d%02d", std::clamp(y, 0, 9999), m);
  return b;
}

// The comparison is textual: "91" gives 1991, while "90" and "05" give 2090 and 2005.
std::string ZM_ROK(const std::string& yy) { return (yy > "90" ? "19" : "20") + yy; }

std::string MMCZYT(int row, int col, const std::string& value) {
  // The prompt repeats until the answer is not blank, and Esc returns "". The answer is
  // zero-padded, so 3 becomes 03.
  for (;;) {
    std::optional<std::string> m = read_text(row, col + 2, xb::padr(xb::right(value, 2), 2), "mc", "99");
    if (!m) return {};
    if (!xb::blank_text(*m)) return xb::padl(std::string(xb::alltrim(*m)), 2, '0');
  }
}

Value GETNEXTMC(bool next) {
  // The list holds the current posting month, or the next one when `next`. While MEMMM compares
  // below "12" as text, it also holds the month after that.
  const int n = posting_month(var_text("MEMMM")) + (next ? 1 : 0);
  Value list = Value::array();
  list.items().push_back(Value(MCPRAWD(Value(n), next)));
  if (var_text("MEMMM") < "12") list.items().push_back(Value(MCPRAWD(Value(n + 1), next)));
  return list;
}

bool READMM(std::string* month, bool next) {
  const Value labels = GETNEXTMC(next);
  Value helps = Value::array();
  for (size_t i = 0; i < labels.items().size(); ++i) helps.items().push_back(Value("FK_MCK_NX"));
  const int k = ui::VACHOICE(10, 45, labels, 1, Value(xb::pl("Wybierz nowy miesiąc księgowy")), &helps);
  if (k <= 0) return false;
  // Only when `next` is false is `month` set, counted from the current month: k 1 keeps MEMMM's
  // month and k 2 the one after it.
  if (!next) *month = STRMCFIN(k - 1 + posting_month(var_text("MEMMM")));
  return true;
}

void CZYTMM() {
  // In an archived year, months 13 and above (by text) are not changed here.
  if (var_true("FKARCHIWUM") && var_text("MEMMM") >= "13") return;
  if (!con::has_active_console()) return;
  con::Console& c = con::active_console();
  const con::ScreenKeeper saved(c, 5, 40, 9, 78);
  c.box(5, 40, 9, 78, con::kFrameDouble);
  std::string m = var_text("MEMMM");
  if (READMM(&m, false)) set_var("MEMMM", Value(m));
}

std::string POB_RRRRMM(int row, int col, const std::string& start) {
  const YearMonth s = split_year_month(start);
  Value labels = Value::array();
  int preset = 1;
  // The choice offers twelve consecutive YYYYMM labels from start that roll into the next year
  // after month 12; start month 11 gives 11, 12, then 01 of the next year.
  for (int i = 0; i < 12; ++i) {
    int m = s.month + i, y = s.year;
    if (m > 12) m -= 12, ++y;
    char b[16];
    std::snprintf(b, sizeof b, "%04d%02d", y, m);
    labels.items().push_back(Value(std::string(b)));
    // The entry whose ordinal equals MEMMM's text is preselected, else the first.
    if (two(i + 1) == var_text("MEMMM")) preset = i + 1;
  }
  Value helps = Value::array();
  for (int i = 0; i < 12; ++i) helps.items().push_back(Value("FK_MCK_NX"));
  const int k = ui::VACHOICE(row, col, labels, preset, Value(), &helps);
  if (k <= 0) return {};
  return labels.items()[size_t(k - 1)].str();
}

bool OK_WART(double amount) {
  // Zero is accepted only when MEMDEKR0 is set.
  if (var_true("MEMDEKR0") || amount != 0) return true;
  message_box(xb::pl("Wartość musi być różna od zera."));
  return false;
}

// ------------------------------------------------------------------ state

std::string SETCMCDOP(const std::optional<std::string>& month) {
  ChosenMonth& c = chosen_month();
  // A month chosen for another data set or year does not count.
  std::string previous = c.owner == month_owner() ? c.month : std::string();
  // Setting a month records its owner. Clearing resets the choice only when this owner had no
  // month, so a month chosen by another owner is dropped. The month in effect before the call is
  // returned.
  if (month) {
    c.month = *month;
    c.owner = month_owner();
  } else if (previous.empty()) {
    c = ChosenMonth{};
  }
  return previous;
}

std::string GETIDPACZ() { return var_text("PACZ_NR"); }

bool WEZ_SP_NUM(bool* annual) {
  const std::string path = year_folder("00_FIN") + module_symbol() + "MEM.mem";
  const bool read = FKVARLOAD(path);
  *annual = var_text("MEMNUMDZ") == "R";
  return read;
}

void CLOSEEXCL(std::string_view alias) {
  dbf::WorkAreas* w = dbf::WorkAreas::installed();
  if (!w) return;
  // Areas 1 and 3 and the named alias's area stay open; an empty alias keeps only 1 and 3.
  const int keep = alias.empty() ? 0 : w->find_alias(alias);
  for (int n = 1; n <= 255; ++n) {
    if (n == 1 || n == 3 || n == keep) continue;
    if (w->area(n)->in_use()) {
      // Each table is committed by its close; a failure there was already
      // answered by the commit of the posting that wrote it.
      (void)w->close(n);
    }
  }
}

void ZAMIKAS_ROB() {
  for (const char* alias : {"ROBMC", "FROB"}) tables::ZEVACLOSE(std::string(alias));
  for (const char* f : {"ROBMC.DBF", "ROBMC.NTX", "ROBMC1.NTX", "FROB.DBF", "FROB.NTX"}) {
    // Work files of this station: one that cannot be deleted is made anew
    // by the next posting.
    (void)plat::erase_file(f);
  }
}

// ------------------------------------------------------------------ identifier

bool REST_IDP(const std::string& folder_in) {
  // The folder gets a trailing separator; an empty one means PACZKA.DBF in the current directory.
  const std::string folder = with_separator(std::string(xb::alltrim(folder_in)));
  if (folder.empty())
    ui::KOMENT(xb::pl("System używa zbioru PACZKA.DBF z bieżącego katalogu."));
  const std::string mem = folder + "PACZKA.MEM";
  const bool there = plat::file_exists(mem);
  xb::memvar::make_public("PACZ_NR");
  // PACZ_NR becomes eight blanks when it is not already a string, so it always reads as text.
  if (!xb::memvar::find("PACZ_NR")->is_str()) *xb::memvar::find("PACZ_NR") = Value(std::string(8, ' '));
  // Only the package's own variables come from a file beside the package:
  // never a setting of the module or the package folder.
  if (there) frame::restore_mem(mem, "PACZ_*");
  std::string id = var_text("PACZ_NR");
  const bool valid = valid_package_name(xb::alltrim(id));
  if (!there || !valid) {
    const std::string text = there ? xb::pl("Nieprawidłowy identyfikator paczki. ")
                                   : xb::pl("Brak zbioru z identyfikatorem paczki. ");
    set_var("PACZ_NR", Value(std::string(8, ' ')));
    for (;;) {
      if (con::has_active_console()) con::active_console().say(23, 0, text + xb::pl("Podaj nowy:           "));
      // The input starts 22 characters past the prompt text, less the 8 of the field; a
      // 40-character text gives column 54.
      const int col = int(text.size() + 22 - 8);
      std::optional<std::string> typed = read_text(23, std::max(col, 0), std::string(8, ' '), "pacz_nr", "@!");
      if (!typed) {
        ui::KOMENT("");
        return false;
      }
      const std::string t = xb::pl_upper(std::string(xb::alltrim(*typed)));
      if (valid_package_name(t)) {
        id = t;
        break;
      }
    }
    set_var("PACZ_NR", Value(xb::padr(id, 8)));
  }
  // PACZ_MCKS defaults to MEMMM when no such variable exists yet.
  if (!xb::memvar::find("PACZ_MCKS")) xb::memvar::make_private("PACZ_MCKS") = Value(var_text("MEMMM"));
  set_var("DIR_PACZ", Value(folder));
  // The identifier file is the package's own; VARSAVE asks the user about
  // a failed save itself, and the posting goes on with the identifier in
  // memory.
  (void)frame::VARSAVE(mem, "PACZ_*");
  return true;
}

// ------------------------------------------------------------------ package month

bool KTR_MCPACZ() {
  const YearMonth start = split_year_month(var_text("MEMMC"));
  const YearMonth live = split_year_month(var_text("FKMC"));
  // In the archive, posting is refused when the start year is more than one year before the live
  // FKMC year, for example start 2019 against live 2021.
  if (var_true("FKARCHIWUM") && live.year > 0 && start.year + 1 < live.year) {
    tell(xb::pl("Jest to rok wcześniejszy od; ostatniego roku archiwalnego.; Księgowanie jest niemożliwe."));
    return false;
  }
  const std::string pm = call_if("WEZ_MC", {Value(var_text("DIR_PACZ"))}).str_or();
  const int p = posting_month(pm), cur = posting_month(var_text("MEMMM"));
  if (p == 0) return true;  // no month in the package: asked at posting
  // With MEMMC2 the package month may be the current one or the next; otherwise it must equal the
  // current one. Outside that, the answer is true only when the user picks the first button.
  if (var_true("MEMMC2")) {
    if (p < cur || p > cur + 1) {
      return message_box(xb::pl("Uwaga ! Miesiąc księgowania paczki ") + MCNUMPRAWD(Value(p)) +
                             xb::pl(" jest;niezgodny z obecnie przetwarzanymi miesiącami."),
                         {xb::pl("Zmień miesiąc"), "Rezygnacja"}) == 1;
    }
  } else if (p != cur) {
    return message_box(xb::pl("Uwaga ! Miesiąc księgowania paczki jest różny;od bieżącego miesiąca księgowania.;"
                              "Miesiąc w paczce: ") +
                           MCNUMPRAWD(Value(p)) + xb::pl(" ;Miesiąc bieżący : ") + MCNUMPRAWD(Value(cur)) + ".",
                       {xb::pl("Księgowanie"), "Rezygnacja"}) == 1;
  }
  return true;
}

}  // namespace fk
