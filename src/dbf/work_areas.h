// WorkAreas: the numbered work areas of the program and the selected one.
//
// Areas 1..kMaxAreas exist from the start (objects made on first use); one
// is selected (1 at start).  Aliases are unique among the areas in use
// (case-insensitive, kept upper case).  The set is the evaluator's context
// while it is installed (`install`), so field references, RECNO() and the
// other table routines see the same selected area.
//
// The network-error flag (NETERR) is set by a refused append lock and by a
// sharing violation on open, and cleared by a successful open or append.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "dbf/driver.h"
#include "dbf/work_area.h"
#include "xbase/eval/context.h"

namespace dbf {

class WorkAreas final : public xb::eval::EvalContext {
 public:
  WorkAreas();
  ~WorkAreas() override;  // closes every table
  WorkAreas(const WorkAreas&) = delete;
  WorkAreas& operator=(const WorkAreas&) = delete;

  // Makes this set the process's evaluation context and the one the table
  // routines use.  The destructor uninstalls it.
  void install();
  // The installed set (nullptr when none).
  static WorkAreas* installed();

  // Area `n` (1..kMaxAreas); nullptr outside the range.
  WorkArea* area(int n);
  // The selected area (in use or not).
  WorkArea& selected_area() { return *area(selected_); }
  // Number of the area with alias `alias`, 0 when none.
  int find_alias(std::string_view alias) const;
  // The lowest area number from `from` up with no table in use, 0 if none.
  int free_area(int from = 1) const;

  // Selection by number (0: the lowest free area) or by alias; answers the
  // previously selected number, or 0 (selection unchanged) for an unknown
  // alias or a number out of range.
  int select_number(int n);
  int select_alias(std::string_view alias);

  // USE: opens `path` in area `n` (0: the selected one) under `alias` with
  // the driver named `driver` ("" the default).  An alias in use in another
  // area fails with general code 21 ("alias already in use").
  Status use(int n, const std::string& path, std::string alias, OpenMode mode,
             std::string_view driver = {});
  Status close(int n);  // 0: the selected area
  // Closes every table (each one even after another failed) and answers the
  // first failure: records or keys that did not reach the files.
  Status close_every();
  // The same where nobody can be told any more (the end of a run, a
  // destructor): failures are not answered.
  void close_all();

  bool neterr() const { return neterr_; }
  void set_neterr(bool v) { neterr_ = v; }

  // ---- EvalContext ----
  xb::eval::FieldSource* current() override;
  xb::eval::FieldSource* by_alias(std::string_view alias) override;
  xb::eval::FieldSource* by_number(int number) override;
  int selected() const override { return selected_; }
  int select(int number) override;
  int area_of(std::string_view alias) override { return find_alias(alias); }

 private:
  std::array<std::unique_ptr<WorkArea>, kMaxAreas + 1> areas_;
  int selected_ = 1;
  bool neterr_ = false;
  xb::eval::EvalContext* previous_context_ = nullptr;
  bool installed_ = false;
};

}  // namespace dbf
