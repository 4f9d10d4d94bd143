// The paged report object (NPRINTNEW): turns the lines a callback gives per
// record (or array element) into finished pages with the standard header,
// title box, page headers and footers, and writes them to the output file
// named by item 1 of the current printer record (a printer's name there,
// without the printer prepared for direct printing, is no file: the run
// writes nothing and says so).  Lines wider than the
// paper are cut into vertical strips kept in their own files and appended
// after the main pages.
//
// A run: PROLOGUE (fresh state, output file named but opened only when the
// run writes, print target remembered and cleared), COLLECT per item,
// EPILOGUE (closing collection, last page, strips, file closed, print
// target put back).  DBEXECUTE and AREXECUTE drive a run over the current
// table or an array.  The continue flag only goes from true to false.
//
// Pages: every page has exactly the page length: header lines, body padded
// with empty lines, report footers (last page), page footers.  Pages are
// separated by the page break (FF CR); lines end with CR LF.  Strip files
// are created exclusively in the current folder, carry the page breaks of
// their pages, and one that cannot be read back is reported and kept.
//
// While an export takes the output there is no page frame: rows of cells go
// to the export, text lines to the run's printed lines (export_lines.h),
// the titles and text page headers first, so an exported list keeps them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "reports/output_file.h"
#include "xbase/value.h"

namespace rpt {

class NPrint : public xb::Object, public std::enable_shared_from_this<NPrint> {
 public:
  // `callback` is called with (object, item); null: one that adds
  // "Linia " and the count.
  static std::shared_ptr<NPrint> make(xb::BlockPtr callback = nullptr);
  std::string class_name() const override { return "NPRINT"; }

  // --- configuration and messages -------------------------------------------
  virtual NPrint& ADDLINE(const xb::Value& line);
  NPrint& RHEADER(const std::string& text, int n);
  virtual NPrint& ADDPHEADER(const xb::Value& line);
  NPrint& ADDPFOOTER(const xb::Value& line);
  NPrint& ADDRFOOTER(const xb::Value& line);
  NPrint& CLRPHEADER();
  NPrint& CLRPFOOTER();
  NPrint& ADDDIVIDER(int column);
  NPrint& CLRDIVIDER();
  NPrint& RESERVE(int n);
  NPrint& PAGEBEFORE();
  NPrint& PAGEAFTER();
  NPrint& STAYON();
  virtual int PAGELEFT() const;

  int COUNT() const { return count_; }
  int RECCOUNT() const { return rec_count_; }
  bool LASTPAGE() const { return last_page_; }
  bool BEFORELPAGE() const { return before_last_; }
  int LINE() const { return line_; }
  int PAGE() const { return page_; }
  int PGLENGTH() const { return page_length_; }
  int PGWIDTH() const { return page_width_; }
  int PGWIDMAX() const { return widest_; }
  const std::vector<int>& DIVIDER() const { return dividers_; }
  xb::Value& CARGO() { return cargo_; }
  bool CONTINUE() const { return cont_; }
  void set_continue(bool c) { cont_ = c; }
  int ISHEAD() const { return header_mode_; }
  void set_head(int mode) { header_mode_ = mode; }
  const std::string& NAME() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  int ISEMPTY() const { return empty_mode_; }
  void set_empty(int mode) { empty_mode_ = mode; }
  bool DIVIDEBLOCK() const { return divide_block_; }
  void set_divide_block(bool d) { divide_block_ = d; }
  const OutputFile& FILE() const { return file_; }

  // --- runs -------------------------------------------------------------------
  NPrint& DBEXECUTE(const xb::Value& key_prefix = {}, const xb::Value& condition = {});
  NPrint& AREXECUTE(const xb::Value& array, int start = 0, int count = -1);
  virtual NPrint& PROLOGUE();
  NPrint& EPILOGUE();
  virtual NPrint& COLLECT(const xb::Value& item);

 protected:
  // The summing report object (sprintsum.h) is this object with line
  // templates, evaluated headers and footers and page sums.
  NPrint() = default;
  bool continue_check();
  void break_page();
  virtual void produce_page(size_t body_lines);
  // The standard header lines, then `page_headers`.
  std::vector<xb::Value> header_lines(const std::vector<xb::Value>& page_headers);
  // The paper question before a page on single sheets: false stops the run.
  bool paper_ready();
  std::string rule_with_markers() const;
  void plan_strips();
  void write_page(const std::vector<xb::Value>& lines);
  void write_main(const std::string& bytes);
  bool ask_after_failed_write();
  void append_strips();
  void finish_run();
  void status(bool with_page);

  xb::BlockPtr callback_;
  int count_ = 0, rec_count_ = 0;
  OutputFile file_;
  bool last_page_ = false, before_last_ = false;
  int line_ = 1, page_ = 1, page_length_ = 66, page_width_ = 0;
  xb::Value cargo_;
  bool cont_ = true;
  int header_mode_ = 1;
  std::string name_;
  std::vector<xb::Value> pfooters_, pheaders_, rfooters_, footers_in_force_;
  // Text page headers given while an export is active: the headings of an
  // exported list (a report of cells leaves them out).
  std::vector<std::string> export_headings_;
  std::string titles_[3];
  int reserve_ = 0;
  xb::Value pending_ = xb::Value::array();
  std::vector<xb::Value> body_;
  std::string page_prefix_, page_break_, line_end_;
  bool continuous_ = true, stay_on_ = false;
  std::vector<int> dividers_, strips_;
  int widest_ = 80;
  std::vector<std::unique_ptr<OutputFile>> strip_files_;
  bool page_before_ = false, page_after_ = false;
  int empty_mode_ = 1;
  bool divide_block_ = false;
  std::string saved_target_;
  bool run_open_ = false;
  bool exporting_ = false;  // rows go to the export, not to a file
  // A run on a printer device ("Drukarka" with a page or PDF printer): the
  // pages go through the output router to the device, not to a file named
  // after the printer.
  bool to_device_ = false;
};

using NPrintPtr = std::shared_ptr<NPrint>;
NPrintPtr NPRINTNEW(xb::BlockPtr callback = nullptr);
// ISLPT: the upper-cased name is exactly "LPT1".
bool ISLPT(const std::string& name);

void register_nprint();

}  // namespace rpt
