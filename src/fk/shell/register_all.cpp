/*
 * Registers every routine of the system by calling each layer's registration in a fixed order:
 * runtime builtins and evaluator first, then the NTX driver, table routines, frame, UI, session,
 * reports, registers and business layers, and the FK tool last.
 */
#include "fk/shell/register_all.h"

#include "business/register_business.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/table_routines.h"
#include "fk/shell/register_fk.h"
#include "frame/register_values.h"
#include "session/register_session.h"
#include "registers/register_registers.h"
#include "reports/register_reports.h"
#include "tables/register_tables.h"
#include "ui/register_ui.h"
#include "xbase/builtins.h"
#include "xbase/eval/eval_builtins.h"

namespace fk {

void register_everything() {
  xb::register_builtins();
  xb::eval::register_eval_builtins();
  ntx::install_ntx();
  dbf::register_table_routines();
  tables::register_tables_routines();
  frame::register_frame_values();
  ui::register_ui();
  session::register_session();
  rpt::register_reports();
  reg::register_registers();
  biz::register_business();
  register_fk();
}

}  // namespace fk
