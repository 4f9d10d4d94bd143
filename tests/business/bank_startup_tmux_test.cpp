// The tool starts on the demo installation with and without a bank
// dictionary (an older-form, a current-form and a damaged one): the
// start-up loads it without a word and leaves the file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "common/temp_dir.h"
#include "common/tmux.h"

namespace {

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts the demo in `dir` with `dictionary` as STDBANK.CFG (none when
// empty), logs in, waits for the menu and ends the work.
void start_and_end(const zv_test::TempDir& dir, const std::optional<std::string>& dictionary) {
  zv_test::Tmux t;
  const std::string line = "ZV_NO_SETUP=1 ZV_NO_BUILD=1 BUILD_DIR='" + std::string(ZV_BINARY_DIR) +
                           "' ZV_DEMO_ROOT='" + dir.path() + "' '" + std::string(ZV_SOURCE_DIR) + "/scripts/demo'";
  ASSERT_TRUE(t.start_command(line));
  ASSERT_TRUE(t.wait_for("Enter - start the tool")) << t.capture();
  const std::string file = dir.path() + "/QZ/INSTAL/STDBANK.CFG";
  std::filesystem::remove(file);
  if (dictionary) std::ofstream(file, std::ios::binary) << *dictionary;
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for("Podaj identyfikator")) << t.capture();
  t.keys({"C-y", "ANNA", "Enter"});
  ASSERT_TRUE(t.wait_for("ANNA podaj hasło")) << t.capture();
  t.keys({"ksiegi2026", "Enter"});
  ASSERT_TRUE(t.wait_for("0 Zakończenie pracy modułu")) << t.capture();
  t.keys({"0"});
  ASSERT_TRUE(t.wait_for("Koniec pracy modułu")) << t.capture();
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for("status=")) << t.capture();
  EXPECT_NE(t.capture().find("status=0"), std::string::npos) << t.capture();
  if (dictionary) {
    EXPECT_EQ(read(file), *dictionary);
  } else {
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

TEST(BankStartup, TheToolStartsWithAndWithoutTheBankDictionary) {
  if (!zv_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  zv_test::TempDir dir("zvbankdemo");
  start_and_end(dir, std::nullopt);
  start_and_end(dir, std::string("A2 A2 C6 109010C9 MulticashA2 C6 105010A2 C8 VeK DrukC3 C:\\"));
  start_and_end(dir, std::string("A2 A2 C6 1090"));
}

}  // namespace
