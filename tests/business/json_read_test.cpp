#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "business/hash_table.h"
#include "business/json/json.h"
#include "xbase/cp852.h"

namespace biz {
namespace {

using xb::pl;
using xb::Value;

// A copy in a heap block of exactly its size: a read past the end is an
// AddressSanitizer finding, not the string's terminating NUL.
Value read_exact(const std::string& text) {
  std::unique_ptr<char[]> block(new char[text.size()]);
  std::copy(text.begin(), text.end(), block.get());
  return U_FROMJSON(std::string_view(block.get(), text.size()));
}

TEST(JsonRead, ObjectWithNestedNumbersAndEscapedQuote) {
  Value v = U_FROMJSON(R"({"liczby": [1, 2.5, -3], "tekst": "a \"cytat\" b"})");
  HashTable* h = hash_of(v);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->size(), 2u);
  const Value& a = *h->find("liczby");
  ASSERT_TRUE(a.is_array());
  ASSERT_EQ(a.items().size(), 3u);
  EXPECT_EQ(a.items()[1].num(), 2.5);
  EXPECT_EQ(a.items()[2].num(), -3);
  EXPECT_EQ(h->get("tekst").str(), "a \"cytat\" b");
}

TEST(JsonRead, LiteralsEmptyObjectAndANumberAtTheEnd) {
  Value a = U_FROMJSON("[true, null, 1]");
  ASSERT_TRUE(a.is_array());
  ASSERT_EQ(a.items().size(), 3u);
  EXPECT_TRUE(a.items()[0].boolean());
  EXPECT_TRUE(a.items()[1].is_nil());
  EXPECT_EQ(a.items()[2].num(), 1);
  Value empty = U_FROMJSON("{}");
  HashTable* h = hash_of(empty);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->size(), 0u);
  EXPECT_TRUE(U_FROMJSON("123").is_nil());      // nothing follows the number
  EXPECT_EQ(U_FROMJSON("123 ").num(), 123);
  EXPECT_TRUE(U_FROMJSON("").is_nil());
  EXPECT_TRUE(U_FROMJSON("  xyz ").is_nil());
  EXPECT_FALSE(U_FROMJSON("FALSE").boolean());  // any case
  EXPECT_TRUE(U_FROMJSON(" True]").boolean());
  EXPECT_TRUE(U_FROMJSON("[nul]").is_nil());
}

TEST(JsonRead, RepeatedKeyKeepsItsPlaceAndTheLastValue) {
  Value v = U_FROMJSON(R"({"a": 1, "b": 2, "a": 3})");
  HashTable* h = hash_of(v);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->size(), 2u);
  EXPECT_EQ(h->key(0), "a");
  EXPECT_EQ(h->value(0).num(), 3);
  EXPECT_EQ(h->key(1), "b");
}

// A backslash takes exactly the next byte: a text ending in an escaped
// backslash ends at the quote after it.
TEST(JsonRead, EscapedBackslashEndsTheText) {
  Value v = U_FROMJSON(R"(["C:\\KAT\\", "dalej", {"k\\": "\\\""}])");
  ASSERT_TRUE(v.is_array());
  ASSERT_EQ(v.items().size(), 3u);
  EXPECT_EQ(v.items()[0].str(), "C:\\KAT\\");
  EXPECT_EQ(v.items()[1].str(), "dalej");
  EXPECT_EQ(hash_of(v.items()[2])->get("k\\").str(), "\\\"");
}

TEST(JsonRead, EscapesAndUnicodeCodes) {
  struct Case {
    const char* json;
    std::string text;
  } cases[] = {
      {R"("\b\f\n\r\t\/\x")", "\b\f\n\r\t/x"},
      {R"("\u0105\u0104\u017c\u00f3")", pl("ąĄżó")},
      {R"("\u0041\u00e9\u0001")", pl("Aé") + "\x01"},
      {R"("\u20ac")", "?"},                   // the code page has no euro sign
      {R"("\ud83d\ude00!")", "?!"},           // a pair is one character
      {R"("\ud83dx\udc00")", "?x?"},          // lone surrogates
      {R"("\u25ba")", "?"},                   // a control byte's glyph is no letter
  };
  for (const Case& c : cases) {
    Value v = U_FROMJSON(c.json);
    ASSERT_TRUE(v.is_str()) << c.json;
    EXPECT_EQ(v.str(), c.text) << c.json;
  }
  EXPECT_TRUE(U_FROMJSON(R"("\u01")").is_nil());
  EXPECT_TRUE(U_FROMJSON(R"("\u01g1")").is_nil());
}

// The longest prefix VAL() takes, with its decimals; an exponent scales it
// and adds its places.
TEST(JsonRead, NumbersTakeTheLongestValidPrefix) {
  struct Case {
    const char* json;
    double v;
    int dec;
  } cases[] = {
      {"1.50 ", 1.5, 2},   {"-3,", -3, 0},       {"1.2.3 ", 1.2, 1}, {"5-2 ", 5, 0},
      {"--1 ", 0, 0},      {"-0 ", 0, 0},        {".5 ", 0.5, 1},    {"7. ", 7, 0},
      {"1e3 ", 1000, 0},   {"2E+2 ", 200, 0},    {"1.5e-3 ", 0.0015, 4},
      {"12.25e1 ", 122.5, 2}, {"1e ", 1, 0},     {"1e400 ", HUGE_VAL, 0},
      {"0.12345678901234567890 ", 0.12345678901234567890, 20},
  };
  for (const Case& c : cases) {
    Value v = U_FROMJSON(c.json);
    ASSERT_TRUE(v.is_num()) << c.json;
    EXPECT_DOUBLE_EQ(v.num(), c.v) << c.json;
    EXPECT_EQ(v.number().dec, c.dec) << c.json;
  }
  EXPECT_TRUE(U_FROMJSON("1e5").is_nil());
}

std::string nested(int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); }

TEST(JsonRead, NestingDeeperThan512IsNil) {
  Value v = U_FROMJSON(nested(512));
  ASSERT_TRUE(v.is_array());
  int depth = 1;
  for (Value x = v; !x.items().empty(); x = x.items()[0]) ++depth;
  EXPECT_EQ(depth, 512);
  EXPECT_TRUE(U_FROMJSON(nested(513)).is_nil());
  EXPECT_TRUE(U_FROMJSON(std::string(1000000, '[')).is_nil());
  EXPECT_TRUE(U_FROMJSON(std::string(1000000, '{') + "\"a\":").is_nil());
  std::string objects;
  for (int i = 0; i < 512; ++i) objects += i % 2 ? "[" : "{\"k\":";
  for (int i = 511; i >= 0; --i) objects += i % 2 ? "]" : "}";
  EXPECT_FALSE(U_FROMJSON(objects).is_nil());
  EXPECT_TRUE(U_FROMJSON("[" + objects + "]").is_nil());
}

// Every text cut short of a whole document is NIL, read within its bytes.
TEST(JsonRead, TruncatedTextIsNil) {
  const std::string doc =
      R"({"a": [1, -2.5e-1, "x\"\\\u0105"], "b": {"c": true, "d": null, "e": false}, "f": "\\"})";
  ASSERT_FALSE(read_exact(doc).is_nil());
  for (size_t n = 0; n < doc.size(); ++n) EXPECT_TRUE(read_exact(doc.substr(0, n)).is_nil()) << doc.substr(0, n);
  // Damaged: an unclosed string, a broken escape, a word that is no literal.
  for (const char* bad : {R"(["abc)", R"({"a": "\u12)", R"({"a": tru})", R"([1, 2)", R"({"a" 1)"})
    EXPECT_TRUE(read_exact(bad).is_nil()) << bad;
}

// Characters that start no value are skipped, as the family's reader does.
TEST(JsonRead, SkipsWhatStartsNoValue) {
  Value v = U_FROMJSON("x = [1 ; 2, , 'q' 3]");
  ASSERT_TRUE(v.is_array());
  ASSERT_EQ(v.items().size(), 3u);  // the q of 'q' starts no literal
  EXPECT_EQ(v.items()[2].num(), 3);
}

}  // namespace
}  // namespace biz
