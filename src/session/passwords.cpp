/*
 * Enforces the password policy and changes passwords. INITPASSWDPARAMS reads the policy (validity,
 * minimum length, digits, upper case, repeat period) from the PASSWORDS or ADM_PASSWRD parameter
 * into one shared PasswordPolicy. CHECKPASSWD and CHECKOUTDATE read that policy. The history table
 * holds, per user, the date and checksum of each password set: WRITEPASSWD adds to it, and
 * last_set looks up a date. USTHASLO chains the steps: it verifies the old password, asks for the
 * new one twice and checks it, locks the user's record, then writes the history and the checksum
 * through store_checksum.
 */
#include "session/passwords.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "console/widgets/get_field.h"
#include "frame/error_texts.h"
#include "session/dialogs.h"
#include "session/messages.h"
#include "session/table_scope.h"
#include "session/users.h"
#include "dbf/table_routines.h"
#include "tables/areas.h"
#include "tables/timed_locks.h"
#include "ui/alert.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace session {
namespace {

using xb::Value;

// Order number of the history index used by last_set, keyed on the user number followed by the
// checksum text.
constexpr int kHistoryByChecksum = 2;

PasswordPolicy& policy() {
  static PasswordPolicy p;
  return p;
}

using xb::routines::call_if_defined;

// An empty user means the current one; any other is trimmed and padded on the left to two
// characters, so "7" becomes " 7".
std::string user_or_current(std::string user) { return user.empty() ? USER_STR() : xb::padl(xb::alltrim(user), 2); }

std::string checksum_text(double checksum) {
  char buf[32];
  // Nine characters, right-aligned, no decimals; for example, 1234 gives five spaces followed by
  // 1234.
  std::snprintf(buf, sizeof buf, "%9.0f", checksum);
  return buf;
}

// The date of the most recent history record of `user` and `checksum`;
// empty when there is none.  The history table must be open.
xb::Date last_set(dbf::WorkArea& history, const std::string& user, double checksum) {
  // A failed seek gives an empty date, which every caller takes as never set.
  if (!seek(history, kHistoryByChecksum, user + checksum_text(checksum))) return {};
  return field_date(history, "DATA");
}

bool has_digit(std::string_view s) {
  for (unsigned char c : s)
    if (std::isdigit(c)) return true;
  return false;
}

bool has_upper(std::string_view s) {
  for (char c : s)
    if (xb::pl_upper(c) == c && xb::pl_lower(c) != c) return true;
  return false;
}

// Non-numbers and NaN or infinite numbers give the default; others are cut toward zero, for
// example 3.7 gives 3.
int whole(const Value& v, int dflt) { return v.is_num() && std::isfinite(v.num()) ? int(v.num()) : dflt; }

std::string ident_text() { return USER_IDENT(); }

// Locks the current user's record (kept when this run already held it, as
// the login does); `locked_before` tells which.
bool lock_own_record(bool* locked_before) {
  dbf::WorkAreas& wa = tables::work_areas();
  dbf::WorkArea& a = *wa.area(kUserTable);
  if (!a.in_use() || !a.go_to(user_recno()).is_ok()) return false;
  *locked_before = a.record_locked(user_recno());
  wa.select(kUserTable);
  return tables::LOCKREC(false, false, true);
}

void store_checksum(double checksum, bool locked_before) {
  dbf::WorkArea& a = *tables::work_areas().area(kUserTable);
  dbf::Status s = a.put("HASLO", Value(checksum));
  if (s) s = a.commit();
  // The lock goes with the change, saved or not; an unlock that fails
  // leaves the lock to the end of the run, which ends it anyway.
  if (!locked_before) (void)a.unlock(a.recno());
  if (!s) {
    // The old password stays in force: the user must know the new one did not.
    xb::routines::alert(xb::pl("Nie udało się zapisać hasła;") + frame::status_text(s));
    return;
  }
  // Only a saved checksum updates element 3 of the current user record, so the session and the
  // table agree.
  Value record = H_SETGET();
  record.items()[3] = Value(checksum);
  H_SETGET(record);
}

// A masked question about the current user; nothing on Esc.
std::optional<std::string> ask(const char* suffix_utf8, const char* help) {
  return H_GETBOXED(ident_text() + xb::pl(suffix_utf8), help);
}

}  // namespace

void INITPASSWDPARAMS(bool admin) {
  PasswordPolicy p;
  Value stored = call_if_defined(xb::rn::GETPARVAL, {Value(admin ? "ADM_PASSWRD" : "PASSWORDS")});
  if (stored.is_array()) {
    const std::vector<Value>& v = stored.items();
    // Missing elements or elements of the wrong type keep the defaults of a fresh PasswordPolicy;
    // a parameter that is not an array gives all defaults.
    auto num = [&](size_t i, int& out) {
      if (i < v.size() && v[i].is_num()) out = whole(v[i], out);
    };
    auto flag = [&](size_t i, bool& out) {
      if (i < v.size() && v[i].is_bool()) out = v[i].boolean();
    };
    num(0, p.validity_days);
    num(1, p.min_length);
    flag(2, p.digits);
    flag(3, p.upper);
    num(4, p.repeat_days);
  }
  policy() = p;
}

const PasswordPolicy& password_policy() { return policy(); }
void set_password_policy(const PasswordPolicy& p) { policy() = p; }

Value policy_to_value(const PasswordPolicy& p) {
  return Value::array({Value(p.validity_days), Value(p.min_length), Value(p.digits), Value(p.upper),
                       Value(p.repeat_days)});
}

bool CHECKPASSWD(std::string_view password, std::string user) {
  user = user_or_current(std::move(user));
  const PasswordPolicy& p = policy();
  AreaKeeper keep;
  std::optional<TableScope> history;
  // The history table is opened only when a rule needs it; failing to open it refuses every
  // password, even one meeting the other rules.
  if (p.validity_days > 0 || p.repeat_days > 0) {
    history.emplace(kPasswordHistory, "HA");
    if (!history->ok()) {
      message(xb::pl("Nie powiosła się próba wykonania kontroli hasła."));
      return false;
    }
  }
  if (p.min_length > 0 && int(password.size()) < p.min_length) {
    message(xb::pl("Hasło za krótkie."));
    return false;
  }
  if (p.digits && !has_digit(password)) {
    message(xb::pl("Hasło musi zawierać cyfry."));
    return false;
  }
  if (p.upper && !has_upper(password)) {
    message(xb::pl("Hasło musi zawierać duże litery."));
    return false;
  }
  if (p.repeat_days > 0 && history) {
    xb::Date used = last_set(history->area(), user, H_CHKSUM(password, user));
    // For example, with repeat_days 30, a password set 30 days ago gives used.jd equal to today
    // minus 30 and is refused; one set 31 days ago passes.
    if (!used.empty() && used.jd >= xb::today().jd - p.repeat_days) {
      message(xb::pl("Hasło było już wykorzystane w ciągu ostatnich ") + std::to_string(p.repeat_days) + " dni.");
      return false;
    }
  }
  return true;
}

bool CHECKOUTDATE(std::string_view password, std::string user) {
  user = user_or_current(std::move(user));
  const PasswordPolicy& p = policy();
  // No validity period means passwords never expire.
  if (p.validity_days <= 0) return true;
  AreaKeeper keep;
  TableScope history(kPasswordHistory, "HA");
  if (!history.ok()) return false;
  xb::Date set = last_set(history.area(), user, H_CHKSUM(password, user));
  // A password never recorded in the history counts as expired.
  if (set.empty()) return false;
  // For example, with 90 days and a password set 85 days ago, days_left is 5 and a warning is
  // shown; 89 days ago gives 1 and the "tomorrow" text; 90 or more fails.
  long days_left = long(set.jd) + p.validity_days - long(xb::today().jd);
  if (days_left <= 0) return false;
  if (days_left == 1) message(xb::pl("Uwaga ! Jutro hasło straci ważność !"));
  else if (days_left <= 6) message(xb::pl("Uwaga ! Hasło straci ważność za ") + std::to_string(days_left) + " dni !");
  return true;
}

bool WRITEPASSWD(std::string_view password, std::string user) {
  user = user_or_current(std::move(user));
  AreaKeeper keep;
  TableScope history(kPasswordHistory, "HA");
  if (!history.ok()) return false;
  history.select();
  if (!tables::ADDRECALL()) return false;
  dbf::WorkArea& a = history.area();
  // The fields are filled one by one, and the first failed put skips the rest.
  bool ok = a.put("NR_UZYTK", Value(user)).is_ok() && a.put("DATA", Value(xb::today())).is_ok() &&
            a.put("PASSWD", Value(H_CHKSUM(password, user))).is_ok();
  // The commit comes first, so it runs and the record is unlocked even when a put failed; the
  // answer is then false.
  ok = a.commit().is_ok() && ok;
  (void)a.unlock(a.recno());  // as in store_checksum: a lock kept ends with the run
  return ok;
}

bool H_SETPASSWD(std::string_view password) {
  AreaKeeper keep;
  if (!OPENUSER()) return false;
  bool locked_before = false;
  // Only the checksum in the user record changes; no policy check is made and no history record is
  // written.
  if (!lock_own_record(&locked_before)) return false;
  store_checksum(H_CHKSUM(password, USER_STR()), locked_before);
  return true;
}

bool USTHASLO() {
  AreaKeeper keep;
  if (!OPENUSER()) return false;
  const std::string ident = ident_text();
  dbf::WorkArea& a = *tables::work_areas().area(kUserTable);
  bool found = false;
  walk(a, kUsersAll, [&] {
    // Every user is walked, not only the active ones; found is set on each record, so it stays
    // true only when the walk stopped at a match.
    found = field_trim(a, "IDENT") == ident;
    return !found;
  });
  if (!found) {
    message(xb::pl("Brak użytkownika ") + ident + xb::pl(" w zbiorze użytkowników,;nowe hasło nie zostało zapisane !"));
    return false;
  }
  // The old password is asked for only when one is set.
  if (!no_password(user_checksum(), USER_STR())) {
    std::optional<std::string> old = ask(" podaj hasło", "_PASSCHECK");
    if (!old) return false;
    bool ok = CHKPASSWD(*old);
    scrub(*old);
    if (!ok) {
      message(xb::pl("Nie jesteś uprawniony do zmiany hasła."));
      return false;
    }
  }
  std::optional<std::string> fresh;
  // The new password is asked until it passes CHECKPASSWD or Esc is pressed; each refused try is
  // wiped.
  for (;;) {
    fresh = ask(" podaj NOWE hasło", "_PASSNEW");
    if (!fresh) return false;
    if (CHECKPASSWD(*fresh)) break;
    scrub(*fresh);
  }
  std::optional<std::string> again = ask(" podaj NOWE hasło w celu weryfikacji", "_PASSVER");
  if (!again) {
    scrub(*fresh);
    return false;
  }
  bool same = *again == *fresh;
  scrub(*again);
  if (!same) {
    scrub(*fresh);
    message(ident + xb::pl(" podałeś różne hasła,;nowe hasło nie zostało zapisane."));
    return false;
  }
  bool locked_before = false;
  // The record is locked before the history write; a refused lock writes nothing.
  if (!lock_own_record(&locked_before)) {
    scrub(*fresh);
    return false;
  }
  if (!WRITEPASSWD(*fresh)) {
    scrub(*fresh);
    if (!locked_before) (void)a.unlock(user_recno());  // as in store_checksum
    message(xb::pl("Nie mozna otworzyć tabeli haseł."));
    return false;
  }
  // Taken with USER_STR, the same user WRITEPASSWD used by default, before the text is wiped.
  double checksum = H_CHKSUM(*fresh, USER_STR());
  scrub(*fresh);
  // The checksum goes to the user's own record or nowhere.
  if (!dbf::checked("DBGOTO", [&] { return a.go_to(user_recno()); })) {
    if (!locked_before) (void)a.unlock(user_recno());  // as in store_checksum
    return false;
  }
  store_checksum(checksum, locked_before);
  message(ident + xb::pl(" masz nowe hasło;;NIE ZAPOMNIJ !"));
  return true;
}

void ZEVAPARSPW() {
  bool admin = false;
  if (USER_IDENT() == "ADMIN") {
    // Only ADMIN chooses between the two kinds (0 Esc, 1 users, 2 admin); everyone else edits
    // PASSWORDS.
    int kind = message(xb::pl("Rodzaj ustawień do zmiany"), {xb::pl("Hasła użytkowników"), xb::pl("Hasło Admina")});
    if (kind == 0) {
      message("Rezygnacja");
      return;
    }
    admin = kind == 2;
  }
  const char* name = admin ? "ADM_PASSWRD" : "PASSWORDS";
  // The right needed comes from the parameter itself; an answer that is not a number gives 0.
  int right = whole(call_if_defined(xb::rn::GETPARRIGHT, {Value(name)}), 0);
  if (!USER_RIGHT(Value(right))) {
    message(xb::pl("Za niski poziom uprawnień do wykonania tej funkcji."));
    return;
  }
  // The dialog edits the record of the kind chosen, as stored.
  PasswordPolicy in_force = policy();
  // INITPASSWDPARAMS replaces the shared policy, so the one in force is saved before and put back
  // after; loading the kind to edit must not change the checks now in effect.
  INITPASSWDPARAMS(admin);
  PasswordPolicy p = policy();
  policy() = in_force;
  // The private variables bound to the fields live until this frame ends with the call.
  xb::memvar::PrivateFrame frame;
  xb::memvar::make_private("NPWTIME") = Value::num(p.validity_days, 3, 0);
  xb::memvar::make_private("NPWMINLEN") = Value::num(p.min_length, 2, 0);
  xb::memvar::make_private("NPWDUPL") = Value::num(p.repeat_days, 3, 0);
  xb::memvar::make_private("BPWDIGIT") = Value(p.digits);
  xb::memvar::make_private("BPWUPPER") = Value(p.upper);
  auto field = [](const char* var, const char* picture) {
    return con::GetField::make(0, 0, con::var_binding(var), var, picture);
  };
  std::vector<FormRow> rows = {
      {xb::pl("Okres obowiązywania hasła (w dniach): "), field("NPWTIME", "999")},
      {xb::pl("Minimalna długość hasła (0 - bez kontroli): "), field("NPWMINLEN", "99")},
      {xb::pl("Po ilu dniach hasło może się powtórzyć (0 - bez kontroli): "), field("NPWDUPL", "999")},
      {xb::pl("Wymagane cyfry w haśle: "), field("BPWDIGIT", "Y")},
      {xb::pl("Wymagane duże litery w haśle: "), field("BPWUPPER", "Y")},
  };
  if (!field_form(xb::pl("Parametry obsługi haseł"), rows)) {
    message("Rezygnacja");
    return;
  }
  PasswordPolicy edited;
  // The values are read back from the variables the form edited; a non-number gives 0, and a
  // non-logical gives false.
  edited.validity_days = whole(*xb::memvar::find("NPWTIME"), 0);
  edited.min_length = whole(*xb::memvar::find("NPWMINLEN"), 0);
  edited.repeat_days = whole(*xb::memvar::find("NPWDUPL"), 0);
  edited.digits = xb::memvar::find("BPWDIGIT")->bool_or(false);
  edited.upper = xb::memvar::find("BPWUPPER")->bool_or(false);
  // The admin kind is saved with "ADMIN" as its second argument. The policy is then reloaded for
  // the current user's kind, which is ADM_PASSWRD only for ADMIN.
  call_if_defined(xb::rn::UPDATEVALPRM, {Value(name), admin ? Value("ADMIN") : Value(), policy_to_value(edited)});
  INITPASSWDPARAMS(USER_IDENT() == "ADMIN");
  message("Dokonano zmiany");
}

void register_passwords() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  r::define("INITPASSWDPARAMS", [](Args a) {
    INITPASSWDPARAMS(arg(a, 0).bool_or(false));
    return Value();
  });
  r::define("GETPASSWDTIME", [](Args) { return Value(policy().validity_days); });
  r::define("GETPASSWDMINLEN", [](Args) { return Value(policy().min_length); });
  r::define("GETPASSWDDIGIT", [](Args) { return Value(policy().digits); });
  r::define("GETPASSWDUPPER", [](Args) { return Value(policy().upper); });
  r::define("GETPASSWDDUPL", [](Args) { return Value(policy().repeat_days); });
  // The second argument names the user only when it is a text; otherwise the current user is
  // meant.
  auto user_arg = [](Args a) { return arg(a, 1).is_str() ? arg(a, 1).str() : std::string(); };
  r::define("CHECKPASSWD", [user_arg](Args a) { return Value(CHECKPASSWD(arg(a, 0).str_or(), user_arg(a))); });
  r::define("CHECKOUTDATE", [user_arg](Args a) { return Value(CHECKOUTDATE(arg(a, 0).str_or(), user_arg(a))); });
  r::define("WRITEPASSWD", [user_arg](Args a) { return Value(WRITEPASSWD(arg(a, 0).str_or(), user_arg(a))); });
  r::define("USTHASLO", [](Args) { return Value(USTHASLO()); });
  r::define("H_SETPASSWD", [](Args a) { return Value(H_SETPASSWD(arg(a, 0).str_or())); });
  r::define("ZEVAPARSPW", [](Args) {
    ZEVAPARSPW();
    return Value();
  });
}

}  // namespace session
