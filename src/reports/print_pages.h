// Print files on a printer: page ranges (PRNPAGES, PRNPAGESP1), the
// print-file manager (PRNVIEWPRN) and a whole text file on a printer
// (PRINTFILE).
//
// A print file is split into lines on LF only (a CR before it dropped) and
// into pages on FF (a CR after it dropped); page numbers start at 1.  Parts
// of pages inside the range are printed as plain text with CR LF appended
// (print_plain_text); the empty part before a separator is not a line.
// Esc interrupts the printing between two lines: what was printed ends as
// a document, PRNPAGES and PRNPAGESP1 answer false.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "xbase/value.h"

namespace rpt {

struct PageOptions {
  int from = 0, to = 0;   // 0: open end
  std::string code_page;  // "MAZOVIA": CP852 -> Mazovia; other non-empty: Windows-1250 -> CP852
  bool keep_empty = true;
  bool measure_widest = false;  // width text of the widest line first
};
// The lines of a print file, read in blocks of 1 MiB through `read` (bytes
// read at an offset, 0 at the end, -1 on an error with its text), so a
// print file of any size prints in bounded memory.  Split on LF only, one
// CR before it dropped; a last line without LF counts, the unfinished
// line at a read error does not.
class PrintFileLines {
 public:
  using Reader = std::function<int64_t(int64_t off, char* buf, size_t n, std::string* error)>;
  static constexpr size_t kBlock = 1 << 20;
  explicit PrintFileLines(Reader read);
  static PrintFileLines of_text(std::string text);
  bool next(std::string* line);  // false at the end or after a read error
  void rewind();
  const std::string& error() const { return error_; }  // "" unless a read failed

 private:
  Reader read_;
  std::string buf_;
  size_t pos_ = 0;
  int64_t offset_ = 0;
  bool end_ = false;
  std::string error_;
};

// Esc at the keyboard interrupts it (false); the caller ends the document.
bool print_pages(PrintFileLines& lines, const PageOptions& o);
bool print_pages(const std::string& text, const PageOptions& o);

bool PRNPAGES(const std::string& file, bool no_dialog);
// PRNPAGESP1: the pages of handle `fd` (plat::handles()) from its position,
// which stays where it is.
bool PRNPAGESP1(int fd, const xb::Value& from, const xb::Value& to, const std::string& code_page, bool keep_empty);
// The manager's size column: whole MB, kB or bytes, padded left to 6.
std::string file_size_text(int64_t bytes);
std::string file_list_line(const std::string& name, int64_t size, std::time_t mtime);
void PRNVIEWPRN(const std::string& mask);
bool PRINTFILE(const std::string& file);
// The page-range dialog "Wydruk stron zbioru: " (print_file.cpp).
bool ask_page_range(const std::string& file, xb::Value* from, xb::Value* to);

void register_print_pages();

}  // namespace rpt
