/*
 * Puts the session services into the routine registry by calling each session component's
 * registration function once, in the fixed order of register_session. Which session routines the
 * frame can reach by name depends on the calls listed there.
 */
#include "session/register_session.h"

#include "session/change_register.h"
#include "session/data_set.h"
#include "session/end_of_work.h"
#include "session/frame_setup.h"
#include "session/handover.h"
#include "session/lock_register.h"
#include "session/error_system.h"
#include "session/logged_users.h"
#include "session/login.h"
#include "session/modules.h"
#include "session/launcher.h"
#include "session/launcher_menu.h"
#include "session/passwords.h"
#include "session/session_marks.h"
#include "session/set_choice.h"
#include "session/starter.h"
#include "session/station_params.h"
#include "session/users.h"
#include "session/where_am_i.h"
#include "session/window_placement.h"
#include "xbase/routines.h"

namespace session {

// Every registration runs on each call. A component added to the session layer is reachable by
// name only after its register function is called here.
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

}  // namespace session
