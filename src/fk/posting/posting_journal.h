// The posting journal: a package posting changes several ledger tables
// together (KSO, OBRMC, RDZN, KOSZTY, ROZLICZ, NOWEROZL, DEFPLK,
// NOWEKONT); a process killed in the middle must leave the books as they
// were before it or as they are after it, never half posted.
//
// Before the first ledger write the posting writes "DOPPACZ.$$J" beside
// KSO: for every table it may change, its file, its record count and its
// index files, and the stored bytes of every record it will change in
// place; then an end mark, and the file is synced.  It holds an OFD lock on
// the journal's first byte while it works.  When every table is committed
// (synced) the journal is removed: the posting is then complete.
//
// A journal whose lock nobody holds belongs to a posting that died.  The
// open routine (through the open guard installed here) finds it before it
// opens any table of that folder and undoes the posting: each table is
// rewritten without the records appended after the recorded count and with
// the recorded bytes put back (one `WorkArea::rewrite`, whole or not at
// all), its index files are deleted (the open builds them), and the journal
// is removed last.  Undoing again what is already undone changes nothing,
// so a recovery that is itself killed is simply made again.  A journal
// without its end mark was written before any ledger change and is removed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dbf/status.h"
#include "platform/file.h"

namespace dbf {
class WorkArea;
}

namespace fk {

inline constexpr const char kPostingJournal[] = "DOPPACZ.$$J";

class PostingJournal {
 public:
  PostingJournal() = default;
  // A journal not finished stays on the disk for the next open to undo.
  ~PostingJournal();
  PostingJournal(const PostingJournal&) = delete;
  PostingJournal& operator=(const PostingJournal&) = delete;

  // Creates the journal in host folder `folder` (with its separator) and
  // takes its lock; an existing journal is refused.
  dbf::Status begin(const std::string& folder);
  // The table of area `a` (open exclusively) may change.
  dbf::Status table(dbf::WorkArea& a);
  // The bytes of record `recno` of `a` as they are now (once per record).
  dbf::Status record(dbf::WorkArea& a, uint32_t recno);
  // Every record of `a` (small tables changed in many places).
  dbf::Status all_records(dbf::WorkArea& a);
  // The end mark, synced: the ledger may change from now on.
  dbf::Status seal();
  // Every table is committed: the journal goes.
  dbf::Status finish();
  // Lets go of the journal without removing it (its lock goes), so that
  // recover_posting can undo the posting.
  void abandon();
  bool active() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }

 private:
  dbf::Status put(const std::string& line);
  dbf::Status flush();
  int table_number(dbf::WorkArea& a);

  std::unique_ptr<plat::File> file_;
  std::string path_;
  std::string pending_;
  int64_t offset_ = 0;
  std::map<std::string, int> tables_;
  std::set<std::pair<int, uint32_t>> saved_;
};

struct PostingRecovery {
  bool found = false;  // a journal was there
  bool busy = false;   // its posting is still at work (or the tables in use)
  bool undone = false;  // a posting was undone
  std::vector<std::string> tables;  // the tables put back
};

// Undoes the posting a dead process left in host folder `folder`.
dbf::Status recover_posting(const std::string& folder, PostingRecovery* out = nullptr);

// Test hook: the n-th journal step from now (the start of `finish`; in a
// recovery each table rewritten, each index file deleted, the journal's
// removal) ends the process at once, as a kill would; 0 turns it off.
void crash_posting_at_for_test(int n);

// The open guard of the table layer: before a table of a folder holding a
// dead posting's journal is opened, the posting is undone.
void install_posting_guard();

}  // namespace fk
