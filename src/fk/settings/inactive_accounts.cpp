// The removal of inactive settlement accounts (DELKR): settlement accounts
// of the balance card with a zero opening balance, no turnovers and no
// settlement left, removed after the settled settlements go.
#include "console/screen_keeper.h"
#include "fk/settings/parameter_screens.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

#include "console/console.h"
#include "console/widgets/get_field.h"
#include "dbf/work_areas.h"
#include "fk/accounts/account_kinds.h"
#include "fk/accounts/accounts.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "fk/data/months.h"
#include "fk/internal/fields.h"
#include "fk/settings/parameters.h"
#include "fk/settings/period_guard.h"
#include "frame/mem_file.h"
#include "platform/files.h"
#include "reports/nprint.h"
#include "reports/outline.h"
#include "reports/wydruk.h"
#include "tables/table_open.h"
#include "tables/timed_locks.h"
#include "ui/alert.h"
#include "ui/dialog_controls.h"
#include "ui/get_ext.h"
#include "ui/menu.h"
#include "ui/read_modal.h"
#include "xbase/amount.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace fk {

using xb::Value;

namespace {

// The accounts of a table, read once in file order.
bool accounts_of(const char* alias, std::set<std::string>* out) {
  dbf::WorkArea* a = area_of(alias);
  if (!a || !a->set_order(0) || !a->go_top()) return false;
  while (!a->eof()) {
    if (!a->deleted()) out->insert(trimmed_field(*a, "KONTO"));
    if (!a->skip(1)) return false;
  }
  return true;
}

bool amount_zero(dbf::WorkArea& a, const char* name) {
  Value v;
  return a.get(name, v) && xb::amounts_equal(v.num_or(0), 0, 2);
}

}  // namespace

long DELKR() {
  xb::RoutineFrame routine("DELKR");
  if (message_box(xb::pl("Uwaga.;Funkcja usunie z KSO i ROZLICZ konta rozrachunkowe;dla których bilans otwarcia "
                       "jest równy zero, brak obrotów;i saldo rozrachunków jest równe zero.;Pierwszym etapem będzie "
                       "usunięcie rozrachunków rozliczonych.;Na czas wykonania tej funkcji wymagane jest zablokowanie;"
                       "dostępu do tabeli ROZLICZ."),
                {"Kontynuacja", "Rezygnacja"}) != 1)
    return -1;
  if (!tables::ZEVAOPENALL({122, 131, 133, 134})) {
    message_box(xb::pl("Błąd otwarcia tabel"));
    return -1;
  }
  // The password again (the session's box; nothing of it is kept or
  // logged here).
  if (!call(xb::rn::SPRHASLO).bool_or(false) || !MA_UPRAWN(Value("2"))) {
    tables::DBCLOSEANY();
    return -1;
  }
  auto refused = [] {
    message_box(xb::pl("Błąd otwarcia tabel."));
    message_box(xb::pl("Czyszczenie nieaktywnych kont rozrachunkowych nie zostało wykonane."));
    tables::DBCLOSEANY();
    return -1L;
  };
  if (!tables::ZEVAOPEN(138, "ROZLICZ", "X")) return refused();
  if (xb::pl_lower(xb::alltrim(call_if("OTW_ROZR").str_or())) != "t") return refused();
  call_if("KAS_R_ROZ");
  // What the warning promises: no turnovers and no settlement left.
  std::set<std::string> busy;
  if (!accounts_of("OBRMC", &busy) || !accounts_of("OBRROCZ", &busy) || !accounts_of("ROZLICZ", &busy))
    return refused();
  dbf::WorkArea* kso = area_of("KSO");
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!kso || !areas) return refused();
  // The accounts in account order, as record numbers taken before any
  // removal: the walk never depends on the index it changes.
  std::vector<uint32_t> order;
  if (!kso->set_order(1) || !kso->go_top()) return refused();
  while (!kso->eof()) {
    order.push_back(kso->recno());
    if (!kso->skip(1)) return refused();
  }
  areas->select(areas->find_alias("KSO"));
  con::Console& c = con::active_console();
  long removed = 0;
  {
    const con::ScreenKeeper under(c, 9, 5, 14, 75);
    c.box(9, 5, 14, 75, con::kFrameSingle);
    c.clear(10, 6, 13, 74);
    for (uint32_t recno : order) {
      if (!kso->go_to(recno) || kso->eof() || kso->deleted()) continue;
      const std::string account = trimmed_field(*kso, "KONTO");
      c.say(10, 7, "   Kontrola: ");
      c.say(10, 34, xb::padr(account, 20));
      if (!ROZRACH(account) || !amount_zero(*kso, "BOWN") || !amount_zero(*kso, "BOMA") || busy.count(account))
        continue;
      const std::string name = raw_field(*kso, "NAZWA");
      if (!tables::REMOVEREC()) continue;
      ++removed;
      c.say(12, 7, "Czyszczenie: ");
      c.say(12, 20, xb::padr(account + " " + xb::padr(name, 35), 54));
    }
  }
  message_box(xb::pl("Czyszczenie nieaktywnych kont rozrachunkowych zakończyło się sukcesem.;Usunięto ") +
            std::to_string(removed) + " kont.");
  tables::DBCLOSEANY();
  return removed;
}

}  // namespace fk
