// The amount in words of a currency: the currency's short name before the
// words, or for the new zloty the words with złoty and grosze declined.
#include <string>

#include "business/currency/currency.h"
#include "business/words/amount_words.h"
#include "xbase/amount.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace biz {
namespace {

// The words of a whole number without the decimals SLOWNIE writes after
// them ("sto  00/100" -> "sto").
std::string whole_words(double n) {
  std::string w = SLOWNIE(n);
  const size_t cut = w.size() >= 8 && w.compare(w.size() - 4, 4, "/100") == 0 ? w.size() - 8 : w.size();
  return std::string(xb::alltrim(std::string_view(w).substr(0, cut)));
}

// The form of the unit after `words`: one, a few (the last word two, three
// or four), many.
std::string declined(const std::string& words, const char* one, const char* few, const char* many) {
  const size_t blank = words.rfind(' ');
  const std::string last = blank == std::string::npos ? words : words.substr(blank + 1);
  if (words == "jeden") return xb::pl(one);
  if (!last.empty() && std::string("dwa trzy cztery").find(last) != std::string::npos) return xb::pl(few);
  return xb::pl(many);
}

}  // namespace

std::string FORM_SLOWNIE(const xb::Value& amount, const xb::Value& code, const xb::Value& label) {
  const std::string head = label.is_str() ? label.str() : xb::pl("Słownie");
  const std::string c = code.is_str() ? std::string(xb::alltrim(code.str())) : std::string();
  if (!c.empty() && c.compare(0, 3, "ZLN") != 0)
    return head + " " + std::string(xb::alltrim(NAZWAWALUTY(c))) + ": " + SLOWNIE(amount);
  // The whole zloty and the hundredths, exactly.
  const xb::Amount a = xb::Amount::round_from(amount.num_or(0), 2);
  const __int128 units = a.units() < 0 ? -a.units() : a.units();
  const double zl = double(units / 100) * (a.units() < 0 ? -1 : 1);
  const std::string zl_words = whole_words(zl);
  const std::string gr_words = whole_words(double(units % 100));
  return head + ": " + zl_words + " " + declined(zl_words, "złoty", "złote", "złotych") + " " + gr_words + " " +
         declined(gr_words, "grosz", "grosze", "groszy");
}

}  // namespace biz
