// libFuzzer target: the NTX reader and its changes.  An input starting with
// byte 0 is the index file itself; any other input is a list of damages
// (two bytes of position, one byte of value) to a good three-level index
// made once, so that the fuzzer reaches deep into the tree.  The file is
// opened; the tree is walked both ways, searched,
// verified, and a few keys are erased and inserted.  Each step must end in
// a result or a clean status (damage reported), never a crash, a hang or a
// sanitizer report.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dbf/ntx/ntx_file.h"
#include "dbf/ntx/ntx_verify.h"

namespace {

const std::string& scratch() {
  static std::string dir = [] {
    char t[] = "/tmp/fuzz_ntx_XXXXXX";
    return std::string(::mkdtemp(t));
  }();
  return dir;
}

// The bytes of a good index of 600 keys of 40 bytes (18 to a page: three
// levels in about 60 pages, small enough for many runs a second).
const std::string& good_index() {
  static const std::string bytes = [] {
    const std::string path = scratch() + "/GOOD.NTX";
    {
      auto f = ntx::NtxFile::create(path, ntx::NtxHeader::make(40, 0, "K", "", false, false), {});
      if (!f.is_ok()) std::abort();
      for (uint32_t r = 1; r <= 600; ++r) {
        std::string k = std::to_string(r * 7919 % 100000);
        k.resize(40, ' ');
        if (!(*f)->insert(reinterpret_cast<const uint8_t*>(k.data()), r).is_ok()) std::abort();
      }
    }
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
    return out;
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes;
  if (size > 0 && data[0] == 0) {
    bytes.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  } else {
    bytes = good_index();
    for (size_t i = 0; i + 3 <= size; i += 3)
      bytes[(size_t(data[i]) | size_t(data[i + 1]) << 8) * 7 % bytes.size()] = char(data[i + 2]);
  }
  const std::string path = scratch() + "/F.NTX";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  auto file = ntx::NtxFile::open(path, {});
  if (!file.is_ok()) return 0;
  ntx::NtxFile& x = **file;
  ntx::NtxCursor c;
  ntx::NtxStatus s = x.first(c);
  for (int steps = 0; s.is_ok() && c.valid && steps < 3000; ++steps) s = x.next(c);
  s = x.last(c);
  for (int steps = 0; s.is_ok() && c.valid && steps < 3000; ++steps) s = x.prev(c);
  const uint8_t probe[] = {'0', '5', 'A', 'z', ' ', 0xFF};
  // Damaged input makes these fail: only a crash is a finding, so their
  // statuses are not looked at.
  for (uint8_t b : probe) {
    std::string key(x.header().key_size, char(b));
    (void)x.seek(c, reinterpret_cast<const uint8_t*>(key.data()), key.size(), b & 1);
    (void)x.next(c);
    (void)x.prev(c);
  }
  (void)ntx::verify_ntx(x);
  for (uint32_t r = 1; r <= 8; ++r) {
    std::string key(x.header().key_size, char('0' + r));
    auto e = x.erase(reinterpret_cast<const uint8_t*>(key.data()), r);
    if (!e.is_ok()) break;
    if (!x.insert(reinterpret_cast<const uint8_t*>(key.data()), r + 100).is_ok()) break;
  }
  return 0;
}
