// Currencies and exchange rates: the rate of a currency on a date from the
// rate table, a missing rate asked on the spot and stored, amounts converted
// between currencies, the currency printouts show amounts in, and the
// currency list of the pick lists.
//
// Tables (catalogue, folder class "05_WAL"): the currency table WALUTY
// (catalogue 15, alias WKD, order 1 on WALUTA) and the rate table KURSY
// (catalogue 16, alias WKR, work area 16; order 1 KURS_KOD on the code and
// the date descending, so a soft seek of code + descending date lands on
// the newest rate dated on or before the date).  A routine that opens one
// of them closes it again; one found open is left open, its selection, record
// and order put back.
//
// Rates: the rate of one unit of the currency in new zloty.  "" and "ZLN"
// have the rate 1, "ZLS" (the zloty before the 1995 redenomination) 0.0001,
// without any table.  A rate stored for a unit of 10, 100 ... is divided by
// the unit and rounded to 8 decimals.
//
// Amounts: a conversion is done in exact fixed point (the amount and the
// rates as exact decimals, one rounding half away from zero at the end); a
// result that does not fit a document amount (17 digits, 2 decimals) is an
// error, never a cut number.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/amount.h"
#include "xbase/value.h"

namespace biz {

inline constexpr int kCurrencyTable = 15;  // WALUTY, alias WKD
inline constexpr int kRateTable = 16;      // KURSY, alias WKR, work area 16

// The rate kind of the look-ups: a number (or anything not logical) is the
// average rate, true the selling rate, false the buying rate.
enum class RateKind { Average, Selling, Buying };
RateKind rate_kind(const xb::Value& v);

// ---- look-ups ----
// KURSPOBIERZ: the rate of one unit on `date` (empty: today); a missing rate
// is asked for (the missing-rate dialog) and the look-up repeated once after
// a stored answer.  True when found; `rate` is then the rate, else 1.
bool KURSPOBIERZ(double* rate, std::string_view code, xb::Date date, RateKind kind);
// FRMKURS: the rate (per unit), 0 when there is none; never asks.
double FRMKURS(std::string_view code, xb::Date date, RateKind kind);
// FRMNRTBL / FRMDATETBL: TABELA_KUR and DATA of the valid rate, NIL when
// there is none.
xb::Value FRMNRTBL(std::string_view code, xb::Date date);
xb::Value FRMDATETBL(std::string_view code, xb::Date date);

// ---- conversions ----
// VALKURSKURS: amount × (source rate ÷ source unit) ÷ (target rate ÷ target
// unit), unrounded; a NIL number counts as 1, a zero divisor gives 0.
double VALKURSKURS(const xb::Value& amount, const xb::Value& src_rate, const xb::Value& tgt_rate,
                   const xb::Value& src_unit, const xb::Value& tgt_unit);
// The same in exact fixed point, rounded half away from zero to 2 decimals;
// nullopt when the result does not fit a document amount (N17.2).
std::optional<xb::Amount> convert_exact(const xb::Value& amount, const xb::Value& src_rate,
                                        const xb::Value& tgt_rate, const xb::Value& src_unit,
                                        const xb::Value& tgt_unit);
// KURS_KURS: convert_exact as a number; a result too large for a document
// amount raises a data-width error (general code 34) to the run's handler.
double KURS_KURS(const xb::Value& amount, const xb::Value& src_rate, const xb::Value& tgt_rate,
                 const xb::Value& src_unit, const xb::Value& tgt_unit);

// WALPOLICZ: `amount` of currency `from` in currency `to` on `date` (empty:
// today).  Equal codes give the amount itself.  A code that is neither ""
// nor "ZLS"/"ZLN" nor in the currency table is refused before any rate is
// asked for; a rate that stays missing refuses too: the answer is then
// false and the result 0.
bool WALPOLICZ(std::string_view from, double amount, std::string_view to, double* result, xb::Date date,
               RateKind kind);
// WARTDOKUMENTU: an amount kept at `doc_rate` in the print currency on
// `date` (average rate); when that rate is missing, 1 is used and `found`
// becomes false.
double WARTDOKUMENTU(double amount, const xb::Value& doc_rate, xb::Date date, bool* found);

// ---- currencies ----
// WALDOKUMENTU: "ZLS" before 1995-01-01, else "ZLN" (empty date: today).
std::string WALDOKUMENTU(xb::Date date);
// WALDOMYSLNA: the data set's currency (item 21 of its record), else
// WALDOKUMENTU of today.
std::string WALDOMYSLNA();
// WALWYDRUKU: the print currency (on first use WALDOMYSLNA); a text makes
// it the new one.
std::string WALWYDRUKU(const xb::Value& code = {});
// DISPWALWYDRUKU: "Waluta: " and the print currency on the row under the
// register menu line, ending 2 columns before the right edge, in C_S.
void DISPWALWYDRUKU();
// NAZWAWALUTY: SKROT of the currency, the code itself when absent (or when
// the currency table cannot be opened).  GETEUROP: its P_EURO, 0 when absent.
std::string NAZWAWALUTY(std::string_view code);
double GETEUROP(std::string_view code);
// Whether `code` (trimmed) is a row of the currency table.
bool currency_known(std::string_view code);

// WALUTYLISTA: display texts ("EUR Euro"), codes and the position of the
// default currency (1 when absent).
struct CurrencyList {
  std::vector<std::string> texts, codes;
  int position = 1;
};
CurrencyList WALUTYLISTA(const xb::Value& code, bool zloty_only);

// SPRAWDZJ: true for the units 1, 10, 100, 1000 and 10000; any other unit
// shows "Wprowadzono złą jednostkę! ..." and answers false.
bool SPRAWDZJ(const xb::Value& unit);
// The same check without a message.
bool unit_allowed(const xb::Value& unit);

// FORM_SLOWNIE: `label` (default "Słownie"), then for a currency other than
// the new zloty a blank, its short name, ": " and SLOWNIE of the amount;
// for "ZLN" (a code beginning with it) and for no currency ": " and the
// words with złoty and grosze declined ("sto dwadzieścia trzy złote
// czterdzieści pięć groszy").
std::string FORM_SLOWNIE(const xb::Value& amount, const xb::Value& code, const xb::Value& label = {});

// ---- dialogs ----
// The missing-rate dialog for `code` on `date`: the rates typed are appended
// to the rate table open in its work area (which is selected); true when a
// record was stored, false when the user gave up ("Zaniechaj").  The key
// bindings of the navigation and function keys are cleared while it runs
// and put back on every way out.
bool ask_missing_rate(std::string_view code, xb::Date date);
// READKURS: the rate dialog of an entry field (`field` a GetField object,
// or NIL: then `value` is the starting rate); the rate per unit goes to the
// field when confirmed.  `answer`, when given, receives it too.
bool READKURS(const xb::Value& field, const xb::Value& value, const xb::Value& code, xb::Date date,
              double* answer = nullptr);

// Every routine of this folder under its name.
void register_currency();

// The print currency back to "not chosen" (tests and a new run).
void reset_print_currency();

}  // namespace biz
