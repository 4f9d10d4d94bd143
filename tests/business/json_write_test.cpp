#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "business/hash_table.h"
#include "business/json/json.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"

namespace biz {
namespace {

using xb::pl;
using xb::Value;

// A record the way the web services answer: nested tables and arrays with
// Polish letters, numbers with their decimals, logicals and NIL.
Value sample() {
  HashPtr firm, address;
  Value f = make_hash(&firm);
  Value a = make_hash(&address);
  address->set("ulica", Value(pl("Żółkiewskiego 5/7")));
  address->set("miasto", Value(pl("Łódź")));
  firm->set("nazwa", Value(pl("Przedsiębiorstwo \"Zięba\" Sp. z o.o.")));
  firm->set("nip", Value("1234563218"));
  firm->set("adres", a);
  firm->set("kwoty", Value::array({Value::num(1234.56, 0, 2), Value::num(-0.5, 0, 1), Value(7)}));
  firm->set("konta", Value::array({Value::array({Value("PL61109010140000071219812874"), Value(true)}),
                                   Value::array({}), make_hash()}));
  firm->set(pl("świeży"), Value(false));
  firm->set("brak", Value());
  firm->set("ścieżka", Value("C:\\QZ\\INSTAL\\"));
  return Value::array({f, Value(pl("ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ")), Value("\x01\x1f\t")});
}

TEST(JsonWrite, RoundTripOfNestedArraysAndTables) {
  const Value v = sample();
  const std::string text = U_TOJSON(v);
  const Value back = U_FROMJSON(text);
  EXPECT_TRUE(same_content(v, back)) << text;
  EXPECT_EQ(U_TOJSON(back), text);
  EXPECT_TRUE(same_content(U_FROMJSON(U_JSONMINIFY(U_JSONPRETTIFY(text, 2))), v));
}

TEST(JsonWrite, Forms) {
  EXPECT_EQ(U_TOJSON(Value::array({Value(xb::make_date(2026, 12, 16)), Value()})), R"(["20261216", null])");
  HashPtr h;
  Value t = make_hash(&h);
  h->set("a", Value(1));
  h->set("b\"", Value::array({Value(true), Value(false)}));
  EXPECT_EQ(U_TOJSON(t), R"({"a": 1, "b\"": [true, false]})");
  EXPECT_EQ(U_TOJSON(Value("x").set_memo(true)), "\"Type Memo\"");
  EXPECT_EQ(U_TOJSON(Value(xb::make_block([](xb::Args) { return Value(); }))), "\"Type Block\"");
  EXPECT_EQ(U_TOJSON(Value(xb::ObjectPtr(std::make_shared<SHash>()))), "{}");
  auto s = std::make_shared<SHash>();
  s->pairs = {Value::array({Value("k"), Value(1)}), Value("skipped"), Value::array({Value(2), Value("v")})};
  EXPECT_EQ(U_TOJSON(Value(xb::ObjectPtr(s))), R"({"k": 1, "2": "v"})");
  struct Other : xb::Object {
    std::string class_name() const override { return "TINIFILE"; }
  };
  EXPECT_EQ(U_TOJSON(Value(xb::ObjectPtr(std::make_shared<Other>()))), "\"Type Object\"");
}

// Numbers are their STR() text trimmed, and past STR's default width the
// same digits in full.
TEST(JsonWrite, NumbersAreTheirStrTextTrimmed) {
  for (const Value& n : {Value(0), Value(-7), Value(3.14159), Value::num(1234.5, 0, 2), Value::num(-0.004, 0, 2),
                         Value::num(2.675, 0, 2), Value::num(1e9, 0, 0), Value::num(-123456789012.5, 0, 1),
                         Value::num(0.1, 8, 3)}) {
    std::string str = xb::str(n.number());
    str.erase(0, str.find_first_not_of(' '));
    EXPECT_EQ(U_TOJSON(n), str) << n.num();
  }
  EXPECT_EQ(U_TOJSON(Value::num(1e25, 0, 0)), "10000000000000000905969664");
}

TEST(JsonWrite, EscapeDoublesBackslashesAndWritesControlBytes) {
  EXPECT_EQ(U_ESCPJSONSTR("a\\b\"c\f\n\r\t\b\x01\x1f" + pl("ą")), R"(a\\b\"c\f\n\r\t\u0008\u0001\u001f)" + pl("ą"));
  EXPECT_EQ(U_ESCPJSONSTR(std::string("\0z", 2)), "\\u0000z");
  EXPECT_EQ(U_FROMJSON("\"" + U_ESCPJSONSTR(std::string("\0\x7f\\", 3)) + "\"").str(), std::string("\0\x7f\\", 3));
}

// Texts of many lengths (short, around the blocks of 8 and 16 bytes the
// writer scans, around its 4096-byte pieces) with a byte that needs an
// escape, or one that does not, at the edges of those blocks: each is
// written with nothing raw below 0x20 and reads back as it was.
TEST(JsonWrite, EveryPlaceOfABlockEscapesAndReadsBack) {
  const std::string bytes = std::string("\"\\\0\x1f\n\x7f", 6) + pl("ą") + "\xff";
  for (size_t len : {1, 7, 8, 9, 15, 16, 17, 31, 33, 4095, 4096, 4097, 9000}) {
    for (size_t at : {size_t(0), size_t(7), size_t(8), size_t(15), size_t(16), size_t(17), len / 2, len - 1}) {
      if (at >= len) continue;
      for (char b : bytes) {
        SCOPED_TRACE(testing::Message() << len << " " << at << " " << int(uint8_t(b)));
        std::string t(len, 'x');
        t[at] = b;
        const std::string escaped = U_ESCPJSONSTR(t);
        EXPECT_TRUE(std::none_of(escaped.begin(), escaped.end(), [](char c) { return uint8_t(c) < 0x20; }));
        const bool needs = uint8_t(b) < 0x20 || b == '"' || b == '\\';
        EXPECT_EQ(escaped.size(), len + (!needs ? 0 : uint8_t(b) < 0x20 && b != '\n' ? 5 : 1));
        EXPECT_EQ(U_FROMJSON("\"" + escaped + "\"").str(), t);
        EXPECT_EQ(U_FROMJSON(U_TOJSON(Value::array({Value(t), Value(t)}))).items().at(1).str(), t);
      }
    }
  }
}

// An array that holds itself cannot be written whole: below the reader's
// depth it ends in null instead of exhausting the stack.
TEST(JsonWrite, ArrayHoldingItselfEndsInNull) {
  Value a = Value::array({Value(1)});
  a.items().push_back(a);
  const std::string text = U_TOJSON(a);
  a.items().pop_back();  // break the cycle so the array is freed
  EXPECT_NE(text.find("null"), std::string::npos);
  EXPECT_FALSE(U_FROMJSON(text).is_nil());
}

TEST(JsonWrite, PrettifyIndentsEachLevel) {
  EXPECT_EQ(U_JSONPRETTIFY(R"({"a": [1, "x,:[\\"], "b":{}})", 2),
            "{\r\n  \"a\": [\r\n    1,\r\n    \"x,:[\\\\\"\r\n  ],\r\n  \"b\": {\r\n    \r\n  }\r\n}");
  EXPECT_EQ(U_JSONPRETTIFY("[1,2]"), "[\r\n\t1,\r\n\t2\r\n]");
  EXPECT_EQ(U_JSONPRETTIFY("]]"), "\r\n]\r\n]");  // never below the left margin
}

TEST(JsonWrite, MinifyDropsCommentsAndBlanksOutsideTexts) {
  EXPECT_EQ(U_JSONMINIFY("{ \"a b\" : 1, // line\r\n \"c\\\\\": /* x */ [ 2 ,\t3 ] }\n"),
            "{\"a b\":1,\"c\\\\\":[2,3]}");
  EXPECT_EQ(U_JSONMINIFY("[1] /* open"), "[1]");
  EXPECT_EQ(U_JSONMINIFY("[1] //"), "[1]");
  EXPECT_EQ(U_JSONMINIFY("\"// /* \\\" */\""), "\"// /* \\\" */\"");
}

}  // namespace
}  // namespace biz
