// Small table services of the library: file-handle and disk probes, file
// name helpers, work-area position save/restore, index-list operations,
// index creation on the current table, and the guarded numeric store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace tables {

// True when `count` more files can be opened now (probed by opening the
// null device that many times); a count below 1 counts as 0.
bool CAN_OPEN(int count);
// How many more files can be opened now (0-255).
int FILES();
// Free bytes on the drive of `path` ("C:..."), else on the current folder's.
int64_t DISKFREE(std::string_view path = {});
// True when a file `name` can be created: an existing file of that name is
// deleted (refused while another station has it open), a test file is
// created and deleted.  Messages only when `show`.
bool CAN_CREATE(std::string_view name, bool show = false);
// Appends "." + ext when the last four characters of the name (after the
// last backslash) hold no full stop.
std::string EXTENSION(std::string& name, std::string_view ext = "DBF");
bool IS_FILE(std::string& name, std::string_view ext = "DBF");
// The empty value of the value's type (blanks of the same length, 0, the
// empty date, false); NIL for other types.
xb::Value PUSTE(const xb::Value& v);

// {selected work area, record number, order number}.
struct AreaPos {
  int area = 0;
  uint32_t recno = 0;
  int order = 0;
};
AreaPos SAREA();
// Puts record and order back in the saved area; the selected work area
// stays what it was.
void RAREA(const AreaPos& saved);

// Index files of the current work area, full names, in order.
std::vector<std::string> INFOIND();
int LASTINDEX();
// Replaces the current area's index list by `files`.
bool RESTIND(const std::vector<std::string>& files);
// Closes the first open index whose full name begins with `name` (case
// ignored) and keeps the others open.
void DELINDEX(std::string_view name);

struct IndexRequest {
  IndexRequest(std::string f, std::string k, std::string w = {}, std::string fr = {}, int64_t n = 0,
               bool r = false, bool desc = false, bool u = false)
      : file(std::move(f)), key(std::move(k)), while_cond(std::move(w)), for_cond(std::move(fr)), next(n),
        rest(r), descending(desc), unique(u) {}

  std::string file;
  std::string key;
  std::string while_cond;
  std::string for_cond;
  int64_t next = 0;
  bool rest = false;
  bool descending = false;
  bool unique = false;
};
// Builds an index file on the current table with a progress box; shows its
// own errors.  True on success.
bool CRTINDEX(const IndexRequest& r);
// CRTINDEX, then the index joins the open ones as the last, controlling
// order (top record).  On failure the area's position is restored.
bool ADDINDEX(const IndexRequest& r);

// Stores `number` into numeric field `field` of the current record, limited
// to what the field can hold (99 for 12345 in N5.2, -9 for -12345); warns
// unless `show` is false.  True when the number fitted.
bool NRREPL(std::string_view field, double number, bool show = true);

// Fixed answers kept for callers of the family.
bool GETMED();
bool GETWINMSG(std::optional<bool> on = std::nullopt);
std::string SETDATA();

}  // namespace tables
