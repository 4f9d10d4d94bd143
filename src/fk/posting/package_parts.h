// What the steps of a package posting share: the package's files, the
// posting month chosen for the data set and year, field copies and sums of
// the ledger update, and the areas it writes.  Used only by the posting's
// own files.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/work_area.h"
#include "xbase/amount.h"

namespace fk {

// The field's amount at `pos` rounded to 2 decimals (0.00 when it has none).
xb::Amount amount_at(dbf::WorkArea& a, int pos);
// Two digits, "01".."99".
std::string two(int n);
// A posting month text "01".."13" as its number; 0 for anything else (14,
// the closing period, has no balance-card column).
int posting_month(std::string_view month);
// Reads one text field at (row, col); nullopt on Esc.
std::optional<std::string> read_text(int row, int col, const std::string& initial, const char* name,
                                     const char* picture);
// The ledger folder of the year worked on, as a host folder.
std::string ledger_host_folder();
// The package folder as the program writes it (with its separator).
std::string package_dir();
void delete_package_files(const std::vector<std::string>& names);
const std::vector<std::string>& package_indexes();

// The module-wide posting month and the data set and year it was chosen
// for.
struct ChosenMonth {
  std::string month;
  std::string owner;
};
ChosenMonth& chosen_month();
std::string month_owner();

// Copies the current record of `from` into the freshly appended record of
// `to`, field by field by name.
struct FieldCopy {
  int from, to;
  bool raw;  // same type, width and decimals: the stored bytes
};
std::vector<FieldCopy> field_map(dbf::WorkArea& from, dbf::WorkArea& to, const std::set<std::string>& only = {});
dbf::Status copy_fields(dbf::WorkArea& from, dbf::WorkArea& to, const std::vector<FieldCopy>& m);
// Adds `add` to the numeric field `name` of the current record; a sum the
// field cannot hold is refused.
dbf::Status add_to_field(dbf::WorkArea& a, const std::string& name, const xb::Amount& add);

// The areas the ledger update writes.
struct PostingLedger {
  dbf::WorkArea* robmc = nullptr;
  dbf::WorkArea* kso = nullptr;
  dbf::WorkArea* obrmc = nullptr;
  dbf::WorkArea* rdzn = nullptr;
  dbf::WorkArea* defplk = nullptr;
  dbf::WorkArea* koszty = nullptr;
  dbf::WorkArea* rozlicz = nullptr;
  dbf::WorkArea* nowerozl = nullptr;
  dbf::WorkArea* nowekont = nullptr;
  dbf::WorkArea* frob = nullptr;
};

// One account's run of the package.
struct AccountRun {
  xb::Amount debit = xb::Amount::from_units(0, 2), credit = xb::Amount::from_units(0, 2);
  std::string name;
  uint32_t recno = 0;  // its KSO record; 0: new
};

// `text` padded to the width of `field` of `a`.
std::string pad_to(dbf::WorkArea& a, const char* field, std::string_view text);
bool found_exact(dbf::WorkArea& a, const std::string& key);
void tell(const std::string& text);

}  // namespace fk
