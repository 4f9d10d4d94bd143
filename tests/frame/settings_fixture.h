// A temporary installation root and registry folder for the settings
// services, with the message box replaced by a recorder.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/register_values.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "common/temp_dir.h"
#include "xbase/routines.h"

namespace frame_test {

// Reads the whole file as bytes; a file that is missing or cannot be opened gives an empty string.
inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the file's contents with exactly these bytes; binary mode stops any translation of line
// ends.
inline void spit(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame::register_frame_values();
    // The previous root is saved before the switch, so TearDown can restore it for later tests.
    old_root_ = plat::install_root();
    plat::set_install_root(dir_.path());
    plat::registry::set_folder(dir_.file("reg"));
    // Backslash paths such as \QZ\INSTAL\X resolve into this folder under the temporary root.
    std::filesystem::create_directories(dir_.file("QZ/INSTAL"));
    xb::routines::define("MYALERT", [this](xb::Args a) {
      alerts_.push_back(xb::arg(a, 0).str_or());
      return xb::Value(1);
    });
  }
  // This runs before dir_ is destroyed, so the root and the registry folder are reset while the
  // folder still exists.
  void TearDown() override {
    plat::set_install_root(old_root_);
    plat::registry::set_folder({});
  }
  std::string instal(const std::string& name) const { return dir_.file("QZ/INSTAL/" + name); }

  zv_test::TempDir dir_;
  std::string old_root_;
  std::vector<std::string> alerts_;
};

}  // namespace frame_test
