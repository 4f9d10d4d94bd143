/*
 * Holds the helpers shared by the cash routines: exact amounts read from and written to table
 * fields, desk look-ups in the cash-desk table, record locks taken with a countdown, the walk over
 * a desk's later reports, and a report's payout rate. reports_after lists the reports that follow
 * one in its desk's chain, lock_reports locks them, store_amount writes a sum only after checking
 * that the field holds it, and unlock_all releases the locks. DeskHold keeps a desk's record
 * locked for the life of the object.
 */
#include "business/cash/cash_common.h"

#include "business/cash/cash.h"

#include <cstdio>

#include "business/currency/currency.h"
#include "business/currency/table_use.h"
#include "console/keys.h"
#include "tables/areas.h"
#include "tables/timed_locks.h"
#include "tables/ui_bridge.h"
#include "tables/vars.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/strfun.h"

namespace biz {

std::string MOBWALSYST() {
  const xb::Value* v = xb::memvar::find("MOBWALSYST");
  // A blank value counts as unset, and the value is returned trimmed.
  if (v == nullptr || !v->is_str() || xb::alltrim(v->str()).empty()) return "ZLN";
  return std::string(xb::alltrim(v->str()));
}

namespace cash {

dbf::WorkArea* open_area(int number) {
  dbf::WorkArea* a = tables::work_areas().area(number);
  return a != nullptr && a->in_use() ? a : nullptr;
}

xb::Amount to_amount(double v) { return xb::Amount::round_from(v, 2); }

xb::Amount absolute(const xb::Amount& v) { return v < xb::Amount::from_units(0, 2) ? -v : v; }

xb::Amount amount_of(dbf::WorkArea& a, std::string_view field) {
  const int pos = a.field_pos(field);
  xb::Amount v;
  // A missing or unreadable field reads as 0.00; any other value is brought to 2 decimals, half
  // away from zero.
  if (pos < 0 || !a.field_amount(pos, &v)) return xb::Amount::from_units(0, 2);
  return v.rescaled_half_away(2);
}

namespace {

// The field's text of `v`, right-aligned; empty when it does not fit.
std::optional<std::string> field_text(dbf::WorkArea& a, std::string_view field, const xb::Amount& v,
                                      std::string* message) {
  const int pos = a.field_pos(field);
  const dbf::Field* f = pos < 0 ? nullptr : a.field(pos);
  std::string text;
  if (f != nullptr && !v.overflow()) {
    // The amount is rounded to the field's decimals, and an integer field loses the point and the
    // fraction: 12.345 into a field of 8 with 2 decimals becomes "12.35", padded to "   12.35".
    text = v.rescaled_half_away(f->dec()).to_string();
    if (f->dec() == 0) text.erase(std::min(text.find('.'), text.size()));
  }
  // An unknown field, an overflowed sum or a text longer than the field gives the message and no
  // text, so no number is cut.
  if (f == nullptr || v.overflow() || text.size() > f->len()) {
    if (message) *message = xb::pl("Kwota nie mieści się w polu ") + std::string(field);
    return std::nullopt;
  }
  return xb::padl(text, long(f->len()));
}

}  // namespace

bool fits(dbf::WorkArea& a, std::string_view field, const xb::Amount& v, std::string* message) {
  return field_text(a, field, v, message).has_value();
}

bool store_amount(dbf::WorkArea& a, std::string_view field, const xb::Amount& v, std::string* message) {
  const std::optional<std::string> text = field_text(a, field, v, message);
  if (!text) return false;
  if (a.put_raw(a.field_pos(field), *text).is_ok()) return true;
  if (message) *message = xb::pl("Błąd zapisu pola ") + std::string(field);
  return false;
}

std::string text_of(dbf::WorkArea& a, std::string_view field) {
  const int pos = a.field_pos(field);
  return pos < 0 ? std::string() : std::string(a.field_raw(pos));
}

xb::Date date_of(dbf::WorkArea& a, std::string_view field) {
  xb::Value v;
  return a.get(field, v).is_ok() && v.is_date() ? v.date() : xb::Date{};
}

std::string year_of(xb::Date d) { return xb::dtos(d).substr(0, 4); }

std::optional<Desk> find_desk(std::string_view code, bool bank_first) {
  TableUse desks(kCashDesks, "HPE");
  if (!desks.ok()) return std::nullopt;
  dbf::WorkArea& a = desks.area();
  if (!a.set_order(1).is_ok()) return std::nullopt;
  const std::string desk = xb::padr(code, 3);
  // The desk code is padded to 3 and tried with the "B" and "K" prefixes, bank first when
  // `bank_first`; the prefix that matches decides whether the desk is a bank account.
  for (const bool bank : {bank_first, !bank_first}) {
    if (a.seek(xb::Value(std::string(bank ? "B" : "K") + desk), false).is_ok() && a.found())
      return Desk{bank, std::string(xb::alltrim(text_of(a, "WALUTA")))};
  }
  return std::nullopt;
}

bool lock_timed(dbf::WorkArea& a, uint32_t rec) {
  return tables::LOOPTIMEOUTED([&] { return a.lock_record(rec, true).is_ok(); },
                               xb::pl("Proszę czekać na dostęp do rekordu z ") + std::string(a.alias()),
                               tables::var_number("PRNTR", 5), true, xb::pl("Rekord chwilowo niedostępny"));
}

DeskHold::DeskHold(std::string_view desk) {
  scope_ = std::make_unique<session::TableScope>(kCashDesks, "HPE");
  if (!scope_->ok()) return;
  dbf::WorkArea& a = scope_->area();
  const uint32_t was = a.recno();
  const int order = a.order_number();
  const std::string code = xb::padr(desk, 3);
  uint32_t rec = 0;
  if (a.set_order(1).is_ok()) {
    for (const char* kind : {"K", "B"}) {
      if (rec == 0 && a.seek(xb::Value(kind + code), false).is_ok() && a.found()) rec = a.recno();
    }
  }
  // the caller's order put back; a failure keeps the look-up's order, told by the table layer
  (void)a.set_order(order);
  // the caller's record put back; a record that cannot be read again stays where the look-up left it
  if (was != 0) (void)a.go_to(was);
  // With no desk record, or one the area already reports as locked, nothing is held, so the
  // destructor releases only a lock taken here.
  if (rec == 0 || a.record_locked(rec)) return;
  const bool held = lock_timed(a, rec);
  if (held) rec_ = rec;
  // A desk that is not found leaves refused_ false; only a timed-out lock sets it.
  refused_ = !held;
}

DeskHold::~DeskHold() {
  // a lock that cannot be released goes with the table's close; a destructor has nobody to tell
  if (rec_ != 0) (void)scope_->area().unlock(rec_);
}

std::optional<xb::Amount> in_system_currency(double value, double rate, double system_rate) {
  return convert_exact(xb::Value(value), xb::Value(rate), xb::Value(system_rate), xb::Value(1.0), xb::Value(1.0));
}

double currency_rate(std::string_view currency, xb::Date date) {
  const std::string_view c = xb::alltrim(currency);
  // A blank currency or ZLN has rate 1 without a look-up.
  if (c.empty() || c == "ZLN") return 1;
  return FRMKURS(c, date, RateKind::Average);
}

double system_rate() {
  const double r = currency_rate(MOBWALSYST(), xb::today());
  // A missing or non-positive rate of the system currency falls back to 1.
  return r > 0 ? r : 1;
}

namespace {

std::string seconds_left(double s) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%3.1f", s);
  return buf;
}

// "Kontynuacja" (true) or "Rezygnacja" / Esc (false).
bool go_on_waiting(const std::string& name) {
  const std::string text = xb::pl("Aktualny lub jeden z kolejnych ") + name + xb::pl("ów;") +
                           xb::pl("jest aktualnie używany z innego stanowiska.;") +
                           xb::pl("Kontynuować próbę zablokowania ") + name + xb::pl("u,;") +
                           xb::pl("czy zrezygnować - rezygnacja spowoduje,;") +
                           xb::pl("przerwanie wykonywanej operacji.");
  return tables::alert(text, {xb::pl("Kontynuacja"), xb::pl("Rezygnacja")}) == 1;
}

}  // namespace

bool lock_reports(dbf::WorkArea& a, const std::vector<uint32_t>& recs, const std::string& name,
                  std::string* message) {
  // PRNTF gives the seconds waited in each round, 5 when unset, and the count restarts after every
  // answer.
  const double timeout = tables::var_number("PRNTF", 5);
  bool give_up = false;
  std::vector<uint32_t> taken;
  tables::BottomRow bottom;
  for (const uint32_t r : recs) {
    // A record the area already has locked is skipped and never put in `taken`, so a failure
    // releases only the locks taken in this call.
    if (a.record_locked(r)) continue;
    double remaining = timeout;
    while (!a.lock_record(r, true).is_ok()) {
      if (give_up) {
        tables::clear_status_line();
        unlock_all(a, taken);
        if (message) *message = xb::pl("Błąd blokady ") + name + xb::pl("ów!");
        return false;
      }
      tables::status_line(xb::pl("Proszę czekać na dostęp do zbioru ") + name + xb::pl("ów ...") +
                          seconds_left(remaining));
      const int key = tables::pause_for_key(0.5);
      remaining -= 0.5;
      // The countdown drops by 0.5 every half second; at zero or on Esc the user chooses, and
      // giving up makes the next failed attempt unlock what was taken and return false.
      if (remaining <= 0 || key == con::K_ESC) {
        tables::clear_status_line();
        give_up = !go_on_waiting(name);
        remaining = timeout;
      }
    }
    taken.push_back(r);
  }
  tables::clear_status_line();
  return true;
}

void unlock_all(dbf::WorkArea& a, const std::vector<uint32_t>& recs) {
  for (const uint32_t r : recs) {
    // a lock that cannot be released goes with the table's close; nothing is left to undo here
    (void)a.unlock(r);
  }
}

std::vector<uint32_t> reports_after(dbf::WorkArea& a, const std::string& desk, uint32_t rec, xb::Date from) {
  constexpr int kDeskDateOrder = 6;
  std::vector<uint32_t> out;
  const uint32_t was = a.recno();
  const int order = a.order_number();
  std::string key = xb::padr(desk, 3);
  if (rec == 0) key += xb::dtos(from);
  // When `rec` is given, the walk starts at the record after it in order 6; with `rec` 0, it seeks
  // the desk code padded to 3 followed by `from` in DTOS form.
  const bool ok = a.set_order(kDeskDateOrder).is_ok() &&
                  (rec != 0 ? a.go_to(rec).is_ok() && a.skip(1).is_ok() : a.seek(xb::Value(key), true).is_ok());
  // Collection stops at the table's end or at the first IDENT of another desk, so only this desk's
  // chain is listed.
  for (bool go = ok; go && !a.eof() && text_of(a, "IDENT").substr(0, 3) == xb::padr(desk, 3);
       go = a.skip(1).is_ok())
    out.push_back(a.recno());
  // the caller's order put back; a failure keeps the walk's order, told by the table layer
  (void)a.set_order(order);
  // the caller's record put back; a record that cannot be read again stays where the walk left it
  if (was != 0) (void)a.go_to(was);
  return out;
}

double payout_rate(dbf::WorkArea& a) {
  // Both balances are closing ones (opening balance plus debit minus credit), one in the system
  // currency and one in the desk's own.
  const xb::Amount sys = amount_of(a, "BILANSS") + amount_of(a, "WINIENS") - amount_of(a, "MAS");
  const xb::Amount own = amount_of(a, "BILANS") + amount_of(a, "WINIEN") - amount_of(a, "MA");
  if (!own.is_zero()) {
    // Both at 2 decimals: the quotient at 8 decimals, rounded half away from zero.
    const __int128 num = sys.rescaled_half_away(2).units() * __int128(100000000);
    const __int128 den = own.rescaled_half_away(2).units();
    // Example: 2.00 over 3.00 gives 20000000000 / 300 = 66666666 with 200 left; twice that, 400,
    // reaches 300, so the rate is 0.66666667.
    __int128 q = num / den;
    const __int128 rem = num % den;
    const __int128 twice = (rem < 0 ? -rem : rem) * 2;
    if (twice >= (den < 0 ? -den : den)) q += ((num < 0) != (den < 0)) ? -1 : 1;
    const __int128 kMax = __int128(999999999999999);  // 9999999.99999999 at 8 decimals
    // A zero own balance, a non-positive quotient or one above the limit falls back to the desk
    // currency's rate on ODDATY, with the cash desk tried before the bank account; an unknown desk
    // gives 0.
    if (q > 0 && q <= kMax) return xb::Amount::from_units(q, 8).to_double();
  }
  const std::string ident = text_of(a, "IDENT");
  const std::optional<Desk> desk = find_desk(ident.substr(0, std::min<size_t>(3, ident.size())), false);
  if (!desk) return 0;
  return currency_rate(desk->currency, date_of(a, "ODDATY"));
}

bool store_payout_rate(dbf::WorkArea& a, std::string* message) {
  // The rate is rounded to 8 decimals before store_amount checks that KURS_WYPL can hold it.
  const xb::Amount rate = xb::Amount::round_from(payout_rate(a), 8);
  return store_amount(a, "KURS_WYPL", rate, message);
}

}  // namespace cash
}  // namespace biz
