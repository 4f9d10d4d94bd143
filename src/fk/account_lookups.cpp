/*
 * Look-up routines for account-like entry fields, made callable by name in
 * register_account_lookups. The K_PRZEC and SZUKIDEN wrappers write the edited field back through
 * argument 0 by reference. K_PRZEC lists KONTAP pairs for an account. SZUKIDEN lists the distinct
 * invoice identifiers of PACZKA. POB_NAG copies four header fields of a DOWOD document into form
 * rows, or falls back to the posting month's end date. WEZ_KONTO picks the starting account by the
 * selected area's alias. Table moves are done inside KeepSelected and KeepPlace guards.
 */
#include "fk/account_lookups.h"

#include <algorithm>
#include <set>

#include "console/console.h"
#include "console/keys.h"
#include "fk/analytic_segments.h"
#include "fk/area_keep.h"
#include "fk/chart_check.h"
#include "fk/fk_open.h"
#include "fk/fk_tables.h"
#include "fk/fk_vars.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Value;

// Answers the numeric memory variable, or `dflt` when it is not numeric.
int var_int(std::string_view name, int dflt) {
  Value v = var_value(name);
  return v.is_num() ? int(v.num()) : dflt;
}

std::string trimmed(dbf::WorkArea& a, std::string_view name) { return std::string(xb::alltrim(raw_field(a, name))); }

// nullptr when no set is installed or it reports no selected area.
dbf::WorkArea* selected_area() {
  dbf::WorkAreas* w = dbf::WorkAreas::installed();
  int n = w ? w->selected() : 0;
  return n > 0 ? w->area(n) : nullptr;
}

}  // namespace

bool K_PRZEC(std::string& field, std::string_view account) {
  // Without MEMKONTP the field is left untouched and the answer is true.
  if (!var_true("MEMKONTP")) return true;
  // The field is blanked before the lookup, so a cancelled or empty lookup leaves it blank.
  field = xb::space(var_int("DL_K", 13));
  KeepSelected keep;
  dbf::WorkArea* pairs = open_area("KONTAP", [] { return OPENKONTAP(); });
  // When KONTAP cannot be opened the answer is still true, with the field blanked.
  if (!pairs) return true;
  KeepPlace place(*pairs);
  const std::string acc(xb::alltrim(account));
  std::vector<std::string> lines, answers;
  // An empty account skips the seek. Otherwise, after a seek on order 1, the loop takes every
  // consecutive record whose trimmed KONTO equals the account.
  if (pairs->order_count() > 0 && pairs->set_order(1) && !acc.empty() && pairs->seek(Value(acc), false) &&
      pairs->found()) {
    for (; !pairs->eof() && trimmed(*pairs, "KONTO") == acc; (void)pairs->skip(1)) {
      lines.push_back(raw_field(*pairs, "KONTO") + " " + raw_field(*pairs, "KONTO1"));
      answers.push_back(raw_field(*pairs, "KONTO1"));
    }
  }
  if (lines.empty()) {
    message_box(xb::pl("Brak kont przeciwstawnych."));
    return true;
  }
  // With DL_K 13, the list spans columns 25..55, centred on column 40.
  const int w = var_int("DL_K", 13);
  const std::string heading = xb::padr("Konto", w) + " " + "K. przec.";
  if (std::optional<size_t> chosen =
          pick_line(6, 40 - w - 2, 40 + w + 2, heading, lines, 0, "KONTA i KONTA PRZECIWSTAWNE"))
    field = answers[*chosen];
  return true;
}

std::string SZUKIDEN(std::string& field) {
  if (!var_true("MEMFAK")) return {};
  dbf::WorkArea* package = area_of("PACZKA");
  if (!package) return {};
  // The set is ordered by pl_compare and drops duplicates, so each identifier is listed once.
  auto less = [](const std::string& a, const std::string& b) { return xb::pl_compare(a, b) < 0; };
  std::set<std::string, decltype(less)> ids(less);
  {
    KeepPlace place(*package);
    // Record order: the package's own indexes are neither changed nor
    // replaced, and no scratch file is made.
    (void)package->set_order(0);
    for ((void)package->go_top(); !package->eof(); (void)package->skip(1)) {
      std::string id(xb::rtrim(raw_field(*package, "FAKTURA")));
      // Blankness is tested on a right-trimmed copy, but the untrimmed field is what is stored.
      if (!xb::blank_text(id)) ids.insert(raw_field(*package, "FAKTURA"));
    }
  }
  if (ids.empty()) return {};
  std::vector<std::string> lines(ids.begin(), ids.end());
  std::optional<size_t> chosen = pick_line(6, 25, 55, "Ident.faktury", lines);
  if (!chosen) return {};
  field = lines[*chosen];
  return field;
}

bool POB_NAG(std::vector<Value>& form, std::string_view number) {
  // Rows up to 10 are written (form[9]), so a shorter form is grown first.
  if (form.size() < 10) form.resize(10);
  KeepSelected keep;
  dbf::WorkArea* headers = area_of("DOWOD");
  // DOWOD is used where already open; otherwise it is opened.
  if (!headers) headers = open_area("DOWOD", [] { return OPENDOW_PK(); });
  bool found = false;
  if (headers && headers->order_count() > 0) {
    KeepPlace place(*headers);
    if (headers->set_order(1) && headers->seek(Value(std::string(number)), false) && headers->found() &&
        !headers->eof()) {
      found = true;
      // Row numbers are 1-based, hence form[row - 1]; a field that cannot be read leaves its row
      // as it was.
      const std::pair<size_t, const char*> rows[] = {{7, "DATA_K"}, {9, "DATA_DOW"}, {8, "NR_UZYTK"}, {10, "DZIENNIK"}};
      for (const auto& [row, name] : rows) {
        Value v;
        if (headers->get(name, v)) form[row - 1] = v;
      }
    }
  }
  if (!found) {
    const Value mm = var_value("MEMMM");
    // MEMMM may hold text such as "03" or a number; anything else counts as month 0.
    const int month = mm.is_str() ? std::atoi(mm.str().c_str()) : int(mm.num_or(0));
    const xb::Date end = posting_month_end(var_text("MEMMC"), month);
    // Rows 7 and 9 (indexes 6 and 8) get the month's last day.
    form[6] = Value(end);
    form[8] = Value(end);
  }
  return true;
}

std::string WEZ_KONTO(const Value& value) {
  const EntryForm& f = entry_form();
  const bool adding = f.fk_fun == "D" || f.fk_fun == "A";
  // While adding (fk_fun "D" or "A"), a non-blank value with an active field answers that field's
  // value.
  if (value.is_str() && !xb::blank_text(value.str()) && adding && !f.active_name.empty()) return f.active_value;
  dbf::WorkArea* cur = selected_area();
  if (!cur) return {};
  const std::string alias = xb::pl_upper(std::string(cur->alias()));
  // True when the last key was the Up arrow.
  const bool up = con::has_active_console() && con::active_console().last_key() == con::K_UP;
  if (alias == "ROZLICZ" || alias == "OBRMC" || alias == "OBRROCZ")
    return f.akt_konto ? *f.akt_konto : raw_field(*cur, "KONTO");
  if (alias == "KOSZTY") {
    if (f.active_name.empty()) return {};
    if (up) return f.active_value;
    // At end of file KOSZTY answers r_konto5; otherwise its KONTO4 field.
    return cur->eof() ? f.r_konto5 : raw_field(*cur, "KONTO4");
  }
  if (alias == "PACZKA") return up ? f.active_value : raw_field(*cur, "KONTO");
  // Any other alias answers KONTO of its current record.
  return raw_field(*cur, "KONTO");
}

void register_account_lookups() {
  namespace r = xb::routines;
  using xb::Args;
  r::define("K_PRZEC", [](Args a) {
    std::string f = xb::str_arg(a, 0);
    const bool ok = K_PRZEC(f, xb::str_arg(a, 1));
    xb::set_ref(a, 0, Value(f));
    return Value(ok);
  });
  r::define("SZUKIDEN", [](Args a) {
    std::string f = xb::str_arg(a, 0);
    std::string out = SZUKIDEN(f);
    xb::set_ref(a, 0, Value(f));
    return Value(out);
  });
  r::define("WEZ_KONTO", [](Args a) { return Value(WEZ_KONTO(xb::arg(a, 0))); });
}

}  // namespace fk
