// A register with its menu bar on the real terminal, for the tmux walk: the
// table KODY.DBF (30 records, indexed on KOD and on NAZWA) made in the
// folder given as the argument, the register "KO" over it with the station
// option "Ewidencje wielowątkowe" on, and two registers in the action
// dictionary (F5 "Kody", F6 "Nazwy") that open in windows of their own from
// the "F-Spec" menu.  Esc in the first register ends the program.
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/terminal_backend.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/table.h"
#include "dbf/table_routines.h"
#include "dbf/work_areas.h"
#include "platform/registry.h"
#include "registers/dictionaries.h"
#include "registers/menu_bar.h"
#include "registers/register_registers.h"
#include "ui/colors.h"
#include "ui/register_ui.h"
#include "xbase/args.h"
#include "xbase/builtins.h"
#include "xbase/cp852.h"
#include "xbase/eval/eval_builtins.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"

namespace {

using xb::Value;

std::string text(dbf::WorkArea& a, const char* name) {
  Value v;
  return a.get(name, v).is_ok() ? v.str_or() : std::string();
}

bool make_table(dbf::WorkAreas& areas, const std::string& folder) {
  const std::vector<dbf::FieldDef> fields = {{"KOD", 'C', 5, 0}, {"NAZWA", 'C', 12, 0}};
  if (!dbf::Table::create(folder + "/KODY.DBF", fields).is_ok()) return false;
  if (!areas.use(1, folder + "/KODY.DBF", "KODY", dbf::OpenMode{true, false}).is_ok()) return false;
  dbf::WorkArea& a = *areas.area(1);
  for (int i = 1; i <= 30; ++i) {
    std::string kod = std::to_string(i);
    kod.insert(0, 5 - kod.size(), '0');
    if (!a.append_blank().is_ok() || !a.put("KOD", Value(kod)).is_ok() ||
        !a.put("NAZWA", Value("Nazwa " + std::to_string(i))).is_ok())
      return false;
  }
  if (!a.commit().is_ok() || !a.unlock(0).is_ok()) return false;
  for (const char* key : {"KOD", "NAZWA"}) {
    dbf::IndexSpec spec;
    spec.file = folder + "/KODY" + key + ".NTX";
    spec.key = key;
    if (!a.create_order(spec).is_ok()) return false;
  }
  return a.set_order(1).is_ok() && a.go_top().is_ok();
}

reg::RegisterSpec spec() {
  reg::RegisterSpec s;
  s.top = 3;
  s.left = 1;
  s.bottom = 17;
  s.right = 40;
  s.area = 1;
  s.name = "KO";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "menu_demo: folder?\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::string error;
  auto backend = con::TerminalBackend::open(&error);
  if (!backend) {
    std::fprintf(stderr, "menu_demo: %s\n", error.c_str());
    return 1;
  }
  con::Console c(std::move(backend));
  con::set_active_console(&c);
  xb::register_builtins();
  xb::eval::register_eval_builtins();
  dbf::register_table_routines();
  ntx::install_ntx();
  dbf::WorkAreas areas;
  areas.install();
  ui::register_ui();
  ui::color_slots() = ui::default_color_slots();
  ui::build_color_variables();
  reg::register_registers();
  plat::registry::set_folder(folder + "/reg");
  if (!make_table(areas, folder)) {
    std::fprintf(stderr, "menu_demo: no table in %s\n", folder.c_str());
    return 1;
  }
  xb::memvar::make_public("FLAGMTEWID") = Value(true);
  namespace r = xb::routines;
  r::define("USER_RIGHT", [](xb::Args) { return Value(true); });
  r::define("DS_KO", [&areas](xb::Args a) {
    con::active_console().write_at(int(xb::arg(a, 0).num_or(0)), 2,
                                   text(*areas.area(1), "KOD") + " " + text(*areas.area(1), "NAZWA"));
    return Value();
  });
  r::define("GT_KO", [](xb::Args) {
    (void)con::active_console().read_key();  // the entry is not the point here: any key ends it
    return Value();
  });
  reg::dict_add(reg::Dict::Actions, Value(-4), Value(xb::make_block([](xb::Args) {
                  reg::MTEWIDENGR(spec(), true);
                  return Value();
                })),
                Value("Kody"), Value(), Value(), Value());
  reg::dict_add(reg::Dict::Actions, Value(-5), Value(xb::make_block([&areas](xb::Args) {
                  (void)areas.area(1)->set_order(2);  // the register shows what the order gives
                  (void)areas.area(1)->go_top();
                  reg::MTEWIDENGR(spec(), true);
                  return Value();
                })),
                Value("Nazwy"), Value(), Value(), Value());
  c.set_title(xb::pl("Rejestr z paskiem menu"));
  c.write_at(c.max_row(), 0, xb::pl("Esc - koniec"));
  reg::MTEWIDENGR(spec(), true);
  return 0;
}
