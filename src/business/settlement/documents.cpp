// Invoice-type settlement documents and interest notes: their insertion,
// the change of a note's value, and the display id and state of a document.
#include <algorithm>
#include <cstdio>

#include "business/currency/table_use.h"
#include "business/settlement/settlement.h"
#include "dbf/work_area.h"
#include "session/change_register.h"
#include "session/users.h"
#include "tables/areas.h"
#include "tables/table_open.h"
#include "tables/timed_locks.h"
#include "tables/ui_bridge.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/strfun.h"

namespace biz {
namespace {

constexpr int kDocs = 65;
constexpr int kCustomers = 33;
constexpr int kPayments = 66;
constexpr const char* kCashKinds = "KP.KW.PP.PO.IP.IW.PW.PM.SP.SO.VP.VO";

dbf::WorkArea* docs_area() {
  dbf::WorkArea* a = tables::work_areas().area(kDocs);
  return a != nullptr && a->in_use() ? a : nullptr;
}

bool put(dbf::WorkArea& a, const char* field, const xb::Value& v) { return a.put(field, v).is_ok(); }

xb::Value text_or_empty(const xb::Value& v) { return v.is_str() ? v : xb::Value(std::string()); }
xb::Value date_or_empty(const xb::Value& v) { return v.is_date() ? v : xb::Value(xb::Date()); }
xb::Value number_or_zero(const xb::Value& v) { return v.is_num() ? v : xb::Value(0.0); }

// The setting of the purchase module that keeps the customer as given; a
// run without it applies the payer rule.
bool keep_customer() {
  const xb::Value* v = xb::memvar::find("MOBNAKL");
  return v != nullptr && v->is_bool() && v->boolean();
}

// Whether customer `code` is in the customer table, opened for the look-up
// without being created: a missing table is told by the open routine.
bool customer_exists(const std::string& code) {
  TableUse customers(kCustomers, "HP");
  if (!customers.ok()) return false;
  dbf::WorkArea& a = customers.area();
  return a.set_order(1).is_ok() && a.seek(xb::Value(code), false).is_ok() && a.found();
}

bool is_invoice_kind(std::string_view kind) {
  const std::string list = "FU.FO.FA.DO.KF.KD.FW.FP.RF.RD.PF.PD" + GETDRDLIST();
  return kind.size() == 2 && list.find(kind) != std::string::npos;
}

// Commits and unlocks the new record; false when the commit failed.
bool finish(dbf::WorkArea& a) {
  const bool ok = a.commit().is_ok();
  // the lock goes whether the record was written or not; one left behind is released at the table's close
  (void)a.unlock(a.recno());
  return ok;
}

}  // namespace

bool DOFADD(const std::vector<xb::Value>& v) {
  auto at = [&](size_t i) { return i < v.size() ? v[i] : xb::Value(); };
  const std::string kind = at(4).is_str() ? at(4).str() : std::string();
  const double value = at(7).is_num() ? at(7).num() : 0.0;
  if (!is_invoice_kind(kind) || !DO_STRONA(kind, value)) return false;
  dbf::WorkArea* a = docs_area();
  if (a == nullptr || !DO_NEW(true)) return false;
  const std::string customer = at(2).is_str() ? at(2).str() : std::string();
  const std::string payer = at(3).is_str() ? at(3).str().substr(0, 15) : std::string();
  const bool swap = !keep_customer() && (kind == "FA" || kind == "KF" || kind == "FW") && !payer.empty() &&
                    customer_exists(payer);
  session::Snapshot snap;
  tables::work_areas().select_number(kDocs);
  // the change register records the change, it is not the change: its own failure is in its log
  (void)session::REJZMIA_START(snap, 'D');
  const std::string related = at(16).is_str() ? at(16).str() : no_id();
  bool ok = put(*a, "IDENT", text_or_empty(at(0))) && put(*a, "DOKUMENT", text_or_empty(at(1))) &&
            put(*a, "ORYGINAL", text_or_empty(at(10))) && put(*a, "ORYGDATA", date_or_empty(at(11))) &&
            put(*a, "KLIENT", xb::Value(swap ? payer : customer)) &&
            put(*a, "PLATNIK", xb::Value(swap ? customer : std::string())) && put(*a, "RODZAJ", xb::Value(kind)) &&
            put(*a, "DATA", date_or_empty(at(5))) && put(*a, "TERMIN", date_or_empty(at(6))) &&
            put(*a, "WARTOSC", xb::Value(value)) && put(*a, "WALUTA", text_or_empty(at(8))) &&
            put(*a, "KURS", number_or_zero(at(9))) && put(*a, "UZ_ZMIANA", xb::Value(session::USER_STR())) &&
            put(*a, "DAT_ZMIANA", xb::Value(xb::today())) && put(*a, "TRESC", text_or_empty(at(12))) &&
            put(*a, "RODZOP", text_or_empty(at(13))) && put(*a, "KONTO_P", text_or_empty(at(14))) &&
            put(*a, "KONTO_4", text_or_empty(at(15))) &&
            a->put_raw(a->field_pos("DOKIDZAL"), related).is_ok() &&
            put(*a, "NDOKIDZAL", xb::Value(KONWERTID(related))) && put(*a, "UMOWA", text_or_empty(at(17))) &&
            put(*a, "NRZAMOW", text_or_empty(at(18))) && put(*a, "R_ODS", xb::Value(at(19).is_str() ? at(19).str() : " ")) &&
            put(*a, "NIP", text_or_empty(at(20))) && put(*a, "VAT", number_or_zero(at(21))) &&
            put(*a, "VAT_MPP", number_or_zero(at(22)));
  if (!ok) {
    // clean-up after a failure already told: a blank record left is reused by the next append
    (void)tables::remove_current(*a);
    finish(*a);
    return false;
  }
  session::ChangeList changes;
  ok = a->commit().is_ok();
  // the change register records the change, it is not the change: its own failure is in its log
  (void)session::REJZMIA_END(snap, changes);
  // the lock goes whether the record was written or not; one left behind is released at the table's close
  (void)a->unlock(a->recno());
  if (ok) session::REJZMIA_ZAP(changes, 'D');
  return ok;
}

bool DONADD(const std::vector<xb::Value>& v) {
  auto at = [&](size_t i) { return i < v.size() ? v[i] : xb::Value(); };
  const std::string kind = at(2).is_str() ? at(2).str() : std::string();
  if (kind != "NW" && kind != "NO") return false;
  dbf::WorkArea* a = docs_area();
  if (a == nullptr || !DO_NEW(true)) return false;
  const bool ok = put(*a, "IDENT", text_or_empty(at(0))) && put(*a, "DOKUMENT", text_or_empty(at(1))) &&
                  put(*a, "ORYGINAL", text_or_empty(at(1))) && put(*a, "KLIENT", text_or_empty(at(3))) &&
                  put(*a, "RODZAJ", xb::Value(kind)) && put(*a, "DATA", date_or_empty(at(4))) &&
                  put(*a, "ORYGDATA", date_or_empty(at(12))) && put(*a, "TERMIN", date_or_empty(at(5))) &&
                  put(*a, "TRESC", text_or_empty(at(6))) && put(*a, "NAZWA", text_or_empty(at(7))) &&
                  put(*a, "WARTOSC", number_or_zero(at(8))) && put(*a, "WALUTA", text_or_empty(at(9))) &&
                  put(*a, "KURS", number_or_zero(at(10))) && put(*a, "UZ_ZMIANA", xb::Value(session::USER_STR())) &&
                  put(*a, "DAT_ZMIANA", xb::Value(xb::today()));
  // clean-up after a failure already told: a blank record left is reused by the next append
  if (!ok) (void)tables::remove_current(*a);
  return finish(*a) && ok;
}

std::string payment_note_id(const xb::Value& recno) {
  dbf::WorkArea* pay = tables::work_areas().area(kPayments);
  if (pay == nullptr || !pay->in_use()) return no_id();
  if (recno.is_num() && !pay->go_to(uint32_t(recno.num())).is_ok()) return no_id();
  const int pos = pay->field_pos("DOKIDNOTY");
  return pos < 0 ? no_id() : std::string(pay->field_raw(pos));
}

bool DONMODI(std::string_view note_id, double value) {
  dbf::WorkArea* a = docs_area();
  if (a == nullptr) return false;
  dbf::WorkAreas& areas = tables::work_areas();
  const int caller = areas.selected();
  areas.select_number(kDocs);
  const int order = a->order_number();
  const bool found = a->set_order(1).is_ok() && a->seek(xb::Value(std::string(note_id)), false).is_ok() &&
                     a->found() && tables::LOCKREC();
  // the caller's order put back; a failure keeps the look-up's order, told by the table layer
  (void)a->set_order(order);
  bool ok = false;
  if (!found) {
    tables::alert(xb::pl("Brak noty odsetkowej."));
  } else {
    xb::Value settled;
    if (a->get("ROZLICZONE", settled).is_ok() && settled.is_num() && settled.num() == 0) {
      ok = put(*a, "WARTOSC", xb::Value(value)) && put(*a, "DATA", xb::Value(xb::today()));
    } else {
      tables::alert(xb::pl("Dokument rozliczony, zmiana noty niemożliwa."));
    }
    ok = finish(*a) && ok;
  }
  areas.select_number(caller);
  return ok;
}

bool is_cash_kind(std::string_view kind) {
  return kind.size() == 2 && std::string_view(kCashKinds).find(kind) != std::string_view::npos;
}

double ALLOWKOBR(const xb::Value& id) {
  dbf::WorkArea* a = docs_area();
  if (a == nullptr) return 0;
  const uint32_t rec = a->recno();
  const int order = a->order_number();
  bool here = true;
  if (id.is_str()) here = a->set_order(1).is_ok() && a->seek(id, false).is_ok() && a->found();
  xb::Value kind, issued, closed;
  const bool open_cash = here && a->get("RODZAJ", kind).is_ok() && kind.is_str() && is_cash_kind(kind.str()) &&
                         a->get("UZ_EMISJA", issued).is_ok() && xb::alltrim(issued.str_or()).empty() &&
                         a->get("UZ_ZAMYK", closed).is_ok() && xb::alltrim(closed.str_or()).empty();
  if (id.is_str()) {
    // the caller's order put back; a failure keeps the look-up's order, told by the table layer
    (void)a->set_order(order);
    // the caller's record put back; a record that cannot be read again stays where the look-up left it
    if (rec != 0) (void)a->go_to(rec);
  }
  return open_cash ? 8 : 0;
}

std::string IDDOKUM(bool long_form) {
  dbf::WorkArea* a = docs_area();
  if (a == nullptr) return {};
  xb::Value kind, ident, lp, orig, doc;
  // a field missing from the table leaves its empty value, which the test below takes as not found
  (void)a->get("RODZAJ", kind);
  // a field missing from the table leaves its empty value, which the test below takes as not found
  (void)a->get("IDENT", ident);
  const std::string id = ident.str_or();
  if (is_cash_kind(kind.str_or())) {
    // a field missing from the table leaves its empty value, which the test below takes as not found
    (void)a->get("RAPORTLP", lp);
    // The picture has ten places for the six characters of IDENT: the
    // places past the text stay as TRANSFORM leaves them.
    std::string shown = xb::transform(ident, "@R !!!/!!!!!!!/");
    char n[32];
    std::snprintf(n, sizeof n, "%06.0f", lp.is_num() ? lp.num() : 0.0);
    shown += n;
    return xb::padr(shown, long_form ? 47 : 21);
  }
  // a field missing from the table leaves its empty value, which the test below takes as not found
  (void)a->get(long_form ? "ORYGINAL" : "DOKUMENT", long_form ? orig : doc);
  return id.substr(0, std::min<size_t>(6, id.size())) + " " + (long_form ? orig : doc).str_or();
}

int RKB_USER_LEVEL() { return session::user_level_in(3); }

}  // namespace biz
