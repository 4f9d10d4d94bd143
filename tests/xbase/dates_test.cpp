/*
 * Checks the date helpers. make_date and split_date convert between calendar parts and day
 * numbers, and invalid input gives day number 0, the empty date. ctod and dtoc read and write text
 * under the global format, century and epoch settings, or with an explicit picture and epoch. dtos
 * and date_from_dtos use the eight-digit form. Weekdays, Polish month and day names, end of month
 * and month arithmetic are checked too.
 */
#include <gtest/gtest.h>

#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/settings.h"

namespace xb {
namespace {

TEST(Dates, DayNumbersRoundTrip) {
  // jd holds the Julian day number. A leap day is 59 days after the first day of that year, so
  // 2451545 + 59 = 2451604.
  EXPECT_EQ(make_date(2000, 1, 1).jd, 2451545);
  EXPECT_EQ(make_date(1900, 2, 29).jd, 0);  // not a leap year
  EXPECT_EQ(make_date(2000, 2, 29).jd, 2451604);
  EXPECT_TRUE(make_date(2024, 13, 1).empty());
  // The loop steps 17 days at a time across more than two centuries, and every day has to survive
  // the round trip through split_date.
  for (int jd = make_date(1899, 12, 25).jd; jd < make_date(2101, 1, 5).jd; jd += 17) {
    int y, m, d;
    ASSERT_TRUE(split_date(Date{jd}, y, m, d));
    EXPECT_EQ(make_date(y, m, d).jd, jd);
  }
  EXPECT_EQ(dow(make_date(2000, 1, 1)), 7);  // a Saturday
  EXPECT_EQ(dow(make_date(2024, 5, 19)), 1);  // a Sunday
  // The empty date gives 0 for both the weekday and the year.
  EXPECT_EQ(dow(Date{}), 0);
  EXPECT_EQ(year(Date{}), 0);
}

TEST(Dates, CtodAndDtocAcrossTheWindow) {
  SettingsScope keep;
  settings().date_format = "yy.mm.dd";
  // With epoch 1940, two-digit years 40 to 99 fall in the 1900s and 00 to 39 in the 2000s, so "40"
  // gives 1940 and "39" gives 2039.
  settings().epoch = 1940;
  struct Case {
    const char* text;
    int y, m, d;
    const char* shown;        // DTOC, century off
    const char* shown_cent;   // DTOC, century on
  };
  // Single-digit parts, text with no separators, and a four-digit year kept as written are all
  // accepted. "1939" stays 1939 even though "39" alone would mean 2039.
  const Case cases[] = {
      {"40.01.01", 1940, 1, 1, "40.01.01", "1940.01.01"},
      {"39.12.31", 2039, 12, 31, "39.12.31", "2039.12.31"},
      {"99.12.31", 1999, 12, 31, "99.12.31", "1999.12.31"},
      {"00.02.29", 2000, 2, 29, "00.02.29", "2000.02.29"},
      {"24.5.7", 2024, 5, 7, "24.05.07", "2024.05.07"},
      {"1939.03.04", 1939, 3, 4, "39.03.04", "1939.03.04"},
      {"240507", 2024, 5, 7, "24.05.07", "2024.05.07"},
  };
  for (const Case& c : cases) {
    Date d = ctod(c.text);
    EXPECT_EQ(d, make_date(c.y, c.m, c.d)) << c.text;
    settings().century = false;
    EXPECT_EQ(dtoc(d), c.shown) << c.text;
    settings().century = true;
    EXPECT_EQ(dtoc(d), c.shown_cent) << c.text;
    EXPECT_EQ(ctod(dtoc(d)), d) << c.text;  // four digits read back as given
  }
  settings().century = false;
  // A blank picture, a day that does not exist, month 13 and letters all give the empty date.
  for (const char* bad : {"", "  .  .  ", "24.02.30", "24.13.01", "abc"})
    EXPECT_TRUE(ctod(bad).empty()) << bad;
  // The empty date shows the picture's separators with blanks for the digits.
  EXPECT_EQ(dtoc(Date{}), "  .  .  ");
  settings().century = true;
  EXPECT_EQ(dtoc(Date{}), "    .  .  ");
}

TEST(Dates, OtherPicturesAndEpochs) {
  EXPECT_EQ(dtoc(make_date(2024, 5, 7), "dd-mm-yyyy", false), "07-05-2024");
  EXPECT_EQ(dtoc(make_date(2024, 5, 7), "mm/dd/yy", false), "05/07/24");
  EXPECT_EQ(ctod("07-05-2024", "dd-mm-yyyy", 1940), make_date(2024, 5, 7));
  // "24" is placed in the hundred years that starts at the epoch: with 1900 it is 1924, and with
  // 1950 it is 2024 because 24 is below 50.
  EXPECT_EQ(ctod("05/07/24", "mm/dd/yy", 1900), make_date(1924, 5, 7));
  EXPECT_EQ(ctod("05/07/24", "mm/dd/yy", 1950), make_date(2024, 5, 7));
}

TEST(Dates, DtosStodAndHelpers) {
  EXPECT_EQ(dtos(make_date(2024, 5, 7)), "20240507");
  // The empty date gives eight blanks, and date_from_dtos reads them back as empty.
  EXPECT_EQ(dtos(Date{}), "        ");
  EXPECT_EQ(date_from_dtos("20240507"), make_date(2024, 5, 7));
  EXPECT_TRUE(date_from_dtos("        ").empty());
  EXPECT_TRUE(date_from_dtos("20241301").empty());
  EXPECT_TRUE(date_from_dtos("2024").empty());
  EXPECT_EQ(cmonth(make_date(2024, 9, 1)), pl("Wrzesień"));
  EXPECT_EQ(cdow(make_date(2024, 5, 19)), pl("Niedziela"));
  EXPECT_EQ(end_of_month(make_date(2024, 2, 10)), make_date(2024, 2, 29));
  // The day 31 is cut down to the last day of the target month: 29 in a leap February, 30 in
  // November.
  EXPECT_EQ(add_months(make_date(2024, 1, 31), 1), make_date(2024, 2, 29));
  EXPECT_EQ(add_months(make_date(2024, 1, 31), -2), make_date(2023, 11, 30));
  EXPECT_FALSE(today().empty());
}

}  // namespace
}  // namespace xb
