// The ledger update of a package posting (AKT_OBROTY): the work table read
// once into per-account runs and per-journal sums, the posting journal
// sealed, then every ledger table written.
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
#include "fk/accounts/chart_check.h"
#include "fk/checks/checks_scan.h"
#include "fk/data/area_keep.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "fk/data/months.h"
#include "fk/internal/fields.h"
#include "fk/posting/document_checks.h"
#include "fk/posting/package_parts.h"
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

namespace {

// The settlement just written to ROZLICZ copied to the next year's
// settlements (NOWEROZL) when the year worked on is an archived one; the
// first failure is answered.
dbf::Status copy_to_successor() {
  // The copy runs only in an archived previous year. Otherwise, or when any of the three tables is
  // not open, nothing is copied and the status is ok.
  if (!var_true("FKARCHIWUM") || !var_true("FKPREVIOUS")) return dbf::Status::ok();
  dbf::WorkArea* robmc = area_of("ROBMC");
  dbf::WorkArea* nowe = area_of("NOWEROZL");
  dbf::WorkArea* rozl = area_of("ROZLICZ");
  if (!robmc || !nowe || !rozl) return dbf::Status::ok();
  // The new NOWEROZL row takes the fields of ROZLICZ's current record, so this must run right
  // after that record is written, as apply_update does.
  DBF_TRY(nowe->append_blank());
  return copy_fields(*rozl, *nowe, field_map(*rozl, *nowe, {"KONTO", "FAKTURA", "DOSTAWA", "NRDOW", "TRESC", "STR",
                                                            "WARTOSC", "DATA_K", "NR_UZYTK", "DATA_DOW", "DATA_OP",
                                                            "DZIENNIK", "LP", "RRMM"}));
}

}  // namespace

// dbf::checked reports a failed copy; the string argument is not used.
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
  // KeepPlace puts ROBMC's record back, since going to the top here only reads the first journal
  // for the label.
  const bool top = robmc.go_top() && !robmc.eof();
  c.box(18, 40, 20, 75, con::kFrameDouble);
  c.say(19, 42, xb::pl("Nr pozycji dziennika ") + (top ? raw_field(robmc, "DZIENNIK") : std::string()) + " :");
}

void journal_position(dbf::WorkArea& robmc, checks::Pacer& pacer, bool last) {
  // Nothing is written without a console; otherwise the box is updated only when the pacer is due
  // or for the last row.
  if (!con::has_active_console() || !(pacer.due() || last)) return;
  con::Console& c = con::active_console();
  c.say(19, 63, raw_field(robmc, "DZIENNIK"));
  c.say(19, 68, raw_field(robmc, "LP"));
}

// The ledger update proper, after the journal is sealed; the first failure
// is answered.
dbf::Status apply_update(PostingLedger& l, std::map<std::string, AccountRun>& runs,
                         std::map<std::string, std::pair<Amount, Amount>>& journals, const std::set<std::string>& synth,
                         bool has_names, bool turnovers_only, int month) {
  // s holds the status of the last step. Every loop stops at the first non-ok status and returns
  // it, so tables committed earlier stay written and the caller undoes them.
  dbf::Status s;
  const std::string mm = two(month);
  // real turns MCNUMPRAWD's YYYY/MM text into YYYYMM: the first four characters, then the last
  // two.
  const std::string real = [&] {
    const std::string t = MCNUMPRAWD(Value(month), true);  // "YYYY/MM"
    return t.substr(0, 4) + xb::right(t, 2);
  }();
  // Cost rows need MEMAUTO and an open KOSZTY, and settlement rows need an open ROZLICZ;
  // turnovers_only turns both off.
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
    // One pass over ROBMC in its current order writes both kinds, and one row may give a cost row
    // and a settlement row.
    for (s = l.robmc->go_top(); s && !l.robmc->eof(); s = l.robmc->skip(1)) {
      const std::string account(l.robmc->field_raw(konto));
      const std::string side(l.robmc->field_raw(str));
      // A cost row is a debit (STR W) position of kind K on an account that KONTOKOSZT accepts.
      // KONTO5 gets the full account and KONTO4 the work table's own KONTO4.
      if (costs && side == "W" && raw_field(*l.robmc, "RODZ_POZ") == "K" && KONTOKOSZT(account)) {
        s = l.koszty->append_blank();
        if (s) s = copy_fields(*l.robmc, *l.koszty, cost_map);
        if (s) s = l.koszty->put("KONTO4", Value(raw_field(*l.robmc, "KONTO4")));
        if (s) s = l.koszty->put("KONTO5", Value(account));
        if (s) s = l.koszty->put("MM", Value(mm));
        // DAT_ZMIANA is stamped only in tables that have that field.
        if (s && l.koszty->field_pos("DAT_ZMIANA") >= 0) s = l.koszty->put("DAT_ZMIANA", today);
        if (!s) return s;
      }
      // Rows that SPR_TYPK accepts for this account and FAKTURA go to ROZLICZ, with RRMM set to
      // the real year and month.
      if (settle && SPR_TYPK(account, raw_field(*l.robmc, "FAKTURA"), true, false)) {
        s = l.rozlicz->append_blank();
        if (s) s = copy_fields(*l.robmc, *l.rozlicz, settle_map);
        if (s) s = l.rozlicz->put("RRMM", Value(real));
        if (s && l.rozlicz->field_pos("DAT_ZMIANA") >= 0) s = l.rozlicz->put("DAT_ZMIANA", today);
        if (!s) return s;
        // copy_to_successor reads the ROZLICZ record just written, so it must run before the loop
        // moves to the next row.
        if (l.nowerozl && !(s = copy_to_successor())) return s;
      }
    }
    // A failed go_top or skip ends the loop with s not ok; it is returned before any commit.
    if (!s) return s;
    // Null tables (not opened, or turned off above) are skipped.
    for (dbf::WorkArea* a : {l.rozlicz, l.nowerozl, l.koszty})
      if (a && !(s = a->commit())) return s;
  }
  // The balance card: each account's run once.
  std::set<std::string> synth_added;
  for (auto& [account, run] : runs) {
    // recno was set by AKT_OBROTY for accounts already on the card. Any other account gets a new
    // card record with KONTO, plus NAZWA and POZABILANS where those fields exist.
    if (run.recno) {
      s = l.kso->go_to(run.recno);
    } else {
      s = l.kso->append_blank();
      if (s) s = l.kso->put("KONTO", Value(account));
      // The name is the NAZWA of the first ROBMC row of that account.
      if (s && has_names && l.kso->field_pos("NAZWA") >= 0) s = l.kso->put("NAZWA", Value(run.name));
      if (s && l.kso->field_pos("POZABILANS") >= 0)
        s = l.kso->put("POZABILANS", Value(POZABILANS(account) ? "T" : " "));
    }
    // The month columns are WN and MA followed by the two-digit month text mm; the run's sums are
    // added to what the card already holds.
    if (s) s = add_to_field(*l.kso, "WN" + mm, run.debit);
    if (s) s = add_to_field(*l.kso, "MA" + mm, run.credit);
    if (!s) return s;
  }
  if (!(s = l.kso->commit())) return s;
  // Synthetic accounts missing from DEFPLK are added through DOP_SYNT. The first refusal ends the
  // update, and the message carries DOP_SYNT's code and reason.
  for (const std::string& syn : synth) {
    dbf::Status why;
    if (DOP_SYNT(syn, &why)) continue;
    const std::string reason = why.description();
    return why.as(why.gen_code(), xb::pl("Nie dopisano konta syntetycznego ") + syn + (reason.empty() ? "" : ": " + reason));
  }
  if (l.defplk && !(s = l.defplk->commit())) return s;
  // The journal month sums.
  for (auto& [journal, sums] : journals) {
    // Every journal was checked before the journal was sealed, so a miss here is returned as an
    // error rather than skipped.
    if (!l.rdzn->set_order(1) || !found_exact(*l.rdzn, journal)) return dbf::Status::error(plat::kGenOpen, xb::pl("Brak dziennika w zbiorze dzienników: ") + std::string(xb::rtrim(journal)));
    s = add_to_field(*l.rdzn, "MIESWN" + mm, sums.first);
    if (s) s = add_to_field(*l.rdzn, "MIESMA" + mm, sums.second);
    if (!s) return s;
  }
  if (!(s = l.rdzn->commit())) return s;
  // The rows themselves, in the work table's record order.
  {
    // field_map without a name list gives the mapping used for the whole row copy into OBRMC.
    const auto m = field_map(*l.robmc, *l.obrmc);
    const uint32_t n = l.robmc->reccount();
    checks::Pacer pacer;
    // The rows are walked by record number, not by an index, and deleted ones are skipped, so each
    // live row is appended once in physical order. The position box is still updated for deleted
    // rows.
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
    // With FROB open, DOPNOWEKONTA registers FROB's accounts. Otherwise the accounts that got a
    // new card record (recno 0) are registered, skipping those already found when NOWEKONT has an
    // order.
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
  // posting_month answers 0 for a month text it cannot use; nothing is opened or written then.
  const int month = posting_month(month_text);
  if (month == 0) {
    tell(xb::pl("Niepoprawny miesiąc księgowania paczki: ") + month_text);
    return false;
  }
  PostingLedger l;
  l.robmc = area_of("ROBMC");
  l.kso = area_of("KSO");
  l.obrmc = area_of("OBRMC");
  l.rdzn = area_of("RDZN");
  l.defplk = area_of("DEFPLK");
  l.nowekont = area_of("NOWEKONT");
  l.frob = area_of("FROB");
  // The cost, settlement and successor tables stay null for turnovers_only, which also turns off
  // their writes in apply_update.
  if (!turnovers_only) {
    l.koszty = var_true("MEMAUTO") ? area_of("KOSZTY") : nullptr;
    l.rozlicz = area_of("ROZLICZ");
    l.nowerozl = var_true("FKARCHIWUM") && var_true("FKPREVIOUS") ? area_of("NOWEROZL") : nullptr;
  }
  // These four tables are required; the others are optional and checked for null where they are
  // used.
  if (!l.robmc || !l.kso || !l.obrmc || !l.rdzn) {
    tell(xb::pl("Brak dostępu do zbiorów. Dopisanie paczki niemożliwe."));
    return false;
  }
  ui::KOMENT(xb::pl("Trwa aktualizacja zbiorów KSO, OBRMC") + (turnovers_only ? "" : ",KOSZTY, ROZLICZ") + ".");
  journal_box(*l.robmc);
  // Deleted records are hidden for the whole posting, and Restore puts the old setting back on
  // every return.
  const bool hidden = xb::settings().deleted;
  xb::settings().deleted = true;
  struct Restore {
    bool v;
    ~Restore() { xb::settings().deleted = v; }
  } restore{hidden};

  ChartScope chart;
  // Reading: the runs of each account and the journal sums; nothing is
  // written yet.
  std::map<std::string, AccountRun> runs;
  std::map<std::string, std::pair<Amount, Amount>> journals;
  {
    const int konto = l.robmc->field_pos("KONTO"), str = l.robmc->field_pos("STR"),
              val = l.robmc->field_pos("WARTOSC"), dz = l.robmc->field_pos("DZIENNIK"),
              naz = l.robmc->field_pos("NAZWA");
    for (dbf::Status s = l.robmc->go_top(); s && !l.robmc->eof(); s = l.robmc->skip(1)) {
      // The account as the card stores it (blank-padded to its width): one
      // account is one card record whatever the package's width.
      const std::string account = pad_to(*l.kso, "KONTO", l.robmc->field_raw(konto));
      const Amount v = amount_at(*l.robmc, val);
      const bool debit = l.robmc->field_raw(str) == "W";
      // try_emplace keeps one run per padded account, and the name is taken only from the first
      // row of each account.
      auto [it, fresh] = runs.try_emplace(account);
      if (fresh && naz >= 0) it->second.name = std::string(l.robmc->field_raw(naz));
      (debit ? it->second.debit : it->second.credit) += v;
      // Journal sums start as zero amounts with two decimals; the journal key is padded to RDZN's
      // DZIENNIK width.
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
    // Register rows found are kept by record number so the posting journal can record them before
    // they are changed.
    for (auto& [journal, sums] : journals) {
      if (found_exact(*l.rdzn, journal))
        journal_rows[journal] = l.rdzn->recno();
      else
        missing.push_back(std::string(xb::rtrim(journal)));
    }
  }
  // All missing journals are named in one message, joined by commas.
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
    // The synthetic is the first MEMSYNT characters of the account (3 when unset, at least 1),
    // right-trimmed; with 3, account 201-05 gives 201.
    const int syn_len = std::max(1, int(var_value("MEMSYNT").num_or(3)));
    for (auto& [account, run] : runs) {
      if (found_exact(*l.kso, account)) {
        run.recno = l.kso->recno();
        continue;
      }
      // Without DEFPLK no synthetic account is looked for.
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
  // Every open table is journaled. The existing KSO and RDZN records are added by number, and
  // DEFPLK with all its records only when synthetics will be added.
  for (dbf::WorkArea* a : {l.kso, l.obrmc, l.rdzn, l.koszty, l.rozlicz, l.nowerozl, l.nowekont})
    if (s && a) s = journal.table(*a);
  for (auto& [account, run] : runs)
    if (s && run.recno) s = journal.record(*l.kso, run.recno);
  for (auto& [j, recno] : journal_rows)
    if (s) s = journal.record(*l.rdzn, recno);
  if (s && l.defplk) s = synth.empty() ? journal.table(*l.defplk) : journal.all_records(*l.defplk);
  // The seal must succeed before apply_update writes anything. Otherwise a begun journal is
  // finished and the posting answers false.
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
    // CLOSEEXCL closes every work area except 1, 3 and the one with alias PPK before
    // recover_posting restores the books from the journal.
    CLOSEEXCL("PPK");
    journal.abandon();
    PostingRecovery r;
    const dbf::Status u = recover_posting(folder, &r);
    // The message says the books were restored only when recovery succeeded and reports them
    // undone; otherwise they are restored at the next open.
    tell(xb::pl("Błąd zapisu podczas dopisania paczki: ") + text +
         (u && r.undone ? xb::pl(";Zbiory przywrócono do stanu sprzed dopisania.")
            : xb::pl(";Zbiory zostaną przywrócone przy następnym otwarciu.")));
    return false;
  }
  // The journal is removed only after every write succeeded. A failure here is told and answers
  // false even though the books were written.
  s = journal.finish();
  if (!s) {
    tell(xb::pl("Nie można usunąć dziennika dopisania paczki: ") + frame::status_text(s));
    return false;
  }
  return true;
}

}  // namespace fk
