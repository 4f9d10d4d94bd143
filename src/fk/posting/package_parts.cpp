// What the steps of a package posting share (see package_parts.h).
#include "fk/posting/package_parts.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "console/console.h"
#include "console/keys.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/accounts/account_kinds.h"
#include "fk/accounts/chart_check.h"
#include "fk/checks/checks_scan.h"
#include "fk/data/area_keep.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "fk/data/months.h"
#include "fk/posting/document_checks.h"
#include "fk/posting/posting_journal.h"
#include "fk/settings/parameters.h"
#include "fk/settings/period_guard.h"
#include "frame/error_texts.h"
#include "frame/mem_file.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "reports/nprint.h"
#include "reports/outline.h"
#include "reports/wydruk.h"
#include "tables/table_open.h"
#include "ui/alert.h"
#include "ui/get_ext.h"
#include "ui/menu.h"
#include "ui/read_modal.h"
#include "ui/status_line.h"
#include "xbase/amount.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace fk {

using xb::Amount;
using xb::Value;

// Returns 0.00 at scale 2 when `pos` is negative or the field yields no amount; otherwise the
// value is rounded half away from zero to 2 decimals, so 12.345 becomes 12.35 and -12.345 becomes
// -12.35.
Amount amount_at(dbf::WorkArea& a, int pos) {
  Amount v;
  if (pos < 0 || !a.field_amount(pos, &v)) return Amount::from_units(0, 2);
  return v.rescaled_half_away(2);
}

// "%02d" sets a minimum width, not a maximum: 5 gives "05", 123 gives "123" and -3 gives "-3". The
// 16-byte buffer holds any int.
std::string two(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}

// The text is trimmed first, so " 7" becomes "7" and is refused for being one character. Both
// characters must be digits before atoi runs, so "+7" is refused too. "07" gives 7, "13" gives 13,
// and "00" or "14" give 0.
int posting_month(std::string_view month) {
  const std::string m(xb::alltrim(month));
  if (m.size() != 2 || !std::isdigit(static_cast<unsigned char>(m[0])) ||
      !std::isdigit(static_cast<unsigned char>(m[1])))
    return 0;
  const int n = std::atoi(m.c_str());
  return n >= 1 && n <= 13 ? n : 0;
}

// With no console this returns nullopt, the same as Esc. The typed text lives in `place`, which
// the one GET is bound to, and is read back only after the modal read ends.
std::optional<std::string> read_text(int row, int col, const std::string& initial, const char* name,
                                     const char* picture) {
  if (!con::has_active_console()) return std::nullopt;
  con::Console& c = con::active_console();
  Value place(initial);
  ui::BGetPtr g = ui::GETNEW(row, col, con::ref_binding(place), name, picture);
  ui::READMODAL({g});
  // The key that ended the read decides: after Esc, whatever was typed is discarded.
  if (c.last_key() == con::K_ESC) return std::nullopt;
  return place.str_or();
}

// Gives "" when the year has no ledger folder. A trailing '/' is added so callers can append a
// file name: a resolved ".../01_BA1" becomes ".../01_BA1/".
std::string ledger_host_folder() {
  const std::string folder = year_folder("01_BA1");
  if (folder.empty()) return {};
  std::string host = plat::resolve(folder);
  if (!host.empty() && host.back() != '/') host += '/';
  return host;
}

std::string package_dir() { return with_separator(var_text("DIR_PACZ")); }

// The package folder is looked up again for each name, so every file is removed from the folder
// DIR_PACZ names at that moment.
void delete_package_files(const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    // A file that is not there is what was wanted; one that stays is found
    // again by the next posting's open of the package.
    (void)plat::erase_file(package_dir() + n);
  }
}

// Built once, on the first call; the same list is returned by every later call.
const std::vector<std::string>& package_indexes() {
  static const std::vector<std::string> n = {"PACZKA.NTX", "PACZKA1.NTX", "PACZKA2.NTX", "PACZKA3.NTX"};
  return n;
}

// A function-local static, so every caller shares and may change the same object for the whole
// run.
ChosenMonth& chosen_month() {
  static ChosenMonth m;
  return m;
}
// Joins the year's ledger folder and MEMMC with "|", giving one key per data set and year that a
// chosen month can be compared with.
std::string month_owner() { return year_folder("01_BA1") + "|" + var_text("MEMMC"); }

// Walks the source fields in order. A non-empty `only` skips any name not in it, and a name the
// target lacks is skipped as well. A pair is marked raw only when type, width and decimals all
// match, so its bytes can be copied without conversion.
std::vector<FieldCopy> field_map(dbf::WorkArea& from, dbf::WorkArea& to, const std::set<std::string>& only) {
  std::vector<FieldCopy> m;
  for (int i = 0; i < from.fcount(); ++i) {
    const std::string name = from.field_name(i);
    if (!only.empty() && !only.count(name)) continue;
    const int j = to.field_pos(name);
    if (j < 0) continue;
    const dbf::Field* a = from.field(i);
    const dbf::Field* b = to.field(j);
    m.push_back({i, j, a->type() == b->type() && a->len() == b->len() && a->dec() == b->dec()});
  }
  return m;
}
// Stops at the first field that fails and returns that status. Fields copied before it stay
// written in the target record.
dbf::Status copy_fields(dbf::WorkArea& from, dbf::WorkArea& to, const std::vector<FieldCopy>& m) {
  for (const FieldCopy& f : m) {
    dbf::Status s;
    if (f.raw) {
      s = to.put_raw(f.to, from.field_raw(f.from));
    } else {
      Value v;
      s = from.get(f.from, v);
      if (s) s = to.put(f.to, v);
    }
    if (!s) return s;
  }
  return dbf::Status::ok();
}

// A zero `add` writes nothing and succeeds even when the field is missing. The sum is rounded to
// the field's decimals and then right-aligned to its width. For N(8,2) holding 123.40 plus 5.25,
// the field gets "  128.65". For N(5,0), a sum of 99999.6 rounds to 100000, which is six
// characters, so it is refused with code 34.
dbf::Status add_to_field(dbf::WorkArea& a, const std::string& name, const Amount& add) {
  if (add.is_zero()) return dbf::Status::ok();
  const int pos = a.field_pos(name);
  if (pos < 0) return dbf::Status::error(plat::kGenCorruption, "Brak pola " + name, a.table()->path());
  const Amount now = amount_at(a, pos);
  const Amount sum = now + add;
  const dbf::Field* f = a.field(pos);
  std::string text = sum.rescaled_half_away(f->dec()).to_string();
  // With no decimals, any ".…" part the text still carries is cut off, so it does not count
  // against the width.
  if (f->dec() == 0) {
    const size_t dot = text.find('.');
    if (dot != std::string::npos) text.erase(dot);
  }
  if (text.size() > f->len())
    return dbf::Status::error(34, xb::pl("Kwota nie mieści się w polu ") + name, a.table()->path());
  return a.put_raw(pos, xb::padl(text, long(f->len())));
}

// When the field is missing, the right-trimmed text is returned without padding.
std::string pad_to(dbf::WorkArea& a, const char* field, std::string_view text) {
  const int pos = a.field_pos(field);
  const dbf::Field* f = pos >= 0 ? a.field(pos) : nullptr;
  std::string t(xb::rtrim(text));
  return f ? xb::padr(t, long(f->len())) : t;
}

// True only when the seek succeeds, the found flag is set and the area is not at end of file.
bool found_exact(dbf::WorkArea& a, const std::string& key) {
  return a.seek(Value(key), false) && a.found() && !a.eof();
}

// The answer of the message box is dropped.
void tell(const std::string& text) { message_box(text); }

}  // namespace fk
