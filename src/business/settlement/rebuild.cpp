// The id table rebuilt from the documents, and its check.
//
// The rebuild never leaves an empty or partial id table, which would hand
// out ids the documents already carry: the table is first given enough
// removed (blank, deleted) records, which ADDRECALL may reuse at any time,
// and then rewritten into a new file holding exactly the documents' ids,
// swapped in whole (a run killed at any moment leaves the old file or the
// new one).
#include <algorithm>
#include <set>
#include <vector>

#include "business/currency/table_use.h"
#include "business/settlement/settlement.h"
#include "dbf/os_file.h"
#include "dbf/work_area.h"
#include "platform/paths.h"
#include "tables/areas.h"
#include "tables/table_open.h"

namespace biz {
namespace {

constexpr int kDocumentTable = 65;
constexpr int kIdTable = 64;

std::string raw_id(dbf::WorkArea& a) {
  const int pos = a.field_pos("DOKID");
  return pos < 0 ? std::string() : std::string(a.field_raw(pos));
}

// The DOKID of every live record, from the top of the current order.
std::vector<std::string> live_ids(dbf::WorkArea& a) {
  std::vector<std::string> out;
  for (dbf::Status s = a.go_top(); s.is_ok() && !a.eof(); s = a.skip(1))
    if (!a.deleted()) out.push_back(raw_id(a));
  return out;
}

// The ids of the documents, or empty optional when the table cannot be read.
std::optional<std::vector<std::string>> document_ids() {
  TableUse docs(kDocumentTable, "HP");
  if (!docs.ok()) return std::nullopt;
  return live_ids(docs.area());
}

// Gives the id table at least `count` records, the added ones removed.
dbf::Status make_room(dbf::WorkArea& a, size_t count) {
  while (a.reccount() < count) {
    DBF_TRY(a.append_blank());
    DBF_TRY(a.delete_record());
  }
  return a.commit();
}

// The rewrite: record n (1-based) gets the n-th id and is live; records
// past the ids are left out.
dbf::Status rewrite_ids(dbf::WorkArea& a, const std::vector<std::string>& ids) {
  const int pos = a.field_pos("DOKID");
  if (pos < 0) return dbf::Status::error(0, "DOKID", "IDOBROT.DBF");
  const uint32_t offset = a.field(pos)->offset;
  return a.rewrite(
      [&](uint32_t recno, char* rec) {
        if (recno > ids.size()) return false;
        rec[0] = ' ';
        std::copy_n(ids[recno - 1].data(), std::min<size_t>(ids[recno - 1].size(), kIdLength), rec + offset);
        return true;
      },
      "REBUILDID");
}

}  // namespace

bool ISARC() { return dbf::file_exists(plat::resolve("\\QZ\\INSTAL\\ARCDEF.DBF")); }

int REBUILDID(bool check) {
  if (ISARC()) return 1;
  dbf::WorkAreas& areas = tables::work_areas();
  const int caller = areas.selected();
  std::optional<std::vector<std::string>> ids = document_ids();
  bool ok = ids.has_value();
  if (ok) {
    tables::ZEVACLOSE(kIdTable);
    ok = tables::ZEVAOPEN(kIdTable, {}, "XP");
  }
  if (ok) {
    dbf::WorkArea& a = *areas.area(kIdTable);
    ok = make_room(a, ids->size()).is_ok() && rewrite_ids(a, *ids).is_ok();
    tables::ZEVACLOSE(kIdTable);
  }
  areas.select_number(caller);
  if (!ok) return 3;
  return check && !OBSPRCHECKID() ? 2 : 0;
}

bool OBSPRCHECKID() {
  std::optional<std::vector<std::string>> docs = document_ids();
  if (!docs) return false;
  std::vector<std::string> ids;
  {
    TableUse id_table(kIdTable, "HP");
    if (!id_table.ok()) return false;
    ids = live_ids(id_table.area());
  }
  if (ISARC()) {
    const std::set<std::string> known(ids.begin(), ids.end());
    return std::all_of(docs->begin(), docs->end(), [&](const std::string& d) { return known.count(d) > 0; });
  }
  std::sort(docs->begin(), docs->end());
  std::sort(ids.begin(), ids.end());
  return *docs == ids;
}

}  // namespace biz
