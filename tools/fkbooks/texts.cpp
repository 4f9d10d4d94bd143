/*
 * Builds each finding text by joining fixed phrases with the account, journal or document and with
 * numbers shaped by money() and two(), so a number has the same shape in every finding. Phrases
 * with Polish letters go through xb::pl, and the others are joined as they stand. The spaces
 * inside the phrases are part of the compared text, so changing one changes every finding that
 * uses it.
 */
#include "tools/fkbooks/texts.h"

#include <cinttypes>
#include <cstdio>

#include "xbase/cp852.h"

namespace fkbooks::texts {

std::string money(int64_t cents) {
  char buf[40];
  // The sign is taken off and the magnitude is split into whole units and two-digit cents: -7
  // gives "-0.07" and 5 gives "0.05".
  const uint64_t a = cents < 0 ? uint64_t(-cents) : uint64_t(cents);
  std::snprintf(buf, sizeof buf, "%s%" PRIu64 ".%02" PRIu64, cents < 0 ? "-" : "", a / 100, a % 100);
  return buf;
}

std::string two(int n) {
  char buf[16];
  // Pads to at least two digits: 7 gives "07", while 123 keeps all three digits.
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// Each nonzero difference adds its own part, and "suma sald" follows when their total is not zero.
// For example, bo 5, month -5 and cumulative 0 give "BO obroty miesiąca " and no total part, then
// the prefix and a closing dot. The result is empty only when all three are zero, since a nonzero
// total needs a nonzero part.
std::string kstr1(int64_t bo, int64_t month, int64_t cumulative) {
  std::string parts;
  if (bo != 0) parts += "BO";
  if (month != 0) parts += xb::pl(" obroty miesiąca ");
  if (cumulative != 0) parts += xb::pl(" obroty narastające");
  if (bo + month + cumulative != 0) parts += " suma sald";
  return parts.empty() ? "" : xb::pl("BŁĘDNE DANE: ") + parts + ".";
}

std::string kstr2() { return xb::pl("OBROTY NIEPOPRAWNE-SALDO JEST RÓŻNE OD ZERA!"); }

std::string kstr3_month(int month, int64_t balance) {
  return xb::pl("OBROTY NIEPOPRAWNE- SĄ SALDA NIEZEROWE. miesiąc ") + two(month) + " saldo " + money(balance);
}

std::string ksp2_no_turnovers(const std::string& account) { return account + " Brak konta w OBRROCZ"; }
std::string ksp2_no_card(const std::string& account) { return account + " Brak konta w zb. KSO"; }
std::string ksp2_differs(const std::string& account) { return account + xb::pl(" obroty KSO i OBRROCZ rozbieżne"); }

std::string ksp3_difference(const std::string& journal, int month, bool debit, int64_t difference) {
  // The side is "WN" for debit and "MA" for credit, and money() keeps the difference's sign.
  return journal + " " + two(month) + (debit ? " WN" : " MA") + xb::pl(" różnica ") + money(difference);
}

std::string ksp3_no_journal(const std::string& journal, int month) {
  return "Brak dziennika " + journal + " w zbiorze RDZIEN, " + xb::pl("miesiąc ") + two(month);
}

std::string dupkso(const std::string& account, uint32_t recno) {
  char buf[16];
  // The record number is right-aligned in eight places: 42 becomes six blanks followed by "42".
  std::snprintf(buf, sizeof buf, "%8u", recno);
  return "Duplikat; konto:" + account + " nr rekordu:" + buf;
}

std::string posting(const std::string& document, int item, int month, int64_t debit, int64_t credit) {
  return xb::pl("dowód ") + document + " poz. " + std::to_string(item) + xb::pl(" miesiąc ") + two(month) + ": Wn " +
         money(debit) + " Ma " + money(credit);
}

std::string item_ordinals(const std::string& document, int item, int month) {
  return xb::pl("dowód ") + document + " poz. " + std::to_string(item) + xb::pl(" miesiąc ") + two(month) +
         xb::pl(": różne liczby porządkowe kolumn");
}

std::string journal_ordinals(const std::string& journal, int month) {
  return "dziennik " + journal + xb::pl(" miesiąc ") + two(month) + xb::pl(": liczby porządkowe nie są kolejne");
}

std::string nalkso_month(const std::string& account, int month, int64_t card_debit, int64_t card_credit, int64_t debit,
                         int64_t credit) {
  return account + xb::pl(" miesiąc ") + two(month) + ": KSO Wn " + money(card_debit) + " Ma " + money(card_credit) +
         ", obroty Wn " + money(debit) + " Ma " + money(credit);
}

std::string nalkso_missing(const std::string& account) { return account + " z obrotami, brak w KSO"; }

std::string off_balance(const std::string& account, bool card, bool chart) {
  // Each flag is written as "T" when true and "N" when false.
  return account + " POZABILANS " + (card ? "T" : "N") + ", plan kont " + (chart ? "T" : "N");
}

std::string settlement(const std::string& account, int64_t settled, int64_t balance) {
  return account + " rozrachunki " + money(settled) + ", saldo konta " + money(balance);
}

std::string costs(const std::string& account, int64_t sheet, int64_t debit) {
  return account + xb::pl(" arkusz kosztów ") + money(sheet) + ", obroty Wn " + money(debit);
}

std::string opening(const std::string& account, int64_t opening, int64_t closing) {
  return account + " BO " + money(opening) + xb::pl(", saldo zamknięcia poprzedniego roku ") + money(closing);
}

}  // namespace fkbooks::texts
