// Package posting: the rows of a posting package (PACZKA in the package
// folder DIR_PACZ, identified by PACZ_NR in PACZKA.MEM) are added to the
// ledger of the data set and year worked on in one pass: turnovers of the
// month in KSO, the rows in OBRMC, cost rows in KOSZTY, settlement rows in
// ROZLICZ (and NOWEROZL when an archived year has a successor), journal
// month sums in RDZN, missing synthetics in DEFPLK.  Every refusal is a
// numbered return code, 0 = posted.
//
// Every check comes before the first ledger write.  The ledger update is
// all or nothing: its changes are recorded in the posting journal first
// (posting_journal.h), so a process killed while it writes leaves a journal
// the next open undoes, and a write that fails undoes the posting at once
// (code 14).
//
// The work of the full accounting program is reached by name and is empty
// here (placeholders.h): WEZ_MC, WEZ_NPACZ, WEZMMNRP, OTWRZ_ZB, FKKONTR,
// ROB_ROBMC, ROB_ROB, K_KONTSL, GENFILENAME, WSP.  Tables the posting needs
// that OTWRZ_ZB did not open are opened here exclusively.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/status.h"
#include "xbase/value.h"

namespace fk {

enum PostingCode {
  kPosted = 0,
  kNoRights = 1,
  kYearClosed = 2,
  kControlCopy = 3,
  kNoLedger = 4,
  kNoPackage = 5,
  kNoIdentifier = 6,
  kMonthRefused = 7,
  kEmptyPackage = 8,
  kCheckRefused = 11,
  kNoWorkTable = 12,
  kAlreadyPosted = 13,
  kUpdateUndone = 14,  // a ledger write failed; the posting was undone
};

// FKPR_DOP(checkArg, keep, turnoversOnly, checkOption).
int FKPR_DOP(const xb::Value& check_arg, const xb::Value& keep, bool turnovers_only, const xb::Value& check_option);

// AKT_OBROTY: the ledger update from ROBMC into month `month` ("01".."13").
bool AKT_OBROTY(bool has_names, const std::string& period, bool turnovers_only, const std::string& month);
void AKT_ROZL(const std::string& month);
void DOP_DSUM(const std::string& journal, const std::string& side, double amount, const std::string& month);
// DOPNOWEKONTA: the accounts of FROB missing from NOWEKONT appended there;
// the first failure.
dbf::Status DOPNOWEKONTA();

// A document and item of the package already posted in the month.
struct PostedItem {
  std::string nrdow;  // whole, as stored
  int nr_poz = 0;
  bool operator<(const PostedItem& o) const { return nrdow != o.nrdow ? nrdow < o.nrdow : nr_poz < o.nr_poz; }
  bool operator==(const PostedItem& o) const { return nrdow == o.nrdow && nr_poz == o.nr_poz; }
};
bool KONTR_NRDOW(const std::string& month, bool interactive, std::vector<PostedItem>* found = nullptr);
// The print of the pairs KONTR_NRDOW found ("Wydruk błędnych numerów
// dokumentów") to the current print target.
void print_posted_items(const std::vector<PostedItem>& items, const std::string& month);
bool KTR_MCPACZ();

// KAS_PACZ: keeps or removes the package after posting; `period`'s month
// (its characters 3-4) becomes the posting month when it is a later one.
void KAS_PACZ(const xb::Value& keep, const std::string& period);
// A package name: one to eight characters of A-Z, 0-9, "_" and "-".
bool valid_package_name(std::string_view name);
// FILERENAME: renames without ever replacing an existing file.
bool FILERENAME(const std::string& from, const std::string& to);

bool REST_IDP(const std::string& folder);
bool WEZ_SP_NUM(bool* annual);
// SETCMCDOP: the previous module-wide posting month ("" when none or set
// for another data set or year); sets it when `month` is given.
std::string SETCMCDOP(const std::optional<std::string>& month = std::nullopt);
std::string GETIDPACZ();
void CLOSEEXCL(std::string_view alias);
void ZAMIKAS_ROB();
bool NOWEK();
void EKRNKONT();
void DS_NK(int row);
bool OK_WART(double amount);

// Month routines.
std::string MMCZYT(int row, int col, const std::string& value);
xb::Value GETNEXTMC(bool next);
bool READMM(std::string* month, bool next);
void CZYTMM();
std::string POB_RRRRMM(int row, int col, const std::string& start);
std::string NEXT_RRRRMM(const std::string& yyyymm, bool new_year);
std::string ZM_ROK(const std::string& yy);

void register_package_posting();

}  // namespace fk
