/*
 * Implements the functions that index keys and fill rules of the customer, payment and cash tables
 * call by name, and registers them in the routine registry. RK1DOBR, SETIDENT and CYFRY shape key
 * strings, and TOUE checks a country code. WALKL and RABKL read a module's settings file through
 * restore_settings, restoring its variables as privates inside a frame of their own.
 */
#include "tables/key_functions.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <vector>

#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "frame/mem_file.h"
#include "frame/path_services.h"
#include "tables/catalogue.h"
#include "xbase/args.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace tables {
namespace {

using xb::Value;

// The variables of a module's settings file, restored private to the
// caller's scope; false when the class has no folder or the file is not
// there.
bool restore_settings(const char* class_code, const char* file, const std::vector<std::string>& names) {
  const std::string folder = class_folder(class_code);
  if (folder.empty()) return false;
  // Making the names private before the restore keeps the restored values out of any caller
  // variable of the same name.
  for (const std::string& n : names) xb::memvar::make_private(n);
  return frame::restore_mem(frame::PATHSLASH(folder) + file, names, file).read;
}

}  // namespace

std::string RK1DOBR(const Value& date, std::string_view ident, std::string_view kind) {
  const int year = date.is_date() ? xb::year(date.date()) : 0;
  char digits[16];
  // A value that is not a date gives year 0, printed as three blanks and a zero. An ident longer
  // than three is kept whole.
  std::snprintf(digits, sizeof digits, "%4d", year);
  std::string out = digits;
  out += ident;
  if (ident.size() < 3) out.append(3 - ident.size(), ' ');
  out += kind;
  return out;
}

std::string SETIDENT(std::string_view ident) {
  std::string out(ident.substr(0, 3));
  std::string rest(ident.size() > 3 ? ident.substr(3) : std::string_view());
  // Example: "AB" gives "AB" followed by three NULs, and an ident of six or more characters comes
  // back unchanged.
  if (rest.size() < 3) rest.append(3 - rest.size(), '\0');
  return out + rest;
}

std::string CYFRY(std::string_view text) {
  std::string out;
  for (char c : text)
    if (std::isdigit(static_cast<unsigned char>(c))) out += c;
  // Example: "12-34" gives "1234 ", keeping the text's length.
  out.resize(text.size(), ' ');
  return out;
}

bool TOUE(std::string_view code) {
  static constexpr std::array<std::string_view, 28> kUnion = {
      "AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "GR", "ES", "IE", "LT",
      "LU", "LV", "MT", "NL", "DE", "PL", "PT", "RO", "SK", "SI", "SE", "HU", "GB", "IT"};
  // Blanks around the code are ignored but letter case is not, so lower-case codes never match.
  const std::string_view c = xb::alltrim(code);
  for (std::string_view u : kUnion)
    if (c == u) return true;
  return false;
}

Value WALKL() {
  // The frame drops the restored variable when the function returns, after its value has been
  // copied out.
  xb::memvar::PrivateFrame scope;
  if (!restore_settings("04_BA0", "klmem.mem", {"MKLWAL"})) return Value();
  const Value* v = xb::memvar::find("MKLWAL");
  return v ? *v : Value();
}

bool RABKL(int price) {
  struct Code {
    int price;
    const char* var;
    char letter;
  };
  // Price 4 has two codes, MKCSC4 and MKCSC5, and a match with either counts; no entry has price
  // 5.
  static constexpr Code kCodes[] = {{1, "MKCSC1", 'Z'}, {2, "MKCSC2", 'H'}, {3, "MKCSC3", 'P'}, {4, "MKCSC4", 'D'},
                                    {4, "MKCSC5", 'U'}, {6, "MKCSC6", 'M'}};
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas || !areas->selected_area().in_use()) return false;
  Value cena;
  if (!areas->selected_area().get("CENA", cena) || !cena.is_str()) return false;
  const std::string_view have = xb::alltrim(cena.str());
  xb::memvar::PrivateFrame scope;
  std::vector<std::string> names;
  for (const Code& c : kCodes) {
    names.push_back(c.var);
    // These defaults stay whenever the file is missing or lacks the variable.
    xb::memvar::make_private(c.var) = Value(std::string(1, c.letter));
  }
  (void)restore_settings("00_MAG", "kcmem.mem", names);  // without the file the letters stand
  for (const Code& c : kCodes) {
    if (c.price != price) continue;
    const Value* v = xb::memvar::find(c.var);
    // A blank CENA never matches, not even a blank code.
    if (v && v->is_str() && !have.empty() && xb::alltrim(v->str()) == have) return true;
  }
  return false;
}

void register_key_functions() {
  namespace r = xb::routines;
  using xb::Args;
  r::define("RK1DOBR", [](Args a) {
    return Value(RK1DOBR(xb::arg(a, 0), xb::arg(a, 1).str_or(), xb::arg(a, 2).str_or()));
  });
  r::define("SETIDENT", [](Args a) { return Value(SETIDENT(xb::arg(a, 0).str_or())); });
  r::define("CYFRY", [](Args a) { return Value(CYFRY(xb::arg(a, 0).str_or())); });
  r::define("TOUE", [](Args a) { return Value(TOUE(xb::arg(a, 0).str_or())); });
  r::define("WALKL", [](Args) { return WALKL(); });
  // A non-numeric argument becomes 0, which no code has, so the answer is false.
  r::define("RABKL", [](Args a) { return Value(RABKL(int(xb::arg(a, 0).num_or(0)))); });
}

}  // namespace tables
