// libFuzzer target: the colour file (COLOR.CFG).  Any text parses to eight
// slots without a crash.
#include <cstdint>
#include <string_view>

#include "ui/colors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ui::ColorSlots slots = ui::parse_color_cfg({reinterpret_cast<const char*>(data), size});
  (void)ui::format_color_cfg(slots);  // only a crash is a finding here
  return 0;
}
