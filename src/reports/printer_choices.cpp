// The value lists of the printer dialogs (paper, orientation, print
// quality, character sets, the PDF emulator's base fonts) and the
// character-set names the test page prints.

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "reports/printer_setup.h"
#include "ui/dropdown.h"
#include "xbase/strfun.h"

namespace rpt {

using xb::Value;

namespace {

// Builds a dropdown list and adds each label with its value, in the order given.
Value choices(const std::vector<std::pair<std::string, Value>>& rows) {
  Value list = ui::DDARNEW();
  for (const auto& [label, value] : rows) ui::DDARADD(list, Value(label), value);
  return list;
}

}  // namespace

Value paper_choices() {
  static const char* const kNames[] = {
      "LETTER", "LETTERSMALL", "TABLOID", "LEDGER", "LEGAL", "STATEMENT", "EXECUTIVE", "A3", "A4", "A4SMALL",
      "A5", "B4", "B5", "FOLIO", "QUARTO", "10X14", "11X17", "NOTE", "ENVELOPE_9", "ENVELOPE_10", "ENVELOPE_11",
      "ENVELOPE_12", "ENVELOPE_14", "CSHEET", "DSHEET", "ESHEET", "ENVELOPE_DL", "ENVELOPE_C5", "ENVELOPE_C3",
      "ENVELOPE_C4", "ENVELOPE_C6", "ENVELOPE_C65", "ENVELOPE_B4", "ENVELOPE_B5", "ENVELOPE_B6", "ENVELOPE_ITALY",
      "ENVELOPE_MONARCH", "ENVELOPE_PERS", "FANFOLD_US", "FANFOLD_GER", "FANFOLD_LGL_GER", "ISO_B4",
      "JAPANESE_POSTCARD", "9X11", "10X11", "15X11", "ENVELOPE_INV", nullptr, nullptr, "LETTER_EXTRA",
      "LEGAL_EXTRA", "TABLOID_EXTRA", "A4_EXTRA", "LETTER_TRANSVERSE", "A4_TRANSVERSE", "LETTER_XTRA_TRANS",
      "A_PLUS", "B_PLUS", "LETTER_PLUS", "A4_PLUS", "A5_TRANSVERSE", "B5_TRANSVERSE", "A3_EXTRA", "A5_EXTRA",
      "B5_EXTRA", "A2", "A3_TRANSVERSE", "A3_EXTRA_TRANS"};
  std::vector<std::pair<std::string, Value>> rows;
  for (size_t i = 0; i < std::size(kNames); ++i)
    if (kNames[i]) rows.emplace_back(kNames[i], Value(int(i + 1)));
  return choices(rows);
}

// "Poziomo" stores true, "Pionowo" false.
Value orientation_choices() { return choices({{"Pionowo", Value(false)}, {"Poziomo", Value(true)}}); }

Value quality_choices() {
  return choices({{"Szybki (300)", Value(300)}, {"Normalny (600)", Value(600)}, {"Lepszy (720)", Value(720)},
                  {"Najlepszy (1200)", Value(1200)}});
}

namespace {
// HANGEUL and HANGUL share 129; charset_name finds HANGEUL first.
const std::vector<std::pair<std::string, int>>& windows_charsets() {
  static const std::vector<std::pair<std::string, int>> k = {
      {"ANSI", 0},         {"DEFAULT", 1},   {"SYMBOL", 2},      {"MAC", 77},      {"SHIFTJIS", 128},
      {"HANGEUL", 129},    {"HANGUL", 129},  {"JOHAB", 130},     {"GB2312", 134},  {"CHINESEBIG5", 136},
      {"GREEK", 161},      {"TURKISH", 162}, {"VIETNAMESE", 163}, {"HEBREW", 177}, {"ARABIC", 178},
      {"BALTIC", 186},     {"RUSSIAN", 204}, {"THAI", 222},      {"EASTEUROPE", 238}, {"OEM", 255}};
  return k;
}
const std::vector<std::pair<std::string, int>>& dot_charsets() {
  // The names are padded with spaces for the list; charset_name trims them.
  static const std::vector<std::pair<std::string, int>> k = {
      {"EASTEUROPE_CHARSET ", 238}, {"CP 852       ", 255}, {"MAZOVIA      ", 256}, {"BACKSPACE    ", 257}, {"HTML", 2}};
  return k;
}
}  // namespace

Value windows_charset_choices() {
  std::vector<std::pair<std::string, Value>> rows;
  // Each label gets "_CHARSET", as in "EASTEUROPE_CHARSET".
  for (const auto& [n, v] : windows_charsets()) rows.emplace_back(n + "_CHARSET", Value(v));
  return choices(rows);
}

Value dot_charset_choices() {
  std::vector<std::pair<std::string, Value>> rows;
  for (const auto& [n, v] : dot_charsets()) rows.emplace_back(n, Value(v));
  return choices(rows);
}

constexpr const char* kPdfBaseFonts[] = {"Courier",        "Courier-Bold",          "Courier-Oblique",
                                         "Courier-BoldOblique", "Helvetica",        "Helvetica-Bold",
                                         "Helvetica-Oblique", "Helvetica-BoldOblique", "Times-Roman",
                                         "Times-Bold",     "Times-Italic",          "Times-BoldItalic",
                                         "Symbol",         "ZapfDingbats"};

// A trimmed name that is a base font is answered as it is: " Helvetica " gives "Helvetica". Any
// other name gives a Courier variant, with a variant outside 0 to 2 taken as 0, so "Arial" with 1
// gives "Courier-Bold".
std::string pdf_base_font(const std::string& name, int variant) {
  const std::string trimmed(xb::alltrim(name));
  for (const char* f : kPdfBaseFonts)
    if (trimmed == f) return trimmed;
  static const char* const courier[3] = {"Courier", "Courier-Bold", "Courier-Oblique"};
  return courier[variant >= 0 && variant < 3 ? variant : 0];
}

Value pdf_font_choices() {
  std::vector<std::pair<std::string, Value>> rows;
  for (const char* f : kPdfBaseFonts) rows.emplace_back(f, Value(std::string(f)));
  Value list = choices(rows);
  ui::DDARDEFAULT(list, 1);
  return list;
}

// Type 2 gives 20 asterisks, and type 1 searches the dot list, as in 1 and 238 giving
// "EASTEUROPE_CHARSET". Any other type searches the Windows list, and a value found in neither
// gives 17 asterisks.
std::string charset_name(int type, int charset) {
  if (type == 2) return std::string(20, '*');
  if (type == 1) {
    for (const auto& [n, v] : dot_charsets())
      if (v == charset) return std::string(xb::alltrim(n));
  } else {
    for (const auto& [n, v] : windows_charsets())
      if (v == charset) return n + "_CHARSET";
  }
  return std::string(17, '*');
}

}  // namespace rpt
