/*
 * Checks account numbers typed into the chart of accounts (DEFPLK) or elsewhere, checks their
 * dictionary segments against SLOWNIKI, adds missing accounts to KSO and writes chart records, and
 * exposes each check as a runtime routine. F_KONO normalizes an account and refuses malformed, too
 * long or duplicate ones. KONTR_KONT walks the SLOWSPEC declarations of the account's synthetic
 * and looks up each controlled segment's code in its dictionary. SPR_KSO runs KONTR_KONT before
 * offering to append an account to KSO, then adds a missing synthetic through DOP_SYNT. DOP_SYNT
 * and RP_PL write through write_chart_entry, which holds the DEFPLK file lock and calls
 * ZMIEN_STRUKT to spread type and structure over the accounts below.
 */
#include "fk/accounts/chart_check.h"

#include <algorithm>

#include "console/console.h"
#include "console/keys.h"
#include "fk/accounts/account_kinds.h"
#include "fk/accounts/account_structure.h"
#include "fk/accounts/value_edit.h"
#include "fk/data/area_keep.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "fk/internal/fields.h"
#include "console/screen_keeper.h"
#include "fk/internal/settings.h"
#include "tables/table_open.h"
#include "tables/timed_locks.h"
#include "ui/alert.h"
#include "ui/status_line.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Value;

// Trims, then pads on the right with '0': " 201 " at width 8 gives "20100000".
std::string zero_filled(std::string_view account, int width) {
  return xb::padr(xb::alltrim(account), width, '0');
}

bool alias_is(const dbf::WorkArea* a, std::string_view alias) {
  return a && xb::pl_upper(std::string(a->alias())) == alias;
}

// Whether the first order of `a` is on its KONTO field.
bool ordered_by_account(dbf::WorkArea& a) {
  // Only order 1 is looked at, so a table keyed on KONTO under a later order still counts as
  // unordered and skips the duplicate check.
  if (a.order_count() == 0 || !a.order(1)) return false;
  std::string key = xb::pl_upper(std::string(xb::alltrim(a.order(1)->key_text())));
  return key == "KONTO" || key == "FIELD->KONTO";
}

// Seeks `key` in order 1; true when a record whose trimmed KONTO is
// exactly `key` is current.
bool seek_account(dbf::WorkArea& a, const std::string& key) {
  if (a.order_count() == 0 || !a.set_order(1)) return false;
  // The seek may stop on a longer account that begins with `key`, so the trimmed KONTO is compared
  // again for an exact match.
  if (!a.seek(Value(key), false) || !a.found() || a.eof()) return false;
  return trimmed_field(a, "KONTO") == key;
}

dbf::WorkArea* chart() {
  return open_area("DEFPLK", [] { return OPENDEFP(); });
}

// The pattern length of the synthetic's structure cut to the record's own
// (the synthetic's whole pattern when the record has none); 0 when the
// chart gives no limit.
int allowed_length(dbf::WorkArea& a, const std::string& trimmed) {
  // n comes from the current record's STRUKT, read before the seek moves to the synthetic;
  // KeepPlace puts the record back afterwards.
  KeepPlace keep(a);
  int n = pattern_length(raw_field(a, "STRUKT"));
  const std::string synt = xb::left(trimmed, memsynt());
  if (!seek_account(a, synt)) return 0;
  std::string pattern(xb::rtrim(raw_field(a, "STRUKT")));
  if (pattern_length(pattern) == 0) return 0;
  // A record with no pattern of its own is measured by its synthetic's pattern; a synthetic
  // without a pattern gives 0, meaning no limit.
  if (n == 0) n = pattern_length(pattern);
  return MOD_DLSTRUK(pattern, UNI_STRU().picture, n);
}

// Whether another record than the edited one holds the trimmed account.
bool duplicate(dbf::WorkArea& a, const std::string& key, int mode) {
  KeepPlace keep(a);
  // The record number is taken before the seek so that, in mode 2, the record being edited does
  // not count as its own duplicate.
  const uint32_t edited = a.recno();
  if (!seek_account(a, key)) return false;
  while (!a.eof() && trimmed_field(a, "KONTO") == key) {
    // Any matching record other than the edited one is a duplicate; in every other mode even the
    // current record counts.
    if (!(mode == 2 && a.recno() == edited)) return true;
    if (!a.skip(1)) break;
  }
  return false;
}

}  // namespace

// One shared form per process; reset_entry_form replaces it with a default-built one.
EntryForm& entry_form() {
  static EntryForm form;
  return form;
}

void reset_entry_form() { entry_form() = EntryForm{}; }

// The allowed length is padded on the left to two characters, so 8 shows as " 8".
std::string too_long_message(int allowed) {
  return xb::pl("To konto ma już zdefiniowaną długość - ") + xb::padl(std::to_string(allowed), 2) +
         xb::pl(" znaków !");
}

bool F_KONO(std::string& account, int width, int mode) {
  const std::string original = account;
  const std::string trimmed(xb::alltrim(account));
  // An empty entry is refused and `account` stays as it was.
  if (trimmed.empty()) return false;
  dbf::WorkArea* cur = selected_area();
  const bool in_chart = alias_is(cur, "DEFPLK");
  // Outside the chart the account is zero-filled to `width`, so "2011" at width 8 becomes
  // "20110000"; in DEFPLK it stays as typed.
  if (!in_chart) account = zero_filled(trimmed, width);
  // A blank inside the trimmed text, or '+', '-' or '.', refuses the entry, and the zero-filling
  // above is undone.
  if (trimmed.find_first_of(" +-.") != std::string::npos) {
    account = original;
    return false;
  }
  // With no selected table there is nothing to check against, so a well-formed account passes.
  if (!cur) return true;
  if (in_chart) {
    const int allowed = allowed_length(*cur, trimmed);
    if (allowed > 0 && int(trimmed.size()) > allowed) {
      message_box(too_long_message(allowed));
      return false;
    }
  }
  // The duplicate check needs order 1 on KONTO; without it the account is accepted unchecked.
  if (!ordered_by_account(*cur)) return true;
  // The chart compares the trimmed text, other tables the zero-filled account without trailing
  // blanks.
  const std::string key = in_chart ? trimmed : std::string(xb::rtrim(account));
  if (duplicate(*cur, key, mode)) {
    message_box("Duplikat!!!  " + key);
    return false;
  }
  return true;
}

namespace {

// The dictionary tables KONTR_KONT reads, opened when needed.
struct Dictionaries {
  dbf::WorkArea* def = nullptr;   // SLOWDEF
  dbf::WorkArea* spec = nullptr;  // SLOWSPEC
  dbf::WorkArea* dict = nullptr;  // SLOWNIKI
  bool open() {
    def = open_area("SLOWDEF", [] { return OPENSDEF(); });
    spec = open_area("SLOWSPEC", [] { return OPENSSPE(); });
    dict = open_area("SLOWNIKI", [] { return OPENSLOW(); });
    // False when any of the three tables fails to open or lacks the orders used below: two on
    // SLOWDEF, one each on SLOWSPEC and SLOWNIKI.
    return def && spec && dict && def->order_count() >= 2 && spec->order_count() >= 1 && dict->order_count() >= 1;
  }
};

bool definition_of(dbf::WorkArea& def, const std::string& code) {
  // Order 2 of SLOWDEF is keyed on the upper-cased dictionary code padded to eight characters.
  return def.set_order(2) && def.seek(Value(xb::pl_upper(xb::padr(code, 8))), false) && def.found() && !def.eof();
}

bool code_in(dbf::WorkArea& dict, const std::string& ident, const std::string& code) {
  if (!dict.set_order(1)) return false;
  // The SLOWNIKI key is the upper-cased IDENT padded to 10, followed by the code padded to 10; the
  // code itself is not upper-cased.
  const std::string key = xb::pl_upper(xb::padr(ident, 10)) + xb::padr(code, 10);
  return dict.seek(Value(key), false) && dict.found() && !dict.eof();
}

std::string collected_line(const std::string& account, const std::string& code, const std::string& dictionary) {
  std::string nrdow;
  // NRDOW is taken only when a FROB table is already open; otherwise the line starts with a blank.
  if (dbf::WorkArea* frob = area_of("FROB")) nrdow = raw_field(*frob, "NRDOW");
  std::string dashed = account;
  if (!KZ_KRES(dashed)) return {};
  // The gap lines up the dictionary column: with dl_k 12, memsynt 3 and a two-character code it is
  // 12-3-2+1 = 8 blanks; it never goes below zero.
  const int gap = std::max(dl_k() - memsynt() - int(code.size()) + 1, 0);
  return nrdow + " " + dashed + " " + code + xb::space(gap) + dictionary;
}

}  // namespace

// Without `account_in` the account comes from the entry form's active field. Each SLOWSPEC
// declaration of the synthetic with KONTROLA set must have its code, taken at POZPOCZ for the
// dictionary's DLUG, present in SLOWNIKI. In collect mode a missing code adds a line to `list`
// instead of refusing the account.
bool KONTR_KONT(bool collect, const std::optional<std::string>& account_in, std::vector<std::string>* list) {
  std::string account;
  if (account_in) {
    if (!chart()) return false;
    account = *account_in;
  } else {
    const EntryForm& f = entry_form();
    const std::string name = xb::pl_upper(f.active_name);
    // Only the account fields R_KONTOW and R_KONTOM are checked, and R_TRESC only while MEMAUTO is
    // on; any other field passes.
    const bool checked = name == "R_KONTOW" || name == "R_KONTOM" || (name == "R_TRESC" && var_true("MEMAUTO"));
    if (!checked) return true;
    account = f.active_value;
  }
  // Blanks count as zeros, so a segment typed short is looked up zero-filled.
  std::replace(account.begin(), account.end(), ' ', '0');
  KeepSelected keep_selected;
  Dictionaries d;
  if (!d.open()) return false;
  KeepPlace keep_def(*d.def), keep_spec(*d.spec), keep_dict(*d.dict);

  const int synt_len = memsynt();
  // SYNT holds four characters: a longer synthetic has no declarations.
  if (synt_len > 4) return true;
  // SYNT is padded to four characters to match the stored key: synthetic "20" is sought as "20  ".
  const std::string synt = xb::padr(xb::left(account, synt_len), 4);
  // A synthetic with no declarations has nothing to check and passes.
  if (!d.spec->set_order(1) || !d.spec->seek(Value(synt), false) || !d.spec->found()) return true;
  bool ok = true;
  // A failed move or read is raised (the run's error handler shows and
  // logs it) and refuses the account: a segment is never left unchecked.
  bool at = true;
  for (; at && !d.spec->eof() && raw_field(*d.spec, "SYNT") == synt; at = skip_checked(*d.spec)) {
    Value control;
    // A declaration without KONTROLA, or whose KONTROLA cannot be read, is skipped.
    if (!d.spec->get("KONTROLA", control) || !control.bool_or(false)) continue;
    const std::string dictionary(xb::rtrim(raw_field(*d.spec, "SLOWNIK")));
    if (!definition_of(*d.def, dictionary)) {
      message_box(xb::pl("Brak definicji słownika ") + dictionary + xb::pl(" !; Należy zdefiniować taki słownik !"));
      return false;
    }
    Value start, length;
    if (!dbf::checked("FIELDGET", [&] { return d.spec->get("POZPOCZ", start); }) ||
        !dbf::checked("FIELDGET", [&] { return d.def->get("DLUG", length); }))
      return false;
    const std::string ident(xb::rtrim(raw_field(*d.def, "IDENT")));
    const int from = int(start.num_or(0));
    const int len = int(length.num_or(0));
    // A declaration with a start or length below 1 cannot name a code and is skipped.
    if (from < 1 || len < 1) continue;
    // With POZPOCZ 4 and DLUG 2, account "20105" gives code "05".
    const std::string code = xb::substr(account, from, len);
    if (code_in(*d.dict, ident, code)) continue;
    // Without collection the first missing code refuses the account with a message.
    if (!collect || !list) {
      message_box(xb::pl("Nieprawidłowe konto ! - Brak subkonta ") + code + xb::pl(" w słowniku ") + ident + " !");
      return false;
    }
    const std::string line = collected_line(account, code, dictionary);
    if (line.empty()) return false;
    // The same line is listed once, however many checks produce it.
    if (std::find(list->begin(), list->end(), line) == list->end()) list->push_back(line);
    ok = true;
  }
  // In collect mode missing codes still give true; false here means a move between declarations
  // failed.
  return at && ok;
}

bool POLE_NAZWA() {
  dbf::WorkArea* a = selected_area();
  return a && a->field_pos("NAZWA") >= 0;
}

namespace {

bool check_is_off() {
  const std::string symbol = xb::pl_upper(call_if(xb::rn::GCFGNS, {}, Value("FK")).str_or("FK"));
  // A configured symbol starting with "FK", or an empty one, reads MEMKSO, any other RKB_MEMKSO;
  // the check is off unless that variable is true.
  return !var_true(symbol.rfind("FK", 0) == 0 || symbol.empty() ? "MEMKSO" : "RKB_MEMKSO");
}

// The name of a new account: edited in place at (row, col), or in a small
// dialog; nullopt on Esc or an empty name.
std::optional<std::string> ask_name(const std::string& account, int row, int col, const std::string& start) {
  // The name field is DL_N characters wide, 40 when DL_N is not set.
  const int width = var_int("DL_N", 40);
  std::string name = xb::padr(start, width);
  // A row of 0 or more edits in place; -1 opens the dialog, whose screen area ScreenKeeper
  // restores when it goes out of scope.
  if (row >= 0) {
    name = VALEDIT(row, col, name, "@S58", "");
  } else if (con::has_active_console()) {
    con::Console& c = con::active_console();
    const con::ScreenKeeper saved(c, 9, 4, 14, 75);
    c.box(9, 4, 14, 75, con::kFrameDouble);
    c.write_at(10, 6, xb::pl("Podaj nazwę konta: ") + account);
    name = VALEDIT(12, 6, name, "@S58", "");
  }
  // The last key decides Esc; without a console, and with row -1, the name is only the padded
  // start text.
  const bool esc = con::has_active_console() && con::active_console().last_key() == con::K_ESC;
  if (esc || xb::blank_text(name)) return std::nullopt;
  return name;
}

// Appends the KSO record of a new account; false when the append or a
// write fails (the blank record of a failed write is removed).
bool append_account(dbf::WorkArea& kso, const std::string& account, const std::string& name) {
  KeepSelected keep;
  dbf::WorkAreas::installed()->select_number(kso.number());
  // ADDREC both appends and selects the new record; when it fails nothing is written.
  if (!tables::ADDREC()) return false;
  // KONTO is zero-filled to dl_k; POZABILANS is written only when KSO has that field, as "T" or a
  // blank.
  const bool ok = kso.put("KONTO", Value(zero_filled(account, dl_k()))) && kso.put("NAZWA", Value(name)) &&
                  (kso.field_pos("POZABILANS") < 0 || kso.put("POZABILANS", Value(POZABILANS(account) ? "T" : " ")));
  // The blank record of a failed write is deleted; a delete that fails too
  // is raised, so the user learns of the blank record left.
  if (!ok) dbf::checked("DBDELETE", [&] { return kso.delete_record(); });
  // Commit and unlock run even after a failed write, so the record is not left locked.
  const bool committed = kso.commit().is_ok();
  dbf::checked("DBUNLOCK", [&] { return kso.unlock(); });
  return ok && committed;
}

// The comment line, when there is a screen to show it on.
void comment(std::string_view text) {
  // Without a screen, comments are dropped.
  if (con::has_active_console()) ui::KOMENT(text);
}
void clear_comment() { comment(""); }

}  // namespace

// `row` -1 asks for the name in a dialog instead of in place; `name`, when given, supplies the
// starting text and receives the typed name. True when the account is already in KSO, the check is
// off, or it has just been appended.
bool SPR_KSO(std::string_view account_in, int row, int col, std::string* name) {
  if (check_is_off()) {
    clear_comment();
    return true;
  }
  // KSO is searched with the account zero-filled to dl_k, the form in which append_account stores
  // it.
  const std::string account = zero_filled(account_in, dl_k());
  dbf::WorkArea* kso = open_area("KSO", [] { return OPENKSO(); });
  if (!kso) return false;
  {
    KeepPlace keep(*kso);
    // A KSO table without orders is never searched, so every account is treated as missing.
    if (kso->order_count() > 0 && kso->set_order(1) && kso->seek(Value(account), false) && kso->found() &&
        !kso->eof()) {
      clear_comment();
      return true;
    }
  }
  // A new account must first pass the dictionary check, with a message on the first missing code.
  if (!KONTR_KONT(false, account)) return false;
  const std::string question =
      "Brak konta \"" + std::string(xb::rtrim(account)) + xb::pl("\" w KSO.  Czy dopisać do KSO ? ");
  // Only the first button, "TAK", goes on.
  if (message_box(question, {"TAK", "NIE"}) != 1) return false;
  std::optional<std::string> typed = ask_name(std::string(xb::rtrim(account)), row, col, name ? *name : "");
  if (!typed) {
    comment("Rezygnacja.");
    return false;
  }
  if (name) *name = *typed;
  {
    KeepPlace keep(*kso);
    if (!append_account(*kso, account, *typed)) {
      comment(xb::pl("Informacja nie została dopisana."));
      return false;
    }
  }
  // The account's first memsynt() characters form its synthetic.
  const std::string synt = xb::left(account, memsynt());
  if (dbf::WorkArea* defplk = chart()) {
    bool present;
    {
      KeepPlace keep(*defplk);
      present = seek_account(*defplk, synt);
    }
    // A synthetic absent from DEFPLK is added; the account in KSO stays even if that add fails.
    if (!present) DOP_SYNT(synt);
  }
  clear_comment();
  // Keys still waiting from the dialogs are dropped so they do not reach the next field.
  if (con::has_active_console()) con::active_console().clear_keys();
  return true;
}

// Appends a DEFPLK record for the synthetic, with a blank name, the DL_K length and the default
// structure. `why`, when given, receives the reason for a false result.
bool DOP_SYNT(std::string_view synthetic, dbf::Status* why) {
  dbf::Status ignored;
  if (!why) why = &ignored;
  dbf::WorkArea* defplk = chart();
  if (!defplk) {
    *why = dbf::Status::error(plat::kGenOpen, xb::pl("Brak dostępu do zbioru DEFPLK"));
    return false;
  }
  ChartEntry e;
  e.konto = std::string(synthetic);
  e.dl = dl_k();
  e.nazwa = xb::space(var_int("DL_N", 40));
  std::string picture = UNI_STRU().picture;
  // The default picture loses its first three characters and each '#' becomes '0'; a picture of
  // three characters or fewer gives an empty structure.
  e.strukt = xb::strtran(picture.size() > 3 ? picture.substr(3) : std::string(), "#", "0");
  // An Esc left as the last key aborts before any record is appended.
  if (con::has_active_console() && con::active_console().last_key() == con::K_ESC) {
    *why = dbf::Status::error(plat::kGenWrite, xb::pl("Przerwano klawiszem Esc"));
    return false;
  }
  KeepSelected keep;
  KeepPlace place(*defplk);
  dbf::WorkAreas::installed()->select_number(defplk->number());
  if (!tables::ADDREC()) {
    *why = dbf::Status::error(plat::kGenWrite, xb::pl("Nie można dopisać rekordu do zbioru DEFPLK"));
    return false;
  }
  *why = write_chart_entry(e);
  return why->is_ok();
}

// The mode argument is ignored: both the append and edit forms write the current record.
bool RP_PL(const ChartEntry& e, std::string_view /*mode*/) { return write_chart_entry(e).is_ok(); }

dbf::Status write_chart_entry(const ChartEntry& e) {
  dbf::WorkArea* defplk = area_of("DEFPLK");
  if (!defplk || defplk->eof()) return dbf::Status::error(plat::kGenOpen, xb::pl("Brak bieżącego rekordu zbioru DEFPLK"));
  KeepSelected keep;
  dbf::WorkAreas::installed()->select_number(defplk->number());
  // The record number is kept before the file lock and reselected after it, so the fields go to
  // that same record.
  const uint32_t written = defplk->recno();
  if (!tables::LOCKFILE()) return dbf::Status::error(plat::kGenLock, xb::pl("Nie można zablokować zbioru DEFPLK"));
  dbf::Status s = defplk->go_to(written);
  if (s) s = defplk->put("KONTO", Value(e.konto));
  if (s) s = defplk->put("NAZWA", Value(e.nazwa));
  // TYP_K is written only when the entry carries one and the table has the field.
  if (s && e.typ_k && defplk->field_pos("TYP_K") >= 0) s = defplk->put("TYP_K", Value(*e.typ_k));
  // The structure, and a given type, are spread only after KONTO and NAME were written.
  // ZMIEN_STRUKT finds the file already locked and leaves the unlock to this function.
  if (s && !ZMIEN_STRUKT(e, e.typ_k.has_value()))
    s = dbf::Status::error(plat::kGenWrite, xb::pl("Nie zapisano struktury konta ") + std::string(xb::alltrim(e.konto)));
  dbf::Status c = defplk->commit();
  // The first failure is kept; a failed commit is reported only when everything before it
  // succeeded.
  if (s && !c) s = std::move(c);
  dbf::checked("DBUNLOCK", [&] { return defplk->unlock(); });
  // Runs after each write attempt, successful or not.
  forget_chart_patterns();
  return s;
}

// Works only on a current DEFPLK record of a table with at least one order. Locks the file unless
// a caller already holds the lock, and puts back the record and order it found.
bool ZMIEN_STRUKT(const ChartEntry& e, bool type_given) {
  dbf::WorkArea* a = area_of("DEFPLK");
  if (!a || a->eof() || a->order_count() == 0) return false;
  KeepSelected keep;
  dbf::WorkAreas::installed()->select_number(a->number());
  // Only a lock taken here is released here; a caller's lock is left in place.
  const bool locked_here = !a->file_locked();
  if (locked_here && !tables::LOCKFILE()) return false;
  const uint32_t written = a->recno();
  const int order = a->order_number();
  const std::string konto(xb::alltrim(e.konto));
  bool ok = true;
  // Every record whose account begins with `prefix` gets `field` := `v`.
  auto spread = [&](const std::string& prefix, const char* field, const Value& v) {
    if (a->field_pos(field) < 0 || !a->set_order(1)) return;
    if (!a->seek(Value(prefix), false) || !a->found()) return;
    bool at = true;
    for (; at && !a->eof() && trimmed_field(*a, "KONTO").rfind(prefix, 0) == 0; at = skip_checked(*a))
      ok = a->put(field, v).is_ok() && ok;
    ok = at && ok;  // a failed move is raised: the records after it keep their old value
  };
  // A given type goes to the account and to every account under it, e.g. "201" and "20105".
  if (type_given && e.typ_k && !konto.empty()) spread(konto, "TYP_K", Value(*e.typ_k));

  // Stored structures keep '0' where the picture has '#'; they are turned back here before
  // MOD_DLSTRUK.
  std::string p = xb::strtran(e.strukt, "0", "#");
  const DefaultStructure d = UNI_STRU();
  MOD_DLSTRUK(p, d.picture, e.dl > 0 ? e.dl : dl_k());
  // An account as long as the default's first part (e.g. 3 characters, "201") passes its pattern
  // to every account starting with it.
  if (int(konto.size()) == d.first) {
    spread(konto, "STRUKT", Value(p));
  } else {
    const std::string first = xb::left(konto, d.first);
    // A longer account, e.g. "20105", takes the pattern of its first part "201" when that record
    // has one; otherwise it keeps the one built above.
    if (seek_account(*a, first)) {
      std::string own(xb::rtrim(raw_field(*a, "STRUKT")));
      if (!own.empty()) p = xb::strtran(own, "0", "#");
    }
    // Only the edited record is written; the seek may have moved away from it.
    ok = a->go_to(written) && a->put("STRUKT", Value(p)) && ok;
  }
  // Order and record are restored before the commit, and failures there also make the result
  // false.
  ok = order_checked(*a, order) && ok;
  ok = a->go_to(written) && ok;
  ok = a->commit().is_ok() && ok;
  if (locked_here) dbf::checked("DBUNLOCK", [&] { return a->unlock(); });
  forget_chart_patterns();
  return ok;
}

namespace {

// The chart record of the runtime's private variables R_KONTO, R_NAZWA,
// R_STRUKT, R_DL and (when defined) R_TYP_K.
ChartEntry entry_from_variables() {
  ChartEntry e;
  e.konto = var_text("R_KONTO");
  e.nazwa = var_text("R_NAZWA");
  e.strukt = var_text("R_STRUKT");
  e.dl = var_int("R_DL", 0);
  if (xb::memvar::find("R_TYP_K")) e.typ_k = var_text("R_TYP_K");
  return e;
}

}  // namespace

// Exposes the checks as runtime routines; arguments marked by reference receive the changed
// account or name.
void register_chart_check() {
  namespace r = xb::routines;
  using xb::Args;
  r::define("F_KONO", [](Args a) {
    std::string acc = xb::str_arg(a, 0);
    // Arguments: account by reference, width (default DL_K) and mode (default 1).
    const bool ok = F_KONO(acc, xb::int_arg(a, 1, dl_k()), xb::int_arg(a, 2, 1));
    xb::set_ref(a, 0, Value(acc));
    return Value(ok);
  });
  r::define("KONTR_KONT", [](Args a) {
    std::optional<std::string> acc;
    // A non-text second argument leaves the account to the entry form.
    if (xb::arg(a, 1).is_str()) acc = xb::arg(a, 1).str();
    std::vector<std::string> list;
    const Value given = xb::arg(a, 2);
    // The array's items are copied in and then replaced by the whole list, so lines from earlier
    // calls are kept and new ones are appended.
    if (given.is_array())
      for (const Value& v : given.arr()->items) list.push_back(v.str_or());
    const bool ok = KONTR_KONT(xb::bool_arg(a, 0), acc, &list);
    if (given.is_array()) {
      given.arr()->items.clear();
      for (const std::string& s : list) given.arr()->items.emplace_back(s);
    }
    return Value(ok);
  });
  r::define("SPR_KSO", [](Args a) {
    std::string name = xb::str_arg(a, 4);
    // A non-numeric row selects the name dialog instead of the in-place edit.
    const int row = xb::arg(a, 2).is_num() ? xb::int_arg(a, 2) : -1;
    const bool ok = SPR_KSO(xb::str_arg(a, 0), row, xb::int_arg(a, 3), &name);
    xb::set_ref(a, 4, Value(name));
    return Value(ok);
  });
  r::define("POLE_NAZWA", [](Args) { return Value(POLE_NAZWA()); });
  r::define("DOP_SYNT", [](Args a) { return Value(DOP_SYNT(xb::str_arg(a, 0))); });
  r::define("RP_PL", [](Args a) { return Value(RP_PL(entry_from_variables(), xb::str_arg(a, 0))); });
  r::define("ZMIEN_STRUKT", [](Args a) { return Value(ZMIEN_STRUKT(entry_from_variables(), xb::bool_arg(a, 0))); });
}

}  // namespace fk
