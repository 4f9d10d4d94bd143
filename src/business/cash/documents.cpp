// Cash and bank documents: their insertion with the booking in a report
// (DOKADD), whether the current one may still be changed (OK_DO_RAP), and
// the key (UST_FILTR) and removal (KAS_STPOZ) of its postings.
#include "business/cash/cash.h"
#include "business/cash/cash_common.h"
#include "business/currency/table_use.h"
#include "business/settlement/settlement.h"
#include "session/change_register.h"
#include "session/table_scope.h"
#include "session/users.h"
#include "tables/areas.h"
#include "tables/timed_locks.h"
#include "tables/ui_bridge.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/strfun.h"

namespace biz {
namespace {

using cash::text_of;

xb::Value cash_text_or_empty(const xb::Value& v) { return v.is_str() ? v : xb::Value(std::string()); }

// The report number argument as three digits; empty when none is given.
std::string report_number(const xb::Value& v) {
  int n = 0;
  if (v.is_num()) n = int(v.num());
  if (v.is_str() && !xb::alltrim(v.str()).empty()) n = std::atoi(std::string(xb::alltrim(v.str())).c_str());
  if (n <= 0 || n > 999) return {};
  char buf[8];
  std::snprintf(buf, sizeof buf, "%03d", n);
  return buf;
}

// The report `ident` of `year` made current and re-booked with the
// document's value (WYRAMODIFY, which leaves it locked).
bool book_in_numbered(const std::string& ident, xb::Date date, bool statement, bool debit, double value,
                      double rate, std::string* message) {
  dbf::WorkArea* r = cash::open_area(kCashReports);
  if (r == nullptr) return false;
  const int order = r->order_number();
  const bool found = r->set_order(cash::kYearIdentOrder).is_ok() &&
                     r->seek(xb::Value(cash::year_of(date) + ident), false).is_ok() && r->found();
  // the caller's order put back; a failure keeps the look-up's order, told by the table layer
  (void)r->set_order(order);
  if (!found) {
    *message = xb::pl("Brak raportu ") + ident;
    return false;
  }
  return WYRAMODIFY(statement, xb::Value(debit), date, 0, value, 0, rate, message, false);
}

// The next ordinal of the report's documents: 1 + the last one's.
double next_ordinal(dbf::WorkArea& d, const std::string& year_ident) {
  const uint32_t rec = d.recno();
  const int order = d.order_number();
  double next = 1;
  if (d.set_order(cash::kDocReportOrder).is_ok() && d.seek(xb::Value(year_ident), false, true).is_ok() && d.found()) {
    xb::Value lp;
    if (d.get("RAPORTLP", lp).is_ok() && lp.is_num()) next = lp.num() + 1;
  }
  // the caller's order put back; a failure keeps the look-up's order, told by the table layer
  (void)d.set_order(order);
  // the new record is put back: it is locked and still in this station's buffer
  (void)d.go_to(rec);
  return next;
}

// A document that could not be booked: blanked, without an id, deleted,
// its id freed again.
void drop_document(dbf::WorkArea& d, const std::string& id) {
  // clean-up after a failure already told: a blank record left is reused by the next append
  (void)tables::remove_current(d);
  // clean-up after a failure already told: the record is blank and deleted whatever its id
  (void)d.put_raw(d.field_pos("DOKID"), no_id());
  // clean-up after a failure already told: a deleted record left unwritten holds no document
  (void)d.commit();
  // the lock goes whether the record was written or not; one left behind is released at the table's close
  (void)d.unlock(d.recno());
  // an id left in the id table is found by its check and rebuild; the document is not there either way
  (void)DELIDOBR(id);
}

bool fill_document(dbf::WorkArea& d, const std::vector<xb::Value>& v) {
  auto at = [&](size_t i) { return i < v.size() ? v[i] : xb::Value(); };
  const xb::Value date = at(3).is_date() ? at(3) : xb::Value(xb::Date());
  const xb::Value paid = at(16).is_date() && !at(16).date().empty() ? at(16) : xb::Value(xb::today());
  return d.put("DOKUMENT", cash_text_or_empty(at(0))).is_ok() && d.put("ORYGINAL", cash_text_or_empty(at(0))).is_ok() &&
         d.put("ORYGDATA", date).is_ok() && d.put("DATA", date).is_ok() && d.put("TERMIN", date).is_ok() &&
         d.put("KLIENT", cash_text_or_empty(at(1))).is_ok() && d.put("RODZAJ", cash_text_or_empty(at(2))).is_ok() &&
         d.put("TRESC", cash_text_or_empty(at(5))).is_ok() && d.put("NAZWA", cash_text_or_empty(at(6))).is_ok() &&
         cash::store_amount(d, "WARTOSC", cash::to_amount(at(7).num_or(0)), nullptr) &&
         d.put("WALUTA", cash_text_or_empty(at(8))).is_ok() &&
         d.put("KURS", at(9).is_num() ? at(9) : xb::Value(0.0)).is_ok() &&
         d.put("UZ_ZMIANA", xb::Value(session::USER_STR())).is_ok() &&
         d.put("DAT_ZMIANA", xb::Value(xb::today())).is_ok() && d.put("RODZOP", cash_text_or_empty(at(13))).is_ok() &&
         d.put("KONTO_P", cash_text_or_empty(at(14))).is_ok() && d.put("KONTO_4", cash_text_or_empty(at(15))).is_ok() &&
         d.put("DATA_WPL", paid).is_ok() && d.put_raw(d.field_pos("DOKIDZAL"), no_id()).is_ok() &&
         d.put("NDOKIDZAL", xb::Value(KONWERTID(no_id()))).is_ok() &&
         (!at(17).is_num() || cash::store_amount(d, "VAT", cash::to_amount(at(17).num()), nullptr));
}

}  // namespace

bool DOKADD(const std::vector<xb::Value>& v) {
  auto at = [&](size_t i) { return i < v.size() ? v[i] : xb::Value(); };
  const std::string kind = at(2).is_str() ? at(2).str() : std::string();
  const double value = at(7).num_or(0);
  const std::optional<bool> side = DO_STRONA(kind, value);
  dbf::WorkArea* d = cash::open_area(cash::kDocuments);
  if (!is_cash_kind(kind) || !side || d == nullptr || !at(3).is_date() || !DO_NEW(true)) return false;
  dbf::WorkAreas& areas = tables::work_areas();
  const int caller = areas.selected();
  const std::string id = text_of(*d, "DOKID");
  const xb::Date date = at(3).date();
  const std::string desk = xb::padr(at(4).is_str() ? at(4).str() : std::string(), 3);
  const double rate = at(9).num_or(0);
  std::string message, ident;
  bool ok = fill_document(*d, v);
  if (ok) {
    const std::string number = report_number(at(12));
    ident = desk + number;
    ok = number.empty() ? rk1find_locked(desk, date, &ident, *side, value, false, xb::Value(rate), &message)
                        : book_in_numbered(ident, date, at(11).is_bool() && at(11).boolean(), *side, value, rate,
                                           &message);
  }
  dbf::WorkArea* reports = cash::open_area(kCashReports);
  const uint32_t report = ok && reports ? reports->recno() : 0;
  areas.select_number(cash::kDocuments);
  if (!ok) {
    tables::alert(message.empty() ? xb::pl("Błąd podczas wyszukiwania raportu kasowego") : message);
    drop_document(*d, id);
    areas.select_number(caller);
    return false;
  }
  session::Snapshot snap;
  // the change register records the change, it is not the change: its own failure is in its log
  (void)session::REJZMIA_START(snap, 'D');
  const double ordinal = at(10).is_num() ? at(10).num() : next_ordinal(*d, cash::year_of(date) + ident);
  ok = d->put("IDENT", xb::Value(ident)).is_ok() && d->put("RAPORTLP", xb::Value(ordinal)).is_ok() &&
       d->commit().is_ok();
  session::ChangeList changes;
  // the change register records the change, it is not the change: its own failure is in its log
  (void)session::REJZMIA_END(snap, changes);
  // the lock goes whether the record was written or not; one left behind is released at the table's close
  (void)d->unlock(d->recno());
  if (ok) session::REJZMIA_ZAP(changes, 'D');
  // The report stays locked until its document is written.
  if (reports != nullptr && report != 0) cash::unlock_all(*reports, {report});
  areas.select_number(caller);
  return ok;
}

bool OK_DO_RAP() {
  dbf::WorkArea* d = cash::open_area(cash::kDocuments);
  if (d == nullptr || d->eof() || !is_cash_kind(xb::alltrim(text_of(*d, "RODZAJ")))) return true;
  const std::string key = cash::year_of(cash::date_of(*d, "DATA")) + text_of(*d, "IDENT");
  TableUse reports(kCashReports, "HP");
  if (!reports.ok()) return false;
  dbf::WorkArea& r = reports.area();
  if (!r.set_order(cash::kYearIdentOrder).is_ok() || !r.seek(xb::Value(key), false).is_ok()) return false;
  if (!r.found()) return true;
  return xb::alltrim(text_of(r, "UZ_KSIE")).empty() && xb::alltrim(text_of(r, "UZ_ZAMYK")).empty();
}

std::string UST_FILTR() {
  dbf::WorkArea* d = cash::open_area(cash::kDocuments);
  if (d == nullptr) return "M";
  const std::string ident = text_of(*d, "IDENT");
  const std::optional<cash::Desk> desk = cash::find_desk(ident.substr(0, std::min<size_t>(3, ident.size())), true);
  // the documents are left on the order of the reports, as their callers expect
  (void)d->set_order(cash::kDocReportOrder);
  if (!desk) return "M";
  xb::Value lp;
  // a missing ordinal reads as 0, the key of a document without one
  (void)d->get("RAPORTLP", lp);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%6.0f", lp.num_or(0));
  return std::string(desk->bank ? "B" : "K") + cash::year_of(cash::date_of(*d, "DATA")) + ident + buf;
}

bool KAS_STPOZ() {
  dbf::WorkArea* d = cash::open_area(cash::kDocuments);
  const int doc_order = d ? d->order_number() : 0;
  const std::string key = UST_FILTR();
  dbf::WorkAreas& areas = tables::work_areas();
  const int caller = areas.selected();
  bool ok = false;
  {
    session::TableScope postings(kCashPostings, "HP");
    if (postings.ok()) {
      postings.select();
      dbf::WorkArea& p = postings.area();
      ok = tables::LOCKFILE(true);
      if (ok && key != "M" && p.set_order(1).is_ok()) {
        while (p.seek(xb::Value(key), false).is_ok() && p.found()) {
          const session::PendingEntry entry = session::REJZMIA_NOTE({}, 'K');
          if (!tables::remove_current(p).is_ok() || !p.commit().is_ok()) break;
          session::REJZMIA_WRITE(entry);
        }
      }
      // the file lock goes whether every posting went or not; one left behind is released at the table's close
      if (ok) (void)p.unlock();
    }
  }
  // the caller's order put back; a failure keeps UST_FILTR's order, told by the table layer
  if (d != nullptr) (void)d->set_order(doc_order);
  areas.select_number(caller);
  return ok;
}

}  // namespace biz
