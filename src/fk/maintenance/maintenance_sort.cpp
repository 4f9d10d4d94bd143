// SORT_ZB: a table rewritten in the physical order of its read order.
//
// The table is opened exclusively with its index files (one that does not
// open, or was written for another key, is built anew first, as the open
// routine does); then WorkArea::rewrite_ordered writes every record, as
// stored and with the table's own structure (all its fields, whatever the
// creation list holds), into a scratch file in the read order's key order,
// which the index layer sorts afresh from the records in bounded memory
// (the index file's contents are not trusted), swaps it in under the
// table's intent record and builds the indexes once for the new record
// numbers.  A run ended at any moment leaves the old table or the sorted
// one; no separate sort copy is made or indexed.  The copy files of earlier
// versions (SORTOM.DBF ...) are deleted first.
#include <chrono>
#include <functional>

#include "console/console.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "console/screen_keeper.h"
#include "fk/maintenance/maintenance.h"
#include "tables/dbfopen.h"
#include "tables/index_build.h"
#include "tables/table_open.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"

namespace fk {
namespace {

struct Sortable {
  const char* name;
  const char* copy;   // the copy file of earlier versions
  int number;
  const char* alias;
  int read_order;
  bool by_account;    // progress: the account (else month and document)
  std::function<bool(const std::string& mode)> open;
};

const Sortable* sortable(std::string_view name) {
  static const Sortable kTables[] = {
      {"OBRMC", "SORTOM.DBF", 133, "OBRMC", 2, false, [](const std::string& m) { return OPENOM({}, m); }},
      {"OBRROCZ", "SORTOR.DBF", 134, "OBRROCZ", 2, false, [](const std::string& m) { return OPENOR({}, m); }},
      {"KSO", "SORTKSO.DBF", 131, "KSO", 1, true, [](const std::string& m) { return OPENKSO({}, {}, m); }},
      {"ROZLICZ", "SORTROZ.DBF", 138, "ROZLICZ", 1, true,
       [](const std::string& m) { return OPENROZL({}, {}, m); }},
  };
  for (const Sortable& t : kTables)
    if (name == t.name) return &t;
  return nullptr;
}

// The frame on rows 19-22 with the record at work, refreshed about ten
// times a second.
class SortFrame {
 public:
  SortFrame(const Sortable& t, dbf::WorkArea& a) : c_(con::active_console()), t_(t), a_(a) {
    c_.box(19, 8, 22, 26, con::kFrameDouble);
    if (t.by_account) c_.say(20, 10, "Konto :");
    account_ = a.field_pos("KONTO");
    month_ = a.field_pos("MM");
    document_ = a.field_pos("NRDOW");
  }
  void tick() {
    const auto now = std::chrono::steady_clock::now();
    if (now - shown_ < std::chrono::milliseconds(100)) return;
    shown_ = now;
    show();
  }
  void show() {
    if (t_.by_account) {
      c_.say(21, 10, std::string(a_.field_raw(account_)));
    } else {
      c_.say(20, 10, "Mc    :" + std::string(a_.field_raw(month_)));
      c_.say(21, 10, "Nr dow:" + std::string(a_.field_raw(document_)));
    }
    c_.flush();
  }

 private:
  con::Console& c_;
  const Sortable& t_;
  dbf::WorkArea& a_;
  int account_ = -1, month_ = -1, document_ = -1;
  std::chrono::steady_clock::time_point shown_{};
};

// The table's index files open in the catalogue's order, so that the
// rewrite names them in its intent record and builds them again: the files
// are opened when they hold the catalogue's texts, else built anew first.
bool open_orders(const Sortable& t, dbf::WorkArea& a, const std::string& folder) {
  std::optional<tables::TableDesc> d = tables::ZEVAFILE(t.number);
  if (!d) return false;
  tables::ZEVAPREPARE(*d, t.alias, nullptr, folder);
  bool match = false;
  dbf::Status s = tables::open_indexes(a, *d, &match);
  if (!s || !match) {
    s = tables::build_indexes(a, *d);
    if (s) s = tables::open_indexes(a, *d);
  }
  if (!s) message_box(xb::pl("Błąd otwierania indeksów zbioru ") + t.name + ";" + tables::failure_text(s));
  return s.is_ok();
}

}  // namespace

bool SORT_ZB(std::string_view name) {
  xb::RoutineFrame routine("SORT_ZB");
  const Sortable* t = sortable(name);
  const std::string folder = SETARCH("01_BA1");
  if (!t || folder.empty()) return false;
  con::Console& c = con::active_console();
  const con::ScreenKeeper saved(c, 19, 8, 22, 26);
  auto done = [&](bool ok) {
    c.clear(23, 10, 23, c.max_col());
    return ok;
  };
  if (!KILL_FILE(with_separator(folder) + t->copy)) return done(false);
  if (!t->open("XN")) return done(false);
  dbf::WorkAreas& areas = *dbf::WorkAreas::installed();
  dbf::WorkArea* a = areas.area(areas.find_alias(t->alias));
  if (!a || !a->in_use() || !open_orders(*t, *a, folder) || !a->set_order(t->read_order)) {
    tables::ZEVACLOSE(t->number);
    return done(false);
  }
  c.say(23, 10, xb::pl("Proszę czekać. Trwa sortowanie zbioru ") + t->name + ".");
  SortFrame frame(*t, *a);
  const dbf::Status s = a->rewrite_ordered("SORT", [&](uint64_t, uint64_t) { frame.tick(); });
  if (!s) {
    message_box(xb::pl("Nie udało się posortować zbioru ") + t->name + ";" + tables::failure_text(s));
    tables::ZEVACLOSE(t->number);
    return done(false);
  }
  // The last record of the order is the one the frame shows at the end.
  if (a->set_order(t->read_order) && a->go_bottom()) frame.show();
  // The sort is written; a failed move back to the start is raised (the
  // run's error handler shows and logs it).
  if (order_checked(*a, 1)) top_checked(*a);
  return done(true);
}

}  // namespace fk
