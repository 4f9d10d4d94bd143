// The texts of the findings, shared by the generator (what a fault must
// make a check report) and the consistency check (what it finds), so the
// two compare byte for byte.  All CP852.
#pragma once

#include <cstdint>
#include <string>

namespace fkbooks::texts {

// An amount of cents as "-1234.56".
std::string money(int64_t cents);
std::string two(int n);

// K_STR1's verdict for the differences (debit minus credit) of the opening
// balance, the month's and the cumulative sums; "" when all are 0.
std::string kstr1(int64_t bo, int64_t month, int64_t cumulative);
std::string kstr2();
std::string kstr3_month(int month,
                        int64_t balance);  // balance: credit minus debit
std::string ksp2_no_turnovers(const std::string& account);
std::string ksp2_no_card(const std::string& account);
std::string ksp2_differs(const std::string& account);
std::string ksp3_difference(const std::string& journal, int month, bool debit, int64_t difference);
std::string ksp3_no_journal(const std::string& journal, int month);
std::string dupkso(const std::string& account, uint32_t recno);
std::string item_ordinals(const std::string& document, int item, int month);
std::string journal_ordinals(const std::string& journal, int month);
std::string posting(const std::string& document, int item, int month, int64_t debit, int64_t credit);
std::string nalkso_month(const std::string& account, int month, int64_t card_debit, int64_t card_credit, int64_t debit,
                         int64_t credit);
std::string nalkso_missing(const std::string& account);
std::string off_balance(const std::string& account, bool card, bool chart);
std::string settlement(const std::string& account, int64_t settled, int64_t balance);
std::string costs(const std::string& account, int64_t sheet, int64_t debit);
std::string opening(const std::string& account, int64_t opening, int64_t closing);

}  // namespace fkbooks::texts
