// libFuzzer target: typed text (S2A).  Any text reads to a value without a
// crash or a hang; the value written back (A2S) reads to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frame/typed_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const xb::Value v = frame::S2A({reinterpret_cast<const char*>(data), size});
  const std::string once = frame::A2S(v);
  if (frame::A2S(frame::S2A(once)) != once) std::abort();
  return 0;
}
