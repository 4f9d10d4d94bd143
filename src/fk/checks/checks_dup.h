// DUPKSO: duplicate accounts in the balance card KSO, found ("Kontrola")
// or removed ("Naprawa"), with its report of 80-character lines printed by
// DR_RAPORT/RAP_LINE (which the table maintenance prints its reports with
// too).
//
// The card is read once in record order and its accounts sorted (PL852,
// record number on equal accounts), which is the order of its account
// index: of several records of one account the first is kept, each later
// one is a duplicate.  "Naprawa" blanks and deletes every duplicate and
// lists, below the line of each, its opening balance and every month
// column that is not zero, so no amount disappears unrecorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fk/checks/checks_scan.h"
#include "xbase/value.h"

namespace fk {
namespace checks {

struct Duplicate {
  std::string konto;  // as stored
  uint32_t recno = 0;
};
// The duplicates of the card open in `kso`, in account order.
ScanOutcome find_duplicates(dbf::WorkArea& kso, std::vector<Duplicate>* out);

// The report's lines (80 characters each).
std::string duplicate_line(const Duplicate& d);
std::string removed_line(const Duplicate& d);
std::string closing_line(bool repair, size_t count);

}  // namespace checks

void DUPKSO();
// DR_RAPORT: the lines, the report's name, its three header rows and the
// closing text.
void DR_RAPORT(const xb::Value& lines, const std::string& name, const xb::Value& titles, const std::string& closing);

void register_checks_dup();

}  // namespace fk
