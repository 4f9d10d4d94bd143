// Account kinds from the chart of accounts DEFPLK: an account is
// off-balance (POZABILANS "T") or a cost account (KOSZT "T") when its
// longest prefix defined in the chart is.
//
// ChartKinds reads the chart once into a map of defined accounts (trimmed
// KONTO → flags; of records with the same account the first in record
// order counts; deleted records count only while deleted records are
// shown) and answers each look-up from memory.  An operation that asks for
// many accounts opens a ChartScope: while one is open, POZABILANS and
// KONTOKOSZT answer from its map, so no table is opened or sought per call.
// Without a scope each call opens DEFPLK (unless it is open) and reads it
// once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <functional>
#include <unordered_map>

namespace fk {

class ChartKinds {
 public:
  // Reads the DEFPLK of the year worked on (the open one when it is open);
  // false when it cannot be opened (every look-up then answers false).
  bool load();
  // Adds one chart record (for loading and tests).
  void add(std::string_view konto, std::string_view off_balance, std::string_view cost);

  bool off_balance(std::string_view account) const;
  bool cost(std::string_view account) const;
  size_t size() const { return kinds_.size(); }

 private:
  struct Flags {
    bool off_balance = false;
    bool cost = false;
  };
  // The flags of the longest defined prefix of the trimmed account.
  const Flags* longest_prefix(std::string_view account) const;

  // Looked up by string_view: no text is built per look-up.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Flags, Hash, std::equal_to<>> kinds_;
  size_t longest_ = 0;
  // Bit n: an account of n characters is defined (bit 63: of 63 or more),
  // so that a look-up tries only the prefix lengths the chart has.
  uint64_t lengths_ = 0;
  // The same of the off-balance accounts alone: an account none of whose
  // prefixes is one of them is no off-balance account, whatever its longest
  // prefix, which most accounts are answered by without a full look-up.
  uint64_t off_lengths_ = 0;
};

// The map POZABILANS and KONTOKOSZT use while it lives (scopes nest; the
// innermost counts).
class ChartScope {
 public:
  ChartScope();
  ~ChartScope();
  ChartScope(const ChartScope&) = delete;
  ChartScope& operator=(const ChartScope&) = delete;
  const ChartKinds& kinds() const { return kinds_; }

 private:
  ChartKinds kinds_;
  ChartScope* outer_;
};

bool POZABILANS(std::string_view account);
bool KONTOKOSZT(std::string_view account);

void register_account_kinds();

}  // namespace fk
