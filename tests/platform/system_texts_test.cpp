// Texts from the environment reach the program in CP852: a UTF-8 value
// made of Polish letters is converted once, ASCII and text CP852 cannot
// hold keep their bytes, a missing variable is empty.
#include "platform/system_texts.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/cp852.h"

namespace {

struct EnvCase {
  const char* value;  // nullptr: not set
  std::string expected;
};

class SystemTexts : public testing::Test {
 protected:
  ~SystemTexts() override {
    ::unsetenv("ZV_TEST_TEXT");
    ::unsetenv("COMPUTERNAME");
  }
};

TEST_F(SystemTexts, EnvironmentValuesInTheProgramsCodePage) {
  const EnvCase cases[] = {
      {"ŁÓDŹ", "\x9d\xe0\x44\x8d"},
      {"Księgowość 2", plat::utf8_to_cp852("Księgowość 2")},
      {"STACJA1", "STACJA1"},
      {"日本", "日本"},           // no CP852 form: kept as it is
      {"\xa5\xe0", "\xa5\xe0"},  // already CP852 (not UTF-8): kept
      {"", ""},
      {nullptr, ""},
  };
  for (const EnvCase& c : cases) {
    if (c.value)
      ::setenv("ZV_TEST_TEXT", c.value, 1);
    else
      ::unsetenv("ZV_TEST_TEXT");
    EXPECT_EQ(plat::env_text("ZV_TEST_TEXT"), c.expected) << (c.value ? c.value : "(not set)");
  }
}

TEST_F(SystemTexts, ComputerNameFromTheEnvironmentFirst) {
  ::setenv("COMPUTERNAME", "ŁÓDŹ", 1);
  EXPECT_EQ(plat::computer_name(), "\x9d\xe0\x44\x8d");
  ::unsetenv("COMPUTERNAME");
  ::unsetenv("HOSTNAME");
  EXPECT_FALSE(plat::computer_name().empty());  // the kernel's host name
}

}  // namespace
