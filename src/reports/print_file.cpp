#include "reports/print_file.h"

#include "platform/paths.h"
#include "reports/output_file.h"
#include "reports/printer.h"
#include "ui/alert.h"
#include "ui/get_ext.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace rpt {
namespace {

using xb::Value;

// A name without a point, or with more than 3 characters after its last
// point, gets ".PRN".
std::string with_prn_extension(std::string name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.size() - dot - 1 > 3) name += ".PRN";
  return name;
}

}  // namespace

bool VALIDDEVICE(con::GetField& g) {
  Value before = g.var_get();
  std::string name(xb::alltrim(g.has_focus() ? g.value().str_or() : before.str_or()));
  if (name.empty()) {
    ui::alert(xb::pl("Zbiór wyjściowy musi zostać podany !"));
    return false;
  }
  name = with_prn_extension(name);
  std::string error;
  if (!OutputFile::can_write(plat::resolve(name), &error)) {
    ui::alert(xb::pl("Brak dostępu do zbioru: ") + name + ";" + error);
    g.var_put(before);
    return false;
  }
  g.var_put(Value(xb::padr(name, 12)));
  return true;
}

bool PRNSETOUTFILE() {
  Value name("WYDRUK  ");
  ui::AlertGetSpec s;
  s.binding = con::ref_binding(name);
  s.name = "CPLIK";
  s.picture = "@! NNNNNNNN";
  s.help = "_PRNFILE";
  s.valid = xb::make_block([](xb::Args a) {
    auto g = a.empty() || !a[0].is_object() ? nullptr : std::dynamic_pointer_cast<con::GetField>(a[0].object());
    return Value(g ? VALIDDEVICE(*g) : false);
  });
  ui::BGetPtr field = ui::ALERTGET(s);
  std::vector<Value> args = {Value(xb::pl("Podaj nazwę zbioru do którego;chcesz skierować wydruk:")),
                             Value::array({Value(xb::ObjectPtr(field))})};
  if (ui::MYALERT(xb::Args(args.data(), args.size())).num_or(0) != 1) return false;
  std::string chosen(xb::alltrim(name.str_or()));
  if (chosen.empty()) return false;
  chosen = with_prn_extension(chosen);
  if (!set_print_target(chosen)) return false;
  PRNCONFSET(1, Value(chosen));
  return true;
}

void register_print_file() {
  namespace r = xb::routines;
  r::define("PRNSETOUTFILE", [](xb::Args) { return Value(PRNSETOUTFILE()); });
  r::define("VALIDDEVICE", [](xb::Args a) {
    const Value& f = xb::arg(a, 0);
    auto g = f.is_object() ? std::dynamic_pointer_cast<con::GetField>(f.object()) : nullptr;
    return Value(g ? VALIDDEVICE(*g) : false);
  });
}

}  // namespace rpt
