// The structured messages a bank reads from a transfer (split payment, tax
// transfer) and the cutting of a text into a fixed number of lines.
#pragma once

#include <string>
#include <vector>

#include "xbase/value.h"

namespace biz::bank {

// FRMMPP: "/VAT/amount/IDC/nip/INV/invoice/TXT/text": the VAT amount in
// "9999999999.99" trimmed, the NIP trimmed to 14 characters, the invoice
// trimmed to 35 (what is past the 35th goes in front of the text) and the
// text (that overflow and the trimmed text) cut to 33.  The values are put
// in in one pass, so a value holding "%t" stays as it is; control bytes
// are taken out of them.  `message` receives the message; the answer is the
// message cut into lines of 53 characters (the last shorter).
std::vector<std::string> FRMMPP(const xb::Value& vat, std::string_view nip, std::string_view invoice,
                                std::string_view text, std::string* message = nullptr);

// FRMMSGMPP: kind 1 the split-payment message (empty unless `vat` is a
// number), kind 3 "/TI/id/OKR/period/SFP/form/TXT/text" (14, 7 and 6
// characters), any other kind "".
std::string FRMMSGMPP(int kind, const xb::Value& vat, std::string_view nip, std::string_view invoice,
                      std::string_view tax_id, std::string_view period, std::string_view form,
                      std::string_view text);

// LONG2SHORT: the first `n` lines of the text wrapped at `width`, each
// padded to the width (blank lines past the end of the text).
std::vector<std::string> LONG2SHORT(std::string_view text, size_t width, size_t n);

}  // namespace biz::bank
