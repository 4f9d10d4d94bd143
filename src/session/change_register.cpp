/*
 * Keeps the change register: a table of who changed which field of which record, and when. ZMIAINI
 * switches monitoring on when the register file exists, and loads three lists of monitored tables
 * into process-wide state. An edit follows a set order: REJZMIA_START takes a snapshot of the
 * selected record, REJZMIA_END compares it with the record afterwards, and
 * REJZMIA_NOTE/REJZMIA_WRITE (or REJZMIA_ZAP) append one register row per change through ZAPRZ.
 * WSTAWRZ builds the record's identifying key from the alias and table name.
 * register_change_register exposes all of this as named routines, passing results back through
 * by-reference arguments.
 */
#include "session/change_register.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "dbf/work_areas.h"
#include "frame/error_texts.h"
#include "session/internal/registers.h"
#include "session/users.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tables/areas.h"
#include "tables/catalogue.h"
#include "tables/dbfopen.h"
#include "tables/fill_rules.h"
#include "tables/table_open.h"
#include "tables/table_services.h"
#include "tables/timed_locks.h"
#include "tables/ui_bridge.h"
#include "ui/browse.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/ops.h"
#include "xbase/routines.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace session {
namespace {

using xb::Value;

// register_exists checks for this file through plat::resolve, and the file alone decides whether
// monitoring is on.
constexpr const char* kChangeRegisterFile = "\\QZ\\INSTAL\\REJZMIA.dbf";
constexpr const char* kBrowseIndex = "\\QZ\\INSTAL\\REJZMIA.ntx";
// Written in place of a secret field's non-blank before or after value, so the register never
// holds it.
constexpr const char* kMask = "*****";

// A single state for the process, set by ZMIAINI. An empty list means every table is monitored for
// that kind of change.
struct ChangeRegisterState {
  bool on = false;
  std::string changes, appends, deletes;  // the three list texts
};
ChangeRegisterState& monitoring() {
  static ChangeRegisterState s;
  return s;
}

using internal::areas;

std::string lower(std::string s) {
  // The cast to unsigned char keeps std::tolower's argument valid for CP852 bytes above 127.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// At most the first 1000 bytes, the closing line end dropped, trimmed.
std::string read_list(const char* name) {
  std::string text;
  // A list that cannot be read monitors nothing, as a missing one.
  if (!plat::read_file(std::string("\\QZ\\INSTAL\\") + name, text)) return {};
  if (text.size() > 1000) text.resize(1000);
  // The cut to 1000 bytes comes before the last two bytes are dropped. A 1200-byte file therefore
  // keeps 998 bytes before trimming, and a file of two bytes or fewer gives an empty list.
  text = text.size() > 2 ? text.substr(0, text.size() - 2) : std::string();
  return std::string(xb::alltrim(text));
}

bool register_exists() { return plat::file_exists(plat::resolve(kChangeRegisterFile)); }

// The current table's name: its catalogue file without the extension, in
// lower case (the open file's name for areas outside the catalogue).
std::string table_name() {
  dbf::WorkArea& a = areas().selected_area();
  std::string file = tables::ZEVADBF(a.number());
  if (file.empty() && a.in_use()) file = std::string(plat::name_part(a.table()->name()));
  file = std::string(plat::name_part(file));
  // The last four characters (the extension with its dot) are dropped, so "FAKTURY.DBF" gives
  // "faktury". A name of four characters or fewer is kept whole.
  return lower(file.size() > 4 ? file.substr(0, file.size() - 4) : file);
}

std::string str_of(const Value& v) {
  Value arg = v;
  // Numbers go through the STR routine, so key fields look as they do in scripts.
  return xb::routines::call(xb::rn::STR, xb::Args(&arg, 1)).str_or();
}

// A field of the current record (or of the table of `alias`) as text.
std::string fld(const char* name, const char* alias = nullptr) {
  dbf::WorkAreas& wa = areas();
  dbf::WorkArea* a = &wa.selected_area();
  if (alias) {
    int n = wa.find_alias(alias);
    // An alias that is not open gives an empty text, not an error.
    if (n == 0) return {};
    a = wa.area(n);
  }
  Value v;
  if (!a->in_use() || !a->get(name, v).is_ok()) return {};
  if (v.is_str()) return v.str_or();
  if (v.is_num()) return str_of(v);
  if (v.is_date()) return xb::dtos(v.date());
  // Logical values come out as "T" or "N" through KONW. A field that cannot be read gives an empty
  // text.
  return KONW(v);
}
std::string num_text(const char* name, int width, int dec = 0) {
  Value v;
  if (!areas().selected_area().get(name, v).is_ok() || !v.is_num()) return {};
  // Fixed width and decimals keep numeric key parts aligned in the register's text columns.
  return xb::str(v.num_or(), width, dec);
}
std::string var_text(const char* name) {
  const Value* v = xb::memvar::find(name);
  if (!v) return {};
  return v->is_str() ? v->str_or() : v->is_num() ? str_of(*v) : KONW(*v);
}

bool one_of(const std::string& s, std::initializer_list<const char*> list) {
  return std::any_of(list.begin(), list.end(), [&](const char* x) { return s == x; });
}
bool occurs(const std::string& name, const char* text) {
  // A substring test against a space-separated list, so "fakturyp" matches and so does any part of
  // a listed name. An empty name never matches.
  return !name.empty() && std::string(text).find(name) != std::string::npos;
}

// POKAZZMIA opens the register without field definitions. ZAPRZ passes the twelve columns, so
// ZEVAPREPARE and DBFOPEN can prepare the table for writing.
tables::TableDesc register_desc(int area, bool with_fields) {
  tables::TableDesc d;
  d.number = area;
  d.alias = "RZ";
  d.dir = "DIRINST";
  d.default_dir = "\\QZ\\INSTAL\\";
  d.file = "REJZMIA.dbf";
  if (with_fields) {
    // An older register has the user's number in the numeric UZYTK.
    xb::BlockPtr from_uzytk = xb::make_block([](xb::Args) {
      Value v = tables::current_field("UZYTK");
      return Value(v.is_num() ? xb::str(v.num_or(), 2) : std::string("  "));
    });
    d.fields = {tables::C("NAZWAZB", 8),  tables::C("SYMBOL", 20), tables::C("MAG", 3),
                tables::C("POZYCJA", 5),  tables::D("DATA_ZM"),    tables::C("GODZ_ZM", 8),
                tables::C("UZYTKC", 2, from_uzytk), tables::C("POLE", 20),  tables::C("INFO", 40),
                tables::C("PRZED", 40),   tables::C("PO", 40),     tables::N("NRREK", 8)};
  }
  tables::ZEVAPREPARE(d);
  return d;
}

// "hh:mm:ss" of the runtime's clock.
using internal::time_now;

}  // namespace

bool secret_field(const std::string& field) {
  // The catalogue's fields that hold a secret: the password checksum of the
  // user table (UZYTK) and of the password history (UZPSSWD).  Matched by
  // the whole name: a KLUCZ (key) or PASSA field is data like any other.
  const std::string f(xb::alltrim(upper(field)));
  for (const char* name : {"HASLO", "PASSWD"})
    if (f == name) return true;
  return false;
}

bool ZMIAINI() {
  ChangeRegisterState& s = monitoring();
  // When the register is missing, the lists keep what they held before. The on flag is cleared,
  // which turns off every recording entry point.
  s.on = register_exists();
  if (s.on) {
    s.changes = read_list("listaZbA.txt");
    s.appends = read_list("listaZbD.txt");
    s.deletes = read_list("listaZbK.txt");
  }
  return s.on;
}

bool WYBRANY(const std::string& table, char letter) {
  const ChangeRegisterState& s = monitoring();
  const std::string& list = letter == 'D' ? s.appends : letter == 'K' ? s.deletes : s.changes;
  // 'D' selects the append list, 'K' the delete list, and any other letter the change list. The
  // test is a substring search, so table "fakt" counts as listed when the list holds "faktury".
  return list.empty() || list.find(table) != std::string::npos;
}

bool REJZMIA_START(Snapshot& snapshot, char letter) {
  dbf::WorkArea& a = areas().selected_area();
  // Areas above 501 are never recorded. When the area is not in use or the table is not listed,
  // this still returns true and leaves the snapshot as it was passed in.
  if (!monitoring().on || a.number() > 501) return false;
  if (a.in_use() && WYBRANY(table_name(), letter)) {
    snapshot.clear();
    // A field that cannot be read (a damaged value) is NIL: unchanged, it
    // fails again at the end and records nothing; rewritten, its change is
    // recorded from NIL.
    for (int i = 0; i < a.fcount(); ++i) {
      Value v;
      (void)a.get(i, v);
      snapshot.push_back(v);
    }
  }
  return true;
}

bool REJZMIA_END(const Snapshot& snapshot, ChangeList& changes) {
  if (!monitoring().on) return false;
  dbf::WorkArea& a = areas().selected_area();
  if (!a.in_use()) return true;
  xb::SettingsScope keep;
  // With exact off, string equality follows the non-exact rule. SettingsScope puts the setting
  // back on return.
  xb::settings().exact = false;
  // Only the shorter of the field count and the snapshot is compared, so an empty snapshot records
  // no changes.
  for (int i = 0; i < a.fcount() && size_t(i) < snapshot.size(); ++i) {
    Value now;
    (void)a.get(i, now);  // as in REJZMIA_START
    const Value& was = snapshot[size_t(i)];
    // Types are compared first, so NIL against "" or a number against a string always counts as a
    // change.
    bool same = now.type() == was.type() && xb::op_eq(now, was).bool_or(false);
    if (!same) changes.push_back({a.field(i)->name(), was, now});
  }
  return true;
}

PendingEntry REJZMIA_NOTE(ChangeList changes, char letter) {
  PendingEntry e;
  dbf::WorkArea& a = areas().selected_area();
  if (!monitoring().on || a.number() > 501 || !a.in_use()) return e;
  e.table = table_name();
  // The key is computed only when a row may be written. An 'A' entry with no changes stays empty,
  // and REJZMIA_WRITE then does nothing.
  if (letter == 'D' || letter == 'K' || (letter == 'A' && !changes.empty())) e.key = WSTAWRZ(e.table);
  e.recno = a.recno();
  // Appends and deletes record a single marker row, with the key's extra part as the before value
  // in place of field changes.
  if (letter == 'D') changes = {{"DOPISANO", Value(e.key.extra), Value("")}};
  if (letter == 'K') changes = {{"SKASOWANO", Value(e.key.extra), Value("")}};
  e.changes = std::move(changes);
  return e;
}

void REJZMIA_WRITE(const PendingEntry& e) {
  if (!e.changes.empty()) ZAPRZ(e.changes, e.table, e.key.symbol, e.key.mag, e.key.item, e.key.info, e.recno);
}

void REJZMIA_ZAP(ChangeList changes, char letter) { REJZMIA_WRITE(REJZMIA_NOTE(std::move(changes), letter)); }

void ZAPRZ(const ChangeList& changes, const std::string& table, const std::string& symbol, const std::string& mag,
           const std::string& item, const std::string& info, int64_t recno) {
  if (changes.empty()) return;
  dbf::WorkAreas& wa = areas();
  const int was = wa.selected();
  const int area = DAJSELROB();
  // The register opens in the first free work area. Every way out restores the previously selected
  // area.
  if (!tables::DBFOPEN(register_desc(area, true), "EPH")) {
    wa.select(was);
    return;
  }
  dbf::WorkArea& r = *wa.area(area);
  wa.select(area);
  // The user text is padded on the left and cut to the two-character UZYTKC, so "7" becomes " 7".
  const std::string user = xb::padl(std::string(xb::alltrim(USER_STR())), 2).substr(0, 2);
  // The register never stops the work, but a change it could not record is
  // told (once per call): the record of who changed what must not go
  // missing unseen.
  dbf::Status first_failure;
  for (const Change& c : changes) {
    if (!tables::ADDREC(false, false)) continue;  // ADDREC has told why
    const bool secret = secret_field(c.field);
    auto shown = [&](const Value& v) {
      std::string t = KONW(v);
      return secret && !std::string(xb::alltrim(t)).empty() ? std::string(kMask) : t;
    };
    dbf::Status s;
    auto put = [&](const char* field, const Value& v) {
      // After the first failed put, the remaining puts and the commit are skipped, but the record
      // is still unlocked below.
      if (s) s = r.put(field, v);
    };
    put("DATA_ZM", Value(xb::today()));
    put("GODZ_ZM", Value(time_now()));
    put("UZYTKC", Value(user));
    put("POLE", Value(KONW(Value(c.field))));
    put("PRZED", Value(shown(c.before)));
    put("PO", Value(shown(c.after)));
    put("NAZWAZB", Value(table));
    put("SYMBOL", Value(symbol));
    put("MAG", Value(mag));
    put("POZYCJA", Value(item));
    put("INFO", Value(info));
    put("NRREK", Value(double(recno)));
    if (s) s = r.commit();
    const dbf::Status unlocked = r.unlock(0);
    if (s) s = unlocked;
    // Only the first failure is kept. A later failure, or a failed close, cannot replace it, so
    // one alert names the first cause.
    if (!s && first_failure) first_failure = s;
  }
  const dbf::Status closed = wa.close(area);
  if (!closed && first_failure) first_failure = closed;
  wa.select(was);
  if (!first_failure) xb::routines::alert(xb::pl("Nie udało się zapisać zmiany w rejestrze zmian;") + frame::status_text(first_failure));
}

std::string KONW(const Value& v) {
  if (v.is_str()) return v.str_or();
  // Numbers are 15 wide with 4 decimals, and logicals are "T" or "N". NIL and any other type give
  // an empty text.
  if (v.is_num()) return xb::str(v.num_or(), 15, 4);
  if (v.is_date()) return xb::dtoc(v.date());
  if (v.is_bool()) return v.boolean() ? "T" : "N";
  return {};
}

void REJMEMO(int area, const std::string& text) {
  if (!register_exists()) return;
  struct Memo {
    int area;
    const char* field;
    const char* entry;
    const char* symbol;
  };
  static const Memo kMemos[] = {{33, "OPIS", "OPIS-memo", "KLIENT"},
                                {34, "TRESC", "TRESC-memo", "KLIENT"},
                                {35, "TRESC", "TRESC-memo", "KLIENT"},
                                {89, "TRESC", "TRESC-memo", "SWW"}};
  // Only the four areas in kMemos record memo changes. If an area appeared twice, the last
  // matching entry would win.
  const Memo* m = nullptr;
  for (const Memo& x : kMemos)
    if (x.area == area) m = &x;
  if (!m) return;
  dbf::WorkAreas& wa = areas();
  // select returns the area that was selected before, and it is restored at the end.
  const int was = wa.select(area);
  if (wa.selected_area().in_use() && WYBRANY(table_name(), 'A')) {
    Value stored;
    // A memo that cannot be read counts as empty: the change is recorded
    // from blank rather than lost.
    (void)wa.selected_area().get(m->field, stored);
    if (stored.str_or() != text) {
      const std::string table = table_name();
      const std::string symbol = fld(m->symbol);
      // The three spaces fill the register's three-character MAG column.
      ZAPRZ({{m->entry, stored, Value(text)}}, table, symbol, "   ", "", "", 0);
    }
  }
  wa.select(was);
}

void REJZMIA_NOWY() {
  dbf::WorkArea& a = areas().selected_area();
  // Only areas 37 and 73 record new records this way. For 73, the symbol comes from the SWW field
  // of the table opened as KMP.
  if (!monitoring().on || (a.number() != 37 && a.number() != 73) || !a.in_use()) return;
  const std::string table = table_name();
  RecordKey key = WSTAWRZ(table);
  if (a.number() == 73) key.symbol = fld("SWW", "KMP");
  ZAPRZ({{"NOWY", Value("REKORD"), Value("")}}, table, key.symbol, key.mag, key.item, key.info, a.recno());
}

// Branches are tried in order, with alias tests first, so a matching alias wins over the
// table-name tests below it. Example: alias "FP" on table "fakturyp" matches no earlier alias,
// reaches the invoice branch, and gets symbol FAKTURA, item POZYCJA and extra INDEKS. When no
// branch matches, the key stays empty.
RecordKey WSTAWRZ(const std::string& t) {
  RecordKey k;
  dbf::WorkArea& a = areas().selected_area();
  if (!a.in_use()) return k;
  const std::string al(a.alias());
  if (one_of(al, {"KC", "HP"})) {
    k.symbol = fld("SWW");
    if (al == "KC") k.info = num_text("STANAKT", 10, 4);
  } else if (one_of(al, {"KM", "KMR"})) {
    k.symbol = fld("SWW");
    k.mag = fld("MAGAZYN");
  } else if (al == "SUBI") {
    k.symbol = fld("SWW") + " " + fld("SUBSTYTUT");
  } else if (one_of(al, {"OB", "DO", "OBP", "DOP"})) {
    k.symbol = fld("RODZDOK") + fld("PRZYROZ") + " " + fld("NRDOK");
    k.mag = fld("MAGAZYN");
    if (one_of(al, {"OBP", "DOP"})) k.item = fld("POZYCJA");
  } else if (one_of(al, {"KL", "RO", "HI"})) {
    k.symbol = fld("KLIENT");
  } else if (al == "KLOS") {
    k.symbol = fld("KLIENT") + " " + fld("NAZWISKO");
  } else if (one_of(al, {"ZP", "ZPP"})) {
    k.symbol = fld("NRZP");
  } else if (occurs(t, "faktury fakturyp")) {
    k.symbol = fld("FAKTURA");
    if (al == "FP") {
      k.item = fld("POZYCJA");
      k.extra = fld("INDEKS");
    }
  } else if (occurs(t, "dostawy dostawyp")) {
    k.symbol = fld("DOSTAWA");
    if (al == "FP") {
      k.item = fld("POZYCJA");
      k.extra = fld("SWW");
    }
  } else if (occurs(t, "umowy umowyp zamow zamowp profor proforp")) {
    k.symbol = fld("UMOWA");
    if (one_of(al, {"UMOWYP", "PROFORP"})) {
      k.item = fld("POZYCJA");
      k.extra = fld("INDEKS");
    }
  } else if (one_of(al, {"PRACOW", "RODZINA", "POPS", "POPI", "POPZ", "KZP", "ABSENC", "URLOP", "PLASUM"})) {
    k.symbol = fld("NREWID");
  } else if (al == "PLKARTAP") {
    k.symbol = fld("NRRAP") + " " + fld("NREWID");
    k.info = fld("DATAW") + " " + fld("NRNAP") + " " + fld("NRKAWY");
  } else if (t.rfind("kasy", 0) == 0 && al == "KA") {
    k.symbol = fld("KASA");
  } else if (occurs(t, "rapp rapn rapm rape") &&
             (one_of(al, {"PRORAPS", "PRORAP", "PRORAPM"}) || al.rfind("PRORAPE", 0) == 0)) {
    k.symbol = fld("NRRAP");
    if (t == "rapm") {
      k.item = fld("NRPOZ");
      k.extra = fld("NRMAG") + " " + fld("NRDOK");
    } else if (t == "rapp") {
      k.extra = fld("NRMAG") + " " + fld("SYMBOL");
    } else if (t == "rape") {
      k.extra = fld("SYMBOL");
    }
  } else if (occurs(t, "techn technp techncz")) {
    k.symbol = fld("NRTECH") + " " + fld("SWW");
    if (t == "technp") {
      k.mag = fld("MAGW");
      k.item = num_text("POZYCJA", 4);
      k.extra = fld("SWWE");
    } else if (t == "techncz") {
      k.extra = fld("SYMBOLCZ");
    }
  } else if (al == "DOBR") {
    k.symbol = fld("IDENT") + fld("DOKUMENT");
    k.mag = fld("RODZAJ");
  } else if (al == "DEKR") {
    k.symbol = fld("NRDOW") + " " + num_text("NR_POZ", 6) + "/" + num_text("KOL_POZ", 4);
  } else if (al == "KL_CEN") {
    k.symbol = fld("INDEKS");
    k.extra = fld("KLIENT");
  } else if (al == "SNA") {
    k.symbol = fld("NRNAP", "NA");
    k.item = var_text("R_NRPOZ");
  } else if (al == "NA") {
    k.symbol = var_text("R_NRNAP");
  } else if (al == "KUK") {
    k.symbol = fld("SYMBKUK");
    k.extra = fld("NAZWA");
    k.info = fld("NRSERKUK");
  } else if (al == "KLIMIT") {
    k.symbol = fld("KLIENT");
  }
  return k;
}

namespace {

void show_list(const char* title, const std::string& list) {
  std::string text = xb::pl(title);
  if (list.empty()) {
    text += "WSZYSTKIE";
  } else {
    // The list is shown in up to three 60-byte pieces joined by ";". A 150-byte list gives pieces
    // of 60, 60 and 30 bytes, and anything past 180 bytes is not shown.
    for (size_t i = 0; i < 3 && i * 60 < list.size(); ++i) text += (i ? ";" : "") + list.substr(i * 60, 60);
  }
  tables::alert(text);
}

Value column(const char* heading, const std::string& expr, const std::string& picture) {
  // Each browse column is a triple of heading, expression and picture.
  return Value::array({Value(heading), Value(expr), Value(picture)});
}

}  // namespace

void POKAZZMIA() {
  // The register keys unbound while the changes are shown (a register of
  // the layer above binds them; without one there is nothing to unbind).
  static const xb::routines::Hook unset_keys(xb::rn::UNSETT, xb::routines::no_answer);
  static const xb::routines::Hook set_keys(xb::rn::SETT, xb::routines::no_answer);
  (void)unset_keys();  // keys unset: nothing to answer
  dbf::WorkAreas& wa = areas();
  const int was = wa.selected();
  const int area = DAJSELROB();
  if (register_exists() && tables::DBFOPEN(register_desc(area, false), "")) {
    wa.select(area);
    const int choice = tables::alert("", {"wg kartoteki", xb::pl("wg użytkownika"), "wg daty", "wg pola", "wg symbolu"});
    // kKeys and kStart are indexed by choice - 1, so the order of the five alert options must
    // match both tables.
    if (choice >= 1) {
      static const char* kKeys[] = {"FIELD->nazwazb", "FIELD->UZYTKC", "dtos(FIELD->data_zm)", "FIELD->POLE",
                                    "FIELD->symbol"};
      static const int kStart[] = {1, 2, 7, 6, 1};
      // Without the index the register is shown in its natural order; the
      // index build has told why it failed.
      (void)tables::ADDINDEX(tables::IndexRequest(plat::resolve(kBrowseIndex), kKeys[choice - 1]));
      const bool by_date = choice == 3, by_field = choice == 4;
      std::vector<Value> cols = {
          column("Zb", "RZ->nazwazb", choice == 5 ? std::string(20, 'X') : std::string(8, 'X')),
          column("Uz", "RZ->uzytkc", "99"),
          column("Symbol", "RZ->symbol", ""),
          column("Mag.", "RZ->mag", ""),
          column("Poz.", "RZ->pozycja", ""),
          column("Pole", "RZ->pole", by_field ? "@!" : ""),
          column("Data", by_date ? "dtos(RZ->data_zm)" : "RZ->data_zm", by_date || by_field ? "99999999" : ""),
          column("Godz", "RZ->godz_zm", ""),
          column("Przed", "RZ->przed", ""),
          column("Po", "RZ->po", ""),
          column("Info", "RZ->info", "")};
      xb::SettingsScope keep;
      // Sorting by date shows the date as "yyyy.mm.dd" to match the dtos index key. SettingsScope
      // restores the date format after the browse.
      if (by_date) xb::settings().date_format = "yyyy.mm.dd";
      ui::TableStart start;
      start.search_column = kStart[choice - 1];
      // Only a view: the key that ended it decides nothing here.
      (void)ui::ZEVABROWSE(ui::BrowseRect{-1, -1, -1, -1}, Value::array(std::move(cols)), start, Value(""));
    }
    // The register was only looked at: its close has nothing of it to write;
    // the browse index is scratch, built again by the next look.
    (void)wa.close(area);
    (void)plat::fs().remove(plat::resolve(kBrowseIndex));
  }
  (void)set_keys();  // keys set again: nothing to answer
  wa.select(was);
}

int DAJSELROB() { return tables::FIRSTWORKAREA(); }

void register_change_register() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  // Entries that are not arrays of at least three items are skipped rather than treated as errors.
  auto to_changes = [](const Value& v) {
    ChangeList out;
    if (!v.is_array()) return out;
    for (const Value& e : v.items()) {
      if (!e.is_array() || e.items().size() < 3) continue;
      out.push_back({e.items()[0].str_or(), e.items()[1], e.items()[2]});
    }
    return out;
  };
  auto from_changes = [](const ChangeList& c) {
    std::vector<Value> out;
    for (const Change& x : c) out.push_back(Value::array({Value(x.field), x.before, x.after}));
    return Value::array(std::move(out));
  };
  // A missing, non-string or empty argument means 'A'. Otherwise the first character is
  // upper-cased, so "d" means 'D'.
  auto letter = [](const Value& v) { return v.str_or("A").empty() ? 'A' : char(std::toupper(v.str_or("A")[0])); };
  r::define("ZMIAINI", [](Args) { return Value(ZMIAINI()); });
  r::define("REJZMIA_START", [letter](Args a) {
    Snapshot s;
    bool ok = REJZMIA_START(s, letter(arg(a, 1)));
    // The snapshot goes back through the first argument, which the caller passes by reference.
    if (!a.empty()) a[0] = Value::array(std::move(s));
    return Value(ok);
  });
  r::define("REJZMIA_END", [to_changes, from_changes](Args a) {
    Snapshot s = arg(a, 0).is_array() ? arg(a, 0).items() : Snapshot{};
    ChangeList c = to_changes(arg(a, 1));
    bool ok = REJZMIA_END(s, c);
    if (a.size() > 1) a[1] = from_changes(c);
    return Value(ok);
  });
  r::define("REJZMIA_ZAP", [to_changes, letter](Args a) {
    REJZMIA_ZAP(to_changes(arg(a, 0)), letter(arg(a, 1)));
    return Value();
  });
  r::define("REJMEMO", [](Args a) {
    REJMEMO(int(arg(a, 0).num_or()), arg(a, 1).str_or());
    return Value();
  });
  r::define("REJZMIA_NOWY", [](Args) {
    REJZMIA_NOWY();
    return Value();
  });
  r::define("ZAPRZ", [to_changes](Args a) {
    ZAPRZ(to_changes(arg(a, 0)), arg(a, 1).str_or(), arg(a, 2).str_or(), arg(a, 3).str_or(), arg(a, 4).str_or(),
          arg(a, 5).str_or(), int64_t(arg(a, 6).num_or()));
    return Value();
  });
  r::define("KONW", [](Args a) { return Value(KONW(arg(a, 0))); });
  r::define("WYBRANY", [letter](Args a) { return Value(WYBRANY(arg(a, 0).str_or(), letter(arg(a, 1)))); });
  r::define("WSTAWRZ", [](Args a) {
    RecordKey k = WSTAWRZ(arg(a, 0).str_or());
    const std::string* out[] = {&k.symbol, &k.mag, &k.item, &k.extra, &k.info};
    // The key parts go back through arguments 2 to 6, as many as the caller passed.
    for (size_t i = 0; i < 5 && i + 1 < a.size(); ++i) a[i + 1] = Value(*out[i]);
    return Value();
  });
  r::define("LZBA", [](Args) {
    show_list("Zbiory monitorowane podczas aktualizacji;;", monitoring().changes);
    return Value();
  });
  r::define("LZBD", [](Args) {
    show_list("Zbiory monitorowane podczas dopisywania;;", monitoring().appends);
    return Value();
  });
  r::define("LZBK", [](Args) {
    show_list("Zbiory monitorowane podczas kasowania;;", monitoring().deletes);
    return Value();
  });
  r::define("POKAZZMIA", [](Args) {
    POKAZZMIA();
    return Value();
  });
  r::define("DAJSELROB", [](Args) { return Value(DAJSELROB()); });
  // Both names are defined as routines that do nothing and return NIL.
  r::define("REJZMIA", [](Args) { return Value(); });
  r::define("REJKAS", [](Args) { return Value(); });
}

}  // namespace session
