// Settlement documents (DOKOBROT, catalogue 65): their 5-character ids
// allocated through the id table IDOBROT (64), the debit/credit side rules
// of document kinds with the user-defined kinds of DEROD (245), and the two
// seek routines the whole library uses.
//
// An id is binary: five bytes 0-127, each a base-128 digit, most
// significant first; five NUL bytes mean "no id".  Ids travel as
// std::string and are compared byte for byte.
//
// Run-long state: the three user-kind lists (empty until INITDRDLIST).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace biz {

inline constexpr size_t kIdLength = 5;
// Five NUL bytes: no id.
std::string no_id();
// The first id: four NULs and the byte 1.
std::string first_id();

// NEXTDOKID's arithmetic: the id after `id` (shorter ids are taken as
// NUL-padded on the left).  Bytes 32, 34 and 39 are skipped; after 0x7F the
// byte becomes 0 and carries; an id that comes out all NUL is stepped again.
std::string next_id(std::string_view id);
// KONWERTID: the id as a number (sum of byte × 128^distance from the right).
double KONWERTID(std::string_view id);

// Side rules.  Empty optional: NIL (a kind in neither list).
std::optional<bool> DO_STRONA(std::string_view kind, double value);
std::optional<bool> DO_RSTRONA(std::string_view kind);
std::optional<bool> DO_AKTSTRONA(std::string_view kind, bool bank);
int DZ_SIGN(std::string_view kind1, double value1, std::string_view kind2, double value2);
// "N" when one kind is a cash kind and the other an invoice kind or an
// interest note, else "K".
std::string UST_RODZ(std::string_view kind1, std::string_view kind2);

// The user-defined kinds, each followed by a full stop.
void INITDRDLIST(std::string_view folder);
void EMPTYDRDLIST();
const std::string& GETDRDLIST();    // all user kinds
const std::string& GETDRDWNLIST();  // kinds whose side is not "W"
const std::string& GETDRDMALIST();  // kinds whose side is "W"

// Seeks in the selected area on order `order`, then puts the order back.
// False without seeking when the order or key is of another type.
bool HARDSEEK(const xb::Value& order, const xb::Value& key, bool last = false);
// Soft seek: true when the position is not the end of the table.
bool SOFTSEEK(const xb::Value& order, const xb::Value& key, bool last = false);

// NEXTDOKID on a value: the next id, or NIL with "Nie udało się wygenerować
// identyfikatora." when the id table is not open.
xb::Value NEXTDOKID(const xb::Value& id);

// DO_NEW: allocates an id under the record-lock protocol of the id table
// and appends a document record carrying it (committed unless
// `no_commit`).  The new document record stays current and locked.
bool DO_NEW(bool no_commit = false);

// Frees an id (blanked, deleted, committed); false when not found.
bool DELIDOBR(std::string_view id);
// Appends a document record with `id` under the document table's file lock.
bool ADDIDOBR(std::string_view id);

// ISARC: whether this is an archive installation ("\QZ\INSTAL\ARCDEF.DBF").
bool ISARC();
// REBUILDID: the id table made anew from the documents' ids (see
// rebuild.cpp): 1 on an archive installation (nothing done), 2 when `check`
// is set and the check then fails, 3 when the tables could not be opened
// or the rewrite failed (the id table left as it was), else 0.
int REBUILDID(bool check);
// OBSPRCHECKID: on an ordinary installation whether the id table holds
// exactly the documents' ids; on an archive one whether every document's id
// is in the id table.
bool OBSPRCHECKID();

// DOFADD: an invoice-type settlement document from the 23 arguments
// (ident, number, customer, payer, kind, date, due date, value, currency,
// rate, source number, source date, text, operation kind, account, second
// account, related id, contract, order number, interest flag, NIP, VAT,
// split-payment VAT), recorded in the change register; false for a kind
// that is no invoice kind with a side, or when the record is not written.
bool DOFADD(const std::vector<xb::Value>& args);
// DONADD: an interest note (kinds NW and NO) from its 13 arguments.
bool DONADD(const std::vector<xb::Value>& args);
// DONMODI: the value of the note `note_id` (found on order 1 and locked)
// becomes `value` and its date today, while nothing of it is settled;
// committed and unlocked.  Tells "Brak noty odsetkowej." or "Dokument
// rozliczony, zmiana noty niemożliwa." otherwise.
bool DONMODI(std::string_view note_id, double value);
// The note id of a payment row: DOKIDNOTY of record `recno` (the current
// one when not a number) of the payment table DOKZAPLA when it is open;
// "no id" otherwise.
std::string payment_note_id(const xb::Value& recno);
// ALLOWKOBR: 8 (bit 3) when the current document, or the one of id `id`,
// is a cash document neither issued nor closed; else 0.
double ALLOWKOBR(const xb::Value& id);
// Whether `kind` is one of the cash and bank kinds (KP, KW, PP ...).
bool is_cash_kind(std::string_view kind);
// IDDOKUM: the display id of the current document.
std::string IDDOKUM(bool long_form);
// RKB_USER_LEVEL: the current user's level in module 3.
int RKB_USER_LEVEL();

// USERID: the login identifier of user `number` (trimmed, right-aligned in
// 2); the user list is read at first use and again when a non-empty number
// is not in it; "?" repeated to the identifier's width when unknown; empty
// when the user table cannot be opened.
std::string USERID(const xb::Value& number);
// Forgets the user list (tests: a new run).
void forget_users();
// GETNRRACH: the customer's bank accounts from IMPKL (259, order 2), empty
// optional (NIL) when there are none; a table that cannot be opened shows
// "Błąd otwarcia słownika rachunków kontrahentów.".
std::optional<std::vector<std::string>> GETNRRACH(std::string_view customer);
// DISPNRRACH: the account the user picks from "Rachunki <customer>",
// trimmed; without accounts "Brak rachunków dla <customer>" and "".
std::string DISPNRRACH(std::string_view customer);

void register_settlement();

}  // namespace biz
