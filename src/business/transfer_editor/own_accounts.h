// The user's right to a cash desk or bank account (ALLOWKAMOD) and the pick
// lists of the transfer editor: the company's own bank accounts the user may
// use, and the customers with their bank account text.
//
// The users allowed an entry of the desk table (KASY, catalogue 58) are
// listed in its field UZYTK: a text of user numbers of 2 characters each,
// written as the user table writes them (right-aligned: " 1 712" lists the
// users " 1", " 7" and "12").  The numbers are read in pairs from the first
// character; a blank pair lists nobody.  An entry without the field, or
// with an empty one, lists nobody: it is then open only to the users of
// rights level 0 in module 3 and to the built-in administrator " 0".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace biz::transfer {

// Whether the 2-character user number `user` is among those of `list`.
bool user_listed(const xb::Value& list, std::string_view user);

// ALLOWKAMOD: whether the current user may work with the desk or bank
// account `code`: the desk table's current record when it carries that
// code, else the bank account, else the cash desk of that code.  The
// reason of a refusal goes to `message`: "Brak kasy w kartotece",
// "Brak uprawnień do kasy", "Nieaktywna kasa lub rachunek bankowy".
bool ALLOWKAMOD(std::string_view code, std::string* message);

struct OwnAccount {
  std::string code, bank_name, currency, account;
};
// The bank accounts of the desk table the current user may use, in the
// table's order (a cash desk has no account to pay from and is not listed).
std::vector<OwnAccount> own_accounts();
// "Wybierz rachunek bankowy: " over own_accounts(); empty on Esc or when
// the list is empty (nothing is shown then).
std::optional<OwnAccount> choose_own_account();

struct Customer {
  std::string symbol, name, account_text;  // name: NAZWA1-3 joined by blanks; KONTO
};
// "Wykaz kontrahentów" over the customers table (catalogue 33); empty on
// Esc or when the table cannot be opened.
std::optional<Customer> choose_customer();

}  // namespace biz::transfer
