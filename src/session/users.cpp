/*
 * Keeps the logged-in user's record and the rights module in function-local statics and answers
 * the rights, identity and password questions from them. The record is a 10-element array read by
 * position; the accessors answer empty values when it is not an array or is too short. Lookups of
 * other users go through the user table, opened with keep so it stays open, while AreaKeeper
 * restores the caller's selected area. register_users exposes the functions as xbase routines,
 * with USER_USER as a second name for USER_STR.
 */
#include "session/users.h"

#include <cmath>
#include <cstdlib>

#include "console/console.h"
#include "session/table_scope.h"
#include "tables/areas.h"
#include "tables/table_open.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace session {
namespace {

using xb::Value;

constexpr size_t kPasswordWidth = 11;
constexpr int kNoAccess = 6;

Value& current_user() {
  // Created on first use from initial_user_record, so rights questions asked before any login get
  // no access.
  static Value record = initial_user_record();
  return record;
}

int& rights_module() {
  static int module = 0;
  return module;
}

// `i` is 1-based as in the record layout; a position past the end gives empty text.
std::string element_text(size_t i) {
  const Value& r = current_user();
  if (!r.is_array() || r.items().size() < i) return {};
  return r.items()[i - 1].str_or();
}

double element_num(size_t i) {
  const Value& r = current_user();
  if (!r.is_array() || r.items().size() < i) return 0;
  return r.items()[i - 1].num_or(0);
}

// A module or level argument as a whole number; empty for anything else.
std::optional<int> whole(const Value& v) {
  if (!v.is_num() || !std::isfinite(v.num())) return std::nullopt;
  // Truncates toward zero: 2.9 gives 2 and -1.5 gives -1.
  return int(std::trunc(v.num()));
}

std::string user_number_text(const Value& number) {
  // Numbers and texts both become a 2-wide key padded on the left, so 7 and "7 " both give " 7".
  if (number.is_num()) return xb::padl(std::to_string(int(number.num())), 2);
  return xb::padl(xb::alltrim(number.str_or()), 2);
}

// The record of user `number` among all users, looked up in the user table
// (opened when needed and left open).
bool find_user(const Value& number) {
  AreaKeeper keep;
  // Mode HE with keep leaves the table open for later calls; AreaKeeper, declared first, restores
  // the area afterwards.
  TableScope users(kUserTable, "HE", true);
  return users.ok() && seek(users.area(), kUsersAll, user_number_text(number));
}

}  // namespace

Value initial_user_record() {
  return Value::array({Value(" 0"), Value(""), Value(""), Value(0), Value(std::string(25, '6')), Value(""),
                       Value(5), Value(0), Value(std::string(26, '1')), Value(true)});
}

Value H_SETGET(const Value& record) {
  // Deep copies on both sides, so neither the caller's array nor the returned one shares storage
  // with the held record.
  if (record.is_array()) current_user() = record.deep_copy();
  return current_user().deep_copy();
}

int USER_SYSTEM(std::optional<int> module) {
  if (module) rights_module() = *module;
  return rights_module();
}

std::string USER_STR() { return element_text(1); }
std::string USER_IDENT() { return element_text(2); }
std::string USER_NAME() { return element_text(3); }
double user_checksum() { return element_num(4); }
uint32_t user_recno() { return uint32_t(std::max(0.0, element_num(8))); }

int user_level_in(int module) {
  // Trailing blanks of the stored field are not positions of the string.
  std::string rights(xb::rtrim(element_text(5)));
  // Example: with rights "0 36", module 2 reads the blank as 0, module 3 gives 3, module 4 gives
  // 6, and module 5 lies beyond the string, so no access.
  if (module <= 0 || size_t(module) > rights.size()) return kNoAccess;
  char c = rights[size_t(module - 1)];
  if (c == ' ') return 0;
  if (c < '0' || c > '9') return kNoAccess;
  // Digits 7 to 9 are capped at 6, which means no access.
  return std::min(c - '0', kNoAccess);
}

int USER_LEVEL() { return user_level_in(rights_module()); }

bool USER_RMOD(const Value& level, const Value& module) {
  std::optional<int> m = whole(module);
  int have = m ? user_level_in(*m) : kNoAccess;
  // A required level that is not a number asks for the most rights.
  int need = whole(level).value_or(0);
  // Lower levels mean more rights: level 2 passes a need of 3 or 2 but not 1, and no access never
  // passes.
  return have < kNoAccess && have <= need;
}

bool USER_RIGHT(const Value& level) { return USER_RMOD(level, Value(rights_module())); }

bool USER_WYDR() {
  std::string flags = element_text(9);
  int n = rights_module();
  // The print flag at position n of the WYDRUK text for the current module; '1' means allowed, and
  // module 0 never passes.
  return n > 0 && size_t(n) <= flags.size() && flags[size_t(n - 1)] == '1';
}

bool USER_EMI() {
  std::string flags = element_text(9);
  // The same flag text, read 13 positions further on.
  int n = rights_module() + 13;
  return rights_module() > 0 && size_t(n) <= flags.size() && flags[size_t(n - 1)] == '1';
}

std::string WEZ_UZYT(const Value& number) {
  // find_user leaves the user table positioned on the matching record, which is then read
  // directly.
  if (!find_user(number)) return {};
  return field_trim(*tables::work_areas().area(kUserTable), "IDENT");
}

std::string WEZ_UZYTN(const Value& number) {
  if (!find_user(number)) return {};
  return field_trim(*tables::work_areas().area(kUserTable), "NAZWISKO");
}

double H_CHKSUM(std::string_view password, std::string_view user_number) {
  std::string p = xb::padr(password, long(kPasswordWidth));
  long long sum = 0;
  // Example: an empty password pads to 11 blanks, each 32 - 23 = 9, giving 9 x 66 = 594; for user
  // " 1" the result is 594 x 2 = 1188.
  for (size_t i = 0; i < kPasswordWidth; ++i) sum += (long long)(i + 1) * ((unsigned char)p[i] - 23);
  std::string digits(xb::alltrim(user_number));
  // atoll reads leading digits only; a number with none counts as 0, so the factor becomes 1.
  long long number = std::atoll(digits.c_str());
  scrub(p);
  return double(sum * (number + 1));
}

bool no_password(double checksum, std::string_view user_number) {
  return checksum == H_CHKSUM("", user_number);
}

bool CHKPASSWD(std::string_view password) {
  double stored = user_checksum();
  // The no-password test comes first, so any entered text passes for a user without a password.
  return no_password(stored, USER_STR()) || H_CHKSUM(password, USER_STR()) == stored;
}

bool OPENUSER() {
  // Already open: nothing is selected or changed.
  if (table_open(kUserTable)) return true;
  AreaKeeper keep;
  TableScope users(kUserTable, "H", true);
  if (users.ok()) return true;
  if (con::has_active_console()) {
    con::Console& c = con::active_console();
    // On failure the screen is cleared and the cursor left at the top left.
    c.clear_window();
    c.set_pos(0, 0);
  }
  return false;
}

Value user_record_from_table() {
  dbf::WorkArea& a = *tables::work_areas().area(kUserTable);
  // Built in the order of the record layout: identifier and name trimmed, number and rights kept
  // as stored, element 7 set to 6.
  return Value::array({Value(field_text(a, "NR_UZYTK")), Value(field_trim(a, "IDENT")),
                       Value(field_trim(a, "NAZWISKO")), Value(field_num(a, "HASLO")),
                       Value(field_text(a, "UPR")), Value(field_text(a, "KATALOG")), Value(6),
                       Value((long long)a.recno()), Value(field_text(a, "WYDRUK")),
                       Value(field_bool(a, "AKTYWNY"))});
}

void register_users() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  r::define("H_SETGET", [](Args a) { return H_SETGET(arg(a, 0)); });
  r::define("USER_SYSTEM", [](Args a) { return Value(USER_SYSTEM(whole(arg(a, 0)))); });
  r::define("USER_STR", [](Args) { return Value(USER_STR()); });
  r::define("USER_USER", [](Args) { return Value(USER_STR()); });
  r::define("USER_IDENT", [](Args) { return Value(USER_IDENT()); });
  r::define("USER_NAME", [](Args) { return Value(USER_NAME()); });
  r::define("USER_LEVEL", [](Args) { return Value(USER_LEVEL()); });
  r::define("USER_RIGHT", [](Args a) { return Value(USER_RIGHT(arg(a, 0))); });
  r::define("USER_RMOD", [](Args a) { return Value(USER_RMOD(arg(a, 0), arg(a, 1))); });
  r::define("USER_WYDR", [](Args) { return Value(USER_WYDR()); });
  r::define("USER_EMI", [](Args) { return Value(USER_EMI()); });
  r::define("WEZ_UZYT", [](Args a) { return Value(WEZ_UZYT(arg(a, 0))); });
  r::define("WEZ_UZYTN", [](Args a) { return Value(WEZ_UZYTN(arg(a, 0))); });
  r::define("H_CHKSUM", [](Args a) { return Value(H_CHKSUM(arg(a, 0).str_or(), arg(a, 1).str_or())); });
  r::define("CHKPASSWD", [](Args a) { return Value(CHKPASSWD(arg(a, 0).str_or())); });
  r::define("OPENUSER", [](Args) { return Value(OPENUSER()); });
}

}  // namespace session
