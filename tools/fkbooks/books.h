// The demo books of the finance-and-accounting module: a generator that
// writes a complete data set and year for N accounts and M postings with a
// fixed seed, its own consistency check, and named faults.
//
// What is written (host folders; the table files carry the catalogue's
// names, their structures are the year's field lists completed with the
// catalogue's required fields, and their indexes are the catalogue's):
//   fin folder (class 00_FIN):   FKWZOR.DBF, fkmem.mem, fkmem2.mem
//   ledger folder (class 01_BA1): DEFPLK, KSO, OBRROCZ (closed months),
//                                OBRMC (the open month), RDZIENN, ROZLICZ,
//                                KOSZTY with their index files
//   archive root (class 09_FIN): <year-1>01/ with all of the above for the
//                                previous year, closed (month 13 closing
//                                postings, MEMM14 true); its closing
//                                balances are this year's opening ones.
// Consistent by construction: every posting is one debit and one credit
// record of equal value, the balance card holds the sums of the turnovers,
// the journal register the sums of each journal and month, the settlements
// and the cost sheet those of their accounts.  About 1 % of the records of
// every table are deleted ones (half blanked, half stale copies) and the
// physical order is shuffled.  Records are streamed through the table
// engine: memory grows with the accounts, never with the postings.
//
// Faults (option): each changes the books in one place so that a check of
// the maintenance menu reports it; the generator lists, per fault, what
// every check must report, and the consistency check below reports exactly
// that list on the books written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fkbooks {

struct Folders {
  std::string fin;      // 00_FIN
  std::string ledger;   // 01_BA1
  std::string archive;  // 09_FIN (the archive root)
};

struct Options {
  Folders folders;
  uint32_t accounts = 200;  // analytic accounts of the balance card (at least 27)
  uint64_t postings = 5000;
  int64_t archive_postings = -1;  // the previous year's; -1: half of `postings`
  uint64_t seed = 1;
  int year = 2026;  // the current financial year (January start)
  int month = 6;    // its open posting month (1-12)
  std::vector<std::string> faults;
};

// One finding of a check.  `check` names the menu routine that reports it
// ("K_STR1", "K_STR2", "K_STR3", "K_SP2", "K_SP3", "DUPKSO"), the repair
// that would change it ("NALKSO" recomputation, "REPOZABILANS", "PRZ_DZ"
// journal renumbering) or a check of the generator's own ("POSTING",
// "ROZLICZ", "KOSZTY", "BO", "PARAM").
// `text` is CP852.
struct Finding {
  std::string check;
  std::string text;
  friend bool operator==(const Finding&, const Finding&) = default;
  friend auto operator<=>(const Finding&, const Finding&) = default;
};

// What a seeded fault makes the checks report.
struct Expected {
  std::string fault;
  Finding finding;
};

struct Summary {
  uint64_t records = 0;  // records written, deleted ones included
  std::vector<Expected> expected;
};

// The named faults and the check of the maintenance menu that must find
// each (UTF-8 descriptions for the usage text).
struct FaultInfo {
  const char* name;
  const char* check;
  const char* what;
};
const std::vector<FaultInfo>& fault_catalogue();

// Writes the books.  The tables and files named above are replaced; other
// files in the folders are left alone.  The table layer must be ready
// (builtins, evaluator, NTX driver).  False with `error` on failure.
bool generate(const Options& options, Summary* summary, std::string* error);

// The consistency check: reads the books of `folders` (the current year and
// every archived year under the archive root) and answers what is wrong,
// sorted; empty for sound books.  Findings of an archived year start with
// its folder name in brackets.  False with `error` when a table or
// parameter file cannot be read.
// The per-posting part sorts the records of each turnover table in the
// order of its month-and-document index in bounded memory: up to `lines`
// records at a time (about 56 bytes each); more are split by posting into
// parts kept in an unnamed scratch file beside the tables (or in the
// system's temporary folder), each part sorted on its own as it is read
// back.  `check_sort_lines` sets that bound (0: the default, a 32nd of
// the memory the process can get, 32 MiB to 1 GiB per table); for tests.
// Lines within that bound are split into parts kept in memory, of at most
// `check_part_lines` lines each (0: the default, 32,768), for tests.
// Each table is read on several threads at once (one per core, up to 8);
// `check_threads` sets how many (0: that default), for tests: the findings
// are the same whatever the number.
// The turnovers of a year whose turnover tables hold fewer records than a
// quarter of its accounts are summed only for the accounts they land on;
// `check_sums_kept` forces that way (1), sums for every account (2) or
// chooses by the counts (0), for tests: the findings are the same.
bool check_books(const Folders& folders, std::vector<Finding>* findings, std::string* error);
void check_sort_lines(size_t lines);
void check_part_lines(size_t lines);
void check_threads(unsigned threads);
void check_sums_kept(int way);

// The list file: per check, the findings it must report and the faults
// behind them (UTF-8 text).
std::string expected_list(const std::vector<Expected>& expected);

// The table engine's ready state for programs that use only this library.
void prepare_engine();

}  // namespace fkbooks
