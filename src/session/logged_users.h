// AKTUZ: the users logged in anywhere, found by trying each user record's
// lock without waiting (a logged-in run holds the lock on its own record).
#pragma once

#include "xbase/value.h"

namespace session {

// {number, identifier, name} of every logged-in user, the current user
// first; unless `silent`, the list is shown titled "Lista zalogowanych
// użytkowników - " + the count.  Never waits for a lock; the user table's
// position, the selected area and the key bindings are restored.
xb::Value AKTUZ(bool silent);

void register_logged_users();

}  // namespace session
