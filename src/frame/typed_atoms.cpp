/*
 * Converts numbers and dates to and from the text atoms of the typed-text form: numbers as
 * left-trimmed runtime str text, dates as yyyy.mm.dd.
 */
#include <cmath>
#include <cstdio>

#include "frame/internal/typed_atoms.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace frame {

std::string typed_number_text(const xb::Number& n) {
  std::string text(xb::ltrim(xb::str(n)));
  // When the default width overflows into '*', the width is rebuilt from the magnitude. 123456.5
  // with 1 decimal gives 5+3+2 = 10.
  if (text.find('*') == std::string::npos || !std::isfinite(n.v)) return text;
  int dec = xb::effective_dec(n);
  int width = int(std::log10(std::fabs(n.v))) + 3 + (dec > 0 ? dec + 1 : 0);
  return std::string(xb::ltrim(xb::str(n.v, width, dec)));
}

xb::Number typed_number_from(std::string_view text) { return xb::val(text); }

std::string typed_date_text(xb::Date d) {
  int y = 0, m = 0, dd = 0;
  // An invalid date keeps the width of yyyy.mm.dd, with blanks and dots.
  if (!xb::split_date(d, y, m, dd)) return "    .  .  ";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", y, m, dd);
  return buf;
}

xb::Date typed_date_from(std::string_view text) {
  // Text of any other length reads as the empty date, so a cut-off atom never gives a partial
  // date.
  if (text.size() != kTypedDateLength) return {};
  return xb::ctod(text, "yyyy.mm.dd", xb::settings().epoch);
}

}  // namespace frame
