// FK table openers: the folder of each table for the year being worked on,
// the open mode letters each table gets, optional removal of index files
// before the open, and the one-time repairs of legacy records made when a
// turnover, package or document table is opened.
//
// Folder keys ("01_BA1", "01_DO1", "00_FIN", "09_FIN") resolve through
// SETARCH: the data set's folders for the current year, the one folder of
// the archived year ("09_FIN" folder + ARCHROK) while FKARCHIWUM is true.
// ARCHROK must be six digits "YYYYMM"; any other value gives no folder
// (empty text), so nothing is opened or created from it.
//
// Remove flag: any non-empty value deletes the table's index files first
// (the open then builds them); an index file that cannot be deleted makes
// the opener answer false without opening anything.
//
// Repairs: records whose DATA_K is empty get the last day of a calendar
// month, computed from the year start MEMMC: a turnover record by its
// posting month MM (months 13 and 14 in the year's last calendar month; an
// unreadable MM by the current month MEMMM), a package or opening-balance
// document by MEMMM.  A repair runs when the first record of the table has
// an empty field and the table can be locked; it walks the table once in
// natural order with the indexes closed and rebuilds them in bulk
// afterwards, and leaves no empty field behind, so it never runs twice.
// Without a readable MEMMC (and MEMMM where it is needed) it does not run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dbf/field.h"
#include "xbase/value.h"

namespace fk {

// SETARCH: the folder of a path key for the year being worked on.
std::string SETARCH(std::string_view key);

// Catalogue openers (answer the open routine's success).
bool OPENKSO(const xb::Value& remove = {}, std::string_view alias = {}, std::string_view mode = {},
             bool trial = false);
bool OPENDEFP(const xb::Value& remove = {}, std::string_view mode = {});
bool OPENSLOW(const xb::Value& remove = {}, std::string_view mode = {});
bool OPENSDEF(const xb::Value& remove = {}, std::string_view mode = {});
bool OPENSSPE(const xb::Value& remove = {}, std::string_view mode = {});
bool OPENKOSZ(const xb::Value& remove = {}, std::string_view mode = {});
bool OPENPLANB(const xb::Value& remove = {}, std::string_view mode = {});
bool OPENKONTAP(const xb::Value& remove = {}, std::string_view mode = {});
bool OPENKODY(const xb::Value& remove = {}, std::string_view mode = {});
// `fresh` logical: the second copy NOWEROZL in work area 502.
bool OPENROZL(const xb::Value& remove = {}, const xb::Value& fresh = {}, std::string_view mode = {});
bool OPENNOWEKONT(const xb::Value& remove = {});
// `key`: the folder key, default "01_BA1".
bool OPENRDZN(std::string_view mode = {}, std::string_view key = {});
bool OPENOM(std::string_view alias = {}, std::string_view mode = {}, std::string_view key = {});
bool OPENOR(std::string_view alias = {}, std::string_view mode = {});
bool OPENKORBO(const xb::Value& remove = {});
bool OPENDOW_KB(const xb::Value& remove = {});
// `folder`: the package folder (DIR_PACZ's text when empty; false when
// neither gives one).  Creates a missing package first.
bool OPENPACZ(const xb::Value& remove = {}, std::string_view alias = {}, std::string_view mode = {},
              std::string_view folder = {});
bool OPENRMC();
bool OPENRRR();
bool OPENFROB(const xb::Value& remove = {});
bool OPENROBFK();
// ARCHOPEN: catalogue table `number` of the year being worked on, in the
// folder of `key` (default "01_BA1"), `file` replacing its file name.
bool ARCHOPEN(int number, std::string_view alias = {}, std::string_view mode = {}, std::string_view file = {},
              std::string_view key = {});
// ARCHOPENALL: the listed catalogue tables in the year's ledger folder, in
// one go, asking "Niepoprawne otwarcie zbiorów danych!;;Ponowić próbę?"
// until they open or the answer is "Nie".
bool ARCHOPENALL(const std::vector<int>& numbers, std::string_view mode = {});

// Descriptor openers: a work table of the ledger folder through an ad-hoc
// descriptor, created when missing ("A" + mode).
bool OTWZB(std::string_view file, std::string_view alias, int area, std::string_view mode, std::string_view key,
           const std::vector<dbf::FieldDef>& fields, bool year_aware);
bool OPENORR(std::string_view mode = {});
bool OPENGKSO();
bool OPENGROZ();
// A work table through an ad-hoc descriptor (file, alias, work area, key
// of its one index or none, fields) in `folder` ("" the current folder).
bool open_adhoc(std::string_view file, std::string_view alias, int area, std::string_view mode, std::string_view key,
                const std::vector<dbf::FieldDef>& fields, const std::string& folder);
bool OPENDOW_PK(const xb::Value& remove = {}, std::string_view mode = {}, std::string_view folder = {});
bool OPENBLPOL(const xb::Value& remove = {}, std::string_view folder = {}, std::string_view name = {});

// Whether `ym` is a year start "YYYYMM" with a month 01-12.
bool six_digit_year(std::string_view ym);

// The date a DATA_K repair gives a record of posting month `month` (1-14)
// of the year starting in `start` ("YYYYMM"); the empty date when either
// cannot be read.
xb::Date posting_month_end(std::string_view start, int month);

void register_fk_open();

}  // namespace fk
