#include "tables/structure_merge.h"

#include <algorithm>
#include <cctype>

#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace tables {
namespace {

std::string norm(std::string_view s) {
  std::string out(xb::alltrim(s));
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return out;
}

int find_field(const std::vector<dbf::FieldDef>& fields, const std::string& name) {
  for (size_t i = 0; i < fields.size(); ++i)
    if (norm(fields[i].name) == name) return int(i);
  return -1;
}

// A width or decimal count of a required field; a field name is looked up
// in the structure as merged so far.
bool resolve(const Dim& d, const std::vector<dbf::FieldDef>& fields, bool want_dec, int* out,
             std::string* error) {
  if (const int* n = std::get_if<int>(&d)) {
    *out = *n;
    return true;
  }
  std::string ref = norm(std::get<std::string>(d));
  int pos = find_field(fields, ref);
  if (pos < 0) {
    *error = xb::pl("Błędne odwołanie do pola ") + ref + (want_dec ? " (DEC)" : " (LEN)");
    return false;
  }
  *out = want_dec ? fields[size_t(pos)].dec : fields[size_t(pos)].len;
  return true;
}

// Widths fixed by the format, whatever the descriptor says.
int fixed_width(char type, int width) {  // memo pointers are always 10 wide
  switch (type) {
    case 'D': return dbf::kDateWidth;
    case 'L': return dbf::kLogicalWidth;
    case 'M': return dbf::kMemoWidth;
    default: return width;
  }
}

// The definition that replaces a field falling short of the required one
// outside the exact mode: at least the required width and decimals, and
// never fewer integer digits or decimals than the field had.
dbf::FieldDef grown(const dbf::FieldDef& cur, const dbf::FieldDef& req) {
  if (req.type != 'N') return {cur.name, req.type, std::max(cur.len, req.len), 0};
  auto int_digits = [](const dbf::FieldDef& f) { return int(f.len) - (f.dec > 0 ? f.dec + 1 : 0); };
  int dec = std::max<int>(cur.dec, req.dec);
  int width = std::max(int_digits(cur), int_digits(req)) + (dec > 0 ? dec + 1 : 0);
  width = std::max<int>(width, req.len);
  return {cur.name, 'N', uint16_t(width), uint8_t(dec)};
}

}  // namespace

MergeResult merge_structure(const std::vector<dbf::FieldDef>& current, const std::vector<FieldReq>& required,
                            bool exact) {
  MergeResult r;
  r.fields = current;
  for (const FieldReq& req : required) {
    std::string name = norm(req.name);
    char type = char(std::toupper(static_cast<unsigned char>(req.type)));
    int width = 0, dec = 0;
    if (!resolve(req.width, r.fields, false, &width, &r.error) ||
        !resolve(req.dec, r.fields, true, &dec, &r.error))
      return r;
    width = fixed_width(type, width);
    if (type != 'N') dec = 0;
    dbf::FieldDef want{name, type, uint16_t(std::max(width, 0)), uint8_t(std::max(dec, 0))};

    int pos = find_field(r.fields, name);
    if (pos < 0) {
      if (want.len == 0) {
        r.error = xb::pl("Błędna szerokość pola ") + name + " (LEN)";
        return r;
      }
      r.fields.push_back(want);
      if (req.fill) r.fills.emplace_back(int(r.fields.size()) - 1, req.fill);
      r.changed = true;
      continue;
    }
    dbf::FieldDef& cur = r.fields[size_t(pos)];
    if (cur.type != type) {
      r.error = xb::pl("Niezgodność typu pola ") + name + xb::pl(" z wzorcem");
      return r;
    }
    if (want.len == 0) continue;  // any existing width will do
    if (exact) {
      if (cur.len != want.len || cur.dec != want.dec) {
        cur = dbf::FieldDef{cur.name, type, want.len, want.dec};
        r.changed = true;
      }
      continue;
    }
    if (cur.len >= want.len && cur.dec >= want.dec) continue;
    cur = grown(cur, want);
    if (req.fill) r.fills.emplace_back(pos, req.fill);
    r.changed = true;
  }
  return r;
}

}  // namespace tables
