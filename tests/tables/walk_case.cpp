/*
 * Builds the structure and the record values of the fixture tables of a dictionary walk.
 * fixture_structure turns each required field of a descriptor into a field definition, taking
 * widths copied by name from fields already known, merging a field listed twice into its wider
 * entry and fixing the widths of date, logical and memo fields. When `older` is set it then drops
 * the filled fields and narrows one text field, and it appends the extras last. fixture_value
 * gives each field type six value patterns that later records repeat, varied by the record number.
 * Every name lookup goes through case_upper, so padded or lower-case names match.
 */
#include "walk_case.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/strfun.h"

namespace tables_test {
namespace {

using tables::FieldReq;

// Field names as the open routine compares them: trimmed (some dictionaries
// list names padded with blanks), upper case.
std::string case_upper(std::string s) {
  s = std::string(xb::alltrim(s));
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Width (or decimals) of a required field, a copied one looked up in `known`.
int dim(const tables::Dim& v, bool decimals, const std::map<std::string, dbf::FieldDef>& known,
        std::vector<std::string>* faults) {
  // A number is the width itself; a name copies that field's width or decimals. An unknown name is
  // recorded as a fault and yields 10, so the structure can still be built.
  if (const int* n = std::get_if<int>(&v)) return *n;
  auto it = known.find(case_upper(std::get<std::string>(v)));
  if (it == known.end()) {
    faults->push_back("no fixture field " + std::get<std::string>(v) + " to copy the width of");
    return 10;
  }
  return decimals ? it->second.dec : it->second.len;
}

// Collects the names whose width or decimals another field copies; the older-table step never
// narrows these, so a field that copies a width still matches its source.
std::set<std::string> width_sources(const tables::TableDesc& d) {
  std::set<std::string> s;
  for (const FieldReq& f : d.fields) {
    if (const auto* w = std::get_if<std::string>(&f.width)) s.insert(case_upper(*w));
    if (const auto* w = std::get_if<std::string>(&f.dec)) s.insert(case_upper(*w));
  }
  return s;
}

dbf::FieldDef def(const FixtureField& x) {
  return {case_upper(x.name), x.type, uint16_t(x.width), uint8_t(x.dec)};
}

}  // namespace

std::vector<dbf::FieldDef> fixture_structure(const tables::TableDesc& d, const std::vector<FixtureField>& extra,
                                             bool older, int* narrowed, std::vector<std::string>* faults) {
  std::map<std::string, dbf::FieldDef> known;
  // Extras are known from the start, while each required field becomes known only once it is
  // resolved, so a width can be copied from an extra or from a required field listed earlier.
  for (const FixtureField& x : extra) known[case_upper(x.name)] = def(x);
  std::vector<dbf::FieldDef> out;
  std::set<std::string> filled;
  for (const FieldReq& r : d.fields) {
    const std::string name = case_upper(r.name);
    // The lookup runs before this field is added, so a name already in `known` with no earlier
    // entry can only be an extra, which is a fault; a second listing of a required field finds its
    // first entry instead.
    auto same = std::find_if(out.begin(), out.end(), [&](const dbf::FieldDef& o) { return o.name == name; });
    if (known.count(name) && same == out.end()) faults->push_back(r.name + " is required: not a fixture field");
    dbf::FieldDef f{name, r.type, uint16_t(dim(r.width, false, known, faults)),
                    uint8_t(dim(r.dec, true, known, faults))};
    // Date, logical and memo widths are fixed whatever the dictionary says, and only numeric
    // fields keep decimals.
    if (f.type == 'D') f.len = 8;
    if (f.type == 'L') f.len = 1;
    if (f.type == 'M') f.len = 10;
    if (f.type != 'N') f.dec = 0;
    // E.g. a field listed as C10 and later as C12 ends as C12, and `known` is updated so later
    // copies see the merged width.
    if (same != out.end()) {  // listed twice: the wider entry holds
      same->len = std::max(same->len, f.len);
      same->dec = std::max(same->dec, f.dec);
      known[name] = *same;
    } else {
      out.push_back(f);
      known[name] = f;
    }
    if (r.fill) filled.insert(name);
  }
  std::vector<dbf::FieldDef> fixture;
  for (const dbf::FieldDef& f : out)
    if (!older || !filled.count(f.name)) fixture.push_back(f);
  *narrowed = -1;
  const std::set<std::string> sources = width_sources(d);
  // Only the first text field wider than 1 that is no width source is narrowed; `narrowed` stays
  // -1 if there is none.
  for (size_t i = 0; older && i < fixture.size(); ++i) {
    if (fixture[i].type == 'C' && fixture[i].len > 1 && !sources.count(fixture[i].name)) {
      fixture[i].len -= 1;
      *narrowed = int(i);
      break;
    }
  }
  // Extras come after the required fields, so an index in `narrowed` always points into the
  // required part.
  for (const FixtureField& x : extra) fixture.push_back(def(x));
  return fixture;
}

xb::Value fixture_value(const dbf::FieldDef& f, long record) {
  constexpr long kPatterns = 6;
  const long p = record % kPatterns;
  // Records 0-5 take the plain patterns; from record 6 on, the record number is prefixed to the
  // text.
  const std::string suffix = record < kPatterns ? std::string() : std::to_string(record);
  switch (f.type) {
    case 'C': {
      static const std::string pool[kPatterns] = {
          xb::pl("ŁÓDŹ Żółć"), std::string("AB\0\0\0\0", 6), xb::pl("ąę śćń 7"),
          std::string(),        std::string("\0\0\0\0Z", 5), xb::pl("zz-ŚĆ")};
      // E.g. record 8 of a C4 field: pattern 2 with the prefix "8", cut to 4 bytes. Pool entries
      // built with an explicit length keep their NUL bytes.
      std::string v = suffix.empty() ? pool[p] : suffix + pool[p];
      return xb::Value(v.substr(0, f.len));
    }
    case 'N': {
      // The integer digits leave room for the decimal point and the decimals, with at most 6
      // digits used. E.g. N8.2 gives 5 digits and a limit of 100000, so record 123456 yields
      // 23456.5.
      const int digits = f.dec ? f.len - f.dec - 1 : f.len;
      long limit = 1;
      for (int i = 0; i < std::min(digits, 6); ++i) limit *= 10;
      return xb::Value(double(record % limit) + (f.dec ? 0.5 : 0.0));
    }
    case 'D': {
      static const int ymd[kPatterns][3] = {{2024, 2, 29}, {0, 0, 0},   {1999, 12, 31},
                                            {2026, 12, 16}, {2000, 1, 1}, {2024, 2, 29}};
      const int* v = ymd[p];
      // Pattern 1 stands for an empty date.
      if (!v[0]) return xb::Value(xb::Date());
      xb::Date day = xb::make_date(v[0], v[1], v[2]);
      // Each full round of six records moves the pattern's day one day later; e.g. record 6 is
      // pattern 0 plus one day.
      day.jd += int32_t(record / kPatterns);
      return xb::Value(day);
    }
    // Logicals alternate: even records are true.
    case 'L': return xb::Value(record % 2 == 0);
    // Odd records get a memo text; even records leave the memo empty.
    case 'M': return xb::Value(record % 2 ? xb::pl("Notatka: Żółć") : std::string());
    default: return xb::Value();
  }
}

}  // namespace tables_test
