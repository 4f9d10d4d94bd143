// K_SP2: the balance card KSO against the annual turnovers OBRROCZ (and
// the current month of OBRMC while OBRROCZ already holds that month),
// account by account, with the result table RORKSO, its report DRUK_KR
// (WGLOKR, WNAGKR, WLINKR) and its screen WYS_KR (DS_RRK).
//
// The comparison is a full ordered merge of the two account streams: the
// turnovers are summed per account in one pass over each turnover table (a
// hash of per-account sums; memory grows with the accounts, never with the
// postings), the card is read once in record order, and the rows that
// differ come out in account order:
//   - a card account whose compared debit or credit is not 0 and that has
//     no turnovers: NAZWA "Brak konta w OBRROCZ" (the first of several
//     cards of one account is the one compared, later ones count as
//     missing from the turnovers);
//   - an account of the turnovers without a card: "Brak konta w zb. KSO";
//   - a card whose compared sums differ from the turnovers: its own name.
// The card's compared debit is KSONARWN of the current month (months before
// it) plus, while the month is counted, KSOMIESWN; the credit likewise.
// Sides: "W" is debit, every other side credit.
#pragma once

#include <string>
#include <vector>

#include "fk/checks/checks_scan.h"
#include "xbase/amount.h"

namespace fk {
namespace checks {

struct MergeRow {
  std::string konto;  // as stored on the card or in the turnovers
  std::string nazwa;
  xb::Amount bown, boma, narwn, narma, mieswn, miesma, obrwn, obrma;
};

struct MergeResult {
  dbf::Status status;
  bool stopped = false;  // Esc
  bool counted = false;  // OBRROCZ holds the current month
  std::vector<MergeRow> rows;
  // Compared amounts that are no number (counted as 0) in KSO, OBRROCZ and
  // the current month of OBRMC.
  Unreadable unreadable_card, unreadable_year, unreadable_month;
};

// The warning lines (";"-separated) naming the first record with an
// unreadable amount in each table that has one; "" when none has.
std::string unreadable_warning(const MergeResult& r);

// The comparison over the open tables (their aliases need not be these).
MergeResult merge_card_turnovers(dbf::WorkArea& kso, dbf::WorkArea& year, dbf::WorkArea& open,
                                 const std::string& month_text, const std::function<bool()>& progress = {});

std::string no_turnovers_name();  // "Brak konta w OBRROCZ"
std::string no_card_name();       // "Brak konta w zb. KSO"

}  // namespace checks

// OPENKR: the result table RORKSO of the year's ledger folder (work area
// 502), created when missing, opened with "E" + `mode`.
bool OPENKR(std::string_view mode);
bool K_SP2();
bool DRUK_KR();
void WYS_KR();
// The two lines of the current result record, from screen column 0.
std::vector<std::string> rrk_lines();
// DS_RRK: the look-up list's line routine, the two lines from `row`.
void DS_RRK(int row);

void register_checks_merge();

}  // namespace fk
