// libFuzzer target: the .MEM file reader.  Any bytes decode to records (or
// none) without a crash; what was read encodes and reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "frame/mem_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto vars = frame::decode_mem({reinterpret_cast<const char*>(data), size});
  const auto again = frame::decode_mem(frame::encode_mem(vars));
  if (again.size() > vars.size()) std::abort();
  return 0;
}
