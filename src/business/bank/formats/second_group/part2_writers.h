// The bank formats of the second group, each a body for write_format (the
// shared frame: date format put back, amounts checked for the run, the file
// opened, the created file deleted on a failure) over the shared rules of
// format_rules.h.  Every text value a writer puts in its file is cleaned
// of its separator, its quote character and the bytes below 0x20.
//
//   SOLOCORP   SoloCorporate       "|" lines after "Zlecenia|IBM_LATIN2"
//   DEFCOM2    DefCOM2000          the same with 35-column title lines
//   PGONIEC    GONIEC              fixed width, Windows-1250
//   PPKOBPLI   PKOBP-lista         fixed width in grosze, closing line
//   TERMIT     TERMIT              fixed width, "ZLECIMP.TXT", Windows-1250
//   INTEGRUM   INTEGRUM (-bez PL)  ";" lines; the address as three fields
//   KREDYTBANK KB24                ";" lines, one transfer each
//   PKOBPPLACE PKOBP-płace         ":" records, one record per line
//   DEUTSCHEB  DeutscheBank        XML in ISO-8859-2, values escaped
//   PRZELWBK   WBK place           "|" lines after "4120414|1"
//   PRZELBGZZ  BGŻ zagraniczny     MT100 messages, plain ASCII
//   PRZELHC    Elixir-O (older)    "," lines, no row of the table
//
// None of them appends to an existing file: the rows of DeutscheBank, WBK
// place and BGŻ zagraniczny allow it, but their files have a root or a
// header, and the other rows do not allow it.
#pragma once

#include <string>
#include <string_view>

#include "business/bank/standards.h"
#include "xbase/value.h"

namespace biz::bank {

WriteResult SOLOCORP(const xb::Value& run);
WriteResult DEFCOM2(const xb::Value& run);
WriteResult PGONIEC(const xb::Value& run);
WriteResult PPKOBPLI(const xb::Value& run);
WriteResult TERMIT(const xb::Value& run);
WriteResult INTEGRUM(const xb::Value& run, bool without_polish);
WriteResult KREDYTBANK(const xb::Value& run);
WriteResult PKOBPPLACE(const xb::Value& run);
WriteResult DEUTSCHEB(const xb::Value& run);
WriteResult PRZELWBK(const xb::Value& run);
WriteResult PRZELBGZZ(const xb::Value& run);
WriteResult PRZELHC(const xb::Value& run);

// Text for an XML element: control bytes removed, & < > " ' escaped.
std::string xml_text(std::string_view text);

// The split of an address before its second-to-last blank: {street,
// postal part beginning with that blank}; with fewer than two blanks
// {"", whole address}.
struct AddressParts {
  std::string street, postal;
};
AddressParts address_parts(std::string_view address);

// NetBank's reference "code of the current customer": the code (KLIENT)
// of the customers table (alias KL) only when the caller positioned that
// table on a customer for a list of one recipient: the table open and on a
// record, and every transfer of the run to the same recipient name and
// account; "" otherwise, so no transfer carries a customer it was not
// made for.
std::string current_customer_code(const xb::Value& run);

// Zorba's header states the total of the first 120 transfers only: a run
// of more is refused whole; the message names the limit ("" when it fits).
inline constexpr size_t kZorbaLimit = 120;
std::string zorba_limit_refusal(const xb::Value& run);

// Registers the writers with the export driver (by writer name, with the
// row's option) and by name for the routines (transfers, count by
// reference [, option]).
void register_formats_part2();

}  // namespace biz::bank
