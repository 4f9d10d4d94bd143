/*
 * Registers the routines of every session area in the routine registry by calling each area's
 * registration function once. The areas cover modules, users, data sets, passwords, login, start
 * and end of work, handover, window placement, station parameters, error handling, the lock and
 * change registers, session marks and the launcher. The sequence is fixed, and each area's header
 * supplies its own function.
 */
#include "frame/session/register_session.h"

#include "frame/session/change_register.h"
#include "frame/session/data_set.h"
#include "frame/session/end_of_work.h"
#include "frame/session/frame_setup.h"
#include "frame/session/handover.h"
#include "frame/session/lock_register.h"
#include "frame/session/error_system.h"
#include "frame/session/logged_users.h"
#include "frame/session/login.h"
#include "frame/session/modules.h"
#include "frame/session/launcher.h"
#include "frame/session/launcher_menu.h"
#include "frame/session/passwords.h"
#include "frame/session/session_marks.h"
#include "frame/session/set_choice.h"
#include "frame/session/starter.h"
#include "frame/session/station_params.h"
#include "frame/session/users.h"
#include "frame/session/where_am_i.h"
#include "frame/session/window_placement.h"
#include "xbase/routines.h"

namespace frame::session {

// Modules and users are registered first; the launcher and its menu come last.
void register_session() {
  register_modules();
  register_users();
  register_data_set();
  register_set_choice();
  register_passwords();
  register_login();
  register_logged_users();
  register_starter();
  register_frame_setup();
  register_end_of_work();
  register_where_am_i();
  register_handover();
  register_window_placement();
  register_station_params();
  register_error_system();
  register_lock_register();
  register_change_register();
  register_session_marks();
  register_launcher();
  register_launcher_menu();
}

}  // namespace frame::session
