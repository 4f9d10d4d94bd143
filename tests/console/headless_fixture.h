// A console over the headless back end, for the console's own tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless_backend.h"
#include "xbase/cp852.h"

namespace con::testing {

class HeadlessTest : public ::testing::Test {
 protected:
  HeadlessTest() {
    auto b = std::make_unique<HeadlessBackend>();
    script_ = b.get();
    console_ = std::make_unique<Console>(std::move(b));
  }
  Console& con() { return *console_; }
  HeadlessBackend& script() { return *script_; }

  // Rows [from, to] of the composed screen, trailing blanks removed.
  std::vector<std::string> rows(int from, int to) const {
    std::vector<std::string> out;
    for (int r = from; r <= to; ++r) {
      std::string s = console_->screen_row(r);
      while (!s.empty() && s.back() == ' ') s.pop_back();
      out.push_back(s);
    }
    return out;
  }

  std::unique_ptr<Console> console_;
  HeadlessBackend* script_ = nullptr;
};

}  // namespace con::testing
