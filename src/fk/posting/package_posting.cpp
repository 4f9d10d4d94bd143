// Long on purpose for now: the posting of a package is one all-or-nothing
// run whose steps share its state (the undo on failure reaches every step);
// it is split by step when the FK folder is divided into rooms.

#include "fk/posting/package_posting.h"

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
#include "fk/data/area_keep.h"
#include "fk/accounts/chart_check.h"
#include "fk/checks/checks_scan.h"
#include "fk/posting/document_checks.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "fk/data/months.h"
#include "fk/settings/parameters.h"
#include "fk/settings/period_guard.h"
#include "fk/posting/posting_journal.h"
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

namespace {

using xb::Amount;
using xb::Value;

// ------------------------------------------------------------------ helpers

std::string field_text(dbf::WorkArea& a, std::string_view name) { return raw_field(a, name); }

double field_number(dbf::WorkArea& a, std::string_view name) {
  Value v;
  return a.get(name, v) ? v.num_or(0) : 0;
}

Amount amount_of(dbf::WorkArea& a, int pos) {
  Amount v;
  if (pos < 0 || !a.field_amount(pos, &v)) return Amount::from_units(0, 2);
  return v.rescaled_half_away(2);
}

std::string two(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}

// A posting month text "01".."13" as its number; 0 for anything else (14,
// the closing period, has no balance-card column).
int posting_month(std::string_view month) {
  const std::string m(xb::alltrim(month));
  if (m.size() != 2 || !std::isdigit(static_cast<unsigned char>(m[0])) ||
      !std::isdigit(static_cast<unsigned char>(m[1])))
    return 0;
  const int n = std::atoi(m.c_str());
  return n >= 1 && n <= 13 ? n : 0;
}

// Reads one text field at (row, col); nullopt on Esc.
std::optional<std::string> read_text(int row, int col, const std::string& initial, const char* name,
                                     const char* picture) {
  if (!con::has_active_console()) return std::nullopt;
  con::Console& c = con::active_console();
  Value place(initial);
  ui::BGetPtr g = ui::GETNEW(row, col, con::ref_binding(place), name, picture);
  ui::READMODAL({g});
  if (c.last_key() == con::K_ESC) return std::nullopt;
  return place.str_or();
}

// The ledger folder of the year worked on, as a host folder.
std::string ledger_host_folder() {
  const std::string folder = year_folder("01_BA1");
  if (folder.empty()) return {};
  std::string host = plat::resolve(folder);
  if (!host.empty() && host.back() != '/') host += '/';
  return host;
}

// The package folder as the program writes it (with its separator).
std::string package_dir() { return with_separator(var_text("DIR_PACZ")); }

void delete_package_files(const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    // A file that is not there is what was wanted; one that stays is found
    // again by the next posting's open of the package.
    (void)plat::erase_file(package_dir() + n);
  }
}

const std::vector<std::string>& package_indexes() {
  static const std::vector<std::string> n = {"PACZKA.NTX", "PACZKA1.NTX", "PACZKA2.NTX", "PACZKA3.NTX"};
  return n;
}

// The module-wide posting month and the data set and year it was chosen
// for.
struct ChosenMonth {
  std::string month;
  std::string owner;
};
ChosenMonth& chosen_month() {
  static ChosenMonth m;
  return m;
}
std::string month_owner() { return year_folder("01_BA1") + "|" + var_text("MEMMC"); }

// Copies the current record of `from` into the freshly appended record of
// `to`, field by field by name.
struct FieldCopy {
  int from, to;
  bool raw;  // same type, width and decimals: the stored bytes
};
std::vector<FieldCopy> field_map(dbf::WorkArea& from, dbf::WorkArea& to, const std::set<std::string>& only = {}) {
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

dbf::Status add_to_field(dbf::WorkArea& a, const std::string& name, const Amount& add) {
  if (add.is_zero()) return dbf::Status::ok();
  const int pos = a.field_pos(name);
  if (pos < 0) return dbf::Status::error(plat::kGenCorruption, "Brak pola " + name, a.table()->path());
  const Amount now = amount_of(a, pos);
  const Amount sum = now + add;
  const dbf::Field* f = a.field(pos);
  std::string text = sum.rescaled_half_away(f->dec()).to_string();
  if (f->dec() == 0) {
    const size_t dot = text.find('.');
    if (dot != std::string::npos) text.erase(dot);
  }
  if (text.size() > f->len())
    return dbf::Status::error(34, xb::pl("Kwota nie mieści się w polu ") + name, a.table()->path());
  return a.put_raw(pos, xb::padl(text, long(f->len())));
}

// The areas the ledger update writes.
struct Ledger {
  dbf::WorkArea* robmc = nullptr;
  dbf::WorkArea* kso = nullptr;
  dbf::WorkArea* obrmc = nullptr;
  dbf::WorkArea* rdzn = nullptr;
  dbf::WorkArea* defplk = nullptr;
  dbf::WorkArea* koszty = nullptr;
  dbf::WorkArea* rozlicz = nullptr;
  dbf::WorkArea* nowerozl = nullptr;
  dbf::WorkArea* nowekont = nullptr;
  dbf::WorkArea* frob = nullptr;
};

// One account's run of the package.
struct Run {
  Amount debit = Amount::from_units(0, 2), credit = Amount::from_units(0, 2);
  std::string name;
  uint32_t recno = 0;  // its KSO record; 0: new
};

std::string pad_to(dbf::WorkArea& a, const char* field, std::string_view text) {
  const int pos = a.field_pos(field);
  const dbf::Field* f = pos >= 0 ? a.field(pos) : nullptr;
  std::string t(xb::rtrim(text));
  return f ? xb::padr(t, long(f->len())) : t;
}

bool found_exact(dbf::WorkArea& a, const std::string& key) {
  return a.seek(Value(key), false) && a.found() && !a.eof();
}

void tell(const std::string& text) { message_box(text); }

}  // namespace

// ------------------------------------------------------------------ month routines

std::string NEXT_RRRRMM(const std::string& yyyymm, bool new_year) {
  const YearMonth ym = split_year_month(yyyymm);
  int y = ym.year, m = ym.month;
  if (new_year) {
    ++y;
    m = 1;
  } else if (m <= 0) {
    m = 1;
  } else {
    m = std::min(m + 1, 14);
  }
  char b[16];
  std::snprintf(b, sizeof b, "%04d%02d", std::clamp(y, 0, 9999), m);
  return b;
}

std::string ZM_ROK(const std::string& yy) { return (yy > "90" ? "19" : "20") + yy; }

std::string MMCZYT(int row, int col, const std::string& value) {
  for (;;) {
    std::optional<std::string> m = read_text(row, col + 2, xb::padr(xb::right(value, 2), 2), "mc", "99");
    if (!m) return {};
    if (!xb::blank_text(*m)) return xb::padl(std::string(xb::alltrim(*m)), 2, '0');
  }
}

Value GETNEXTMC(bool next) {
  const int n = posting_month(var_text("MEMMM")) + (next ? 1 : 0);
  Value list = Value::array();
  list.items().push_back(Value(MCPRAWD(Value(n), next)));
  if (var_text("MEMMM") < "12") list.items().push_back(Value(MCPRAWD(Value(n + 1), next)));
  return list;
}

bool READMM(std::string* month, bool next) {
  const Value labels = GETNEXTMC(next);
  Value helps = Value::array();
  for (size_t i = 0; i < labels.items().size(); ++i) helps.items().push_back(Value("FK_MCK_NX"));
  const int k = ui::VACHOICE(10, 45, labels, 1, Value(xb::pl("Wybierz nowy miesiąc księgowy")), &helps);
  if (k <= 0) return false;
  if (!next) *month = STRMCFIN(k - 1 + posting_month(var_text("MEMMM")));
  return true;
}

void CZYTMM() {
  if (var_true("FKARCHIWUM") && var_text("MEMMM") >= "13") return;
  if (!con::has_active_console()) return;
  con::Console& c = con::active_console();
  const con::SavedRect saved = c.save(5, 40, 9, 78);
  c.box(5, 40, 9, 78, con::kFrameDouble);
  std::string m = var_text("MEMMM");
  if (READMM(&m, false)) set_var("MEMMM", Value(m));
  c.restore(saved);
}

std::string POB_RRRRMM(int row, int col, const std::string& start) {
  const YearMonth s = split_year_month(start);
  Value labels = Value::array();
  int preset = 1;
  for (int i = 0; i < 12; ++i) {
    int m = s.month + i, y = s.year;
    if (m > 12) m -= 12, ++y;
    char b[16];
    std::snprintf(b, sizeof b, "%04d%02d", y, m);
    labels.items().push_back(Value(std::string(b)));
    if (two(i + 1) == var_text("MEMMM")) preset = i + 1;
  }
  Value helps = Value::array();
  for (int i = 0; i < 12; ++i) helps.items().push_back(Value("FK_MCK_NX"));
  const int k = ui::VACHOICE(row, col, labels, preset, Value(), &helps);
  if (k <= 0) return {};
  return labels.items()[size_t(k - 1)].str();
}

bool OK_WART(double amount) {
  if (var_true("MEMDEKR0") || amount != 0) return true;
  message_box(xb::pl("Wartość musi być różna od zera."));
  return false;
}

// ------------------------------------------------------------------ state

std::string SETCMCDOP(const std::optional<std::string>& month) {
  ChosenMonth& c = chosen_month();
  // A month chosen for another data set or year does not count.
  std::string previous = c.owner == month_owner() ? c.month : std::string();
  if (month) {
    c.month = *month;
    c.owner = month_owner();
  } else if (previous.empty()) {
    c = ChosenMonth{};
  }
  return previous;
}

std::string GETIDPACZ() { return var_text("PACZ_NR"); }

bool WEZ_SP_NUM(bool* annual) {
  const std::string path = year_folder("00_FIN") + module_symbol() + "MEM.mem";
  const bool read = FKVARLOAD(path);
  *annual = var_text("MEMNUMDZ") == "R";
  return read;
}

void CLOSEEXCL(std::string_view alias) {
  dbf::WorkAreas* w = dbf::WorkAreas::installed();
  if (!w) return;
  const int keep = alias.empty() ? 0 : w->find_alias(alias);
  for (int n = 1; n <= 255; ++n) {
    if (n == 1 || n == 3 || n == keep) continue;
    if (w->area(n)->in_use()) {
      // Each table is committed by its close; a failure there was already
      // answered by the commit of the posting that wrote it.
      (void)w->close(n);
    }
  }
}

void ZAMIKAS_ROB() {
  for (const char* alias : {"ROBMC", "FROB"}) tables::ZEVACLOSE(std::string(alias));
  for (const char* f : {"ROBMC.DBF", "ROBMC.NTX", "ROBMC1.NTX", "FROB.DBF", "FROB.NTX"}) {
    // Work files of this station: one that cannot be deleted is made anew
    // by the next posting.
    (void)plat::erase_file(f);
  }
}

// ------------------------------------------------------------------ identifier

bool REST_IDP(const std::string& folder_in) {
  const std::string folder = with_separator(std::string(xb::alltrim(folder_in)));
  if (folder.empty())
    ui::KOMENT(xb::pl("System używa zbioru PACZKA.DBF z bieżącego katalogu."));
  const std::string mem = folder + "PACZKA.MEM";
  const bool there = plat::file_exists(mem);
  xb::memvar::make_public("PACZ_NR");
  if (!xb::memvar::find("PACZ_NR")->is_str()) *xb::memvar::find("PACZ_NR") = Value(std::string(8, ' '));
  // Only the package's own variables come from a file beside the package:
  // never a setting of the module or the package folder.
  if (there) frame::restore_mem(mem, "PACZ_*");
  std::string id = var_text("PACZ_NR");
  const bool valid = valid_package_name(xb::alltrim(id));
  if (!there || !valid) {
    const std::string text = there ? xb::pl("Nieprawidłowy identyfikator paczki. ")
                                   : xb::pl("Brak zbioru z identyfikatorem paczki. ");
    set_var("PACZ_NR", Value(std::string(8, ' ')));
    for (;;) {
      if (con::has_active_console()) con::active_console().say(23, 0, text + xb::pl("Podaj nowy:           "));
      const int col = int(text.size() + 22 - 8);
      std::optional<std::string> typed = read_text(23, std::max(col, 0), std::string(8, ' '), "pacz_nr", "@!");
      if (!typed) {
        ui::KOMENT("");
        return false;
      }
      const std::string t = xb::pl_upper(std::string(xb::alltrim(*typed)));
      if (valid_package_name(t)) {
        id = t;
        break;
      }
    }
    set_var("PACZ_NR", Value(xb::padr(id, 8)));
  }
  if (!xb::memvar::find("PACZ_MCKS")) xb::memvar::make_private("PACZ_MCKS") = Value(var_text("MEMMM"));
  set_var("DIR_PACZ", Value(folder));
  // The identifier file is the package's own; VARSAVE asks the user about
  // a failed save itself, and the posting goes on with the identifier in
  // memory.
  (void)frame::VARSAVE(mem, "PACZ_*");
  return true;
}

// ------------------------------------------------------------------ package month

bool KTR_MCPACZ() {
  const YearMonth start = split_year_month(var_text("MEMMC"));
  const YearMonth live = split_year_month(var_text("FKMC"));
  if (var_true("FKARCHIWUM") && live.year > 0 && start.year + 1 < live.year) {
    tell(xb::pl("Jest to rok wcześniejszy od; ostatniego roku archiwalnego.; Księgowanie jest niemożliwe."));
    return false;
  }
  const std::string pm = call_if("WEZ_MC", {Value(var_text("DIR_PACZ"))}).str_or();
  const int p = posting_month(pm), cur = posting_month(var_text("MEMMM"));
  if (p == 0) return true;  // no month in the package: asked at posting
  if (var_true("MEMMC2")) {
    if (p < cur || p > cur + 1) {
      return message_box(xb::pl("Uwaga ! Miesiąc księgowania paczki ") + MCNUMPRAWD(Value(p)) +
                             xb::pl(" jest;niezgodny z obecnie przetwarzanymi miesiącami."),
                         {xb::pl("Zmień miesiąc"), "Rezygnacja"}) == 1;
    }
  } else if (p != cur) {
    return message_box(xb::pl("Uwaga ! Miesiąc księgowania paczki jest różny;od bieżącego miesiąca księgowania.;"
                              "Miesiąc w paczce: ") +
                           MCNUMPRAWD(Value(p)) + xb::pl(" ;Miesiąc bieżący : ") + MCNUMPRAWD(Value(cur)) + ".",
                       {xb::pl("Księgowanie"), "Rezygnacja"}) == 1;
  }
  return true;
}

// ------------------------------------------------------------------ duplicates

void print_posted_items(const std::vector<PostedItem>& items, const std::string& month) {
  xb::RoutineFrame routine("KONTR_NRDOW");
  size_t doc = 9;
  for (const PostedItem& p : items) doc = std::max(doc, p.nrdow.size());
  const long filler = std::max(0L, 66L - 4 - long(doc) - 10 - 3);
  auto line = [doc, filler](std::vector<std::string> texts) {
    Value t = Value::array();
    for (std::string& s : texts) t.items().push_back(Value(std::move(s)));
    return rpt::YOUTLINE(Value::array({Value(4), Value(long(doc)), Value(10), Value(filler)}), t, Value());
  };
  Value rows = Value::array();
  for (const PostedItem& p : items)
    rows.items().push_back(Value::array({Value(p.nrdow), Value(xb::str(double(p.nr_poz), 6, 0))}));
  rpt::NPrintPtr print = rpt::NPRINTNEW(xb::make_block([line](xb::Args a) {
    auto o = std::dynamic_pointer_cast<rpt::NPrint>(a[0].object());
    if (!o) return Value();
    if (a.size() > 1 && a[1].is_array()) {
      const std::vector<Value>& r = a[1].items();
      o->ADDLINE(line({xb::str(double(o->COUNT()), 4, 0), r[0].str_or(), r[1].str_or(), ""}));
    } else if (o->BEFORELPAGE()) {
      o->ADDLINE(Value(std::string(66, '-')));
    }
    return Value();
  }));
  const std::string name = xb::pl("Wydruk błędnych numerów dokumentów");
  print->set_name(name);
  print->RHEADER(name, 1);
  // The headings in full above the columns (the title box is narrower).
  print->ADDPHEADER(Value(xb::pl("Powtarzające się nr-y dokum. i nr-y pozycji.")));
  print->ADDPHEADER(Value(xb::pl("Miesiąc księgowania: ") + MCPRAWD(Value(posting_month(month)))));
  print->ADDPHEADER(line({"LP", "Nr dowodu", "Nr pozycji", ""}));
  print->ADDPHEADER(Value(std::string(66, '-')));
  print->AREXECUTE(rows);
}

bool KONTR_NRDOW(const std::string& month, bool interactive, std::vector<PostedItem>* found_out) {
  dbf::WorkArea* robmc = area_of("ROBMC");
  dbf::WorkArea* obrmc = area_of("OBRMC");
  if (!robmc || !obrmc) return false;
  std::set<PostedItem> found;
  {
    KeepPlace keep_o(*obrmc);
    KeepPlace keep_r(*robmc);
    if (!obrmc->set_order(2)) return false;
    const std::string mm = xb::right(month, 2);
    const int doc_o = obrmc->field_pos("NRDOW");
    const size_t width = doc_o >= 0 ? obrmc->field(doc_o)->len() : 10;
    for (dbf::Status s = robmc->go_top(); s && !robmc->eof(); s = robmc->skip(1)) {
      const std::string doc = field_text(*robmc, "NRDOW");
      const int item = int(field_number(*robmc, "NR_POZ"));
      const std::string key = mm + xb::padr(xb::rtrim(doc), long(width)) + xb::str(double(item), 6, 0);
      if (found_exact(*obrmc, key)) found.insert({doc, item});
    }
  }
  if (found_out) found_out->assign(found.begin(), found.end());
  if (found.empty()) return true;
  if (interactive) {
    Value list = Value::array();
    for (const PostedItem& p : found)
      list.items().push_back(Value(p.nrdow + "    " + xb::str(double(p.nr_poz), 6, 0)));
    std::vector<Value> a = {Value(xb::pl("Niestety, w mc-u ") + MCNUMPRAWD(Value(posting_month(month))) +
                                  xb::pl(" już są zaksięgowane dokumenty;o tym samym nr dowodu i nr pozycji.;"
                                         "Należy zmienić :;NR DOWODU  NR POZ.")),
                            list};
    xb::routines::call(xb::rn::MYALERT, xb::Args(a.data(), a.size()));
    if (message_box(xb::pl("Czy drukować błędne nr-y dokumentów ?"), {"TAK", "NIE"}) == 1) {
      xb::memvar::PrivateFrame privates;
      const std::vector<PostedItem> items(found.begin(), found.end());
      xb::memvar::make_private("CZYM_DRUK") = Value(xb::BlockPtr(xb::make_block([items, month](xb::Args) {
        print_posted_items(items, month);
        return Value();
      })));
      xb::memvar::make_private("CZYM_PRZEG") = Value();
      rpt::WYDRUK(Value(), Value(), xb::pl("Wydruk błędnych numerów dokumentów"));
    }
  } else {
    // One row per pair of the refusal register, the whole document number
    // kept.
    if (!area_of("BLPOL")) {
      KeepSelected keep;
      if (!plat::file_exists(package_dir() + "BLPOL.DBF")) CREATE_BLPOL();
      OPENBLPOL();
    }
    if (dbf::WorkArea* b = area_of("BLPOL")) {
      // A row that cannot be written is raised (the run's error handler
      // shows and logs it) and ends the register's filling.
      for (const PostedItem& p : found) {
        if (!dbf::checked("DBAPPEND", [&] { return b->append_blank(); }) ||
            !dbf::checked("FIELDPUT", [&] {
              return put_fields(*b, {{"PATH", Value(var_text("DIR_PACZ"))},
                                     {"ID_PACZ", Value(var_text("PACZ_NR"))},
                                     {"NRDOW", Value(p.nrdow)},
                                     {"NR_POZ", Value(p.nr_poz)},
                                     {"POZOS", Value("6")}});
            }))
          break;
      }
      dbf::checked("DBCOMMIT", [&] { return b->commit(); });
    }
  }
  return false;
}

// ------------------------------------------------------------------ new accounts

void DS_NK(int row) {
  dbf::WorkArea* f = area_of("FROB");
  if (f && con::has_active_console()) con::active_console().say(row, 62, field_text(*f, "KONTO"));
}

void EKRNKONT() {
  if (!con::has_active_console()) return;
  con::Console& c = con::active_console();
  dbf::WorkArea* f = area_of("FROB");
  if (!f) return;
  const con::SavedRect saved = c.save(4, 59, 23, 79);
  c.box(4, 59, 23, 79, con::kFrameDouble);
  c.say(5, 62, "WYKAZ NOWYCH");
  c.say(6, 62, "KONT W SYSTEMIE");
  ui::KOMENT(xb::pl("ENTER lub ESC - kończy przeglądanie"));
  int row = 8;
  for (dbf::Status s = f->go_top(); s && !f->eof() && row <= 22; s = f->skip(1)) DS_NK(row++);
  for (;;) {
    const int k = c.read_key().code;
    if (k == con::K_ENTER || k == con::K_ESC) break;
  }
  c.restore(saved);
}

bool NOWEK() {
  call_if("ROB_ROB");
  dbf::WorkArea* f = area_of("FROB");
  auto close_package = [] {
    tables::ZEVACLOSE(std::string("PACZKA"));
    delete_package_files({"PACZKA1.NTX", "PACZKA2.NTX", "PACZKA3.NTX"});
  };
  if (!f || f->reccount() == 0) {
    close_package();
    return true;
  }
  if (call_if("K_KONTSL").is_bool() && !call_if("K_KONTSL").bool_or(true)) {
    close_package();
    return false;
  }
  close_package();
  EKRNKONT();
  return message_box(xb::pl("Wybierz opcję \"Rezygnacja\" jeśli chcesz przerwać dopisywanie paczki."),
                     {"Rezygnacja", "Dopisanie"}) == 2;
}

dbf::Status DOPNOWEKONTA() {
  dbf::WorkArea* f = area_of("FROB");
  dbf::WorkArea* n = area_of("NOWEKONT");
  if (!f || !n) return dbf::Status::ok();
  KeepPlace keep(*f);
  dbf::Status s;
  for (s = f->go_top(); s && !f->eof(); s = f->skip(1)) {
    const std::string acc = pad_to(*n, "KONTO", field_text(*f, "KONTO"));
    if (n->order_count() > 0 && found_exact(*n, acc)) continue;
    s = n->append_blank();
    if (s) s = n->put("KONTO", Value(acc));
    if (s) s = n->commit();
    if (!s) return s;
  }
  return s;
}

void DOP_DSUM(const std::string& journal, const std::string& side, double amount, const std::string& month) {
  dbf::WorkArea* r = area_of("RDZN");
  if (!r) return;
  KeepPlace keep(*r);
  if (!r->set_order(1) || !found_exact(*r, pad_to(*r, "DZIENNIK", journal))) return;
  // A field that cannot hold the sum (or a failed write) is raised: the
  // journal's total must not silently stay short.
  dbf::checked("DOP_DSUM", [&] {
    return add_to_field(*r, (side == "W" ? "MIESWN" : "MIESMA") + xb::right(month, 2), Amount::round_from(amount, 2));
  });
}

namespace {

// The settlement just written to ROZLICZ copied to the next year's
// settlements (NOWEROZL) when the year worked on is an archived one; the
// first failure is answered.
dbf::Status copy_to_successor() {
  if (!var_true("FKARCHIWUM") || !var_true("FKPREVIOUS")) return dbf::Status::ok();
  dbf::WorkArea* robmc = area_of("ROBMC");
  dbf::WorkArea* nowe = area_of("NOWEROZL");
  dbf::WorkArea* rozl = area_of("ROZLICZ");
  if (!robmc || !nowe || !rozl) return dbf::Status::ok();
  DBF_TRY(nowe->append_blank());
  return copy_fields(*rozl, *nowe, field_map(*rozl, *nowe, {"KONTO", "FAKTURA", "DOSTAWA", "NRDOW", "TRESC", "STR",
                                                            "WARTOSC", "DATA_K", "NR_UZYTK", "DATA_DOW", "DATA_OP",
                                                            "DZIENNIK", "LP", "RRMM"}));
}

}  // namespace

void AKT_ROZL(const std::string&) { dbf::checked("AKT_ROZL", copy_to_successor); }

// ------------------------------------------------------------------ ledger update

namespace {

// The box of the running journal position (rows 18-20): the label with the
// first row's journal, then each row's journal and ordinal, written ten
// times a second and for the last row.
void journal_box(dbf::WorkArea& robmc) {
  if (!con::has_active_console()) return;
  con::Console& c = con::active_console();
  KeepPlace keep(robmc);
  const bool top = robmc.go_top() && !robmc.eof();
  c.box(18, 40, 20, 75, con::kFrameDouble);
  c.say(19, 42, xb::pl("Nr pozycji dziennika ") + (top ? field_text(robmc, "DZIENNIK") : std::string()) + " :");
}

void journal_position(dbf::WorkArea& robmc, checks::Pacer& pacer, bool last) {
  if (!con::has_active_console() || !(pacer.due() || last)) return;
  con::Console& c = con::active_console();
  c.say(19, 63, field_text(robmc, "DZIENNIK"));
  c.say(19, 68, field_text(robmc, "LP"));
}

// The ledger update proper, after the journal is sealed; the first failure
// is answered.
dbf::Status apply_update(Ledger& l, std::map<std::string, Run>& runs,
                         std::map<std::string, std::pair<Amount, Amount>>& journals, const std::set<std::string>& synth,
                         bool has_names, bool turnovers_only, int month) {
  dbf::Status s;
  const std::string mm = two(month);
  const std::string real = [&] {
    const std::string t = MCNUMPRAWD(Value(month), true);  // "YYYY/MM"
    return t.substr(0, 4) + xb::right(t, 2);
  }();
  const bool costs = !turnovers_only && var_true("MEMAUTO") && l.koszty;
  const bool settle = !turnovers_only && l.rozlicz;
  // Rows of costs and settlements, in the work table's order.
  if (costs || settle) {
    const int konto = l.robmc->field_pos("KONTO"), str = l.robmc->field_pos("STR");
    const auto cost_map = costs ? field_map(*l.robmc, *l.koszty,
                                            {"WARTOSC", "LP", "DZIENNIK", "DATA_K", "NR_UZYTK", "FAKTURA", "DOSTAWA",
                                             "TRESC", "NR_POZ", "KOL_POZ", "DATA_DOW", "NRDOW", "DATA_OP"})
                                : std::vector<FieldCopy>{};
    const auto settle_map = settle ? field_map(*l.robmc, *l.rozlicz,
                                               {"KONTO", "FAKTURA", "DOSTAWA", "NRDOW", "TRESC", "STR", "WARTOSC",
                                                "DATA_K", "NR_UZYTK", "DATA_DOW", "DATA_OP", "DZIENNIK", "LP"})
                                   : std::vector<FieldCopy>{};
    const Value today(xb::today());
    for (s = l.robmc->go_top(); s && !l.robmc->eof(); s = l.robmc->skip(1)) {
      const std::string account(l.robmc->field_raw(konto));
      const std::string side(l.robmc->field_raw(str));
      if (costs && side == "W" && field_text(*l.robmc, "RODZ_POZ") == "K" && KONTOKOSZT(account)) {
        s = l.koszty->append_blank();
        if (s) s = copy_fields(*l.robmc, *l.koszty, cost_map);
        if (s) s = l.koszty->put("KONTO4", Value(field_text(*l.robmc, "KONTO4")));
        if (s) s = l.koszty->put("KONTO5", Value(account));
        if (s) s = l.koszty->put("MM", Value(mm));
        if (s && l.koszty->field_pos("DAT_ZMIANA") >= 0) s = l.koszty->put("DAT_ZMIANA", today);
        if (!s) return s;
      }
      if (settle && SPR_TYPK(account, field_text(*l.robmc, "FAKTURA"), true, false)) {
        s = l.rozlicz->append_blank();
        if (s) s = copy_fields(*l.robmc, *l.rozlicz, settle_map);
        if (s) s = l.rozlicz->put("RRMM", Value(real));
        if (s && l.rozlicz->field_pos("DAT_ZMIANA") >= 0) s = l.rozlicz->put("DAT_ZMIANA", today);
        if (!s) return s;
        if (l.nowerozl && !(s = copy_to_successor())) return s;
      }
    }
    if (!s) return s;
    for (dbf::WorkArea* a : {l.rozlicz, l.nowerozl, l.koszty})
      if (a && !(s = a->commit())) return s;
  }
  // The balance card: each account's run once.
  std::set<std::string> synth_added;
  for (auto& [account, run] : runs) {
    if (run.recno) {
      s = l.kso->go_to(run.recno);
    } else {
      s = l.kso->append_blank();
      if (s) s = l.kso->put("KONTO", Value(account));
      if (s && has_names && l.kso->field_pos("NAZWA") >= 0) s = l.kso->put("NAZWA", Value(run.name));
      if (s && l.kso->field_pos("POZABILANS") >= 0)
        s = l.kso->put("POZABILANS", Value(POZABILANS(account) ? "T" : " "));
    }
    if (s) s = add_to_field(*l.kso, "WN" + mm, run.debit);
    if (s) s = add_to_field(*l.kso, "MA" + mm, run.credit);
    if (!s) return s;
  }
  if (!(s = l.kso->commit())) return s;
  for (const std::string& syn : synth) {
    dbf::Status why;
    if (DOP_SYNT(syn, &why)) continue;
    const std::string reason = why.description();
    return why.as(why.gen_code(), xb::pl("Nie dopisano konta syntetycznego ") + syn + (reason.empty() ? "" : ": " + reason));
  }
  if (l.defplk && !(s = l.defplk->commit())) return s;
  // The journal month sums.
  for (auto& [journal, sums] : journals) {
    if (!l.rdzn->set_order(1) || !found_exact(*l.rdzn, journal)) return dbf::Status::error(plat::kGenOpen, xb::pl("Brak dziennika w zbiorze dzienników: ") + std::string(xb::rtrim(journal)));
    s = add_to_field(*l.rdzn, "MIESWN" + mm, sums.first);
    if (s) s = add_to_field(*l.rdzn, "MIESMA" + mm, sums.second);
    if (!s) return s;
  }
  if (!(s = l.rdzn->commit())) return s;
  // The rows themselves, in the work table's record order.
  {
    const auto m = field_map(*l.robmc, *l.obrmc);
    const uint32_t n = l.robmc->reccount();
    checks::Pacer pacer;
    for (uint32_t r = 1; r <= n; ++r) {
      if (!(s = l.robmc->go_to(r))) return s;
      journal_position(*l.robmc, pacer, r == n);
      if (l.robmc->deleted()) continue;
      s = l.obrmc->append_blank();
      if (s) s = copy_fields(*l.robmc, *l.obrmc, m);
      if (s && l.obrmc->field_pos("MM") >= 0) s = l.obrmc->put("MM", Value(mm));
      if (!s) return s;
    }
    if (!(s = l.obrmc->commit())) return s;
  }
  // The register of accounts the posting created.
  if (l.nowekont) {
    if (l.frob) {
      if (!(s = DOPNOWEKONTA())) return s;
    } else {
      for (auto& [account, run] : runs) {
        if (run.recno) continue;
        const std::string acc = pad_to(*l.nowekont, "KONTO", account);
        if (l.nowekont->order_count() > 0 && found_exact(*l.nowekont, acc)) continue;
        s = l.nowekont->append_blank();
        if (s) s = l.nowekont->put("KONTO", Value(acc));
        if (!s) return s;
      }
    }
    if (!(s = l.nowekont->commit())) return s;
  }
  return s;
}

}  // namespace

bool AKT_OBROTY(bool has_names, const std::string&, bool turnovers_only, const std::string& month_text) {
  xb::RoutineFrame routine("AKT_OBROTY");
  KeepSelected keep_sel;
  const int month = posting_month(month_text);
  if (month == 0) {
    tell(xb::pl("Niepoprawny miesiąc księgowania paczki: ") + month_text);
    return false;
  }
  Ledger l;
  l.robmc = area_of("ROBMC");
  l.kso = area_of("KSO");
  l.obrmc = area_of("OBRMC");
  l.rdzn = area_of("RDZN");
  l.defplk = area_of("DEFPLK");
  l.nowekont = area_of("NOWEKONT");
  l.frob = area_of("FROB");
  if (!turnovers_only) {
    l.koszty = var_true("MEMAUTO") ? area_of("KOSZTY") : nullptr;
    l.rozlicz = area_of("ROZLICZ");
    l.nowerozl = var_true("FKARCHIWUM") && var_true("FKPREVIOUS") ? area_of("NOWEROZL") : nullptr;
  }
  if (!l.robmc || !l.kso || !l.obrmc || !l.rdzn) {
    tell(xb::pl("Brak dostępu do zbiorów. Dopisanie paczki niemożliwe."));
    return false;
  }
  ui::KOMENT(xb::pl("Trwa aktualizacja zbiorów KSO, OBRMC") + (turnovers_only ? "" : ",KOSZTY, ROZLICZ") + ".");
  journal_box(*l.robmc);
  const bool hidden = xb::settings().deleted;
  xb::settings().deleted = true;
  struct Restore {
    bool v;
    ~Restore() { xb::settings().deleted = v; }
  } restore{hidden};

  ChartScope chart;
  // Reading: the runs of each account and the journal sums; nothing is
  // written yet.
  std::map<std::string, Run> runs;
  std::map<std::string, std::pair<Amount, Amount>> journals;
  {
    const int konto = l.robmc->field_pos("KONTO"), str = l.robmc->field_pos("STR"),
              val = l.robmc->field_pos("WARTOSC"), dz = l.robmc->field_pos("DZIENNIK"),
              naz = l.robmc->field_pos("NAZWA");
    for (dbf::Status s = l.robmc->go_top(); s && !l.robmc->eof(); s = l.robmc->skip(1)) {
      // The account as the card stores it (blank-padded to its width): one
      // account is one card record whatever the package's width.
      const std::string account = pad_to(*l.kso, "KONTO", l.robmc->field_raw(konto));
      const Amount v = amount_of(*l.robmc, val);
      const bool debit = l.robmc->field_raw(str) == "W";
      auto [it, fresh] = runs.try_emplace(account);
      if (fresh && naz >= 0) it->second.name = std::string(l.robmc->field_raw(naz));
      (debit ? it->second.debit : it->second.credit) += v;
      auto& j = journals.try_emplace(pad_to(*l.rdzn, "DZIENNIK", l.robmc->field_raw(dz)),
                                     Amount::from_units(0, 2), Amount::from_units(0, 2))
                    .first->second;
      (debit ? j.first : j.second) += v;
    }
  }
  // Journals without a register row are refused before anything is written.
  std::vector<std::string> missing;
  std::map<std::string, uint32_t> journal_rows;
  {
    KeepPlace keep(*l.rdzn);
    // A register or card that cannot be put in account order is raised
    // and stops the posting: its look-ups would take rows for missing.
    if (!order_checked(*l.rdzn, 1)) return false;
    for (auto& [journal, sums] : journals) {
      if (found_exact(*l.rdzn, journal))
        journal_rows[journal] = l.rdzn->recno();
      else
        missing.push_back(std::string(xb::rtrim(journal)));
    }
  }
  if (!missing.empty()) {
    std::string list;
    for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
    tell(xb::pl("Brak dziennika w zbiorze dzienników: ") + list + xb::pl(";Dopisanie paczki niemożliwe."));
    return false;
  }
  // Accounts on the card; synthetics missing from the chart.
  std::set<std::string> synth;
  {
    KeepPlace keep(*l.kso);
    if (!order_checked(*l.kso, 1)) return false;
    const int syn_len = std::max(1, int(var_value("MEMSYNT").num_or(3)));
    for (auto& [account, run] : runs) {
      if (found_exact(*l.kso, account)) {
        run.recno = l.kso->recno();
        continue;
      }
      if (!l.defplk) continue;
      const std::string syn(xb::rtrim(account.substr(0, size_t(syn_len))));
      KeepPlace kd(*l.defplk);
      if (!order_checked(*l.defplk, 1)) return false;
      if (!found_exact(*l.defplk, pad_to(*l.defplk, "KONTO", syn))) synth.insert(syn);
    }
  }
  // The journal of the update, sealed before the first write.
  const std::string folder = std::string(plat::dir_part(l.kso->table()->path()));
  PostingJournal journal;
  dbf::Status s = journal.begin(folder);
  for (dbf::WorkArea* a : {l.kso, l.obrmc, l.rdzn, l.koszty, l.rozlicz, l.nowerozl, l.nowekont})
    if (s && a) s = journal.table(*a);
  for (auto& [account, run] : runs)
    if (s && run.recno) s = journal.record(*l.kso, run.recno);
  for (auto& [j, recno] : journal_rows)
    if (s) s = journal.record(*l.rdzn, recno);
  if (s && l.defplk) s = synth.empty() ? journal.table(*l.defplk) : journal.all_records(*l.defplk);
  if (s) s = journal.seal();
  if (!s) {
    const bool begun = journal.active();
    // Nothing of the books was written yet; the failure is told below.
    if (begun) (void)journal.finish();
    tell(xb::pl("Nie można zapisać dziennika dopisania paczki: ") + frame::status_text(s));
    return false;
  }
  s = apply_update(l, runs, journals, synth, has_names, turnovers_only, month);
  if (!s) {
    // Put the books back: the tables are closed and the journal undone.
    const std::string text = frame::status_text(s);
    CLOSEEXCL("PPK");
    journal.abandon();
    PostingRecovery r;
    const dbf::Status u = recover_posting(folder, &r);
    tell(xb::pl("Błąd zapisu podczas dopisania paczki: ") + text +
         (u && r.undone ? xb::pl(";Zbiory przywrócono do stanu sprzed dopisania.")
            : xb::pl(";Zbiory zostaną przywrócone przy następnym otwarciu.")));
    return false;
  }
  s = journal.finish();
  if (!s) {
    tell(xb::pl("Nie można usunąć dziennika dopisania paczki: ") + frame::status_text(s));
    return false;
  }
  return true;
}

// ------------------------------------------------------------------ after posting

bool valid_package_name(std::string_view name) {
  if (name.empty() || name.size() > 8) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

bool FILERENAME(const std::string& from, const std::string& to) {
  if (to.find('/') != std::string::npos) return false;
  const std::string hf = plat::resolve(from), ht = plat::resolve(to);
  if (!plat::file_exists(from) || plat::file_exists(to)) return false;
  // Never over an existing file: the rename refuses a target that exists.
  const dbf::Status s = plat::fs().rename(hf, ht, false);
  return s && !plat::file_exists(from) && plat::file_exists(to);
}

void KAS_PACZ(const Value& keep, const std::string& period) {
  const bool drop = keep.is_nil();
  if (drop) delete_package_files({"DOW_PK.DBF", "DOW_PK.NTX", "PACZKA.NTX", "PACZKA1.NTX", "PACZKA2.NTX",
                                  "PACZKA3.NTX", "PACZKA.MEM"});
  // The posting month moves only forward, and with its control copy.
  const int to = posting_month(xb::right(period, 2)), now = posting_month(var_text("MEMMM"));
  if (to > now && now > 0) {
    set_var("MEMMM", Value(two(to)));
    set_var("CHK_MM", Value(two(to)));
    const std::string folder = year_folder("00_FIN");
    // The parameter file is written by the caller; the control copy here
    // (VARSAVE asks the user about a failed save itself).
    (void)frame::VARSAVE(folder + module_symbol() + "mem2.mem", "CHK_*");
  }
  if (!drop) return;
  auto delete_package = [&](const std::string& n) {
    delete_package_files(package_indexes());
    if (plat::erase_file(package_dir() + "PACZKA.DBF")) {
      tell("PACZKA " + n + xb::pl(" ZOSTAŁA SKASOWANA."));
      ui::KOMENT("PACZKA " + n + xb::pl(" ZOSTAŁA SKASOWANA."));
    } else {
      tell(xb::pl("NIE UDAŁO SIĘ SKASOWAĆ PACZKI ") + n + xb::pl(".;skasuj zbiór ") + package_dir() +
           xb::pl("PACZKA.DBF ręcznie !"));
    }
  };
  std::string n(xb::alltrim(var_text("PACZ_NR")));
  if (!var_true("MEMRENAM")) {
    delete_package(n);
    return;
  }
  int generated = 0;
  for (;;) {
    if (valid_package_name(n) && FILERENAME(package_dir() + "PACZKA.DBF", package_dir() + n + ".DBF")) return;
    if (var_true("MEMPAAUTO") && generated < 20) {
      ++generated;
      n = xb::pl_upper(std::string(xb::alltrim(call_if("GENFILENAME").str_or())));
      continue;
    }
    const int a = message_box(xb::pl("Paczce nie można nadać nazwy ") + n,
                              {xb::pl("Zmienić nazwę"), xb::pl("Skasować paczkę")});
    if (a == 1) {
      if (con::has_active_console()) con::active_console().say(23, 0, xb::pl("Podaj nazwę"));
      std::optional<std::string> typed = read_text(23, 13, xb::padr(n, 8), "nazz", "@!");
      if (typed) n = xb::pl_upper(std::string(xb::alltrim(*typed)));
    } else if (a == 2) {
      delete_package(n);
      return;
    } else if (!con::has_active_console()) {
      return;  // nobody to ask: the package stays under its name
    }
  }
}

// ------------------------------------------------------------------ posting

namespace {

bool ensure_open(const char* alias, bool (*opener)()) {
  if (area_of(alias)) return true;
  KeepSelected keep;
  return opener();
}

}  // namespace

int FKPR_DOP(const Value& check_arg, const Value& keep, bool turnovers_only, const Value& check_option) {
  xb::RoutineFrame routine("FKPR_DOP");
  xb::memvar::PrivateFrame privates;
  const bool exclusive = xb::settings().exclusive;
  struct RestoreExclusive {
    bool v;
    ~RestoreExclusive() { xb::settings().exclusive = v; }
  } restore{exclusive};

  if (!MA_UPRAWN(Value("4"))) return kNoRights;
  if (!xb::memvar::find("XZ")) {
    std::vector<Value> coeff(8, Value(0));
    for (const char* n : {"XZ", "XS", "XD", "XF", "XK", "XWW", "XWM", "XT"}) xb::memvar::make_public(n) = Value(0);
    if (xb::routines::exists("WSP")) {
      xb::routines::call("WSP", xb::Args(coeff.data(), coeff.size()));
      const char* names[] = {"XZ", "XS", "XD", "XF", "XK", "XWW", "XWM", "XT"};
      for (size_t i = 0; i < 8; ++i)
        if (!coeff[i].is_nil()) set_var(names[i], coeff[i]);
    }
  }
  if (!MC_NIE14(false)) return kYearClosed;
  if (!SPR_ROKF(var_value("MEMMC"), var_value("CHK_MC"), var_value("MEMMM"), var_value("CHK_MM")))
    return kControlCopy;
  // The amount picture for the screens; the amount width DL_W stays the
  // template's.
  xb::memvar::make_private("FORMWAR") = var_value("MEMWAR");
  std::optional<con::SavedRect> screen;
  if (con::has_active_console()) screen = con::active_console().save(0, 0, 24, 79);
  auto restore_screen = [&] {
    if (screen) con::active_console().restore(*screen);
  };
  xb::settings().exclusive = true;
  // What a killed posting left is undone before anything is read.
  if (const std::string folder = ledger_host_folder(); !folder.empty()) {
    PostingRecovery r;
    if (!recover_posting(folder, &r)) {
      tell(xb::pl("Nie można cofnąć przerwanego dopisania paczki."));
      return kNoLedger;
    }
  }
  if (!OPENPACZ(Value(true))) {
    restore_screen();
    return kNoPackage;
  }
  auto leave = [&](int code) {
    CLOSEEXCL("PPK");
    restore_screen();
    return code;
  };
  if (!REST_IDP(var_text("DIR_PACZ"))) return leave(kNoIdentifier);
  if (!KTR_MCPACZ()) return leave(kMonthRefused);
  dbf::WorkArea* pack = area_of("PACZKA");
  if (!pack) return leave(kNoPackage);
  uint32_t rows = 0;
  for (dbf::Status s = pack->go_top(); s && !pack->eof(); s = pack->skip(1)) ++rows;
  call_if("RAMKA", {Value(xb::pl("DOPISANIE PACZKI POLECEŃ KSIĘGOWANIA"))});
  if (con::has_active_console()) {
    con::Console& c = con::active_console();
    c.box(4, 1, 9, 78, con::kFrameDouble);
    c.say(6, 3, xb::padc(xb::pl("Dopisywany zbiór PACZKA z katalogu : ") + var_text("DIR_PACZ"), 74));
    c.say(7, 3, xb::padc(xb::pl("Identyfikator paczki: ") + xb::pl_upper(var_text("PACZ_NR")) + "   liczba pozycji : " +
                             std::to_string(rows),
                         74));
  }
  // The posting month.
  std::string month = SETCMCDOP();
  if (month.empty()) {
    if (var_true("MEMMC2") && var_text("MEMMM") < "13") {
      std::vector<Value> a = {Value(std::string()), Value(std::string(6, ' ')), Value(false)};
      const Value answer = xb::routines::exists("WEZ_NPACZ")
                         ? xb::routines::call("WEZ_NPACZ", xb::Args(a.data(), a.size()))
                         : Value(false);
      if (!answer.bool_or(false)) return leave(kMonthRefused);
      month = a[0].str_or();
    } else {
      month = call_if("WEZ_MC", {Value(var_text("DIR_PACZ"))}).str_or();
    }
    if (!posting_month(month)) {
      tell(xb::pl("Niepoprawny miesiąc księgowania paczki: ") + month);
      return leave(kMonthRefused);
    }
    SETCMCDOP(month);
  }
  if (!posting_month(month)) return leave(kMonthRefused);
  tables::ZEVACLOSE(std::string("PACZKA"));
  if (!OPENPACZ()) return leave(kNoPackage);
  pack = area_of("PACZKA");
  bool names = false;
  {
    KeepSelected k;
    if (pack) {
      pack->areas().select_number(pack->number());
      names = POLE_NAZWA();
    }
  }
  if (!pack || rows == 0) return leave(kEmptyPackage);
  // The package period and number.
  {
    std::vector<Value> a = {Value(std::string("    ")), Value(std::string(8, ' ')), Value("pacz")};
    if (xb::routines::exists("WEZMMNRP")) xb::routines::call("WEZMMNRP", xb::Args(a.data(), a.size()));
    std::string period = a[0].is_str() ? a[0].str() : std::string();
    xb::memvar::make_private("MMK") = Value(xb::substr(period, 3, 2));
    if (xb::val(period).v == 0) {
      if (con::has_active_console()) {
        con::Console& c = con::active_console();
        c.box(4, 46, 11, 79, con::kFrameDouble);
        c.say(5, 48, xb::pl("Brak daty księgowania !"));
        c.say(6, 48, xb::pl("Paczka nie może zostać dopisana"));
        c.say(7, 48, xb::pl("do obrotów miesięcznych"));
        c.say(8, 48, xb::pl("Podaj rok i miesiąc ksiegowania"));
      }
      const std::string typed = MMCZYT(10, 61, period);
      if (typed.empty()) return leave(kMonthRefused);
      // The month typed is the posting month of the period.
      period = xb::padr(xb::left(period, 2), 2) + typed;
      set_var("MMK", Value(typed));
    }
    xb::memvar::make_private("PERIOD_DOP") = Value(period);
  }
  const std::string period = var_text("PERIOD_DOP");
  // The ledger tables.
  const Value opened = call_if("OTWRZ_ZB", {Value(false), Value(names), Value("X"), keep});
  if (opened.is_str() && opened.str() == "B") {
    tell(xb::pl("Brak dostępu do zbiorów. Dopisanie paczki niemożliwe."));
    ZAMIKAS_ROB();
    return leave(kNoLedger);
  }
  const bool archived_successor = var_true("FKARCHIWUM") && var_true("FKPREVIOUS");
  bool all = ensure_open("KSO", [] { return OPENKSO(Value(), {}, "X"); }) &&
             ensure_open("OBRMC", [] { return OPENOM({}, "X"); }) &&
             ensure_open("RDZN", [] { return OPENRDZN("X"); }) &&
             ensure_open("DEFPLK", [] { return OPENDEFP(Value(), "X"); }) &&
             ensure_open("NOWEKONT", [] { return OPENNOWEKONT(); });
  if (all && !turnovers_only) {
    all = ensure_open("ROZLICZ", [] { return OPENROZL(Value(), Value(), "X"); }) &&
          (!var_true("MEMAUTO") || ensure_open("KOSZTY", [] { return OPENKOSZ(Value(), "X"); }));
    if (all && archived_successor) ensure_open("NOWEROZL", [] { return OPENROZL(Value(), Value(true), "X"); });
  }
  if (!all) {
    tell(xb::pl("Brak dostępu do zbiorów. Dopisanie paczki niemożliwe."));
    ZAMIKAS_ROB();
    return leave(kNoLedger);
  }
  auto commit_all = [] {
    dbf::WorkAreas* w = dbf::WorkAreas::installed();
    for (int n = 1; w && n <= 255; ++n)
      if (w->area(n)->in_use()) dbf::checked("DBCOMMITALL", [&] { return w->area(n)->commit(); });
  };
  const Value check = call_if("FKKONTR", {check_arg, Value(true), Value(var_text("DIR_PACZ")), check_option,
                                          Value(false)});
  if (check.is_bool() && !check.boolean()) {
    commit_all();
    ZAMIKAS_ROB();
    return leave(kCheckRefused);
  }
  call_if("RAMKA", {Value(xb::pl("DOPISYWANIE PACZKI POLECEŃ KSIĘGOWANIA"))});
  ui::KOMENT(xb::pl("Proszę czekać. Kontrola paczki."));
  bool annual = false;
  WEZ_SP_NUM(&annual);
  const Value built = call_if("ROB_ROBMC", {Value(names), Value(true), Value(annual), Value(month)});
  if ((built.is_bool() && !built.boolean()) || !area_of("ROBMC") || !NOWEK()) {
    commit_all();
    ZAMIKAS_ROB();
    return leave(kNoWorkTable);
  }
  if (!area_of("DEFPLK") && !ensure_open("DEFPLK", [] { return OPENDEFP(Value(), "X"); })) {
    commit_all();
    ZAMIKAS_ROB();
    return leave(kNoWorkTable);
  }
  if (!KONTR_NRDOW(month, false)) {
    commit_all();
    ZAMIKAS_ROB();
    return leave(kAlreadyPosted);
  }
  if (!AKT_OBROTY(names, period, turnovers_only, month)) {
    ZAMIKAS_ROB();
    return leave(kUpdateUndone);
  }
  ZAMIKAS_ROB();
  tables::ZEVACLOSE(std::string("NOWEKONT"));
  tables::ZEVACLOSE(std::string("PACZKA"));
  KAS_PACZ(keep, period);
  // The settings as they are now (the posting month included); a failed
  // save is asked about by VARSAVE itself, and the books are posted.
  (void)FKVARSAVE(year_folder("00_FIN") + module_symbol() + "MEM.mem", "mem*");
  return leave(kPosted);
}

void register_package_posting() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  install_posting_guard();
  r::define("FKPR_DOP", [](Args a) {
    return Value(FKPR_DOP(arg(a, 0), arg(a, 1), arg(a, 2).bool_or(false), arg(a, 3)));
  });
  r::define("AKT_OBROTY", [](Args a) {
    return Value(AKT_OBROTY(arg(a, 0).bool_or(false), arg(a, 1).str_or(), arg(a, 2).bool_or(false),
                            arg(a, 3).str_or()));
  });
  r::define("KAS_PACZ", [](Args a) {
    KAS_PACZ(arg(a, 0), arg(a, 1).str_or());
    return Value();
  });
  r::define("FILERENAME", [](Args a) { return Value(FILERENAME(arg(a, 0).str_or(), arg(a, 1).str_or())); });
  r::define("KONTR_NRDOW", [](Args a) { return Value(KONTR_NRDOW(arg(a, 0).str_or(), arg(a, 1).bool_or(false))); });
  r::define("KTR_MCPACZ", [](Args) { return Value(KTR_MCPACZ()); });
  r::define("AKT_ROZL", [](Args a) {
    AKT_ROZL(arg(a, 0).str_or());
    return Value();
  });
  r::define("REST_IDP", [](Args a) { return Value(REST_IDP(arg(a, 0).str_or())); });
  r::define("WEZ_SP_NUM", [](Args a) {
    bool annual = false;
    const bool ok = WEZ_SP_NUM(&annual);
    if (!a.empty()) a[0] = Value(annual);
    return Value(ok);
  });
  r::define("SETCMCDOP", [](Args a) {
    return Value(SETCMCDOP(arg(a, 0).is_str() ? std::optional<std::string>(arg(a, 0).str()) : std::nullopt));
  });
  r::define("GETIDPACZ", [](Args) { return Value(GETIDPACZ()); });
  r::define("CLOSEEXCL", [](Args a) {
    CLOSEEXCL(arg(a, 0).str_or());
    return Value();
  });
  r::define("ZAMIKAS_ROB", [](Args) {
    ZAMIKAS_ROB();
    return Value();
  });
  r::define("DOP_DSUM", [](Args a) {
    DOP_DSUM(arg(a, 0).str_or(), arg(a, 1).str_or(), arg(a, 2).num_or(0), arg(a, 3).str_or());
    return Value();
  });
  r::define("DOPNOWEKONTA", [](Args) {
    dbf::checked("DOPNOWEKONTA", DOPNOWEKONTA);
    return Value();
  });
  r::define("NOWEK", [](Args) { return Value(NOWEK()); });
  r::define("EKRNKONT", [](Args) {
    EKRNKONT();
    return Value();
  });
  r::define("DS_NK", [](Args a) {
    DS_NK(int(arg(a, 0).num_or(8)));
    return Value();
  });
  r::define("OK_WART", [](Args a) { return Value(OK_WART(arg(a, 0).num_or(0))); });
  r::define("MMCZYT", [](Args a) {
    return Value(MMCZYT(int(arg(a, 0).num_or(10)), int(arg(a, 1).num_or(61)), arg(a, 2).str_or()));
  });
  r::define("GETNEXTMC", [](Args a) { return GETNEXTMC(arg(a, 0).bool_or(false)); });
  r::define("READMM", [](Args a) {
    std::string m = arg(a, 0).str_or();
    const bool ok = READMM(&m, arg(a, 1).bool_or(false));
    if (!a.empty()) a[0] = Value(m);
    return Value(ok);
  });
  r::define("CZYTMM", [](Args) {
    CZYTMM();
    return Value();
  });
  r::define("POB_RRRRMM", [](Args a) {
    return Value(POB_RRRRMM(int(arg(a, 0).num_or(10)), int(arg(a, 1).num_or(40)), arg(a, 2).str_or()));
  });
  r::define("NEXT_RRRRMM", [](Args a) { return Value(NEXT_RRRRMM(arg(a, 0).str_or(), arg(a, 1).bool_or(false))); });
  r::define("ZM_ROK", [](Args a) { return Value(ZM_ROK(arg(a, 0).str_or())); });
}

}  // namespace fk
