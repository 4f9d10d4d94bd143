/*
 * Decides whether an account is a settlement account from the chart DEFPLK, and registers that
 * test as ROZRACH. The answer comes from the chart record whose KONTO is a prefix of the account.
 */
#include "fk/accounts.h"

#include <algorithm>
#include <string>

#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

std::string field_text(dbf::WorkArea& a, std::string_view name) {
  xb::Value v;
  if (!a.get(name, v) || !v.is_str()) return {};
  return std::string(xb::alltrim(v.str()));
}

}  // namespace

bool ROZRACH(std::string_view account) {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas) return false;
  int n = areas->find_alias("DEFPLK");
  if (n <= 0) return false;
  dbf::WorkArea& a = *areas->area(n);
  std::string acc(xb::rtrim(account));
  // True when the current record is not at end of file and its trimmed KONTO is a non-empty prefix
  // of the account.
  auto prefix_here = [&] {
    std::string k = field_text(a, "KONTO");
    return !a.eof() && !k.empty() && acc.compare(0, k.size(), k) == 0;
  };
  auto settlement = [&] { return field_text(a, "TYP_K") == "R"; };
  // The current record is tried first, so no seek is made when it already matches.
  if (prefix_here()) return settlement();
  const xb::Value* synt = xb::memvar::find("MEMSYNT");
  // Prefixes of length 1..limit are sought: account "2011234" with MEMSYNT 3 tries "2", "20" and
  // "201".
  int limit = synt && synt->is_num() ? int(synt->num()) : int(acc.size());
  limit = std::min(limit, int(acc.size()));
  for (int i = 1; i <= limit; ++i) {
    // A prefix that is not found ends the search with false, before any longer prefix is tried.
    if (!a.seek(xb::Value(acc.substr(0, size_t(i))), true) || !a.found() || a.eof()) return false;
    if (prefix_here()) return settlement();
  }
  return false;
}

void register_accounts() {
  xb::routines::define("ROZRACH", [](xb::Args a) { return xb::Value(ROZRACH(xb::arg(a, 0).str_or())); });
}

}  // namespace fk
