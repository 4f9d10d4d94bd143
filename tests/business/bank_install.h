// A bank dictionary's installation in a temporary folder: the program's
// root points there for the object's life, with \QZ\INSTAL made, and the
// dictionary file can be written and read back byte for byte.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/temp_dir.h"
#include "platform/paths.h"

namespace biz::bank::testing {

class BankInstall {
 public:
  explicit BankInstall(const char* stem) : dir_(stem), old_root_(plat::install_root()) {
    plat::set_install_root(dir_.path());
    std::filesystem::create_directories(dir_.path() + "/QZ/INSTAL");
  }
  ~BankInstall() { plat::set_install_root(old_root_); }
  BankInstall(const BankInstall&) = delete;
  BankInstall& operator=(const BankInstall&) = delete;

  const std::string& path() const { return dir_.path(); }
  std::string file() const { return dir_.path() + "/QZ/INSTAL/STDBANK.CFG"; }
  void put_file(const std::string& bytes) const { std::ofstream(file(), std::ios::binary) << bytes; }
  std::string file_bytes() const {
    std::ifstream in(file(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  zv_test::TempDir dir_;
  std::string old_root_;
};

}  // namespace biz::bank::testing
