// Document checks before posting: a document of the package (PACZKA) is
// checked against the ledger before it is accepted: its number must not be
// posted yet (OBRMC, OBRROCZ in the document's posting month), its journal
// must exist (RDZN), every item must carry what the ledger requires, the
// debit and credit sides must balance and, under cost control, the cost
// circle must balance.  Every failure is one row of the error table BLDEK,
// printed as "RAPORT BŁĘDÓW DOWODÓW".
//
// BLDEK is scratch: each full check makes it anew under a name of its own
// process in the current folder ("BLD" + the process id in base 36, with
// its index beside it) and removes it at the end, so two stations or two
// runs in one folder never share it.  The alias is "BLDEK"; NRDOW is as
// wide as the document number (DL_D) and KONTO as the account (DL_K).
//
// The settings of the calling module (zero-value items allowed, empty item
// text allowed) and of the ledger (cost control, settlement identifiers
// checked) are read from their variables when they exist, with "no" as the
// default; `DocCheckOptions` lets C++ callers give them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dbf/field.h"
#include "xbase/amount.h"
#include "xbase/value.h"

namespace dbf {
class WorkArea;
}
namespace rpt {
class NPrint;
}

namespace fk {

// Error codes of BLDEK (WSK).
enum DocError {
  kDocAlreadyPosted = 1,
  kDocNoJournal = 2,
  kDocNoTurnovers = 8,
  kDocCostCircle = 5,
  kDocNoSettlementId = 6,
  kDocUnbalanced = 7,
  kDocEmptyText = 13,
  kDocZeroValue = 14,
};
// The report text of code 1..14 ("" for another).
std::string doc_error_text(int code);

struct DocCheckOptions {
  bool zero_allowed = false;        // RKB_MEMDEKR0
  bool empty_text_allowed = false;  // RKB_MEMEMPTRE
  bool cost_control = false;        // MEMKOSZ
  bool settlement_ids = false;      // MEMFAK
};
// The options from the variables (missing ones: false).
DocCheckOptions doc_check_options();

// The cost circle of a document: debits of accounts 400-489, credits of
// 490, debits of the other cost accounts (exact, two decimals).
struct CostCircle {
  xb::Amount s4 = xb::Amount::from_units(0, 2);
  xb::Amount s490 = xb::Amount::from_units(0, 2);
  xb::Amount s56 = xb::Amount::from_units(0, 2);
};

// The BLDEK field list for the widths in force.
std::vector<dbf::FieldDef> bldek_fields();
// The host path of this process's BLDEK table.
std::string bldek_path();
// Makes BLDEK anew and opens it (alias "BLDEK", its key order); false with
// the message when an old one cannot be removed or the new one not made.
bool open_bldek();
// Closes BLDEK and removes its files.
void drop_bldek();

bool SPR_TYPK(std::string_view account, std::string_view identifier, bool strict, bool interactive);
// Adds the current row of `row` (a package area) to the circle.
void DOD_K(dbf::WorkArea& row, CostCircle* circle);
bool SYG_KON(const CostCircle& c, bool interactive, std::string_view document);
bool KTR_NRDOW(bool* result, bool interactive, bool trial);
bool KTR_DZIEN(bool interactive, bool trial);
bool KTR_POZYCJI(bool interactive, bool full, const std::string& document,
                 const DocCheckOptions& options = doc_check_options());
// POPRD: the whole check of the document the package stands on.
bool POPRD(bool interactive, bool full, bool trial, const DocCheckOptions& options = doc_check_options());
void WPBLDEK(int code);
void SUM_DOW(const std::string& kind, double* debit, double* credit);

// The error report over the open BLDEK (DR_ROCZ) and its line routine.
void DR_ROCZ();
void LINEBLD(rpt::NPrint& o, std::string* last_document);

void register_document_checks();

}  // namespace fk
