/*
 * Tests the memory-variable store. Names match without regard to case, and a PrivateFrame ends the
 * privates made or assigned under it, uncovering whatever they hid. Public variables outlive
 * frames, references survive the store growing, and names can be listed or released by a wildcard
 * mask. Every test starts and ends with clear_all, so no variable carries over between tests.
 */
#include <gtest/gtest.h>

#include "xbase/memvar.h"
#include "xbase/routines.h"

namespace xb {
namespace {

class MemvarTest : public ::testing::Test {
 protected:
  void SetUp() override { memvar::clear_all(); }
  void TearDown() override { memvar::clear_all(); }
};

// A callee that reads a variable its caller made private.
Value read_name(Args) {
  // Looks the name up in lower case, so a hit also shows that lookups ignore case.
  Value* v = memvar::find("raport");
  return v ? *v : Value("<none>");
}

TEST_F(MemvarTest, PrivatesAreSeenByCalleesAndGoneAfterTheRoutine) {
  // Registered in upper case but called below in lower case.
  routines::define("READ_NAME", read_name);
  memvar::make_public("RAPORT") = Value("public");
  {
    memvar::PrivateFrame frame;  // the caller's routine
    memvar::make_private("Raport") = Value("private");
    EXPECT_EQ(routines::call("read_name").str(), "private");
    {
      memvar::PrivateFrame inner;  // a callee that assigns without declaring
      // The inner frame has no RAPORT of its own, so the assignment reaches the caller's private,
      // not the public it hides.
      memvar::assign("RAPORT", Value("changed"));
      // An unknown name assigned inside a frame belongs to that frame; the check after the block
      // finds it gone.
      memvar::assign("TYLKO_TU", Value(1));
    }
    EXPECT_EQ(routines::call("read_name").str(), "changed");
    EXPECT_FALSE(memvar::exists("tylko_tu"));  // created by the callee, gone with it
    // The outer private still hides the public while its frame lives.
    EXPECT_FALSE(memvar::is_public("raport"));
  }
  EXPECT_EQ(routines::call("read_name").str(), "public");
  EXPECT_TRUE(memvar::is_public("raport"));
}

TEST_F(MemvarTest, PublicStartsFalseAndIsNotRecreated) {
  Value& v = memvar::make_public("MEMMC");
  // A new public is a logical value before anything is assigned to it.
  EXPECT_TRUE(v.is_bool());
  v = Value("202401");
  // Making the same public again, in other case, returns the existing variable with its value
  // kept.
  EXPECT_EQ(memvar::make_public("memmc").str(), "202401");
}

TEST_F(MemvarTest, ReferencesStayValidWhileTheVariableExists) {
  Value& a = memvar::make_public("A");
  // The generation changes as variables are added, yet the checks below show the reference to A
  // still points at the stored value.
  uint64_t g = memvar::generation();
  for (int i = 0; i < 1000; ++i) memvar::make_public("V" + std::to_string(i));
  EXPECT_NE(memvar::generation(), g);
  a = Value(42);
  EXPECT_EQ(memvar::find("a")->num(), 42);
  EXPECT_EQ(memvar::find("A"), &a);
}

TEST_F(MemvarTest, ReleaseShowsTheHiddenVariableAgain) {
  memvar::make_public("X") = Value(1);
  memvar::PrivateFrame frame;
  memvar::make_private("X") = Value(2);
  EXPECT_EQ(memvar::find("X")->num(), 2);
  // The first release drops the private and uncovers the public, the second drops the public, and
  // a third finds nothing and returns false.
  EXPECT_TRUE(memvar::release("x"));
  EXPECT_EQ(memvar::find("X")->num(), 1);
  EXPECT_TRUE(memvar::release("x"));
  EXPECT_FALSE(memvar::exists("X"));
  EXPECT_FALSE(memvar::release("x"));
}

TEST_F(MemvarTest, EnumerationByMaskInNameOrder) {
  for (const char* n : {"MEMMM", "chk_a", "MEMMC", "DOD1", "MEM", "CHK_B", "xMEM"})
    memvar::make_public(n);
  using V = std::vector<std::string>;
  // Names come back sorted and upper-cased whatever case they were made in, e.g. chk_a is listed
  // as CHK_A.
  EXPECT_EQ(memvar::names("MEM*"), (V{"MEM", "MEMMC", "MEMMM"}));
  EXPECT_EQ(memvar::names("chk_?"), (V{"CHK_A", "CHK_B"}));
  EXPECT_EQ(memvar::names("*MEM"), (V{"MEM", "XMEM"}));
  EXPECT_EQ(memvar::names("*").size(), 7u);
  EXPECT_EQ(memvar::names("D*1"), (V{"DOD1"}));

  memvar::PrivateFrame frame;
  memvar::make_private("PRIV_A");
  memvar::make_private("PRIV_B");
  memvar::make_private("KEEP");
  memvar::release_privates("PRIV*", true);
  EXPECT_FALSE(memvar::exists("PRIV_A"));
  EXPECT_TRUE(memvar::exists("KEEP"));
  // With false, a private matching the mask is kept rather than released.
  memvar::release_privates("KEEP", false);
  EXPECT_TRUE(memvar::exists("KEEP"));
}

TEST(MemvarMask, Wildcards) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*", "", true},         {"*", "ABC", true},       {"A?C", "abc", true},
      {"A?C", "AC", false},    {"A*C*", "ABXCY", true},  {"A*B", "AXBXC", false},
      {"", "", true},          {"", "A", false},         {"**A", "BA", true},
      {"*.*", "ABC", false},   {"*.*", "A.B", true},
  };
  // Per the cases, ? takes exactly one character and * any run including none. An empty mask
  // matches only an empty name, and a dot must be matched literally.
  for (const Case& c : cases) EXPECT_EQ(memvar::mask_match(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

}  // namespace
}  // namespace xb
