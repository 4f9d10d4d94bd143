// The run's global settings that the runtime and the table engine consult.
//
// One instance per process, reached through `settings()`.  Code that changes
// a setting for a stretch of work and must put it back uses SettingsScope.
#pragma once

#include <string>

namespace xb {

struct Settings {
  // Deleted records are skipped by navigation and filters (SET DELETED).
  bool deleted = false;
  // Exact comparison: `=` on texts requires equal texts (trailing blanks
  // ignored) instead of the prefix test (SET EXACT).
  bool exact = false;
  // Date picture for DTOC/CTOD: "yy", "mm", "dd" (or "yyyy") and separators.
  std::string date_format = "yy.mm.dd";
  // Four-digit years in DTOC/CTOD even when the format says "yy".
  bool century = false;
  // First year of the two-digit-year window: "40" is 1940, "39" is 2039.
  int epoch = 1940;
  // Tables open exclusive unless the open asks otherwise (SET EXCLUSIVE).
  bool exclusive = true;
  // A failed seek leaves the table on the next greater key (SET SOFTSEEK).
  bool soft_seek = false;
  // Decimals of computed numbers that have no decimals of their own
  // (division, powers, VAL of integral text does not use it).
  int decimals = 2;
};

// The process-wide settings.
Settings& settings();

// Saves all settings on construction and restores them on destruction.
class SettingsScope {
 public:
  SettingsScope() : saved_(settings()) {}
  ~SettingsScope() { settings() = saved_; }
  SettingsScope(const SettingsScope&) = delete;
  SettingsScope& operator=(const SettingsScope&) = delete;

 private:
  Settings saved_;
};

}  // namespace xb
