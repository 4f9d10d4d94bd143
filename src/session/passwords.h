// Password policy, password history and the password change.
//
// Policy record (loaded from the parameter store: PASSWORDS for every user,
// ADM_PASSWRD for the identifier "ADMIN"; each element falls back to its
// default when the stored one is missing or of another type):
//   1 validity in days (0: never expires)       default 0
//   2 minimum length (0: no check)              default 0
//   3 digits required                           default false
//   4 upper-case letters required               default false
//   5 days within which a password may not be used again (0: no check)
//
// History UZPSSWD.DBF (catalogue 9): {user number, date set, checksum}, one
// record per password set; order 2 finds the most recent record of a user
// and checksum first.  Only checksums are ever stored.
#pragma once

#include <string>
#include <string_view>

#include "xbase/value.h"

namespace session {

inline constexpr int kPasswordHistory = 9;

struct PasswordPolicy {
  int validity_days = 0;
  int min_length = 0;
  bool digits = false;
  bool upper = false;
  int repeat_days = 0;
};

void INITPASSWDPARAMS(bool admin);
const PasswordPolicy& password_policy();
void set_password_policy(const PasswordPolicy& p);
xb::Value policy_to_value(const PasswordPolicy& p);

// CHECKPASSWD: the policy check of a new password of user `user` (the
// current user when empty); shows the first rule it breaks.
bool CHECKPASSWD(std::string_view password, std::string user = {});
// CHECKOUTDATE: whether the password of `user` is still valid; warns when
// it expires within 6 days.
bool CHECKOUTDATE(std::string_view password, std::string user = {});
// WRITEPASSWD: appends the history record {user, today, checksum}.
bool WRITEPASSWD(std::string_view password, std::string user = {});
// USTHASLO: the password change of the current user.
bool USTHASLO();
// H_SETPASSWD: stores the checksum of `password` for the current user
// without a history record; false when the record cannot be locked.
bool H_SETPASSWD(std::string_view password);
// ZEVAPARSPW: the policy dialog.
void ZEVAPARSPW();

void register_passwords();

}  // namespace session
