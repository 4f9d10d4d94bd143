/*
 * Checks one document of the package before posting and records each failure as a row of a
 * per-process scratch table, BLDEK, which it then prints as an error report. POPRD drives the
 * check: it opens a second view, DEKR, on the package at the current document, runs KTR_NRDOW,
 * KTR_DZIEN and KTR_POZYCJI in that order, skipping the later checks once Esc is pressed, and puts
 * the caller's package back. Every check writes its failures through append_error, which locks
 * BLDEK, appends a row, fills it and commits it. DR_ROCZ walks BLDEK in document and item order,
 * and LINEBLD lays out one report entry per row. register_document_checks exposes these functions
 * as named routines.
 */
#include "fk/posting/document_checks.h"

#include <unistd.h>

#include <algorithm>
#include <memory>

#include "console/console.h"
#include "console/keys.h"
#include "dbf/driver.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/accounts/account_kinds.h"
#include "fk/accounts/account_structure.h"
#include "fk/data/area_keep.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "fk/data/months.h"
#include "fk/internal/fields.h"
#include "fk/posting/posting.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "reports/nprint.h"
#include "reports/outline.h"
#include "reports/wydruk.h"
#include "tables/table_open.h"
#include "ui/status_line.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace fk {

namespace {

using xb::Amount;
using xb::Value;

// Indexed by error code minus one, so code 7 reads the seventh text. The order must stay in step
// with DocError and with the cases of LINEBLD.
const char* const kErrorTexts[] = {
    "Błędny numer dowodu-już jest zaksięgowany",
    "Brak takiego dziennika",
    "Brak pozycji dowodu dla pozycji raportu",
    "Sumy pozycji raportu i pozycji dowodu niezgodne",
    "Niezbilansowany krąg kosztowy",
    "Niewypełnione pole \"identyfikator rozr.\"",
    "Niezbilansowany dowód",
    "Brak zbioru obrotów w FK",
    "Brak dodatkowych końcowych poz. w rap.(WN lub MA)",
    "Błędna wartość w dodatkowej pozycji w raporcie.",
    "Brak zwykłej pozycji w raporcie !",
    "Brak dostępu do zbiorów w FK",
    "Puste pole Treść.",
    "Wartość powinna być różna od zera.",
};

// A missing or non-positive variable gives the fallback. For example, DL_D unset or 0 keeps NRDOW
// at 8 characters.
int width_var(const char* name, int fallback) {
  const int w = int(var_value(name).num_or(0));
  return w > 0 ? w : fallback;
}

// A missing field, or a field that is not a date, gives an empty date rather than failing.
xb::Date field_date(dbf::WorkArea& a, std::string_view name) {
  Value v;
  if (!a.get(name, v) || !v.is_date()) return xb::Date();
  return v.date();
}

// A missing field or an unreadable value counts as 0.00. Any other value is brought to exactly two
// decimals, so sums in the checks add like the printed figures.
Amount field_amount2(dbf::WorkArea& a, std::string_view name) {
  Amount v;
  const int pos = a.field_pos(name);
  if (pos < 0 || !a.field_amount(pos, &v)) return Amount::from_units(0, 2);
  return v.rescaled_half_away(2);
}

// Amounts compared as the text of width 17 with 2 decimals.
bool same_amount(const Amount& a, const Amount& b) {
  // Amounts that differ only past the second decimal compare equal when they format to the same
  // text.
  return xb::str(a.to_double(), 17, 2) == xb::str(b.to_double(), 17, 2);
}

// The package row the check stands on: DEKR when open, else PACZKA.
dbf::WorkArea* document_row() {
  // DEKR is the view POPRD opens on the document being checked, so it takes precedence over the
  // package's own area.
  if (dbf::WorkArea* d = area_of("DEKR")) return d;
  return area_of("PACZKA");
}

// Appends one BLDEK row under the table lock and fills it by `fill`, which
// answers the first failed put.  A row that cannot be written is raised as
// the table function would raise it (the run's error handler shows and
// logs it): the error report must not leave out a failure found.
template <class Fill>
void append_error(Fill fill) {
  // With no BLDEK open, for example in a check that is not full, failures are not recorded.
  dbf::WorkArea* b = area_of("BLDEK");
  if (!b) return;
  // A lock already held by the caller is left as it is and is not released here.
  const bool locked = b->file_locked();
  if (!locked && !dbf::checked("FLOCK", [&] { return b->lock_file(); })) return;
  // Commit runs only after both the append and the fill succeed.
  if (dbf::checked("DBAPPEND", [&] { return b->append_blank(true); }) &&
      dbf::checked("FIELDPUT", [&] { return fill(*b); }))
    dbf::checked("DBCOMMIT", [&] { return b->commit(); });
  if (!locked) dbf::checked("DBUNLOCK", [&] { return b->unlock(); });
}

// The BLDEK row of an item failure.
void item_error(const std::string& document, dbf::WorkArea& row, int code) {
  append_error([&](dbf::WorkArea& b) {
    // One row per failed item, carrying the item's journal, position, date and account so that the
    // report can point at it.
    return put_fields(b, {{"NRDOW", Value(document)},
                          {"DZIENNIK", Value(raw_field(row, "DZIENNIK"))},
                          {"NR_POZ", Value(field_number(row, "NR_POZ"))},
                          {"KOL_POZ", Value(field_number(row, "KOL_POZ"))},
                          {"DATA_DOW", Value(field_date(row, "DATA_DOW"))},
                          {"KONTO", Value(raw_field(row, "KONTO"))},
                          {"WSK", Value(code)}});
  });
}

// The folder of the turnovers and journals: the trial-posting folder when
// `trial`.
std::string ledger_folder(bool trial) {
  // An empty year folder means there is nowhere to look, and callers treat that as a failed open.
  std::string f = year_folder("01_BA1");
  if (f.empty()) return f;
  return trial ? f + "PROBA\\" : f;
}

// Opens catalogue table `number` under `alias` unless it is open; `opened`
// says whether this call opened it.
dbf::WorkArea* open_for_check(int number, const char* alias, bool trial, bool* opened) {
  *opened = false;
  // An area the caller already has open is used as it stands, and `opened` stays false so that it
  // is never closed here.
  if (dbf::WorkArea* a = area_of(alias)) return a;
  const std::string folder = ledger_folder(trial);
  if (folder.empty()) return nullptr;
  // Restores the selected area after the open.
  KeepSelected keep;
  if (!tables::ZEVAOPEN(number, alias, "E", nullptr, folder)) return nullptr;
  *opened = true;
  return area_of(alias);
}

// Digits are added most significant first, then left-padded with zeros. For example, v=100 gives
// 100%36=28 ('S'), then 100/36=2 ('2'), so "2S", which padded to width 5 becomes "0002S".
std::string base36(unsigned long v, size_t width) {
  std::string s;
  do {
    s.insert(s.begin(), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[v % 36]);
    v /= 36;
  } while (v);
  while (s.size() < width) s.insert(s.begin(), '0');
  return s;
}

// A table opened for the check when the caller has not opened it, closed
// again at the end of the scope.
class OpenedHere {
 public:
  template <class Opener>
  OpenedHere(const char* alias, Opener opener) : alias_(alias) {
    // An alias that is already open belongs to the caller, so opened_ stays false and the
    // destructor leaves it alone.
    if (area_of(alias)) return;
    KeepSelected keep;
    opened_ = opener();
  }
  ~OpenedHere() {
    if (opened_) tables::ZEVACLOSE(std::string(alias_));
  }
  // Not copyable, so the close in the destructor happens at most once.
  OpenedHere(const OpenedHere&) = delete;
  OpenedHere& operator=(const OpenedHere&) = delete;

 private:
  const char* alias_;
  bool opened_ = false;
};

// For process ids below 36^5 (60,466,176), the stem is "BLD" plus 5 characters, 8 characters in
// all.
std::string bldek_stem() { return "BLD" + base36(static_cast<unsigned long>(::getpid()), 5); }

std::string k2st(const Amount& a) { return K2ST(a.to_double()); }

Value report_line(std::vector<std::string> texts) {
  Value t = Value::array();
  for (std::string& s : texts) t.items().push_back(Value(std::move(s)));
  // Fixed column widths, shared by the page header in DR_ROCZ and every error line, so that
  // columns line up.
  return rpt::YOUTLINE(Value::array({Value(11), Value(-16), Value(-16), Value(49)}), t, Value());
}

}  // namespace

std::string doc_error_text(int code) {
  // Codes outside 1..14 give an empty text, which LINEBLD prints as a blank description.
  if (code < 1 || code > 14) return {};
  return xb::pl(kErrorTexts[code - 1]);
}

DocCheckOptions doc_check_options() {
  DocCheckOptions o;
  // Each flag is read from its variable and is false when the variable is not true.
  o.zero_allowed = var_true("RKB_MEMDEKR0");
  o.empty_text_allowed = var_true("RKB_MEMEMPTRE");
  o.cost_control = var_true("MEMKOSZ");
  o.settlement_ids = var_true("MEMFAK");
  return o;
}

std::vector<dbf::FieldDef> bldek_fields() {
  // Field names and types must match what WPBLDEK, item_error, KTR_POZYCJI and LINEBLD write and
  // read. NRDOW and KONTO follow the configured widths, so document numbers and accounts fit
  // unclipped.
  return {{"NRDOW", 'C', uint16_t(width_var("DL_D", 8)), 0}, {"WARTOSCWN", 'N', 17, 2}, {"WARTOSCMA", 'N', 17, 2},
          {"S4", 'N', 17, 2},                       {"S490", 'N', 17, 2},      {"S56", 'N', 17, 2},
          {"KONTO", 'C', uint16_t(width_var("DL_K", 13)), 0}, {"DZIENNIK", 'C', 3, 0},   {"NR_POZ", 'N', 6, 0},
          {"KOL_POZ", 'N', 4, 0},                   {"DATA_DOW", 'D', 8, 0},   {"WSK", 'N', 2, 0}};
}

std::string bldek_path() { return plat::resolve(bldek_stem() + ".DBF"); }

void drop_bldek() {
  if (dbf::WorkArea* b = area_of("BLDEK")) {
    // A failed close of scratch rows loses nothing of the ledger.
    (void)b->areas().close(b->number());
  }
  // Scratch files of this station: one that cannot be deleted is found by
  // the next check's open_bldek, which tells the user.
  const std::string dbf = bldek_path();
  (void)plat::erase_file(dbf);
  (void)plat::erase_file(plat::with_ext(dbf, "NTX"));
}

bool open_bldek() {
  // Clears this process's leftovers first. Any file that still exists after that is held by
  // another user.
  drop_bldek();
  const std::string path = bldek_path();
  if (plat::file_exists(path) || plat::file_exists(plat::with_ext(path, "NTX"))) {
    message_box(xb::pl("Zbiór do kontroli poprawności dowodów; w użyciu z innego stanowiska!"));
    return false;
  }
  dbf::WorkAreas* w = dbf::WorkAreas::installed();
  if (!w) return false;
  const std::vector<dbf::FieldDef> fields = bldek_fields();
  if (!dbf::Table::create(path, fields, true)) return false;
  // Takes the area number that free_area(4) returns; a non-positive number means none could be
  // had.
  const int n = w->free_area(4);
  if (n <= 0 || !w->use(n, path, "BLDEK", dbf::OpenMode{false, false})) return false;
  dbf::IndexSpec spec;
  spec.file = plat::with_ext(path, "NTX");
  // Orders rows by document, then by item number padded to 6 characters, which is the order the
  // report reads them in.
  spec.key = "FIELD->NRDOW+str(FIELD->NR_POZ,6)";
  if (!w->area(n)->create_order(spec)) {
    // A table without its index is removed again, so a half-made BLDEK is never left open.
    drop_bldek();
    return false;
  }
  return true;
}

bool SPR_TYPK(std::string_view account, std::string_view identifier, bool strict, bool interactive) {
  // In the non-strict mode, settlement identifiers matter only when MEMFAK is set.
  if (!strict && !var_true("MEMFAK")) return true;
  // Keeps the chart DEFPLK open for the lookups below and closes it on return only if it was
  // opened here.
  OpenedHere chart("DEFPLK", [] { return OPENDEFP(Value(), "E"); });
  // In the strict mode, the answer is whether the account is a settlement account at all, and the
  // identifier is ignored.
  if (strict) return SPR_KR(1, account);
  // A blank account or a non-settlement account needs no identifier.
  if (xb::blank_text(account) || !SPR_KR(1, account)) return true;
  if (!xb::blank_text(identifier)) return true;
  if (interactive)
    message_box(xb::pl("Identyfikator rozrachunków musi być wypełniony dla konta rozrachunkowego."));
  return false;
}

void DOD_K(dbf::WorkArea& row, CostCircle* c) {
  const std::string account(xb::alltrim(raw_field(row, "KONTO")));
  const std::string side = raw_field(row, "STR");
  const Amount v = field_amount2(row, "WARTOSC");
  const std::string syn = account.substr(0, 3);
  // Debits of syntheticals 400..489 go to s4, and debits of other accounts that KONTOKOSZT accepts
  // go to s56. Any other side of an account starting "490" goes to s490. For example, "401-01" W
  // 100.00 adds 100.00 to s4.
  if (side == "W") {
    if (syn.size() == 3 && syn >= "400" && syn <= "489")
      c->s4 += v;
    else if (KONTOKOSZT(account))
      c->s56 += v;
  } else if (account.rfind("490", 0) == 0) {
    c->s490 += v;
  }
}

bool SYG_KON(const CostCircle& c, bool interactive, std::string_view) {
  // Balanced means all three sums agree: s4 equals s56 and also equals s490.
  const bool balanced = same_amount(c.s4, c.s56) && same_amount(c.s4, c.s490);
  if (!interactive) return balanced;
  const std::string status = balanced ? " ZBILANSOWANE " : " NIEZBILANSOWANE ";
  const std::string text = "1) KONTA 400 - 489 (WN):" + k2st(c.s4) + "   KOSZTY" + status + ";" +
                           "2) KONTO 490       (MA):" + k2st(c.s490) + ";" + "3) KONTA KOSZTOWE  (WN):" +
                           k2st(c.s56) + ";";
  std::vector<std::string> buttons = {xb::pl("KONTYNUACJA KONTROLI")};
  // Only an unbalanced circle offers REZYGNACJA, so only then can the user stop the check.
  if (!balanced) buttons.push_back(xb::pl("REZYGNACJA"));
  // A balanced circle goes on whatever ends the box.
  const bool go_on = message_box(text, buttons) == 1 || balanced;
  if (!go_on) ui::BELL();
  return go_on;
}

void WPBLDEK(int code) {
  dbf::WorkArea* report = area_of("RKASOWY");
  // Items come from DEKR when open, else from the package.
  dbf::WorkArea* row = document_row();
  append_error([&](dbf::WorkArea& b) {
    // The cash report, when open, names the document and journal, so the row points at the report
    // rather than at a single item.
    if (report) {
      DBF_TRY(put_fields(b, {{"NRDOW", Value(raw_field(*report, "IDENT"))},
                             {"DZIENNIK", Value(raw_field(*report, "DZIENNIK"))}}));
    } else if (row) {
      // Without the cash report the document speaks for itself.
      DBF_TRY(put_fields(b, {{"NRDOW", Value(raw_field(*row, "NRDOW"))},
                             {"DZIENNIK", Value(raw_field(*row, "DZIENNIK"))}}));
    }
    DBF_TRY(b.put("WSK", Value(code)));
    // Codes below 10 carry the item's position and date. Codes 10 and above carry only the
    // report's start date ODDATY. For example, code 8 records the item, and code 12 records the
    // report date.
    if (code < 10) {
      if (row)
        return put_fields(b, {{"NR_POZ", Value(field_number(*row, "NR_POZ"))},
                              {"KOL_POZ", Value(field_number(*row, "KOL_POZ"))},
                              {"DATA_DOW", Value(field_date(*row, "DATA_DOW"))}});
    } else if (report) {
      return b.put("DATA_DOW", Value(field_date(*report, "ODDATY")));
    }
    return dbf::Status::ok();
  });
}

bool KTR_NRDOW(bool* result, bool interactive, bool trial) {
  dbf::WorkArea* row = document_row();
  if (!row) return false;
  bool opened_m = false, opened_r = false;
  // The month table is opened only after the year table succeeded, so a failure leaves at most one
  // of them to close.
  dbf::WorkArea* year = open_for_check(134, "OBRROCZ", trial, &opened_r);
  dbf::WorkArea* month = year ? open_for_check(133, "OBRMC", trial, &opened_m) : nullptr;
  auto close_both = [&] {
    if (opened_m) tables::ZEVACLOSE(std::string("OBRMC"));
    if (opened_r) tables::ZEVACLOSE(std::string("OBRROCZ"));
  };
  // Without turnovers, the number cannot be checked: the document fails with a code-8 row, and the
  // tables opened here are closed.
  if (!year || !month) {
    if (interactive)
      message_box(xb::pl("Ze względu na brak możliwości otwarcia zbiorów obrotów; z FK nie można w pełni "
                         "skontrolować dowodu!"));
    WPBLDEK(kDocNoTurnovers);
    *result = false;
    close_both();
    return false;
  }
  // The posting month of the item's booking date, never its calendar month.
  const std::string key = D2MM(field_date(*row, "DATA_K"), true).str_or() + raw_field(*row, "NRDOW");
  // Both tables are searched. A number found in both gives two code-1 rows and two messages.
  bool hit = false;
  const struct {
    dbf::WorkArea* a;
    const char* text;
  } tables_[] = {{month, "Taki nr dokumentu już istnieje w zbiorze obrotów miesięcznych !"},
                 {year, "Taki nr dokumentu już istnieje w zbiorze obrotów rocznych !"}};
  for (const auto& t : tables_) {
    // The table's order and position are restored after the seek.
    KeepPlace keep(*t.a);
    // Order 2 must be keyed by posting month followed by document number to match `key`. A failed
    // order or seek counts as not found.
    if (!t.a->set_order(2) || !t.a->seek(Value(key), false) || !t.a->found()) continue;
    hit = true;
    if (interactive) message_box(xb::pl(t.text));
    WPBLDEK(kDocAlreadyPosted);
  }
  close_both();
  // *result is only ever set to false here, so it can carry an earlier failure through from the
  // caller.
  if (hit) *result = false;
  return !hit;
}

bool KTR_DZIEN(bool interactive, bool trial) {
  dbf::WorkArea* row = document_row();
  if (!row) return false;
  bool opened = false;
  dbf::WorkArea* rdzn = area_of("RDZN");
  // When the caller has no RDZN open, table 117 is opened in the ledger folder and closed again
  // before returning.
  if (!rdzn) {
    const std::string folder = ledger_folder(trial);
    KeepSelected keep;
    if (folder.empty() || !tables::ZEVAOPEN(117, "RDZN", "AE", nullptr, folder)) return false;
    opened = true;
    rdzn = area_of("RDZN");
    if (!rdzn) return false;
  }
  bool found = false;
  {
    // The place is restored before RDZN may be closed below.
    KeepPlace keep(*rdzn);
    found = rdzn->set_order(1) && rdzn->seek(Value(raw_field(*row, "DZIENNIK")), false) && rdzn->found();
  }
  if (!found) {
    if (interactive) message_box("Niezdefiniowany dziennik !");
    WPBLDEK(kDocNoJournal);
  }
  if (opened) tables::ZEVACLOSE(std::string("RDZN"));
  return found;
}

bool KTR_POZYCJI(bool interactive, bool full, const std::string& document, const DocCheckOptions& options) {
  dbf::WorkArea* dekr = document_row();
  if (!dekr) return false;
  // Shows a wait message in the status line while the items are read.
  ui::KOMENT(xb::pl("Kontrola dekretów.Proszę czekać."));
  KeepSelected keep_sel;
  KeepPlace keep(*dekr);
  // The card answers off-balance accounts and the chart settlement
  // accounts; each is opened here when the caller has not.
  OpenedHere card("KSO", [] { return OPENKSO(Value(), {}, "E"); });
  OpenedHere plan("DEFPLK", [] { return OPENDEFP(Value(), "E"); });
  // KSO may still be absent if its open failed, in which case off-balance status comes from
  // POPRD's fallback.
  dbf::WorkArea* kso = area_of("KSO");
  ChartScope chart;
  CostCircle circle;
  Amount debit = Amount::from_units(0, 2), credit = Amount::from_units(0, 2);
  bool result = true;
  std::string journal;
  xb::Date date;
  bool first = true;
  // Order 1 must be keyed by NRDOW for the seek and the loop below.
  if (!order_checked(*dekr, 1)) return false;
  // The document number is padded to the NRDOW field width, so the seek and the comparison with
  // the raw field both match trailing blanks. For example, "FV1" with a width of 8 becomes "FV1
  // ".
  const std::string doc_key = xb::padr(document, long(dekr->field(dekr->field_pos("NRDOW")) ?
                                                     dekr->field(dekr->field_pos("NRDOW"))->len() : document.size()));
  // A failed move is raised and fails the check: items not read are not
  // taken for a balanced document.
  bool at = dbf::checked("DBSEEK", [&] { return dekr->seek(Value(doc_key), false); });
  // Reads every item of the document and stops at the first row with another number, at end of
  // file, or at a failed skip.
  for (; at && !dekr->eof() && raw_field(*dekr, "NRDOW") == doc_key; at = skip_checked(*dekr)) {
    // Journal and date are taken from the first item and used in the document-level error rows
    // below.
    if (first) {
      journal = raw_field(*dekr, "DZIENNIK");
      date = field_date(*dekr, "DATA_DOW");
      first = false;
    }
    // Every item adds to the cost circle, including off-balance ones, which are left out only of
    // the debit and credit sums.
    DOD_K(*dekr, &circle);
    const std::string account = raw_field(*dekr, "KONTO");
    const Amount v = field_amount2(*dekr, "WARTOSC");
    // Each item is checked separately, so one item can add up to three rows, with codes 6, 14 and
    // 13.
    const bool ids_checked = options.settlement_ids;
    if (ids_checked && !xb::blank_text(account) && SPR_KR(1, account) &&
        xb::blank_text(raw_field(*dekr, "FAKTURA"))) {
      item_error(document, *dekr, kDocNoSettlementId);
      result = false;
    }
    if (v.is_zero() && !options.zero_allowed) {
      item_error(document, *dekr, kDocZeroValue);
      result = false;
    }
    if (xb::blank_text(raw_field(*dekr, "TRESC")) && !options.empty_text_allowed) {
      item_error(document, *dekr, kDocEmptyText);
      result = false;
    }
    bool off = false;
    bool in_card = false;
    if (kso) {
      KeepPlace k(*kso);
      // An account found in the card decides off-balance status by POZABILANS == "T". Only an
      // account absent from the card falls back to the POZABILANS function.
      if (kso->set_order(1) && kso->seek(Value(account), false) && kso->found()) {
        in_card = true;
        off = raw_field(*kso, "POZABILANS") == "T";
      }
    }
    if (!in_card) off = POZABILANS(account);
    if (off) continue;
    // Sides other than W and M count on neither side.
    if (raw_field(*dekr, "STR") == "W")
      debit += v;
    else if (raw_field(*dekr, "STR") == "M")
      credit += v;
  }
  if (!at) result = false;
  // Compared at two decimals, so, for example, 100.00 W against 100.00 M balances.
  if (!same_amount(debit, credit)) {
    append_error([&](dbf::WorkArea& b) {
      return put_fields(b, {{"NRDOW", Value(document)},
                            {"WARTOSCWN", Value(debit.to_double())},
                            {"WARTOSCMA", Value(credit.to_double())},
                            {"DZIENNIK", Value(journal)},
                            {"DATA_DOW", Value(date)},
                            {"WSK", Value(int(kDocUnbalanced))}});
    });
    result = false;
  }
  // The totals box is shown only in an interactive full check, and whether or not the sums agree.
  if (interactive && full) {
    const bool equal = same_amount(debit, credit);
    const std::string text = xb::padl("WINIEN", 17) + xb::padl("MA", 17) + xb::padl("SALDO", 17) + ";" +
                             xb::padl(k2st(debit), 17) + xb::padl(k2st(credit), 17) +
                             xb::padl(k2st(debit - credit), 17) + ";" +
                             (equal ? xb::pl("Sumy obrotów WN i MA dowodu ") + document + xb::pl(" są równe; sumy poprawne.")
                                    : xb::pl("Sumy obrotów WN i MA dowodu ") + document +
                                          xb::pl(" są różne !; Sumy niepoprawne!"));
    message_box(text);
  }
  // The circle is checked only under cost control. In interactive mode, SYG_KON also shows the
  // sums and may let the user stop.
  if (options.cost_control && !SYG_KON(circle, interactive, document)) {
    append_error([&](dbf::WorkArea& b) {
      return put_fields(b, {{"NRDOW", Value(document)},
                            {"S4", Value(circle.s4.to_double())},
                            {"S490", Value(circle.s490.to_double())},
                            {"S56", Value(circle.s56.to_double())},
                            {"DZIENNIK", Value(journal)},
                            {"DATA_DOW", Value(date)},
                            {"WSK", Value(int(kDocCostCircle))}});
    });
    result = false;
  }
  return result;
}

bool POPRD(bool interactive, bool full, bool trial, const DocCheckOptions& options) {
  xb::RoutineFrame routine("POPRD");
  KeepSelected keep_sel;
  const bool with_fk = var_true("MOBWSPFK");
  // Every exit below pairs STARTFK with ENDFK.
  if (with_fk) STARTFK();
  bool package_opened = false;
  if (!area_of("PACZKA")) {
    if (!OPENPACZ()) {
      if (with_fk) ENDFK();
      return false;
    }
    package_opened = true;
  }
  dbf::WorkArea* pack = area_of("PACZKA");
  const std::string document = pack ? raw_field(*pack, "NRDOW") : std::string();
  // Number, position and order are captured before DEKR is opened, so the package can be restored
  // and DEKR aimed at the same row.
  const uint32_t pack_recno = pack ? pack->recno() : 0;
  const int pack_order = pack ? pack->order_number() : 0;
  // The second open may take the package's own area: the caller's package
  // is opened again where it stood.
  auto put_package_back = [&] {
    tables::ZEVACLOSE(std::string("DEKR"));
    // A package opened here is simply closed. The caller's own package is reopened only if closing
    // DEKR took it away.
    if (package_opened) {
      tables::ZEVACLOSE(std::string("PACZKA"));
    } else if (!area_of("PACZKA") && OPENPACZ()) {
      if (dbf::WorkArea* p = area_of("PACZKA")) {
        // checked() raises a failure to the run's error handler, which shows it.
        (void)dbf::checked("DBSETORDER", [&] { return p->set_order(pack_order); });
        // Goes back to the remembered record only when it still lies within the table.
        if (pack_recno >= 1 && pack_recno <= p->reccount())
          (void)dbf::checked("DBGOTO", [&] { return p->go_to(pack_recno); });
      }
    }
  };
  auto finish = [&](bool verdict) {
    // BLDEK is dropped only in a full check, since only a full check created it.
    if (full) drop_bldek();
    put_package_back();
    if (with_fk) ENDFK();
    return verdict;
  };
  // DEKR is a second open of the package, positioned on the current row just below.
  if (!pack || !OPENPACZ(Value(), "DEKR")) return finish(false);
  if (full && !open_bldek()) return finish(false);
  if (dbf::WorkArea* dekr = area_of("DEKR"); dekr && !dbf::checked("DBGOTO", [&] { return dekr->go_to(pack_recno); }))
    return finish(false);
  bool verdict = true;
  // Each check is called before `&& verdict`, so it still runs and records its rows after an
  // earlier failure.
  verdict = KTR_NRDOW(&verdict, interactive, trial) && verdict;
  // Esc after a check skips the next check and fails the document.
  if (!last_key_esc())
    verdict = KTR_DZIEN(interactive, trial) && verdict;
  else
    verdict = false;
  if (!last_key_esc())
    verdict = KTR_POZYCJI(interactive, full, document, options) && verdict;
  else
    verdict = false;
  // A partial check only reports its verdict, with no message and no print.
  if (!full) {
    put_package_back();
    if (with_fk) ENDFK();
    return verdict;
  }
  if (verdict) {
    message_box(xb::pl("Dowód poprawny."));
  } else if (dbf::WorkArea* b = area_of("BLDEK"); b && b->reccount() > 0) {
    if (message_box(xb::pl("Dowód niepoprawny! Czy drukować błędy ?"), {"TAK", "NIE"}) == 1) {
      xb::memvar::PrivateFrame privates;
      // Private variables for WYDRUK: printing runs DR_ROCZ. They are released when `privates`
      // goes out of scope.
      xb::memvar::make_private("CZYM_DRUK") = Value(xb::BlockPtr(xb::make_block([](xb::Args) {
        DR_ROCZ();
        return Value();
      })));
      xb::memvar::make_private("CZYM_PRZEG") = Value();
      rpt::WYDRUK(Value(), Value(), xb::pl("RAPORT BŁĘDÓW DOWODÓW"));
    }
  }
  return finish(verdict);
}

void SUM_DOW(const std::string& kind, double* debit, double* credit) {
  *debit = *credit = 0;
  dbf::WorkArea* report = area_of("RKASOWY");
  dbf::WorkArea* dekr = area_of("DEKR");
  if (!report || !dekr) return;
  KeepPlace keep(*dekr);
  const xb::Date to = field_date(*report, "DODATY");
  const std::string year = xb::str(double(xb::year(to)), 4, 0);
  // DEKR's current order must be keyed by kind, four-digit year of DATA_DOW and document number.
  // The loop rebuilds that key for each row and stops at the first row that differs.
  const std::string key = kind + year + raw_field(*report, "IDENT");
  Amount w = Amount::from_units(0, 2), m = Amount::from_units(0, 2);
  // A failed seek or skip ends the sums with what was read so far.
  for (dbf::Status s = dekr->seek(Value(key), false); s && !dekr->eof() && dekr->found(); s = dekr->skip(1)) {
    const std::string have = raw_field(*dekr, "RODZDEKR") +
                             xb::str(double(xb::year(field_date(*dekr, "DATA_DOW"))), 4, 0) +
                             raw_field(*dekr, "NRDOW");
    if (have != key) break;
    if (raw_field(*dekr, "STR") == "W") w += field_amount2(*dekr, "WARTOSC");
    if (raw_field(*dekr, "STR") == "M") m += field_amount2(*dekr, "WARTOSC");
  }
  *debit = w.to_double();
  *credit = m.to_double();
}

void LINEBLD(rpt::NPrint& o, std::string* last) {
  dbf::WorkArea* b = area_of("BLDEK");
  if (!b) return;
  const std::string doc = raw_field(*b, "NRDOW");
  // A new document, or a COUNT() of 1, starts a block with a dashed rule and a heading naming the
  // journal, its name from WEZ_DZIENNIK and the document date.
  if (doc != *last || o.COUNT() == 1) {
    *last = doc;
    const std::string journal = raw_field(*b, "DZIENNIK");
    o.ADDLINE(Value(std::string(95, '-')));
    o.ADDLINE(Value(xb::pl("dowód nr:") + doc + " dziennik:" + journal + " " +
                    call_if("WEZ_DZIENNIK", {Value(journal)}).str_or() + " data dowodu:" +
                    xb::dtoc(field_date(*b, "DATA_DOW"))));
  }
  const int code = int(field_number(*b, "WSK"));
  const std::string text = doc_error_text(code);
  const std::string item = xb::str(field_number(*b, "NR_POZ"), 6, 0);
  // For example, NR_POZ 12 and KOL_POZ 3 give "    12/3   ".
  const std::string item_sub = item + "/" + xb::padr(xb::alltrim(xb::str(field_number(*b, "KOL_POZ"), 4, 0)), 4);
  const std::string wn = K2ST(field_number(*b, "WARTOSCWN")), ma = K2ST(field_number(*b, "WARTOSCMA"));
  // The layout follows the code: 4 shows the item sums, 5 the three circle sums on two
  // header/value pairs, 7 the document sums, and 8..12 the text alone.
  switch (code) {
    case 3:
      o.ADDLINE(report_line({item, "", "", text}));
      break;
    case 4:
      o.ADDLINE(report_line({"", "RAZEM poz.WN:", "RAZEM poz.MA:", ""}));
      o.ADDLINE(report_line({item, wn, ma, text}));
      break;
    case 5:
      o.ADDLINE(report_line({"", "Konta 4:", "Konta 490:", ""}));
      o.ADDLINE(report_line({"", K2ST(field_number(*b, "S4")), K2ST(field_number(*b, "S490")), ""}));
      o.ADDLINE(report_line({"", "Konta 5,6:", "", ""}));
      o.ADDLINE(report_line({"", K2ST(field_number(*b, "S56")), "", text}));
      break;
    case 7:
      o.ADDLINE(report_line({"", wn, ma, text}));
      break;
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
      o.ADDLINE(report_line({"", "", "", text}));
      break;
    default:  // 1, 2, 6, 13, 14
      o.ADDLINE(report_line({item_sub, wn, ma, text}));
      break;
  }
}

void DR_ROCZ() {
  xb::RoutineFrame routine("DR_ROCZ");
  dbf::WorkArea* b = area_of("BLDEK");
  if (!b) return;
  KeepSelected keep;
  // BLDEK is selected so the print walks it, and the previous selection is restored when `keep`
  // ends.
  b->areas().select_number(b->number());
  // Order 1 is the NRDOW plus item index, which groups each document's rows for LINEBLD.
  if (!order_checked(*b, 1)) return;
  // Shared with the line block, so the last document printed survives from one row to the next.
  auto last = std::make_shared<std::string>();
  rpt::NPrintPtr p = rpt::NPRINTNEW(xb::make_block([last](xb::Args a) {
    auto o = std::dynamic_pointer_cast<rpt::NPrint>(a[0].object());
    // Only calls that carry a row argument print a line.
    if (o && a.size() > 1 && !a[1].is_nil()) LINEBLD(*o, last.get());
    return Value();
  }));
  const std::string name = xb::pl("RAPORT BŁĘDÓW DOWODÓW");
  p->set_name(name);
  p->RHEADER(name, 1);
  p->ADDPHEADER(report_line({"NR POZ.", xb::pl("WARTOŚĆ WN"), xb::pl("WARTOŚĆ MA"), xb::pl("OPIS BŁĘDU")}));
  p->DBEXECUTE();
}

void register_document_checks() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  r::define("SPR_TYPK", [](Args a) {
    return Value(SPR_TYPK(arg(a, 0).str_or(), arg(a, 1).str_or(), arg(a, 2).bool_or(false),
                          arg(a, 3).bool_or(false)));
  });
  r::define("POPRD", [](Args a) {
    // The routine passes arguments 0, 1 and 3 to POPRD, which reads its options from the
    // variables.
    return Value(POPRD(arg(a, 0).bool_or(false), arg(a, 1).bool_or(false), arg(a, 3).bool_or(false)));
  });
  r::define("KTR_DZIEN", [](Args a) { return Value(KTR_DZIEN(arg(a, 0).bool_or(false), arg(a, 1).bool_or(false))); });
  r::define("KTR_NRDOW", [](Args a) {
    bool result = true;
    const bool ok = KTR_NRDOW(&result, arg(a, 1).bool_or(false), arg(a, 2).bool_or(false));
    // The first argument also receives the result flag, while the return value is the check's own
    // answer.
    if (!a.empty()) a[0] = Value(result);
    return Value(ok);
  });
  r::define("KTR_POZYCJI", [](Args a) {
    return Value(KTR_POZYCJI(arg(a, 0).bool_or(false), arg(a, 1).bool_or(false), arg(a, 2).str_or()));
  });
  r::define("WPBLDEK", [](Args a) {
    WPBLDEK(int(arg(a, 0).num_or(0)));
    return Value();
  });
  r::define("SUM_DOW", [](Args a) {
    double w = 0, m = 0;
    SUM_DOW(arg(a, 0).str_or(), &w, &m);
    // The debit and credit sums are written back into arguments 1 and 2 when they are given.
    if (a.size() > 1) a[1] = Value(w);
    if (a.size() > 2) a[2] = Value(m);
    return Value();
  });
  r::define("DR_ROCZ", [](Args) {
    DR_ROCZ();
    return Value();
  });
  r::define("STRUC_BLDEK", [](Args) {
    Value list = Value::array();
    // Each field becomes {name, type, length, decimals}, built from the same list that open_bldek
    // uses.
    for (const dbf::FieldDef& f : bldek_fields())
      list.items().push_back(Value::array({Value(f.name), Value(std::string(1, f.type)), Value(f.len), Value(f.dec)}));
    return list;
  });
}

}  // namespace fk
