/*
 * Registers the toolkit's routines by calling each module's own register function in turn, from
 * colors and screen through dialogs, reads, menus, browsers and pickers to help, macros and
 * customer hints.
 */
#include "ui/register_ui.h"

#include "ui/alert.h"
#include "ui/browse.h"
#include "ui/color_dialog.h"
#include "ui/colors.h"
#include "ui/customer_hints.h"
#include "ui/dropdown.h"
#include "ui/dialog_window.h"
#include "ui/file_dialogs.h"
#include "ui/get_ext.h"
#include "ui/help.h"
#include "ui/macros.h"
#include "ui/hooks.h"
#include "ui/menu.h"
#include "ui/picker.h"
#include "ui/progress.h"
#include "ui/read_modal.h"
#include "ui/search_form.h"
#include "ui/screen.h"
#include "ui/status_line.h"
#include "ui/viewer.h"

namespace ui {

// Every call runs on each invocation; whether repeating one is harmless depends only on that
// module's register function.
void register_ui() {
  register_colors();
  register_screen();
  register_status_line();
  register_progress();
  register_dialog_window();
  register_alert();
  register_get_ext();
  register_read_modal();
  register_menu();
  register_color_dialog();
  register_hooks();
  register_browse();
  register_dropdown();
  register_file_dialogs();
  register_picker();
  register_viewer();
  register_search_form();
  register_help();
  register_macros();
  register_customer_hints();
}

}  // namespace ui
