// libFuzzer target: the DBF header and record reader and the DBT reader.
//
// Input: 2 bytes (little-endian) giving how many of the last bytes are the
// memo file, then the table file.  Both are written to a scratch folder,
// opened as a table, and every field of every record is read, moving
// forward and backward; each of these must end in a value or a clean
// Status, never a crash, a hang or a sanitizer report.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "dbf/dbf_header.h"
#include "dbf/work_areas.h"

namespace {

const std::string& scratch() {
  static std::string dir = [] {
    char t[] = "/tmp/fuzz_dbf_XXXXXX";
    return std::string(::mkdtemp(t));
  }();
  return dir;
}

void put(const std::string& path, const uint8_t* p, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (n) std::fwrite(p, 1, n, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t memo = size_t(data[0] | (data[1] << 8));
  data += 2;
  size -= 2;
  if (memo > size) memo = size;
  const std::string dbf = scratch() + "/F.DBF";
  put(dbf, data, size - memo);
  put(scratch() + "/F.DBT", data + size - memo, memo);

  // Here a failure is an answer like any other: only a crash is a finding,
  // so the statuses and values below are not looked at.
  dbf::DbfHeader h;
  (void)dbf::DbfHeader::decode({reinterpret_cast<const char*>(data), size - memo}, "F.DBF", &h);

  dbf::WorkAreas areas;
  if (!areas.use(1, dbf, "F", dbf::OpenMode{})) return 0;
  dbf::WorkArea& a = *areas.area(1);
  if (a.reccount() > 5000) return 0;  // keep each run short
  xb::Value v;
  for (int pass = 0; pass < 2; ++pass) {
    if (!(pass == 0 ? a.go_top() : a.go_bottom())) break;
    for (int steps = 0; !(pass == 0 ? a.eof() : a.bof()) && steps < 5000; ++steps) {
      for (int f = 0; f < a.fcount(); ++f) (void)a.get(f, v);
      (void)a.deleted();
      if (!a.skip(pass == 0 ? 1 : -1)) break;
    }
  }
  return 0;
}
