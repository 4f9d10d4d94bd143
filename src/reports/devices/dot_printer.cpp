/*
 * Drives a dot-matrix printer with raw bytes and the control codes of its driver row. The bytes go
 * into one spooler job per document, or into a file the user picks for the virtual printer. Create
 * opens the sink and write carries every byte; write starts a document on demand and records the
 * first failure. StartDoc and EndDoc frame each document with the start code and the pitch-10 and
 * end codes. The row and column are counted here rather than read back. failed_ and told_ are
 * shared by write, EndDoc and report_failure, so a failed document is reported once and its job
 * cancelled.
 */
#include "reports/devices/dot_printer.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/paths.h"
#include "reports/devices/save_dialog.h"
#include "reports/printer.h"
#include "reports/printer_records.h"
#include "reports/record_loop.h"
#include "reports/router.h"
#include "ui/alert.h"
#include "xbase/cp852.h"

namespace rpt {
namespace {

constexpr char kVirtual[] = "Drukarka wirtualna";

// The printer record item n as a whole number, or dflt when it is not numeric.
int item_int(size_t n, int dflt) { return int(PRNCONFGET(n).num_or(dflt)); }

}  // namespace

std::string default_document_name() {
  std::error_code ec;
  std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
  return exe + " [" + report_date() + " - " + report_time() + "]";
}

Win_DOTPrn::Win_DOTPrn(std::string name) : PrinterName(std::move(name)) {
  if (PrinterName.empty()) PrinterName = printer_system().default_name();
  // rfind at position 0 is a prefix test: any name starting with the virtual printer's name
  // counts.
  IsVirtual = PrinterName.rfind(kVirtual, 0) == 0;
  if (IsVirtual) cDefExt = "HTML";
}

Win_DOTPrn::~Win_DOTPrn() { Destroy(); }

bool Win_DOTPrn::Create() {
  // An earlier sink is closed first, ending any open document.
  Destroy();
  // The file kind follows the character set: 2 is the HTML form.
  cDefExt = fCharSet == 2 ? "HTML" : "TXT";
  if (IsVirtual) {
    SaveFileRequest r;
    r.title = xb::pl("Wybór pliku");
    r.filter_name = cDefExt == "HTML" ? "Pliki html" : "Pliki tekstowe";
    r.filter_mask = "*." + cDefExt;
    r.default_ext = cDefExt;
    r.default_name = default_report_file_name();
    file_name_ = ask_save_file(r);
    // A cancelled dialog gives an empty name, and Create fails without touching any file.
    if (file_name_.empty()) return false;
    file_.assign(plat::resolve(file_name_), OutputFile::Mode::kTruncate);
    // The file is opened now, so an unwritable path makes Create fail rather than the first write.
    if (!file_.open_now()) {
      file_.close();
      return false;
    }
    open_ = true;
    return true;
  }
  spooler_ = make_spooler();
  // With no spooler, or one that cannot open the printer, open_ stays false and the spooler is
  // dropped.
  open_ = spooler_ && spooler_->open(PrinterName);
  if (!open_) spooler_.reset();
  return open_;
}

bool Win_DOTPrn::Destroy() {
  if (in_doc_) EndDoc();
  if (IsVirtual) {
    file_.close();
  } else if (spooler_) {
    spooler_->close();
    spooler_.reset();
  }
  open_ = false;
  return true;
}

bool Win_DOTPrn::StartDoc(std::string_view name) {
  if (!open_) return false;
  if (in_doc_) EndDoc();
  DocName = name.empty() ? default_document_name() : std::string(name);
  failed_ = told_ = false;
  // The virtual printer has no job to create. The document name is converted from CP852 to UTF-8
  // for the spooler.
  if (!IsVirtual && !spooler_->start_job(xb::cp852_to_utf8(DocName), kRawFormat, {})) {
    report_failure();
    return false;
  }
  in_doc_ = true;
  row_ = col_ = 0;
  // The result reports whether the start code got through; the position is counted from 0 after
  // it.
  const bool ok = write(code(3));
  row_ = col_ = 0;
  return ok;
}

bool Win_DOTPrn::EndDoc() {
  if (!in_doc_) return false;
  // Every document ends at pitch 10, whatever pitch it used, followed by the end code.
  write(code(7) + code(4));
  // Printer record item 6, true when unset, adds a form feed after the document.
  if (PRNCONFGET(6).bool_or(true)) NewPage();
  in_doc_ = false;
  bool ok = !failed_;
  if (IsVirtual) {
    // The file is flushed even after a failed write; ok stays false if either went wrong.
    ok = file_.flush() && ok;
  } else if (failed_) {
    // A failed document is cancelled, so nothing of it reaches the printer.
    spooler_->cancel_job();
  } else {
    ok = spooler_->end_job();
  }
  if (!ok) report_failure();
  return ok;
}

void Win_DOTPrn::report_failure() {
  failed_ = true;
  // told_ is cleared only by StartDoc, so each document alerts at most once.
  if (told_) return;
  told_ = true;
  ui::alert(xb::pl("Błąd zapisu do: ") + (IsVirtual ? file_name_ : PrinterName));
}

bool Win_DOTPrn::write(std::string_view bytes) {
  // An empty code, such as one the driver row lacks, writes nothing and only reports the
  // document's state.
  if (bytes.empty()) return !failed_;
  if (!open_ || failed_) return false;
  // The first byte of output opens a document with the default name.
  if (!in_doc_ && !StartDoc()) return false;
  bool ok;
  if (IsVirtual) {
    if (fCharSet == 2) {
      // With character set 2 the bytes are converted for the HTML file; otherwise they are written
      // unchanged.
      file_.write(HTMLCONVERT(bytes));
    } else {
      file_.write(bytes);
    }
    ok = !file_.failed();
  } else {
    ok = spooler_->write(bytes);
  }
  if (!ok) report_failure();
  return ok;
}

void Win_DOTPrn::advance(std::string_view printed) {
  int n = 0;
  // A backspace takes one column back and NUL takes none: the overstrike "e", backspace, accent
  // gives 1 + (-1) + 1 = 1 column.
  for (char c : printed) {
    if (c == '\b')
      --n;
    else if (c != '\0')
      ++n;
  }
  // A net negative count never moves the column left.
  col_ += std::max(n, 0);
}

bool Win_DOTPrn::TextOut(std::string_view text) {
  if (!write(text)) return false;
  advance(text);
  return true;
}

void Win_DOTPrn::NewLine() {
  write(code(5));
  ++row_;
  col_ = 0;
}

void Win_DOTPrn::NewPage() {
  write(code(6));
  row_ = col_ = 0;
}

// The record gives counts and these return the last 0-based index: 80 columns give 79, and 66 rows
// give 65.
int Win_DOTPrn::MaxCol() const { return item_int(4, 80) - 1; }
int Win_DOTPrn::MaxRow() const { return item_int(3, 66) - 1; }

int Win_DOTPrn::CharSet(std::optional<int> n) {
  const int old = fCharSet;
  if (n) fCharSet = *n;
  return old;
}

std::string Win_DOTPrn::CharPrnWidth(int width) const {
  const double w = item_int(4, 80);
  // The first code that exists and is needed is chosen, trying the narrowest pitch first. With 80
  // columns, width 150 (above 136) takes code 10, width 100 (above 96) code 9, and width 90 code
  // 8.
  if (!code(10).empty() && width > int(w * 1.7)) return code(10);
  if (!code(9).empty() && width > int(w * 1.2)) return code(9);
  if (!code(8).empty() && width > int(w)) return code(8);
  return code(7);
}

void Win_DOTPrn::SetFont(int pitch) {
  switch (pitch) {
    case 10: write(code(7)); break;
    case 12: write(code(8)); break;
    case 17: write(code(9)); break;
    case 20: write(code(10)); break;
    default: break;
  }
}

// Only downward moves send new lines; a move to an earlier row just records the new position.
void Win_DOTPrn::SetPrc(int row, int col) {
  if (row > row_) {
    while (row_ < row) NewLine();
  }
  // Blanks are sent only for a forward move on the same or a later row, so the printed text keeps
  // its columns.
  if (row >= row_ && col > col_) write(std::string(size_t(col - col_), ' '));
  row_ = row;
  col_ = col;
}

}  // namespace rpt
