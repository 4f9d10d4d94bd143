/*
 * Compares the balance card KSO with the turnover tables OBRROCZ and OBRMC, and keeps the accounts
 * whose totals disagree. merge_card_turnovers first sums each account's debit and credit turnovers
 * into AccountSums. It then walks the card in record order, marking each account it meets, and
 * finally adds the accounts no card record met. K_SP2 deletes RORKSO.DBF, opens the four tables,
 * merges, writes the rows through put_row and can start DRUK_KR. WGLOKR, WNAGKR and WLINKR format
 * report lines from the current RORKSO record, and WYS_KR and DS_RRK show the same records on
 * screen.
 */
#include "fk/checks_merge.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "console/console.h"
#include "dbf/field_codec.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/account_structure.h"
#include "fk/balances.h"
#include "fk/fk_areas.h"
#include "fk/fk_open.h"
#include "fk/fk_tables.h"
#include "fk/fk_vars.h"
#include "reports/record_loop.h"
#include "reports/wydruk.h"
#include "tables/table_open.h"
#include "ui/browse.h"
#include "ui/colors.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace fk {
namespace checks {
namespace {

using xb::Amount;

// Per-account debit and credit sums, in shards under their own locks so
// that the threads of a scan add at once.
class AccountSums {
 public:
  // The running totals of one account, in units of the common scale. on_card is set once a card
  // record of the account has been met, so later card records of it and the closing pass over the
  // sums can tell it was already handled.
  struct Sums {
    __int128 wn = 0, ma = 0;
    bool on_card = false;
  };
  // Adds to the account's sums; a missing account is added when `create`.
  void add(std::string_view account, __int128 wn, __int128 ma, bool create) {
    // The shard is picked by the same hash the map uses, so one account always lands in one shard
    // and only that shard's lock is taken. Threads adding accounts of different shards do not wait
    // on each other.
    Shard& s = shard(account);
    std::lock_guard<std::mutex> g(s.m);
    auto it = s.map.find(account);
    if (it == s.map.end()) {
      // Without create an unknown account is dropped, so the month-only pass over OBRMC adds only
      // to accounts that the year table already brought in.
      if (!create) return;
      it = s.map.emplace(std::string(account), Sums{}).first;
    }
    it->second.wn += wn;
    it->second.ma += ma;
  }
  // Single-threaded use only.
  Sums* find(std::string_view account) {
    // No lock is taken, so this must not run while any add is in progress. merge_card_turnovers
    // calls it only after both turnover scans have returned.
    Shard& s = shard(account);
    auto it = s.map.find(account);
    return it == s.map.end() ? nullptr : &it->second;
  }
  template <class F>
  void each(F f) {
    for (Shard& s : shards_)
      for (auto& [k, v] : s.map) f(k, v);
  }

 private:
  // is_transparent together with std::equal_to<> lets the map be searched with a string_view, with
  // no std::string built for each record.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct Shard {
    std::mutex m;
    std::unordered_map<std::string, Sums, Hash, std::equal_to<>> map;
  };
  Shard& shard(std::string_view a) { return shards_[Hash{}(a) % shards_.size()]; }
  std::array<Shard, 64> shards_;
};

// The sums of the turnover table of `a` into `sums`: every account, or with
// `month` only the records of that month of accounts already there.
ScanOutcome add_turnovers(dbf::WorkArea& a, int scale, AccountSums& sums, std::string_view month, bool only_month,
                          std::atomic<bool>* has_month, const std::function<bool()>& progress) {
  const dbf::Table& t = *a.table();
  const RawField konto = raw_field(t, "KONTO"), str = raw_field(t, "STR"), mm = raw_field(t, "MM");
  const RawField w = raw_field(t, "WARTOSC");
  int64_t mul = 1;
  // mul lifts WARTOSC units to the common scale. With 2 decimals in the field and scale 4, mul is
  // 100, so a stored 12.34 (1234 units) becomes 123400. A field with at least scale decimals keeps
  // mul at 1.
  for (int d = w.dec; d < scale; ++d) mul *= 10;
  // The wanted month is padded with spaces to the MM field's width, so it compares equal to the
  // stored text byte for byte.
  const std::string want = xb::padr(month, long(mm.len));
  auto visit = [&](uint32_t, uint32_t n, const char* recs) {
    const uint32_t rl = t.record_len();
    bool seen_month = false;
    // Each call gets n records laid out back to back, record_len bytes apiece.
    for (const char* r = recs; r < recs + size_t(n) * rl; r += rl) {
      if (hidden(r)) continue;
      // seen_month is kept per block and only ever sets the shared flag to true, so blocks handled
      // in any order cannot clear it.
      const bool in_month = mm.in(r) == want;
      seen_month = seen_month || in_month;
      if (only_month && !in_month) continue;
      // The product is taken in __int128, so large units multiplied by the scale factor cannot
      // overflow int64.
      const __int128 v = __int128(w.units(r)) * mul;
      const std::string_view account = xb::rtrim(konto.in(r));
      // A STR beginning with 'W' is a debit; any other value, blank included, counts as a credit.
      if (str.first(r) == 'W') sums.add(account, v, 0, !only_month);
      else sums.add(account, 0, v, !only_month);
    }
    if (seen_month && has_month) *has_month = true;
  };
  // The scan goes on while the progress callback answers true; with no callback it runs to the
  // end.
  return scan_table(a, visit, [&](uint32_t) { return !progress || progress(); });
}

Amount amt(__int128 units, int scale) { return amount_of(units, scale); }

}  // namespace

std::string no_turnovers_name() { return "Brak konta w OBRROCZ"; }
std::string no_card_name() { return "Brak konta w zb. KSO"; }

MergeResult merge_card_turnovers(dbf::WorkArea& kso, dbf::WorkArea& year, dbf::WorkArea& open,
                                 const std::string& month_text, const std::function<bool()>& progress) {
  MergeResult out;
  const dbf::Table& k = *kso.table();
  // The common scale is the larger WARTOSC precision of the two turnover tables. scaled_fields
  // receives it by pointer, and every amount below is built at the value it holds afterwards.
  int scale = std::max(raw_field(*year.table(), "WARTOSC").dec, raw_field(*open.table(), "WARTOSC").dec);
  const std::vector<ScaledField> f = scaled_fields(k, card_amount_fields(), &scale);

  AccountSums sums;
  std::atomic<bool> counted{false};
  // The year table is summed for every account and also tells whether any of its records falls in
  // the wanted month. Only then is OBRMC added, and only its records of that month.
  ScanOutcome o = add_turnovers(year, scale, sums, month_text, false, &counted, progress);
  if (o.status && !o.stopped && counted)
    o = add_turnovers(open, scale, sums, month_text, true, nullptr, progress);
  out.counted = counted;
  // A read error or a stop by the user ends the merge with no rows.
  if (!o.status || o.stopped) {
    out.status = o.status;
    out.stopped = o.stopped;
    return out;
  }

  // The card in record order, so that of several cards of one account the
  // first is the one compared.
  const int month = int(xb::val(month_text).v);
  const RawField konto = raw_field(k, "KONTO"), nazwa = raw_field(k, "NAZWA");
  auto visit = [&](uint32_t, uint32_t n, const char* recs) {
    const uint32_t rl = k.record_len();
    for (const char* r = recs; r < recs + size_t(n) * rl; r += rl) {
      if (hidden(r)) continue;
      __int128 nar_wn = 0, nar_ma = 0, mies_wn = 0, mies_ma = 0;
      // f[2m] and f[2m+1] are the debit and credit of month m; f[0] and f[1] go to the row's
      // opening amounts bown and boma.
      for (int m = 1; m < std::min(month, 14); ++m) {
        nar_wn += f[size_t(2 * m)].at(r);
        nar_ma += f[size_t(2 * m + 1)].at(r);
      }
      if (month >= 1 && month <= 13) {
        mies_wn = f[size_t(2 * month)].at(r);
        mies_ma = f[size_t(2 * month + 1)].at(r);
      }
      // The month itself joins the card totals only when the year table held that month, so both
      // sides of the comparison cover the same months.
      const __int128 kd = nar_wn + (counted ? mies_wn : 0), kc = nar_ma + (counted ? mies_ma : 0);
      const std::string_view account = xb::rtrim(konto.in(r));
      AccountSums::Sums* s = sums.find(account);
      // Only the first card record of an account is compared. A later card record of the same
      // account finds on_card already set and is handled like an account without turnovers.
      const bool compared = s && !s->on_card;
      if (s) s->on_card = true;
      MergeRow row{std::string(account), std::string(xb::rtrim(nazwa.in(r))), amt(f[0].at(r), scale),
                   amt(f[1].at(r), scale), amt(kd, scale), amt(kc, scale), amt(mies_wn, scale),
                   amt(mies_ma, scale), amt(0, scale), amt(0, scale)};
      if (compared) {
        row.obrwn = amt(s->wn, scale);
        row.obrma = amt(s->ma, scale);
        // An account whose card totals match its turnovers under same_at_2 writes no row.
        if (same_at_2(row.narwn, row.obrwn) && same_at_2(row.narma, row.obrma)) continue;
      } else {
        // A card record with nothing to compare is reported only when its cumulative totals are
        // not zero, under the name no_turnovers_name.
        if (zero_at_2(row.narwn) && zero_at_2(row.narma)) continue;
        row.nazwa = no_turnovers_name();
      }
      out.rows.push_back(std::move(row));
    }
  };
  // find and the on_card flags are used in this visit without locks, which find's rule allows only
  // in single-threaded use.
  o = scan_table(kso, visit, [&](uint32_t) { return !progress || progress(); }, 1);
  if (!o.status || o.stopped) {
    out.status = o.status;
    out.stopped = o.stopped;
    // Rows gathered before a failure are cleared, so a partial comparison is never written.
    out.rows.clear();
    return out;
  }
  // Accounts summed from the turnovers but met on no card are reported with zero card amounts and
  // only their turnovers.
  sums.each([&](const std::string& account, const AccountSums::Sums& s) {
    if (s.on_card) return;
    const Amount zero = amt(0, scale);
    MergeRow row{account, no_card_name(), zero, zero, zero, zero, zero, zero, zero, zero};
    row.obrwn = amt(s.wn, scale);
    row.obrma = amt(s.ma, scale);
    out.rows.push_back(std::move(row));
  });
  // each() walks the shards in hash order, so the rows are sorted by account with xb::pl_compare.
  // stable_sort keeps the card's record order among rows of one account.
  std::stable_sort(out.rows.begin(), out.rows.end(),
                   [](const MergeRow& a, const MergeRow& b) { return xb::pl_compare(a.konto, b.konto) < 0; });
  return out;
}

}  // namespace checks

namespace {

using xb::Value;

// Stores an exact amount into N field `name` of the current record.
bool put_amount(dbf::WorkArea& a, const char* name, const xb::Amount& v) {
  const int pos = a.field_pos(name);
  const dbf::Field* f = pos < 0 ? nullptr : a.field(pos);
  if (!f) return false;
  // The amount is rounded half away from zero to the field's decimals, e.g. 1.235 to 2 decimals
  // gives 1.24. Units beyond int64, or a number format_scaled cannot fit, make the call fail.
  const xb::Amount r = v.rescaled_half_away(f->dec());
  std::string buf(f->len(), ' ');
  if (r.units() > INT64_MAX || r.units() < INT64_MIN || !dbf::format_scaled(int64_t(r.units()), f->len(), f->dec(), buf.data()))
    return false;
  return a.put_raw(pos, buf).is_ok();
}

bool put_row(dbf::WorkArea& a, const checks::MergeRow& r) {
  // A blank record is appended first, and every field below is written into it.
  if (!a.append_blank().is_ok()) return false;
  bool ok = a.put("KONTO", Value(r.konto)).is_ok() && a.put("NAZWA", Value(r.nazwa)).is_ok();
  const std::pair<const char*, const xb::Amount*> amounts[] = {
      {"BOWN", &r.bown},     {"BOMA", &r.boma},     {"NARWN", &r.narwn}, {"NARMA", &r.narma},
      {"MIESWN", &r.mieswn}, {"MIESMA", &r.miesma}, {"OBRWN", &r.obrwn}, {"OBRMA", &r.obrma}};
  // put_amount is evaluated before && ok, so every amount is attempted even after an earlier one
  // failed. The row answers false if any of them did.
  for (const auto& [name, v] : amounts) ok = put_amount(a, name, *v) && ok;
  return ok;
}

// A report or screen line: texts placed at their columns.
class Line {
 public:
  // Placing text past the current end pads with spaces. Text at a column already filled overwrites
  // it, so later calls win: at(0,"abc").at(1,"X") gives "aXc".
  Line& at(int col, std::string_view text) {
    if (text_.size() < size_t(col) + text.size()) text_.resize(size_t(col) + text.size(), ' ');
    text_.replace(size_t(col), text.size(), text);
    return *this;
  }
  std::string str() const { return std::string(xb::rtrim(text_)); }

 private:
  std::string text_;
};

std::string field_text(dbf::WorkArea& a, const char* name) { return std::string(xb::rtrim(raw_field(a, name))); }

double field_number(dbf::WorkArea& a, const char* name) {
  xb::Amount v;
  const int pos = a.field_pos(name);
  // A missing field, or one that holds no number, reads as 0.
  return pos >= 0 && a.field_amount(pos, &v) ? v.to_double() : 0;
}

// Amounts are printed with the picture held in the FORMWAR variable, which DRUK_KR sets.
std::string formatted(double v) { return xb::transform(Value(v), var_text("FORMWAR")); }

dbf::WorkArea* result_area() { return area_of("RORKSO"); }

}  // namespace

bool OPENKR(std::string_view mode) {
  // The mode is prefixed with "E"; K_SP2 passes "I".
  return OTWZB("RORKSO", "RORKSO", 502, "E" + std::string(mode), "FIELD->konto", field_list("STRUC_KR"), true);
}

bool K_SP2() {
  xb::RoutineFrame routine("K_SP2");
  const std::string folder = year_folder("01_BA1");
  const std::string path = folder + "RORKSO.DBF";
  // An old RORKSO.DBF that cannot be deleted stops the run before any table is opened.
  if (!KILL_FILE(path)) {
    message_box(xb::pl("Nie można skasować zbioru ") + path + " !!!");
    return false;
  }
  // Every failed open closes all tables before answering false.
  auto fail = [] {
    tables::DBCLOSEANY();
    return false;
  };
  if (!OPENKR("I") || !OPENOR() || !OPENOM() || !OPENKSO()) return fail();
  dbf::WorkArea *kso = kso_area(), *year = area_of("OBRROCZ"), *open = area_of("OBRMC"), *result = result_area();
  if (!kso || !year || !open || !result) return fail();
  con::Console& c = con::active_console();
  const con::SavedRect saved = c.save(19, 46, 21, 78);
  c.box(19, 46, 21, 78, con::kFrameDouble);
  c.say(20, 47, "Konto:");
  // MEMMM gives the month, and the merge stops as soon as esc_waiting reports a pending Esc.
  checks::MergeResult r = checks::merge_card_turnovers(*kso, *year, *open, var_text("MEMMM"), [] {
    return !checks::esc_waiting();
  });
  // Rows are written only after a complete merge. The first failed write, or a failed commit,
  // leaves written false and skips the closing messages.
  bool written = r.status.is_ok() && !r.stopped;
  for (const checks::MergeRow& row : r.rows) {
    if (!written) break;
    c.say(20, 54, row.konto);
    written = put_row(*result, row);
  }
  if (written) written = result->commit().is_ok();
  c.restore(saved);
  // A read error is shown. When the rows were written, an empty result reports that the sets
  // agree; otherwise answer 1 (TAK) prints the list.
  if (!r.status) message_box(xb::pl("Błąd odczytu zbiorów KSO, OBRROCZ, OBRMC: ") + r.status.to_string());
  if (written) {
    const std::string head = xb::pl("Zbiory KSO i OBRROCZ są ");
    if (r.rows.empty()) {
      message_box(head + xb::pl("zgodne."));
    } else if (message_box(head + "NIEZGODNE !!!" + xb::pl("Drukować niezgodności ?"), {"TAK", "NIE"}) == 1) {
      DRUK_KR();
    }
  }
  // RORKSO and its index file are deleted at the end in every case, and the routine answers true
  // once it has got past the first delete.
  tables::DBCLOSEANY();
  KILL_FILE(path);
  KILL_FILE(folder + "RORKSO.NTX");
  return true;
}

bool DRUK_KR() {
  xb::RoutineFrame routine("DRUK_KR");
  xb::memvar::PrivateFrame privates;
  for (const char* name : {"FILTR", "ILL", "LW"}) xb::memvar::make_private(name);
  xb::memvar::make_private("XLP") = Value(1);
  xb::memvar::make_private("NS_R") = Value("S");
  xb::memvar::make_private("FK_FUN") = Value("");
  xb::memvar::make_private("NT") = Value("KR");
  xb::memvar::make_private("NZ") = Value("KR");
  // FORMWAR is the amount picture of the report, sized from DL_W, or from 17 when DL_W holds no
  // number.
  xb::memvar::make_private("FORMWAR") = Value(UST_PICT(int(var_value("DL_W").num_or(17)), "", false));
  xb::memvar::make_private("CZYM_PRZEG") = Value("wys_KR");
  call_if("RAMKA", {Value(xb::pl("Zestawienie obrotów dzienników ")), Value(true)});
  // The report reads RORKSO from its top, with that area selected.
  if (dbf::WorkArea* a = result_area()) {
    dbf::WorkAreas::installed()->select_number(a->number());
    (void)a->go_top();
  }
  rpt::WYDRUK(Value(), Value(), xb::pl("Zestawienie kont z KSO i OBRROCZ o rozbieżnych obrotach"));
  tables::DBCLOSEANY();
  return true;
}

namespace {

void WGLOKR() { set_var("ILL", Value(99)); }

void WNAGKR() {
  // The header width comes from ILL, which WGLOKR sets to 99 and which defaults to 99 when unset;
  // the dash line spans the same width.
  const int width = int(var_value("ILL").num_or(99));
  rpt::N_POCZ(width, Value(xb::pl("Zestawienie kont z KSO i OBRROCZ o rozbieżnych obrotach")), Value(), Value());
  // Each heading is right-aligned in 18 characters at columns 21, 41, 61 and 81, the columns where
  // WLINKR places the amounts.
  rpt::line_out(Line()
                    .at(0, "Konto")
                    .at(21, xb::padl("Obroty KSO Wn", 18))
                    .at(41, xb::padl("Obroty KSO Ma", 18))
                    .at(61, xb::padl("Obr. ROCZ. Wn", 18))
                    .at(81, xb::padl("Obr. ROCZ. Ma", 18))
                    .str());
  rpt::line_out(Line().at(19, "Nazwa konta").str());
  rpt::line_out(std::string(size_t(width), '-'));
}

void WLINKR() {
  dbf::WorkArea* a = result_area();
  if (!a) return;
  const std::string name = field_text(*a, "NAZWA");
  Line first;
  first.at(0, K2S(field_text(*a, "KONTO")));
  // A row missing from the card leaves the card columns blank, and a row missing from the
  // turnovers leaves the turnover columns blank.
  if (name != checks::no_card_name())
    first.at(21, formatted(field_number(*a, "NARWN"))).at(41, formatted(field_number(*a, "NARMA")));
  if (name != checks::no_turnovers_name())
    first.at(61, formatted(field_number(*a, "OBRWN"))).at(81, formatted(field_number(*a, "OBRMA")));
  rpt::line_out(first.str());
  rpt::line_out(Line().at(19, name).str());
  // XLP counts the printed records; an unset XLP counts as 1.
  set_var("XLP", Value(int(var_value("XLP").num_or(1)) + 1));
}

}  // namespace

std::vector<std::string> DS_RRK() {
  dbf::WorkArea* a = result_area();
  if (!a) return {};
  const std::string name = field_text(*a, "NAZWA");
  const std::string picture = UST_PICT(17, "", false);
  // Screen amounts use a fixed picture of width 17, not FORMWAR.
  auto amount = [&](const char* f) { return xb::transform(Value(field_number(*a, f)), picture); };
  Line first, second;
  // The name is cut to 20 characters so that it ends before the first amount column at 40.
  first.at(3, K2S(field_text(*a, "KONTO"))).at(19, name.substr(0, std::min<size_t>(20, name.size())));
  if (name != checks::no_card_name()) first.at(40, amount("NARWN")).at(60, amount("NARMA"));
  second.at(0, "");
  if (name != checks::no_turnovers_name()) second.at(40, amount("OBRWN")).at(60, amount("OBRMA"));
  return {first.str(), second.str()};
}

void WYS_KR() {
  xb::RoutineFrame routine("WYS_KR");
  dbf::WorkArea* a = result_area();
  if (!a) return;
  con::Console& c = con::active_console();
  const con::SavedRect saved = c.save(0, 0, c.max_row(), c.max_col());
  c.clear(4, 0, 23, 79);
  c.box(4, 0, 23, 79, con::kFrameDouble, con::Attr(ui::color_attr("C_I1")));
  c.say(5, 1, xb::pl("            Konta rozbieżne w KSO i OBRROCZ.                     ESC -powrót. "),
        con::Attr(ui::color_attr("C_I")));
  c.say(6, 3, "Konto");
  c.say(6, 19, "Nazwa konta");
  c.say(6, 43, "Obr.KSO/ROCZ WN");
  c.say(6, 63, "Obr.KSO/ROCZ MA");
  // Two screen rows per record, as the register screen shows them; the
  // list's window (frame at column 1, a blank inside it) starts its text at
  // screen column 3.
  Value rows = Value::array();
  // The record is saved and restored with go_to after the walk, so the caller's current record is
  // kept.
  const uint32_t recno = a->recno();
  for (dbf::Status s = a->go_top(); s && !a->eof(); s = a->skip(1))
    for (const std::string& line : DS_RRK())
      rows.items().push_back(Value::array({Value(line.size() > 3 ? line.substr(3) : std::string())}));
  (void)a->go_to(recno);
  Value start = Value::array();
  Value columns = Value::array({Value::array({Value(""), Value("1")})});
  ui::ZEVAABROWSE({7, 1, 22, 78}, columns, start, Value(""), rows);
  c.restore(saved);
}

// Binds each routine to its name; DS_RRK answers its two lines as an array.
void register_checks_merge() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  r::define("OPENKR", [](Args a) { return Value(OPENKR(arg(a, 0).str_or())); });
  r::define("K_SP2", [](Args) { return Value(K_SP2()); });
  r::define("DRUK_KR", [](Args) { return Value(DRUK_KR()); });
  r::define("WGLOKR", [](Args) { WGLOKR(); return Value(); });
  r::define("WNAGKR", [](Args) { WNAGKR(); return Value(); });
  r::define("WLINKR", [](Args) { WLINKR(); return Value(); });
  r::define("WYS_KR", [](Args) { WYS_KR(); return Value(); });
  r::define("DS_RRK", [](Args) {
    Value lines = Value::array();
    for (std::string& l : DS_RRK()) lines.items().push_back(Value(std::move(l)));
    return lines;
  });
}

}  // namespace fk
