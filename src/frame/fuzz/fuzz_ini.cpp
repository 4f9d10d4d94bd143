// libFuzzer target: INI files.  Any bytes read as an INI file write back to
// a text that reads to the same contents.  A key written through either
// INI class (the input split at its first two 0xFF bytes into section, key
// and value) reads back from the file as written, unless the write was
// refused.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frame/handle_ini_file.h"
#include "frame/ini_file.h"
#include "platform/files.h"

namespace {

const std::string& scratch() {
  static const std::string path = "/tmp/zv_fuzz_ini_" + std::to_string(::getpid()) + ".ini";
  return path;
}

void written_reads_back(const std::string& section, const std::string& key, const std::string& value) {
  const std::string missing = "\x01(none)";
  (void)plat::write_file_atomic(scratch(), "");  // scratch: a failed empty only ends the round
  auto ini = frame::TIniFile::New(scratch());
  ini->WriteString(section, key, value);
  if (!ini->UpdateFile()) return;
  if (ini->ReadString(section, key, missing) == value &&
      frame::TIniFile::New(scratch())->ReadString(section, key, missing) != value)
    std::abort();
  if (section.empty()) return;  // INI_FILE keeps keys in sections only
  (void)plat::write_file_atomic(scratch(), "");  // scratch: a failed empty only ends the round
  auto f = frame::INIFILE(xb::Value(scratch()), xb::Value(1));
  const bool taken = !f->SetValue(section, key, xb::Value(value)).is_nil();
  if (!f->Close() || !taken) return;
  auto back = frame::INIFILE(xb::Value(scratch()), xb::Value(0));
  if (back->GetValue(section, key, xb::Value(missing)).str_or() != value) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string once = frame::TIniFile::render(frame::TIniFile::parse(in));
  if (frame::TIniFile::render(frame::TIniFile::parse(once)) != once) std::abort();
  const size_t a = in.find('\xff'), b = a == std::string_view::npos ? a : in.find('\xff', a + 1);
  if (b == std::string_view::npos) return 0;
  written_reads_back(std::string(in.substr(0, a)), std::string(in.substr(a + 1, b - a - 1)),
                     std::string(in.substr(b + 1)));
  return 0;
}
