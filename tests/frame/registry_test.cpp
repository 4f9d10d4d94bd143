// The frame's services called by name, as expression texts and other
// subsystems call them, with arguments passed by reference.
#include <gtest/gtest.h>

#include "frame/register_values.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"

namespace frame {
namespace {

using xb::Value;

// Builds an Args view over the vector's own storage, so anything a routine writes into a
// by-reference argument lands in the caller's element; the vector must not grow while the call
// runs.
Value call(xb::RoutineName name, std::vector<Value>& args) {
  return xb::routines::call(name, xb::Args(args.data(), args.size()));
}

// SetUp registers the frame's routines and then defines MYALERT to record its first argument as
// text and answer 1, so a test can read the messages a routine gave.
class Registered : public ::testing::Test {
 protected:
  void SetUp() override {
    register_frame_values();
    xb::routines::define("MYALERT", [this](xb::Args a) {
      alerts_.push_back(xb::arg(a, 0).str_or());
      return Value(1);
    });
  }
  std::vector<std::string> alerts_;
};

TEST_F(Registered, ByReferenceArgumentsAreWrittenBack) {
  // S2A on "N1 5C2 ab" answers 5 and writes the remaining text "C2 ab" back into its only
  // argument.
  std::vector<Value> s2a = {Value("N1 5C2 ab")};
  EXPECT_TRUE(call("S2A", s2a).same(Value(5)));
  EXPECT_TRUE(s2a[0].same(Value("C2 ab")));

  // The fourth argument starts as NIL and must hold 2 after the call, which shows it is written
  // back.
  std::vector<Value> cp = {Value("\x88"), Value(2), Value(3), Value()};
  EXPECT_TRUE(call("CPXCHANGE", cp).same(Value("l\x08/")));
  EXPECT_TRUE(cp[3].same(Value(2)));

  // A missing file makes READARRAY answer false and leaves the by-reference target exactly as it
  // was.
  std::vector<Value> rd = {Value("/nonexistent/x.cfg"), Value("kept")};
  EXPECT_TRUE(call("READARRAY", rd).same(Value(false)));
  EXPECT_TRUE(rd[1].same(Value("kept")));
}

TEST_F(Registered, ComparisonsDefaultToTwoDecimals) {
  // With no number of places given (the text "x" is not one), 0.004 rounds to 0.00 and so equals
  // 0, while 0.006 rounds to 0.01 and so exceeds 0.
  std::vector<Value> eq = {Value(0.004), Value(0), Value("x")};
  EXPECT_TRUE(call("EQ", eq).same(Value(true)));
  std::vector<Value> gt = {Value(0.006), Value(0)};
  EXPECT_TRUE(call("GT", gt).same(Value(true)));
  // The double 2.675 lies a hair below the tie in binary, yet XROUND still gives 2.68.
  std::vector<Value> xr = {Value(2.675), Value(2)};
  EXPECT_EQ(call("XROUND", xr).num(), 2.68);
}

TEST_F(Registered, BitSetsByName) {
  // BON of 1 and 4 answers 5; BB2S and BS2B must then round-trip that set through its text form
  // back to 5.
  std::vector<Value> on = {Value(1), Value(4)};
  Value set = call("BON", on);
  EXPECT_EQ(set.num(), 5);
  std::vector<Value> text = {set};
  std::vector<Value> back = {call("BB2S", text)};
  EXPECT_EQ(call("BS2B", back).num(), 5);
}

TEST_F(Registered, XtypeAnswersTheLetterOrUAndTells) {
  // Valid expressions give their type letter; a syntax error, a type mismatch, an empty text and a
  // non-text argument each give U, and with false as the second argument none of them alerts.
  struct Case { Value expr; std::string letter; };
  const Case cases[] = {
      {Value("1+1"), "N"}, {Value("'a'+'b'"), "C"}, {Value(".T."), "L"},
      {Value("1+"), "U"}, {Value("1+'a'"), "U"}, {Value(""), "U"}, {Value(5), "U"},
  };
  for (const Case& c : cases) {
    std::vector<Value> args = {c.expr, Value(false)};
    EXPECT_TRUE(call("XTYPE", args).same(Value(c.letter)));
  }
  EXPECT_TRUE(alerts_.empty());

  // With true as the second argument, each failure alerts once and in call order: a non-text
  // argument gives the type message and empty text gives the empty message.
  std::vector<Value> not_text = {Value(5), Value(true)};
  call("XTYPE", not_text);
  std::vector<Value> empty = {Value(""), Value(true)};
  call("XTYPE", empty);
  std::vector<Value> bad = {Value("1+'a'"), Value(true)};
  call("XTYPE", bad);
  ASSERT_EQ(alerts_.size(), 3u);
  EXPECT_EQ(alerts_[0], xb::pl("Błąd typu wyrażenia !"));
  EXPECT_EQ(alerts_[1], xb::pl("Wyrażenie puste !"));
  EXPECT_FALSE(alerts_[2].empty());
}

TEST_F(Registered, BladRingsPausesAndSetsTheCallersVariable) {
  std::string order;
  // The stubs append letters, so the order string shows the bell rang before the pause.
  xb::routines::define("BELL", [&](xb::Args) { order += "B"; return Value(); });
  xb::routines::define("PRZERWA", [&](xb::Args) { order += "P"; return Value(); });
  xb::memvar::PrivateFrame frame;
  // BLAD must find this private variable by name and set it to 1, the way it sets its caller's
  // variable.
  xb::memvar::make_private("BLAD") = Value(0);
  std::vector<Value> none;
  call("BLAD", none);
  EXPECT_EQ(order, "BP");
  EXPECT_TRUE(xb::memvar::find("BLAD")->same(Value(1)));
}

TEST_F(Registered, CursorAnswersThePreviousShape) {
  std::vector<Value> none;
  // With no argument CURSOR answers the current shape; each later call answers the shape in force
  // before it, so setting 1 answers the 0 set just before.
  Value start = call("CURSOR", none);
  std::vector<Value> hide = {Value(0)};
  EXPECT_TRUE(call("CURSOR", hide).same(start));
  std::vector<Value> normal = {Value(1)};
  EXPECT_TRUE(call("CURSOR", normal).same(Value(0)));
}

TEST_F(Registered, ChangeRegisterHookIsDeclaredButNotReplaced) {
  // A second register_frame_values keeps a ZAPRZ that is already defined instead of replacing it.
  xb::routines::define("ZAPRZ", [](xb::Args) { return Value("mine"); });
  register_frame_values();
  std::vector<Value> none;
  EXPECT_TRUE(call("ZAPRZ", none).same(Value("mine")));
}

}  // namespace
}  // namespace frame
