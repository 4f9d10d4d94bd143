// The lock register: who holds a lock.
//
// While lock tracking is on (parameter LOGLOCKS, global FLAGLOCKS) every
// station records the exclusive opens and the locks it holds in the shared
// table \QZ\INSTAL\LOCKS.DBF (catalogue 500, work area 500).  The recording
// is done by the table driver "LOGRDD", derived from "DBFNTX": while the
// register is open it is the default driver, so every table opened meanwhile
// is tracked.  A station whose lock is refused looks the holder up and names
// the user ("Rekord %r w tabeli %t;jest blokowany przez %u"); the timed
// attempts show it in their countdown and question.
//
// Entries of a station that ended without cleaning up never mislead: every
// station holding the register open keeps a shared lock on its own byte of
// LOCKS.DBF (kLiveLockBase + process id).  An entry whose process byte can
// be locked exclusively belongs to nobody alive: it is stale and is removed
// when it is met (holder look-up, and when this station gets the same lock).
//
// Entries are written under their own record lock (a removed entry, blanked
// and marked deleted, is reused first) and released at once; the register's
// own locks (area 500) and those of the excluded areas are never recorded.
#pragma once

#include <optional>
#include <string>

#include "xbase/value.h"

namespace session {

inline constexpr int kLockRegister = 500;
// The process bytes of LOCKS.DBF: far from the family's lock ranges.
inline constexpr int64_t kLiveLockBase = 3'000'000'000;

// FLAGLOCKS := the parameter LOGLOCKS is a text, non-empty and a part of "T;t".
void INITLOCKSDBF();
bool OPENLOCKS(const std::string& mode = {});
void CLOSELOCKS();
void CLEARLOCKS(bool pack);
bool ISOPENLOCKS();
bool SETONLOCK(std::optional<bool> on = std::nullopt);
bool TOLOCKS(int area);
std::string GETLOCKMESSAGE();
void CLEARLOCKMESSAGE();
// The user named by the last holder text ("" when none).
std::string lock_holder_user();
// `record` 0 / nullopt: a table-level entry.  `text` null: a refused lock's
// holder text is shown at once; else it is handed back there and kept.
void BSETLOCKS(bool failed, int area, const std::string& table, std::optional<uint32_t> record,
               std::string* text = nullptr);
// `table` empty: the table of the current work area.  `all`: every entry of
// this process.
void BUNSETLOCKS(int area, const std::string& table, std::optional<uint32_t> record, bool all = false);
bool BDBAPPE(bool release_others);
bool BDBDELE();
void BSDBENDREC();
void ZEVAPARSFL();

// The older wrappers: the engine's action in the selected area, then its
// register side, for areas whose driver does not record by itself (tables
// opened before the register; in a LOGRDD area the driver records it).
// `recno` 0: the current record (BSDBRUNLOCK: every lock of the area).
bool BSDBRLOCK(uint32_t recno = 0);  // added to the locks held
void BSDBRUNLOCK(uint32_t recno = 0);
bool BSFLOCK();
void BSDBUNLOCK();
void BSDBUNLOCKALL();
bool BSDBAPPEND(bool release_others = true);
void BSDBCLOSEAREA();
// Closes every table and reopens the register when it was open.
void BSDBCLOSEALL();

// Whether the process of an entry still holds the register open.
bool process_alive(int64_t pid);

void register_lock_register();

}  // namespace session
