// NALKSO: the balance card KSO written anew from the turnovers.
//
// One merge in account order makes the new card: KSO (its account index),
// the annual turnovers OBRROCZ and the monthly turnovers OBRMC (their
// account indexes), each opened exclusively with its indexes built anew.
// Every account of KSO keeps its fields (COPYKSO), an account met only in
// the turnovers is added with its off-balance flag from the chart
// (DOPISZDOKSO), and the month columns get the exact sums of its turnovers
// by posting month and side (DODAJOBR).  The records go in account order
// into NOWEKSO.DBF, a file of KSO's structure less NARMA, NARWN, MIESMA and
// MIESWN (NEWSTRUKSO), whose six indexes are then built in bulk under the
// names NOWEKSO.NTX ... NOWKSONP.NTX.
//
// The new files are named as scratch files in an intent record of KSO
// before they exist, and replace KSO.DBF and its six index files in one
// recorded swap (dbf::swap_in): a run ended at any moment leaves the old
// card or the new one, whole and with its indexes, and the next open of KSO
// deletes what a dead run left.  Nothing is replaced when KSO holds an
// account twice (the duplicate check is the remedy), and when a turnover
// was skipped or an account not written the old card stays unless the user
// confirms the replacement.
//
// Month 14 holds the closing turnovers of a finally closed year; the card
// has no column for it, so they are left out and only counted in the
// report.  Turnovers of an invalid month (blank, "00", "15", anything but
// "01"-"14") or with an amount that is no number are listed in the report
// and skipped, and the run is then not called correct.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>

#include <unistd.h>

#include "console/console.h"
#include "dbf/driver.h"
#include "dbf/intent.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/accounts/account_kinds.h"
#include "fk/checks/checks_dup.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "console/screen_keeper.h"
#include "fk/maintenance/maintenance.h"
#include "frame/error_texts.h"
#include "platform/file.h"
#include "platform/files.h"
#include "reports/wydruk.h"
#include "tables/catalogue.h"
#include "tables/dbfopen.h"
#include "tables/index_build.h"
#include "tables/table_open.h"
#include "ui/status_line.h"
#include "xbase/amount.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Value;

constexpr int kCardMonths = 13;
constexpr int kClosingMonth = 14;  // the closing turnovers of a finally closed year
constexpr size_t kReportWidth = 80;
// The new index files in the order of KSO's catalogue entry (KSO.NTX,
// KSON.NTX, KSOB.NTX, KSONB.NTX, KSOP.NTX, KSONP.NTX).
constexpr std::array<const char*, 6> kNewIndexes = {"NOWEKSO.NTX",  "NOWEKSON.NTX", "NOWEKSOB.NTX",
                                                    "NOWKSONB.NTX", "NOWEKSOP.NTX", "NOWKSONP.NTX"};
constexpr const char* kNewTable = "NOWEKSO.DBF";

std::string rtrim(std::string_view s) {
  size_t e = s.find_last_not_of(' ');
  return std::string(e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1));
}
bool month_column(std::string_view name) {
  if (name.size() != 4 || !(name.substr(0, 2) == "WN" || name.substr(0, 2) == "MA")) return false;
  return std::isdigit(static_cast<unsigned char>(name[2])) && std::isdigit(static_cast<unsigned char>(name[3]));
}

// The report of the run, in the order its sections are printed.
struct Report {
  std::vector<std::string> copied;  // accounts that could not be written
  struct Section {
    bool present = false;
    std::vector<std::string> added, skipped;
    size_t closing = 0;  // month-14 turnovers left out
  } year, month;
  std::vector<std::string> tail;
  bool success = true;

  std::vector<std::string> lines() const {
    std::vector<std::string> out = {xb::padr("Przepisywanie kont do nowej KSO", 80)};
    out.insert(out.end(), copied.begin(), copied.end());
    for (const Section* s : {&year, &month}) {
      if (!s->present) continue;
      out.push_back(xb::pl("Sprawdzanie zgodności kont i obrotów"));
      out.insert(out.end(), s->added.begin(), s->added.end());
      out.push_back(xb::pl("Uzupełnianie obrotów w rejestrze kont"));
      out.insert(out.end(), s->skipped.begin(), s->skipped.end());
      if (s->closing > 0)
        out.push_back(xb::pl("Obroty miesiąca 14 (zamknięcie roku) poza KSO: ") + std::to_string(s->closing));
    }
    out.insert(out.end(), tail.begin(), tail.end());
    if (!success) out.push_back(xb::pl("Nowe KSO nie zostało naliczone poprawnie!!!"));
    return out;
  }
};

// One turnover table walked along its account index, deleted records left
// out.
class Turnovers {
 public:
  Turnovers(dbf::WorkArea& a, Report::Section& report) : a_(&a), report_(&report) {
    konto_ = a.field_pos("KONTO");
    mm_ = a.field_pos("MM");
    side_ = a.field_pos("STR");
    value_ = a.field_pos("WARTOSC");
    document_ = a.field_pos("NRDOW");
  }
  bool usable() const { return konto_ >= 0 && mm_ >= 0 && side_ >= 0 && value_ >= 0; }
  Report::Section& report() { return *report_; }

  dbf::Status start() {
    DBF_TRY(a_->set_order(1));
    DBF_TRY(a_->go_top());
    return settle();
  }
  bool at_end() const { return a_->eof(); }
  std::string account() const { return rtrim(a_->field_raw(konto_)); }

  // Adds every turnover of `account` (the current one) to the sums.
  dbf::Status add_account(const std::string& account, std::array<xb::Amount, kCardMonths + 1>& wn,
                          std::array<xb::Amount, kCardMonths + 1>& ma, Report& report) {
    while (!at_end() && account == this->account()) {
      const std::string mm(a_->field_raw(mm_));
      const int m = mm.size() == 2 && std::isdigit(static_cast<unsigned char>(mm[0])) &&
                            std::isdigit(static_cast<unsigned char>(mm[1]))
                        ? (mm[0] - '0') * 10 + (mm[1] - '0')
                        : 0;
      xb::Amount v;
      const std::string_view raw = a_->field_raw(value_);
      const bool readable = a_->field_amount(value_, &v) || rtrim(raw).empty();
      if (m >= 1 && m <= kCardMonths && readable) {
        (a_->field_raw(side_) == "W" ? wn : ma)[size_t(m)] += v;
      } else if (m == kClosingMonth && readable) {
        ++report_->closing;
      } else {
        skipped(account, mm, document_ >= 0 ? rtrim(a_->field_raw(document_)) : "", std::string(xb::alltrim(raw)),
                std::string(a_->field_raw(side_)));
        report.success = false;
      }
      DBF_TRY(a_->skip(1));
      DBF_TRY(settle());
    }
    return dbf::Status::ok();
  }

 private:
  // The report of a skipped turnover: one line, or two when that would
  // be wider than the report (the second indented), none wider than it.
  void skipped(const std::string& account, const std::string& mm, const std::string& document,
               const std::string& amount, const std::string& side) {
    const std::string what = xb::pl("Pominięto obrót konta ") + account + xb::pl(", miesiąc \"") + mm + "\"";
    const std::string rest = xb::pl("dowód ") + document + ", kwota " + amount + ", strona " + side;
    if (what.size() + 2 + rest.size() <= kReportWidth) {
      report_->skipped.push_back(what + ", " + rest);
      return;
    }
    report_->skipped.push_back(xb::left(what, long(kReportWidth)));
    report_->skipped.push_back(xb::left("    " + rest, long(kReportWidth)));
  }

  // Past deleted records (shown while deleted records are not hidden).
  dbf::Status settle() {
    while (!a_->eof() && a_->deleted()) DBF_TRY(a_->skip(1));
    return dbf::Status::ok();
  }

  dbf::WorkArea* a_;
  Report::Section* report_;
  int konto_ = -1, mm_ = -1, side_ = -1, value_ = -1, document_ = -1;
};

// The new card being written: its file, its record layout and the position
// of every column.
class NewCard {
 public:
  dbf::Status create(const std::string& path, const std::vector<dbf::Field>& kso_fields) {
    std::vector<dbf::FieldDef> defs;
    for (const dbf::Field& f : kso_fields) {
      const std::string n = f.name();
      if (n == "NARMA" || n == "NARWN" || n == "MIESMA" || n == "MIESWN") continue;
      defs.push_back(f.def);
    }
    DBF_TRY(dbf::Table::create(path, defs, true));
    DBF_TRY(dbf::Table::open(path, dbf::OpenMode{false, false}, &table_));
    rec_.assign(table_->record_len(), ' ');
    for (size_t i = 0; i < table_->fields().size(); ++i) {
      const dbf::Field& f = table_->fields()[i];
      const std::string n = f.name();
      if (month_column(n)) {
        const int m = (n[2] - '0') * 10 + (n[3] - '0');
        if (m >= 1 && m <= kCardMonths) (n[0] == 'W' ? wn_ : ma_)[size_t(m)] = int(i);
      } else if (n == "KONTO") {
        konto_ = int(i);
      } else if (n == "POZABILANS") {
        flag_ = int(i);
      }
    }
    return dbf::Status::ok();
  }
  bool has_month(int m) const { return wn_[size_t(m)] >= 0 && ma_[size_t(m)] >= 0; }
  int konto_pos() const { return konto_; }

  // A record from KSO's record `from` (fields by name, month columns left
  // for the sums) or, without one, for `account` with its off-balance flag.
  void begin(const dbf::Table* kso, const char* from, const std::string& account, bool off_balance) {
    std::fill(rec_.begin(), rec_.end(), ' ');
    for (const dbf::Field& f : table_->fields()) {
      const std::string n = f.name();
      if (from) {
        if (month_column(n)) continue;
        const int p = kso->field_pos(n);
        if (p >= 0) std::memcpy(rec_.data() + f.offset, from + kso->fields()[size_t(p)].offset, f.len());
      }
    }
    if (!from) {
      put_text(konto_, account);
      put_text(flag_, off_balance ? "T" : "N");
    }
  }
  // The sums into the month columns; false when one does not fit its field.
  bool sums(const std::array<xb::Amount, kCardMonths + 1>& wn, const std::array<xb::Amount, kCardMonths + 1>& ma,
            std::string* too_wide) {
    bool ok = true;
    for (int m = 1; m <= kCardMonths; ++m)
      for (int side = 0; side < 2; ++side) {
        const int pos = (side == 0 ? wn_ : ma_)[size_t(m)];
        if (pos < 0) continue;
        const dbf::Field& f = table_->fields()[size_t(pos)];
        const std::string text = (side == 0 ? wn : ma)[size_t(m)].rescaled_half_away(f.dec()).to_string();
        if (text.size() > f.len()) {
          *too_wide = f.name();
          ok = false;
          continue;
        }
        std::memcpy(rec_.data() + f.offset, xb::padl(text, f.len()).data(), f.len());
      }
    return ok;
  }
  dbf::Status write() {
    uint32_t got = 0;
    return table_->add_record(rec_.data(), &got);
  }
  dbf::Status close() {
    dbf::Status s = table_ ? table_->commit() : dbf::Status::ok();
    table_.reset();
    return s;
  }

 private:
  void put_text(int pos, std::string_view text) {
    if (pos < 0) return;
    const dbf::Field& f = table_->fields()[size_t(pos)];
    std::memcpy(rec_.data() + f.offset, xb::padr(text, f.len()).data(), f.len());
  }

  std::unique_ptr<dbf::Table> table_;
  std::string rec_;
  std::array<int, kCardMonths + 1> wn_{}, ma_{};
  int konto_ = -1, flag_ = -1;

 public:
  NewCard() {
    wn_.fill(-1);
    ma_.fill(-1);
  }
};

// The notice of the step at row 23, column 20.
void step_text(std::string_view text) {
  con::Console& c = con::active_console();
  c.clear(23, 0, 23, c.max_col());
  if (!text.empty()) c.say(23, 20, text);
  c.flush();
}

// The run: everything between the question and the report.
class Recount {
 public:
  explicit Recount(Report& report) : report_(report) {}
  ~Recount() { discard(); }

  void run() {
    folder_ = SETARCH("01_BA1");
    if (folder_.empty() || !tables::ZEVAOPEN(131, "KSO", "IPX", nullptr, folder_)) return fail();
    dbf::WorkArea* kso = area_of("KSO");
    if (!kso || kso->field_pos("KONTO") < 0) return fail();
    host_ = plat::folder_of(kso->table()->path()) + "/";
    for (const dbf::Field& f : kso->table()->fields())
      if (f.def.type == 'M') return fail();
    if (!claim_new_files(*kso)) return fail();
    if (dbf::Status s = card_.create(host_ + kNewTable, kso->table()->fields()); !s) return fail(s);

    step_text("Przepisywanie kont do nowej KSO...");
    std::vector<std::unique_ptr<Turnovers>> streams;
    struct Source {
      int number;
      const char* file;
      const char* alias;
      Report::Section* section;
    };
    for (const Source& src : {Source{134, "OBRROCZ.DBF", "OBRROCZ", &report_.year},
                              Source{133, "OBRMC.DBF", "OBRMC", &report_.month}}) {
      if (!plat::file_exists(with_separator(folder_) + src.file)) continue;
      if (!tables::ZEVAOPEN(src.number, src.alias, "IPX", nullptr, folder_)) {
        report_.success = false;
        report_.tail.push_back(xb::pl("Nie udało się otworzyć zbioru ") + src.alias);
        continue;
      }
      dbf::WorkArea* a = area_of(src.alias);
      auto t = std::make_unique<Turnovers>(*a, *src.section);
      if (!t->usable()) return fail();
      if (dbf::Status s = t->start(); !s) return fail(s);
      src.section->present = true;
      streams.push_back(std::move(t));
    }
    if (!merge(*kso, streams)) return;
    step_text("");
    if (dbf::Status s = card_.close(); !s) return fail(s);
    if (dbf::Status s = build_indexes(*kso); !s) return fail(s);
    if (!report_.success && message_box(xb::pl("Nowe KSO nie zostało naliczone poprawnie!!!;Czy mimo to zastąpić "
                                               "nim dotychczasowe KSO?"),
                                        {"Nie", "Tak"}) != 2) {
      report_.tail.push_back(xb::pl("Dotychczasowe KSO pozostało bez zmian."));
      return;
    }
    replace(*kso);
  }

 private:
  void fail(const dbf::Status& s = dbf::Status::ok()) {
    report_.success = false;
    if (!s) report_.tail.push_back(frame::status_text(s));
  }

  // The new files are named in KSO's intent record before they exist; old
  // ones of an earlier run go first.
  bool claim_new_files(dbf::WorkArea& kso) {
    std::vector<std::string> files = {host_ + kNewTable};
    for (const char* n : kNewIndexes) files.push_back(host_ + n);
    for (const std::string& f : files)
      if (!KILL_FILE(f)) return false;
    log_ = std::make_unique<dbf::IntentLog>(kso.table()->path());
    dbf::Intent in;
    in.op = "NALKSO";
    in.scratch = files;
    return log_->record(in, true).is_ok();
  }

  // Deletes the new files unless they replaced the old ones.  Runs from
  // the destructor, once the recount's outcome is in its report: the new
  // files are scratch named in KSO's intent record, finish leaves any that
  // could not be deleted there for the next opener to delete, and a record
  // that cannot be finished is taken up by the next opener as well.
  void discard() {
    if (!log_) return;
    if (!replaced_) {
      (void)area_close(145);
      (void)card_.close();
      for (const std::string& f : log_->current().scratch) (void)dbf::remove_file(f);
    }
    (void)log_->finish();
    log_.reset();
  }
  static dbf::Status area_close(int n) {
    dbf::WorkAreas* areas = dbf::WorkAreas::installed();
    return areas && areas->area(n)->in_use() ? areas->close(n) : dbf::Status::ok();
  }

  bool merge(dbf::WorkArea& kso, std::vector<std::unique_ptr<Turnovers>>& streams) {
    ChartScope chart;
    const dbf::Table* kso_table = kso.table();
    const int kso_konto = kso.field_pos("KONTO");
    if (dbf::Status s = kso.set_order(1); !s) return fail(s), false;
    if (dbf::Status s = kso.go_top(); !s) return fail(s), false;
    auto kso_settle = [&]() {
      while (!kso.eof() && kso.deleted()) DBF_TRY(kso.skip(1));
      return dbf::Status::ok();
    };
    if (dbf::Status s = kso_settle(); !s) return fail(s), false;
    uint64_t written = 0;
    auto last_shown = std::chrono::steady_clock::now();
    while (true) {
      // The smallest account of the three streams.
      std::string account;
      bool any = false;
      auto consider = [&](const std::string& a) {
        if (!any || xb::pl_compare(a, account) < 0) account = a;
        any = true;
      };
      if (!kso.eof()) consider(rtrim(kso.field_raw(kso_konto)));
      for (const auto& t : streams)
        if (!t->at_end()) consider(t->account());
      if (!any) break;

      const bool in_kso = !kso.eof() && rtrim(kso.field_raw(kso_konto)) == account;
      if (in_kso) {
        card_.begin(kso_table, kso.record_raw().data(), account, false);
        if (dbf::Status s = kso.skip(1); !s) return fail(s), false;
        if (dbf::Status s = kso_settle(); !s) return fail(s), false;
        if (!kso.eof() && rtrim(kso.field_raw(kso_konto)) == account) return duplicate(account), false;
      } else {
        card_.begin(nullptr, nullptr, account, POZABILANS(account));
        for (const auto& t : streams)
          if (!t->at_end() && t->account() == account) {
            t->report().added.push_back("Konto " + account + " dopisane do rejestru kont");
            ui::KOMENT("        - Konto " + account + " dopisane do rejestru kont");
            break;
          }
      }
      std::array<xb::Amount, kCardMonths + 1> wn{}, ma{};
      for (auto& t : streams)
        if (dbf::Status s = t->add_account(account, wn, ma, report_); !s) return fail(s), false;
      std::string too_wide;
      if (!card_.sums(wn, ma, &too_wide)) {
        report_.success = false;
        report_.tail.push_back(xb::pl("Suma obrotów konta ") + account + xb::pl(" nie mieści się w polu ") +
                               too_wide);
      }
      if (dbf::Status s = card_.write(); !s) {
        report_.copied.push_back("Nie dopisano konta: " + account + " do KSO !");
        report_.success = false;
      }
      if (++written % 1024 == 0 && std::chrono::steady_clock::now() - last_shown > std::chrono::milliseconds(100)) {
        last_shown = std::chrono::steady_clock::now();
        con::active_console().say(23, 60, xb::padr(account, 19));
        con::active_console().flush();
      }
    }
    return true;
  }

  void duplicate(const std::string& account) {
    report_.success = false;
    report_.tail.push_back(xb::pl("Konto ") + account + xb::pl(" występuje w KSO więcej niż raz."));
    report_.tail.push_back(xb::pl("Usuń duplikaty (Kontrole bazy danych - Kontrola duplikatów w KSO)"));
    report_.tail.push_back(xb::pl("i powtórz naliczanie; KSO pozostało bez zmian."));
    message_box(xb::pl("W zbiorze KSO konto ") + account + xb::pl(" występuje więcej niż raz.;Naliczanie "
                                                               "przerwane, KSO pozostało bez zmian.;Usuń "
                                                               "duplikaty funkcją \"Kontrola duplikatów w KSO\"."));
  }

  // The six indexes of the new card in bulk, with KSO's keys and conditions.
  dbf::Status build_indexes(dbf::WorkArea& kso) {
    std::optional<tables::TableDesc> d = tables::ZEVAFILE(131);
    if (!d || d->indexes.size() != kNewIndexes.size())
      return dbf::Status::error(xb::kGenArg, "KSO", kso.table()->name());
    tables::ZEVAPREPARE(*d, "KSO", nullptr, folder_);
    dbf::WorkAreas& areas = *dbf::WorkAreas::installed();
    DBF_TRY(areas.use(145, host_ + kNewTable, "NOWEKSO", dbf::OpenMode{false, false}));
    dbf::WorkArea& card = *areas.area(145);
    for (size_t i = 0; i < kNewIndexes.size(); ++i) {
      dbf::IndexSpec spec;
      spec.file = host_ + kNewIndexes[i];
      spec.scratch = spec.file;
      spec.key = d->indexes[i].key;
      spec.for_cond = d->indexes[i].for_text;
      spec.unique = d->indexes[i].unique;
      old_indexes_.push_back(tables::index_host_path(*d, i));
      std::unique_ptr<dbf::Order> built;
      DBF_TRY(card.build_order(spec, &built));
    }
    return dbf::Status::ok();
  }

  // The swap: KSO.DBF and its index files become backups, the new files
  // take their names, the backups go.
  void replace(dbf::WorkArea& kso) {
    kso.clear_orders();
    if (dbf::Status s = kso.commit(); !s) return fail(s);
    std::vector<dbf::FileMove> moves;
    const std::string stem = host_ + "$" + std::to_string(::getpid()) + "_K";
    moves.push_back({kso.table()->path(), stem + "0.$$F", host_ + kNewTable});
    for (size_t i = 0; i < kNewIndexes.size(); ++i)
      moves.push_back({old_indexes_[i], stem + std::to_string(i + 1) + ".$$F", host_ + kNewIndexes[i]});
    // Until the swap is complete either way, an index file may belong to
    // the other card: the next open builds them anew.
    dbf::Intent in = log_->current();
    in.indexes = old_indexes_;
    if (dbf::Status s = log_->record(in); !s) return fail(s);
    bool kept = false;
    if (dbf::Status s = dbf::swap_in(*log_, moves, &kept); !s) {
      if (kept) replaced_ = true;  // the record keeps saying what the next open must restore
      return fail(s);
    }
    replaced_ = true;
    dbf::drop_backups(*log_);
    // The new card, in place under KSO's name now, was only read through
    // this area (its indexes built): its close writes nothing.
    (void)area_close(145);
  }

  Report& report_;
  std::string folder_, host_;
  NewCard card_;
  std::unique_ptr<dbf::IntentLog> log_;
  std::vector<std::string> old_indexes_;
  bool replaced_ = false;
};

void print_report(const std::vector<std::string>& lines) {
  if (message_box(xb::pl("Czy wydrukować raport z naliczania KSO?")) != 1) return;
  xb::memvar::PrivateFrame privates;
  Value list = Value::array();
  for (const std::string& l : lines) list.items().push_back(Value(l));
  xb::memvar::make_private("CZYM_DRUK") = Value(xb::BlockPtr(xb::make_block([list](xb::Args) {
    DR_RAPORT(list, "Naliczanie KSO",
              Value::array({Value("Raport z naliczania KSO"), Value("na podstawie"), Value(xb::pl("zbioru obrotów"))}),
              "KONIEC");
    return Value();
  })));
  xb::memvar::make_private("CZYM_PRZEG") = Value(xb::BlockPtr(xb::make_block([list](xb::Args) {
    std::vector<Value> a = {Value("Raport z naliczania KSO"), list, Value(), Value(), Value(1)};
    xb::routines::call(xb::rn::MYALERT, xb::Args(a.data(), a.size()));
    return Value();
  })));
  rpt::WYDRUK(Value(), Value(), "Naliczanie KSO");
}

}  // namespace

bool NALKSO() {
  xb::RoutineFrame routine("NALKSO");
  if (message_box(xb::pl("Funkcja naliczy obroty w KSO; na podstawie zbiorów obrotów rocznych i miesięcznych"),
                  {"Wykonanie", "Rezygnacja"}) != 1)
    return false;
  Report report;
  {
    Recount run(report);
    run.run();
    tables::ZEVACLOSE(131);
    tables::ZEVACLOSE(134);
    tables::ZEVACLOSE(133);
  }
  step_text("");
  ui::KOMENT("");
  print_report(report.lines());
  tables::DBCLOSEANY();
  return report.success;
}

void REPOZABILANS() {
  xb::RoutineFrame routine("REPOZABILANS");
  const bool card = OPENKSO({}, {}, "X");
  const bool chart = card && OPENDEFP();
  if (!card || !chart) {
    message_box(xb::pl("Nie udało się otworzyć zbiorów."));
    tables::ZEVACLOSEALL({std::string("KSO"), std::string("DEFPLK")});
    return;
  }
  con::Console& c = con::active_console();
  {
    const con::ScreenKeeper saved(c, 19, 46, 21, 78);
    c.box(19, 46, 21, 78, con::kFrameDouble);
    c.say(20, 47, "Konto:");
    dbf::WorkArea& kso = *area_of("KSO");
    const int konto = kso.field_pos("KONTO"), flag = kso.field_pos("POZABILANS");
    if (konto >= 0 && flag >= 0) {
      const dbf::Field& k = kso.table()->fields()[size_t(konto)];
      const dbf::Field& f = kso.table()->fields()[size_t(flag)];
      ChartScope scope;
      std::string last;
      auto shown = std::chrono::steady_clock::now();
      // One rewrite of the card: the flag of every record, the indexes (two
      // of them hold only balance or only off-balance accounts) rebuilt in
      // bulk afterwards.
      dbf::Status s = kso.rewrite(
          [&](uint32_t, char* rec) {
            const std::string_view account(rec + k.offset, k.len());
            std::memset(rec + f.offset, ' ', f.len());
            rec[f.offset] = POZABILANS(rtrim(account)) ? 'T' : 'N';
            if (std::chrono::steady_clock::now() - shown > std::chrono::milliseconds(100)) {
              shown = std::chrono::steady_clock::now();
              c.say(20, 54, account);
              c.flush();
            }
            last = account;
            return true;
          },
          "POZABILANS");
      if (!last.empty()) c.say(20, 54, last);
      if (!s) message_box(xb::pl("Nie udało się zapisać zbioru KSO;") + tables::failure_text(s));
    }
  }
  tables::ZEVACLOSEALL({std::string("KSO"), std::string("DEFPLK")});
}

}  // namespace fk
