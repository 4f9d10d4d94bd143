// fkpost: the FK tool on the terminal with one key more, to post a package
// through the posting routine (FKPR_DOP) on books a user has chosen.  No
// menu entry of the tool reaches the posting: the program that prepares
// packages fills its hooks.  Here they are filled the simple way, so that
// the posting's own screens, questions and messages can be walked:
//
//   Alt+P   writes a package of one item (debit and credit), "DEMO/hhmmss"
//           (the first two accounts of
//           the balance card, the first journal, the working month) into the
//           package folder (DIR_PACZ; when empty \DEMO\FK\PACZ\) with
//           its identifier file, and runs the posting; its answer is shown.
//   Alt+R   the FK parameter menu (FKA_SET): the settings screens and the
//           printout of every setting, which no menu entry reaches either.
//
// Hooks defined: WEZ_MC and WEZ_NPACZ (the working month), WEZMMNRP (period yymm of the
// working month, number "PACZ0001"), ROB_ROBMC (the work table ROBMC in the
// current folder: every package row with the posting month and its item's
// journal ordinal, the next after those of the month, ordered by account).  Everything else is the tool's.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/terminal_program.h"
#include "console/console.h"
#include "console/key_bindings.h"
#include "console/keys.h"
#include "dbf/work_areas.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "fk/posting/package_posting.h"
#include "fk/shell/shell.h"
#include "frame/mem_file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tables/fk_fields.h"
#include "tables/table_open.h"
#include "ui/alert.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace {

using xb::Value;

std::string text_of(dbf::WorkArea& a, const char* field) {
  Value v;
  if (a.field_pos(field) < 0 || !a.get(field, v)) return {};
  return v.is_str() ? v.str() : xb::str(v.num_or(0), 10, 0);
}

// The highest ordinal of `journal` in `month` of the month turnovers.
int last_ordinal(const std::string& journal, const std::string& month) {
  dbf::WorkArea* o = fk::area_of("OBRMC");
  if (!o) return 0;
  int last = 0;
  for (dbf::Status s = o->go_top(); s && !o->eof(); s = o->skip(1))
    if (text_of(*o, "MM") == month && text_of(*o, "DZIENNIK") == journal)
      last = std::max(last, int(xb::val(text_of(*o, "LP")).v));
  return last;
}

// The work table of the posting from the open package.
bool build_robmc(bool names, const std::string& month) {
  const std::string path = plat::resolve("ROBMC.DBF");
  (void)plat::erase_file(path);  // a leftover of an earlier run; the create below says when it is in the way
  (void)plat::erase_file(plat::resolve("ROBMC.NTX"));  // the same; the index is built anew
  const std::vector<dbf::FieldDef> fields = tables::fk_field_list("STRUC_RMC", tables::fk_widths_from_vars(), names);
  dbf::WorkArea* pack = fk::area_of("PACZKA");
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (fields.empty() || !pack || !areas || !dbf::Table::create(path, fields).is_ok()) return false;
  const int n = areas->free_area(10);
  if (!areas->use(n, path, "ROBMC", dbf::OpenMode{false, false}).is_ok()) return false;
  dbf::WorkArea& r = *areas->area(n);
  // Each item of the package (document and item number) takes the next
  // ordinal of its journal in the month, after those the month holds.
  std::map<std::string, int> last;
  std::map<std::string, int> item_lp;
  for (dbf::Status s = pack->go_top(); s && !pack->eof(); s = pack->skip(1)) {
    if (!r.append_blank()) return false;
    for (int i = 0; i < r.fcount(); ++i) {
      const std::string name = r.field_name(i);
      Value v;
      if (pack->field_pos(name) >= 0 && pack->get(name, v) && !r.put(i, v)) return false;
    }
    const std::string journal = text_of(*pack, "DZIENNIK");
    if (!last.contains(journal)) last[journal] = last_ordinal(journal, month);
    const std::string item = text_of(*pack, "NRDOW") + "/" + text_of(*pack, "NR_POZ");
    if (!item_lp.contains(item)) item_lp[item] = ++last[journal];
    if (!r.put("MM", Value(month)) || !r.put("LP", Value(xb::str(double(item_lp[item]), 6, 0)))) return false;
  }
  dbf::IndexSpec spec;
  spec.file = plat::resolve("ROBMC.NTX");
  spec.key = "FIELD->KONTO+FIELD->NRDOW";
  return r.create_order(spec).is_ok() && r.commit().is_ok();
}

// The first `count` values of `field` in the table open as `alias`, or
// opened by `opener` for the look and closed again.
std::vector<std::string> first_values(const char* alias, bool (*opener)(), const char* field, size_t count) {
  const bool was_open = fk::area_of(alias) != nullptr;
  if (!was_open && !opener()) return {};
  std::vector<std::string> out;
  dbf::WorkArea* a = fk::area_of(alias);
  for (dbf::Status s = a->go_top(); s && !a->eof() && out.size() < count; s = a->skip(1)) {
    Value v;
    if (a->get(field, v) && v.is_str() && !xb::alltrim(v.str()).empty()) out.push_back(v.str());
  }
  if (!was_open) tables::ZEVACLOSE(std::string(alias));
  return out;
}

// Writes the package of two rows and its identifier file (the package
// "Phhmmss", kept under that name after the posting); false with the
// reason in `why`.
bool write_package(std::string* why) {
  const std::vector<std::string> accounts =
      first_values("KSO", [] { return fk::OPENKSO(Value(), {}, "R"); }, "KONTO", 2);
  const std::vector<std::string> journals =
      first_values("RDZN", [] { return fk::OPENRDZN("R"); }, "DZIENNIK", 1);
  if (accounts.size() < 2 || journals.empty()) {
    *why = xb::pl("W kartotece KSO brak dwóch kont albo brak dzienników.");
    return false;
  }
  std::string dir = std::string(xb::alltrim(fk::var_text("DIR_PACZ")));
  if (dir.empty()) {
    // No package folder set: the data set's own "PACZ" beside its tables.
    dir = "\\DEMO\\FK\\PACZ\\";
    (void)plat::make_dir(plat::resolve(dir));  // the create below says when the folder is not there
    fk::set_var("DIR_PACZ", Value(dir));
  }
  for (const char* f : {"PACZKA.DBF", "PACZKA.NTX", "PACZKA1.NTX", "PACZKA2.NTX", "PACZKA3.NTX"})
    (void)plat::erase_file(plat::resolve(dir + f));  // the package before; the create says when one stays
  if (!fk::CREATE_PACZ(dir) || !tables::ZEVAOPEN(135, {}, "P", nullptr, dir)) {
    *why = xb::pl("Nie można utworzyć zbioru PACZKA w katalogu ") + dir;
    return false;
  }
  tables::ZEVACLOSE(std::string("PACZKA"));
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  const int n = areas->free_area(10);
  if (!areas->use(n, plat::resolve(dir + "PACZKA.DBF"), "FILL", dbf::OpenMode{false, false}).is_ok()) {
    *why = xb::pl("Nie można otworzyć zbioru PACZKA.");
    return false;
  }
  dbf::WorkArea& a = *areas->area(n);
  const std::string mc = fk::var_text("MEMMC"), mm = fk::var_text("MEMMM");
  const xb::Date day = xb::make_date(int(xb::val(mc.substr(0, 4)).v), int(xb::val(mm).v), 15);
  // A document number of its own each time, so that a package posted again
  // is not the one posted before.
  const std::string now = xb::routines::call("TIME").str_or();  // "hh:mm:ss"
  const std::string doc = "DEMO/" + xb::substr(now, 1, 2) + xb::substr(now, 4, 2) + xb::substr(now, 7, 2);
  const char* sides[] = {"W", "M"};
  bool ok = true;
  for (int i = 0; i < 2 && ok; ++i) {
    // One item of two lines: the debit and the credit of one amount.
    ok = a.append_blank().is_ok();
    const std::pair<const char*, Value> fields[] = {
        {"NRDOW", Value(doc)},      {"KONTO", Value(accounts[size_t(i)])},
        {"STR", Value(sides[i])},        {"WARTOSC", Value::num(1234.56, 15, 2)},
        {"FAKTURA", Value("FV/" + doc)}, {"TRESC", Value(xb::pl("dopisanie paczki próbnej"))},
        {"NR_POZ", Value(1)},        {"KOL_POZ", Value(i + 1)},
        {"DZIENNIK", Value(journals[0])}, {"DATA_K", Value(day)},
        {"DATA_DOW", Value(day)}};
    for (const auto& [name, v] : fields)
      if (ok && a.field_pos(name) >= 0) ok = a.put(name, v).is_ok();
  }
  ok = ok && a.commit().is_ok();
  ok = areas->close(n).is_ok() && ok;
  const std::vector<frame::MemRecord> vars = {{"PACZ_NR", Value("P" + doc.substr(5))}, {"PACZ_MCKS", Value(mm)}};
  ok = ok && plat::write_file_atomic(plat::resolve(dir + "PACZKA.MEM"), frame::encode_mem(vars)).is_ok();
  if (!ok) *why = xb::pl("Nie zapisano paczki w katalogu ") + dir;
  return ok;
}

std::string answer_text(int code) {
  switch (code) {
    case fk::kPosted: return xb::pl("paczka dopisana");
    case fk::kUpdateUndone: return xb::pl("błąd zapisu, zbiory przywrócone");
    default: return xb::pl("paczka nie została dopisana");
  }
}

void post_package() {
  xb::routines::define("WEZ_MC", [](xb::Args) { return Value(fk::var_text("MEMMM")); });
  // With two months open the posting asks this one for the month.
  xb::routines::define("WEZ_NPACZ", [](xb::Args a) {
    if (!a.empty()) a[0] = Value(fk::var_text("MEMMM"));
    return Value(true);
  });
  xb::routines::define("WEZMMNRP", [](xb::Args a) {
    const std::string mc = fk::var_text("MEMMC");
    if (!a.empty()) a[0] = Value(xb::substr(mc, 3, 2) + fk::var_text("MEMMM"));
    if (a.size() > 1) a[1] = Value("PACZ0001");
    return Value(true);
  });
  xb::routines::define("ROB_ROBMC", [](xb::Args a) {
    return Value(build_robmc(xb::arg(a, 0).bool_or(false), xb::arg(a, 3).str_or()));
  });
  if (fk::var_text("MEMMC").empty()) {
    ui::alert(xb::pl("Najpierw wybierz zestaw danych."));
    return;
  }
  std::string why;
  if (!write_package(&why)) {
    ui::alert(why);
    return;
  }
  fk::SETCMCDOP(std::string());
  const int code = fk::FKPR_DOP(Value(), Value(), false, Value());
  ui::alert(xb::pl("Dopisanie paczki zakończone kodem ") + std::to_string(code) + ": " + answer_text(code) + ".");
}

}  // namespace

int main() {
  return app::run_on_terminal("fkpost", [] {
    con::active_console().bindings().bind(con::alt_letter('p'), xb::make_block([](xb::Args) {
      post_package();
      return Value();
    }));
    con::active_console().bindings().bind(con::alt_letter('r'), xb::make_block([](xb::Args) {
      xb::routines::call("FKA_SET");
      return Value();
    }));
    fk::run_tool();
  });
}
