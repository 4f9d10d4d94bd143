// Number cells of a written .xlsx as their shortest exact decimal text.
//
// The spreadsheet library writes every number with 16 significant digits,
// so an amount such as 983411.56 lands in the sheet as "983411.5600000001".
// `exact_sheet_numbers` reads the workbook once it is written and writes
// it again with every number cell's value as the shortest text that reads
// back as the same double ("983411.56": the field's own decimals); the
// other parts of the package are copied as they are, still compressed.
// The new workbook is written beside the old one and renamed over it, so a
// failure leaves the workbook as the library wrote it.
#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"

namespace rpt {

plat::Status exact_sheet_numbers(const std::string& path);

// The stream rewrite of one sheet's XML: every "<v>number</v>" with the
// number's shortest exact text.  Fed in pieces of any size; `out` receives
// the rewritten bytes.
class SheetNumberRewriter {
 public:
  template <class Out>
  void feed(std::string_view bytes, Out&& out) {
    pending_.append(bytes);
    out(std::string_view(rewritten_prefix()));
  }
  template <class Out>
  void finish(Out&& out) {
    out(std::string_view(pending_));
    pending_.clear();
  }

 private:
  // Rewrites what is complete in `pending_` into `done_`, keeps the rest.
  const std::string& rewritten_prefix();
  std::string pending_, done_;
};

}  // namespace rpt
