// The summing report object (SPRINTSUM): the paged report object of
// nprint.h whose lines are described once as line templates and formatted
// for every record, with page sums at the foot of every page.
//
// A line template is a pair {cells, widths}; the widths are a column layout
// as YOUTLINE takes it (negative: right-aligned, 0: left out).  A cell is a
// text (printed unchanged), a block (called with the object, its result
// printed), an array {value or block, picture, sum number} or anything else
// (blanks).  An array cell's printed text is the value formatted with the
// picture when the picture is text, else the value when it is text, else
// "*"; with a sum number n (1, 2, ...) a numeric value is added to page sum
// n (a value that is no number adds nothing).  Sums are kept as exact
// decimal amounts.
//
// Page headers, page footers, report footers and the three titles are
// templates too, evaluated when the page needs them: the headers of a page
// after the line callback of its first record, its footers with the cargo as
// it was before the callback of the record that opens the next page, the
// titles and report footers when the page is produced.
//
// With the page-sum flag on, ADDLINE gives every template with a summed cell
// three sum templates: the filler before each sum is as wide as the columns
// before it (less the separator), so each sum stands under its column; the
// first filler holds the label of the sum ("Obroty strony", "Obroty z
// przeniesienia", "Obroty do przeniesienia"), cut to the filler's width (a
// summed first column leaves no room for it).  Every page ends with the
// page's sum lines, then the brought-forward lines, then the carried-forward
// lines, above the page footers; the carried-forward sums of page n are the
// brought-forward sums of page n + 1.  While an export takes the output
// there is no page frame and no sum lines.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "reports/nprint.h"
#include "xbase/amount.h"
#include "xbase/value.h"

namespace rpt {

class SPrintSum : public NPrint {
 public:
  // `callback` is called with (object, item) before the item's lines are
  // formatted; null: none.
  static std::shared_ptr<SPrintSum> make(xb::BlockPtr callback = nullptr);

  // --- messages (templates where the paged object takes texts) --------------
  // Appends a line template (templates are given before the run).
  SPrintSum& ADDLINE(const xb::Value& line_template) override;
  // Empties the line templates, the sum templates and the sum lines.
  SPrintSum& CLRLINE();
  // Title template n (1-3, else 1); ignored while an export is active.
  SPrintSum& RHEADER(const xb::Value& title_template, int n);
  SPrintSum& ADDPHEADER(const xb::Value& header_template) override;
  bool ISPAGESUM() const { return page_sum_; }
  SPrintSum& ISPAGESUM(bool on);
  const std::array<std::string, 3>& TEXTSUM() const { return labels_; }
  // A list of up to three labels; elements that are no text keep theirs.
  SPrintSum& TEXTSUM(const xb::Value& labels);
  int PAGELEFT() const override;

  // The sum vectors: 0 page sums, 1 brought forward, 2 carried forward; sum
  // number n at index n - 1.
  const std::vector<xb::Amount>& sums(int vector) const { return sums_[size_t(vector)]; }

  SPrintSum& PROLOGUE() override;
  SPrintSum& COLLECT(const xb::Value& item) override;

 private:
  SPrintSum() = default;
  void produce_page(size_t body_lines) override;
  // The line of a template (the summed cells adding to the page sums when
  // `add`); NIL for a value that is no template.
  xb::Value format(const xb::Value& line_template, bool add);
  std::vector<xb::Value> format_all(const std::vector<xb::Value>& templates);
  void build_sum_templates(const xb::Value& line_template);
  void grow_sums(size_t n);
  void evaluate_headers();
  void evaluate_footers();

  std::vector<xb::Value> templates_;
  std::vector<xb::Value> sum_templates_[3];
  std::vector<xb::Value> sum_lines_;
  xb::Value title_templates_[3];
  std::vector<xb::Value> headers_text_, footers_text_;
  bool headers_due_ = true;
  bool page_sum_ = false;
  std::array<std::string, 3> labels_;
  std::vector<xb::Amount> sums_[3];
};

using SPrintSumPtr = std::shared_ptr<SPrintSum>;
SPrintSumPtr SPRINTSUM(xb::BlockPtr callback = nullptr);

// SPRINTSUM, TST.
void register_sprintsum();

}  // namespace rpt
