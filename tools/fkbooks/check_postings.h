// The per-posting check of the turnover tables (OBRROCZ, OBRMC) for the
// consistency check of the books: POSTING (a posting whose debit and credit
// records differ) and PRZ_DZ (an item with more than one LP, a journal and
// month whose items are not numbered 1 .. n), each finding's text after
// `prefix`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/fkbooks/books.h"

namespace fkbooks {

// Whether turnover table `file` of folder `ledger` opens and its fields fit
// the line of check_postings (else check_postings_by_index).
bool postings_sortable(const std::string& ledger, const char* file);
// The check reading the table in file order on several threads and
// gathering its records by posting in bounded memory (scratch files in `ledger`, else in the
// system's temporary folder).  False with `error` when the table, or a
// scratch file, cannot be read or written.
// `also` (first record number, records, their bytes, the amount of each
// record not deleted in turn), when given, is called on each block of
// records once its lines are taken, on the thread that read it, for other
// sums over the same table without reading it again; `read` (when given)
// tells whether the whole table was read (a failure after that is the
// gathering's).
using RecordBlock = std::function<void(uint32_t first, uint32_t n, const char* recs, const int64_t* amounts)>;
bool check_postings(const std::string& ledger, const char* file, const std::string& prefix,
                    std::vector<Finding>* found, std::string* error, const RecordBlock& also = {},
                    bool* read = nullptr);
// The same check walking the table's month-and-document index `index`.
bool check_postings_by_index(const std::string& ledger, const char* table, const char* index,
                             const std::string& prefix, std::vector<Finding>* found, std::string* error);

}  // namespace fkbooks
