// TPDFDrvr: the PDF writer.  It takes the output router's calls like a
// printer object and lays the text out on A4 pages (pdf_doc.h) in a fixed
// grid of character cells: line height = font size, column width = the
// width of "A" in the current font, scaled horizontally (nFactorX) to the
// characters per inch asked for.  Frame characters of code page 852 are
// shown with the box-drawing font (glyphs A-V); other text in Windows-1250
// with the current text font.
//
// Used as the printer of a PDF emulator record (STARTTOPDF / ENDTOPDF,
// through WININITPRN and WINENDPRN) and as the report destination
// PRNTOPDF.  While it exists it is the router's printer, direct printing
// (item 17) is on and the plain print target is a scratch file of its own
// (created exclusively beside the PDF, removed at the end); item 4, item 17,
// the print target and the current folder come back when it ends.
//
// Errors: libharu errors are reported once per document ("Błąd wykonania :
// " + the code) and the run goes on; a PDF that cannot be saved is always
// reported, and the former file is left as it was.
//
// Positions: PCol counts columns from the left margin in cells of the
// current scale, so that the router's column comparisons hold with margins
// and other pitches.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/devices/pdf_doc.h"
#include "reports/devices/save_dialog.h"
#include "reports/printer_object.h"
#include "xbase/value.h"

namespace rpt {

class TPDFDrvr : public PrinterObject {
 public:
  // Create: the writer for `file` (CP852 program path; empty: the save
  // question), or nullptr after telling the user why.
  static std::shared_ptr<TPDFDrvr> Create(const std::string& file);
  ~TPDFDrvr() override;

  // Saves the document and puts everything back; false when the PDF could
  // not be written.
  bool Destroy();
  void NewPage();
  void EndPage();
  void NewLine();
  void Bold(int weight);
  void DblWidth(bool on);
  void UnderLine(bool) {}
  void Italic(bool on);
  void SuperScript(bool on);
  void SubScript(bool on);
  void WriteLn(std::string_view text, bool no_new_line = false);
  void TextOut(std::string_view text) { WriteLn(text, true); }
  void DrawImage(const std::string& file, int col, int row, int width, int height);
  void SetImage(const std::string& file, int col, int row, int width, int height, bool every_page);
  double CharPInch(std::optional<double> size = std::nullopt);
  double SetFont(std::optional<double> size, std::optional<double> pitch = std::nullopt,
                 std::optional<double> scale = std::nullopt);
  void SetPrc(int row, int col);
  void WSetPrc(int row, int col) { SetPrc(row, col); }
  void SetLeftMargin(double pt) { if (pt >= 0) LeftMargin = pt; }
  void SetRightMargin(double pt) { if (pt >= 0) RightMargin = pt; }
  void SetTopMargin(double pt) { if (pt >= 0) TopMargin = pt; }
  void SetBottomMargin(double pt) { if (pt >= 0) BottomMargin = pt; }
  void SetColorFill(double r, double g, double b);
  int PRow() const;
  int PCol() const;
  int MaxCol() const;
  int MaxRow() const { return nMaxRow; }
  void StartDoc() {}
  void EndDoc();
  int CharSet(std::optional<int> n = std::nullopt);
  bool IsStd() const { return false; }
  std::string CharPrnWidth(int width);

  // The printer-object interface of the router.
  Kind kind() const override { return Kind::kPdf; }
  const std::string& name() const override { return PrinterName; }
  int charset() const override { return nCharSet; }
  void text(std::string_view bytes) override { TextOut(bytes); }
  void new_line() override { NewLine(); }
  void new_page() override { NewPage(); }
  void set_pos(int row, int col) override { SetPrc(row, col); }
  int row() const override { return PRow(); }
  int col() const override { return PCol(); }
  int last_row() const override { return MaxRow(); }
  int last_col() const override { return MaxCol(); }
  void end_doc() override { EndDoc(); }
  void font_width(int cpi) override { SetFont(std::nullopt, cpi); }
  void bold(bool on) override { Bold(on ? 800 : 0); }
  void double_width(bool on) override { DblWidth(on); }
  void italic(bool on) override { Italic(on); }
  void superscript(bool on) override { SuperScript(on); }
  void subscript(bool on) override { SubScript(on); }
  void font_size(int size, int width) override { SetFont(size, width); }
  void fill_colour(double r, double g, double b) override { SetColorFill(r, g, b); }
  void draw_bitmap(const std::string& file, int col, int row, int w, int h) override {
    DrawImage(file, col, row, w, h);
  }
  std::string width_text(int width) override { return CharPrnWidth(width); }

  const std::string& file() const { return cFile; }
  const std::string& scratch_file() const { return sTmpF; }

  std::string PrinterName;
  double nHeight = 0, nWidth = 0;
  int nRapWidth = 0;
  double nFontSize = 10, nFontWidth = 6, nCharPInch = 12, nFactorX = 1, nPixOnInch = 72;
  double nSSFontSize = 0;
  int nCharSet = 255;
  double LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
  int Orientation = 0;
  int nMaxCol = 0, nMaxRow = 0;

 private:
  struct Image {
    std::string file;
    int col, row, width, height;
    bool every_page;
  };
  TPDFDrvr() = default;
  bool build(const std::string& file);
  void HPDFExec(const char* where);
  void show(std::string_view text, HPDF_Font font);
  void begin_text();
  void end_text();
  void apply_text_state();
  void put_image(const Image& i);
  void put_images(bool every_page);

  HpdfDoc doc_;
  HPDF_Page page_ = nullptr;
  HPDF_Font cFontBox = nullptr, cFont = nullptr, cBoldFont = nullptr, cItalicFont = nullptr, cNormFont = nullptr;
  std::string cFile;      // program path
  std::string host_file_;
  std::string cDir;
  xb::Value nDefWidth, cOldPrn;
  std::string former_target_;
  std::string sTmpF;      // host path of the scratch print file
  bool lError = false;
  bool lDblWidth = false, lSuperScript = false, lSubScript = false;
  double show_size_ = 10, rise_ = 0;
  double fill_[3] = {0, 0, 0};
  double x_ = 0, y_ = 0;
  bool in_text_ = false, destroyed_ = false;
  std::vector<Image> aGraphBuff;
};

// The PDF emulator's file question: "Wybór pliku PDF", "Pliki PDF" (*.PDF),
// starting in the folder of item 29 of the printer record at `default_name`.
SaveFileRequest pdf_file_request(std::string default_name);

// The writer that is the router's printer now, or nullptr.
std::shared_ptr<TPDFDrvr> GETPRNPDF();
bool ISPDF();
bool PDF2FRM();
// STARTTOPDF: creates the writer for the document (empty: asks) and
// installs it; ENDTOPDF: saves it and puts the former printer back.
bool STARTTOPDF(const std::string& document);
bool ENDTOPDF();
// PRNTOPDF: the report destination.
void PRNTOPDF(const xb::Value& report_key, bool no_print);

void register_pdf_driver();

}  // namespace rpt
