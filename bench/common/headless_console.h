// The screen the benchmarks of screens run on: a headless console made the
// program's console, with the toolkit's routines registered.
#pragma once

#include <memory>

#include "console/console.h"
#include "console/headless_backend.h"
#include "ui/register_ui.h"

namespace bench {

// Makes `console` a headless console, the active one; answers its key
// script.  The caller makes no console active again when it is done.
inline con::HeadlessBackend* open_headless_console(std::unique_ptr<con::Console>& console) {
  auto backend = std::make_unique<con::HeadlessBackend>();
  con::HeadlessBackend* script = backend.get();
  console = std::make_unique<con::Console>(std::move(backend));
  con::set_active_console(console.get());
  ui::register_ui();
  return script;
}

}  // namespace bench
