// Services of later layers that the frame reaches by routine name, so that
// the program (or a test) supplies them: the message box MYALERT, the change
// register ZAPRZ, the bell and pause of the screen layer, the Polish texts
// of operating-system codes.  Internal to the frame library.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "xbase/error.h"
#include "xbase/routine_name.h"
#include "xbase/value.h"

namespace frame {

// Saves the current window of the active console (when there is one) and
// puts it back when it ends, so that whatever a file service shows on the
// way (progress, messages) leaves no trace.
class ScreenKeeper {
 public:
  ScreenKeeper();
  ~ScreenKeeper();
  ScreenKeeper(const ScreenKeeper&) = delete;
  ScreenKeeper& operator=(const ScreenKeeper&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// MYALERT(text, buttons): the number of the button chosen, 0 on Esc or
// when no message box is registered.
int ask_user(const std::string& text, const xb::Value& buttons = {});

// Calls the routine `name` of a layer above (`name` a constant of
// xbase/routine_names.h): declares it here as a hook answering NIL, which
// the layer above replaces by defining the name.
xb::Value call_hook(xb::RoutineName name, xb::Args args = {});

}  // namespace frame
