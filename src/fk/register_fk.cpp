/*
 * Registers the FK packages' routines by calling each package's register function once, in the
 * order written. One call to register_fk installs every package listed here.
 */
#include "fk/register_fk.h"

#include "fk/account_kinds.h"
#include "fk/account_structure.h"
#include "fk/account_lookups.h"
#include "fk/accounts.h"
#include "fk/analytic_segments.h"
#include "fk/chart_check.h"
#include "fk/value_edit.h"
#include "fk/fk_open.h"
#include "fk/fk_tables.h"
#include "fk/group_dialogs.h"
#include "fk/balances.h"
#include "fk/checks.h"
#include "fk/document_checks.h"
#include "fk/package_posting.h"
#include "fk/info_keys.h"
#include "fk/maintenance.h"
#include "fk/menu_tree.h"
#include "fk/months.h"
#include "fk/named_routines.h"
#include "fk/parameters.h"
#include "fk/parameter_screens.h"
#include "fk/period_guard.h"
#include "fk/placeholders.h"
#include "fk/posting.h"
#include "fk/renumber.h"
#include "fk/shell.h"

namespace fk {

void register_fk() {
  register_shell();
  register_menu_tree();
  register_info_keys();
  register_accounts();
  register_chart_check();
  register_analytic_segments();
  register_account_lookups();
  register_value_edit();
  register_account_structure();
  register_group_dialogs();
  register_renumber();
  register_maintenance();
  register_months();
  register_parameters();
  register_parameter_screens();
  register_period_guard();
  register_fk_tables();
  register_fk_open();
  register_balances();
  register_account_kinds();
  // Defines POB_OSTP, WEZ_LP, PROBAOK, STARTFK, ENDFK and KSOKONTO, which read their arguments
  // loosely and use defaults for missing ones.
  register_posting();
  register_checks();
  register_document_checks();
  register_package_posting();
  register_placeholders();
  register_named_routines();
}

}  // namespace fk
