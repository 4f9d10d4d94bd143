// The bank dictionary: for a payer's bank number, the export standard that
// writes its transfers and the default export folder.  One pair dictionary
// {bank, {standard name, folder}} held for the whole run, kept in
// \QZ\INSTAL\STDBANK.CFG as typed text.
//
// Bank numbers are kept without blanks and are exactly 6 characters: a
// transfer's bank is the first 6 non-blank characters of its payer account
// (bank_number), so an account written with or without blanks finds the
// same bank and no key can match every account.  An empty dictionary holds
// the one placeholder pair "Bez   " -> {"konwersji", ""}, which matches no
// account and no standard.
//
// The file is shared by every station: ABANKWRITE takes the file's lock,
// reads it afresh, applies the changes made here since the last load
// (ABANKPUT, ABANKREMOVE) and replaces it atomically, so two stations
// editing at once keep each other's banks.
#pragma once

#include <string>

#include "business/bank/standards.h"
#include "xbase/value.h"

namespace biz::bank {

inline constexpr const char* kBankFile = "\\QZ\\INSTAL\\STDBANK.CFG";

// ABANKINIT: loads the file.  A missing, unreadable or damaged file gives the
// placeholder alone and is not reported; a value of the older form (a bare
// standard name) becomes {name, ""}, one value at a time, so a file mixing
// both forms loads whole; pairs that are not pairs are left out.  Clears
// the changes not yet written.
void ABANKINIT();

// The dictionary as it stands in memory (a copy): an array of {bank, {name, folder}}.
xb::Value bank_dictionary();

// ABANKSCAN: the standard name stored for the bank, NIL when absent.
xb::Value ABANKSCAN(std::string_view bank);
// ABANKPATHSCAN: the bank's default export folder, NIL when absent.
xb::Value ABANKPATHSCAN(std::string_view bank);
// ABANKBLSCAN without the block: the row of the bank's standard, nullptr
// when the bank, its name or the row is absent.
const Standard* bank_standard(std::string_view bank);

// ABANKPUT: stores {name, folder} for the bank (its blanks removed; refused,
// NIL, unless that leaves exactly 6 characters); removes the placeholder;
// answers the pair it replaced, NIL when the bank was new.
xb::Value ABANKPUT(std::string_view bank, const std::string& name, const std::string& folder);
// ABANKREMOVE: removes the bank's pair and answers it (NIL when absent); an
// emptied dictionary gets the placeholder back.
xb::Value ABANKREMOVE(std::string_view bank);
// ABANKWRITE: writes the changes to the file (see above); false when the
// file could not be locked or written (the file then stays as it was).
bool ABANKWRITE();

// ISCONVER: whether some transfer of the list has a payer account whose bank
// is in the dictionary.
bool ISCONVER(const xb::Value& transfers);

}  // namespace biz::bank
