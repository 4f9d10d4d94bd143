#include "business/hash_table.h"

#include <gtest/gtest.h>

#include <string>

namespace biz {
namespace {

using xb::Value;

// Past the short list the index answers; order and replacement in place hold
// on both sides of that line.
TEST(HashTable, KeepsInsertionOrderAndReplacesInPlace) {
  for (int n : {3, 8, 9, 100, 5000}) {
    HashTable h;
    for (int i = 0; i < n; ++i) h.set("k" + std::to_string(i), Value(i));
    h.set("k0", Value("zero"));  // replaced where it was
    h.set("K0", Value(-1));      // case counts: a new key at the end
    ASSERT_EQ(h.size(), size_t(n) + 1) << n;
    EXPECT_EQ(h.key(0), "k0") << n;
    EXPECT_EQ(h.get("k0").str(), "zero") << n;
    EXPECT_EQ(h.key(h.size() - 1), "K0") << n;
    for (int i = 1; i < n; ++i) {
      ASSERT_EQ(h.key(size_t(i)), "k" + std::to_string(i)) << n;
      ASSERT_EQ(h.get("k" + std::to_string(i)).num(), i) << n;
    }
    EXPECT_TRUE(h.get("missing").is_nil()) << n;
    EXPECT_FALSE(h.has("k" + std::to_string(n))) << n;
  }
}

TEST(HashTable, IsAnObjectValueComparedInDepth) {
  HashPtr a, b;
  Value va = make_hash(&a), vb = make_hash(&b);
  a->set("x", Value::array({Value(1), Value("y")}));
  b->set("x", Value::array({Value(1), Value("y")}));
  EXPECT_EQ(hash_of(va), a.get());
  EXPECT_EQ(va.object()->class_name(), "HASH");
  EXPECT_EQ(hash_of(Value("text")), nullptr);
  EXPECT_TRUE(same_content(va, vb));
  b->set("x", Value::array({Value(1), Value("z")}));
  EXPECT_FALSE(same_content(va, vb));
}

}  // namespace
}  // namespace biz
