// The current user and every rights question of the system.
//
// Current-user record (held for the whole run, 10 elements):
//   1 user number (NR_UZYTK, 2 characters)   6 user folder (KATALOG)
//   2 identifier, trimmed                    7 the number 6 (carried, unread)
//   3 name, trimmed                          8 record number in UZYTK.DBF
//   4 password checksum (HASLO)              9 print flags (WYDRUK)
//   5 rights string (UPR)                   10 active flag (AKTYWNY)
// Before any login it is {" 0", "", "", 0, 25 x "6", "", 5, 0, 26 x "1",
// true}: no rights anywhere.
//
// Rights: the level of a user in module n is the digit at position n of the
// rights string, 0 (most) to 5; 6, a position beyond the string, a module
// number that is not positive and any other character mean "no access"; a
// blank reads as 0.  The module of the rights checks (USER_SYSTEM) is held
// with the current user, 0 until set.
//
// Password checksum (H_CHKSUM): read by every program of the family, so it
// is computed exactly as they do: the password padded or cut to 11
// characters, the sum over positions i = 1..11 of i * (code - 23),
// multiplied by the user number + 1.  A user whose stored checksum is that
// of the empty text has no password and passes every password test.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "xbase/value.h"

namespace session {

// The user table: catalogue number and work area (stays open for the run
// once opened), and its orders.
inline constexpr int kUserTable = 3;
inline constexpr int kUsersActive = 1;  // NR_UZYTK, active users only
inline constexpr int kUsersById = 2;    // IDENT
inline constexpr int kUsersAll = 3;     // NR_UZYTK, every user

xb::Value initial_user_record();
// H_SETGET: the current-user record; an array argument replaces it.
xb::Value H_SETGET(const xb::Value& record = {});
// USER_SYSTEM: the module of the rights checks; a number sets it.
int USER_SYSTEM(std::optional<int> module = std::nullopt);

std::string USER_STR();    // element 1
std::string USER_IDENT();  // element 2
std::string USER_NAME();   // element 3
double user_checksum();    // element 4
uint32_t user_recno();     // element 8

// The level of the current user in `module` (0-6).
int user_level_in(int module);
int USER_LEVEL();
bool USER_RIGHT(const xb::Value& level);
bool USER_RMOD(const xb::Value& level, const xb::Value& module);
bool USER_WYDR();
bool USER_EMI();

// Identifier and name of user `number` among all users; "" when unknown.
std::string WEZ_UZYT(const xb::Value& number);
std::string WEZ_UZYTN(const xb::Value& number);

double H_CHKSUM(std::string_view password, std::string_view user_number);
// Whether `checksum` is the "no password" checksum of `user_number`.
bool no_password(double checksum, std::string_view user_number);
// CHKPASSWD: the current user has no password, or `password` matches.
bool CHKPASSWD(std::string_view password);

// OPENUSER: opens the user table (shared) unless it is open; on failure
// clears the screen and answers false.  The selected area is kept.
bool OPENUSER();

// The user-record image of the user table's current record.
xb::Value user_record_from_table();

void register_users();

}  // namespace session
