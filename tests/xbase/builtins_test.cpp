/*
 * Calls the built-in routines by name through the routines registry, which register_builtins fills
 * once for the whole suite, and compares each result with Value::same so that type and value both
 * have to match. It covers text, number, date and array functions, and date text under the global
 * settings and a fixed test clock. Wrong argument types are caught with guarded, and file
 * functions are exercised with names that are CP852 in the program but UTF-8 on disk.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/temp_dir.h"
#include "platform/clock.h"
#include "platform/handles.h"

#include "xbase/builtins.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/error.h"
#include "xbase/routines.h"
#include "xbase/settings.h"

namespace xb {
namespace {

class BuiltinsTest : public ::testing::Test {
 protected:
  // Every test in the suite depends on the routines being registered here before it runs.
  static void SetUpTestSuite() { register_builtins(); }
  // The vector owns the argument values for the length of the call, and Args points into its
  // storage.
  static Value call(RoutineName name, std::vector<Value> args) {
    return routines::call(name, Args(args.data(), args.size()));
  }
};

TEST_F(BuiltinsTest, TextAndNumberFunctionsThroughTheRegistry) {
  struct Case {
    const char* fn;
    std::vector<Value> args;
    Value expected;
  };
  // Some cases pin down edge rules. SUBSTR counts from 1, and TRIM cuts only trailing blanks.
  // MOD(-1, 3) is 2, and MOD(5, 0) gives back 5. STR with no width uses the value's own width 6
  // and 2 decimals. DOW counts Sunday as 1.
  const std::vector<Case> cases = {
      {"SUBSTR", {"ABCDE", 2, 2}, "BC"},
      {"SUBSTR", {"ABCDE", 4}, "DE"},
      {"LEFT", {"ABC", 2}, "AB"},
      {"RIGHT", {"ABC", 2}, "BC"},
      {"UPPER", {pl("żółw")}, pl("ŻÓŁW")},
      {"LOWER", {pl("ŻÓŁW")}, pl("żółw")},
      {"ALLTRIM", {"  x  "}, "x"},
      {"TRIM", {"  x  "}, "  x"},
      {"LTRIM", {"  x  "}, "x  "},
      {"PADL", {7, 3}, "  7"},
      {"PADR", {"ab", 4, "."}, "ab.."},
      {"PADC", {"ab", 4}, " ab "},
      {"LEN", {"abc"}, 3},
      {"LEN", {Value::array({1, 2})}, 2},
      {"STR", {Value::num(12.5, 6, 2), 8, 1}, "    12.5"},
      {"STR", {Value::num(12.5, 6, 2)}, " 12.50"},
      {"STRZERO", {42, 5}, "00042"},
      {"VAL", {"12.50"}, 12.5},
      {"INT", {-7.9}, -7},
      {"ABS", {-3}, 3},
      {"ROUND", {2.675, 2}, 2.68},
      {"MOD", {-1, 3}, 2},
      {"MOD", {5, 0}, 5},
      {"MAX", {3, 9}, 9},
      {"MIN", {Value(Date{5}), Value(Date{3})}, Value(Date{3})},
      {"AT", {"c", "abcabc"}, 3},
      {"RAT", {"c", "abcabc"}, 6},
      {"STRTRAN", {"a-b-c", "-", "+"}, "a+b+c"},
      {"STUFF", {"ABCD", 2, 1, "xx"}, "AxxCD"},
      {"OCCURS", {"#", "A#B##"}, 3},
      {"CEILING", {1.2}, 2},
      {"FLOOR", {-1.2}, -2},
      {"REPLICATE", {"-", 3}, "---"},
      {"SPACE", {2}, "  "},
      {"CHR", {65}, "A"},
      {"ASC", {"A"}, 65},
      {"ISDIGIT", {"5a"}, true},
      {"ISALPHA", {pl("ą")}, true},
      {"ISUPPER", {pl("Ą")}, true},
      {"ISLOWER", {"A"}, false},
      {"VALTYPE", {Value::array()}, "A"},
      {"EMPTY", {"   "}, true},
      {"EMPTY", {0}, true},
      {"EMPTY", {Value(Date{})}, true},
      {"EMPTY", {Value()}, true},
      {"EMPTY", {"a"}, false},
      {"TRANSFORM", {1234.5, "@E 9,999.99"}, "1.234,50"},
      {"DTOS", {Value(make_date(2024, 5, 7))}, "20240507"},
      {"STOD", {"20240507"}, Value(make_date(2024, 5, 7))},
      {"YEAR", {Value(make_date(2024, 5, 7))}, 2024},
      {"MONTH", {Value(make_date(2024, 5, 7))}, 5},
      {"DAY", {Value(make_date(2024, 5, 7))}, 7},
      {"DOW", {Value(make_date(2024, 5, 19))}, 1},
  };
  for (const Case& c : cases) {
    Value got = call(RoutineName::held(c.fn), c.args);
    EXPECT_TRUE(got.same(c.expected)) << c.fn << " gave type " << got.type_letter();
  }
}

TEST_F(BuiltinsTest, DateTextUnderTheSettings) {
  SettingsScope keep;
  settings().date_format = "yy.mm.dd";
  settings().century = false;
  // With the yy.mm.dd picture and century off, "24" reads as 2024, and a 1999 date is written with
  // "99".
  EXPECT_TRUE(call("CTOD", {"24.05.07"}).same(Value(make_date(2024, 5, 7))));
  EXPECT_EQ(call("DTOC", {Value(make_date(1999, 1, 2))}).str(), "99.01.02");
  EXPECT_TRUE(call("DATE", {}).is_date());
  // TIME gives hh:mm:ss, eight characters.
  EXPECT_EQ(call("TIME", {}).str().size(), 8u);

  std::tm tm{};
  tm.tm_year = 2024 - 1900;
  // tm_mon counts from 0, so 4 is May. With tm_isdst at -1, mktime works out daylight saving
  // itself, which lets the wall clock read back as 13:05:09.
  tm.tm_mon = 4;
  tm.tm_mday = 7;
  tm.tm_hour = 13;
  tm.tm_min = 5;
  tm.tm_sec = 9;
  tm.tm_isdst = -1;
  plat::set_test_clock(std::mktime(&tm));
  EXPECT_TRUE(call("DATE", {}).same(Value(make_date(2024, 5, 7))));
  EXPECT_EQ(call("TIME", {}).str(), "13:05:09");
  // 13 * 3600 + 5 * 60 + 9 = 47109 seconds since midnight.
  EXPECT_EQ(call("SECONDS", {}).num(), 13 * 3600 + 5 * 60 + 9);
  plat::set_test_clock(0);
}

TEST_F(BuiltinsTest, WrongArgumentTypesRaiseArgumentErrors) {
  for (const char* fn : {"SUBSTR", "UPPER", "STR", "DTOS", "YEAR", "VAL", "LEN", "MAX"}) {
    // Two logical arguments are the wrong type for each function. guarded hands back the raised
    // error instead of letting it escape, and the error carries kGenArg and the function name as
    // its operation.
    auto err = guarded([fn] { call(RoutineName::held(fn), {Value(true), Value(true)}); });
    ASSERT_TRUE(err.has_value()) << fn;
    EXPECT_EQ(err->gen_code, kGenArg) << fn;
    EXPECT_EQ(err->operation, fn);
  }
}

TEST_F(BuiltinsTest, ArrayFunctionsAndEval) {
  // The array Value passed to AFILL and AADD is changed in place. After three zeros and an
  // appended 5 the length is 4, and ASCAN finds the 5 at position 4, counting from 1.
  Value a = call("ARRAY", {3});
  call("AFILL", {a, 0});
  call("AADD", {a, 5});
  EXPECT_EQ(call("LEN", {a}).num(), 4);
  EXPECT_EQ(call("ASCAN", {a, 5}).num(), 4);
  EXPECT_EQ(call("ATAIL", {a}).num(), 5);

  Value words = Value::array({pl("Żaba"), "Zebra", pl("Ąbc"), "Abc"});
  // ASORT uses the Polish collation, so Ąbc follows Abc and Żaba comes after Zebra, rather than
  // following byte order.
  call("ASORT", {words});
  EXPECT_EQ(words.items()[0].str(), "Abc");
  EXPECT_EQ(words.items()[1].str(), pl("Ąbc"));
  EXPECT_EQ(words.items()[3].str(), pl("Żaba"));

  Value desc = Value::array({1, 3, 2});
  // The two NIL arguments leave the start and count unset. The fourth argument is the comparison
  // block, and answering a > b sorts the array descending, so 3 comes first.
  call("ASORT", {desc, Value(), Value(), Value(make_block([](Args p) {
                                           return Value(p[0].num() > p[1].num());
                                         }))});
  EXPECT_EQ(desc.items()[0].num(), 3);

  // EVAL passes its arguments on; a block that assigns one changes the caller's copy.
  Value block(make_block([](Args p) {
    p[0] = Value(p[0].num() * 2);
    return p[0];
  }));
  std::vector<Value> args = {block, 21};
  Value r = routines::call("EVAL", Args(args.data(), args.size()));
  EXPECT_EQ(r.num(), 42);
  EXPECT_EQ(args[1].num(), 42);
}


TEST_F(BuiltinsTest, FileFunctionsWithPolishLettersInNames) {
  zv_test::TempDir dir("zv_builtins");
  // The file is created outside the routines, so its name on disk is UTF-8.
  std::ofstream(dir.file("Bilans ąę.txt")) << "x";  // made outside: UTF-8
  const std::string folder = dir.path() + "/";
  // DIRECTORY gives the name in CP852, found with a mask in any case.
  Value rows = call("DIRECTORY", {folder + pl("BILANS ĄĘ*")});
  ASSERT_EQ(rows.items().size(), 1u);
  EXPECT_EQ(rows.items()[0].items()[0].str(), pl("Bilans ąę.txt"));
  // FILE finds the file even though the letters are in a different case from the name on disk.
  EXPECT_TRUE(call("FILE", {folder + pl("bilans ĄĘ.TXT")}).bool_or(false));
  // The name it gives renames the file; the new name is UTF-8 on the disk.
  EXPECT_EQ(call("FRENAME", {folder + rows.items()[0].items()[0].str(), folder + pl("Żółw.txt")}).num_or(-1), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.file("Żółw.txt")));
  EXPECT_EQ(call("FERASE", {folder + pl("ŻÓŁW.TXT")}).num_or(-1), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("Żółw.txt")));
  EXPECT_EQ(call("FERASE", {folder + pl("Brak ąę\\x.txt")}).num_or(0), -1);  // a missing folder
}

// FCLOSE closes a handle a routine handed out; one that is not open answers
// false with the reason in FERROR.
TEST_F(BuiltinsTest, FcloseClosesAFileHandleOnce) {
  zv_test::TempDir dir("zv_builtins");
  int handle = -1;
  ASSERT_TRUE(plat::handles().open(dir.file("A.TXT"), plat::OpenMode::kTruncate, &handle));
  EXPECT_TRUE(call("FCLOSE", {handle}).bool_or(false));
  EXPECT_EQ(call("FERROR", {}).num_or(-1), 0);
  EXPECT_FALSE(plat::handles().is_open(handle));
  // A second close of the same handle fails just as -1 or NIL does, and each failure leaves a
  // nonzero FERROR.
  for (const Value& bad : {Value(handle), Value(-1), Value()}) {
    EXPECT_FALSE(call("FCLOSE", {bad}).bool_or(true));
    EXPECT_NE(call("FERROR", {}).num_or(0), 0);
  }
}

}  // namespace
}  // namespace xb
