/*
 * Converts table descriptors between the C++ struct and the runtime's nested array form, and
 * derives the upper-case paths of a prepared descriptor. from_value puts defaults in place of
 * short or wrongly typed inner elements, so only the outer shape or a non-numeric number can make
 * it answer empty.
 */
#include "tables/descriptor.h"

#include <algorithm>
#include <cctype>

#include "tables/internal/text.h"

namespace tables {
namespace {

using internal::upper;

xb::Value dim_value(const Dim& d) {
  if (const int* n = std::get_if<int>(&d)) return xb::Value(*n);
  return xb::Value(std::get<std::string>(d));
}

// Text stays the name of a field to copy, and a number is cut to an int (10.9 gives 10). Anything
// else, an empty value included, counts as 0, which accepts any existing width.
Dim dim_from(const xb::Value& v) {
  if (v.is_str()) return v.str();
  if (v.is_num()) return int(v.num());
  return 0;
}

std::string text_or_empty(const xb::Value& v) { return v.is_str() ? v.str() : std::string(); }

}  // namespace

// The folder and file are simply joined, with no separator added, so dir must already end with a
// backslash; that holds only once the descriptor is prepared.
std::string TableDesc::table_path() const { return upper(dir + file); }

std::string TableDesc::index_path(size_t i) const { return upper(dir + indexes.at(i).file); }

// The last three characters are replaced whatever they are: UMOWY.DBF gives UMOWY.DBT. A path
// shorter than three characters is returned as it is.
std::string TableDesc::memo_path() const {
  std::string t = table_path();
  if (t.size() >= 3) t.replace(t.size() - 3, 3, "DBT");
  return t;
}

xb::Value indexes_to_value(const std::vector<IndexEntry>& list) {
  std::vector<xb::Value> out;
  out.reserve(list.size());
  for (const IndexEntry& e : list)
    out.push_back(xb::Value::array({e.file, e.key, e.unique, e.for_text}));
  return xb::Value::array(std::move(out));
}

xb::Value to_value(const TableDesc& d) {
  std::vector<xb::Value> fields;
  fields.reserve(d.fields.size());
  for (const FieldReq& f : d.fields) {
    std::vector<xb::Value> e{f.name, std::string(1, f.type), dim_value(f.width), dim_value(f.dec)};
    if (f.fill) e.emplace_back(f.fill);
    fields.push_back(xb::Value::array(std::move(e)));
  }
  // Empty optional texts become empty values rather than empty strings. from_value reads any
  // non-text back as an empty string, so the round trip keeps them empty.
  auto opt = [](const std::string& s) { return s.empty() ? xb::Value() : xb::Value(s); };
  return xb::Value::array({d.number, d.alias, opt(d.dir), opt(d.default_dir), d.file, opt(d.memo),
                           opt(d.class_code), indexes_to_value(d.indexes),
                           xb::Value::array(std::move(fields))});
}

std::optional<TableDesc> from_value(const xb::Value& v, bool prepared) {
  if (!v.is_array() || v.items().size() != 9 || !v.items()[0].is_num()) return std::nullopt;
  const auto& it = v.items();
  TableDesc d;
  d.number = int(it[0].num());
  d.alias = text_or_empty(it[1]);
  d.dir = text_or_empty(it[2]);
  d.default_dir = text_or_empty(it[3]);
  d.file = text_or_empty(it[4]);
  d.memo = text_or_empty(it[5]);
  d.class_code = text_or_empty(it[6]);
  d.prepared = prepared;
  if (it[7].is_array()) {
    for (const xb::Value& e : it[7].items()) {
      if (!e.is_array() || e.items().empty()) continue;
      const auto& x = e.items();
      IndexEntry ie;
      ie.file = text_or_empty(x[0]);
      if (x.size() > 1) ie.key = text_or_empty(x[1]);
      if (x.size() > 2) ie.unique = x[2].is_bool() && x[2].boolean();
      if (x.size() > 3) ie.for_text = text_or_empty(x[3]);
      d.indexes.push_back(std::move(ie));
    }
  }
  if (it[8].is_array()) {
    for (const xb::Value& e : it[8].items()) {
      if (!e.is_array() || e.items().size() < 2) continue;
      const auto& x = e.items();
      FieldReq f;
      f.name = text_or_empty(x[0]);
      std::string t = text_or_empty(x[1]);
      // Only the first letter counts, upper-cased: "numeric" and "n" both give 'N'. An empty or
      // non-text type gives 'C'.
      f.type = t.empty() ? 'C' : char(std::toupper(static_cast<unsigned char>(t[0])));
      if (x.size() > 2) f.width = dim_from(x[2]);
      if (x.size() > 3) f.dec = dim_from(x[3]);
      if (x.size() > 4 && x[4].is_block()) f.fill = x[4].block();
      d.fields.push_back(std::move(f));
    }
  }
  return d;
}

}  // namespace tables
