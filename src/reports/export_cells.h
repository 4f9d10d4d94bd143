// The cell rules of the export writers (XML, CSV and the spreadsheet):
// which texts are numbers, how a number is written, how a text is escaped
// or quoted.  Pure functions over CP852 text.
//
// Numbers: `ISVALUENUMERIC` on the trimmed text: an optional sign in front,
// then only digits, points and commas, with at least one digit and no sign
// anywhere else; at most one comma (with something on both sides), or
// commas that all group the digits by three as the module's own pictures
// write amounts of a million and more ("5,736,252.87": 1 to 3 digits, then
// ",ddd" repeated, then optionally a point and digits); likewise at most
// one point, or points that all group the digits by three ("1.234.567,89"),
// so "31.12.2026" and "10.000.00" stay texts.  A text
// with exactly two points that is a valid date in the date format in force
// is a date, not a number.  A number of more than 15 digits stays text: a
// spreadsheet would keep only 15 of them (account and bank numbers).
//
// Decimal separator: the rightmost "," or "." of a number, unless that
// character appears more than once (then both are grouping and the number
// is whole); every other "," and "." is grouping and dropped.  So
// "1.234.567,89", "5,736,252.87", "1234,50", "1.234,50", "1234.50",
// "1.234.567" and "1,234,567" all keep their value.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rpt {

bool ISVALUENUMERIC(std::string_view text);
// COMADOT: commas and points swapped.
std::string COMADOT(std::string_view text);
// DELSEP: every occurrence of `separator` removed.
std::string DELSEP(std::string_view text, std::string_view separator);

// A numeric text (ISVALUENUMERIC) trimmed, its grouping dropped and its
// decimal separator written as `decimal` ("." or ","); a leading "+" is
// dropped, a leading separator gets a "0" before it and a trailing one goes.
// A text that is no number comes back trimmed.
std::string export_number(std::string_view text, char decimal);
// The same appended to `out`.
void append_export_number(std::string& out, std::string_view text, char decimal);
// ISVALUENUMERIC and export_number in one pass over the text: when `text`
// is a number, its export form is written at `out`, which has room for
// text.size() + 1 bytes, and the end of it is answered; otherwise nullptr
// (the room may have been written to).
char* put_export_number(char* out, std::string_view text, char decimal);
// Whether `c` may begin a number: a blank, a sign, a digit, "," or ".".
// Most texts are told from numbers by their first character.
inline bool may_begin_number(char c) {
  const unsigned d = unsigned(uint8_t(c)) - 0x20;  // ' ' 0, "+,-." 11-14, digits 16-25
  return d < 26 && ((0x3FF7801u >> d) & 1) != 0;
}

// A text cell: a leading "=" becomes a blank, so no cell opens as a formula.
std::string guard_formula(std::string text);
// The XML entities of &, <, >, " and ' (in that order).
std::string xml_escape(std::string_view text);
// The same appended to `out` (a line built in place).
void append_xml_escaped(std::string& out, std::string_view text);
// The same written at `w`, which has room for 6 bytes a byte of the text;
// answers where it ends.
char* xml_escaped_to(char* w, std::string_view text);
// A CSV field as RFC 4180 quotes it: a field holding the separator, a
// double quote, CR or LF is enclosed in double quotes, its quotes doubled.
std::string csv_field(std::string_view text, char separator);
// The same appended to `out`.
void append_csv_field(std::string& out, std::string_view text, char separator);

// How the CSV writer writes its cells (Windows-1250, `separator` between
// them, numbers with `decimal`): per CP852 byte its Windows-1250 byte, with
// kQuotedByte set for the bytes that make a field quoted.
struct CsvCellRules {
  static constexpr uint16_t kQuotedByte = 0x100;
  CsvCellRules(char separator, char decimal);
  std::array<uint16_t, 256> bytes;
  char separator, decimal;
  bool number_quoted;  // whether a number may hold the separator
};
// A cell as one CSV field in Windows-1250, written at `out` (room for
// 2 * cp852.size() + 3 bytes): a number as export_number writes it, a text
// with a blank for a leading "=", either quoted as csv_field says.
// Answers the end.
char* put_csv_cell(char* out, std::string_view cp852, const CsvCellRules& rules);

}  // namespace rpt
