/*
 * Registers the routines of every report module with one call. The order is fixed: printer and
 * plain output first, then the router, printer records, setup, file and page targets, redirection,
 * outline, the record loop and WYDRUK, then preview, chunked lines, exports, option screens and
 * forms.
 */
#include "reports/register_reports.h"

#include "reports/call_print.h"
#include "reports/chunked_lines.h"
#include "reports/devices/register_devices.h"
#include "reports/export_run.h"
#include "reports/nprint.h"
#include "reports/outline.h"
#include "reports/plain_output.h"
#include "reports/preview.h"
#include "reports/print_file.h"
#include "reports/print_pages.h"
#include "reports/print_target.h"
#include "reports/printer.h"
#include "reports/printer_records.h"
#include "reports/printer_setup.h"
#include "reports/router.h"
#include "reports/sprintsum.h"
#include "reports/prn_redirect.h"
#include "reports/forms.h"
#include "reports/options_screen.h"
#include "reports/record_loop.h"
#include "reports/report_options.h"
#include "reports/wydruk.h"

namespace rpt {

// Each call defines its module's names. A name defined again replaces the earlier body, so the
// order matters wherever two modules use the same name.
void register_reports() {
  register_printer();
  register_plain_output();
  register_router();
  register_printer_records();
  register_printer_setup();
  register_print_file();
  register_print_pages();
  register_print_target();
  register_prn_redirect();
  register_outline();
  register_record_loop();
  register_wydruk();
  register_preview();
  register_chunked_lines();
  register_nprint();
  register_call_print();
  register_sprintsum();
  register_devices();
  register_export();
  register_report_options();
  register_options_screen();
  register_forms();
}

}  // namespace rpt
