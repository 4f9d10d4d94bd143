// The menu line and the last row around an entry of the register and the
// form: kept for the entry's scope and put back whichever way it ends.
// Internal to src/registers.
#pragma once

#include "console/console.h"
#include "console/screen_keeper.h"
#include "registers/list_engine.h"
#include "ui/colors.h"
#include "xbase/cp852.h"

namespace reg::internal {

class EntryRows {
 public:
  EntryRows()
      : menu_(con::active_console(), menu_row(), 0, menu_row(), con::active_console().max_col()),
        last_(con::active_console(), con::active_console().max_row(), 0, con::active_console().max_row(),
              con::active_console().max_col()) {}

 private:
  con::ScreenKeeper menu_, last_;  // the last row goes back first
};

inline void clear_last_row() {
  con::Console& c = con::active_console();
  c.clear(c.max_row(), 0, c.max_row(), c.max_col());
}

// "Esc" and `text` (its Polish letters as written here) on the menu line.
inline void escape_line(const char* text) {
  con::Console& c = con::active_console();
  c.clear(menu_row(), 0, menu_row(), c.max_col());
  c.write_at(menu_row(), 1, "Esc", ui::color_attr("C_I"));
  c.write_at(menu_row(), 4, xb::pl(text));
}

}  // namespace reg::internal
