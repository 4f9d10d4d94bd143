// Win_DOTPrn: a dot-matrix printer fed raw bytes through the spooler (one
// raw job per document, spooler.h), with the control codes of its driver
// row (PRINTERS.CFG): 1 driver name, 3 start of document, 4 end of
// document, 5 new line, 6 new page, 7-10 pitch 10, 12, 17, 20 cpi.
//
// A printer named "Drukarka wirtualna..." is the virtual printer: the same
// byte stream goes into a TXT file, or with character set 2 into an HTML
// file (frame characters as entities, Windows-1250), chosen by the user.
//
// A document: StartDoc (job created, start code) -> text, new lines, new
// pages -> EndDoc (10-cpi code, end code, a form feed when the record says
// eject after printing; the job submitted).  A write that does not take
// every byte fails the job: it is cancelled at its end and the user told
// once.  A document still open when the printer is destroyed is ended.
//
// The print position (row, column) counts from 0.  The column advances by
// the characters printed: the overstrike form (letter, backspace, accent)
// takes one column for its three bytes.  SetPrc to a lower row sends new
// lines and then blanks up to the column, so the left margin is kept.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/devices/spooler.h"
#include "reports/output_file.h"
#include "reports/printer_object.h"

namespace rpt {

class Win_DOTPrn : public PrinterObject {
 public:
  // New: the given printer, or the default printer of the print system.
  explicit Win_DOTPrn(std::string name = {});
  ~Win_DOTPrn() override;

  bool Create();
  bool Destroy();
  bool StartDoc(std::string_view name = {});
  bool EndDoc();
  bool StartPage() { return true; }
  bool EndPage() { return true; }
  bool TextOut(std::string_view text);
  void NewLine();
  void NewPage();
  int MaxCol() const;
  int MaxRow() const;
  int CharSet(std::optional<int> n = std::nullopt);
  std::string CharPrnWidth(int width) const;
  std::vector<std::string> GetFonts() const { return {}; }
  void SetFont(int pitch);
  void SetPrc(int row, int col);
  void WSetPrc(int row, int col) { SetPrc(row, col); }
  int PRow() const { return row_; }
  int PCol() const { return col_; }
  std::string DriverName() const { return code(1); }
  bool IsStd() const { return false; }
  std::string _10CPI() const { return code(7); }
  std::string _12CPI() const { return code(8); }
  std::string _17CPI() const { return code(9); }
  std::string _20CPI() const { return code(10); }
  std::string _STOP() const { return code(4); }
  void DrawImage() {}
  void SetImage() {}

  // The printer-object interface of the router.
  Kind kind() const override { return Kind::kRaw; }
  const std::string& name() const override { return PrinterName; }
  int charset() const override { return fCharSet; }
  void text(std::string_view bytes) override { TextOut(bytes); }
  void new_line() override { NewLine(); }
  void new_page() override { NewPage(); }
  void set_pos(int row, int col) override { SetPrc(row, col); }
  int row() const override { return row_; }
  int col() const override { return col_; }
  int last_row() const override { return MaxRow(); }
  int last_col() const override { return MaxCol(); }
  void start_doc(std::string_view name) override { StartDoc(name); }
  void end_doc() override { EndDoc(); }
  std::string width_text(int width) override { return CharPrnWidth(width); }
  std::vector<std::string> code_table() const override { return Driver; }

  // Whether a document is open, and the virtual printer's file.
  bool in_document() const { return in_doc_; }
  const std::string& file() const { return file_name_; }

  std::string PrinterName;
  std::string DocName;
  std::vector<std::string> Driver;
  bool IsVirtual = false;

 protected:
  bool StdPrn = false;
  int fCharSet = 238;
  std::string cDefExt;
  bool lDllOK = true;

 private:
  std::string code(size_t n) const { return n <= Driver.size() ? Driver[n - 1] : std::string(); }
  // Writes bytes as they are (control codes and converted text).
  bool write(std::string_view bytes);
  void advance(std::string_view printed);
  void report_failure();

  std::unique_ptr<Spooler> spooler_;
  OutputFile file_;
  std::string file_name_;
  bool open_ = false, in_doc_ = false, failed_ = false, told_ = false;
  int row_ = 0, col_ = 0;
};

// The document name of a printer job when the report gives none: the
// program file name, " [", the date, " - ", the time and "]".
std::string default_document_name();

}  // namespace rpt
