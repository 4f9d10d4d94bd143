// Win_StdPrn: a page printer.  The pages of a document are drawn like on
// a device context (device pixels at the print quality's resolution, a
// grid of character cells of the current font) with libharu (pdf_doc.h)
// and go to the print system as one PDF job (spooler.h) when the document
// ends, on the paper of the printer record (paper_sizes.h).
//
// Device: the sheet of the record's paper in its orientation; the
// printable area is what the printer reports for that paper (CUPS media
// margins), the whole sheet when it reports nothing.  Margins are device
// positions: left/top from the sheet's edge, right/bottom as the position
// of the right/bottom edge of the text area; set in millimetres they stay
// within the printable area.
//
// Text: the font of the record (a fixed-pitch TrueType face found by
// fontconfig; Liberation Mono for the Courier faces) at the character
// height in points and the width in characters per inch (horizontal
// scaling).  Text in code page 852 (character sets 255 and 2) is shown in
// Windows-1250 with its frame characters in the box font; other sets
// arrive in Windows-1250.  Superscript and subscript use half the height
// and twice the pitch (superscript raised half a line), double width half
// the pitch.  Pages are added when something is drawn on them, so a page
// break at the end of a document adds no empty sheet.
//
// Images: a bitmap set with the every-page flag is drawn at the start of
// every page, one without it at the end of every page (JPEG and PNG).
// One-document mode: documents started while one is open only start a new
// page; the job is submitted when the mode ends (the object is released).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/devices/pdf_doc.h"
#include "reports/devices/spooler.h"
#include "reports/printer_object.h"

namespace rpt {

class Win_StdPrn : public PrinterObject {
 public:
  struct Image {
    std::string file;
    int left, top, width, height;  // device pixels
    bool every_page;
  };

  explicit Win_StdPrn(std::string name);
  ~Win_StdPrn() override;

  // Document properties (paper code, orientation, quality in dpi); the
  // page is laid out again for them.
  void SetPaper(int windows_code) { set_document({windows_code, landscape_, ppi_}); }
  void SetLandscape(bool on) { set_document({paper_, on, ppi_}); }
  void SetQuality(int dpi) { set_document({paper_, landscape_, dpi}); }

  bool Create();
  std::string CharPrnWidth(int width) const;
  bool IsStd() const { return true; }
  bool StartDoc(std::string_view name = {});
  bool EndDoc();
  int ReCalcWidth() const { return char_w_; }
  bool SuperScript(bool on);
  bool SubScript(bool on);
  // The platform's font setting with the attribute handling around it:
  // face, character height in points, width in characters per inch.
  bool SetFont(const std::string& name, double size, double width_cpi);
  double DblWidth(bool on);
  int GetPrintHeight() const { return print_h_; }
  int GetPrintWidth() const { return print_w_; }
  double SetLeftMarginMM(double mm = -1) { return margin_mm(1, mm, true); }
  double SetRightMarginMM(double mm = -1) { return margin_mm(2, mm, true); }
  double SetTopMarginMM(double mm = -1) { return margin_mm(3, mm, true); }
  double SetBottomMarginMM(double mm = -1) { return margin_mm(4, mm, true); }
  // SetMarginMM: the current margin in millimetres (no or a negative
  // number), else the device position that many millimetres give.
  double SetMarginMM(int side, double mm = -1) { return margin_mm(side, mm, false); }
  void WSetPrc(int row, int col);
  void DrawImage(const std::string& file, int left, int top, int width, int height);
  void SetImage(const std::string& file, int col, int row, int width, int height, bool every_page);
  bool NewPage();
  bool TextOut(std::string_view text);
  void NewLine();

  // The printer-object interface of the router.
  Kind kind() const override { return Kind::kDeviceContext; }
  const std::string& name() const override { return name_; }
  int charset() const override { return charset_; }
  void set_charset(int cs) { charset_ = cs; }
  void text(std::string_view bytes) override { TextOut(bytes); }
  void new_line() override { NewLine(); }
  void new_page() override { NewPage(); }
  void set_pos(int row, int col) override { WSetPrc(row, col); }
  int row() const override;
  int col() const override;
  int last_row() const override;
  int last_col() const override;
  void start_doc(std::string_view name) override { StartDoc(name); }
  void end_doc() override { EndDoc(); }
  void set_one_document(bool on) override;
  void font_width(int cpi) override { SetFont(font_name_, font_size_, cpi); }
  void bold(bool on) override;
  void double_width(bool on) override { DblWidth(on); }
  void underline(bool on) override { underline_ = on; }
  void italic(bool on) override;
  void superscript(bool on) override { SuperScript(on); }
  void subscript(bool on) override { SubScript(on); }
  void quality(int /*dpi*/) override {}
  void draw_bitmap(const std::string& file, int col, int row, int w, int h) override;
  std::string width_text(int width) override { return CharPrnWidth(width); }
  // Device settings between the printer record and this printer.
  std::optional<Font> font() const override;
  void set_font(const Font& f) override;
  std::optional<Document> document() const override { return Document{paper_, landscape_, ppi_}; }
  void set_document(const Document& d) override;
  std::optional<Margins> margins_mm() const override;
  void set_margins_mm(const Margins& m) override;
  // The fixed-pitch faces fontconfig offers.
  std::vector<std::string> fonts(int charset, bool* ok) const override;
  std::optional<Geometry> geometry() const override;

  int char_width() const { return char_w_; }
  int line_height() const { return line_h_; }
  int resolution() const { return ppi_; }
  const std::string& pwg_media() const;

  // Device pixels of the printable area and the margins in force.
  int MinLeftMargin = 0, MaxRightMargin = 0, MinTopMargin = 0, MaxBottomMargin = 0;
  int LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
  std::vector<Image> aGraphBuff;
  bool lOneDocument = false;

 protected:
  bool StdPrn = true;
  bool fSuperScript = false, fSubScript = false;
  int ssCharWidth = 0;
  double ssCharSize = 0;
  bool fDblWidth = false;

 private:
  double margin_mm(int side, double mm, bool set);
  double current_mm(int side) const;
  void layout();
  double to_pt(double px) const { return px * 72.0 / ppi_; }
  HPDF_Page page();               // the page being drawn, added when needed
  void end_page();
  void draw_images(bool every_page);
  void put_image(const Image& i);
  void show(const std::string& text, HPDF_Font font);
  HPDF_Font text_font();
  bool submit();

  std::string name_;
  std::unique_ptr<Spooler> spooler_;
  std::unique_ptr<HpdfDoc> doc_;
  HPDF_Page page_ = nullptr;
  bool pages_ = false;            // a page was drawn in this document
  bool open_ = false, in_doc_ = false;
  std::string doc_name_;
  int paper_ = 9;
  bool landscape_ = false;
  int ppi_ = 600;
  int charset_ = 238;
  int page_w_ = 0, page_h_ = 0, print_w_ = 0, print_h_ = 0;
  std::string font_name_ = "Courier New";
  double font_size_ = 10, pitch_ = 10;
  double show_size_ = 10, show_pitch_ = 10;
  int char_w_ = 60, line_h_ = 83;
  bool bold_ = false, italic_ = false, underline_ = false;
  int x_ = 0, y_ = 0, rise_ = 0;
};

}  // namespace rpt
