/*
 * Writes reports straight to a PDF file through libharu. TPDFDrvr keeps the page, a cursor in
 * points and the font state, and lays text on a grid whose cell is the width of 'A' times the
 * horizontal factor nFactorX. One writer at a time lives in a process-wide state: STARTTOPDF
 * builds it and installs it as the local printer, and ENDTOPDF saves it and puts the former
 * printer back. While it lives, record items 4 and 17 and the current folder are overridden, and
 * plain output goes to a scratch file beside the PDF; Destroy puts them back.
 */
#include "reports/devices/pdf_driver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "console/console.h"
#include "frame/cpxchange.h"
#include "frame/path_services.h"
#include "session/call_by_name.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "reports/devices/save_dialog.h"
#include "reports/plain_output.h"
#include "reports/printer_records.h"
#include "reports/printer.h"
#include "reports/router.h"
#include "ui/alert.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace rpt {
namespace {

using session::call_if_defined;
using xb::Value;

// The open writer and the printer it replaced, held until ENDTOPDF.
struct PdfState {
  std::shared_ptr<TPDFDrvr> writer;
  PrinterObjectPtr former;
};

PdfState& state() {
  static PdfState s;
  return s;
}

// A printer record item as text.
std::string str_item(size_t n) { return PRNCONFGET(n).str_or(); }

// A file name unique in `folder`, created exclusively: "$pdf" + letters +
// ".prn".
std::string make_scratch(const std::string& folder) {
  // An empty folder means the current one. Returns "" when no file can be created; the file stays
  // after the handle closes.
  std::unique_ptr<plat::File> f;
  if (!plat::fs().scratch(folder.empty() ? std::string(".") : folder, "$pdf", ".prn", &f)) return {};
  return f->path();
}

}  // namespace

// A failed build marks the writer destroyed, so its destructor does not run Destroy's restore
// steps a second time or on a half-built writer.
std::shared_ptr<TPDFDrvr> TPDFDrvr::Create(const std::string& file) {
  std::shared_ptr<TPDFDrvr> w(new TPDFDrvr());
  if (!w->build(file)) {
    w->destroyed_ = true;
    return nullptr;
  }
  return w;
}

bool TPDFDrvr::build(const std::string& given) {
  PrinterName = str_item(11);
  std::string file = std::string(xb::alltrim(given));
  if (file.empty()) {
    // Without a name, the save dialog asks; cancelling flags the whole printer preparation as
    // cancelled.
    file = ask_save_file(pdf_file_request(default_report_file_name()));
    if (file.empty()) {
      printer_preparation_cancelled() = true;
      return false;
    }
  } else {
    const std::string dir(plat::dir_part(file));
    const std::string name =
        frame::CHKGENFNAME(Value(std::string(plat::name_part(file))), Value("_")).str_or();
    file = dir + name;
    // "raport" becomes "raport.pdf"; a name with an extension keeps it.
    if (plat::ext_part(name).empty()) file += ".pdf";
  }
  // Items 13, 27 and 28 hold the normal, bold and italic font names, and all three must be text.
  if (!PRNCONFGET(13).is_str() || !PRNCONFGET(27).is_str() || !PRNCONFGET(28).is_str()) {
    ui::alert(xb::pl("Brak określenia wszystkich odmian fontów."));
    return false;
  }
  cFile = file;
  host_file_ = plat::resolve(file);
  std::error_code ec;
  cDir = std::filesystem::current_path(ec).string();
  if (!doc_.ok()) {
    ui::alert(xb::pl("Błąd tworzenia sterownika PDF."));
    return false;
  }
  // Direct printing is forced on; Destroy writes the old value back.
  cOldPrn = PRNCONFGET(17);
  PRNCONFSET(17, Value(true));
  // Plain output during the run goes to a scratch file of this writer.
  former_target_ = print_target();
  sTmpF = make_scratch(std::filesystem::path(host_file_).parent_path().string());
  // When no scratch file can be made, the print target stays as it was.
  if (!sTmpF.empty()) restore_print_target(sTmpF);
  nDefWidth = PRNCONFGET(4);
  if (PRNCONFGET(19).bool_or(false)) Orientation = 1;

  const std::string box = box_font_file();
  // Box-font text is only ASCII letters and '?', so StandardEncoding suffices.
  cFontBox = doc_.ttf(box, "StandardEncoding");
  const std::string normal = str_item(13);
  const std::string normal_file = font_file(normal);
  // A font name with no file is tried as a libharu base font. Both the box font and the normal
  // font are required.
  cNormFont = normal_file.empty() ? doc_.base_font(std::string(xb::alltrim(normal))) : doc_.ttf(normal_file, "CP1250");
  if (!cFontBox || !cNormFont) {
    doc_.take_error();
    ui::alert(xb::pl("Brak lub błąd odczytu plików z fontami."));
    Destroy();
    return false;
  }
  // A missing bold or italic face quietly falls back to the normal font.
  auto variant = [&](size_t item) {
    const std::string f = font_file(str_item(item));
    HPDF_Font font = f.empty() ? nullptr : doc_.ttf(f, "CP1250");
    return font ? font : cNormFont;
  };
  cBoldFont = variant(27);
  cItalicFont = variant(28);
  cFont = cNormFont;
  // Errors from failed variant loads are cleared so HPDFExec("Create") reports only later ones.
  doc_.take_error();

  nFontSize = PRNCONFGET(15).is_num() ? PRNCONFGET(15).num() : 10;
  show_size_ = nFontSize;
  // Margins are in points; negative values become 0.
  LeftMargin = std::max(0.0, PRNCONFGET(23).num_or(0));
  RightMargin = std::max(0.0, PRNCONFGET(24).num_or(0));
  TopMargin = std::max(0.0, PRNCONFGET(25).num_or(0));
  BottomMargin = std::max(0.0, PRNCONFGET(26).num_or(0));
  // The page must exist first: CharPInch measures the font on it.
  NewPage();
  SetFont(nFontSize);
  HPDFExec("Create");
  return true;
}

TPDFDrvr::~TPDFDrvr() { Destroy(); }

// Runs once. Saves only when a page was made, then returns plain output, the scratch file, items 4
// and 17 and the folder to their earlier state. Returns whether the file was written.
bool TPDFDrvr::Destroy() {
  if (destroyed_) return true;
  destroyed_ = true;
  end_text();
  std::string error;
  bool saved = page_ && doc_.save(host_file_, &error);
  if (page_ && !saved) ui::alert(xb::pl("Błąd wykonania : ") + cFile + ";" + error);
  PlainPrinter::instance().end_document();
  restore_print_target(former_target_);
  // The scratch print file has served; one left behind is only clutter in
  // the user's folder, so a failed removal is not told.
  if (!sTmpF.empty()) (void)plat::fs().remove(sTmpF);
  if (!nDefWidth.is_nil()) PRNCONFSET(4, nDefWidth);
  PRNCONFSET(17, cOldPrn);
  std::error_code ec;
  if (!cDir.empty()) std::filesystem::current_path(cDir, ec);
  return saved;
}

void TPDFDrvr::HPDFExec(const char* where) {
  const int e = doc_.take_error();
  // Only the writer's first error is shown; later ones are taken and dropped silently.
  if (e <= 0 || lError) return;
  lError = true;
  ui::alert(xb::pl("Błąd wykonania : ") + std::to_string(e) + ";(TPDFDrvr:" + where + ")");
}

// Opens a text object once and reapplies font, rise and fill inside it; end_text closes it.
void TPDFDrvr::begin_text() {
  if (in_text_ || !page_) return;
  HPDF_Page_BeginText(page_);
  in_text_ = true;
  apply_text_state();
}

void TPDFDrvr::end_text() {
  if (!in_text_ || !page_) return;
  HPDF_Page_EndText(page_);
  in_text_ = false;
}

void TPDFDrvr::apply_text_state() {
  HPDF_Page_SetFontAndSize(page_, cFont, HPDF_REAL(show_size_));
  HPDF_Page_SetTextRise(page_, HPDF_REAL(rise_));
  HPDF_Page_SetRGBFill(page_, HPDF_REAL(fill_[0]), HPDF_REAL(fill_[1]), HPDF_REAL(fill_[2]));
}

// Finishes the old page with its end-of-page images, then adds a page that is always A4.
// Every-page images are drawn before text, so text lies over them. On a portrait A4 page about 842
// pt tall, with a top margin of 36 and 10 pt size, nHeight is 806 and the first baseline 796.
void TPDFDrvr::NewPage() {
  if (page_) {
    end_text();
    put_images(false);
  }
  page_ = HPDF_AddPage(doc_.get());
  if (!page_) return HPDFExec("NewPage");
  HPDF_Page_SetSize(page_, HPDF_PAGE_SIZE_A4, Orientation ? HPDF_PAGE_LANDSCAPE : HPDF_PAGE_PORTRAIT);
  nHeight = HPDF_Page_GetHeight(page_) - TopMargin;
  nWidth = HPDF_Page_GetWidth(page_);
  put_images(true);
  begin_text();
  x_ = LeftMargin;
  y_ = nHeight - nFontSize;
  HPDFExec("NewPage");
}

void TPDFDrvr::EndPage() { end_text(); }

void TPDFDrvr::NewLine() {
  x_ = LeftMargin;
  // The line pitch equals the font size.
  y_ -= nFontSize;
}

void TPDFDrvr::Bold(int weight) {
  cFont = weight > 0 ? cBoldFont : cNormFont;
  if (in_text_) HPDF_Page_SetFontAndSize(page_, cFont, HPDF_REAL(show_size_));
}

void TPDFDrvr::Italic(bool on) {
  cFont = on ? cItalicFont : cNormFont;
  if (in_text_) HPDF_Page_SetFontAndSize(page_, cFont, HPDF_REAL(show_size_));
}

// Pitch is recovered from the factor and halved or doubled. At 12 cpi and factor 1, turning it on
// asks for pitch 6, so the factor becomes 2. Turning it off computes pitch 12 / 2 = 6, then 6 × 2
// = 12, so the factor returns to 1.
void TPDFDrvr::DblWidth(bool on) {
  const double pitch = nCharPInch / nFactorX;
  if (on && !lDblWidth) {
    lDblWidth = true;
    SetFont(std::nullopt, pitch / 2);
  } else if (lDblWidth) {
    lDblWidth = false;
    SetFont(std::nullopt, pitch * 2);
  }
}

// Turning subscript off first means the two never stack. A 12 pt size becomes 9 pt raised 3 pt,
// and the saved 12 comes back when it is turned off.
void TPDFDrvr::SuperScript(bool on) {
  if (lSubScript) SubScript(false);
  if (on && !lSuperScript) {
    lSuperScript = true;
    nSSFontSize = show_size_;
    rise_ = nSSFontSize / 4;
    show_size_ = nSSFontSize * 3 / 4;
  } else if (lSuperScript) {
    lSuperScript = false;
    rise_ = 0;
    show_size_ = nSSFontSize;
  }
  if (in_text_) apply_text_state();
}

void TPDFDrvr::SubScript(bool on) {
  if (lSuperScript) SuperScript(false);
  if (on && !lSubScript) {
    lSubScript = true;
    nSSFontSize = show_size_;
    rise_ = -nSSFontSize / 4;
    show_size_ = nSSFontSize * 3 / 4;
  } else if (lSubScript) {
    lSubScript = false;
    rise_ = 0;
    show_size_ = nSSFontSize;
  }
  if (in_text_) apply_text_state();
}

// The text matrix is set for each run, placing it at the cursor with horizontal scale nFactorX.
// The run's font is swapped back to cFont afterwards.
void TPDFDrvr::show(std::string_view text, HPDF_Font font) {
  if (text.empty() || !page_) return;
  begin_text();
  HPDF_Page_SetFontAndSize(page_, font, HPDF_REAL(show_size_));
  HPDF_Page_SetTextMatrix(page_, HPDF_REAL(nFactorX), 0, 0, 1, HPDF_REAL(x_), HPDF_REAL(y_));
  HPDF_Page_ShowText(page_, std::string(text).c_str());
  if (font != cFont) HPDF_Page_SetFontAndSize(page_, cFont, HPDF_REAL(show_size_));
  // The grid: every character takes one cell of the current scale.
  x_ += double(text.size()) * nFontWidth * nFactorX;
}

void TPDFDrvr::WriteLn(std::string_view text, bool no_new_line) {
  // Only set 255 is split into frame runs; other bytes go to the font as they are.
  if (nCharSet != 255) {
    show(text, cFont);
  } else {
    for (const TextRun& run : frame_runs(text)) show(run.text, run.frame ? cFontBox : cFont);
  }
  if (!no_new_line) NewLine();
  HPDFExec("WriteLn");
}

void TPDFDrvr::put_image(const Image& i) {
  std::string ext = xb::pl_upper(xb::alltrim(std::string(plat::ext_part(i.file))));
  if (ext != "JPG" && ext != "PNG") return;
  if (!plat::file_exists(i.file)) return;
  HPDF_Image img = doc_.image(plat::resolve(i.file));
  if (!img) return HPDFExec("DrawImage");
  const double cell = nFontWidth;
  // Positions use the unscaled cell; PDF's origin is bottom-left. Row 2, height 3, 10 pt and
  // nHeight 806 give bottom 806 − 20 − 30 = 756.
  const double left = i.col * cell, width = i.width * cell, height = i.height * nFontSize;
  const double bottom = nHeight - i.row * nFontSize - height;
  HPDF_Page_DrawImage(page_, img, HPDF_REAL(left), HPDF_REAL(bottom), HPDF_REAL(width), HPDF_REAL(height));
  HPDFExec("DrawImage");
}

void TPDFDrvr::put_images(bool every_page) {
  for (const Image& i : aGraphBuff)
    if (i.every_page == every_page) put_image(i);
}

void TPDFDrvr::DrawImage(const std::string& file, int col, int row, int width, int height) {
  if (!page_) return;
  const int remembered = PRow();
  const bool was_in_text = in_text_;
  // Images cannot be drawn inside a PDF text object, so it is closed around the image and
  // reopened.
  end_text();
  put_image({file, col, row, width, height, false});
  if (was_in_text) begin_text();
  // The cursor returns to the start of the row it was on.
  SetPrc(remembered, 0);
}

void TPDFDrvr::SetImage(const std::string& file, int col, int row, int width, int height, bool every_page) {
  aGraphBuff.push_back({file, col, row, width, height, every_page});
  // NewPage has already passed for the current page, so an every-page image is drawn on it now.
  if (every_page) DrawImage(file, col, row, width, height);
}

// Measures 'A' at the base size, falling back to 0.6 of the size when the measure is not positive.
// It then derives the last row and column indices and writes them to items 3 and 4. Example: 842
// pt height, margins 36 + 36, 10 pt size gives (842 − 72) / 10 = 77 rows, so last index 76.
double TPDFDrvr::CharPInch(std::optional<double> size) {
  if (size && *size > 0) nFontSize = *size;
  if (!lSuperScript && !lSubScript) show_size_ = nFontSize;
  if (page_) {
    HPDF_Page_SetFontAndSize(page_, cFont, HPDF_REAL(nFontSize));
    nFontWidth = HPDF_Page_TextWidth(page_, "A");
    if (nFontWidth <= 0) nFontWidth = nFontSize * 0.6;
    HPDF_Page_SetFontAndSize(page_, cFont, HPDF_REAL(show_size_));
  }
  nMaxRow = int((HPDF_Page_GetHeight(page_) - TopMargin - BottomMargin) / nFontSize) - 1;
  nMaxCol = int((nWidth - LeftMargin - RightMargin) / nFontWidth) - 1;
  PRNCONFSET(3, Value(nMaxRow));
  PRNCONFSET(4, Value(nMaxCol));
  nCharPInch = nPixOnInch / nFontWidth;
  return nCharPInch;
}

// Size is applied first so the pitch uses the new cpi, and an explicit scale overrides the pitch.
// At 12 cpi, pitch 10 gives factor 1.2, widening a 6 pt cell to 7.2.
double TPDFDrvr::SetFont(std::optional<double> size, std::optional<double> pitch, std::optional<double> scale) {
  if (size && *size > 0) CharPInch(size);
  if (pitch && *pitch > 0) nFactorX = nCharPInch / *pitch;
  if (scale && *scale > 0) nFactorX = *scale;
  return nFactorX;
}

void TPDFDrvr::SetPrc(int row, int col) {
  // Negative columns clamp to 0; rows are not clamped. Row 0 is the same baseline NewPage starts
  // at.
  x_ = LeftMargin + std::max(col, 0) * nFontWidth * nFactorX;
  y_ = nHeight - (row + 1) * nFontSize;
}

void TPDFDrvr::SetColorFill(double r, double g, double b) {
  auto ok = [](double v) { return v >= 0 && v <= 1 ? v : 0.0; };
  fill_[0] = ok(r);
  fill_[1] = ok(g);
  fill_[2] = ok(b);
  if (in_text_) HPDF_Page_SetRGBFill(page_, HPDF_REAL(fill_[0]), HPDF_REAL(fill_[1]), HPDF_REAL(fill_[2]));
}

// The inverse of SetPrc. The epsilon absorbs rounding: the y that SetPrc gives row 3 yields
// exactly 4 before the −1.
int TPDFDrvr::PRow() const { return int(std::ceil((nHeight - y_) / nFontSize - 1e-6)) - 1; }

int TPDFDrvr::PCol() const {
  const double cell = nFontWidth * nFactorX;
  // A cursor partway into a cell counts as the next column.
  return cell > 0 ? int(std::ceil((x_ - LeftMargin) / cell - 1e-6)) : 0;
}

// 80 unscaled cells (nMaxCol 79) at factor 2 gives last column 39.
int TPDFDrvr::MaxCol() const { return int((nMaxCol + 1) / nFactorX) - 1; }

// Draws the end-of-page images on the current page, which stays open.
void TPDFDrvr::EndDoc() {
  if (!page_) return;
  const bool was_in_text = in_text_;
  end_text();
  put_images(false);
  if (was_in_text) begin_text();
}

int TPDFDrvr::CharSet(std::optional<int> n) {
  const int old = nCharSet;
  if (n) nCharSet = *n;
  return old;
}

std::string TPDFDrvr::CharPrnWidth(int width) {
  nRapWidth = width;
  // The cpi that fits width columns on 8 inches portrait or 11 inches landscape, rounded up. 132
  // portrait columns gives ceil(16.5) = 17, so "~~W17" is padded to 8.
  const int cpi = int(std::ceil(width / (Orientation ? 11.0 : 8.0)));
  return xb::padr("~~W" + std::to_string(cpi), 8);
}

std::shared_ptr<TPDFDrvr> GETPRNPDF() { return state().writer; }
bool ISPDF() { return state().writer != nullptr; }

bool PDF2FRM() {
  if (!state().writer) return false;
  // Set 255 routes frame characters through the box font.
  state().writer->CharSet(255);
  return true;
}

SaveFileRequest pdf_file_request(std::string default_name) {
  SaveFileRequest r;
  r.title = xb::pl("Wybór pliku PDF");
  r.filter_name = "Pliki PDF";
  r.filter_mask = "*.PDF";
  r.default_ext = "PDF";
  r.default_name = std::move(default_name);
  // Item 29 is the starting folder of the dialog.
  r.folder = std::string(xb::alltrim(str_item(29)));
  return r;
}

bool STARTTOPDF(const std::string& document) {
  // An open writer is saved and closed first.
  if (state().writer) ENDTOPDF();
  std::shared_ptr<TPDFDrvr> w = TPDFDrvr::Create(document);
  if (!w) return false;
  state().writer = w;
  state().former = SETOBJPRINTER(w);
  return true;
}

bool ENDTOPDF() {
  // The state is cleared before Destroy, so ISPDF is already false while it runs. The former
  // printer comes back only if this writer is still the local one.
  std::shared_ptr<TPDFDrvr> w = std::move(state().writer);
  state().writer = nullptr;
  if (!w) return false;
  const bool saved = w->Destroy();
  if (GETLOCALPRINTER() == w) SETOBJPRINTER(std::move(state().former));
  state().former = nullptr;
  return saved;
}

void PRNTOPDF(const Value& report_key, bool no_print) {
  // Date format, current folder and direct printing come back however the
  // report ends; the writer is saved and the former printer put back too.
  struct Restore {
    std::string date_format = xb::settings().date_format;
    std::filesystem::path cwd = [] {
      std::error_code ec;
      return std::filesystem::current_path(ec);
    }();
    Value direct = PRNCONFGET(17);
    bool writer = false;
    ~Restore() {
      if (writer) ENDTOPDF();
      PRNCONFSET(17, direct);
      std::error_code ec;
      if (!cwd.empty()) std::filesystem::current_path(cwd, ec);
      xb::settings().date_format = date_format;
    }
  } restore;
  xb::settings().date_format = "yy-mm-dd";
  const std::string file = ask_save_file(pdf_file_request(
      report_key.is_str() && !xb::blank_text(report_key.str()) ? std::string(xb::alltrim(report_key.str()))
                                                                : default_report_file_name()));
  if (file.empty()) return;
  PRNCONFSET(17, Value(true));
  // Set only on success, so ENDTOPDF runs only for a writer this call opened.
  restore.writer = STARTTOPDF(file);
  if (!restore.writer) return;
  if (con::has_active_console()) {
    con::Console& c = con::active_console();
    // Blanks the console's bottom line.
    c.clear(c.max_row(), 0, c.max_row(), c.max_col());
  }
  // The report routine WYDRUK0 runs with the key only if the script defines it.
  if (!no_print) call_if_defined("WYDRUK0", {report_key});
}

void register_pdf_driver() {
  namespace r = xb::routines;
  r::define("PRNTOPDF", [](xb::Args a) {
    PRNTOPDF(xb::arg(a, 0), xb::arg(a, 1).bool_or(false));
    return Value();
  });
  r::define("STARTTOPDF", [](xb::Args a) { return Value(STARTTOPDF(xb::arg(a, 0).str_or())); });
  r::define("ENDTOPDF", [](xb::Args) { return Value(ENDTOPDF()); });
  r::define("ISPDF", [](xb::Args) { return Value(ISPDF()); });
  r::define("PDF2FRM", [](xb::Args) { return Value(PDF2FRM()); });
  // Answers true or nil, never the writer itself.
  r::define("GETPRNPDF", [](xb::Args) { return ISPDF() ? Value(true) : Value(); });
  r::define("READTTF", [](xb::Args a) {
    const std::string chosen = ask_ttf_file(xb::arg(a, 0).str_or());
    // The chosen path is written back into the first argument by reference.
    if (!chosen.empty()) xb::set_ref(a, 0, Value(chosen));
    return Value(!chosen.empty());
  });
}

}  // namespace rpt
