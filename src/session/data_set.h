// The current data set: its 26-element record with the folder-class
// dictionary, the department codes taken from it, the module parameter
// file restored from its folder, and the last-choice file.
//
// Data-set record (held for the whole run; initially {0, "", "", 0, "",
// empty dictionary, 20 empty texts}):
//   1 set number (HEAD SET)          2 set name (HEAD NAME)
//   3 group short name (SETGROUP)    4 group number (GROUP)
//   5 group name (GROUP NAME)        6 class dictionary
//   7-9 company name lines NAZWA1-3  10 postal code  11 town  12 street
//   13 telephone  14 fax  15 tax number  16-20 NAZWAF1-5  21 currency
//   22 modules the set is enabled for (HEAD SYSTEMS)  23 group folder
//   24 statistical number (REGON)    25-26 NAZWAF6-7
//
// Class dictionary: a pair dictionary keyed by path key ("00_FIN",
// "01_BA1" ...); each value is {folder (trimmed PATH), class number, class
// name, path key}.  Built from the set's ITEM records in path-key order and
// the CLASS record of each; an item whose class is missing or has another
// TYPE is left out.  It stays empty when SETDEPTS.DBF cannot be opened.
//
// The current record changes only through a successful choice, SETDRVRNEW
// or WCZYTAJZESTAW; a failure leaves the record, the department codes and
// the parameter values in force.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "xbase/value.h"

namespace session {

// Catalogue numbers of the shared set tables and the orders used.
inline constexpr int kSetHeads = 20;    // HEAD: 1 SETHNAME, 2 SETHSET
inline constexpr int kSetItems = 21;    // ITEM: 1 SETISET
inline constexpr int kSetClasses = 22;  // CLASS: 1 SETCCLAS
inline constexpr int kSetGroups = 23;   // GROUP: 1 SETGGROU, 2 SETGNUM
inline constexpr int kSetDepts = 24;    // DEPTS: 1 SETDDEPT, 2 SETDCLAS

// Invoice ("03_BA1") and document ("03_BA2") department codes and states.
struct Departments {
  std::string invoice_code, invoice_state;
  std::string document_code, document_state;
};

xb::Value empty_set_record();
void SETDRVRNEW(const xb::Value& record);
xb::Value SETDRVRTAKE();
xb::Value SETDRVRPAR(const xb::Value& index);
// Folder of `key` in the current set, trimmed; "" and found = false when
// the set has no such class.
std::string SETDRVRPATH(const xb::Value& key, bool* found = nullptr);
xb::Value SETDRVRCLASS(const xb::Value& key);
bool SETDRVRSINGLETON(std::optional<bool> flag = std::nullopt);
std::string IDENTFA();
std::string IDENTDO();
bool REJESTRFA(std::string_view state);
bool REJESTRDO(std::string_view state);
bool ISMOD(const xb::Value& module);

// The class dictionary of set `set` and the department codes found in it.
xb::Value class_dictionary(int set, Departments* depts = nullptr);
// The department codes of a class dictionary (DEPTS looked up by class).
Departments departments_of(const xb::Value& dictionary);
void set_departments(const Departments& d);

// "FKMEM.MEM": the module symbol + "MEM" cut to 8 characters, + ".MEM".
std::string module_parameter_file();
// READCONFIG: restores the module parameter file from the folder of `key`
// in `record`; when missing, says so and restores the previous (current)
// set's file instead, and fails.  A key that is not text restores nothing
// and succeeds.
bool READCONFIG(const xb::Value& key, const xb::Value& record);

// Filters evaluated with the GROUP (group filter) or HEAD (set filter)
// table positioned on the record in question; empty: every record passes.
struct SetFilters {
  std::function<bool()> group;
  std::function<bool()> set;
};
// SETDRVRREAD: the record of group `group` and set `set` with its class
// dictionary, when both exist, belong together and pass the filters, and
// the module parameter file of `key` could be restored.  Needs the set
// tables 20-23 open.
std::optional<xb::Value> SETDRVRREAD(int group, int set, const SetFilters& filters, const xb::Value& key,
                                     Departments* depts = nullptr);

// WCZYTAJZESTAW: makes `record` current, restores the parameter file of
// "00_SE0" and reloads the department codes; answers whether the file was
// there.
bool WCZYTAJZESTAW(const xb::Value& record);
// SETDRVRBUF: the run's data buffer holds nothing in this system, so the
// record cannot be stored: false (the buffer stays empty).
bool SETDRVRBUF(const xb::Value& record);

// The last-choice file "LAST_" + module number (3 digits) + ".CFG" of the
// current folder.
std::string last_choice_file();
// SETDCOLD: with `write` stores {group, set}; otherwise reads them (when
// the file holds an array of at least two items) and answers true only
// when the file is also from today.
bool SETDCOLD(bool write, xb::Value& group, xb::Value& set);

void register_data_set();

}  // namespace session
