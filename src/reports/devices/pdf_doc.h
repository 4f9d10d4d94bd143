// The project's one PDF engine (libharu), as the page devices use it: the
// PDF writer (pdf_driver.h) and the page printer (page_printer.h).
//
// HpdfDoc owns a libharu document with every stream compressed.  libharu
// reports errors through a handler: the first error code is kept until
// take_error() answers it, and the document is put back in a usable state
// so the run goes on.  TrueType files are loaded (embedded) once per
// document; images (JPEG, PNG) once per file.
//
// Fonts: font_file() finds the TrueType file for a font name: a name
// ending ".ttf" is that file (a program path); the PDF base-font names and
// the Windows names of the same faces stand for the metric-compatible
// Liberation fonts ("Courier", "Courier New", "Courier New CE" and their
// Bold/Oblique/Italic forms: Liberation Mono; Helvetica/Arial: Liberation
// Sans; Times: Liberation Serif); any other name is asked of fontconfig.
// box_font_file(): the box-drawing font "\QZ\BIN\DrawBox.ttf", else the one
// that comes with the program (tools/drawbox).
#pragma once

#include <hpdf.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rpt {

std::string font_file(std::string_view name, bool fixed_pitch = false);
std::string box_font_file();
// The families of the fixed-pitch TrueType faces installed, sorted; with
// a language (fontconfig's code, "pl") only the faces that cover it.
std::vector<std::string> fixed_pitch_families(std::string_view language = {});
// The language a printer character set writes ("pl" for the Central
// European sets and code page 852), "" for the sets of no one language.
std::string charset_language(int charset);

// CP852 text cut into runs of frame characters and runs of other text:
// a frame run in box-font letters (the 22 frame pieces A-V, other block
// characters "?"), any other run in Windows-1250 (a NUL as a blank).
struct TextRun {
  std::string text;
  bool frame;
};
std::vector<TextRun> frame_runs(std::string_view cp852);

class HpdfDoc {
 public:
  HpdfDoc();
  ~HpdfDoc();
  HpdfDoc(const HpdfDoc&) = delete;
  HpdfDoc& operator=(const HpdfDoc&) = delete;

  bool ok() const { return pdf_ != nullptr; }
  HPDF_Doc get() const { return pdf_; }
  // A TrueType file (host path) in `encoding`; nullptr when it cannot be
  // loaded.
  HPDF_Font ttf(const std::string& host_path, const char* encoding);
  // A base font of the PDF standard ("Symbol", "ZapfDingbats").
  HPDF_Font base_font(const std::string& name);
  // A JPEG or PNG file (host path, by its extension); nullptr otherwise.
  HPDF_Image image(const std::string& host_path);
  // The first libharu error since the last call (0: none).
  int take_error();
  // Writes the document; false with the reason when it cannot be written.
  bool save(const std::string& host_path, std::string* error);
  // The whole document as bytes; false when libharu cannot make it.
  bool bytes(std::string* out);

 private:
  static void on_error(HPDF_STATUS error, HPDF_STATUS detail, void* self);
  HPDF_Doc pdf_ = nullptr;
  int error_ = 0;
  std::map<std::string, std::string> ttf_names_;
  std::map<std::string, HPDF_Image> images_;
};

}  // namespace rpt
