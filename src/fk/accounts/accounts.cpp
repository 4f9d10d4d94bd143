/*
 * Decides whether an account is a settlement account by walking the chart of accounts DEFPLK, and
 * copies the synthetic accounts that the chart lacks from the balance card KSO into the chart.
 * ROZRACH first checks DEFPLK's current record, then seeks ever longer prefixes of the account, up
 * to MEMSYNT characters. The first chart account that is a prefix of it decides, by TYP_K.
 * PRZEP_KSO opens KSO, and the dictionary tables and the chart when needed, then jumps through KSO
 * one synthetic at a time by soft-seeking the next number. It appends each synthetic the chart
 * lacks, restores the soft-seek setting and the selected area, and closes only the tables it
 * opened.
 */
#include "fk/accounts/accounts.h"

#include <algorithm>
#include <string>

#include "console/console.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_vars.h"
#include "platform/files.h"
#include "tables/table_open.h"
#include "tables/timed_locks.h"
#include "ui/alert.h"
#include "ui/status_line.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/settings.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace fk {
namespace {

// Gives an empty string when the field is missing or is not a string, so callers compare against
// an empty string instead of checking for failure.
std::string text_field(dbf::WorkArea& a, std::string_view name) {
  xb::Value v;
  if (!a.get(name, v) || !v.is_str()) return {};
  return std::string(xb::alltrim(v.str()));
}

}  // namespace

bool ROZRACH(std::string_view account) {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas) return false;
  int n = areas->find_alias("DEFPLK");
  if (n <= 0) return false;
  dbf::WorkArea& a = *areas->area(n);
  std::string acc(xb::rtrim(account));
  // An empty KONTO never counts as a prefix, because every account would otherwise match it.
  auto prefix_here = [&] {
    std::string k = text_field(a, "KONTO");
    return !a.eof() && !k.empty() && acc.compare(0, k.size(), k) == 0;
  };
  auto settlement = [&] { return text_field(a, "TYP_K") == "R"; };
  // When DEFPLK already stands on a prefix of the account, no seek is made.
  if (prefix_here()) return settlement();
  const xb::Value* synt = xb::memvar::find("MEMSYNT");
  // The limit defaults to the account's own length when MEMSYNT is missing or not numeric. For
  // example, account "2010123" with MEMSYNT 3 seeks "2", "20" and "201", stopping at the first
  // record that is a prefix.
  int limit = synt && synt->is_num() ? int(synt->num()) : int(acc.size());
  limit = std::min(limit, int(acc.size()));
  for (int i = 1; i <= limit; ++i) {
    // Soft seek; the walk ends with false as soon as a seek fails, finds nothing or runs to the
    // end of file.
    if (!a.seek(xb::Value(acc.substr(0, size_t(i))), true) || !a.found() || a.eof()) return false;
    if (prefix_here()) return settlement();
  }
  return false;
}

namespace {

using xb::Value;

// Whether the chart, in its account order, holds exactly `account`.
bool in_chart(dbf::WorkArea& chart, const std::string& account) {
  // With no KONTO field or no index, the synthetic counts as absent, so PRZEP_KSO appends it.
  int pos = chart.field_pos("KONTO");
  if (pos < 0 || chart.order_count() == 0) return false;
  long width = long(chart.field(pos)->len());
  // Padding to the field width makes the key as long as the stored one, so "201" does not match
  // "2010".
  return chart.seek(Value(xb::padr(account, width)), false) && chart.found() && !chart.eof();
}

// The pattern of a new synthetic account: the dictionary structures' when
// they are used and give one, else the module default picture without its
// "@R ".
std::string pattern(bool structures) {
  // UNI_STRU returns the picture through its second argument.
  std::vector<Value> args = {Value(), Value("")};
  if (structures && xb::routines::exists(xb::rn::ROB_STRUKT)) {
    std::vector<Value> one = {Value("")};
    if (xb::routines::call(xb::rn::ROB_STRUKT, xb::Args(one.data(), 1)).bool_or(false)) return one[0].str_or();
  }
  if (!xb::routines::exists("UNI_STRU")) return {};
  xb::routines::call("UNI_STRU", xb::Args(args.data(), args.size()));
  std::string picture = args[1].str_or();
  // Strips the leading "@R " (three characters). A shorter picture gives an empty pattern.
  return picture.size() > 3 ? picture.substr(3) : std::string();
}

// The next synthetic after `prefix`: the prefix plus 1, zero-padded.
std::string next_synthetic(const std::string& prefix, int width) {
  // For example "201" with width 3 gives "202". atol stops at the first non-digit, so "20A" gives
  // "021".
  long n = std::atol(prefix.c_str()) + 1;
  char b[32];
  std::snprintf(b, sizeof b, "%0*ld", width, n);
  return b;
}

}  // namespace

bool PRZEP_KSO(bool with_structures) {
  xb::RoutineFrame routine("PRZEP_KSO");
  if (!OPENKSO()) return false;
  dbf::WorkArea* kso = area_of("KSO");
  auto close_kso = [] { tables::ZEVACLOSE(std::string("KSO")); };
  // An empty balance card is a success with nothing to copy.
  if (!kso || kso->reccount() == 0) {
    close_kso();
    return true;
  }
  bool structures = false;
  if (with_structures) {
    std::string ledger = year_folder("01_BA1");
    // The dictionary structures are used only when both SLOWSPEC.DBF and SLOWDEF.DBF exist in the
    // year folder of "01_BA1".
    if (plat::file_exists(ledger + "SLOWSPEC.DBF") && plat::file_exists(ledger + "SLOWDEF.DBF")) {
      if (!OPENSSPE() || !OPENSDEF()) {
        close_kso();
        return false;
      }
      structures = true;
      // Only the second button, "TAK", goes on. "NIE" or any other answer sets FK_RODZ to "ZZ" and
      // closes everything opened so far.
      if (ui::alert(xb::pl("UWAGA. Zostaną dopisane konta syntetyczne z nazwami,; przepisane z Planu Kont.; "
                           "Struktura kont zostanie odtworzona na podstawie; istniejących definicji "
                           "struktur.Przepisać konta ?"),
                    {"NIE", "TAK"}) != 2) {
        set_var("FK_RODZ", Value("ZZ"));
        for (const char* alias : {"SLOWSPEC", "SLOWDEF"}) tables::ZEVACLOSE(std::string(alias));
        close_kso();
        return false;
      }
    }
  }
  // The chart is opened, and closed at the end, only when it was not already open.
  bool own_chart = !area_of("DEFPLK");
  if (own_chart && !OPENDEFP()) {
    close_kso();
    return false;
  }
  dbf::WorkAreas& areas = *dbf::WorkAreas::installed();
  dbf::WorkArea& chart = *area_of("DEFPLK");
  kso = area_of("KSO");
  int selected = areas.selected();
  ui::KOMENT(xb::pl("Proszę czekać. Przenoszenie kont syntetycznych z Kartoteki."));

  // The short name is the first five characters of the chart's current NAZWA, without blanks and
  // upper-cased, plus "002". For example "Plan kont" gives "PLAN002", and a blank name gives
  // "S002".
  std::string short_name;
  for (char c : xb::left(raw_field(chart, "NAZWA"), 5))
    if (c != ' ') short_name += xb::pl_upper(c);
  if (short_name.empty()) short_name = "S";
  short_name += "002";
  std::string fill = pattern(structures);

  const int synt = int(var_value("MEMSYNT").num_or(3));
  // Soft seek lets the jump to the next synthetic land on the first KSO account at or after it.
  bool soft = xb::settings().soft_seek;
  xb::settings().soft_seek = true;
  // A failed move or write is raised (the run's error handler shows and
  // logs it) and ends the transfer: a chart account is never taken for
  // missing, nor a synthetic passed over, on a damaged index.
  bool going = order_checked(*kso, 1) && top_checked(*kso) && (chart.order_count() == 0 || order_checked(chart, 1));
  std::string last;
  while (going && !kso->eof()) {
    std::string account(xb::rtrim(raw_field(*kso, "KONTO")));
    std::string prefix = xb::left(account, synt);
    // last skips the chart look-up when the jump lands on the same synthetic again.
    if (prefix != last && !in_chart(chart, prefix)) {
      areas.select_number(chart.number());
      // A failed append leaves this synthetic out but does not stop the walk.
      if (tables::ADDREC()) {
        std::string rest = account.size() > prefix.size() ? account.substr(prefix.size()) : std::string();
        // The name is copied only when the rest is empty or all zeros and blanks. With MEMSYNT 3,
        // "20100" copies it and "20101" does not.
        bool zeros = rest.find_first_not_of("0 ") == std::string::npos;
        going = dbf::checked("FIELDPUT", [&] {
                  DBF_TRY(chart.put("KONTO", Value(prefix)));
                  if (zeros) DBF_TRY(chart.put("NAZWA", Value(raw_field(*kso, "NAZWA"))));
                  return put_fields(chart, {{"SKROT", Value(short_name)}, {"STRUKT", Value(fill)}});
                }) &&
                dbf::checked("DBCOMMIT", [&] { return chart.commit(); });
        // The unlock runs even after a failed write; going is combined afterwards so that the
        // unlock is never skipped.
        going = dbf::checked("DBUNLOCK", [&] { return chart.unlock(); }) && going;
        if (going && con::has_active_console()) con::active_console().write_at(24, 72, prefix);
      }
      areas.select_number(kso->number());
    }
    last = prefix;
    if (going) going = dbf::checked("DBSEEK", [&] { return kso->seek(Value(next_synthetic(prefix, synt)), true); });
  }
  xb::settings().soft_seek = soft;
  // The card is closed below: where it stands no longer matters.
  (void)kso->go_top();
  areas.select_number(selected);
  if (structures)
    for (const char* alias : {"SLOWSPEC", "SLOWDEF"}) tables::ZEVACLOSE(std::string(alias));
  if (own_chart) tables::ZEVACLOSE(std::string("DEFPLK"));
  close_kso();
  ui::KOMENT("");
  return going;
}

void register_accounts() {
  xb::routines::define("ROZRACH", [](xb::Args a) { return xb::Value(ROZRACH(xb::arg(a, 0).str_or())); });
  xb::routines::define("PRZEP_KSO", [](xb::Args a) { return xb::Value(PRZEP_KSO(xb::arg(a, 0).bool_or(false))); });
}

}  // namespace fk
