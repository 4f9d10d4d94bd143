/*
 * Builds the split-payment and tax-transfer messages from transfer fields, and wraps text into a
 * fixed number of padded lines. Each field is stripped of control bytes and trimmed by clean, cut
 * to its length by first, and placed into a template by filled. Because filled works in a single
 * pass, text inside a value is never expanded again. FRMMPP and FRMMSGMPP (kind 1) share
 * split_payment.
 */
#include "business/bank/messages.h"

#include <algorithm>
#include <map>

#include "xbase/numfmt.h"
#include "xbase/word_wrap.h"

namespace biz::bank {

namespace {

std::string trimmed(std::string_view s) {
  // Only spaces are trimmed; tabs and other blanks stay.
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return std::string();
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

// Takes min(n, size), so an n past the end gives the whole text instead of throwing.
std::string first(std::string_view s, size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }

// A value without control bytes, trimmed.
std::string clean(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 32) out += c;
  }
  return trimmed(out);
}

// The template with every "%x" of `values` replaced, in one pass.
std::string filled(std::string_view form, const std::map<char, std::string>& values) {
  std::string out;
  for (size_t i = 0; i < form.size(); ++i) {
    // A '%' in the last position has no letter after it and is copied as is. So is a '%' followed
    // by a letter missing from the map, such as "%z".
    const auto it = i + 1 < form.size() && form[i] == '%' ? values.find(form[i + 1]) : values.end();
    if (it == values.end()) {
      out += form[i];
    } else {
      out += it->second;
      // Skips the marker's letter so each pair is replaced once.
      ++i;
    }
  }
  return out;
}

std::string split_payment(const xb::Value& vat, std::string_view nip, std::string_view invoice,
                          std::string_view text) {
  // The picture gives two decimals and the leading blanks are trimmed, so 123.4 gives "123.40".
  const std::string amount = trimmed(xb::transform(vat, "9999999999.99"));
  std::string inv = clean(invoice);
  std::string overflow;
  // An invoice of 40 characters keeps its first 35 here. The other 5 go before the text, which,
  // with them, is cut to 33.
  if (inv.size() > 35) {
    overflow = inv.substr(35);
    inv.resize(35);
  }
  return filled("/VAT/%v/IDC/%n/INV/%f/TXT/%t",
                {{'v', amount}, {'n', first(clean(nip), 14)}, {'f', inv}, {'t', first(overflow + clean(text), 33)}});
}

}  // namespace

std::vector<std::string> FRMMPP(const xb::Value& vat, std::string_view nip, std::string_view invoice,
                                std::string_view text, std::string* message) {
  const std::string m = split_payment(vat, nip, invoice, text);
  if (message) *message = m;
  std::vector<std::string> lines;
  // Cuts into chunks of 53 bytes. An empty message gives no lines.
  for (size_t i = 0; i < m.size(); i += 53) lines.push_back(m.substr(i, 53));
  return lines;
}

std::string FRMMSGMPP(int kind, const xb::Value& vat, std::string_view nip, std::string_view invoice,
                      std::string_view tax_id, std::string_view period, std::string_view form,
                      std::string_view text) {
  if (kind == 1) return vat.is_num() ? split_payment(vat, nip, invoice, text) : std::string();
  if (kind != 3) return std::string();
  return filled("/TI/%i/OKR/%o/SFP/%s/TXT/%t", {{'i', first(clean(tax_id), 14)},
                                                {'o', first(clean(period), 7)},
                                                {'s', first(clean(form), 6)},
                                                {'t', clean(text)}});
}

std::vector<std::string> LONG2SHORT(std::string_view text, size_t width, size_t n) {
  // A width of 0 is raised to 1 so the wrapping always has room.
  if (width < 1) width = 1;
  std::vector<std::string> lines = xb::wrap_lines(text, width);
  // resize both cuts the list to n and adds empty lines, which the next loop pads to blanks of the
  // full width.
  lines.resize(n);
  for (std::string& l : lines) l.resize(width, ' ');
  return lines;
}

}  // namespace biz::bank
