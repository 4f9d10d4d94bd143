// Helpers of the index tests: a temporary folder, hand-made NTX bytes and
// the Polish collation weights.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "xbase/collate.h"

#include "common/temp_dir.h"

namespace ntx_test {

using zv_test::TempDir;

// Little-endian writers over a byte image, for files laid out by hand from
// the format description (deliberately not using the codec under test).
inline void w16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void w32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
inline uint32_t r32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

// The Polish (CP852) collation weights, for orders compared as the system
// sorts names.
inline const uint8_t* pl852() {
  static const auto table = [] {
    std::array<uint8_t, 256> w{};
    for (int b = 0; b < 256; ++b) w[b] = xb::pl_weight(uint8_t(b));
    return w;
  }();
  return table.data();
}

inline void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
inline std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace ntx_test
