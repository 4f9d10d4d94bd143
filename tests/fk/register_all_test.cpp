// One call registers the routines of every layer, real ones and not the
// placeholders of the layers below; calling it again changes nothing.
#include "fk/shell/register_all.h"

#include <gtest/gtest.h>

#include "xbase/routines.h"

namespace fk {
namespace {

TEST(RegisterEverything, EveryLayerIsReachedByName) {
  register_everything();
  const char* names[] = {
      "LEN",         // runtime builtins
      "EVAL",        // evaluator
      "RECNO",       // table engine
      "ZEVAOPEN",    // table access
      "VARSAVE",     // frame services
      "DOUSB",       // frame services
      "MYALERT",     // toolkit
      "READMODAL",   // toolkit
      "STARTER",     // session services
      "CZYT_DOD_PAR",
      "USTAW_SETPRN",  // reports
      "WYDRUK",
      "OLMAR",       // the FK tool
  };
  std::vector<const xb::Routine*> first;
  for (const char* n : names) {
    SCOPED_TRACE(n);
    const xb::Routine* r = xb::routines::find(xb::RoutineName::held(n));
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->hook);
    first.push_back(r);
  }
  register_everything();
  for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(xb::routines::find(xb::RoutineName::held(names[i])), first[i]) << names[i];
}

}  // namespace
}  // namespace fk
