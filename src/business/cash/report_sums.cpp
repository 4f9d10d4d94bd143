// What the current report holds: the dates and turnovers of its documents
// (order 4 of the documents, year + IDENT + ordinal, cash kinds only), the
// desk's currency and the payout rate.
#include "business/cash/cash.h"
#include "business/cash/cash_common.h"
#include "business/currency/currency.h"
#include "business/currency/table_use.h"
#include "business/settlement/settlement.h"
#include "tables/areas.h"
#include "xbase/dates.h"
#include "xbase/strfun.h"

namespace biz {
namespace {

using cash::amount_of;
using cash::text_of;

// Calls `visit` on every document of the current report (the document
// table current on each), its order and record put back.
template <class Visit>
void documents_of_report(Visit visit) {
  dbf::WorkArea* r = cash::open_area(kCashReports);
  if (r == nullptr || r->eof() || r->recno() == 0) return;
  const std::string key = cash::year_of(cash::date_of(*r, "ODDATY")) + text_of(*r, "IDENT");
  TableUse docs(cash::kDocuments, "HP");
  if (!docs.ok()) return;
  dbf::WorkArea& d = docs.area();
  if (!d.set_order(cash::kDocReportOrder).is_ok() || !d.seek(xb::Value(key), true).is_ok()) return;
  for (; !d.eof(); ) {
    const std::string k = cash::year_of(cash::date_of(d, "DATA")) + text_of(d, "IDENT");
    if (k != key) return;
    visit(d);
    if (!d.skip(1).is_ok()) return;
  }
}


}  // namespace

std::pair<xb::Date, xb::Date> MAXMINDOKDATE(uint32_t* latest_rec) {
  xb::Date earliest, latest;
  if (dbf::WorkArea* r = cash::open_area(kCashReports); r != nullptr && !r->eof())
    earliest = cash::date_of(*r, "ODDATY");
  uint32_t rec = 0;
  documents_of_report([&](dbf::WorkArea& d) {
    const xb::Date when = cash::date_of(d, "DATA");
    if (earliest.empty() || when < earliest) earliest = when;
    if (rec == 0 || latest < when) {
      latest = when;
      rec = d.recno();
    }
  });
  if (latest_rec) *latest_rec = rec;
  return {earliest, latest};
}

Turnovers LICZOBROTY(bool recount, xb::Date* last) {
  Turnovers t{xb::Amount::from_units(0, 2), xb::Amount::from_units(0, 2), xb::Amount::from_units(0, 2),
              xb::Amount::from_units(0, 2)};
  dbf::WorkArea* r = cash::open_area(kCashReports);
  if (r == nullptr || r->eof()) return t;
  if (!recount) {
    t = {amount_of(*r, "WINIEN"), amount_of(*r, "MA"), amount_of(*r, "WINIENS"), amount_of(*r, "MAS")};
  }
  xb::Date latest;
  documents_of_report([&](dbf::WorkArea& d) {
    const xb::Date when = cash::date_of(d, "DATA");
    if (latest < when) latest = when;
    if (!recount) return;
    const xb::Amount value = amount_of(d, "WARTOSC");
    const std::optional<bool> side = DO_STRONA(xb::alltrim(text_of(d, "RODZAJ")), value.to_double());
    if (!side) return;
    xb::Value rate;
    // a rate that cannot be read converts at 0, as a blank one does
    (void)d.get("KURS", rate);
    const std::optional<xb::Amount> sys =
        convert_exact(xb::Value(value.to_double()), rate, xb::Value(1.0), xb::Value(1.0), xb::Value(1.0));
    const xb::Amount in_sys = sys ? cash::absolute(*sys) : xb::Amount::from_units(0, 2);
    (*side ? t.debit : t.credit) += cash::absolute(value);
    (*side ? t.debit_sys : t.credit_sys) += in_sys;
  });
  if (last) *last = latest;
  return t;
}

Turnovers OBROTY(bool recount, xb::Date* last) {
  dbf::WorkArea* r = cash::open_area(kCashReports);
  const uint32_t rec = r ? r->recno() : 0;
  const int order = r ? r->order_number() : 0;
  const Turnovers t = LICZOBROTY(recount, last);
  if (r != nullptr) {
    // the report's order put back; a failure is told by the table layer
    (void)r->set_order(order);
    // a record that cannot be read again stays where it was
    if (rec != 0) (void)r->go_to(rec);
  }
  return t;
}

bool WALUTAKASY(const std::string& desk, xb::Date date, std::string* currency, double* rate) {
  const std::optional<cash::Desk> d = cash::find_desk(desk, false);
  if (!d) return false;
  if (currency) *currency = d->currency;
  const double r = cash::currency_rate(d->currency, date);
  if (rate) *rate = r;
  return r > 0;
}

double SETRKKURS() {
  // While a table is being upgraded its new file is selected and fills
  // its new fields: the selected area when it holds a report.
  dbf::WorkArea& sel = tables::work_areas().selected_area();
  dbf::WorkArea* r = sel.in_use() && sel.field_pos("BILANSS") >= 0 && sel.field_pos("IDENT") >= 0
                         ? &sel
                         : cash::open_area(kCashReports);
  return r == nullptr || r->eof() ? 0 : cash::payout_rate(*r);
}

bool SETKURSWYPL() {
  dbf::WorkArea* r = cash::open_area(kCashReports);
  return r != nullptr && !r->eof() && cash::store_payout_rate(*r, nullptr);
}

}  // namespace biz
