// A screen kept for a scope, for the FK screens.  Header-only.
#pragma once

#include <exception>

#include "console/screen_keeper.h"

namespace fk {

// Kept and put back as con::ScreenKeeper does, except that a scope left by
// an exception (a run ended from outside, a raised error) leaves what it
// shows: the end of work or the error's box draws over it, as the tool's
// screens have always done.
class KeptScreen : public con::ScreenKeeper {
 public:
  using con::ScreenKeeper::ScreenKeeper;
  KeptScreen(const KeptScreen&) = delete;
  KeptScreen& operator=(const KeptScreen&) = delete;
  ~KeptScreen() {
    if (std::uncaught_exceptions() > unwinding_) release();
  }

 private:
  int unwinding_ = std::uncaught_exceptions();
};

}  // namespace fk
