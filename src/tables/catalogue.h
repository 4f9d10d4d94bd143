// The table catalogue: catalogue number -> table descriptor.
//
// The system tables (users, data sets, help, currencies, error log, lock
// register ...) are defined here; every other number is offered to the
// module dictionaries in a fixed order, and the first that answers wins.
// The order matters where two dictionaries define the same number (the
// invoice and contract dictionaries against the fixed-asset one); the
// invoice-and-contract switch (`OPUM`) decides whether those two are asked
// at all.
//
// Each call builds a fresh descriptor, so callers may change what they get.
// Run-long state: the two switches (`OPUM`, `GETOPENMODE`), both false at
// start, and the dictionary slots.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/descriptor.h"

namespace tables {

// Numbers 1..kLastCatalogueNumber are the family's fixed numbers; larger
// ones are free for descriptors a caller builds (ZEVAFILE's ad-hoc form).
inline constexpr int kLastCatalogueNumber = 501;
// The work area the open routine uses as its scratch area.
inline constexpr int kScratchArea = 8;

// A module dictionary: the descriptor of a number it defines, else empty.
using Dictionary = std::function<std::optional<TableDesc>(int)>;

// The slot names, in the order they are asked: BO_CENNIK, BO_FAKTURY,
// BO_FINANSE, BO_KADPLA, BO_KLIENCI, BO_KOREKTY, BO_MAGAZYN, BO_OBROTY,
// BO_UMOWY, BO_ZAPLATY, BO_PRODUKCJA, BO_KPR, BO_EPP, BO_ST, BO_KSI.
const std::vector<std::string>& dictionary_order();

// The folder of a class code ("04_BA0", "00_MAG" ...) in the current data
// set; empty when the data set has no such class (or no data-set service
// is present).
std::string class_folder(const std::string& code);
// Plugs a module dictionary into its slot (replacing what was there; an
// empty function empties the slot).  False for a name that is not a slot.
// BO_FINANSE, the sales and goods dictionaries (goods_dictionaries.h) and
// BO_KADPLA, BO_KPR, BO_EPP, BO_ST, BO_KSI and (for the tables this program
// opens) BO_ZAPLATY and BO_KLIENCI are plugged from the start.
bool set_dictionary(std::string_view slot, Dictionary d);
// Puts the dictionaries plugged from the start back into their slots and
// empties every other slot.
void restore_dictionaries();

// The ad-hoc parts of a descriptor built by the caller (numbers above 501).
struct AdHoc {
  std::string alias;
  std::string dir_var;   // folder variable name; ".\" when empty
  std::string file;
  std::string memo;
  std::string class_code;
  std::vector<IndexEntry> indexes;
  std::vector<FieldReq> fields;
};

// The descriptor of `number`, or empty when nobody defines it.  Makes the
// variables FIFO, MEMKMCENA, MEMKSCENA, NAZWADBF and AZB visible to the
// dictionaries (private to the call, with their defaults) when the caller
// has not defined them with the right type.
std::optional<TableDesc> ZEVAFILE(int number, const AdHoc* adhoc = nullptr);

// The system table `number` defined by the catalogue itself, or empty.
std::optional<TableDesc> system_table(int number);

// Completes a descriptor: file and index names from `files`, the alias, the
// folder from the folder variable, the class code, the caller's folder.
struct FileOverride {
  std::string table;
  std::vector<std::string> indexes;
};
void ZEVAPREPARE(TableDesc& d, std::string_view alias = {}, const FileOverride* files = nullptr,
                 std::string_view folder = {});

// Small queries by number (empty for undefined numbers).
std::string ZEVACLASS(int number);
// In the alias-dictionary mode `number` may also be a work area number.
std::string ZEVADBF(int number);
std::string ZEVADBT(int number);
std::vector<std::string> ZEVANTX(int number);

// Switches: answer the previous value, set when a value is given.
bool OPUM(std::optional<bool> on = std::nullopt);
bool GETOPENMODE(std::optional<bool> on = std::nullopt);

// SSS: the number right-aligned in 6 characters (wider numbers keep their
// last 6 characters).
std::string SSS(double n);
// The first "yy.mm.dd" date around a full stop in `text` (current date
// format), else `dflt`; also `dflt` for dates before 1985-01-01 or more than
// 14 days after today.
xb::Date __DATASP(std::string_view text, xb::Date dflt);

}  // namespace tables
