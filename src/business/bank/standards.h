// The export standards the bank dictionary assigns to a payer's bank: a
// fixed table of 34 rows {name, writer, variant}, and the writers, which
// the bank-format code registers by writer name.  A row whose writer is not
// registered answers as a bank without a standard: its transfers are only
// printed and the export's closing message names the writer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "xbase/value.h"

namespace biz::bank {

struct Standard {
  int row = 0;          // 1-34
  std::string name;     // CP852, as the dictionary stores it (some end with blanks)
  std::string writer;   // the writer's name, e.g. "PRZELMTC"
  std::string variant;  // the writer's option for this row, "" for none
};

// What a writer did with one run of transfers.
enum class WriteOutcome { kWritten, kFailed, kCancelled, kNoAnswer };
struct WriteResult {
  WriteOutcome outcome = WriteOutcome::kNoAnswer;
  long count = 0;  // transfers written
};
// A writer: (the run, the standard's row, the print mode, the attachment definition).
using BankWriter = std::function<WriteResult(const xb::Value& run, const Standard& row, int mode,
                                             const xb::Value& attach)>;

// The 34 rows in table order.
const std::vector<Standard>& standards();

// APODPCNV: the 34 names in table order.
std::vector<std::string> APODPCNV();

// The row of a stored standard name: the first whose name begins with it
// (its trailing blanks aside); nullptr for an empty or blank name and for a
// name no row begins with.
const Standard* standard_of(std::string_view stored_name);

// Writers by name.  Registering again replaces; an empty function removes.
void register_bank_writer(const std::string& writer, BankWriter fn);
const BankWriter* bank_writer(const std::string& writer);

}  // namespace biz::bank
