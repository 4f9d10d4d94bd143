// The writers of the second group as their tests run them (each with the
// name of its golden file and the file it proposes) and the fixture that
// installs the program in a temporary folder at a fixed moment.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "business/bank/bank_dictionary.h"
#include "business/bank/export.h"
#include "business/bank/formats/second_group/part2_writers.h"
#include "business/bank/transfer.h"
#include "business/bank_formats2_fixture.h"
#include "business/bank_install.h"
#include "business/register_business.h"
#include "frame/module_identity.h"
#include "platform/clock.h"
#include "xbase/cp852.h"
#include "xbase/value.h"

namespace biz::bank {
namespace {

using xb::Value;

constexpr std::time_t kMoment = 1773152865;  // 2026-03-10 14:27:45 UTC

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fields of `line` between its `separator`s.
inline std::vector<std::string> fields_of(const std::string& line, char separator) {
  std::vector<std::string> fields(1);
  for (const char c : line) {
    if (c == separator) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// A run of copies of `one`, element `element` of each one of `texts` in turn.
inline Value texts_run(const Value& one, int element, const std::vector<std::string>& texts) {
  Value list = Value::array();
  for (const std::string& text : texts) {
    Value t = one.deep_copy();
    t.items()[size_t(element) - 1] = Value(text);
    list.items().push_back(t);
  }
  return list;
}

struct Writer {
  const char* golden;
  std::function<WriteResult(const Value&)> write;
  const char* file;  // the name the writer proposes, with its extension
};

const std::vector<Writer>& writers() {
  static const std::vector<Writer> all = {
      {"SOLOCORP", SOLOCORP, "C1014274.txt"},
      {"DEFCOM2", DEFCOM2, "C1014274.txt"},
      {"PGONIEC", PGONIEC, "C1014274.txt"},
      {"PPKOBPLI", PPKOBPLI, "C1014274.txt"},
      {"TERMIT", TERMIT, "ZLECIMP.TXT"},
      {"INTEGRUM", [](const Value& r) { return INTEGRUM(r, false); }, "C1014274.CSV"},
      {"INTEGRUM_bez_PL", [](const Value& r) { return INTEGRUM(r, true); }, "C1014274.CSV"},
      {"KREDYTBANK", KREDYTBANK, "C1014274.CSV"},
      {"PKOBPPLACE", PKOBPPLACE, "A0310INT.001"},
      {"DEUTSCHEB", DEUTSCHEB, "C1014274.xml"},
      {"PRZELWBK", PRZELWBK, "C1014274.TXT"},
      {"PRZELBGZZ", PRZELBGZZ, "C1014274.PLA"},
      {"PRZELHC", PRZELHC, "C1014274.PLI"},
  };
  return all;
}

class Formats2 : public ::testing::Test {
 protected:
  Formats2() {
    const char* tz = ::getenv("TZ");
    old_tz_ = tz ? tz : "";
    had_tz_ = tz != nullptr;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    plat::set_test_clock(kMoment);
    register_business();
    ABANKINIT();
    ABANKPUT("121020", "SoloCorporate", folder());
    std::filesystem::create_directories(folder());
    frame::identity(frame::Identity::kVersion, Value("2026.1"));
  }
  ~Formats2() override {
    plat::set_test_clock(0);
    frame::identity_reset();
    if (had_tz_) {
      ::setenv("TZ", old_tz_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  std::string folder() const { return install_.path() + "/eksport/"; }
  static Value run() { return prepared_run(testing::fixture_transfers()); }
  std::string golden(const std::string& name) const {
    return bytes_of(ZV_SOURCE_DIR "/tests/business/golden/formats2/" + name + ".golden");
  }

  // `check(n, plain, from, with)` for each text element `n` the writer `w`
  // writes, the accounts included: `plain` is a value of it (Polish letters
  // at both ends of the 16-byte pieces, so a value cleaned the long way is
  // turned as one copied), `from` its first place a byte may be put at (the
  // payer account's first characters name the bank whose folder is written
  // to), `with(texts)` the bytes `w` writes for transfers holding `texts`
  // ("" when it did not write every one).
  template <class Check>
  void for_each_text(const Writer& w, Check&& check) const {
    const std::string text = xb::pl("Żółćdefghi Klmnopąęśt Uvwxyz0123 456789AbcŁ");
    const Value one = run().items()[1];
    for (const int n : {kPayerBank, kPayerName, kPayerAddress, kPayerAccount, kRecipientBank, kRecipientName,
                        kRecipientAddress, kRecipientAccount, kTitle}) {
      const bool account = n == kPayerAccount || n == kRecipientAccount;
      const std::string plain = account ? one.items()[size_t(n) - 1].str() : text;
      const auto with = [&](const std::vector<std::string>& texts) {
        const Value list = texts_run(one, n, texts);
        std::filesystem::remove_all(folder());
        std::filesystem::create_directories(folder());
        return w.write(list).count == long(list.items().size()) ? bytes_of(folder() + w.file) : std::string();
      };
      check(n, plain, size_t(n == kPayerAccount ? 8 : 0), with);
    }
  }

  testing::BankInstall install_{"zv_formats2"};
  std::string old_tz_;
  bool had_tz_ = false;
};

}  // namespace
}  // namespace biz::bank
