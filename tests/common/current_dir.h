// Runs a test in another current folder and goes back when the guard ends,
// also when an assertion leaves the test early.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace zv_test {

class CurrentDir {
 public:
  explicit CurrentDir(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~CurrentDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    EXPECT_FALSE(ec) << "could not go back to " << old_;
  }
  CurrentDir(const CurrentDir&) = delete;
  CurrentDir& operator=(const CurrentDir&) = delete;

 private:
  std::filesystem::path old_;
};

}  // namespace zv_test
