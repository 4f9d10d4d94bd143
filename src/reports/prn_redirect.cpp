/*
 * Asks for the name of a file to send printing to and passes it to set_print_target. The plain
 * printer's to-printer flag is cleared while the framed prompt is open and put back afterwards,
 * and the screen under the box is saved and restored.
 */
#include "reports/prn_redirect.h"

#include "console/console.h"
#include "console/screen_keeper.h"
#include "reports/plain_output.h"
#include "reports/printer.h"
#include "ui/colors.h"
#include "ui/get_ext.h"
#include "ui/read_modal.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace rpt {

using xb::Value;

bool PRNREDIRECT() {
  if (!con::has_active_console()) return false;
  con::Console& c = con::active_console();
  PlainPrinter& device = PlainPrinter::instance();
  const bool to_printer = device.to_printer();
  device.set_to_printer(false);
  con::ScreenKeeper under(c, 5, 40, 7, 71);
  const std::string colour = c.set_color(ui::color_var("C_R1"));
  c.box(5, 40, 7, 71, con::kFrameDouble);
  c.set_color(ui::color_var("C_S"));
  c.clear(6, 41, 6, 70);
  c.say(6, 42, xb::pl("Podaj nazwę zbioru:"));

  // The field starts as "NUL" padded to eight characters, the width of its picture.
  Value name(xb::padr("NUL", 8));
  ui::BGetPtr field = ui::GETNEW(6, 62, con::ref_binding(name), "newPrn", "@! NNNNNNNN");
  ui::GETCARGOPREPARE(*field, Value("_ERRPRFILE"), Value(), Value(), Value(), Value());
  field->set_post_block(xb::make_block([](xb::Args a) {
    auto g = a.empty() || !a[0].is_object() ? nullptr : std::dynamic_pointer_cast<con::GetField>(a[0].object());
    // Only a non-blank entry passes, so an empty name keeps the field open.
    return Value(g && !xb::blank_text(g->value().str_or()));
  }));
  ui::ReadOptions options;
  options.validate = true;
  ui::READMODAL({field}, options);
  // Esc is read straight after the read, before any other call can change the last key.
  const bool escaped = c.last_key() == con::K_ESC;

  c.set_color(colour);
  under.restore();
  under.release();
  device.set_to_printer(to_printer);
  std::string chosen(xb::alltrim(name.str_or()));
  // Esc or a name that trims to nothing leaves the target unchanged and returns false.
  if (escaped || chosen.empty()) return false;
  return set_print_target(chosen);
}

void register_prn_redirect() {
  xb::routines::define("PRNREDIRECT", [](xb::Args) { return Value(PRNREDIRECT()); });
}

}  // namespace rpt
