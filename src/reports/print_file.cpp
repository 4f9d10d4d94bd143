/*
 * Handles the choice of the print file and writing to it. VALIDDEVICE checks a typed name while it
 * is edited. PRNSETOUTFILE asks for the name and makes it both the print target and configuration
 * entry 1. OPENPRNFILE opens the configured target as a handle, and WRITETO writes through that
 * handle. On each failure a dialog offers to repeat, to switch to another target through
 * PRNSETCONFIG, or to give up.
 */
#include "reports/print_file.h"

#include "frame/error_texts.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/paths.h"
#include "reports/output_file.h"
#include "reports/printer.h"
#include "reports/printer_records.h"
#include "reports/router.h"
#include "ui/alert.h"
#include "ui/get_ext.h"
#include "xbase/args.h"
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
  // Example: "WYDRUK" becomes "WYDRUK.PRN" and "A.TEXT" becomes "A.TEXT.PRN", while "A.TXT" and
  // "A." stay as they are.
  if (dot == std::string::npos || name.size() - dot - 1 > 3) name += ".PRN";
  return name;
}

}  // namespace

bool VALIDDEVICE(con::GetField& g) {
  Value before = g.var_get();
  // While the field is being edited, the typed buffer is checked, not the variable behind it.
  std::string name(xb::alltrim(g.has_focus() ? g.value().str_or() : before.str_or()));
  if (name.empty()) {
    ui::alert(xb::pl("Zbiór wyjściowy musi zostać podany !"));
    return false;
  }
  name = with_prn_extension(name);
  std::string error;
  if (!OutputFile::can_write(plat::resolve(name), &error)) {
    ui::alert(xb::pl("Brak dostępu do zbioru: ") + name + ";" + error);
    // The variable gets back the value it had before, so a rejected name is not kept.
    g.var_put(before);
    return false;
  }
  // The accepted name, with its extension, is stored padded to 12 characters.
  g.var_put(Value(xb::padr(name, 12)));
  return true;
}

bool ask_page_range(const std::string& file, Value* from, Value* to) {
  auto field = [](Value& v, const char* name, const char* prompt) {
    ui::AlertGetSpec s;
    s.binding = con::ref_binding(v);
    s.name = name;
    s.picture = "9999";
    s.prompt = prompt;
    return Value(xb::ObjectPtr(ui::ALERTGET(s)));
  };
  std::vector<Value> args = {Value(xb::pl("Wydruk stron zbioru: ") + file),
                             Value::array({field(*from, "NOD", "od strony "), field(*to, "NDO", "do strony ")})};
  // Answers true only when the dialog is left with its first button; the two fields write straight
  // into from and to.
  return ui::MYALERT(xb::Args(args.data(), args.size())).num_or(0) == 1;
}

int OPENPRNFILE(const std::string& prefix) {
  for (;;) {
    // The name is read again on each pass, since "Inny" can change the configuration through
    // PRNSETCONFIG.
    const std::string name(xb::alltrim(PRNCONFGET(1).str_or()));
    const std::string path = plat::resolve(name);
    // A failure: "Powtórzyć" tries again, "Inny" asks for another target;
    // true when the loop goes on.
    auto again_after = [&](const plat::Status& st) {
      const std::string error = frame::system_error_text(st.err());
      const int k = ui::alert(prefix + xb::pl("Brak dostępu do: ") + name + ";" + error,
                              {xb::pl("Powtórzyć"), "Inny", xb::pl("Zaniechać")});
      return k == 1 || (k == 2 && xb::routines::call_if_defined("PRNSETCONFIG").bool_or(false));
    };
    // Only an existing file that ISPRNDEVICE does not count as a device brings the erase-or-append
    // question.
    if (ISPRNDEVICE(name) == 0 && plat::file_exists(name)) {
      switch (ui::alert(prefix + xb::pl("Zbiór ") + name + " istnieje.",
                        {xb::pl("Skasować"), xb::pl("Dopisać"), "Inny", xb::pl("Zaniechać")})) {
        case 1:
          // Not erased, the old contents would stay before the new print.
          if (const plat::Status erased = plat::erase_file(name); !erased) {
            if (again_after(erased)) continue;
            return -1;
          }
          break;
        case 2:
          break;
        // "Inny" chooses a new target and starts the loop over with it, whatever PRNSETCONFIG
        // answers.
        case 3:
          xb::routines::call_if_defined("PRNSETCONFIG");
          continue;
        // Any other answer, including leaving the dialog, gives up with -1.
        default:
          return -1;
      }
    }
    int handle = -1;
    const plat::Status st = plat::handles().open(path, plat::OpenMode::kCreate, &handle, true);
    // Callers get a handle on success and -1 on every failure path.
    if (st) return handle;
    if (again_after(st)) continue;
    return -1;
  }
}

bool WRITETO(int* fd, std::string_view text, const std::string& prefix) {
  // An empty text writes nothing and counts as written.
  if (text.empty()) return true;
  for (;;) {
    // A failed write on the appending handle adds nothing, so "Powtórzyć"
    // writes the whole text again.
    if (plat::handles().write(*fd, text)) return true;
    const int k = ui::alert(prefix + xb::pl("Błąd zapisu do: ") + PRNCONFGET(1).str_or(),
                            {xb::pl("Powtórzyć"), "Inny", xb::pl("Zaniechać")});
    if (k == 1) continue;
    if (k != 2) return false;
    // "Inny": the rest goes to the target chosen now.
    // The failed write was told above; what reached the file stays as it is.
    if (*fd >= 0) (void)plat::handles().close(*fd);
    *fd = -1;
    // When no new target is chosen, the write fails with the handle already closed and *fd set to
    // -1.
    if (!xb::routines::call_if_defined("PRNSETCONFIG").bool_or(false)) return false;
    *fd = OPENPRNFILE(prefix);
    if (*fd < 0) return false;
  }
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
  // A blank name gives no target; otherwise the extension is applied again, which leaves a name
  // already finished by VALIDDEVICE unchanged.
  if (chosen.empty()) return false;
  chosen = with_prn_extension(chosen);
  if (!set_print_target(chosen)) return false;
  // The window and the configuration change only after set_print_target has accepted the name.
  WINCHNG2FILE();
  PRNCONFSET(1, Value(chosen));
  return true;
}

void register_print_file() {
  namespace r = xb::routines;
  r::define("PRNSETOUTFILE", [](xb::Args) { return Value(PRNSETOUTFILE()); });
  r::define("OPENPRNFILE", [](xb::Args a) { return Value(OPENPRNFILE(xb::arg(a, 0).str_or())); });
  r::define("WRITETO", [](xb::Args a) {
    int fd = xb::int_arg(a, 0);
    bool ok = WRITETO(&fd, xb::arg(a, 1).str_or(), xb::arg(a, 2).str_or());
    if (!a.empty()) a[0] = Value(fd);  // "Inny" moves the output to a new handle
    return Value(ok);
  });
  r::define("VALIDDEVICE", [](xb::Args a) {
    const Value& f = xb::arg(a, 0);
    auto g = f.is_object() ? std::dynamic_pointer_cast<con::GetField>(f.object()) : nullptr;
    return Value(g ? VALIDDEVICE(*g) : false);
  });
}

}  // namespace rpt
