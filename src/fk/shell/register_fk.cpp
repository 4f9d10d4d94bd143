/*
 * Registers the FK tool by calling each of its modules' registrations in turn: the shell and menu
 * tree first, then the accounts, maintenance, settings, data, posting and checks modules, then the
 * placeholders and named routines.
 */
#include "fk/shell/register_fk.h"

#include "fk/accounts/account_kinds.h"
#include "fk/accounts/account_structure.h"
#include "fk/accounts/account_lookups.h"
#include "fk/accounts/accounts.h"
#include "fk/accounts/analytic_segments.h"
#include "fk/accounts/chart_check.h"
#include "fk/accounts/value_edit.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/accounts/group_dialogs.h"
#include "fk/data/balances.h"
#include "fk/checks/checks.h"
#include "fk/posting/document_checks.h"
#include "fk/posting/package_posting.h"
#include "fk/shell/info_keys.h"
#include "fk/maintenance/maintenance.h"
#include "fk/shell/menu_tree.h"
#include "fk/data/months.h"
#include "fk/shell/named_routines.h"
#include "fk/settings/parameters.h"
#include "fk/settings/parameter_screens.h"
#include "fk/settings/period_guard.h"
#include "fk/shell/placeholders.h"
#include "fk/posting/posting.h"
#include "fk/maintenance/renumber.h"
#include "fk/shell/shell.h"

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
  register_posting();
  register_checks();
  register_document_checks();
  register_package_posting();
  // Placeholders come after the real FK routines. STARTER, KONIECPRACY, PATH_EXIST and the
  // unavailable operations are defined only under names that are not registered yet, so any
  // routine already present under those names is kept.
  register_placeholders();
  // Named routines go last; their registration runs its body through register_once, so a repeated
  // call does not define them again.
  register_named_routines();
}

}  // namespace fk
