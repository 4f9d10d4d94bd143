/*
 * Spells a non-negative amount in Polish words for SLOWNIE. The amount is first formatted with two
 * decimals. Its integer digits are then cut into groups of three from the right, and group_words
 * spells each group and reports its grammatical form. That form picks the thousand, million or
 * billion word from the table words() builds once. TRANSFDEC reformats a TRANSFORM result by
 * swapping comma and point.
 */
#include "business/words/amount_words.h"

#include <array>
#include <string_view>

#include "xbase/cp852.h"
#include "xbase/numfmt.h"

namespace biz {

namespace {

// Grammatical form of a group: exactly one, 2-4 (not in the teens), other.
enum Form { kOne, kFew, kMany };

// unit[0] is empty so a zero digit adds no word; group[0] is never filled because the lowest group
// takes no name.
struct Words {
  std::array<std::string, 10> unit;            // [1..9]
  std::array<std::array<std::string, 3>, 4> group;  // [position][form]; position 0 has none
};

// The function-local static is built on the first call only, and every later call shares it.
const Words& words() {
  static const Words w = [] {
    Words r;
    const char* units[] = {"", "jeden", "dwa", "trzy", "cztery", "pięć", "sześć", "siedem", "osiem", "dziewięć"};
    for (size_t i = 0; i < r.unit.size(); ++i) r.unit[i] = xb::pl(units[i]);
    r.group[1] = {xb::pl("tysiąc"), xb::pl("tysiące"), xb::pl("tysięcy")};
    r.group[2] = {xb::pl("milion"), xb::pl("miliony"), xb::pl("milionów")};
    r.group[3] = {xb::pl("miliard"), xb::pl("miliardy"), xb::pl("miliardów")};
    return r;
  }();
  return w;
}

// The unit word without its last letter (jede-, czter-, pię-, dziewię-).
std::string stem(int digit) {
  const std::string& u = words().unit[static_cast<size_t>(digit)];
  // Dropping the last letter makes the teen stems: "jeden" gives "jede", which with "naście" makes
  // "jedenaście"; only digits 1, 4, 5 and 9 reach this.
  return u.substr(0, u.size() - 1);
}

// The words of one group of three digits (each followed by a blank) and its form.
std::string group_words(std::string_view g, Form* form) {
  // The view must hold exactly three ASCII digits, hundreds first.
  const int h = g[0] - '0', t = g[1] - '0', u = g[2] - '0';
  const Words& w = words();
  // Only a bare "001" takes kOne, so "101" ends as kMany: 101,000 reads "sto jeden tysięcy".
  if (h == 0 && t == 0 && u == 1) {
    *form = kOne;
    return w.unit[1] + " ";
  }
  std::string out;
  if (t == 2) {
    out = xb::pl("dwadzieścia ");
  } else if (t == 3) {
    out = xb::pl("trzydzieści ");
  } else if (t == 4) {
    out = xb::pl("czterdzieści ");
  } else if (t > 4) {
    out = w.unit[static_cast<size_t>(t)] + xb::pl("dziesiąt ");
  }
  *form = kMany;
  if (u > 0) {
    out += w.unit[static_cast<size_t>(u)] + " ";
    *form = (u >= 2 && u <= 4) ? kFew : kMany;
  }
  // A teen replaces whatever the units step built and always takes kMany: "12" gives "dwanaście",
  // "15" gives "pię" + "t" + "naście".
  if (t == 1) {
    *form = kMany;
    const std::string teen = xb::pl("naście ");
    if (u == 0) {
      out = xb::pl("dziesięć ");
    } else if (u == 1 || u == 4) {
      out = stem(u) + teen;
    } else if (u == 5 || u == 9) {
      out = stem(u) + "t" + teen;
    } else if (u == 6) {
      out = "szes" + teen;
    } else {
      out = w.unit[static_cast<size_t>(u)] + teen;
    }
  }
  // Hundreds are prepended last, after the tens and units text is final.
  if (h == 1) {
    out = "sto " + out;
  } else if (h == 2) {
    out = xb::pl("dwieście ") + out;
  } else if (h == 3 || h == 4) {
    out = w.unit[static_cast<size_t>(h)] + "sta " + out;
  } else if (h > 4) {
    out = w.unit[static_cast<size_t>(h)] + "set " + out;
  }
  return out;
}

}  // namespace

std::string SLOWNIE(double amount) {
  // The negated comparison also catches NaN, for which every comparison is false.
  if (!(amount >= 0)) return "0";  // negative or not a number at all
  std::string text = xb::str(amount, 13, 2);
  const size_t first = text.find_first_not_of(' ');
  text = first == std::string::npos ? std::string() : text.substr(first);
  const size_t point = text.find('.');
  // Unless the text ends in exactly two digits after the point and does not start with '*', it
  // cannot be spelled, so the answer is "0".
  if (point == std::string::npos || text.size() != point + 3 || text[0] == '*') return "0";
  std::string integer = text.substr(0, point);
  const std::string decimals = text.substr(point + 1);
  // Padding to at least three digits makes zero read as "000" and makes "5" become the group
  // "005".
  if (integer.size() < 3) integer.insert(0, 3 - integer.size(), '0');
  if (integer == "000") return "zero  " + decimals + "/100";
  // Pads to a multiple of three: "1234" gets two zeros, giving "001234", which is two groups.
  integer.insert(0, (3 - integer.size() % 3) % 3, '0');
  std::string out;
  const size_t groups = integer.size() / 3;
  for (size_t pos = 0; pos < groups; ++pos) {
    Form form = kMany;
    // pos 0 is the rightmost group (the units), so groups are taken from the end and each one is
    // prepended to the result.
    const std::string g = group_words(std::string_view(integer).substr(integer.size() - 3 * (pos + 1), 3), &form);
    // A group of zeros gives empty words and no name, so only the joining blank remains. For 1001,
    // the result is "jeden tysiąc" + " " + "jeden  ", then "  00/100".
    const std::string name = (pos == 0 || g.empty()) ? std::string() : words().group[pos][form];
    out = g + name + " " + out;
  }
  return out + "  " + decimals + "/100";
}

std::string TRANSFDEC(const xb::Value& number, std::string_view picture, bool comma) {
  std::string out = xb::transform(number, picture);
  if (!comma) return out;
  // The decimal point's position is found before the swap, because the swap turns every comma into
  // a point. So "1,234.56" has point 5, becomes "1.234.56", and then "1.234,56".
  const size_t point = out.find('.');
  for (char& c : out) {
    if (c == ',') c = '.';
  }
  if (point != std::string::npos) out[point] = ',';
  return out;
}

// A value that is not numeric answers "0", as a negative amount does.
std::string SLOWNIE(const xb::Value& amount) { return amount.is_num() ? SLOWNIE(amount.num()) : std::string("0"); }

}  // namespace biz
