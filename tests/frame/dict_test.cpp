/*
 * Tests the DICT* helpers, which keep a dictionary as an xb array of [key, value] pairs in
 * insertion order with exact key matching, copy values deeply in and out, and store the array in a
 * file through DICTWRITE and DICTREAD. The helper keys() lists each pair's key through DICTKEY to
 * check order after puts, removals and changes.
 */
#include "frame/dict.h"

#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "frame/typed_file.h"

namespace frame {
namespace {

using xb::Value;

std::vector<std::string> keys(const Value& d) {
  std::vector<std::string> out;
  // "?" stands for a key that is not text.
  for (const Value& p : d.items()) out.push_back(DICTKEY(p).str_or("?"));
  return out;
}

// DICTPUT answers NIL for a new key. For an existing key it answers the replaced [key, value] pair
// and keeps the pair where it was.
TEST(Dict, PutKeepsPlaceAndAnswersReplacedPair) {
  Value d = DICTNEW();
  EXPECT_TRUE(DICTPUT(d, "a", 1).is_nil());
  EXPECT_TRUE(DICTPUT(d, "b", 2).is_nil());
  EXPECT_TRUE(DICTPUT(d, "c", 3).is_nil());
  Value old = DICTPUT(d, "b", 20);
  EXPECT_TRUE(old.same(Value::array({Value("b"), Value(2)})));
  EXPECT_EQ(keys(d), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(DICTSCAN(d, "b").same(Value(20)));
}

TEST(Dict, KeysCompareExactly) {
  Value d = DICTNEW();
  DICTPUT(d, "ab", 1);
  DICTPUT(d, 1, "one");
  EXPECT_TRUE(DICTSCAN(d, "a").is_nil());       // no prefix match
  EXPECT_TRUE(DICTSCAN(d, "ab ").is_nil());     // no blank padding
  // A numeric key matches by value whatever its width and decimals, so 1 finds the number 1.0 of
  // width 5 with 2 decimals, but not the text "1".
  EXPECT_TRUE(DICTSCAN(d, Value::num(1.0, 5, 2)).same(Value("one")));
  EXPECT_TRUE(DICTSCAN(d, "1").is_nil());
}

// Growing the array after the put, or the array returned by the scan, must leave the stored value
// at one element.
TEST(Dict, ValuesGoInAndOutAsDeepCopies) {
  Value d = DICTNEW();
  Value inner = Value::array({Value(1)});
  DICTPUT(d, "k", inner);
  inner.items().push_back(Value(2));
  Value got = DICTSCAN(d, "k");
  EXPECT_EQ(got.items().size(), 1u);
  got.items().push_back(Value(3));
  EXPECT_EQ(DICTSCAN(d, "k").items().size(), 1u);
}

TEST(Dict, RemoveMovesFollowingPairsUp) {
  Value d = DICTNEW();
  for (const char* k : {"a", "b", "c"}) DICTPUT(d, k, k);
  // A missing key answers NIL and leaves all three pairs.
  EXPECT_TRUE(DICTREMOVE(d, "x").is_nil());
  EXPECT_EQ(d.items().size(), 3u);
  EXPECT_TRUE(DICTREMOVE(d, "a").same(Value::array({Value("a"), Value("a")})));
  EXPECT_EQ(keys(d), (std::vector<std::string>{"b", "c"}));
}

TEST(Dict, ChangeReplacesInPlaceOrDoesNothing) {
  Value d = DICTNEW();
  DICTPUT(d, "a", 1);
  DICTPUT(d, "b", 2);
  EXPECT_TRUE(DICTCHANGE(d, "x", "y", 9).is_nil());
  EXPECT_EQ(d.items().size(), 2u);
  // DICTCHANGE replaces key and value in the same position and answers the old pair.
  EXPECT_TRUE(DICTCHANGE(d, "a", "z", 26).same(Value::array({Value("a"), Value(1)})));
  EXPECT_EQ(keys(d), (std::vector<std::string>{"z", "b"}));
  EXPECT_TRUE(DICTSCAN(d, "z").same(Value(26)));
}

TEST(Dict, ScanKeyAndEval) {
  Value d = DICTNEW();
  DICTPUT(d, "a", 1);
  DICTPUT(d, "b", 5);
  DICTPUT(d, "c", 7);
  // DICTSCANKEY with a block answers the key of the first pair for which the block is true: a (1)
  // fails, b (5) passes. A value that is not a block finds nothing.
  Value over4(xb::make_block([](xb::Args a) { return Value(xb::arg(a, 0).num_or() > 4); }));
  EXPECT_TRUE(DICTSCANKEY(d, over4).same(Value("b")));
  EXPECT_TRUE(DICTSCANKEY(d, Value(1)).is_nil());
  std::string seen;
  Value collect(xb::make_block([&](xb::Args a) {
    // The block receives the value as argument 0 and the key as argument 1, pair by pair in order.
    seen += xb::arg(a, 1).str() + std::to_string(int(xb::arg(a, 0).num()));
    return Value();
  }));
  // DICTEVAL answers the dictionary's own array.
  EXPECT_EQ(DICTEVAL(d, collect).arr(), d.arr());
  EXPECT_EQ(seen, "a1b5c7");
}

// The round trip covers an array value, a numeric key, a logical value and an empty string, and
// the order must survive. A file holding a non-array, or a missing file, makes DICTREAD answer
// false.
TEST(Dict, FileRoundTripKeepsOrderAndNonArrayFails) {
  zv_test::TempDir dir;
  Value d = DICTNEW();
  DICTPUT(d, "z", Value::array({Value(1), Value("x")}));
  DICTPUT(d, 3, true);
  DICTPUT(d, "a", "");
  ASSERT_TRUE(DICTWRITE(dir.file("d.cfg"), d));
  Value back;
  ASSERT_TRUE(DICTREAD(dir.file("d.cfg"), back));
  EXPECT_TRUE(back.same(d));

  ASSERT_TRUE(WRITEARRAY(dir.file("n.cfg"), Value(5)));
  Value kept = DICTNEW();
  EXPECT_FALSE(DICTREAD(dir.file("n.cfg"), kept));
  EXPECT_FALSE(DICTREAD(dir.file("missing.cfg"), kept));
}

TEST(Dict, NonArrayDictionaryIsNotChanged) {
  Value not_dict(5);
  // Given a non-array, put and scan answer NIL and the value stays 5.
  EXPECT_TRUE(DICTPUT(not_dict, "a", 1).is_nil());
  EXPECT_TRUE(DICTSCAN(not_dict, "a").is_nil());
  EXPECT_TRUE(not_dict.same(Value(5)));
}

}  // namespace
}  // namespace frame
