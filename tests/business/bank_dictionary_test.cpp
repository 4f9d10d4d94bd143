/*
 * Tests the bank dictionary in a temporary installation. It covers loading the file in each
 * accepted form, adding and removing banks around the placeholder entry, finding a bank from an
 * account number, the bytes written back, and the standards table. Two tests write under stress:
 * one with a second process editing the same file, one with filesystem faults injected at each
 * step in turn. The last test reaches the same operations by routine name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "business/bank/bank_dictionary.h"
#include "business/bank/standards.h"
#include "business/register_business.h"
#include "business/bank_install.h"
#include "common/processes.h"
#include "common/temp_dir.h"
#include "platform/fault_fs.h"
#include "platform/paths.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"

namespace biz::bank {
namespace {

using xb::pl;
using xb::Value;

// An installation in a temporary folder, with \QZ\INSTAL.
class BankDictionary : public ::testing::Test {
 protected:
  std::string file() const { return install_.file(); }
  void put_file(const std::string& bytes) const { install_.put_file(bytes); }
  std::string file_bytes() const { return install_.file_bytes(); }
  // Builds one dictionary entry as the dictionary holds it: the six-character bank key, then its
  // standard name and export folder as a nested pair.
  static Value pair(const char* bank, const char* name, const char* folder) {
    return Value::array({Value(bank), Value::array({Value(name), Value(folder)})});
  }
  // This is what an empty dictionary reads as: one entry keyed "Bez   " with the name "konwersji"
  // and no folder.
  static Value placeholder() { return Value::array({pair("Bez   ", "konwersji", "")}); }

  testing::BankInstall install_{"zv_bank"};
};

TEST_F(BankDictionary, LoadsEveryFormOfTheFile) {
  struct Case {
    const char* what;
    const char* bytes;  // nullptr: no file
    Value dict;
  };
  // In these bytes a string appears as C with its length, such as C6 before 109010 or C9 before
  // Multicash. The older form stores a bare name where the current one stores a name and folder
  // pair.
  const std::vector<Case> cases = {
      {"no file", nullptr, placeholder()},
      {"an empty file", "", placeholder()},
      {"a damaged file", "Q#!", placeholder()},
      {"an empty dictionary", "A0 ", placeholder()},
      {"the older form: bare names", "A1 A2 C6 109010C9 Multicash", Value::array({pair("109010", "Multicash", "")})},
      {"the current form", "A1 A2 C6 109010A2 C8 VeK DrukC10 C:\\EXPORT\\",
       Value::array({pair("109010", "VeK Druk", "C:\\EXPORT\\")})},
      {"both forms in one file", "A2 A2 C6 109010C5 ZorbaA2 C6 105010A2 C12 WBK place   C3 C:\\",
       Value::array({pair("109010", "Zorba", ""), pair("105010", "WBK place   ", "C:\\")})},
      {"a key written with blanks", "A1 A2 C8 10 90 10C5 Zorba", Value::array({pair("109010", "Zorba", "")})},
      {"items that are not pairs are left out", "A3 N1 1A1 C1 xA2 C6 109010C5 Zorba",
       Value::array({pair("109010", "Zorba", "")})},
      {"the placeholder stays one", "A1 A2 C6 Bez   A2 C9 konwersjiC0 ", placeholder()},
  };
  for (const Case& c : cases) {
    // Each case starts with no file, so the nullptr case really loads nothing and no case sees the
    // previous one's bytes.
    std::filesystem::remove(file());
    if (c.bytes) put_file(c.bytes);
    ABANKINIT();
    EXPECT_TRUE(bank_dictionary().same(c.dict)) << c.what;
  }
}

TEST_F(BankDictionary, TheFirstBankReplacesThePlaceholderAndTheLastBringsItBack) {
  ABANKINIT();
  EXPECT_TRUE(ABANKPUT("109010", "Zorba", "").is_nil());
  EXPECT_TRUE(bank_dictionary().same(Value::array({pair("109010", "Zorba", "")})));
  // The blank in "1090 10" is dropped before lookup, so this replaces the 109010 entry and answers
  // with the pair it replaced.
  EXPECT_TRUE(ABANKPUT("1090 10", "Multicash", "X").same(pair("109010", "Zorba", "")));
  EXPECT_TRUE(ABANKREMOVE("109010").same(pair("109010", "Multicash", "X")));
  EXPECT_TRUE(bank_dictionary().same(placeholder()));
  // A bank number is 6 characters once its blanks are out: nothing else is stored.
  for (const char* bad : {"", "      ", "12345", "1234567", "12 34 5"}) {
    EXPECT_TRUE(ABANKPUT(bad, "Zorba", "").is_nil()) << bad;
  }
  EXPECT_TRUE(bank_dictionary().same(placeholder()));
}

TEST_F(BankDictionary, AnAccountWithOrWithoutBlanksFindsItsBank) {
  put_file("A1 A2 C6 109010A2 C9 MulticashC3 D:\\");
  ABANKINIT();
  for (const char* account : {"10901014 0000 0712", "1090 1014 0000 0712", " 109010", "10 90 10 14"}) {
    // ISCONVER reads the fourth item of a record; every spelling here gives 109010 once its blanks
    // are out.
    const Value list = Value::array({Value::array({Value(""), Value(""), Value(""), Value(account)})});
    EXPECT_TRUE(ISCONVER(list)) << account;
  }
  EXPECT_EQ(ABANKSCAN("109 010").str(), "Multicash");
  EXPECT_EQ(ABANKPATHSCAN("109010").str(), "D:\\");
  // Row 2 is Multicash's 1-based position in the APODPCNV list, where Zorba is row 1.
  EXPECT_EQ(bank_standard("109010")->row, 2);
  EXPECT_TRUE(ABANKSCAN("105010").is_nil());
  EXPECT_TRUE(ABANKPATHSCAN("").is_nil());
  // Short accounts and the placeholder's key belong to no bank.
  for (const char* account : {"", "10901", "Bez   ", "Bez"}) {
    const Value list = Value::array({Value::array({Value(""), Value(""), Value(""), Value(account)})});
    EXPECT_FALSE(ISCONVER(list)) << account;
  }
  // A record with fewer than four items has no account, so ISCONVER answers false.
  EXPECT_FALSE(ISCONVER(Value::array({Value::array({Value("short record")})})));
}

TEST_F(BankDictionary, TheFileAfterAnEdit) {
  ABANKINIT();
  ABANKPUT("109010", "Multicash", "C:\\EXPORT\\");
  ABANKPUT("105010", "WBK place   ", "");
  ASSERT_TRUE(ABANKWRITE());
  // Entries are written in the order they were put, and an empty folder is written as C0 followed
  // by a blank.
  EXPECT_EQ(file_bytes(), "A2 A2 C6 109010A2 C9 MulticashC10 C:\\EXPORT\\A2 C6 105010A2 C12 WBK place   C0 ");
  ABANKREMOVE("109010");
  ABANKREMOVE("105010");
  ASSERT_TRUE(ABANKWRITE());
  // Once both banks are gone the placeholder is written, not an empty array.
  EXPECT_EQ(file_bytes(), "A1 A2 C6 Bez   A2 C9 konwersjiC0 ");
}

// Two stations edit at once: each write keeps the other's bank.
TEST_F(BankDictionary, TwoStationsKeepEachOthersBanks) {
  put_file("A1 A2 C6 300000C5 Zorba");
  ABANKINIT();
  zv_test::Channel ch;
  // The child loads the file, edits it, signals 'l' and waits for 'w' before writing. Exit code 2
  // means the handshake went wrong and 1 means the write failed.
  const pid_t other = zv_test::spawn([&] {
    ABANKINIT();
    ABANKPUT("111111", "Multicash", "");
    ABANKREMOVE("300000");
    ch.tell_parent('l');
    if (ch.from_parent() != 'w') return 2;
    return ABANKWRITE() ? 0 : 1;
  });
  ASSERT_EQ(ch.from_child(), 'l');
  // This edit is made after the child loaded, so the child's copy never sees 222222.
  ABANKPUT("222222", "NetBank", "E:\\");
  ch.tell_child('w');
  ASSERT_EQ(zv_test::join(other), 0);
  ASSERT_TRUE(ABANKWRITE());
  // The parent's write keeps the child's addition of 111111 and its removal of 300000 while adding
  // 222222, so it merges with the file on disk instead of overwriting it.
  EXPECT_EQ(file_bytes(), "A2 A2 C6 111111A2 C9 MulticashC0 A2 C6 222222A2 C7 NetBankC3 E:\\");
  EXPECT_TRUE(bank_dictionary().same(
      Value::array({pair("111111", "Multicash", ""), pair("222222", "NetBank", "E:\\")})));
}

// Every step of the write fails once in turn: the write answers false, the
// file holds the old dictionary or (a failure past the replace, such as the
// folder's sync) the whole new one, never a mix, and the edit is written
// again by the next write.
TEST_F(BankDictionary, AFailedWriteKeepsTheFileAndTheEdit) {
  put_file("A1 A2 C6 300000C5 Zorba");
  ABANKINIT();
  ABANKPUT("111111", "Multicash", "");
  const std::string kNew = "A2 A2 C6 300000A2 C5 ZorbaC0 A2 C6 111111A2 C9 MulticashC0 ";
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  int failures = 0;
  for (int n = 1;; ++n) {
    // Only the nth filesystem operation fails. Once n passes the number of operations a write
    // makes, no fault fires and the write must succeed, which ends the loop.
    faults.fail_nth(n, plat::FaultyFs::kAll);
    const bool written = ABANKWRITE();
    if (!faults.fired()) {
      EXPECT_TRUE(written);
      break;
    }
    ++failures;
    EXPECT_FALSE(written) << n;
    const std::string bytes = file_bytes();
    EXPECT_TRUE(bytes == "A1 A2 C6 300000C5 Zorba" || bytes == kNew) << n << ": " << bytes;
  }
  EXPECT_GT(failures, 1);
  EXPECT_EQ(file_bytes(), kNew);
}

TEST(BankStandards, TheTableAndTheNamesThatSelectARow) {
  const std::vector<std::string> names = APODPCNV();
  ASSERT_EQ(names.size(), 34u);
  EXPECT_EQ(names[0], "Zorba");
  EXPECT_EQ(names[3], "MultiCash+\"PL\"");
  EXPECT_EQ(names[19], "DefCOM2000 ");
  EXPECT_EQ(names[29], pl("PKOBP-płace"));
  EXPECT_EQ(names[31], "WBK place   ");
  EXPECT_EQ(names[33], "VeK Druk");
  struct Case {
    std::string stored;
    int row;  // 0: no standard
  };
  const std::vector<Case> cases = {
      {"WBK place", 32}, {"WBK place   ", 32}, {"Multicash 1250", 3}, {"Multicash", 2}, {"konwersji", 0},
      {"", 0},           {"   ", 0},           {"DefCOM2000", 20},     {"Zorba  ", 1},   {pl("BGŻ"), 7},
      {"VeK", 34},       {"vek druk", 0},
  };
  // Rows are 1-based positions in the list above (names[31] is row 32). The cases show that
  // trailing blanks are ignored, letter case matters and the placeholder's name selects no row.
  for (const Case& c : cases) {
    const Standard* s = standard_of(c.stored);
    EXPECT_EQ(s ? s->row : 0, c.row) << c.stored;
  }
}

TEST_F(BankDictionary, RoutinesByName) {
  register_business();
  // Wraps the vector in Args for the registry call; the vector lives until the call returns.
  const auto call = [](xb::RoutineName name, std::vector<Value> args) {
    return xb::routines::call(name, xb::Args(args.data(), args.size()));
  };
  call("ABANKINIT", {});
  EXPECT_EQ(call("APODPCNV", {}).items().size(), 34u);
  // Called by name, ABANKPUT takes the name and folder as one two-item array.
  call("ABANKPUT", {Value("109010"), Value::array({Value("Multicash 1250"), Value("X:\\")})});
  EXPECT_EQ(call("ABANKSCAN", {Value("109010")}).str(), "Multicash 1250");
  EXPECT_EQ(call("ABANKPATHSCAN", {Value("109010")}).str(), "X:\\");
  EXPECT_TRUE(call("ABANKBLSCAN", {Value("109010")}).is_block());
  EXPECT_TRUE(call("ABANKBLSCAN", {Value("105010")}).is_nil());
  EXPECT_TRUE(call("ABANKWRITE", {}).same(Value(true)));
  EXPECT_TRUE(call("ABANKREMOVE", {Value("109010")}).is_array());
  EXPECT_TRUE(call("ISCONVER", {Value::array()}).same(Value(false)));
  // Reloading after the write finds the bank again, so ABANKWRITE by name saved it to the file.
  call("ABANKINIT", {});
  EXPECT_EQ(call("ABANKSCAN", {Value("109010")}).str(), "Multicash 1250");
}

}  // namespace
}  // namespace biz::bank
