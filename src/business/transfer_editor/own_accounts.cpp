/*
 * Settles whether the current user may use a cash desk or bank account, and builds the transfer
 * editor's two pick lists. ALLOWKAMOD and own_accounts both judge the desk table's current record
 * through record_allowed, which checks rights before the AKTYWNY flag, so a user without rights is
 * told about rights even for an inactive desk. Each routine holds its table through a TableUse for
 * its own scope. Both choosers give their rows to browse_rows and turn the 1-based row it returns
 * back into an element of the list they built.
 */
#include "business/transfer_editor/own_accounts.h"

#include "business/currency/table_use.h"
#include "session/users.h"
#include "tables/areas.h"
#include "ui/alert.h"
#include "ui/browse.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace biz::transfer {
namespace {

using xb::Value;

// Catalogue numbers of the desk table (KASY) and of the customers table.
constexpr int kDesks = 58;
constexpr int kCustomers = 33;

// An unreadable field and a non-text field both give an empty text, so callers cannot tell a
// missing field from a blank one.
std::string field_text(dbf::WorkArea& a, std::string_view name) {
  Value v;
  if (!a.get(name, v).is_ok() || !v.is_str()) return {};
  return v.str();
}

// False unless the field can be read and holds true.
bool field_true(dbf::WorkArea& a, std::string_view name) {
  Value v;
  return a.get(name, v).is_ok() && v.bool_or(false);
}

// The rights rule over the current record of the desk table.
bool record_allowed(dbf::WorkArea& a, std::string* message) {
  // Brought to UZYTK's 2-character right-aligned form: "7" becomes " 7".
  const std::string user = xb::padl(xb::alltrim(session::USER_STR()), 2);
  Value list;
  // a table without the field lists nobody, as an empty list does
  const bool has_list = a.get("UZYTK", list).is_ok();
  // Level 0 in module 3 and the user " 0" pass without being listed; every other user must appear
  // in UZYTK.
  if (session::user_level_in(3) != 0 && user != " 0" && !(has_list && user_listed(list, user))) {
    if (message) *message = xb::pl("Brak uprawnień do kasy");
    return false;
  }
  if (!field_true(a, "AKTYWNY")) {
    if (message) *message = xb::pl("Nieaktywna kasa lub rachunek bankowy");
    return false;
  }
  return true;
}

// Positions the desk table on `code`: its current record when it carries the
// code, else the bank account, else the cash desk.
bool find_entry(dbf::WorkArea& a, bool was_open, const std::string& code) {
  // The current record counts only when the table was open before this call and that record is
  // live and its KASA equals the padded code.
  if (was_open && a.recno() != 0 && !a.eof() && field_text(a, "KASA") == code) return true;
  if (!a.set_order(1).is_ok()) return false;
  // Bank entry first: code "12", padded to "12 ", is sought as "B12 " and then as "K12 "; a failed
  // seek counts as not found.
  for (const char* kind : {"B", "K"})
    if (a.seek(Value(kind + code), false).is_ok() && a.found()) return true;
  return false;
}

Value browse_column(const char* head, int element, int width) {
  return Value::array({Value(xb::pl(head)), Value(std::to_string(element)), Value(""), Value(false), Value(false),
                       Value(long(width))});
}

// The row chosen in an array browse of `rows` (0 on Esc).
long browse_rows(const Value& columns, const std::string& title, Value rows) {
  // An empty list returns 0 without calling the browse, so nothing is shown.
  if (rows.items().empty()) return 0;
  Value start = Value::array({Value(), Value(""), Value(1L), Value(1L)});
  const Value t = Value::array({Value(title), Value(""), Value("")});
  const long n = ui::ZEVAABROWSE(ui::BrowseRect{-1, -1, -1, -1}, columns, start, t, rows);
  // Any result outside 1..rows is treated as Esc, so callers index their list with n - 1.
  return n >= 1 && size_t(n) <= rows.items().size() ? n : 0;
}

}  // namespace

bool user_listed(const Value& list, std::string_view user) {
  // A non-text list, or a user that is blank or not exactly 2 characters long, never matches.
  if (!list.is_str() || user.size() != 2 || xb::alltrim(user).empty()) return false;
  const std::string& s = list.str();
  // Pairs are read from offset 0 in steps of 2, and an odd last character is ignored: " 1 71"
  // lists " 1" and " 7".
  for (size_t i = 0; i + 2 <= s.size(); i += 2)
    if (std::string_view(s).substr(i, 2) == user) return true;
  return false;
}

bool ALLOWKAMOD(std::string_view code, std::string* message) {
  const std::string desk = xb::padr(xb::alltrim(code), 3);
  const std::string missing = xb::pl("Brak kasy w kartotece");
  if (xb::alltrim(code).empty()) {
    if (message) *message = missing;
    return false;
  }
  // This must be read before TableUse opens the table, because find_entry trusts the current
  // record only when the table was already open.
  const dbf::WorkArea* before = tables::work_areas().area(kDesks);
  const bool was_open = before != nullptr && before->in_use();
  TableUse desks(kDesks, "HPE");
  if (!desks.ok()) {
    if (message) *message = missing;
    return false;
  }
  dbf::WorkArea& a = desks.area();
  if (!find_entry(a, was_open, desk)) {
    if (message) *message = missing;
    return false;
  }
  return record_allowed(a, message);
}

std::vector<OwnAccount> own_accounts() {
  std::vector<OwnAccount> out;
  TableUse desks(kDesks, "HPE");
  if (!desks.ok()) return out;
  dbf::WorkArea& a = desks.area();
  if (!a.set_order(1).is_ok()) return out;
  // a step that fails sets eof, which ends the walk
  for (dbf::Status s = a.go_top(); s.is_ok() && !a.eof(); s = a.skip(1)) {
    // Cash desks (CZYBANK false) and entries the user may not use are left out, and no refusal
    // text is kept.
    if (!field_true(a, "CZYBANK") || !record_allowed(a, nullptr)) continue;
    out.push_back({field_text(a, "KASA"), std::string(xb::rtrim(field_text(a, "NAZWA"))), field_text(a, "WALUTA"),
                   std::string(xb::alltrim(field_text(a, "NRRACHB")))});
  }
  return out;
}

std::optional<OwnAccount> choose_own_account() {
  const std::vector<OwnAccount> list = own_accounts();
  Value rows = Value::array();
  for (const OwnAccount& o : list)
    rows.items().push_back(Value::array({Value(xb::padr(o.bank_name, 30)), Value(" " + o.currency),
                                         Value(" " + o.account)}));
  const Value columns = Value::array({browse_column("Nazwa banku", 1, 30), browse_column(" Wal", 2, 4),
                                      browse_column(" Nr rachunku bankowego", 3, 33)});
  const long n = browse_rows(columns, xb::pl("Wybierz rachunek bankowy: "), rows);
  if (n == 0) return std::nullopt;
  return list[size_t(n) - 1];
}

std::optional<Customer> choose_customer() {
  std::vector<Customer> list;
  {
    TableUse customers(kCustomers, "HPE");
    if (!customers.ok()) return std::nullopt;
    dbf::WorkArea& a = customers.area();
    if (!a.set_order(1).is_ok()) return std::nullopt;
    // a step that fails sets eof, which ends the walk
    for (dbf::Status s = a.go_top(); s.is_ok() && !a.eof(); s = a.skip(1)) {
      std::string name;
      // Non-blank parts are joined with one blank: "ABC", "", "Sp" gives "ABC Sp".
      for (const char* f : {"NAZWA1", "NAZWA2", "NAZWA3"}) {
        const std::string part(xb::alltrim(field_text(a, f)));
        if (!part.empty()) name += (name.empty() ? "" : " ") + part;
      }
      list.push_back({std::string(xb::rtrim(field_text(a, "KLIENT"))), name,
                      std::string(xb::alltrim(field_text(a, "KONTO")))});
    }
  }
  Value rows = Value::array();
  for (const Customer& c : list)
    rows.items().push_back(Value::array({Value(xb::padr(c.symbol, 15)), Value(" " + xb::padr(c.name, 30)),
                                         Value("  " + c.account_text)}));
  const Value columns = Value::array({browse_column("Symbol", 1, 15), browse_column(" Nazwa", 2, 31),
                                      browse_column("  Konto", 3, 28)});
  const long n = browse_rows(columns, xb::pl("Wykaz kontrahentów"), rows);
  if (n == 0) return std::nullopt;
  return list[size_t(n) - 1];
}

}  // namespace biz::transfer
