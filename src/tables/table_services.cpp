/*
 * Small services over the selected work area and the file system. The handle probes open the null
 * device again and again and let every probe handle go on return. The name helpers change the
 * caller's string in place. The index functions rebuild the order list with clear_orders followed
 * by add_order_file. CRTINDEX builds an order file behind a progress box, and ADDINDEX makes that
 * file the controlling order. NRREPL clamps a number to what a numeric field can hold before it
 * stores it.
 */
#include "tables/table_services.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "dbf/driver.h"
#include "dbf/os_file.h"
#include "dbf/table_routines.h"
#include "frame/error_texts.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tables/areas.h"
#include "tables/file_guard.h"
#include "tables/ui_bridge.h"
#include "tables/internal/text.h"
#include "xbase/cp852.h"
#include "xbase/numfmt.h"
#include "xbase/strfun.h"

namespace tables {
namespace {

using internal::kEnterButton;
using internal::upper;

// Every handle stays open in the vector until return, so the count measures files that can be open
// at the same time. The first failure stops the loop, and all handles close when the vector goes.
// For example, a limit of 10 with 6 handles free gives 6.
int probe_handles(int limit) {
  std::vector<std::unique_ptr<plat::File>> open;
  for (int i = 0; i < limit; ++i) {
    std::unique_ptr<plat::File> f;
    if (!plat::fs().open("/dev/null", plat::OpenMode::kRead, &f)) break;
    open.push_back(std::move(f));
  }
  return int(open.size());
}

bool g_win_msg = false;

}  // namespace

bool CAN_OPEN(int count) {
  // A negative count becomes 0, and opening nothing always succeeds, so CAN_OPEN(-3) is true.
  count = std::max(count, 0);
  return probe_handles(count) == count;
}

int FILES() { return probe_handles(255); }

int64_t DISKFREE(std::string_view path) {
  // Only a drive-letter form uses its drive: "C:DATA" asks about "C:\"; relative names and any
  // other form ask about ".".
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
    return plat::free_space(std::string(path.substr(0, 2)) + "\\");
  return plat::free_space(".");
}

bool CAN_CREATE(std::string_view name, bool show) {
  auto say = [&](const std::string& text) {
    if (show) alert_button(text, xb::pl(kEnterButton));
    return false;
  };
  std::string n(xb::alltrim(name));
  if (n.empty()) return say(xb::pl("Nazwa zbioru nie może być pusta"));
  if (n.find_first_of("*?") != std::string::npos)
    return say(xb::pl("Nazwa zbioru;") + n + xb::pl(";nie może zawierać znaków;\"*\" i \"?\""));
  const std::string host = plat::resolve(n);
  const std::string cannot = xb::pl("Utworzenie zbioru;") + n + xb::pl(";nie jest możliwe!!!");
  // An existing file of that name is removed first, because the create-new probe would fail on it.
  if (!erase_unused(host)) return say(cannot);
  std::unique_ptr<plat::File> probe;
  if (!plat::fs().open(host, plat::OpenMode::kCreateNew, &probe)) return say(cannot);
  probe.reset();
  // A probe that stays would stand in the table's way under its own name.
  if (!dbf::remove_file(host)) return say(cannot);
  return true;
}

std::string EXTENSION(std::string& name, std::string_view ext) {
  std::string_view base = name;
  // Only the part after the last backslash is looked at. "REPORT" gives tail "PORT" and becomes
  // "REPORT.DBF"; "A.B" is short, so its whole text is the tail, the dot is found and the name
  // stays.
  if (size_t p = base.find_last_of('\\'); p != std::string_view::npos) base = base.substr(p + 1);
  std::string_view tail = base.size() > 4 ? base.substr(base.size() - 4) : base;
  if (tail.find('.') == std::string_view::npos) name += "." + std::string(ext);
  return name;
}

bool IS_FILE(std::string& name, std::string_view ext) {
  EXTENSION(name, ext);
  return plat::file_exists(name);
}

xb::Value PUSTE(const xb::Value& v) {
  switch (v.type()) {
    case xb::Type::Str: return xb::Value(std::string(v.str().size(), ' '));
    case xb::Type::Num: return xb::Value(0);
    case xb::Type::Date: return xb::Value(xb::Date{});
    case xb::Type::Bool: return xb::Value(false);
    default: return {};
  }
}

AreaPos SAREA() {
  dbf::WorkArea& a = work_areas().selected_area();
  return {a.number(), a.recno(), a.order_number()};
}

void RAREA(const AreaPos& saved) {
  dbf::WorkArea* a = work_areas().area(saved.area);
  if (a == nullptr || !a->in_use()) return;
  // The saved order comes back only when it is still open and has a key text; otherwise the
  // current order stays and only the record moves.
  if (saved.order > 0 && a->order(saved.order) != nullptr && !a->order(saved.order)->key_text().empty())
    dbf::checked("ORDSETFOCUS", [&] { return a->set_order(saved.order); });
  dbf::checked("DBGOTO", [&] { return a->go_to(saved.recno); });
}

std::vector<std::string> INFOIND() {
  std::vector<std::string> out;
  dbf::WorkArea& a = work_areas().selected_area();
  // Orders are numbered from 1, so order_count is the number of the last one.
  for (int n = 1; n <= a.order_count(); ++n) out.push_back(a.order(n)->file_name());
  return out;
}

int LASTINDEX() { return work_areas().selected_area().order_count(); }

bool RESTIND(const std::vector<std::string>& files) {
  dbf::WorkArea& a = work_areas().selected_area();
  a.clear_orders();
  bool ok = true;
  // The add comes before the &&, so every file is tried even after one has failed; the answer is
  // false if any of them failed.
  for (const std::string& f : files) ok = a.add_order_file(plat::resolve(f)).is_ok() && ok;
  return ok;
}

void DELINDEX(std::string_view name) {
  std::vector<std::string> files = INFOIND();
  // A case-blind prefix match: "CUST" matches "CUSTNAME.NTX". Only the first match in order is
  // dropped, and the others are reopened in their old order.
  const std::string want = upper(name);
  auto it = std::find_if(files.begin(), files.end(),
                         [&](const std::string& f) { return upper(f).rfind(want, 0) == 0; });
  if (it == files.end()) return;
  files.erase(it);
  dbf::WorkArea& a = work_areas().selected_area();
  a.clear_orders();
  // An index that does not open again would miss the keys of what is written next.
  for (const std::string& f : files) dbf::checked("DBSETINDEX", [&] { return a.add_order_file(f); });
}

bool CRTINDEX(const IndexRequest& r) {
  dbf::WorkArea& a = work_areas().selected_area();
  const std::string host = plat::resolve(r.file);
  const std::string title = xb::pl("Indeksowanie bieżącego zbioru");
  const std::string text = xb::pl("Indeks: ") + r.file;
  // The old index file is erased before the build starts; if another station still holds it, the
  // build is refused with its own message.
  if (dbf::Status s = erase_unused(host); !s) {
    alert_button(xb::pl("Skasowanie starego zbioru indeksowego;") + r.file +
                     xb::pl(" nie jest możliwe;Prawdopodobnie zbiór w użyciu;z innego stanowiska."),
                 xb::pl(kEnterButton));
    return false;
  }
  if (!a.in_use()) return false;
  // The screen is saved before the build and restored right after it, so the progress box is gone
  // before any error alert.
  std::optional<SavedScreen> screen(std::in_place);  // the progress box goes with the build
  dbf::IndexSpec spec;
  spec.file = host;
  spec.key = r.key;
  spec.for_cond = r.for_cond;
  spec.while_cond = r.while_cond;
  spec.next = r.next;
  spec.rest = r.rest;
  spec.descending = r.descending;
  spec.unique = r.unique;
  const uint64_t count = a.reccount();
  // The progress box is redrawn about 40 times: 1000 records give a step of 25, so it updates at
  // 25, 50 and so on, and at the last record. Fewer than 40 records give a step of 1.
  const uint64_t step = std::max<uint64_t>(1, count / 40);
  spec.progress = [&](uint64_t done, uint64_t total) {
    if (done % step == 0 || done == total) progress(title, text, total, done);
  };
  std::unique_ptr<dbf::Order> order;
  dbf::Status s = a.build_order(spec, &order);
  screen.reset();
  if (s) return true;
  std::string msg;
  if (!r.for_cond.empty()) msg += "Warunek for: " + r.for_cond + " ";
  if (!r.while_cond.empty()) msg += "Warunek while: " + r.while_cond;
  if (!msg.empty()) msg += ";";
  alert_button(msg + frame::status_text(s), xb::pl(kEnterButton));
  return false;
}

bool ADDINDEX(const IndexRequest& r) {
  AreaPos saved = SAREA();
  dbf::WorkArea& a = work_areas().selected_area();
  // Each step runs only if the one before it succeeded. The new file joins as the last order,
  // set_order(order_count) makes it the controlling one, and go_top puts the record pointer at the
  // top.
  if (CRTINDEX(r) && a.add_order_file(plat::resolve(r.file)).is_ok() && a.set_order(a.order_count()).is_ok() &&
      a.go_top().is_ok())
    return true;
  RAREA(saved);
  return false;
}

bool NRREPL(std::string_view field, double number, bool show) {
  dbf::WorkArea& a = work_areas().selected_area();
  const std::string name = upper(xb::alltrim(field));
  int pos = a.in_use() ? a.field_pos(name) : -1;
  if (pos < 0) {
    if (show)
      alert_button(xb::pl("UWAGA!;Brak pola: ") + name + " w: " + std::string(a.alias()),
                   xb::pl(kEnterButton));
    return false;
  }
  const dbf::Field* f = a.field(pos);
  // These are the integer positions: N5.2 leaves 5-(2+1)=2, and N5.0 leaves all 5.
  const int digits = f->dec() > 0 ? int(f->len()) - (f->dec() + 1) : int(f->len());
  const double ip = std::trunc(number);
  std::string int_text = xb::str(std::fabs(ip), 40, 0);
  int_text = std::string(xb::alltrim(int_text));
  // The minus sign takes a position of its own, so -12 needs 3 places.
  if (number < 0) int_text = "-" + int_text;
  bool fits = int(int_text.size()) <= digits;
  auto limit = [&]() {
    if (digits <= 0) return 0.0;
    // The minus sign takes one place, so for 2 places the limits are 99 and -9. A field with no
    // integer places gets 0.
    return number < 0 ? -(std::pow(10.0, digits - 1) - 1) : std::pow(10.0, digits) - 1;
  };
  double value = fits ? number : limit();
  dbf::Status s = a.put(pos, xb::Value::num(value, f->len(), f->dec()));
  // Take 99.999 in N5.2: its integer part 99 fits, but rounding gives 100.00, which is wider than
  // the field, so the limit 99 is stored and the call reports that the number did not fit.
  if (!s && fits && s.gen_code() == xb::kGenDataWidth) {  // rounding carried it over the width
    fits = false;
    s = a.put(pos, xb::Value::num(limit(), f->len(), f->dec()));
  }
  if (!fits && show)
    alert_button(xb::pl("UWAGA!;Przekroczenie zakresu pola: ") + name + " w: " + std::string(a.alias()),
                 xb::pl(kEnterButton));
  return fits && s.is_ok();
}

bool GETMED() { return false; }

bool GETWINMSG(std::optional<bool> on) {
  bool prev = g_win_msg;
  // The flag changes only when a value is given; the answer is always the value from before the
  // call.
  if (on) g_win_msg = *on;
  return prev;
}

std::string SETDATA() { return {}; }

}  // namespace tables
