/*
 * Renders text and images into a PDF in pixel units at ppi_, then prints the whole file as one
 * spooler job in submit. layout derives the page size and printable area from the paper and the
 * spooler's media margins, and resets the margins to it. Pages are created lazily by page(), which
 * also draws the images marked for every page. The other buffered images are drawn when a page is
 * left. The font name, size and pitch give char_w_ and line_h_, which every row and column
 * calculation uses. Superscript, subscript and double width change these temporarily. With
 * lOneDocument set, later StartDoc and EndDoc calls only break pages inside one open document.
 */
#include "reports/devices/page_printer.h"

#include <algorithm>
#include <cmath>

#include "platform/files.h"
#include "platform/paths.h"
#include "reports/devices/dot_printer.h"
#include "reports/devices/paper_sizes.h"
#include "reports/printer.h"
#include "reports/printer_records.h"
#include "ui/alert.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace rpt {

Win_StdPrn::Win_StdPrn(std::string name) : name_(std::move(name)) {
  if (name_.empty()) name_ = printer_system().default_name();
}

Win_StdPrn::~Win_StdPrn() {
  // lOneDocument is cleared so EndDoc really submits the document instead of keeping it open.
  if (in_doc_) {
    lOneDocument = false;
    EndDoc();
  }
  if (spooler_) spooler_->close();
}

const std::string& Win_StdPrn::pwg_media() const {
  // A static, rewritten on each call, keeps the returned reference valid after the call.
  static thread_local std::string name;
  name = paper_size(paper_).pwg;
  return name;
}

bool Win_StdPrn::Create() {
  spooler_ = make_spooler();
  open_ = spooler_ && spooler_->open(name_);
  if (!open_) {
    spooler_.reset();
    return false;
  }
  // The layout comes after open so the spooler can report the media margins.
  layout();
  return true;
}

void Win_StdPrn::layout() {
  const PaperSize& paper = paper_size(paper_);
  double w = paper.width_mm, h = paper.height_mm;
  if (landscape_) std::swap(w, h);
  // Pixels are millimetres / 25.4 * ppi: A4's 210 mm at 300 ppi gives 2480.
  page_w_ = int(w / 25.4 * ppi_);
  page_h_ = int(h / 25.4 * ppi_);
  // The printable area the printer reports for the paper (portrait: left,
  // right, top, bottom; turned with the sheet).
  double mm[4] = {0, 0, 0, 0};
  if (spooler_) spooler_->media_margins(paper.pwg, mm);
  if (landscape_) {
    const double l = mm[0], r = mm[1], t = mm[2], b = mm[3];
    // Turning the sheet: the new left is the old top, right the old bottom, top the old right and
    // bottom the old left.
    mm[0] = t, mm[1] = b, mm[2] = r, mm[3] = l;
  }
  auto px = [&](double v) { return int(v * ppi_ / 25.4); };
  MinLeftMargin = px(mm[0]);
  MinTopMargin = px(mm[2]);
  print_w_ = page_w_ - MinLeftMargin - px(mm[1]);
  print_h_ = page_h_ - MinTopMargin - px(mm[3]);
  MaxRightMargin = MinLeftMargin + print_w_;
  MaxBottomMargin = MinTopMargin + print_h_;
  // Margins are pixel positions from the page's top-left corner and start at the full printable
  // area.
  LeftMargin = MinLeftMargin;
  TopMargin = MinTopMargin;
  RightMargin = MaxRightMargin;
  BottomMargin = MaxBottomMargin;
  // Character width and line height are recomputed for the new ppi and paper.
  SetFont(font_name_, font_size_, pitch_);
  x_ = LeftMargin;
  y_ = TopMargin;
}

void Win_StdPrn::set_document(const Document& d) {
  paper_ = d.paper;
  landscape_ = d.landscape;
  // Qualities below 72, such as 0 for unknown, keep the current ppi.
  if (d.quality >= 72) ppi_ = d.quality;
  // A page already drawn keeps its size; the next one takes the new one.
  const double margins[4] = {current_mm(1), current_mm(2), current_mm(3), current_mm(4)};
  const bool had_layout = page_w_ > 0;
  layout();
  // The millimetre margins are taken before layout resets them and put back only when a layout
  // existed already.
  if (had_layout) set_margins_mm({margins[0], margins[1], margins[2], margins[3]});
}

std::optional<PrinterObject::Font> Win_StdPrn::font() const {
  return Font{font_name_, charset_, int(std::lround(font_size_)), int(std::lround(pitch_))};
}

void Win_StdPrn::set_font(const Font& f) {
  charset_ = f.charset;
  SetFont(f.name, f.size, f.width);
}

std::optional<PrinterObject::Margins> Win_StdPrn::margins_mm() const {
  return Margins{current_mm(1), current_mm(2), current_mm(3), current_mm(4)};
}

void Win_StdPrn::set_margins_mm(const Margins& m) {
  // Negative values are clamped to 0, because margin_mm reads a negative value as a query.
  SetLeftMarginMM(std::max(0.0, m[0]));
  SetRightMarginMM(std::max(0.0, m[1]));
  SetTopMarginMM(std::max(0.0, m[2]));
  SetBottomMarginMM(std::max(0.0, m[3]));
}

std::vector<std::string> Win_StdPrn::fonts(int charset, bool* ok) const {
  std::vector<std::string> out = fixed_pitch_families(charset_language(charset));
  // ok is false when no fixed-pitch family exists for the language of the character set.
  if (ok) *ok = !out.empty();
  return out;
}

std::string Win_StdPrn::CharPrnWidth(int width) const {
  const double w = PRNCONFGET(4).num_or(80);
  // A width within the record's column count needs no code. Otherwise the width, capped at three
  // times the columns, is divided by the page inches (8 when unknown): 160 columns give ceil(160 /
  // 8) = 20, so "~~W20" padded to 8 characters.
  if (width <= int(w)) return {};
  const double inch = GETLENPAGEINCH() > 0 ? GETLENPAGEINCH() : 8.0;
  return xb::padr("~~W" + std::to_string(long(std::ceil(std::min<double>(width, 3 * w) / inch))), 8);
}

bool Win_StdPrn::StartDoc(std::string_view name) {
  if (!open_) return false;
  // In one-document mode a further StartDoc only starts a new page of the open document.
  if (lOneDocument && in_doc_) return NewPage();
  if (in_doc_) EndDoc();
  doc_name_ = name.empty() ? default_document_name() : std::string(name);
  doc_ = std::make_unique<HpdfDoc>();
  page_ = nullptr;
  pages_ = false;
  // The document counts as open only when the PDF document was created.
  in_doc_ = doc_->ok();
  x_ = LeftMargin;
  y_ = TopMargin;
  return in_doc_;
}

bool Win_StdPrn::EndDoc() {
  if (!in_doc_) return false;
  // The one-off images of the current page are drawn before it is left.
  if (page_) draw_images(false);
  if (PRNCONFGET(6).bool_or(true)) NewPage();
  // In one-document mode the document stays open for the next report.
  if (lOneDocument) return true;
  in_doc_ = false;
  return submit();
}

bool Win_StdPrn::submit() {
  end_page();
  std::unique_ptr<HpdfDoc> doc = std::move(doc_);
  // A document that never created a page sends no job and counts as success.
  if (!pages_) return true;  // nothing was printed: no job
  std::string pdf;
  bool ok = doc->bytes(&pdf) &&
            spooler_->start_job(xb::cp852_to_utf8(doc_name_), kPdfFormat, {{"media", pwg_media()}});
  if (ok) {
    ok = spooler_->write(pdf);
    if (ok)
      ok = spooler_->end_job();
    else
      spooler_->cancel_job();
  }
  if (!ok) ui::alert(xb::pl("Błąd zapisu do: ") + name_);
  return ok;
}

void Win_StdPrn::set_one_document(bool on) { lOneDocument = on; }

HPDF_Page Win_StdPrn::page() {
  // A page exists only once something is drawn, so NewPage alone never leaves a blank sheet.
  if (page_ || !doc_) return page_;
  page_ = HPDF_AddPage(doc_->get());
  if (!page_) return nullptr;
  HPDF_Page_SetWidth(page_, HPDF_REAL(to_pt(page_w_)));
  HPDF_Page_SetHeight(page_, HPDF_REAL(to_pt(page_h_)));
  pages_ = true;
  // Images marked for every page are drawn first, under the text.
  draw_images(true);
  return page_;
}

void Win_StdPrn::end_page() {
  page_ = nullptr;
  if (doc_) doc_->take_error();
}

bool Win_StdPrn::NewPage() {
  // NewPage only finishes the current page; the next one is created by the next drawing.
  if (page_) draw_images(false);
  end_page();
  x_ = LeftMargin;
  y_ = TopMargin;
  return true;
}

void Win_StdPrn::NewLine() {
  x_ = LeftMargin;
  y_ += line_h_;
}

void Win_StdPrn::WSetPrc(int row, int col) {
  x_ = LeftMargin + std::max(col, 0) * char_w_;
  y_ = TopMargin + std::max(row, 0) * line_h_;
}

// The row rounds to the nearest line: with 50-pixel lines, 74 pixels below the top margin is (74 +
// 25) / 50 = row 1.
int Win_StdPrn::row() const { return line_h_ > 0 ? (y_ - TopMargin + line_h_ / 2) / line_h_ : 0; }
// The column rounds up, so any part of a started cell counts as a whole column.
int Win_StdPrn::col() const { return char_w_ > 0 ? (x_ - LeftMargin + char_w_ - 1) / char_w_ : 0; }
// The last full line or character that fits between the margins, as a 0-based index.
int Win_StdPrn::last_row() const { return line_h_ > 0 ? (BottomMargin - TopMargin) / line_h_ - 1 : 0; }
int Win_StdPrn::last_col() const { return char_w_ > 0 ? (RightMargin - LeftMargin) / char_w_ - 1 : 0; }

std::optional<PrinterObject::Geometry> Win_StdPrn::geometry() const {
  Geometry g;
  g.char_width = char_w_;
  g.line_height = line_h_;
  g.ppi_x = g.ppi_y = ppi_;
  g.print_width = print_w_;
  g.print_height = print_h_;
  auto mm = [this](int px) { return ppi_ > 0 ? px * 25.4 / ppi_ : 0.0; };
  // The least margins are the device's unprintable edges, in millimetres.
  g.least_mm = {mm(MinLeftMargin), mm(page_w_ - MaxRightMargin), mm(MinTopMargin), mm(page_h_ - MaxBottomMargin)};
  return g;
}

double Win_StdPrn::current_mm(int side) const {
  double px = 0;
  switch (side) {
    case 1: px = LeftMargin; break;
    case 2: px = page_w_ - RightMargin; break;
    case 3: px = TopMargin; break;
    default: px = page_h_ - BottomMargin; break;
  }
  // Pixels become millimetres rounded up; the small epsilon keeps a value already whole from going
  // up a millimetre.
  return ppi_ > 0 ? std::ceil(px / ppi_ * 25.4 - 1e-9) : 0;
}

double Win_StdPrn::margin_mm(int side, double mm, bool set) {
  // A negative millimetre value is a query and returns the current margin.
  if (mm < 0) return current_mm(side);
  // Right and bottom margins are given as distances from the far edge and become positions from
  // the near one.
  const int d = int(mm * ppi_ / 25.4);
  int pos = 0;
  switch (side) {
    case 1: pos = d; break;
    case 2: pos = page_w_ - d; break;
    case 3: pos = d; break;
    default: pos = page_h_ - d; break;
  }
  // With set false the position is only computed, never applied.
  if (!set) return pos;
  // Within the printable area of the device.
  switch (side) {
    // The left margin stays between the device's least margin and one pixel before the right
    // margin.
    case 1: LeftMargin = std::clamp(pos, MinLeftMargin, std::max(MinLeftMargin, RightMargin - 1)); return LeftMargin;
    case 2:
      pos = std::min(pos, MaxRightMargin);
      // A right margin at or left of the left margin is ignored and the old one returned.
      if (pos > LeftMargin && pos != RightMargin) RightMargin = pos;
      return RightMargin;
    case 3: TopMargin = std::clamp(pos, MinTopMargin, std::max(MinTopMargin, BottomMargin - 1)); return TopMargin;
    default:
      // The bottom margin works as the right one: capped at the printable area and ignored unless
      // below the top margin.
      pos = std::min(pos, MaxBottomMargin);
      if (pos > TopMargin && pos != BottomMargin) BottomMargin = pos;
      return BottomMargin;
  }
}

bool Win_StdPrn::SetFont(const std::string& name, double size, double width_cpi) {
  const bool sup = fSuperScript, sub = fSubScript, dbl = fDblWidth;
  // Scripts and double width are switched off before the new sizes are computed and back on after,
  // so their saved sizes match the new font.
  if (sub) SubScript(false);
  if (sup) SuperScript(false);
  if (dbl) DblWidth(false);
  if (!name.empty()) font_name_ = std::string(xb::alltrim(name));
  if (size > 0) font_size_ = size;
  if (width_cpi > 0) pitch_ = width_cpi;
  // A character cell is ppi / pitch and a line is size * ppi / 72: 10 cpi and 12 points at 300 ppi
  // give 30 and 50 pixels.
  char_w_ = std::max(1, int(ppi_ / pitch_));
  line_h_ = std::max(1, int(font_size_ * ppi_ / 72));
  show_size_ = font_size_;
  if (dbl) DblWidth(true);
  if (sup) SuperScript(true);
  if (sub) SubScript(true);
  return true;
}

bool Win_StdPrn::SuperScript(bool on) {
  const bool former = fSuperScript;
  if (on && !fSuperScript) {
    if (fSubScript) SubScript(false);
    fSuperScript = true;
    ssCharSize = show_size_;
    ssCharWidth = char_w_;
    // Superscript raises the text by half a line and halves the size, rounded down: 12 points
    // become 6.
    rise_ = line_h_ / 2;
    show_size_ = std::floor(ssCharSize / 2);
  } else if (fSuperScript) {
    fSuperScript = false;
    rise_ = 0;
    show_size_ = ssCharSize;
  }
  return former;
}

bool Win_StdPrn::SubScript(bool on) {
  const bool former = fSubScript;
  // Subscript always ends superscript first, so at most one of them is on.
  if (fSuperScript) SuperScript(false);
  if (on && !fSubScript) {
    fSubScript = true;
    ssCharSize = show_size_;
    ssCharWidth = char_w_;
    show_size_ = std::floor(ssCharSize / 2);
  } else if (!on && fSubScript) {
    fSubScript = false;
    show_size_ = ssCharSize;
  }
  return former;
}

double Win_StdPrn::DblWidth(bool on) {
  // The returned pitch is the one before the change: from 30-pixel cells at 300 ppi, on gives 5
  // cpi and 60-pixel cells.
  const double pitch = double(ppi_) / char_w_;
  if (on && !fDblWidth) {
    fDblWidth = true;
    char_w_ = std::max(1, int(ppi_ / (pitch / 2)));
  } else if (fDblWidth) {
    fDblWidth = false;
    char_w_ = std::max(1, int(ppi_ / (pitch * 2)));
  }
  return pitch;
}

void Win_StdPrn::bold(bool on) { bold_ = on; }
void Win_StdPrn::italic(bool on) { italic_ = on; }

HPDF_Font Win_StdPrn::text_font() {
  std::string name = font_name_;
  if (bold_) name += " Bold";
  if (italic_) name += " Italic";
  // Bold and italic are tried as "Bold" and "Italic" suffixes of the family name, then the plain
  // family; the text is CP1250.
  HPDF_Font f = doc_->ttf(font_file(name, true), "CP1250");
  if (!f && (bold_ || italic_)) f = doc_->ttf(font_file(font_name_, true), "CP1250");
  return f;
}

void Win_StdPrn::show(const std::string& text, HPDF_Font font) {
  HPDF_Page p = page();
  if (!p || !font || text.empty()) return;
  const double cell = to_pt(char_w_);
  // The font is stretched so the width of "A" fills one cell: a 7.2-point cell and a 6-point glyph
  // give a scale of 1.2.
  const double advance = HPDF_Font_GetUnicodeWidth(font, 'A') * show_size_ / 1000.0;
  const double scale = advance > 0 ? cell / advance : 1.0;
  // The baseline sits at 80% of the line below its top, raised for superscript. PDF measures from
  // the bottom, so the y value is flipped.
  const double baseline = y_ + line_h_ * 0.8 - rise_;
  const double page_h = to_pt(page_h_);
  HPDF_Page_BeginText(p);
  HPDF_Page_SetFontAndSize(p, font, HPDF_REAL(show_size_));
  HPDF_Page_SetTextMatrix(p, HPDF_REAL(scale), 0, 0, 1, HPDF_REAL(to_pt(x_)), HPDF_REAL(page_h - to_pt(baseline)));
  HPDF_Page_ShowText(p, text.c_str());
  HPDF_Page_EndText(p);
  // Each byte takes one cell, so the text advances by its length in cells.
  const int width = int(text.size()) * char_w_;
  if (underline_) {
    const double thick = std::max(0.5, show_size_ / 20);
    // The underline is a filled strip two thicknesses below the baseline, at least half a point
    // thick.
    HPDF_Page_Rectangle(p, HPDF_REAL(to_pt(x_)), HPDF_REAL(page_h - to_pt(baseline) - 2 * thick), HPDF_REAL(to_pt(width)),
                        HPDF_REAL(thick));
    HPDF_Page_Fill(p);
  }
  x_ += width;
  doc_->take_error();
}

bool Win_StdPrn::TextOut(std::string_view text) {
  if (!in_doc_ && !StartDoc()) return false;
  HPDF_Font font = text_font();
  // With character sets 255 and 2 the frame characters are drawn in the box font, the rest in the
  // text font; without a box font everything uses the text font.
  if (charset_ == 255 || charset_ == 2) {
    HPDF_Font box = doc_->ttf(box_font_file(), "StandardEncoding");
    for (const TextRun& run : frame_runs(text)) show(run.text, run.frame && box ? box : font);
  } else {
    std::string t(text);
    // NUL bytes would end the C string, so they print as blanks.
    std::replace(t.begin(), t.end(), '\0', ' ');
    show(t, font);
  }
  return true;
}

void Win_StdPrn::put_image(const Image& i) {
  const std::string ext = xb::pl_upper(xb::alltrim(std::string(plat::ext_part(i.file))));
  // Only existing JPG, JPEG or PNG files are drawn; anything else is skipped silently.
  if ((ext != "JPG" && ext != "JPEG" && ext != "PNG") || !plat::file_exists(i.file)) return;
  HPDF_Page p = page();
  HPDF_Image img = p ? doc_->image(plat::resolve(i.file)) : nullptr;
  if (!img) return;
  // The image's top-left pixel corner becomes PDF's bottom-left one.
  HPDF_Page_DrawImage(p, img, HPDF_REAL(to_pt(i.left)), HPDF_REAL(to_pt(page_h_ - i.top - i.height)),
                      HPDF_REAL(to_pt(i.width)), HPDF_REAL(to_pt(i.height)));
  doc_->take_error();
}

void Win_StdPrn::draw_images(bool every_page) {
  for (const Image& i : aGraphBuff)
    if (i.every_page == every_page) put_image(i);
}

void Win_StdPrn::DrawImage(const std::string& file, int left, int top, int width, int height) {
  if (!in_doc_ && !StartDoc()) return;
  put_image({file, left, top, width, height, false});
}

void Win_StdPrn::SetImage(const std::string& file, int col, int row, int width, int height, bool every_page) {
  // Column and row count from 1 and become pixels, and the size is in cells. Images for every page
  // are drawn at once on an open page; the others wait until the page is left.
  Image i{file, (col - 1) * char_w_, (row - 1) * line_h_, width * char_w_, height * line_h_, every_page};
  aGraphBuff.push_back(i);
  if (every_page && page_) put_image(i);
}

void Win_StdPrn::draw_bitmap(const std::string& file, int col, int row, int w, int h) {
  // Unlike DrawImage, which takes pixels, the position and size here are in 1-based character
  // cells.
  DrawImage(file, (col - 1) * char_w_, (row - 1) * line_h_, w * char_w_, h * line_h_);
}

}  // namespace rpt
