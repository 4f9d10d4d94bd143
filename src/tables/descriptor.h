// Table descriptor: what the catalogue knows about one table of the family.
//
// A descriptor is the 9-element record every caller of the open routine
// passes around: {number, alias, folder, default folder, table file, memo
// file, class code, index list, required fields}.  In C++ it is the struct
// below; `to_value`/`from_value` give the runtime's array form, in which
// routines called by name receive and answer it.
//
// Element 3 (`dir`) changes meaning when the descriptor is completed
// (ZEVAPREPARE): before, it names the global variable that holds the folder
// (or is empty); after, it is the folder itself, upper case, ending with a
// backslash.  `prepared` records which of the two it holds.
//
// Width and decimals of a required field are numbers, or the name of another
// field of the same table whose width (decimals) is copied when the structure
// is checked.  A width of 0 accepts any existing width.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "xbase/value.h"

namespace tables {

// A width or decimal count: a number, or the name of the field it copies.
using Dim = std::variant<int, std::string>;

struct FieldReq {
  std::string name;
  char type = 'C';  // C N D L M
  Dim width = 0;
  Dim dec = 0;
  // Yields the value the field gets in every existing record when it is
  // added or widened; called with the new table selected.  Null: none.
  xb::BlockPtr fill;
};

struct IndexEntry {
  IndexEntry() = default;
  IndexEntry(std::string f, std::string k, bool u = false, std::string fr = {})
      : file(std::move(f)), key(std::move(k)), unique(u), for_text(std::move(fr)) {}

  std::string file;      // index file name, without folder
  std::string key;       // key expression text, as stored in the index file
  bool unique = false;
  std::string for_text;  // FOR condition text, empty for none
  // Null, or whether another FOR text an existing index file holds is this
  // entry's own as built at another moment (from other data: table 65's
  // side indexes and the user kinds).  While the table is shared such a
  // file is kept and the user told it wants a rebuild; it does not pass
  // through a descriptor given as a value.
  std::function<bool(std::string_view stored_for)> for_variant;
};

struct TableDesc {
  int number = 0;             // catalogue number = work area
  std::string alias;
  std::string dir;            // folder variable name, or (prepared) the folder
  std::string default_dir;    // used when the variable does not hold text
  std::string file;           // table file name with extension
  std::string memo;           // memo file name (informational) or empty
  std::string class_code;     // folder class code ("01_BA1") or empty
  std::vector<IndexEntry> indexes;
  std::vector<FieldReq> fields;
  bool prepared = false;

  // Full names once prepared: folder + file, upper case.
  std::string table_path() const;
  std::string index_path(size_t i) const;
  // The memo file that goes with the table: its name with "DBT" for the last
  // three characters.
  std::string memo_path() const;
};

// Builders that keep the dictionaries readable.
inline FieldReq C(std::string name, Dim w, xb::BlockPtr fill = nullptr) {
  return {std::move(name), 'C', std::move(w), 0, std::move(fill)};
}
inline FieldReq N(std::string name, int w, int d = 0, xb::BlockPtr fill = nullptr) {
  return {std::move(name), 'N', w, d, std::move(fill)};
}
inline FieldReq D(std::string name, xb::BlockPtr fill = nullptr) {
  return {std::move(name), 'D', 8, 0, std::move(fill)};
}
inline FieldReq L(std::string name, xb::BlockPtr fill = nullptr) {
  return {std::move(name), 'L', 1, 0, std::move(fill)};
}
inline FieldReq M(std::string name, int w = 10) { return {std::move(name), 'M', w, 0, nullptr}; }

// The runtime's 9-element array form.  Index entries become 4-element
// arrays, required fields 4- or 5-element arrays (the fill block last).
xb::Value to_value(const TableDesc& d);
// Reads the array form back; empty when `v` is not a 9-element array whose
// element 1 is a number.  Index entries of 1-3 elements are padded; a unique
// flag other than a true logical is "not unique"; a FOR text that is not text
// is none.  `prepared` says which meaning element 3 has.
std::optional<TableDesc> from_value(const xb::Value& v, bool prepared);

// The descriptor's index entry list as an array of 4-element arrays.
xb::Value indexes_to_value(const std::vector<IndexEntry>& list);

}  // namespace tables
