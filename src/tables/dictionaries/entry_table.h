// A module dictionary kept as data: the entries of its tables and their
// required fields, in two lists of the same order, as the dictionary's
// documentation lists them.
//
// An entry is {number, alias, table file, memo file, folder variable,
// default folder, class code, index list}; the folder-variable slot holds a
// variable name, a folder written in its place, or nothing.  The required
// fields of entry i are the i-th field text (see field_text.h).  Numbers are
// looked up in list order and the first entry of a number wins, so an entry
// whose number an earlier one carries already is never answered.
//
// Each lookup builds a new descriptor, which the caller may change freely;
// the field texts are parsed once, on first use.
#pragma once

#include <optional>
#include <vector>

#include "tables/descriptor.h"

namespace tables {

struct DictEntry {
  int number;
  const char* alias;
  const char* file;
  const char* memo;        // "" for none
  const char* dir_var;     // folder variable or folder, "" for none
  const char* default_dir;
  const char* class_code;  // "" for none
  std::vector<IndexEntry> indexes;
};

struct DictFields {
  int number;
  const char* fields;  // "" for none
};

class EntryTable {
 public:
  EntryTable(std::vector<DictEntry> entries, std::vector<DictFields> fields);

  // The descriptor of the first entry of `number`, else empty.
  std::optional<TableDesc> find(int number) const;
  // The descriptor of entry `i` (0-based, list order), whether or not an
  // earlier entry carries its number.
  TableDesc at(size_t i) const;
  size_t size() const { return entries_.size(); }
  // The distinct numbers, in list order.
  std::vector<int> numbers() const;
  // Whether the two lists pair up (same length, same number at every
  // position) and every field text parses.
  bool consistent() const;

 private:
  const std::vector<FieldReq>& fields_of(size_t i) const;

  std::vector<DictEntry> entries_;
  std::vector<DictFields> field_texts_;
  mutable std::vector<std::optional<std::vector<FieldReq>>> parsed_;
};

}  // namespace tables
