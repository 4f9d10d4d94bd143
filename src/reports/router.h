// The output router: every report writes through WINDEVOUT, WINDEVPOS and
// their companions, and the router decides where a piece of text goes:
//   - the device is the printer and a printer object is known: the text is
//     converted from CP852 to the printer's character set, cut into runs of
//     plain text and markup tokens, the text written and every token applied
//     to the object (the token dispatcher);
//   - an export receives the printer output: a row of cells goes to the
//     export's cell output, a text and a position to the run's printed
//     lines (export_lines.h);
//   - otherwise the plain device (plain_output.h): the screen, or the print
//     file the print target names.
//
// Markup tokens are 8 characters beginning with "~~" (token table in
// router.cpp).  Control codes: exactly one table is in force at a time:
// printer mode (the token table), file mode (5 = CR LF, 6 = FF CR, every
// other code empty) or a raw printer's driver row, which a raw printer
// object puts in force while it is the router's printer; the next printer
// object puts its own table back.
//
// Character sets of a printer object: 255 (OEM) and 2 take CP852 as it is,
// 256 Mazovia, 257 the overstrike form, any other Windows-1250.  Each
// byte-for-byte conversion is one 256-byte table.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/printer_object.h"
#include "xbase/value.h"

namespace rpt {

// One run of a cut text: the text before a group of tokens and the group.
struct Run {
  std::string text;
  std::vector<std::string> tokens;
  bool operator==(const Run&) const = default;
};

// PLCONVERT: cuts a text at its tokens (an empty text gives no run).
std::vector<Run> PLCONVERT(std::string_view text);

// Byte tables.
using ByteTable = std::array<uint8_t, 256>;
// The table from code page `from` to `to` (frame/cpxchange.h numbers).
const ByteTable& byte_table(int from, int to);
std::string apply_table(std::string_view text, const ByteTable& t);
// CP852 text in the given printer character set.
std::string to_printer_charset(std::string_view cp852, int charset);

// HTMLCONVERT: frame characters to entities, NULs removed, Windows-1250.
std::string HTMLCONVERT(std::string_view cp852);
double QORINT(double n);

// Control-code tables.
const std::vector<std::string>& token_table();
const std::vector<std::string>& token_labels();  // codes 5..30
void WINCHNG2FILE();
void WINCHNG2PRN();
// Puts a table in force (a raw printer's driver row) with its labels and
// label code numbers.
void set_code_table(std::vector<std::string> codes, std::vector<std::string> labels = {},
                    std::vector<int> numbers = {});
std::vector<std::string>& codes_in_force();
std::vector<std::string>& code_labels();
std::vector<int>& code_numbers();
// PRNPARGET: code n when n is within the table and n is 5, 6 or below 2, or
// formatting codes are on (item 7 of the current record); else "".
std::string PRNPARGET(int n);
bool PRNPARSET(int n, std::string code);

// The printer object known to the router.
void SETLOCALPRINTER(PrinterObjectPtr p);
PrinterObjectPtr GETLOCALPRINTER();
PrinterObjectPtr SETOBJPRINTER(PrinterObjectPtr p);
bool SETONEDOCUMENT(bool on);
bool one_document();

// The export that receives printer output (set by the export writers).
std::function<void(const xb::Value&)>& printer_export();

// The token dispatcher: one token or control code on the printer object.
void dispatch_code(PrinterObject& p, std::string_view code);

void PRNDEVOUT(std::string_view cp852);
void PRNDEVOUTPICT(const xb::Value& v, std::string_view picture);
void FRMPRNDEVOUT(std::string_view text);
bool PRNOUTCODE(int n);
void PRNDRAWBMP(const std::string& file, int col, int row, int width, int height);
// Plain-text printing of a text with CR LF and FF CR separators.
void print_plain_text(std::string_view cp852);

void WINDEVOUT(const xb::Value& v, std::string_view colour = {});
void WINDEVOUT(std::string_view cp852);
void WINDEVOUTPICT(const xb::Value& v, std::string_view picture, std::string_view colour = {});
void WINDEVPOS(int row, int col);
void WINSETPRC(int row, int col);
xb::Value WINPROW();
xb::Value WINPCOL();
void WINEJECT();
void FORMDEVOUT(std::string_view text, std::string_view picture);
void STARTPRINTDOC(std::string_view name);
// Ends the printer document; false when the print file could not be
// written or output came while none was named.
bool ENDPRINTDOC();

void register_router();

}  // namespace rpt
