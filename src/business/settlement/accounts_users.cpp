// The login identifiers of user numbers and the customers' bank accounts.
#include <utility>
#include <vector>

#include "business/currency/table_use.h"
#include "business/settlement/settlement.h"
#include "dbf/work_area.h"
#include "session/table_scope.h"
#include "session/users.h"
#include "tables/areas.h"
#include "tables/table_open.h"
#include "tables/ui_bridge.h"
#include "ui/alert.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace biz {
namespace {

constexpr int kAccounts = 259;

struct UserList {
  bool read = false;
  size_t ident_width = 0;
  std::vector<std::pair<std::string, std::string>> users;  // number, identifier
};

UserList& user_list() {
  static UserList l;
  return l;
}

// Reads every user (number, identifier); false when the table cannot open.
bool read_users() {
  session::AreaKeeper keep;
  session::TableScope scope(session::kUserTable, "H", true);
  if (!scope.ok()) return false;
  dbf::WorkArea& a = scope.area();
  UserList& l = user_list();
  l.users.clear();
  const int pos = a.field_pos("IDENT");
  l.ident_width = pos < 0 ? 0 : a.field(pos)->len();
  // Every user, active or not: the table's own order.
  const int order = a.order_number();
  // the caller's order put back; a failure keeps the look-up's order, told by the table layer
  (void)a.set_order(0);
  for (dbf::Status s = a.go_top(); s.is_ok() && !a.eof(); s = a.skip(1)) {
    xb::Value number, ident;
    // a field missing from the table leaves its empty value, which the test below takes as not found
    (void)a.get("NR_UZYTK", number);
    // a field missing from the table leaves its empty value, which the test below takes as not found
    (void)a.get("IDENT", ident);
    l.users.emplace_back(number.str_or(), ident.str_or());
  }
  // the caller's order put back; a failure keeps the look-up's order, told by the table layer
  (void)a.set_order(order);
  l.read = true;
  return true;
}

const std::string* find_user(const std::string& number) {
  for (const auto& [n, id] : user_list().users)
    if (n == number) return &id;
  return nullptr;
}

}  // namespace

std::string USERID(const xb::Value& number) {
  const std::string given = number.is_num() ? std::to_string(long(number.num())) : number.str_or();
  const std::string key = xb::padl(xb::alltrim(given), 2);
  UserList& l = user_list();
  if (!l.read && !read_users()) return {};
  const std::string* id = find_user(key);
  if (id == nullptr && !xb::alltrim(key).empty()) {
    if (!read_users()) return {};
    id = find_user(key);
  }
  return id != nullptr ? *id : std::string(l.ident_width, '?');
}

void forget_users() { user_list() = UserList{}; }

std::optional<std::vector<std::string>> GETNRRACH(std::string_view customer) {
  std::vector<std::string> out;
  {
    TableUse accounts(kAccounts, "AE");
    if (!accounts.ok()) {
      tables::alert(xb::pl("Błąd otwarcia słownika rachunków kontrahentów."));
      return std::nullopt;
    }
    dbf::WorkArea& a = accounts.area();
    const std::string key = xb::padr(customer, 15);
    if (a.set_order(2).is_ok() && a.seek(xb::Value(key), false).is_ok()) {
      // a step that fails sets eof, which ends the walk
      for (; !a.eof(); (void)a.skip(1)) {
        xb::Value k, account;
        if (!a.get("KLIENT", k).is_ok() || k.str_or() != key) break;
        // a field missing from the table leaves its empty value, which the test below takes as not found
        (void)a.get("RACHUNEK", account);
        out.push_back(account.str_or());
      }
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::string DISPNRRACH(std::string_view customer) {
  std::optional<std::vector<std::string>> accounts = GETNRRACH(customer);
  if (!accounts) {
    tables::alert(xb::pl("Brak rachunków dla ") + std::string(customer));
    return {};
  }
  const int chosen = ui::alert_choice("Rachunki " + std::string(customer), *accounts);
  if (chosen < 1 || size_t(chosen) > accounts->size()) return {};
  return std::string(xb::alltrim((*accounts)[size_t(chosen) - 1]));
}

}  // namespace biz
