// The console window's placement: recorded in the registry as a 7-item
// typed record, read back at start-up, and only valid parts taken.
#include "session/window_placement.h"

#include "frame/module_identity.h"
#include "session/starter.h"
#include "frame/typed_text.h"
#include "platform/registry.h"
#include "session/session_fixture.h"

namespace session_test {
namespace {

namespace registry = plat::registry;

// Each test points the registry at a folder under the test root and resets the placement and the
// starter, so nothing stored leaks between tests.
class WindowPlacement : public SessionTest {
 protected:
  void SetUp() override {
    registry::set_folder(root_ + "/reg");
    session::window_placement() = {};
    session::starter_reset();
  }
  void TearDown() override {
    registry::set_folder({});
    frame::identity_reset();
  }
  static void store(const std::string& name, const std::string& typed) {
    ASSERT_TRUE(registry::set_value(registry::Root::kCurrentUser, session::kWindowsKey, name, typed).is_ok());
  }
  // Renders all seven parts as one string, e.g. {120, 48, "Consolas", 20, 10, 700, 5} gives
  // "120,48 Consolas 20x10 700 5".
  static std::string placed() {
    const session::WindowPlacement& p = session::window_placement();
    return std::to_string(p.left) + "," + std::to_string(p.top) + " " + p.font + " " +
           std::to_string(p.font_height) + "x" + std::to_string(p.font_width) + " " + std::to_string(p.font_weight) +
           " " + std::to_string(p.font_quality);
  }
};

TEST_F(WindowPlacement, RecordedAndReadBack) {
  session::window_placement() = {120, 48, "Consolas", 20, 10, 700, 5};
  ASSERT_TRUE(session::SETWINPROPERTY("VAZODID"));
  // The stored text keeps the seven values in field order, each tagged with a type letter and its
  // length, as C8 before the eight letters of Consolas.
  EXPECT_EQ(registry::get_value(registry::Root::kCurrentUser, "Software\\ZUREREZ\\WINDOWS", "VAZODID").value_or(""),
            "A7 N3 120N2 48C8 ConsolasN2 20N2 10N3 700N1 5");
  // Cleared first, so the values checked next can only come from the registry.
  session::window_placement() = {};
  Value record = session::GETWINPROPERTY("VAZODID");
  ASSERT_TRUE(record.is_array());
  EXPECT_EQ(record.items().size(), 7u);
  EXPECT_EQ(placed(), "120,48 Consolas 20x10 700 5");
}

TEST_F(WindowPlacement, OnlyValidPartsAreTaken) {
  // Position and font are judged apart: an off-desktop or negative position becomes 0,0 while the
  // font is still taken, and a text height or a short record keeps the default font while the
  // position is taken.
  struct Case {
    const char* what;
    const char* typed;  // nullptr: nothing stored
    const char* placed;
  } cases[] = {
      {"nothing stored: the window fills the desktop", nullptr, "0,0 Terminal 16x8 400 0"},
      {"right of the desktop", "A7 N3 640N1 0C8 ConsolasN2 20N2 10N3 700N1 5", "0,0 Consolas 20x10 700 5"},
      {"below the desktop", "A7 N1 8N3 400C8 ConsolasN2 20N2 10N3 700N1 5", "0,0 Consolas 20x10 700 5"},
      {"negative", "A7 N2 -1N1 0C8 ConsolasN2 20N2 10N3 700N1 5", "0,0 Consolas 20x10 700 5"},
      {"the font height a text", "A7 N2 16N2 32C8 ConsolasC2 20N2 10N3 700N1 5", "16,32 Terminal 16x8 400 0"},
      {"six items", "A6 N2 16N2 32C8 ConsolasN2 20N2 10N3 700", "16,32 Terminal 16x8 400 0"},
      {"not typed text", "garbage", "0,0 Terminal 16x8 400 0"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    // Each case starts without a stored placement; none there is what is wanted.
    (void)registry::delete_value(registry::Root::kCurrentUser, session::kWindowsKey, "VAZODID");
    if (tc.typed) store("VAZODID", tc.typed);
    // Marker values in every part show that the read overwrites all seven, each with a stored or a
    // default value.
    session::window_placement() = {1, 1, "x", 1, 1, 1, 1};
    Value record = session::GETWINPROPERTY("VAZODID");
    // Only a stored typed array, even a short one, reads back as an array.
    EXPECT_EQ(record.is_array(), tc.typed && *tc.typed == 'A');
    EXPECT_EQ(placed(), tc.placed);
  }
}

TEST_F(WindowPlacement, StarterRestoresItUnlessOptionW) {
  // The module identity matches the value name stored next, which is the name the starter reads.
  frame::identity(frame::Identity::kName, Value("VAZODID"));
  store("VAZODID", "A7 N2 16N2 32C8 ConsolasN2 20N2 10N3 700N1 5");
  // Under option W the stored record is not applied, and STARTER answers true.
  EXPECT_TRUE(session::STARTER(Value(4), "HW"));
  EXPECT_EQ(placed(), "0,0 Terminal 16x8 400 0");
  EXPECT_FALSE(session::STARTER(Value(4), "H"));  // every call restores it
  EXPECT_EQ(placed(), "16,32 Consolas 20x10 700 5");
}

}  // namespace
}  // namespace session_test
