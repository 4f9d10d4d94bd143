// PrinterObject: what the output router writes to when a report goes to a
// printer: a device-context printer, a raw (spooler) printer or the PDF
// writer.  The device classes derive from it; the router drives it through
// text output and the markup-token actions below.
//
// Print position: row and column counted from 0; `last_row` is the last row
// of the page.  A raw printer understands only new line and new page (its
// driver's control codes reach it as text); the attribute calls do nothing
// unless a class overrides them.  The page's computed size for the font in
// force is last_row() + 1 lines and last_col() + 1 columns.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rpt {

class PrinterObject {
 public:
  enum class Kind { kDeviceContext = 0, kRaw = 1, kPdf = 2 };
  virtual ~PrinterObject() = default;

  virtual Kind kind() const = 0;
  // The printer's name (reuse in one-document mode needs the same name).
  virtual const std::string& name() const = 0;
  // Character set of the text it receives (item 14 of the printer record).
  virtual int charset() const = 0;

  virtual void text(std::string_view bytes) = 0;
  virtual void new_line() = 0;
  virtual void new_page() = 0;
  virtual void set_pos(int row, int col) = 0;
  virtual int row() const = 0;
  virtual int col() const = 0;
  virtual int last_row() const = 0;
  virtual int last_col() const { return 79; }
  virtual void eject() { new_page(); }

  virtual void start_doc(std::string_view /*name*/) {}
  virtual void end_doc() {}
  virtual void set_one_document(bool /*on*/) {}

  // Markup-token actions.
  virtual void font_width(int /*cpi*/) {}
  virtual void bold(bool /*on*/) {}
  virtual void double_width(bool /*on*/) {}
  virtual void underline(bool /*on*/) {}
  virtual void italic(bool /*on*/) {}
  virtual void superscript(bool /*on*/) {}
  virtual void subscript(bool /*on*/) {}
  virtual void quality(int /*dpi*/) {}
  // PDF writer only.
  virtual void font_size(int /*size*/, int /*width*/) {}
  virtual void fill_colour(double /*r*/, double /*g*/, double /*b*/) {}
  virtual void draw_bitmap(const std::string& /*file*/, int /*col*/, int /*row*/, int /*w*/, int /*h*/) {}

  // Device settings of a device-context printer.  The getters answer
  // nothing where the object has no such setting (a raw printer, a test
  // object), so callers keep the record's own values.
  struct Font {
    std::string name;
    int charset = 238;
    int size = 14;   // points
    int width = 10;  // characters per inch
    bool operator==(const Font&) const = default;
  };
  struct Document {
    int paper = 9;  // paper code (9 A4)
    bool landscape = false;
    int quality = 300;  // dots per inch
    bool operator==(const Document&) const = default;
  };
  using Margins = std::array<double, 4>;  // left, right, top, bottom in millimetres
  virtual std::optional<Font> font() const { return std::nullopt; }
  virtual void set_font(const Font& /*f*/) {}
  virtual std::optional<Document> document() const { return std::nullopt; }
  virtual void set_document(const Document& /*d*/) {}
  virtual std::optional<Margins> margins_mm() const { return std::nullopt; }
  virtual void set_margins_mm(const Margins& /*m*/) {}
  // The fixed-pitch fonts the printer offers for a character set; `ok`
  // false when the list cannot be read.
  virtual std::vector<std::string> fonts(int /*charset*/, bool* ok) const {
    if (ok) *ok = false;
    return {};
  }
  // The page of a device-context printer in device pixels: the character
  // cell of the font in force, the resolution, the printable area and the
  // least margin the device allows on each side (millimetres from the
  // sheet's edge: left, right, top, bottom).
  struct Geometry {
    int char_width = 0, line_height = 0;
    int ppi_x = 0, ppi_y = 0;
    int print_width = 0, print_height = 0;
    Margins least_mm{};
  };
  virtual std::optional<Geometry> geometry() const { return std::nullopt; }

  // The width control text that makes `width` characters fit.
  virtual std::string width_text(int /*width*/) { return {}; }
  // The control-code table this printer puts in force while it prints:
  // empty means the token table (a raw printer gives its driver row).
  virtual std::vector<std::string> code_table() const { return {}; }
};

using PrinterObjectPtr = std::shared_ptr<PrinterObject>;

}  // namespace rpt
