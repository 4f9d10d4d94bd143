/*
 * Runs the login, the password check and the screen lock, and ends refused runs. H_CHECK loops in
 * rounds. Each round takes an identifier, either from the request or from a dialog proposing the
 * one read from LAST_ID.CFG, and finds the active user record. It then checks the password
 * checksum, makes the user current with H_SETGET, checks expiry and rights, and finally locks the
 * user's record. held_lock keeps the record number of the login lock, and take_over_lock moves it
 * to a new record only after that record is locked. end_refused_run closes every table and throws
 * ProgramEnd, so it never returns.
 */
#include "session/login.h"

#include "console/console.h"
#include "console/screen_keeper.h"
#include "console/widgets/get_field.h"
#include "frame/run_log.h"
#include "frame/error_texts.h"
#include "session/dialogs.h"
#include "session/messages.h"
#include "session/passwords.h"
#include "session/table_scope.h"
#include "session/users.h"
#include "platform/files.h"
#include "dbf/table_routines.h"
#include "tables/areas.h"
#include "tables/timed_locks.h"
#include "ui/alert.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/error.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace session {
namespace {

using xb::Value;

constexpr int kRounds = 5;
constexpr const char* kLastIdFile = "LAST_ID.CFG";
// The byte written after the identifier in LAST_ID.CFG; read_last_id keeps only what comes before
// the first one.
constexpr char kEof = 0x1A;

// Record number of the login lock, shared by login_lock, take_over_lock and end_refused_run; 0
// means none.
uint32_t& held_lock() {
  static uint32_t recno = 0;
  return recno;
}

dbf::WorkArea& users() { return *tables::work_areas().area(kUserTable); }

using xb::routines::call_if_defined;

void tone() {
  if (con::has_active_console()) con::active_console().tone(1000, 0.1);
}

std::string wrong_data_text() { return xb::pl("Podałeś błędne dane !;Czy chcesz zalogować się;jako inny użytkownik?"); }

// "Tak" to the wrong-data question.
bool wants_other_user() { return message(wrong_data_text(), {"Nie", "Tak"}) == 2; }

std::string today_text() {
  xb::Date d = xb::today();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", xb::year(d), xb::month(d), xb::day(d));
  return buf;
}

// The identifier dialog; nothing on Esc.
std::optional<std::string> ask_identifier(const std::string& proposed) {
  // Padded to eight characters to give the field its width; the typed text is trimmed again on
  // return.
  Value id(xb::padr(proposed, 8));
  auto field = con::GetField::make(0, 0, con::ref_binding(id), "id", "@!");
  field->cargo() = Value("_PASSIDENT");
  std::vector<FormRow> rows = {{"", field},
                               {xb::replicate(xb::pl("─"), 25), nullptr},
                               {"Aktualna data: " + today_text(), nullptr}};
  if (!field_form(xb::pl("Podaj identyfikator użytkownika;"), rows)) return std::nullopt;
  return std::string(xb::alltrim(id.str_or()));
}

// The record of the active user `ident` (trimmed identifiers compared
// exactly), 0 when none.
uint32_t find_active_user(const std::string& ident) {
  dbf::WorkArea& a = users();
  uint32_t found = 0;
  walk(a, kUsersActive, [&] {
    // The walk goes on only while nothing is found, so the first matching active record wins and
    // later duplicates are never seen.
    if (field_trim(a, "IDENT") == ident) found = a.recno();
    return found == 0;
  });
  return found;
}

bool lock_user_record(uint32_t recno) {
  dbf::WorkAreas& wa = tables::work_areas();
  // The area is selected first because LOCKREC is given no area and works on the selected one, at
  // the record just positioned.
  wa.select(kUserTable);
  if (!users().go_to(recno).is_ok()) return false;
  return tables::LOCKREC(false, false, true);
}

// Makes the login lock the one on `recno` and lets go of the previous one.
void take_over_lock(uint32_t recno) {
  // The new record is noted before the old lock is released; recno 0 only drops the old lock, as
  // when the launcher already holds the user's lock.
  uint32_t previous = held_lock();
  held_lock() = recno;
  if (previous != 0 && previous != recno)
    dbf::checked("DBRUNLOCK", [&] { return users().unlock(previous); });  // a lock kept shows that user logged in
}

void store_module(uint32_t recno, int module) {
  dbf::WorkArea& a = users();
  if (!a.go_to(recno).is_ok()) return;
  // A failed put skips the commit; either failure is shown with its status text, and the login
  // still succeeds.
  dbf::Status s = a.put("NRMOD", Value(module));
  if (s) s = a.commit();
  if (!s) xb::routines::alert(xb::pl("Nie udało się zapisać numeru modułu użytkownika;") + frame::status_text(s));
}

}  // namespace

uint32_t login_lock() { return held_lock(); }

std::string read_last_id() {
  std::string bytes;
  if (!plat::read_file(kLastIdFile, bytes).is_ok()) return {};
  // When no end byte is present, find gives npos and substr takes the whole content.
  size_t end = bytes.find(kEof);
  std::string ident(xb::alltrim(bytes.substr(0, end)));
  // A file filled with zeros or other bytes no one can type (a crash in the
  // middle of its write) proposes nothing: the typed identifier would keep
  // them after its last letter and no login could succeed.
  for (unsigned char c : ident)
    if (c < 0x20 || c == 0x7F || c == 0xFF) {
      // Only a note: the login goes on without a proposal either way.
      (void)frame::log_note(xb::pl("Plik ") + kLastIdFile + xb::pl(": uszkodzona zawartość, nie zaproponowano identyfikatora"));
      return {};
    }
  return ident;
}

bool write_last_id(const std::string& ident) {
  // The trimmed identifier plus the end byte; H_CHECK ignores the answer.
  return plat::write_file_atomic(kLastIdFile, std::string(xb::alltrim(ident)) + kEof).is_ok();
}

void end_refused_run(const std::string& warning) {
  dbf::WorkAreas& wa = tables::work_areas();
  // The run ends: a table that did not close cleanly is noted in the log
  // (a note the log cannot take has nowhere else to go at this point).
  if (const dbf::Status s = wa.close_every(); !s)
    (void)frame::log_note(xb::pl("Błąd zamknięcia zbiorów na końcu pracy: ") + frame::status_text(s));
  // Cleared because the tables holding the lock were just closed.
  held_lock() = 0;
  if (con::has_active_console()) {
    con::Console& c = con::active_console();
    c.clear_window();
    if (!warning.empty()) {
      c.write_at(0, 0, warning);
      // 2 / 18.2 is about 0.11, in the same unit as the 0.1 passed to tone().
      c.tone(3000, 2 / 18.2);
      c.clear_window();
    }
    c.set_pos(0, 0);
  }
  // Thrown rather than returned, so every caller's frames unwind; the exit code is
  // kExitLoginRefused.
  throw xb::ProgramEnd(kExitLoginRefused, warning);
}

bool H_CHECK(const LoginRequest& r) {
  if (!OPENUSER()) end_refused_run();
  AreaKeeper keep;
  // Both credentials came from the launcher: a wrong password or missing rights then answers false
  // at once instead of asking again.
  const bool given = r.ident && r.password;
  std::string proposed = read_last_id();
  for (int round = 1;; ++round) {
    // Reached only after five failed rounds; for example, five wrong passwords, each answered
    // "Nie" to the question, lead here.
    if (round > kRounds)
      end_refused_run(xb::pl("U W A G A !!! - Próba uruchomienia programu przez osobę nieupoważnioną"));
    std::string ident;
    if (r.ident) {
      ident = std::string(xb::alltrim(*r.ident));
    } else {
      std::optional<std::string> typed = ask_identifier(proposed);
      if (!typed) return false;
      ident = *typed;
      // The typed identifier becomes the next round's proposal, so a retry after a wrong password
      // shows it again.
      proposed = ident;
    }
    call_if_defined(xb::rn::INITVALPRMS, {Value(ident)});
    // ADMIN loads the administrator's password policy before the password is checked; CHECKOUTDATE
    // below reads it.
    if (ident == "ADMIN") INITPASSWDPARAMS(true);

    uint32_t recno = find_active_user(ident);
    std::optional<std::string> password = r.password;
    // H_GETBOXED gives nothing on Esc; the password then stays empty and the round counts as
    // wrong.
    if (!password) password = H_GETBOXED(ident + xb::pl(" podaj hasło"), "_PASSCHECK");
    bool right = false;
    Value candidate;
    if (recno != 0 && password && users().go_to(recno).is_ok()) {
      candidate = user_record_from_table();
      std::string number = candidate.items()[0].str();
      double stored = candidate.items()[3].num();
      // Element 0 is the user number and element 3 the stored checksum. A record without a
      // password passes any input; otherwise the checksum of the typed password and the number
      // must equal the stored one.
      right = no_password(stored, number) || H_CHKSUM(*password, number) == stored;
    }
    if (!right) {
      // The typed password is wiped on every wrong path before anything else is asked.
      if (password) scrub(*password);
      if (given) return false;
      tone();
      if (wants_other_user()) {
        if (!r.another_login) return false;
        proposed.clear();
      }
      continue;
    }

    const Value previous = H_SETGET();
    // The new user is made current before CHECKOUTDATE and USER_RIGHT, which read the current
    // user; each refusal below puts previous back. *password is present here, since right can only
    // be true inside the branch that required it.
    H_SETGET(candidate);
    bool valid = CHECKOUTDATE(*password, USER_STR());
    scrub(*password);
    if (!valid) {
      message(xb::pl("Uwaga !;Hasło straciło ważność. Bez zmiany hasła dalsza praca będzie niemożliwa."));
      // Without a changed password the login fails and the previous user is current again.
      if (!USTHASLO()) {
        H_SETGET(previous);
        return false;
      }
    }
    if (!r.skip_rights && !USER_RIGHT(Value(5))) {
      tone();
      // Only the dialog login shows the refusal. A launcher login with both credentials answers
      // false, and one with only an identifier asks the password again next round.
      if (!r.ident)
        message(xb::pl("Użytkownik nr:") + USER_STR() + ", " + USER_NAME() + " (" + USER_IDENT() + xb::pl(");BRAK UPRAWNIEŃ"));
      H_SETGET(previous);
      // The launcher's own credentials would fail the same way every round.
      if (given) return false;
      continue;
    }
    if (call_if_defined("ISUSERLOGGED", {Value(ident)}).bool_or(false)) {
      // The launcher holds this user's lock; the previous user is no longer
      // logged in here.
      take_over_lock(0);
      return true;
    }
    // The module number and LAST_ID.CFG are written only after the lock succeeds.
    if (lock_user_record(recno)) {
      take_over_lock(recno);
      store_module(recno, r.module.value_or(USER_SYSTEM()));
      write_last_id(ident);
      return true;
    }
    H_SETGET(previous);
    // A refused lock with a launcher identifier answers false after the exclamation; in the
    // dialog, the round counts and the loop asks again.
    if (r.ident) {
      std::vector<Value> args = {Value(xb::pl("Prawdopodobnie użytkownik już pracuje.")),
                                 Value(xb::pl("Błąd logowania"))};
      xb::routines::call(xb::rn::MSGEXCLAMATION, xb::Args(args.data(), args.size()));
      return false;
    }
    message(xb::pl("Błąd podczas logowania. Prawdopodobnie użytkownik już pracuje."));
  }
}

bool HASLO(const Value& module) {
  // A numeric argument sets the module first; USER_SYSTEM 0 only warns, and the login still runs.
  if (module.is_num()) USER_SYSTEM(int(module.num()));
  if (USER_SYSTEM() == 0) message(xb::pl("Nie zainicjowane hasła"));
  LoginRequest r;
  r.another_login = true;
  // H_CHECK answers false on Esc or a refusal, and end_refused_run never returns, so HASLO only
  // ever answers true.
  if (!H_CHECK(r)) end_refused_run();
  return true;
}

bool SPRHASLO() {
  // A user without a password is accepted without a question.
  if (no_password(user_checksum(), USER_STR())) return true;
  std::optional<std::string> p = H_GETBOXED(USER_IDENT() + xb::pl(" podaj hasło"), "_PASSCHECK");
  if (!p) return false;
  bool ok = CHKPASSWD(*p);
  scrub(*p);
  return ok;
}

void HASLO0() {
  if (USER_IDENT().empty()) return;
  if (no_password(user_checksum(), USER_STR())) {
    message(xb::pl("Nie możesz zablokować programu;ponieważ nie masz ustawionego hasła"));
    return;
  }
  con::Console& c = con::active_console();
  con::ScreenKeeper screen(c);
  c.clear_window();
  for (;;) {
    std::optional<std::string> p = H_GETBOXED("BLOKADA - " + USER_IDENT() + xb::pl(" podaj hasło"), "_PASSBLOCK");
    // The loop ends only on the right password. Esc or a wrong one asks whether to log in as
    // another user, and "Tak" ends the run.
    bool ok = p && CHKPASSWD(*p);
    if (p) scrub(*p);
    if (ok) break;
    if (wants_other_user()) end_refused_run();
  }
}

void register_login() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  r::define("H_CHECK", [](Args a) {
    LoginRequest q;
    q.skip_rights = arg(a, 0).bool_or(false);
    if (arg(a, 2).is_num()) q.module = int(arg(a, 2).num());
    // Arguments 3 and 4 are the identifier and password; a password without an identifier is
    // ignored, and argument 1 is not read.
    if (arg(a, 3).is_str() && arg(a, 4).is_str()) {
      q.ident = arg(a, 3).str();
      q.password = arg(a, 4).str();
    } else if (arg(a, 3).is_str()) {
      q.ident = arg(a, 3).str();
    }
    return Value(H_CHECK(q));
  });
  r::define("HASLO", [](Args a) { return Value(HASLO(arg(a, 0))); });
  r::define("SPRHASLO", [](Args) { return Value(SPRHASLO()); });
  r::define("HASLO0", [](Args) {
    HASLO0();
    return Value();
  });
  r::define("H_GETBOXED", [](Args a) {
    // The length is 11 when argument 3 is not a number; argument 1 is not read.
    int length = arg(a, 3).is_num() ? int(arg(a, 3).num()) : 11;
    std::optional<std::string> p = H_GETBOXED(arg(a, 0).str_or(), arg(a, 2).str_or(), length);
    return p ? Value(*p) : Value();
  });
}

}  // namespace session
