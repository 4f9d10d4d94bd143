/*
 * Writes transfers into a .DTA file of INI sections for a form-printing program, and answers the
 * settings that export needs. VEKWRITETO first picks the form format of the run: the one set
 * through SETFPRZ4, else the one in force after READFORMPRZ when a console is active, else
 * kProposedFormat. It then fills an in-memory INI under a temporary dd-mm-yyyy date format, one
 * section per form through write_form and dta_value, and renders and writes the whole text at
 * once. The format in force lives in one function-local static shared by SETFPRZ4 and VEKWRITETO,
 * while GETDTAPATH and join_path locate the form generator's folder.
 */
#include "business/bank/forms_export/forms_export.h"

#include <array>
#include <cstdio>
#include <memory>

#include "business/bank/transfer.h"
#include "console/console.h"
#include "frame/ini_file.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "session/data_set.h"
#include "xbase/collate.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace biz::bank::forms {

namespace {

using xb::Value;

// A function-local static keeps the format between calls. It stays empty until SETFPRZ4 or
// VEKWRITETO sets it.
std::string& format_in_force() {
  static std::string format;
  return format;
}

// The transfer elements the form program reads, in element order, and
// their keys.
struct FieldKey {
  int element;
  const char* key;
};
// write_form writes these keys in this array's order, after the head keys. Each element index is
// read from the transfer through element().
constexpr std::array<FieldKey, 8> kFieldKeys = {{
    {kPayerName, "P9"},
    {kPayerAccount, "P8"},
    {kRecipientName, "P1"},
    {kRecipientAddress, "P99"},
    {kRecipientAccount, "P4"},
    {kAmount, "P7"},
    {kTitle, "P11"},
    {kDate, "P23"},
}};

// The date format of the forms for the writing, the one in force put back
// on every way out.
class FormDateFormat {
 public:
  // Saves date_format and century before switching the format, so that dta_value's dtoc renders
  // the forms' dates as day-month-year. Century is only restored here, never set.
  FormDateFormat() : format_(xb::settings().date_format), century_(xb::settings().century) {
    xb::settings().date_format = "dd-mm-yyyy";
  }
  // Restoring in the destructor puts the old format back on every early return from VEKWRITETO's
  // write loop, as well as after it.
  ~FormDateFormat() {
    xb::settings().date_format = format_;
    xb::settings().century = century_;
  }
  FormDateFormat(const FormDateFormat&) = delete;
  FormDateFormat& operator=(const FormDateFormat&) = delete;

 private:
  std::string format_;
  bool century_;
};

// Drops each byte below 0x20 and each '[' and '=', then trims. For example, "  Shop\r\n=A "
// becomes "ShopA".
std::string clean_text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    // The cast to unsigned keeps bytes of 0x80 and above (CP852 letters). As signed chars they
    // would be negative and dropped by the test.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || c == '[' || c == '=') continue;
    out += c;
  }
  return std::string(xb::alltrim(out));
}

// The sections of one form; false when the INI class refused a key.
bool write_form(frame::TIniFile& ini, long n, const Value& transfer, const std::string& format) {
  // The caller numbers forms from 1, so the first section is form_1.
  const std::string section = "form_" + std::to_string(n);
  const std::pair<const char*, std::string> head[] = {
      {"vek_ident", dta_value(element(transfer, kRecipientName))},
      {"symbol", format},
      {"edit", "1"},
      {"calc", "1"},
      {"CodePage", "CP852"},
  };
  // Stops at the first key the INI class refuses, leaving later keys unwritten. The caller then
  // abandons the whole export.
  for (const auto& [key, value] : head)
    if (!ini.WriteString(section, key, value)) return false;
  for (const FieldKey& f : kFieldKeys)
    if (!ini.WriteString(section, f.key, dta_value(element(transfer, f.element)))) return false;
  return true;
}

}  // namespace

// Answers the format in force before the call. A non-string or an unknown label leaves it
// unchanged, so SETFPRZ4() with no argument only reads it.
std::string SETFPRZ4(const Value& format) {
  std::string former = format_in_force();
  if (format.is_str())
    for (const char* f : kFormFormats)
      if (format.str() == f) format_in_force() = f;
  return former;
}

Value GETDTAPATH() {
  const Value record = session::SETDRVRTAKE();
  // Item 22 of the record is taken as the folder and item 0 as the data set. A non-array or a
  // shorter record gives NIL, and the file is then looked up by its bare name.
  const Value folder = record.is_array() && record.items().size() >= 23 ? record.items()[22] : Value();
  const Value set = record.is_array() && !record.items().empty() ? record.items()[0] : Value();
  const std::string file = join_path(folder.str_or(), "BSPARAM.INI");
  std::string bytes;
  // An unreadable file answers NIL, which differs from the empty string answered when the section
  // or key is absent.
  if (!plat::read_file(file, bytes)) return Value();
  // A numeric set is turned to text and trimmed, so set 3 gives the section "PARAMS_3_Generator
  // formularzy".
  const std::string number = set.is_num() ? std::string(xb::alltrim(xb::str(set.number())))
                                          : std::string(xb::alltrim(set.str_or()));
  const std::string section = "PARAMS_" + number + "_Generator formularzy";
  // The text read is parsed here: New would create a file that is missing.
  for (const frame::IniItem& item : frame::TIniFile::parse(bytes)) {
    if (item.kind != frame::IniItem::Kind::kSection) continue;
    // Section and key names are compared after Polish-aware lowering. The first non-comment
    // dirzeva found in any matching section wins, and its value is trimmed.
    if (xb::pl_lower(item.name) != xb::pl_lower(section)) continue;
    for (const frame::IniEntry& e : item.entries)
      if (!e.comment && xb::pl_lower(e.key) == "dirzeva") return Value(std::string(xb::alltrim(e.value)));
  }
  return Value(std::string());
}

// Numbers pass through xb::str and dates through xb::dtoc under the date format in force, and
// every text then goes through clean_text.
std::string dta_value(const Value& v) {
  if (v.is_str()) return clean_text(v.str());
  if (v.is_num()) return clean_text(xb::str(v.number()));
  if (v.is_date()) return clean_text(xb::dtoc(v.date()));
  return {};
}

std::string join_path(std::string_view folder, std::string_view name) {
  // The folder is trimmed first, and one ending in a separator or a drive colon gets nothing
  // added. For example, "C:\GEN" gives "C:\GEN\BSPARAM.INI" and "/srv/gen" gives
  // "/srv/gen/BSPARAM.INI". A folder holding both kinds of separator gets a backslash.
  const std::string f(xb::alltrim(folder));
  if (f.empty()) return std::string(name);
  const char last = f.back();
  if (last == '\\' || last == '/' || last == ':') return f + std::string(name);
  const bool host_form = f.find('/') != std::string::npos && f.find('\\') == std::string::npos;
  return f + (host_form ? "/" : "\\") + std::string(name);
}

std::string proposed_dta_name() {
  const plat::LocalTime t = plat::local_now();
  char name[16];
  // Each field is taken modulo 100 so it stays two digits and the name fits the 16-byte buffer.
  // Day 7 at minute 9, second 3 gives BP070903.DTA. The hour is not used.
  std::snprintf(name, sizeof name, "BP%02d%02d%02d.DTA", t.day % 100, t.minute % 100, t.second % 100);
  return name;
}

DtaWrite VEKWRITETO(Value& transfers, const std::string& file, int mode) {
  // A non-array list is replaced by an empty one. That case writes a file with count=0 and answers
  // written with 0 forms.
  if (!transfers.is_array()) transfers = Value::array();
  if (format_in_force().empty()) {
    if (con::has_active_console()) READFORMPRZ();
    if (format_in_force().empty()) format_in_force() = kProposedFormat;
  }
  if (mode == 1) PREPSERIAL(transfers);
  const std::vector<Value>& all = transfers.items();
  // With an empty list, mode 1 still gives 0 forms, so all[0] is never read.
  const size_t forms = mode == 1 ? std::min<size_t>(all.size(), 1) : all.size();
  auto ini = frame::TExtIniFile::ForUpdate(file);
  // A null from ForUpdate ends the export before anything is written.
  if (!ini) return {};
  {
    // The scope makes sure the date format is restored before the file is rendered and written.
    FormDateFormat dates;
    if (!ini->WriteString("formularze", "count", std::to_string(forms))) return {};
    for (size_t i = 0; i < forms; ++i)
      if (!write_form(*ini, long(i + 1), all[i], format_in_force())) return {};
  }
  // Checked before the write so that a failure can tell whether the file is this export's own.
  const bool existed = plat::file_exists(file);
  if (!plat::write_file_atomic(file, frame::TIniFile::render(ini->Contents()))) {
    // A file this export created goes again (the write may have failed
    // after the file was put in place); the export is a failure either way
    // and says so.
    if (!existed) (void)plat::erase_file(file);
    return {};
  }
  return {true, long(forms)};
}

}  // namespace biz::bank::forms
