/*
 * Renumbers the turnover rows of OBRROCZ (the year cursor) and OBRMC (the open cursor): item
 * numbers, monthly or yearly ordinals, or items and ordinals together in the installation mode. It
 * also hands the journal register recount and check on to their own routines. PRZEN_DZ opens both
 * tables and reads each into a TurnoverCursor. WG_MIES or WG_ROKU then walk the cursors, giving
 * each month-and-journal chunk to NUM_LP, which records the changes. Finally both tables are
 * written through prepared rewrites swapped in together, and their indexes are rebuilt or deleted.
 * PRZ_DZ_MIES and PRZ_DZN renumber only OBRMC's current month, continuing each journal from the
 * last ordinal that POB_POZ gathers. register_renumber makes the entry points callable by name.
 */
#include "fk/maintenance/renumber.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "console/console.h"
#include "console/widgets/get_field.h"
#include "dbf/table.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "fk/data/months.h"
#include "console/screen_keeper.h"
#include "fk/maintenance/journal_register.h"
#include "fk/maintenance/run_frame.h"
#include "fk/maintenance/turnover_keys.h"
#include "fk/settings/parameters.h"
#include "frame/error_texts.h"
#include "platform/file.h"
#include "platform/files.h"
#include "tables/table_open.h"
#include "ui/alert.h"
#include "ui/read_modal.h"
#include "ui/get_ext.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/error.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routine_names.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Value;

// The largest ordinal a run may store; a larger one stops the run before anything is written.
constexpr int kOrdinalLimit = 999999;

// ------------------------------------------------------------------ chunks

bool in_chunk(const TurnoverCursor& t, int month, const std::string& journal) {
  // A chunk is the stretch of consecutive cursor rows sharing one month and one journal; NUM_LP
  // numbers exactly one chunk.
  return !t.eof() && t.row().month == month && t.row().journal == journal;
}

// These bound the outer walks and are false at the cursor's end.
bool in_month(const TurnoverCursor& t, int month) { return !t.eof() && t.row().month == month; }
bool in_journal(const TurnoverCursor& t, const std::string& journal) {
  return !t.eof() && t.row().journal == journal;
}

}  // namespace

// Records the new item or ordinal of each row in the chunk at the cursor, and leaves the cursor on
// the first row after the chunk. Rows marked passed_over are skipped and do not become the
// previous row. counter enters as the ordinal of the chunk's first item and leaves as the last one
// given. The result tells whether any row got an ordinal, which never happens in kItems.
bool NUM_LP(TurnoverCursor& t, int month, const std::string& journal, int mode, int& counter) {
  bool first = true, numbered = false, renumber = true;
  std::string prev_doc;
  int prev_item = 0, items = 0;
  for (; in_chunk(t, month, journal); t.next()) {
    const TurnoverRow& r = t.row();
    if (r.passed_over) continue;
    TurnoverChange& c = t.change();
    // The first row counts as both the same document and the same item, so it takes counter
    // unchanged.
    const bool same_doc = first || r.document == prev_doc;
    const bool same_item = first || (same_doc && r.item == prev_item);
    switch (mode) {
      // A document whose first row is item 1 is left alone. One that starts higher is numbered 1,
      // 2, 3 row by row with column 1; for example, rows with items 4, 4, 6 become 1, 2, 3. A row
      // of item 1 later in the document stops that document's renumbering.
      case kItems:
        if (same_doc) {
          if (r.item > 1 && renumber) {
            c.item = ++items;
            c.column = 1;
          } else if (r.item == 1) {
            renumber = false;
          }
        } else if (r.item > 1) {
          renumber = true;
          items = 1;
          c.item = 1;
          c.column = 1;
        } else {
          renumber = false;
          items = 0;
        }
        break;
      // For example, with counter entering at 1: both column rows of document A's item 1 get item
      // 1 and ordinal 1, A's item 2 gets 2 and 2, and document B's first item gets item 1 and
      // ordinal 3.
      case kInstallation:
        // The columns of one original item keep one item number and one
        // ordinal.
        if (first || !same_doc) {
          items = 1;
          if (!first) ++counter;
        } else if (!same_item) {
          ++items;
          ++counter;
        }
        c.item = items;
        c.lp = counter;
        numbered = true;
        break;
      // A new document also counts as a new item. For example, rows A/1, A/1, A/2, B/1 with
      // counter entering at 5 get 5, 5, 6, 7.
      default:  // ordinals
        if (!same_item) ++counter;
        c.lp = counter;
        numbered = true;
        break;
    }
    prev_doc = r.document;
    prev_item = r.item;
    first = false;
  }
  return numbered;
}

// Numbers the months from month to last, each chunk starting at 1. The exception: when both
// cursors hold the same journal in a month, the open part continues from the year part's last
// ordinal plus one. For example, year rows of journal BA ending at 7 make the open rows of BA
// start at 8. Year chunks whose journal sorts no later than the open head's journal (Polish
// collation) go first. Both cursors must hold their rows grouped by month and then by journal.
void WG_MIES(TurnoverCursor& year, TurnoverCursor& open, int month, int last, int mode) {
  for (; month <= last && !(year.eof() && open.eof()); ++month) {
    while (in_month(year, month) || in_month(open, month)) {
      int counter = 1;
      if (in_month(year, month) && in_month(open, month)) {
        // The closed-month part of a journal first; the open-month part of
        // the same journal continues its numbering.
        std::string last_numbered;
        bool numbered = false;
        while (in_month(year, month) && in_month(open, month) &&
               xb::pl_compare(year.row().journal, open.row().journal) <= 0) {
          const std::string j = year.row().journal;
          counter = 1;
          numbered = NUM_LP(year, month, j, mode, counter);
          last_numbered = j;
        }
        const std::string j = open.row().journal;
        if (!last_numbered.empty() && j == last_numbered)
          counter = numbered ? counter + 1 : 1;
        else
          counter = 1;
        NUM_LP(open, month, j, mode, counter);
      } else {
        TurnoverCursor& t = in_month(year, month) ? year : open;
        const std::string j = t.row().journal;
        NUM_LP(t, month, j, mode, counter);
      }
    }
  }
}

// Numbers yearly ordinals. Each journal is taken from whichever cursor head comes first in Polish
// collation and is numbered from 1 across all its months. Chunks of the two cursors alternate
// month by month, with year chunks first when the months tie. Each cursor must hold a journal's
// rows together, in month order.
void WG_ROKU(TurnoverCursor& year, TurnoverCursor& open) {
  while (!(year.eof() && open.eof())) {
    std::string j;
    if (year.eof())
      j = open.row().journal;
    else if (open.eof())
      j = year.row().journal;
    else
      j = xb::pl_compare(year.row().journal, open.row().journal) <= 0 ? year.row().journal : open.row().journal;
    int counter = 1;
    auto chunk = [&](TurnoverCursor& t) {
      int c = counter;
      // counter moves past a chunk only when that chunk numbered a row, so a chunk of passed-over
      // rows leaves the next chunk starting where it would have.
      if (NUM_LP(t, t.row().month, j, kYearOrdinals, c)) counter = c + 1;
    };
    while (in_journal(year, j) || in_journal(open, j)) {
      if (in_journal(year, j) && in_journal(open, j)) {
        while (in_journal(year, j) && year.row().month <= open.row().month) chunk(year);
        if (in_journal(open, j)) chunk(open);
      } else {
        chunk(in_journal(year, j) ? year : open);
      }
    }
  }
}

namespace {

// ------------------------------------------------------------- the tables

// Both turnover tables of a run, each read once into its cursor.
struct RunTables {
  std::unique_ptr<TurnoverCursor> year, open;
};

dbf::Status collect(dbf::WorkArea& a, const Layout& l, KeyOrder order, RunFrame* frame,
                    std::unique_ptr<TurnoverCursor>* out) {
  return TurnoverCursor::collect(*a.table(), l, order, frame, out);
}

// Stops a run with the first failure of a table's scratch data; nothing
// has been written.
bool scratch_failed(const dbf::Status& s) {
  if (s) return false;
  message_box(xb::pl("Błąd pliku roboczego przenumerowania;") + frame::status_text(s) +
              xb::pl(";Nic nie zostało zmienione."));
  return true;
}

// The index files of OBRMC and OBRROCZ that are deleted before a rewrite, or at the user's choice.
const std::vector<std::string> kOpenIndexes = {"OBRMC.NTX", "OBRMC1.NTX", "OBRMC2.NTX"};
const std::vector<std::string> kYearIndexes = {"OBRROCZ.NTX", "OBRROCZ1.NTX", "OBRROCZ2.NTX", "OBRROCZ3.NTX"};

// Deletes index files one after another; false at the first that stays.
bool delete_indexes(const std::string& folder, const std::vector<std::string>& names) {
  for (const std::string& n : names)
    if (!KILL_FILE(folder + n)) return false;
  return true;
}
void close_table(int number) { tables::ZEVACLOSE(number); }

// The month range dialog of modes 1 and 2: "YYYY/MM" texts, each checked
// by OK_MC (strict); false on Esc.
bool ask_month_range(int mode, std::string* from, std::string* to) {
  std::string text = mode == kItems ? xb::pl("Przenumerowanie numerów dowodów.;UWAGA. Przenumerowane zostaną "
                                             "tylko dowody,; których nr-y pozycji zaczynają się; od liczby "
                                             "większej od 1.;")
                     : mode == kRegisterRecount ? xb::pl("Przeliczenie obrotów dzienników.;")
                                                : xb::pl("Przenumerowanie liczb porządkowych w dziennikach.;");
  text += xb::pl("Podaj zakres miesięcy :");
  Value v_from(*from), v_to(*to);
  const Value current(var_text("MEMMM"));
  // The valid blocks read v_from and v_to by reference. OK_MC is told which end is being edited (1
  // or 2) and gets the current month MEMMM. Only MYALERT's answer 1 accepts the range.
  auto field = [&](Value& v, const char* name, const char* prompt, int row, int which) {
    ui::AlertGetSpec s;
    s.binding = con::ref_binding(v);
    s.name = name;
    s.picture = "9999/99";
    s.prompt = xb::pl(prompt);
    s.row = row;
    s.valid = xb::make_block([&, which](xb::Args) { return Value(OK_MC(v_from, v_to, which, current, true)); });
    return Value(xb::ObjectPtr(ui::ALERTGET(s)));
  };
  std::vector<Value> args = {Value(text), Value::array({field(v_from, "mclicz", "Od rok/miesiąc: ", 0, 1),
                                                        field(v_to, "mclicz_do", "Do rok/miesiąc: ", 1, 2)})};
  if (xb::routines::call(xb::rn::MYALERT, xb::Args(args.data(), args.size())).num_or(0) != 1) return false;
  *from = v_from.str_or();
  *to = v_to.str_or();
  return true;
}

// Mode 5: the check rows into the caller's TDZ (when it has one) as
// {display text, sort key, difference text}.
bool register_check(const std::string& folder) {
  // A failed check ends the mode with false; an empty check only informs the user. The rows are
  // appended only when TDZ exists and is an array; otherwise they are dropped.
  JournalCheck check;
  if (!check_journal_register(folder, &check)) return false;
  if (!check.turnovers && check.rows.empty()) message_box(xb::pl("Brak obrotów dla wybranych miesięcy."));
  if (Value* tdz = xb::memvar::find("TDZ"); tdz && tdz->is_array())
    for (const JournalCheckRow& r : check.rows)
      tdz->items().push_back(Value::array({Value(r.display()), Value(r.key()), Value(r.difference_text())}));
  return true;
}

}  // namespace

namespace {

// The months of the run: asked for where the mode takes a range from the
// user, else the year's default range; false when the question is refused.
bool month_range(int mode, bool installation, int* from_io, int* to_io) {
  // from and to are both input and output. A range is asked for only when from is unset, the run
  // is not an installation, and the mode is items, monthly ordinals or the register recount; the
  // dialog is prefilled from the first month to MEMMM. Any end still unset afterwards takes the
  // year's default range, so yearly and installation runs never ask.
  int& from = *from_io;
  int& to = *to_io;
  if (from <= 0 && !installation && (mode == kItems || mode == kMonthOrdinals || mode == kRegisterRecount)) {
    std::string f = MCNUMPRAWD(Value(1), true), t = MCNUMPRAWD(Value(int(xb::val(var_text("MEMMM")).v)), true);
    if (!ask_month_range(mode, &f, &t)) return false;
    from = MCFIN(f);
    to = MCFIN(t);
  }
  {
    int f = 0, t = 0;
    default_month_range(&f, &t);
    if (from <= 0) from = f;
    if (to <= 0) to = t;
  }
  return true;
}

// One turnover table of the run: its area, layout and cursor.
struct RunTable {
  dbf::WorkArea* area;
  const Layout* layout;
  TurnoverCursor* cursor;
};

// A table whose cursor changed nothing is not prepared, swapped or stripped of its indexes. The
// register totals of mode 3 are written only after the swap succeeded.
bool write_changes(const std::string& folder, const RunTable& y, const RunTable& o, RunFrame& frame,
                   RegisterLock* register_lock, const JournalSums& sums, int from, int to) {
  // Both tables change together: each new file is prepared first and then
  // both are swapped in as one (WorkArea::swap_in_together), so a run ended
  // at any moment leaves both tables with their old numbers or both with
  // their new ones.
  bool ok = true;
  dbf::WorkArea& year_area = *y.area;
  dbf::WorkArea& open_area = *o.area;
  dbf::WorkArea::PreparedRewrite year_new, open_new;
  std::vector<std::pair<dbf::WorkArea*, dbf::WorkArea::PreparedRewrite*>> parts;
  std::vector<const std::vector<std::string>*> stale;
  auto prepare = [&](dbf::WorkArea& a, const Layout& l, TurnoverCursor& t, dbf::WorkArea::PreparedRewrite& p,
                     const std::vector<std::string>& indexes) {
    // Once one table has failed, the other is not prepared, so parts never holds a half set.
    if (!ok || t.changed() == 0) return;
    if (dbf::Status s = t.prepare_rewrite(a, l, &p); !s) {
      frame.hide();
      message_box(xb::pl("Nie udało się zapisać zbioru ") + std::string(a.alias()) + ";" + ::frame::status_text(s) +
                  xb::pl(";Nic nie zostało zmienione."));
      ok = false;
      return;
    }
    parts.push_back({&a, &p});
    stale.push_back(&indexes);
  };
  prepare(year_area, *y.layout, *y.cursor, year_new, kYearIndexes);
  prepare(open_area, *o.layout, *o.cursor, open_new, kOpenIndexes);
  // The regular indexes go before the swap: a run ended from here on leaves
  // tables whose next open indexes them anew.
  for (const std::vector<std::string>* names : stale)
    if (ok && !delete_indexes(folder, *names)) ok = false;
  if (ok && !parts.empty())
    if (dbf::Status s = dbf::WorkArea::swap_in_together(parts); !s) {
      frame.hide();
      message_box(xb::pl("Nie udało się zapisać zbiorów obrotów;") + ::frame::status_text(s));
      ok = false;
    }
  for (const auto& [a, p] : parts) a->drop_rewrite(*p);  // what was not swapped in
  if (ok && register_lock)
    if (dbf::Status s = write_register_totals(*register_lock->area(), sums, from, to); !s) {
      frame.hide();
      message_box(xb::pl("Nie udało się zapisać zbioru RDZIENN;") + ::frame::status_text(s));
      ok = false;
    }
  return ok;
}

// The indexes after the run: rebuilt at once by an installation run, else
// rebuilt or deleted as the user chooses.
void index_after_run(const std::string& folder, bool reopen) {
  // An installation reopens both tables with XIEC. Otherwise the box's first answer reopens them
  // with XIC, and any other answer deletes both index sets, warning for each table whose files
  // stay.
  if (reopen) {
    tables::ZEVAOPEN(134, "OBRROCZ", "XIEC", nullptr, folder);
    tables::ZEVAOPEN(133, "OBRMC", "XIEC", nullptr, folder);
  } else if (message_box("Wybierz:", {xb::pl("Przeindeksować zbiory obrotów"), xb::pl("Skasować zbiory indeksowe")}) ==
             1) {
    tables::ZEVAOPEN(134, "OBRROCZ", "XIC", nullptr, folder);
    tables::ZEVAOPEN(133, "OBRMC", "XIC", nullptr, folder);
  } else {
    if (!delete_indexes(folder, kOpenIndexes))
      message_box(xb::pl("UWAGA! Nie udało się skasować zbiorów indeksowych do OBRMC!"));
    if (!delete_indexes(folder, kYearIndexes))
      message_box(xb::pl("UWAGA! Nie udało się skasować zbiorów indeksowych do OBRROCZ!"));
  }
}

}  // namespace

// Runs one mode over folder_in. The register check and recount hand off to their own routines;
// every other mode reads, numbers and writes both turnover tables. The answer is true also when
// the user declines or there is nothing to number, and false on a refused question or a failure.
// back() reselects the caller's work area before most returns.
bool PRZEN_DZ(const std::string& folder_in, bool installation, int mode, int from, int to) {
  xb::RoutineFrame routine("PRZEN_DZ");
  const std::string folder = with_separator(folder_in);
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas || folder.empty() || mode < kYearOrdinals || mode > kRegisterCheck) return false;
  // The register recount and check renumber nothing and ask no question.
  if (mode == kRegisterCheck) return register_check(folder);
  const int selected = areas->selected();
  auto back = [&] { areas->select_number(selected); };
  if (!month_range(mode, installation, &from, &to)) {
    back();
    return false;
  }
  if (mode == kRegisterRecount) return recount_journal_register(folder, installation, from, to);
  // Mode 3 holds the register from before the turnover tables open to the
  // end of the run.
  std::optional<RegisterLock> register_lock;
  // The optional holds the lock until PRZEN_DZ returns, so it covers both the summing and the
  // register write.
  if (mode == kInstallation) {
    register_lock.emplace(folder, installation, true);
    if (!register_lock->locked()) return false;
  }
  // Leftovers of the temporary indexes of earlier runs.
  if (!KILL_FILE(folder + "OBRR.NTX") || !KILL_FILE(folder + "OBRM.NTX")) {
    back();
    return false;
  }
  // An installation opens both tables with the extra letter E. When OBRMC fails to open, the
  // OBRROCZ already opened is closed again.
  const std::string letters = installation ? "XNE" : "XN";
  if (!tables::ZEVAOPEN(134, "OBRROCZ", letters, nullptr, folder)) {
    back();
    return false;
  }
  if (!tables::ZEVAOPEN(133, "OBRMC", letters, nullptr, folder)) {
    close_table(134);
    back();
    return false;
  }
  auto close_both = [&] {
    close_table(134);
    close_table(133);
    back();
  };
  dbf::WorkArea* year_area = area_of("OBRROCZ");
  dbf::WorkArea* open_area = area_of("OBRMC");
  const bool entry_date = var_true("MEMDZDAT");
  // Layouts depend on MEMDZDAT. A table whose layout is not complete stops the run before anything
  // is read.
  const Layout ly = year_area ? layout_of(*year_area->table(), entry_date) : Layout{};
  const Layout lo = open_area ? layout_of(*open_area->table(), entry_date) : Layout{};
  if (!year_area || !open_area || !ly.complete() || !lo.complete()) {
    close_both();
    return false;
  }
  RunFrame frame(mode, uint64_t(year_area->reccount()) + open_area->reccount());
  const KeyOrder order{mode == kYearOrdinals, !installation && mode != kInstallation};
  std::unique_ptr<TurnoverCursor> year_c, open_c;
  dbf::Status read = collect(*year_area, ly, order, &frame, &year_c);
  if (read) read = collect(*open_area, lo, order, &frame, &open_c);
  // No question of the run is asked over the frame.
  if (!read) frame.hide();
  if (scratch_failed(read)) {
    close_both();
    return false;
  }
  TurnoverCursor& year = *year_c;
  TurnoverCursor& open = *open_c;
  // A filled LP field on the first year row means the journals were numbered before. Declining the
  // question ends the run with true and nothing changed; installation runs skip the question.
  if (!installation && !year.eof()) {
    const char* rec = nullptr;
    const bool numbered =
        year_area->table()->view_record(year.row().recno, &rec).is_ok() && !xb::blank_text(ly.lp.in(rec));
    if (numbered) frame.hide();
    if (numbered && message_box(xb::pl("Dzienniki były już naliczane. Czy ponownie numerować i naliczać dzienniki ?"),
                                {"TAK", "NIE"}) != 1) {
      close_both();
      return true;
    }
  }
  // Month modes start at from; yearly ordinals always renumber the whole year.
  if (mode != kYearOrdinals) {
    year.skip_before(STRMCFIN(from));
    open.skip_before(STRMCFIN(from));
  }
  // first is the earliest month left at either cursor head; for example, year at 3 and open at 5
  // give 3. With both cursors empty it stays at to.
  int first = to;
  if (!year.eof() && !open.eof())
    first = std::min(year.row().month, open.row().month);
  else if (!year.eof())
    first = year.row().month;
  else if (!open.eof())
    first = open.row().month;
  const bool empty = year.eof() && open.eof();
  // Mode 3 goes on even with no turnovers, so its register totals are still summed and written.
  if ((empty || first > to) && mode != kInstallation) {
    frame.hide();
    message_box(xb::pl("Brak obrotów dla wybranych miesięcy."));
    close_both();
    return true;
  }
  if (mode == kYearOrdinals)
    WG_ROKU(year, open);
  else
    WG_MIES(year, open, first, to, mode);
  // The rows after the walk still carry their journal fill.
  year.drain();
  open.drain();
  frame.finish();
  if (std::max(year.largest(), open.largest()) > kOrdinalLimit) {
    frame.hide();
    message_box(xb::pl("Liczba porządkowa nie mieści się w sześciu pozycjach.;Nic nie zostało zmienione."));
    close_both();
    return false;
  }
  // A failure here, like a read failure, stops the run with nothing changed.
  dbf::Status sorted = year.finish_changes();
  if (sorted) sorted = open.finish_changes();
  if (!sorted) frame.hide();
  if (scratch_failed(sorted)) {
    close_both();
    return false;
  }
  // Mode 3's register totals, summed before anything is written (a filled
  // journal counts as "DZ ").
  JournalSums sums;
  if (register_lock) {
    std::vector<std::string> messages;
    dbf::Status s = sum_turnovers(*year_area->table(), from, to, true, &sums, &messages);
    if (s) s = sum_turnovers(*open_area->table(), from, to, true, &sums, &messages);
    // A message from summing is as final as a failed read: the first one is shown and nothing is
    // written.
    if (!s || !messages.empty()) {
      frame.hide();
      message_box((s ? messages.front() : ::frame::status_text(s)) + xb::pl(";Nic nie zostało zmienione."));
      close_both();
      return false;
    }
  }
  const bool ok = write_changes(folder, {year_area, &ly, &year}, {open_area, &lo, &open}, frame,
                                register_lock ? &*register_lock : nullptr, sums, from, to);
  // Both tables are closed before the indexes are handled, so index_after_run opens them afresh.
  close_table(134);
  close_table(133);
  frame.hide();  // the work is done: the index question and boxes come on a clean screen
  // reopen is true for mode 3 and for an installation run of any mode.
  index_after_run(folder, mode == kInstallation || installation);
  // Leftovers of temporary indexes: nothing opens them, and the next run
  // deletes them before it starts (or stops there), so one that stays now
  // harms nothing.
  (void)KILL_FILE(folder + "OBRR.NTX");
  (void)KILL_FILE(folder + "OBRM.NTX");
  back();
  return ok;
}

bool PRZ_POZ() { return PRZEN_DZ(SETARCH("01_BA1"), false, kItems); }

// After the recount, the RDZN work area, when one is open, is selected in place of the area
// PRZEN_DZ restored.
bool PRZ_OBR() {
  const bool ok = PRZEN_DZ(SETARCH("01_BA1"), false, kRegisterRecount);
  if (dbf::WorkAreas* areas = dbf::WorkAreas::installed(); areas && areas->find_alias("RDZN") > 0)
    areas->select_number(areas->find_alias("RDZN"));
  return ok;
}

// The installation run of mode 3, on the folder the SETDRVRPATH routine answers for 01_BA1.
bool PRZ_INST() {
  return PRZEN_DZ(with_separator(call(xb::rn::SETDRVRPATH, {Value("01_BA1")}).str_or()), true, kInstallation);
}

// Reloads the module's settings from the year folder first; a missing file is reported and still
// counts as handled. A MEMNUMDZ starting with R selects yearly ordinals and anything else monthly
// ones. The answer is true whatever the run gives.
bool PRZ_DZ() {
  const std::string path = year_folder("00_FIN") + module_symbol() + "mem.mem";
  if (!FKVARLOAD(path)) {
    message_box(xb::pl("Brak zbioru ") + path + xb::pl(" !; Prawdopodobnie błędnie ustawiony rok !"));
    return true;
  }
  const std::string kind = var_text("MEMNUMDZ");
  PRZEN_DZ(SETARCH("01_BA1"), false, !kind.empty() && kind[0] == 'R' ? kYearOrdinals : kMonthOrdinals);
  return true;
}

// Answers whether yearly numbering is in force when the dialog closes: the kind the user marked
// when it was saved, else the one loaded.
bool UST_NUM() {
  const std::string path = year_folder("00_FIN") + module_symbol() + "mem.mem";
  if (!FKVARLOAD(path)) {
    message_box(xb::pl("Brak zbioru ") + path + xb::pl(" !; Prawdopodobnie błędnie ustawiony rok !"));
    return true;
  }
  bool annual = var_text("MEMNUMDZ") == "R";
  con::Console& c = con::active_console();
  const con::ScreenKeeper saved(c, 0, 0, 24, 79);
  if (xb::routines::exists("RAMKA")) call("RAMKA", {Value(xb::pl("ZMIANA SPOSOBU NUMERACJI DZIENNIKÓW"))});
  // The two kinds as radio buttons in a double frame over rows 14-20,
  // columns 28-63, the marks in the heading's column; OK stores the marked
  // kind, Esc or Cancel leaves the one in force.
  auto marked = std::make_shared<bool>(annual);
  std::vector<con::GetPtr> kinds;  // both shown again when one is chosen
  // Each button's blocks keep their own copy of the marked pointer. The label block reads it on
  // every display, so redisplaying both buttons after a choice moves the mark to the chosen one.
  auto kind_button = [&marked, &kinds](bool yearly, int row, const char* help, const char* label_utf8) {
    const std::string label = xb::pl(label_utf8);
    ui::ButtonSpec s;
    s.kind = ui::kRadio;
    s.row = row;
    s.col = 29;
    s.help = help;
    s.value = Value(yearly);
    s.label = Value(xb::make_block([marked, yearly, label](xb::Args) {
      return Value((*marked == yearly ? "(\xFE) " : "( ) ") + label);
    }));
    s.action = xb::make_block([marked, yearly, shown = &kinds](xb::Args) {
      *marked = yearly;
      for (const con::GetPtr& g : *shown) g->display(con::active_console());
      return Value();
    });
    return ui::BUTTONNEW(s);
  };
  c.box(14, 28, 20, 63, std::string(con::kFrameDouble) + " ");
  c.write_at(15, 29, xb::pl("   Sposób numeracji dzienników:"));
  kinds = {kind_button(false, 16, "FK_TYP_MIE", "Numeracja w ramach miesiąca"),
           kind_button(true, 17, "FK_TYP_ROC", "Numeracja w ramach roku")};
  ui::READMODAL({kinds[0], kinds[1], ui::BUTTONOK({}, "", 19, 37), ui::BUTTONCANCEL({}, "", 19, 45)});
  // The save happens unless the dialog ended on Esc.
  if (c.last_key() != con::K_ESC) {
    const Value in_force = var_value("MEMNUMDZ");
    set_var("MEMNUMDZ", Value(*marked ? "R" : "M"));
    if (FKVARSAVE(path, "mem*")) {
      annual = *marked;
    } else {  // the write error was shown; the kind in force stays, in memory as in the file
      set_var("MEMNUMDZ", in_force);
      message_box(xb::pl("Sposób numeracji dzienników nie został zmieniony."));
    }
  }
  return annual;
}

// Scans every OBRROCZ record in physical order and calls POB_OSTP once per distinct DZIENNIK text,
// answering pairs of {journal, last ordinal}. An empty array comes back when OBRROCZ is not open,
// POB_OSTP is not defined or the field is missing. An unreadable record ends the scan with the
// pairs found so far.
Value POB_POZ(const std::string& month, bool annual) {
  Value list = Value::array();
  dbf::WorkArea* a = area_of("OBRROCZ");
  if (!a || !xb::routines::exists("POB_OSTP")) return list;
  const int pos = a->field_pos("DZIENNIK");
  if (pos < 0) return list;
  std::vector<std::string> seen;
  for (uint32_t r = 1; r <= a->reccount(); ++r) {
    const char* rec = nullptr;
    if (!a->table()->view_record(r, &rec)) break;
    const dbf::Field* f = &a->table()->fields()[size_t(pos)];
    // The journal key is the field's raw text at its full width.
    std::string j(rec + f->offset, f->len());
    if (std::find(seen.begin(), seen.end(), j) != seen.end()) continue;
    seen.push_back(j);
    Value last = call("POB_OSTP", {Value(j), Value(month), Value(annual)});
    list.items().push_back(Value::array({Value(j), Value(int(last.num_or(0)))}));
  }
  return list;
}

// Renumbers the ordinals of OBRMC's rows for one month, journal by journal. Each journal starts at
// the last ordinal listed for it plus one, or at 1 when the list has no entry for it; a later
// entry for the same journal wins. For example, {BA, 12} makes BA's month start at 13.
bool PRZ_DZN(bool annual, const Value& list, const std::string& month) {
  (void)annual;
  dbf::WorkArea* a = area_of("OBRMC");
  const Layout l = a ? layout_of(*a->table(), var_true("MEMDZDAT")) : Layout{};
  std::unique_ptr<TurnoverCursor> cursor;
  if (!a || !l.complete()) return false;
  if (scratch_failed(collect(*a, l, KeyOrder{false, true}, nullptr, &cursor))) return false;
  TurnoverCursor& t = *cursor;
  // The month text is read as a number, so "05" gives 5, and the cursor skips to that month.
  const int m = int(xb::val(month).v);
  t.skip_before(STRMCFIN(m));
  if (!in_month(t, m)) {
    message_box(xb::pl("Brak obrotów w zbiorze OBRMC dla bieżącego miesiąca."));
    return false;
  }
  while (in_month(t, m)) {
    const std::string j = t.row().journal;
    int start = 1;
    if (list.is_array())
      for (const Value& e : list.items())
        if (e.is_array() && e.items().size() > 1 && e.items()[0].str_or() == j) start = int(e.items()[1].num_or(0)) + 1;
    NUM_LP(t, m, j, kMonthOrdinals, start);
  }
  t.drain();
  if (t.largest() > kOrdinalLimit) {
    message_box(xb::pl("Liczba porządkowa nie mieści się w sześciu pozycjach.;Nic nie zostało zmienione."));
    return false;
  }
  if (scratch_failed(t.finish_changes())) return false;
  // With no row changed, the table and its indexes are left untouched.
  if (t.changed() == 0) return true;
  // The folder is the table's path up to and including its last '/'; for example,
  // "/data/OBRMC.DBF" gives "/data/".
  const std::string folder = a->table()->path().substr(0, a->table()->path().rfind('/') + 1);
  a->clear_orders();
  // An index left beside the rewritten table would be opened with it: the
  // rewrite waits until every one is gone.
  for (const std::string& n : kOpenIndexes) {
    plat::FileInfo info;
    // A failed remove counts only when stat still finds the file, so an index that never existed
    // does not stop the rewrite.
    if (!plat::fs().remove(folder + n) && plat::fs().stat(folder + n, &info)) {
      message_box(xb::pl("UWAGA! Nie udało się skasować zbiorów indeksowych do OBRMC!;Nic nie zostało zmienione."));
      return false;
    }
  }
  if (dbf::Status s = t.rewrite(*a, l); !s) {
    message_box(xb::pl("Nie udało się zapisać zbioru OBRMC;") + ::frame::status_text(s));
    return false;
  }
  return true;
}

// With ask nil or true, the user must confirm with the second button; any other ask skips the
// question. Tables not open on entry are opened here, and OBRROCZ is closed again if it was opened
// here. OBRMC is closed after the renumbering and reopened with XIC, then once more with no
// letters when it was open on entry. The answer is true once the question is passed and both
// tables are open.
bool PRZ_DZ_MIES(const Value& ask) {
  if ((ask.is_nil() || (ask.is_bool() && ask.boolean())) &&
      message_box(xb::pl("Przenumerowanie dzienników działa na zbiorze; obrotów miesięcznych.; Funkcja powoduje "
                         "indeksowanie zbiorów."),
                  {"Rezygnacja", "Przenumerowanie"}) != 2)
    return false;
  const std::string params = year_folder("00_FIN") + module_symbol() + "mem.mem";
  // The settings loaded at the module's start stay in force when the file
  // cannot be read afresh.
  (void)FKVARLOAD(params);
  const std::string folder = SETARCH("01_BA1");
  const bool open_here = !area_of("OBRMC"), year_here = !area_of("OBRROCZ");
  if (open_here && !tables::ZEVAOPEN(133, "OBRMC", "NX", nullptr, folder)) return false;
  if (year_here && !tables::ZEVAOPEN(134, "OBRROCZ", "X", nullptr, folder)) {
    if (open_here) close_table(133);
    return false;
  }
  // The month is the last two characters of MEMMM, or all of it when it is shorter.
  const std::string mm = var_text("MEMMM"), month = mm.size() >= 2 ? mm.substr(mm.size() - 2) : mm;
  const bool annual = var_text("MEMNUMDZ") == "R";
  const Value list = POB_POZ(month, annual);
  if (xb::routines::exists("RAMKA")) call("RAMKA", {Value(xb::pl("Przenumerowanie dzienników obr. miesięcznych"))});
  // PRZ_DZN tells the user of its own failure; the answer here says only
  // that the renumbering was not refused.
  PRZ_DZN(annual, list, month);
  close_table(133);
  if (!tables::ZEVAOPEN(133, "OBRMC", "XIC", nullptr, folder))
    message_box(xb::pl("UWAGA! Nie udało się skasować zbiorów indeksowych do OBRMC!"));
  if (!open_here) tables::ZEVAOPEN(133, "OBRMC", "", nullptr, folder);
  if (year_here) close_table(134);
  return true;
}

void set_renumber_sort_memory(size_t bytes) { set_sort_memory(bytes); }

// Each routine reads its arguments by position. The PRZEN_DZ entry passes only the folder, the
// installation flag and the mode.
void register_renumber() {
  xb::routines::define("PRZ_DZ_MIES", [](xb::Args a) { return Value(PRZ_DZ_MIES(xb::arg(a, 0))); });
  xb::routines::define("POB_POZ", [](xb::Args a) {
    return POB_POZ(xb::str_arg(a, 0), xb::bool_arg(a, 1));
  });
  xb::routines::define("PRZ_DZN", [](xb::Args a) {
    return Value(PRZ_DZN(xb::bool_arg(a, 0), xb::arg(a, 1), xb::str_arg(a, 2)));
  });
  namespace r = xb::routines;
  r::define("PRZEN_DZ", [](xb::Args a) {
    return Value(PRZEN_DZ(xb::str_arg(a, 0), xb::bool_arg(a, 1), xb::int_arg(a, 2)));
  });
  r::define("PRZ_POZ", [](xb::Args) { return Value(PRZ_POZ()); });
  r::define("PRZ_OBR", [](xb::Args) { return Value(PRZ_OBR()); });
  r::define("PRZ_INST", [](xb::Args) { return Value(PRZ_INST()); });
  r::define("PRZ_DZ", [](xb::Args) { return Value(PRZ_DZ()); });
  r::define("UST_NUM", [](xb::Args) { return Value(UST_NUM()); });
}

}  // namespace fk
