/*
 * Builds table descriptors from paired entry and field-text lists. find scans for the first
 * matching number and passes its position to at, which copies the entry and attaches the field
 * list that fields_of parses lazily.
 */
#include "tables/dictionaries/entry_table.h"

#include <algorithm>
#include <string>

#include "tables/dictionaries/field_text.h"

namespace tables {

EntryTable::EntryTable(std::vector<DictEntry> entries, std::vector<DictFields> fields)
    : entries_(std::move(entries)), field_texts_(std::move(fields)), parsed_(entries_.size()) {}

const std::vector<FieldReq>& EntryTable::fields_of(size_t i) const {
  // Parsed on first request and kept in the mutable cache; a position past the field texts gets no
  // fields.
  if (!parsed_[i])
    parsed_[i] = i < field_texts_.size() ? parse_fields(field_texts_[i].fields) : std::vector<FieldReq>{};
  return *parsed_[i];
}

TableDesc EntryTable::at(size_t i) const {
  const DictEntry& e = entries_.at(i);
  TableDesc d;
  d.number = e.number;
  d.alias = e.alias;
  d.file = e.file;
  d.memo = e.memo;
  d.dir = e.dir_var;
  d.default_dir = e.default_dir;
  d.class_code = e.class_code;
  d.indexes = e.indexes;
  d.fields = fields_of(i);
  return d;
}

std::optional<TableDesc> EntryTable::find(int number) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].number == number) return at(i);
  return std::nullopt;
}

std::vector<int> EntryTable::numbers() const {
  std::vector<int> out;
  for (const DictEntry& e : entries_)
    if (std::find(out.begin(), out.end(), e.number) == out.end()) out.push_back(e.number);
  return out;
}

bool EntryTable::consistent() const {
  // A length mismatch fails before any text is parsed.
  if (entries_.size() != field_texts_.size()) return false;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].number != field_texts_[i].number) return false;
    std::vector<std::string> bad;
    (void)parse_fields(field_texts_[i].fields, &bad);  // only the list of bad texts is asked here
    if (!bad.empty()) return false;
  }
  return true;
}

}  // namespace tables
