/*
 * Checks the trace slots and the keyed store. Each test begins with trace_startup, and the first
 * assertions expect no slot or key set after it. Slots are numbered and grow when written. A nil
 * index appends a slot, and out-of-range indices are ignored. Slots are saved to kTraceFile by
 * trace_shutdown, and trace_restore reads back at most fifty of them.
 */
#include "frame/trace_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "frame/typed_file.h"
#include "common/temp_dir.h"

namespace frame {
namespace {

using xb::Value;

TEST(TraceSlots, SetGetExistAndGrowth) {
  trace_startup();
  EXPECT_FALSE(TRACEEXIST(Value(1)));
  TRACESET(Value(3), Value("x"));
  EXPECT_TRUE(TRACEGET(Value(3)).same(Value("x")));
  EXPECT_TRUE(TRACEEXIST(Value(3)));
  TRACESET(Value(4), Value(""));
  EXPECT_FALSE(TRACEEXIST(Value(4)));  // empty value
  EXPECT_FALSE(TRACEEXIST(Value(51)));
  EXPECT_FALSE(TRACEEXIST(Value()));
  // An index far beyond the slots written reads as nil rather than failing.
  EXPECT_TRUE(TRACEGET(Value(500)).is_nil());

  TRACESET(Value(60), Value(6));
  EXPECT_TRUE(TRACEGET(Value(60)).same(Value(6)));
  TRACESET(Value(), Value(7));  // appended as slot 61
  EXPECT_TRUE(TRACEGET(Value(61)).same(Value(7)));
  TRACESET(Value(1e12), Value(8));  // wild index ignored
  TRACESET(Value(-1), Value(8));
  // Neither ignored write appended a slot, so the slot after 61 stays unset.
  EXPECT_FALSE(TRACEEXIST(Value(62)));
}

TEST(TraceSlots, SavedAtEndAndRestoredToFiftySlots) {
  zv_test::TempDir dir;
  // The working folder is put back however the test ends.
  struct InFolder {
    char old[PATH_MAX] = {};
    bool moved = false;
    explicit InFolder(const std::string& to) {
      // If getcwd fails, moved stays false and the destructor does nothing; the assertion below
      // then stops the test.
      moved = ::getcwd(old, sizeof old) != nullptr && ::chdir(to.c_str()) == 0;
    }
    ~InFolder() {
      // A destructor cannot report failure, and leaving the process in the temporary folder would
      // affect every later test, so it aborts.
      if (moved && ::chdir(old) != 0) std::abort();
    }
  } in_folder(dir.path());
  ASSERT_TRUE(in_folder.moved);
  trace_startup();
  TRACESET(Value(2), Value("two"));
  TRACESET(Value(70), Value("far"));
  trace_shutdown();
  // trace_shutdown writes kTraceFile into the current folder, which is why the test moved into the
  // temporary one.
  EXPECT_TRUE(std::filesystem::exists(dir.file(kTraceFile)));
  TRACEINIT();
  trace_restore();
  EXPECT_TRUE(TRACEGET(Value(2)).same(Value("two")));
  EXPECT_TRUE(TRACEGET(Value(70)).is_nil());  // cut to 50

  // The file now holds a single number rather than slots; restoring from it leaves slot 2, set
  // just before, reading nil.
  ASSERT_TRUE(WRITEARRAY(kTraceFile, Value(5)));
  TRACESET(Value(2), Value("x"));
  trace_restore();
  EXPECT_TRUE(TRACEGET(Value(2)).is_nil());
  EXPECT_TRUE(TRACEGET(Value(50)).is_nil());
}

TEST(KeyedStore, DictionaryOperations) {
  trace_startup();
  EXPECT_FALSE(TR35EXIST("k"));
  TR35SET("k", Value(1));
  EXPECT_TRUE(TR35EXIST("k"));
  EXPECT_TRUE(TR35GET("k").same(Value(1)));
  // Clearing a key answers a two-element array of the key and its old value.
  EXPECT_TRUE(TR35CLEAR("k").same(Value::array({Value("k"), Value(1)})));
  EXPECT_FALSE(TR35EXIST("k"));
  TR35SET(5, Value("v"));
  // Keys may be numbers as well as text; TR35INIT drops them all.
  TR35INIT();
  EXPECT_FALSE(TR35EXIST(5));
}

}  // namespace
}  // namespace frame
