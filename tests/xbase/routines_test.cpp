#include <gtest/gtest.h>

#include "xbase/error.h"
#include "xbase/routines.h"

namespace xb {
namespace {

TEST(Routines, HookIsEmptyUntilReplacedByName) {
  Routine* hook = routines::define_hook("TEST_HOOK_A");
  Routine* typed = routines::define_hook("TEST_HOOK_B", Value(true));
  ASSERT_NE(hook, nullptr);
  ASSERT_NE(typed, nullptr);
  EXPECT_TRUE(hook->hook);
  EXPECT_TRUE(typed->hook);
  EXPECT_TRUE(routines::call("test_hook_a").is_nil());
  EXPECT_TRUE(routines::call("Test_Hook_B").boolean());

  // The evaluator caches the pointer; a later definition replaces the body in place.
  Routine* cached = routines::find("TEST_HOOK_A");
  EXPECT_EQ(cached, hook);
  routines::define("test_hook_a", [](Args) { return Value("replaced"); });
  EXPECT_FALSE(cached->hook);
  EXPECT_EQ(cached->call({}).str(), "replaced");

  // Declaring the hook again does not undo the replacement.
  routines::define_hook("TEST_HOOK_A");
  EXPECT_EQ(routines::call("TEST_HOOK_A").str(), "replaced");
}

TEST(Routines, ArgumentsTravelByReference) {
  routines::define("TEST_INCREMENT", [](Args a) {
    a[0] = Value(a[0].num() + 1);
    return Value();
  });
  Value args[1] = {Value(41)};
  routines::call("TEST_INCREMENT", args);
  EXPECT_EQ(args[0].num(), 42);
}

TEST(Routines, UnknownRoutineRaisesAnError) {
  auto err = guarded([] { routines::call("NO_SUCH_ROUTINE_X"); });
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->gen_code, kGenNoFunc);
  EXPECT_EQ(err->operation, "NO_SUCH_ROUTINE_X");
}

TEST(Routines, ErrorsCarryTheCallStackInnermostFirst) {
  routines::define("TEST_INNER", [](Args) -> Value {
    Error e;
    e.gen_code = kGenArg;
    e.description = "test";
    return raise_or_break(e);
  });
  routines::define("TEST_OUTER", [](Args) { return routines::call("TEST_INNER"); });
  std::optional<Error> err;
  {
    CallFrame main("MAIN");
    err = guarded([] { routines::call("TEST_OUTER"); });
    EXPECT_EQ(call_depth(), 1u);  // frames unwound by the break
  }
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->call_stack, (std::vector<std::string>{"TEST_INNER", "TEST_OUTER", "MAIN"}));
  EXPECT_EQ(call_depth(), 0u);
}

TEST(Routines, GuardedRestoresTheHandlerAndPassesQuietRuns) {
  int calls = 0;
  ErrorHandler old = set_error_handler([&calls](Error& e) -> ErrorAnswer {
    ++calls;
    return {ErrorAction::Substitute, Value(7)};
  });
  EXPECT_FALSE(guarded([] {}).has_value());
  auto err = guarded([] { raise_or_break(Error{}); });
  EXPECT_TRUE(err.has_value());
  EXPECT_EQ(calls, 0);  // nothing reached the outer handler
  EXPECT_EQ(raise_or_break(Error{}).num(), 7);
  EXPECT_EQ(calls, 1);
  set_error_handler(old);
}

TEST(Routines, RoutinesRunFromCxxNameThemselvesOnce) {
  // Run directly, a routine opens its own frame; called by name, the
  // registry's frame is the only one.
  std::vector<std::vector<std::string>> seen;
  auto body = [&seen] {
    RoutineFrame frame("TEST_DIRECT");
    seen.push_back(call_stack());
  };
  routines::define("TEST_DIRECT", [&body](Args) { body(); return Value(); });
  {
    RoutineFrame outer("TEST_OUTER");
    body();
    routines::call("TEST_DIRECT");
    routines::call("test_direct");
  }
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& stack : seen) EXPECT_EQ(stack, (std::vector<std::string>{"TEST_DIRECT", "TEST_OUTER"}));
  // A routine that runs itself again directly keeps one frame per call by name.
  {
    RoutineFrame a("TEST_SAME");
    RoutineFrame b("TEST_SAME");
    EXPECT_EQ(call_depth(), 1u);
  }
  EXPECT_EQ(call_depth(), 0u);
}

}  // namespace
}  // namespace xb
