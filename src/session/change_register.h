// The change register: an audit trail of the family's tables.
//
// When \QZ\INSTAL\REJZMIA.dbf exists at start-up (ZMIAINI), every change of
// a field, every appended and every deleted record of the monitored tables
// becomes one line of that shared table: date, time, user, table, a readable
// key of the record (WSTAWRZ), field and the values before and after.  The
// lists \QZ\INSTAL\listaZbA.txt, listaZbD.txt and listaZbK.txt name the
// tables monitored for changes, appends and deletes (a missing or empty list:
// every table).  The register is opened and closed around every write (in
// the first free work area from 5 up, silently: a register that cannot be
// written never stops the operation it records) and every browse.
//
// The callers' pattern: REJZMIA_START (snapshot), change and commit,
// REJZMIA_END (differences), REJZMIA_ZAP with letter A; appends REJZMIA_ZAP
// with D after the record is written, deletes with K while it is current.
//
// Secrets never reach the register: the values of the catalogue's password
// fields (the checksums HASLO of the user table and PASSWD of the password
// history) are written masked.
#pragma once

#include <string>
#include <vector>

#include "xbase/value.h"

namespace session {

struct Change {
  std::string field;
  xb::Value before;
  xb::Value after;
};
using ChangeList = std::vector<Change>;
using Snapshot = std::vector<xb::Value>;

bool ZMIAINI();
bool REJZMIA_START(Snapshot& snapshot, char letter);
bool REJZMIA_END(const Snapshot& snapshot, ChangeList& changes);
void REJZMIA_ZAP(ChangeList changes, char letter);
void REJMEMO(int area, const std::string& text);
void REJZMIA_NOWY();
void ZAPRZ(const ChangeList& changes, const std::string& table, const std::string& symbol, const std::string& mag,
           const std::string& item, const std::string& info, int64_t recno);
std::string KONW(const xb::Value& v);
bool WYBRANY(const std::string& table, char letter);
struct RecordKey {
  std::string symbol, mag, item, extra, info;
};
RecordKey WSTAWRZ(const std::string& table);
// REJZMIA_ZAP in two steps: the entry taken from the selected area's
// current record (a deletion's key is read before the record is blanked),
// then written once the change it records succeeded.  An entry noted while
// the register is off or the table is not monitored writes nothing.
struct PendingEntry {
  ChangeList changes;
  std::string table;
  RecordKey key;
  int64_t recno = 0;
};
PendingEntry REJZMIA_NOTE(ChangeList changes, char letter);
void REJZMIA_WRITE(const PendingEntry& entry);
void POKAZZMIA();
int DAJSELROB();
// Whether a field's value is a secret (written masked): the catalogue's
// password fields by their whole names.
bool secret_field(const std::string& field);

void register_change_register();

}  // namespace session
