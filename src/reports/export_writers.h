// The export writers: a report goes to a SpreadsheetML file (TXMLDrvr), a
// CSV file (TCSVDrvr) or an .xlsx workbook (TXlsxDrvr, the spreadsheet
// driver) instead of paper.  The report does not change: while a writer is
// installed the column layout hands back rows of cells, the router passes
// them to EXCELDEVOUT and the paged report objects drop titles and headers.
//
// Each writer writes its own file in large buffered blocks; the plain print
// device is never pointed at an export file, so nothing else writes into it.
// The XML and CSV file is written under a scratch name in its folder
// ("<name>.XXXXXX.tmp") and takes its own name only at the end, when the
// export holds at least one cell that is not blank: an export of nothing
// writes no file and leaves a former file of that name as it was, and one
// that fails or is not ended (a run-time error of the report) leaves no
// half-written file either.
//
// SpreadsheetML (UTF-8 through the CP852 table, every line ended CR LF):
// a 15-line header, then per row `<Row ss:AutoFitHeight="0"
// ss:Height="12.8409">`, per cell `<Cell>`, the data line, `</Cell>`, and
// `</Row>`; the end closes the open row and the table, sheet and workbook.
// The first row is opened by Create and every EXCELDEVOUT opens the next,
// so the file ends with one empty row.
//
// CSV (Windows-1250 through the CP852 table, lines ended CR LF): one line
// per row of cells, cells joined by the separator and quoted as RFC 4180
// says when they hold the separator, a double quote, CR or LF.
//
// .xlsx (libxlsxwriter, constant-memory mode, so a large export keeps only
// the current row in memory): sheet "Arkusz1", every cell in Arial 12,
// numbers as numbers, texts always as texts, never formulas.
//
// Numbers and texts: export_cells.h.  A text cell beginning with "=" gets a
// blank in its place (CSV and .xlsx).
//
// Printed lines that are not rows of cells: export_lines.h.
//
// States: a writer is uninitialised until Create succeeds and after
// Destroy; a method of an uninitialised XML or CSV writer shows "Obiekt XML
// nie został zainicjowany" / "Obiekt CSV nie został zainicjowany".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/export_cells.h"
#include "reports/export_lines.h"
#include "reports/output_file.h"
#include "xbase/value.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace rpt {

class TXMLDrvr {
 public:
  ~TXMLDrvr();
  // "Nieokreślono zbioru wyjściowego" without a name; "Brak dostępu do
  // zbioru: " + file + ";" + error for a file that cannot be written.
  bool Create(const std::string& file);
  bool initialised() const { return init_; }
  void SetCell(std::string_view cp852);
  void NewRow();
  void EndRow();
  // A line of the file as it is (UTF-8), CR LF added.
  void WriteLn(std::string_view line);
  // Ends the file and gives it its name; false when it holds nothing
  // (no file, no message: empty() tells) or, after a message, when a write
  // failed.
  bool Destroy();
  // Whether no cell written so far holds more than blanks.
  bool empty() const { return !has_content_; }

  int CurrRow = 1;
  bool Hide = false;

 private:
  bool check();
  std::string file_name_, target_;
  OutputFile out_;
  std::string line_;
  bool init_ = false;
  bool open_row_ = false;
  bool has_content_ = false;
};

class TCSVDrvr {
 public:
  ~TCSVDrvr();
  // ReadSeparator first (Esc: "Rezygnacja", no writer), then as TXMLDrvr.
  bool Create(const std::string& file, bool ask_separator = true);
  bool initialised() const { return init_; }
  // The dialog "Separator"; false on Esc.
  bool ReadSeparator();
  void SetCell(std::string_view cp852);
  void WriteRow();
  // A row of cells: SetCell for each (a value other than a text as the
  // screen shows it), then WriteRow.
  void WriteCells(const std::vector<xb::Value>& cells);
  void WriteLn(std::string_view line);
  // As TXMLDrvr::Destroy.
  bool Destroy();
  bool empty() const { return !has_content_; }
  char separator() const { return separator_; }
  void set_separator(char c) { separator_ = c; }

  int CurrRow = 1;
  bool Hide = false;

 private:
  bool check();
  char* room(size_t bytes);
  void put_cell(std::string_view cp852);
  std::string file_name_, target_;
  OutputFile out_;
  // The row being built (Windows-1250): its first `row_size_` bytes.
  std::string row_;
  size_t row_size_ = 0;
  std::optional<CsvCellRules> rules_;
  bool first_cell_ = true;
  char separator_ = ',';
  char decimal_ = '.';
  bool init_ = false;
  bool has_content_ = false;
};

class TXlsxDrvr {
 public:
  ~TXlsxDrvr();
  // Prepares the workbook that `file` will hold; false with ErrorText().
  bool Create(const std::string& file);
  bool initialised() const { return book_ != nullptr; }
  void SetCell(int row, int column, std::string_view cp852);
  // Writes the workbook out and forgets it; false with ErrorText().
  bool CloseWorkBook();
  void Destroy();
  const std::string& ErrorText() const { return error_; }
  const std::string& file() const { return file_; }
  bool empty() const { return !has_content_; }

  int CurrRow = 1;

 private:
  std::string file_, error_;
  lxw_workbook* book_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
  lxw_format* format_ = nullptr;
  bool rows_lost_ = false;
  bool has_content_ = false;
};

// The writer of the export run now going on (at most one of the three).
struct ExportSlot {
  TXMLDrvr* xml = nullptr;
  TCSVDrvr* csv = nullptr;
  TXlsxDrvr* sheet = nullptr;
};
ExportSlot& export_slot();

// Installs a writer for the run's duration: the predicates hold, the layout
// routines hand back cells, the router gives rows to EXCELDEVOUT and
// printed texts to the run's lines (export_lines.h), which go out when the
// run ends.
class ExportRun {
 public:
  explicit ExportRun(TXMLDrvr* w);
  explicit ExportRun(TCSVDrvr* w);
  explicit ExportRun(TXlsxDrvr* w);
  ~ExportRun();
  ExportRun(const ExportRun&) = delete;
  ExportRun& operator=(const ExportRun&) = delete;

 private:
  void install();
  ExportSlot saved_slot_;
  int saved_kind_ = 0;
  ExportLines lines_;
  ExportLines* saved_lines_ = nullptr;
};

// EXCELDEVOUT: an array becomes one row of cells; then any value moves to
// the next row (spreadsheet and XML; CSV writes only arrays).
void EXCELDEVOUT(const xb::Value& v);
// A printed line of a list as one row of the given cells (none: an empty
// row), in every format.
void write_line_row(const std::vector<std::string_view>& cells);
// A printed text of a report of cells: the spreadsheet and XML export move
// to the next row, CSV gets nothing.
void close_export_row();

bool ISPUREEXCEL();
bool ISXML();
bool ISCSV();
bool ISACTIVEXML();
bool ISACTIVECSV();
bool ISEXCEL();
bool ISPRNEXCEL();

// "Brak dostępu do zbioru: " + file + ";" + the system's text of the errno
// value `err` (in Polish, as every message of the system names it).
std::string no_access(const std::string& file, int err);

// SETCSVSEPARATOR: the module-wide default separator of the CSV writer;
// answers the former one.
char SETCSVSEPARATOR(char separator);
char csv_separator();

void register_export_writers();

}  // namespace rpt
