#include "tables/timed_locks.h"

#include <cstdio>

#include "console/keys.h"
#include "tables/areas.h"
#include "tables/ui_bridge.h"
#include "tables/vars.h"
#include "xbase/cp852.h"
#include "xbase/eval/expr.h"
#include "xbase/routines.h"
#include "xbase/settings.h"

namespace tables {
namespace {

constexpr double kStep = 0.5;   // each failed attempt counts half a second
constexpr double kTone = 0.28;  // the 200 Hz tone between attempts

dbf::WorkArea& current() { return work_areas().selected_area(); }

int g_attempt_depth = 0;

// The countdown names the holder when the lock register knows it.
std::string countdown(const std::string& wait_text, double remaining) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", remaining);
  std::string holder;
  if (xb::routines::exists("GETLOCKHOLDER")) holder = xb::routines::call("GETLOCKHOLDER").str_or();
  std::string text = wait_text;
  if (!holder.empty()) text += xb::pl(", blokuje ") + holder;
  return text + " (" + buf + " s., ESC-rezygnacja)";
}

struct AttemptScope {
  AttemptScope() { ++g_attempt_depth; }
  ~AttemptScope() { --g_attempt_depth; }
  AttemptScope(const AttemptScope&) = delete;
  AttemptScope& operator=(const AttemptScope&) = delete;
};

// A waiting Esc in the keyboard buffer; other waiting keys are dropped.
bool esc_waiting() {
  for (int k = take_waiting_key(); k != 0; k = take_waiting_key())
    if (k == con::K_ESC) return true;
  return false;
}

}  // namespace

std::string lock_holder_text() {
  if (!xb::routines::exists("GETLOCKMESSAGE")) return {};
  return xb::routines::call("GETLOCKMESSAGE").str_or();
}

bool in_timed_attempt() { return g_attempt_depth > 0; }

bool LOOPTIMEOUTED(const std::function<bool()>& attempt, const std::string& wait_text, double timeout,
                   bool ask, const std::string& give_up_text) {
  AttemptScope scope;
  BottomRow bottom;
  double remaining = timeout;
  bool esc = false;
  for (;;) {
    if (attempt()) return true;
    if (remaining <= 0 || esc || esc_waiting()) return false;
    std::string holder = lock_holder_text();
    status_line(countdown(wait_text, remaining));
    wait_tone();
    if (pause_for_key(kTone) == con::K_ESC) esc = true;
    remaining -= kStep;
    if (remaining <= 0 && ask && !esc) {
      clear_status_line();
      std::string text = xb::pl("UWAGA!;") + (holder.empty() ? give_up_text : holder);
      if (alert(text, {xb::pl("Ponowić dostęp"), xb::pl("Rezygnacja")}) == 1) remaining = timeout;
    }
  }
}

bool LOCKFILE(bool ask) {
  dbf::WorkArea& a = current();
  return LOOPTIMEOUTED([&] { return a.lock_file().is_ok(); }, xb::pl("Proszę czekać na dostęp do zbioru"),
                       var_number("PRNTF", 5), ask, xb::pl("Zbiór chwilowo niedostępny"));
}

bool LOCKREC(bool ask, bool refuse_deleted, bool keep_others) {
  dbf::WorkArea& a = current();
  if (refuse_deleted && a.deleted()) {
    if (ask) alert(xb::pl("UWAGA !;Rekord skasowany."));
    return false;
  }
  return LOOPTIMEOUTED([&] { return a.lock_record(0, keep_others).is_ok(); },
                       xb::pl("Proszę czekać na dostęp do rekordu z ") + std::string(a.alias()),
                       var_number("PRNTR", 5), ask, xb::pl("Rekord chwilowo niedostępny"));
}

bool ADDREC(bool ask, bool keep_others) {
  dbf::WorkArea& a = current();
  const uint32_t was = a.recno();
  dbf::WorkAreas& wa = work_areas();
  bool ok = LOOPTIMEOUTED([&] { return a.append_blank(keep_others).is_ok() && !wa.neterr(); },
                          xb::pl("Proszę czekać na dostęp do rekordu"), var_number("PRNTR", 5), ask,
                          xb::pl("Zapisanie danych chwilowo niemożliwe"));
  if (!ok) (void)a.go_to(was);
  return ok;
}

bool CZYSCREK() {
  dbf::WorkArea& a = current();
  bool ok = true;
  for (int i = 0; i < a.fcount(); ++i) {
    xb::Value blank;
    switch (a.field(i)->type()) {
      case dbf::FieldType::kNum: blank = xb::Value(0); break;
      case dbf::FieldType::kLogical: blank = xb::Value(false); break;
      case dbf::FieldType::kDate: blank = xb::Value(xb::Date{}); break;
      default: blank = xb::Value(""); break;
    }
    ok = a.put(i, blank).is_ok() && ok;
  }
  return ok;
}

bool ADDRECALL(bool ask, bool keep_others) {
  dbf::WorkArea& a = current();
  const uint32_t was = a.recno();
  const std::string filter = a.filter_text();
  bool found = false;
  {
    xb::SettingsScope keep_settings;
    xb::settings().deleted = false;
    a.clear_filter();
    // Every step is checked: a failed move ends the search (it cannot go
    // round for ever), and the record is only taken once it is recalled.
    bool moved = a.go_top().is_ok();
    while (moved && !a.eof() && a.deleted()) {
      if (a.lock_record(0, keep_others).is_ok()) {
        // Another station may have reused the record between the look and
        // the lock: read it again under the lock.
        const uint32_t rec = a.recno();
        if (a.table()->shared()) (void)a.table()->refresh();
        if (a.go_to(rec).is_ok() && a.deleted()) {
          found = true;
          break;
        }
        (void)a.unlock(rec);
        break;  // that record is live now: the deleted ones at the top are used up
      }
      moved = a.skip(1).is_ok();
    }
    if (!filter.empty()) {
      xb::eval::CompileResult c = xb::eval::compile(filter);
      if (c.ok()) a.set_filter(c.expr->as_block(), filter);
    }
  }
  if (found) {
    if (a.recall().is_ok() && CZYSCREK()) return true;
    // Not recalled or not cleared: the record is not handed out.
    (void)a.unlock(a.recno());
    (void)a.go_to(was);
    return false;
  }
  if (ADDREC(ask, keep_others)) return true;
  (void)a.go_to(was);
  return false;
}

bool REMOVEREC(bool ask, bool refuse_deleted, bool keep_others) {
  if (!LOCKREC(ask, refuse_deleted, keep_others)) return false;
  return CZYSCREK() && current().delete_record().is_ok();
}

}  // namespace tables
