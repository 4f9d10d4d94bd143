/*
 * Keeps the numbered work areas, each created on first request and kept until destruction, and the
 * number of the selected one. Once installed it is the evaluation context, so expressions reach
 * fields through current, by_alias and by_number; destruction closes every table and puts back the
 * context that install replaced. Aliases are compared upper case with surrounding blanks trimmed.
 * use resolves the driver and the alias, refuses an alias held by another area, and closes the
 * area before opening.
 */
#include "dbf/work_areas.h"

#include "platform/paths.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/error.h"

namespace dbf {

namespace {
// The collection installed last, answered by installed(); a destructor clears it only while it
// still points at that collection.
WorkAreas* g_installed = nullptr;
}

WorkAreas::WorkAreas() = default;

WorkAreas::~WorkAreas() {
  close_all();
  if (installed_) {
    xb::eval::set_eval_context(previous_context_);
    if (g_installed == this) g_installed = nullptr;
  }
}

void WorkAreas::install() {
  if (installed_) return;
  previous_context_ = xb::eval::set_eval_context(this);
  g_installed = this;
  installed_ = true;
}

WorkAreas* WorkAreas::installed() { return g_installed; }

WorkArea* WorkAreas::area(int n) {
  if (n < 1 || n > kMaxAreas) return nullptr;
  auto& a = areas_[size_t(n)];
  // Any number from 1 to kMaxAreas gets an area, whether or not a table is in use there.
  if (!a) a = std::make_unique<WorkArea>(*this, n);
  return a.get();
}

int WorkAreas::find_alias(std::string_view alias) const {
  std::string up = xb::pl_upper(alias);
  while (!up.empty() && up.back() == ' ') up.pop_back();
  while (!up.empty() && up.front() == ' ') up.erase(up.begin());
  // A blank alias matches no area; 0 is never an area number, so it means none.
  if (up.empty()) return 0;
  for (int i = 1; i <= kMaxAreas; ++i) {
    const auto& a = areas_[size_t(i)];
    if (a && a->in_use() && a->alias() == up) return i;
  }
  return 0;
}

int WorkAreas::free_area(int from) const {
  for (int i = std::max(from, 1); i <= kMaxAreas; ++i) {
    const auto& a = areas_[size_t(i)];
    if (!a || !a->in_use()) return i;
  }
  return 0;
}

int WorkAreas::select_number(int n) {
  // 0 picks the lowest unused area; when all 1024 are in use free_area answers 0 and the selection
  // stays as it was.
  if (n == 0) n = free_area();
  if (n < 1 || n > kMaxAreas) return 0;
  int prev = selected_;
  selected_ = n;
  return prev;
}

int WorkAreas::select_alias(std::string_view alias) {
  int n = find_alias(alias);
  return n ? select_number(n) : 0;
}

// An out-of-range number leaves the selection alone but still answers the previous one.
int WorkAreas::select(int number) {
  int prev = selected_;
  if (number >= 1 && number <= kMaxAreas) selected_ = number;
  return prev;
}

Status WorkAreas::use(int n, const std::string& path, std::string alias, OpenMode mode, std::string_view driver) {
  if (n == 0) n = selected_;
  WorkArea* a = area(n);
  if (!a) return Status::error(xb::kGenArg, xb::pl("Niedozwolony numer obszaru: ") + std::to_string(n));
  Driver* d = driver.empty() ? drivers().default_driver() : drivers().find(driver);
  if (!d) return Status::error(xb::kGenArg, xb::pl("Nieznany sterownik: ") + std::string(driver));
  // Example: "C:\data\klienci.dbf" gives "klienci"; a name with only a leading dot, such as ".x",
  // keeps it.
  if (alias.empty()) {
    size_t slash = path.find_last_of("/\\");
    alias = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = alias.rfind('.');
    if (dot != std::string::npos && dot > 0) alias.resize(dot);
  }
  // The same alias already in area n is allowed, since that area is closed before the open.
  int other = find_alias(alias);
  if (other && other != n)
    return Status::error(xb::kGenOpen, xb::pl("Alias już używany: ") + xb::pl_upper(alias), plat::program_form(path));
  DBF_TRY(a->close());
  Status s = a->use(path, alias, mode, d);
  // Set or cleared by every use, so it reflects only the last open.
  neterr_ = s.is_sharing_violation();
  return s;
}

Status WorkAreas::close(int n) {
  WorkArea* a = area(n == 0 ? selected_ : n);
  if (!a) return Status::ok();
  return a->close();
}

Status WorkAreas::close_every() {
  Status first;
  for (auto& a : areas_) {
    if (!a || !a->in_use()) continue;
    Status s = a->close();
    // Only the first failure is kept; the remaining areas are still closed.
    if (first && !s) first = s;
  }
  return first;
}

// Nobody to tell here (see the header): close_every is the close that answers.
void WorkAreas::close_all() { (void)close_every(); }

xb::eval::FieldSource* WorkAreas::current() {
  WorkArea* a = area(selected_);
  return a && a->in_use() ? a : nullptr;
}

xb::eval::FieldSource* WorkAreas::by_alias(std::string_view alias) {
  int n = find_alias(alias);
  // find_alias returns only areas with a table in use, so no further check is needed.
  return n ? area(n) : nullptr;
}

xb::eval::FieldSource* WorkAreas::by_number(int number) {
  WorkArea* a = area(number);
  return a && a->in_use() ? a : nullptr;
}

}  // namespace dbf
