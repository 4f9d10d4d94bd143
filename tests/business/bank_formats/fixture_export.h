// The fixture's export installation for the life of the object: a bank
// dictionary in a temporary folder whose banks export into its "eksport"
// folder, and the clock at the fixture's moment, so every file takes the
// moment's proposed name ("L1612300" and its extension).
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "business/bank/bank_dictionary.h"
#include "business/bank_formats/transfer_fixture.h"
#include "business/bank_install.h"
#include "platform/clock.h"

namespace biz::bank::testing {

class FixtureExport {
 public:
  // `banks`: the fixture bank of each account form and the format it exports in.
  FixtureExport(const char* stem, std::initializer_list<std::pair<AccountForm, const char*>> banks)
      : install_(stem) {
    ABANKINIT();
    std::filesystem::create_directories(out_);
    for (const auto& [form, format] : banks) ABANKPUT(fixture_bank(form), format, out_);
    plat::set_test_clock(fixture_moment());
  }
  ~FixtureExport() { plat::set_test_clock(0); }
  FixtureExport(const FixtureExport&) = delete;
  FixtureExport& operator=(const FixtureExport&) = delete;

  const std::string& out() const { return out_; }

 private:
  BankInstall install_;
  std::string out_ = install_.path() + "/eksport";
};

}  // namespace biz::bank::testing
