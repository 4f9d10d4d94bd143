// The turnover tables as the renumbering walks see them: one sequential
// pass collects a key record per turnover record (the run's sort key in
// PL852 weights, the record number, and what the walk compares) into a
// bounded-memory sort; a cursor hands the sorted rows to the walk one at a
// time and passes each row's new values to a second sort by record number,
// which the table's one rewrite then applies in record order.  Memory is
// the two sorts' budgets whatever the table size; the scratch data lives in
// unnamed files beside the table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dbf/status.h"
#include "dbf/work_area.h"
#include "fk/maintenance/record_sort.h"

namespace fk {

class RunFrame;

// The fields a run reads and writes, by name.
struct FieldAt {
  int pos = -1;
  uint32_t off = 0;
  uint16_t len = 0;
  std::string_view in(const char* rec) const { return pos < 0 ? std::string_view() : std::string_view(rec + off, len); }
};
struct Layout {
  FieldAt mm, journal, date, document, item, column, trans, lp;
  bool complete() const {
    return mm.pos >= 0 && journal.pos >= 0 && date.pos >= 0 && document.pos >= 0 && item.pos >= 0 &&
           column.pos >= 0 && lp.pos >= 0;
  }
};
// `entry_date`: the key's date is DATA_K (MEMDZDAT), else DATA_DOW.
Layout layout_of(const dbf::Table& t, bool entry_date);

// One turnover record as the walk sees it.
struct TurnoverRow {
  uint32_t recno = 0;
  int month = 0;             // VAL(MM)
  std::string journal;       // DZIENNIK (an empty one already "DZ ")
  std::string document;      // NRDOW
  int item = 0;              // NR_POZ
  bool passed_over = false;  // TRANS "0"
  std::string_view mm_key;   // the key's MM in weights (until the next row)
};

// The new values of one record (-1: unchanged).
struct TurnoverChange {
  int32_t lp = -1;
  int32_t item = -1;
  int16_t column = -1;
  bool journal_filled = false;
  bool any() const { return lp >= 0 || item >= 0 || column >= 0 || journal_filled; }
};

// Key order of a run: journal first (annual ordinals) or month first, with
// or without the item and column.
struct KeyOrder {
  bool journal_first = false;
  bool with_items = true;
};

// The byte budget of each of a run's sorts (tests and benchmarks lower it
// to force runs on small tables).
size_t sort_memory();
void set_sort_memory(size_t bytes);

// One table's rows in key order, one at a time.
class TurnoverCursor {
 public:
  // Reads `t` once (block reads) into the key sort; scratch files go to
  // the table's folder.
  static dbf::Status collect(const dbf::Table& t, const Layout& l, KeyOrder order, RunFrame* frame,
                             std::unique_ptr<TurnoverCursor>* out);
  ~TurnoverCursor();

  bool eof() const { return eof_; }
  const TurnoverRow& row() const { return row_; }
  // The new values of the current row (the journal fill already in).
  TurnoverChange& change() { return change_; }
  // Hands the current row's change on and moves to the next row.
  void next();
  // Moves on to the first row whose MM is not before `mm` (month-first
  // order), handing on the changes of the rows passed.
  void skip_before(std::string_view mm);
  // Moves to the end, handing on every change.
  void drain();

  // After the walk: the changes in record-number order.
  dbf::Status finish_changes();
  // Applies the changes in the table's one rewrite (its orders rebuilt).
  dbf::Status rewrite(dbf::WorkArea& a, const Layout& l);
  // The same rewrite's new file, prepared to be swapped in together with
  // another table's (WorkArea::swap_in_together).
  dbf::Status prepare_rewrite(dbf::WorkArea& a, const Layout& l, dbf::WorkArea::PreparedRewrite* out);

  uint64_t changed() const { return changed_; }
  int64_t largest() const { return largest_; }
  // The first failure of the sorts (reading or writing scratch data).
  dbf::Status status() const;

 private:
  TurnoverCursor(const Layout& l, size_t doc_len, size_t key_len, const std::string& folder, RunFrame* frame);
  void load(const char* rec);

  Layout layout_;
  size_t doc_len_, key_len_;
  size_t mm_at_ = 0;  // where the key's MM starts
  std::unique_ptr<RecordSort> keys_, changes_;
  RunFrame* frame_;
  TurnoverRow row_;
  TurnoverChange change_;
  bool eof_ = true;
  uint64_t read_ = 0, changed_ = 0;
  int64_t largest_ = 0;
  dbf::Status failed_;
};

}  // namespace fk
