// The payments-and-cash dictionary (BO_ZAPLATY) and the customer dictionary
// (BO_KLIENCI), as far as this program opens their tables: the settlement
// documents (65), their id table (64), the user-defined document kinds
// (245), the cash desks (58), the payment rows (66), the cash reports (67),
// the cash documents' postings (69), the customers (33) and the customers'
// bank accounts (259).  Every
// other number answers empty.
//
// Four indexes of table 65 hold only documents of the debit or of the credit
// kinds, and those lists end with the user-defined kinds of table 245.  The
// user kinds are read once per run, the first time descriptor 65 is built
// (INITDRDLIST in the folder of class "06_BA6", by name: the settlement
// documents live above this layer), and every later descriptor 65 of the run
// carries the same texts, so an open never finds its index files written
// for other texts because the kinds were read at another moment.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tables/descriptor.h"

namespace tables {

std::optional<TableDesc> BO_ZAPLATY(int number);
std::optional<TableDesc> BO_KLIENCI(int number);

// The numbers each of the two defines, in list order.
std::vector<int> zaplaty_numbers();
std::vector<int> klienci_numbers();

// Forgets the user kinds read for table 65 (tests: a new run).
void forget_document_kinds();

}  // namespace tables
