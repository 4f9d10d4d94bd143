// Payments: a payment row of DOKZAPLA links two documents and adds to their
// settled amounts (ROZLICZONE).  Both documents and the row are locked
// from the check to the commit, and the check is made again under those
// locks, so two stations paying the same document at once never settle it
// beyond its value: the second one sees the first one's payment.
#include <algorithm>

#include "business/cash/cash.h"
#include "business/cash/cash_common.h"
#include "business/currency/currency.h"
#include "business/settlement/settlement.h"
#include "session/table_scope.h"
#include "session/users.h"
#include "tables/areas.h"
#include "tables/timed_locks.h"
#include "tables/ui_bridge.h"
#include "tables/vars.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/strfun.h"

namespace biz {
namespace {

using cash::amount_of;
using cash::text_of;
using xb::Amount;

// The three records of a payment and the locks this station took on them.
struct Payment {
  dbf::WorkArea* docs = nullptr;
  dbf::WorkArea* rows = nullptr;
  uint32_t rec1 = 0, rec2 = 0, row = 0;
  std::vector<uint32_t> docs_taken, rows_taken;

  void release() {
    if (docs) cash::unlock_all(*docs, docs_taken);
    if (rows) cash::unlock_all(*rows, rows_taken);
    docs_taken.clear();
    rows_taken.clear();
  }
};

bool lock_one(dbf::WorkArea& a, uint32_t rec, std::vector<uint32_t>* taken) {
  if (rec == 0 || a.record_locked(rec)) return true;
  const bool ok = cash::lock_timed(a, rec);
  if (ok) taken->push_back(rec);
  return ok;
}

// Locks the two documents and the current payment row (those not locked
// yet); the documents' records are read again under the locks.
bool lock_payment(Payment& p, uint32_t rec1, uint32_t rec2) {
  p.docs = cash::open_area(cash::kDocuments);
  p.rows = cash::open_area(kPaymentRows);
  if (p.docs == nullptr || p.rows == nullptr) return false;
  p.rec1 = rec1;
  p.rec2 = rec2;
  p.row = p.rows->eof() ? 0 : p.rows->recno();
  if (p.row == 0 || !lock_one(*p.docs, rec1, &p.docs_taken) || !lock_one(*p.docs, rec2, &p.docs_taken) ||
      !lock_one(*p.rows, p.row, &p.rows_taken) || !p.rows->go_to(p.row).is_ok()) {
    p.release();
    return false;
  }
  return true;
}

Amount settled_after(dbf::WorkArea& docs, uint32_t rec, const Amount& add, Amount* value) {
  if (rec == 0 || !docs.go_to(rec).is_ok()) {
    *value = Amount::from_units(0, 2);
    return add;
  }
  *value = amount_of(docs, "WARTOSC");
  return amount_of(docs, "ROZLICZONE") + add;
}


// The check of OK_ZAPL on the records as they stand.
bool accepted(Payment& p, const Amount& a1, const Amount& a2) {
  const Amount zero = Amount::from_units(0, 2);
  if (session::USER_LEVEL() == 0 && xb::alltrim(session::USER_IDENT()) == "ADMIN" &&
      (amount_of(*p.rows, "WARTOSC") + a1 == zero || amount_of(*p.rows, "WARTOSCDO") + a2 == zero))
    return true;
  Amount value1, value2;
  const Amount after1 = settled_after(*p.docs, p.rec1, a1, &value1);
  const Amount after2 = settled_after(*p.docs, p.rec2, a2, &value2);
  return (p.rec1 == 0 || cash::absolute(after1) <= cash::absolute(value1)) &&
         (p.rec2 == 0 || cash::absolute(after2) <= cash::absolute(value2));
}

void tell_refusal() {
  tables::alert(xb::pl("Zapłata przekracza wartość dokumentu.;Prawdopodobnie dokument został już rozliczony."));
}

// The text change of a cash document 1 (DZ_ZAPL step 3).
void change_text(dbf::WorkArea& d, const std::string& text, int mode) {
  const bool clear = xb::pl_upper(xb::alltrim(text)) == "ZA";
  const std::string wanted = clear ? std::string() : text;
  const std::string now(xb::alltrim(text_of(d, "TRESC")));
  bool set = false;
  if (mode == 2) {
    set = true;
  } else if (mode == 3) {
    const std::string question =
        clear ? xb::pl("Wyczyścić pole treść") : xb::pl("Zmienić pole treść na:;") + text;
    set = xb::alltrim(wanted) != now && tables::alert(question, {"Tak", "Nie"}) == 1;
  } else {
    set = now.empty();
  }
  // a text that cannot be written leaves the old one; the payment stands
  if (set) (void)d.put("TRESC", xb::Value(wanted));
}

// Writes the payment on the three locked records.
bool book(Payment& p, const PaymentBooking& b, std::string* message) {
  const Amount a1 = cash::to_amount(b.amount1), a2 = cash::to_amount(b.amount2);
  dbf::WorkArea& rows = *p.rows;
  dbf::WorkArea& docs = *p.docs;
  Amount value;
  const Amount after1 = settled_after(docs, p.rec1, a1, &value);
  const Amount after2 = settled_after(docs, p.rec2, a2, &value);
  // Every sum is checked before the first is written.
  if (!rows.go_to(p.row).is_ok() || !cash::fits(rows, "WARTOSC", amount_of(rows, "WARTOSC") + a1, message) ||
      !cash::fits(rows, "WARTOSCDO", amount_of(rows, "WARTOSCDO") + a2, message) ||
      !cash::fits(rows, "ROZNICAKUR", amount_of(rows, "ROZNICAKUR") + cash::to_amount(b.rate_difference), message) ||
      !cash::fits(docs, "ROZLICZONE", after1, message) || !cash::fits(docs, "ROZLICZONE", after2, message))
    return false;
  bool ok = rows.go_to(p.row).is_ok() &&
            cash::store_amount(rows, "WARTOSC", amount_of(rows, "WARTOSC") + a1, message) &&
            cash::store_amount(rows, "WARTOSCDO", amount_of(rows, "WARTOSCDO") + a2, message) &&
            cash::store_amount(rows, "ROZNICAKUR",
                               amount_of(rows, "ROZNICAKUR") + cash::to_amount(b.rate_difference), message) &&
            rows.put("UZ_ZMIANA", xb::Value(session::USER_STR())).is_ok() &&
            rows.put("DAT_ZMIANA", xb::Value(xb::today())).is_ok() && rows.commit().is_ok();
  if (ok && p.rec1 != 0) {
    ok = docs.go_to(p.rec1).is_ok() && cash::store_amount(docs, "ROZLICZONE", after1, message);
    xb::Value text = b.text;
    if (ok && after1.is_zero()) {
      text = xb::Value("ZA");
      ok = docs.put("D_CARGO", xb::Value("")).is_ok();
    } else if (ok && b.cargo.is_str()) {
      ok = docs.put("D_CARGO", b.cargo).is_ok();
    }
    if (ok && text.is_str() && is_cash_kind(xb::alltrim(text_of(docs, "RODZAJ"))))
      change_text(docs, text.str(), b.text_mode);
    if (ok && b.accounts) {
      const char* fields[] = {"RODZOP", "KONTO_P", "KONTO_4"};
      for (size_t i = 0; ok && i < 3 && i < b.accounts->size(); ++i)
        if ((*b.accounts)[i].is_str()) ok = docs.put(fields[i], (*b.accounts)[i]).is_ok();
    }
    ok = ok && docs.commit().is_ok();
  }
  if (ok && p.rec2 != 0) ok = docs.go_to(p.rec2).is_ok() && cash::store_amount(docs, "ROZLICZONE", after2, message) &&
                              docs.commit().is_ok();
  return ok;
}

}  // namespace

bool OK_ZAPL(uint32_t rec1, uint32_t rec2, double amount1, double amount2) {
  Payment p;
  if (!lock_payment(p, rec1, rec2)) return false;
  const uint32_t doc_rec = p.docs->recno();
  const bool ok = accepted(p, cash::to_amount(amount1), cash::to_amount(amount2));
  // the document the caller had is current again; one that cannot be read stays where the check left it
  if (doc_rec != 0) (void)p.docs->go_to(doc_rec);
  if (!ok) {
    p.release();
    tell_refusal();
  }
  return ok;
}

bool DZ_ZAPL(const PaymentBooking& b) {
  Payment p;
  if (!lock_payment(p, b.rec1, b.rec2)) return false;
  // Whoever took the locks, they are all released when the payment is written.
  for (uint32_t r : {b.rec1, b.rec2})
    if (r != 0 && std::find(p.docs_taken.begin(), p.docs_taken.end(), r) == p.docs_taken.end())
      p.docs_taken.push_back(r);
  if (std::find(p.rows_taken.begin(), p.rows_taken.end(), p.row) == p.rows_taken.end()) p.rows_taken.push_back(p.row);
  const uint32_t doc_rec = p.docs->recno();
  bool ok = accepted(p, cash::to_amount(b.amount1), cash::to_amount(b.amount2));
  std::string message;
  if (!ok) {
    tell_refusal();
  } else if (!(ok = book(p, b, &message))) {
    tables::alert(message.empty() ? xb::pl("Błąd zapisu zapłaty.") : message);
  }
  p.release();
  // the document the caller had is current again; one that cannot be read stays where the booking left it
  if (doc_rec != 0) (void)p.docs->go_to(doc_rec);
  // the payment row stays current for the caller; a failed read is told by the table layer
  (void)p.rows->go_to(p.row);
  return ok;
}

bool UPGR440() {
  session::TableScope rows(kPaymentRows, "XP");
  if (!rows.ok()) return false;
  dbf::WorkArea& a = rows.area();
  tables::status_line(xb::pl("przelicza"));
  session::walk(a, 0, [&] {
    if (amount_of(a, "ROZNICAKUR").is_zero()) {
      const xb::Value value(session::field_num(a, "WARTOSC"));
      // the converted amount is worked out and not stored: what the upgrade should store is not settled
      (void)convert_exact(value, xb::Value(session::field_num(a, "KURSOD")),
                          xb::Value(session::field_num(a, "KURSDO")), xb::Value(1.0), xb::Value(1.0));
    }
    return true;
  });
  tables::clear_status_line();
  return true;
}

}  // namespace biz
