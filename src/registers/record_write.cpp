/*
 * Carries out a register's writes so that a failure leaves the tables as they were. commit_tables
 * commits every open area, and RecordImage keeps a record's raw fields and deletion mark so they
 * can be put back. delete_current uses both around tables::remove_current. delete_with_neighbour
 * wraps a deletion in the user's choice and the record lock, and finds the neighbours first so the
 * list can move afterwards.
 */
#include "registers/record_write.h"

#include "dbf/table_routines.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "frame/error_texts.h"
#include "session/change_register.h"
#include "tables/timed_locks.h"
#include "ui/menu.h"
#include "xbase/routines.h"
#include "xbase/cp852.h"

namespace reg {

dbf::Status commit_tables() {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  dbf::Status first;
  for (int n = 1; areas && n <= dbf::kMaxAreas; ++n) {
    dbf::WorkArea* a = areas->area(n);
    if (!a || !a->in_use()) continue;
    dbf::Status s = a->commit();
    // Once first holds a failure it is no longer replaced, but every later area is still
    // committed.
    if (first && !s) first = std::move(s);
  }
  return first;
}

RecordImage::RecordImage(const dbf::WorkArea& a) : deleted_(a.deleted()) {
  for (int i = 0; i < a.fcount(); ++i) fields_.emplace_back(a.field_raw(i));
}

dbf::Status RecordImage::restore(dbf::WorkArea& a) const {
  for (size_t i = 0; i < fields_.size(); ++i) DBF_TRY(a.put_raw(int(i), fields_[i]));
  // The deletion mark is toggled only when it differs from the one saved.
  if (a.deleted() != deleted_) DBF_TRY(deleted_ ? a.delete_record() : a.recall());
  return a.commit();
}

dbf::Status take_back(dbf::WorkArea& a) {
  DBF_TRY(tables::remove_current(a));
  return a.commit();
}

bool delete_current(dbf::WorkArea& a) {
  // The entry names the record as it was.
  const session::PendingEntry entry = session::REJZMIA_NOTE({}, 'K');
  const RecordImage was(a);
  dbf::Status s = tables::remove_current(a);
  if (s) s = commit_tables();
  if (!s) {
    (void)was.restore(a);  // a table whose write failed keeps what it had
    tell_failure(xb::pl("Nie skasowano rekordu."), s);
    return false;
  }
  session::REJZMIA_WRITE(entry);
  return true;
}

AfterDelete delete_with_neighbour(dbf::WorkArea& a, const std::function<bool(int)>& step,
                                  const std::function<bool()>& in_list, const std::function<bool()>& ready) {
  if (!tables::LOCKREC(true, true)) return AfterDelete::Kept;
  const uint32_t recno = a.recno();
  bool deleted = false;
  const xb::Value choices = xb::Value::array({xb::Value("Kasowanie"), xb::Value("Rezygnacja")});
  uint32_t next = 0, previous = 0;
  // Choice 1 is "Kasowanie". Each neighbour is found by stepping from the record and then going
  // back to it, so the record is current again when it is removed.
  if (ui::VACHOICE(3, 65, choices, 2, xb::Value(), nullptr) == 1) {
    next = step(1) ? a.recno() : 0;
    dbf::checked("DBGOTO", [&] { return a.go_to(recno); });
    previous = step(-1) ? a.recno() : 0;
    dbf::checked("DBGOTO", [&] { return a.go_to(recno); });
    deleted = ready() && delete_current(a);  // a record not deleted stays current
  }
  // The lock is released after it was taken, whether or not anything was deleted.
  dbf::checked("DBRUNLOCK", [&] { return a.unlock(recno); });
  if (!deleted) return AfterDelete::Kept;
  // The next record is preferred. If it is outside the scope, the previous one is tried, and then
  // the area goes back to the deleted record.
  if (next && a.go_to(next).is_ok() && in_list()) return AfterDelete::Next;
  if (previous && a.go_to(previous).is_ok() && in_list()) return AfterDelete::Previous;
  dbf::checked("DBGOTO", [&] { return a.go_to(recno); });
  return AfterDelete::Neither;
}

void tell_failure(const std::string& what, const dbf::Status& why) {
  // An ok status shows only `what`; a failing one adds its text after a ';'.
  xb::routines::alert(why ? what : what + ";" + frame::status_text(why));
}

void tell_add_failure(const dbf::Status& why, const dbf::Status& left) {
  std::string what = xb::pl("Nie dopisano rekordu.");
  if (!left) what += xb::pl(";W zbiorze pozostał pusty rekord (") + frame::status_text(left) + ")";
  tell_failure(what, why);
}

}  // namespace reg
