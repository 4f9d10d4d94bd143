/*
 * Finds TrueType files through fontconfig, lists installed fixed-pitch families and maps printer
 * character sets to fontconfig languages. Splits CP852 text into box-font and Windows-1250 runs,
 * and wraps a libharu document. HpdfDoc's error handler keeps only the first libharu error, and
 * each loader answers it with take_error on failure so the next call starts clean. Fonts and
 * images are cached per document by host path. A save first builds the whole PDF in memory, then
 * writes it in one step.
 */
#include "reports/devices/pdf_doc.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/files.h"
#include "platform/paths.h"
#include "reports/router.h"
#include "frame/cpxchange.h"
#include "frame/error_texts.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

#ifndef ZV_DRAWBOX_FONT
// With no build-time path, box_font_file can find only the program-path file.
#define ZV_DRAWBOX_FONT ""
#endif

namespace rpt {
namespace {

// Each char goes through uint8_t before tolower, since a negative char value is undefined for it.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(uint8_t(c)));
  return out;
}

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Case-insensitive and needs more than the extension, so "Mono.TTF" counts and a bare ".ttf" does
// not.
bool is_ttf(const std::string& path) {
  const std::string l = lower(path);
  return l.size() > 4 && l.compare(l.size() - 4, 4, ".ttf") == 0;
}

// The font configuration of this program, loaded once and freed at exit.
class FontConfig {
 public:
  // A null config makes get() null, and fontconfig_match then returns "".
  FontConfig() : config_(FcInitLoadConfigAndFonts()) {}
  ~FontConfig() {
    if (config_) FcConfigDestroy(config_);
  }
  FcConfig* get() const { return config_; }

 private:
  FcConfig* config_;
};

// Built on first use and destroyed at program exit; C++ makes the static's first construction
// thread-safe.
const FontConfig& font_config() {
  static const FontConfig config;
  return config;
}

// Asks for family, weight, slant, optional mono spacing and TrueType format. FcFontMatch returns
// the nearest face, which may belong to another family. The result is "" when nothing matches or
// the match is not a .ttf file.
std::string fontconfig_match(const std::string& family, bool bold, bool italic, bool mono) {
  const FontConfig& config = font_config();
  if (!config.get()) return {};
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (mono) FcPatternAddInteger(p, FC_SPACING, FC_MONO);
  FcPatternAddString(p, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
  // Config then default substitution must precede FcFontMatch so aliases and missing properties
  // are filled in.
  FcConfigSubstitute(config.get(), p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult r = FcResultNoMatch;
  FcPattern* m = FcFontMatch(config.get(), p, &r);
  std::string out;
  FcChar8* file = nullptr;
  // The file string belongs to m, so it is copied into out before m is destroyed.
  if (m && r == FcResultMatch && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch)
    out = reinterpret_cast<const char*>(file);
  if (m) FcPatternDestroy(m);
  FcPatternDestroy(p);
  // libharu reads TrueType outlines only.
  return is_ttf(out) ? out : std::string();
}

// The 22 frame characters in the order of their box-font letters A-V.
constexpr char kFrames[] = "│┤╣║╗╝┐└┴┬├─┼╚╔╩╦╠═╬┘┌";

// Box-font letter of each CP852 byte: 'A'..'V' for the frame pieces, '?'
// for the other block characters, 0 for text.
const std::array<char, 256>& box_letters() {
  // Built once; bytes not set stay 0 and count as text.
  static const std::array<char, 256> t = [] {
    std::array<char, 256> a{};
    // The loop gives the i-th converted byte letter 'A' + i, so the fourth frame piece gets 'D';
    // it relies on one byte per frame piece.
    const std::string frames = xb::pl(kFrames);
    for (size_t i = 0; i < frames.size(); ++i) a[uint8_t(frames[i])] = char('A' + i);
    // Assigned after the frame pieces, so any of these bytes also listed as a frame piece would
    // end as '?'.
    for (uint8_t b : {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF}) a[b] = '?';
    return a;
  }();
  return t;
}

}  // namespace

// Each run collects consecutive bytes of one kind. Plain text, two frame bytes, then text gives
// three runs; empty input gives none. The conversion table is looked up once.
std::vector<TextRun> frame_runs(std::string_view text) {
  const std::array<char, 256>& box = box_letters();
  static const ByteTable& to1250 = byte_table(frame::kCp852, frame::kCpWin1250);
  std::vector<TextRun> runs;
  size_t i = 0;
  while (i < text.size()) {
    // The run's kind comes from its first byte, so the inner loop takes at least that byte and the
    // outer loop always advances.
    TextRun run{{}, box[uint8_t(text[i])] != 0};
    for (; i < text.size() && (box[uint8_t(text[i])] != 0) == run.frame; ++i) {
      const char c = run.frame ? box[uint8_t(text[i])] : char(to1250[uint8_t(text[i])]);
      run.text += c == '\0' ? ' ' : c;  // a NUL would end the text for libharu
    }
    runs.push_back(std::move(run));
  }
  return runs;
}

// "DejaVu Sans Mono-Bold" becomes family "DejaVu Sans Mono" with bold set, since style words are
// looked for anywhere in the lowercased name. A .ttf name is used only if the file exists.
std::string font_file(std::string_view name, bool fixed_pitch) {
  const std::string trimmed(xb::alltrim(name));
  if (is_ttf(trimmed)) return plat::file_exists(trimmed) ? plat::resolve(trimmed) : std::string();
  const std::string l = lower(trimmed);
  const bool bold = contains(l, "bold");
  const bool italic = contains(l, "oblique") || contains(l, "italic");
  std::string family;
  // rfind at 0 is a prefix test, so "Courier New CE Bold" maps to Liberation Mono.
  if (l.rfind("courier", 0) == 0)
    family = "Liberation Mono";
  else if (l.rfind("helvetica", 0) == 0 || l.rfind("arial", 0) == 0)
    family = "Liberation Sans";
  else if (l.rfind("times", 0) == 0)
    family = "Liberation Serif";
  else
    family = trimmed.substr(0, trimmed.find_first_of("-,"));
  // Courier names always ask for fixed pitch. If a fixed-pitch family is missing, the retry asks
  // for Liberation Mono with the same style; a proportional request gets no retry and may return
  // "".
  const bool mono = fixed_pitch || family == "Liberation Mono";
  std::string file = fontconfig_match(family, bold, italic, mono);
  if (file.empty() && mono) file = fontconfig_match("Liberation Mono", bold, italic, true);
  return file;
}

std::vector<std::string> fixed_pitch_families(std::string_view language) {
  std::vector<std::string> out;
  // Read afresh: a face installed while the program runs is offered too.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return out;
  FcPattern* p = FcPatternCreate();
  FcPatternAddInteger(p, FC_SPACING, FC_MONO);
  FcPatternAddString(p, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
  if (!language.empty()) {
    const std::string lang(language);
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(lang.c_str()));
    // fontconfig copies the language set into the pattern, so the local one is freed at once.
    FcPatternAddLangSet(p, FC_LANG, langs);
    FcLangSetDestroy(langs);
  }
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(config, p, os);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
      out.emplace_back(reinterpret_cast<const char*>(family));
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcPatternDestroy(p);
  FcConfigDestroy(config);
  // A family appears once per style file, so sorting and removing neighbours leaves each family
  // once.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Codes 129 and 130 both give Korean. Any set not listed gives "", which fixed_pitch_families
// takes as no language filter.
std::string charset_language(int charset) {
  switch (charset) {
    case 238:  // EASTEUROPE
    case 255:  // code page 852
    case 256:  // Mazovia
    case 257:  // overstrike
      return "pl";
    case 161: return "el";
    case 162: return "tr";
    case 163: return "vi";
    case 177: return "he";
    case 178: return "ar";
    case 186: return "lt";
    case 204: return "ru";
    case 222: return "th";
    case 128: return "ja";
    case 129: return "ko";
    case 130: return "ko";
    case 134: return "zh-cn";
    case 136: return "zh-tw";
    default: return {};
  }
}

// The program-path file wins over the shipped one; "" when neither exists.
std::string box_font_file() {
  if (plat::file_exists("\\QZ\\BIN\\DrawBox.ttf")) return plat::resolve("\\QZ\\BIN\\DrawBox.ttf");
  const std::string shipped = ZV_DRAWBOX_FONT;
  std::error_code ec;
  // The error_code overload makes an unreadable path count as missing instead of throwing.
  return !shipped.empty() && std::filesystem::exists(shipped, ec) ? shipped : std::string();
}

// The handler receives this pointer on every later libharu error, which is why copying is deleted.
HpdfDoc::HpdfDoc() {
  pdf_ = HPDF_New(&HpdfDoc::on_error, this);
  if (pdf_) HPDF_SetCompressionMode(pdf_, HPDF_COMP_ALL);
}

HpdfDoc::~HpdfDoc() {
  if (pdf_) HPDF_Free(pdf_);
}

// Later errors are dropped until take_error clears the first.
void HpdfDoc::on_error(HPDF_STATUS error, HPDF_STATUS /*detail*/, void* self) {
  auto* d = static_cast<HpdfDoc*>(self);
  if (!d->error_) d->error_ = int(error);
}

// Resetting libharu's own error state lets calls made after a failure succeed.
int HpdfDoc::take_error() {
  const int e = error_;
  error_ = 0;
  if (e && pdf_) HPDF_ResetError(pdf_);
  return e;
}

// Maps the host path to the font name libharu assigned, so a file is embedded once per document. A
// failed load is not cached and is retried on the next call. Each encoding yields its own font
// object over the same embedded file.
HPDF_Font HpdfDoc::ttf(const std::string& host_path, const char* encoding) {
  if (!pdf_ || host_path.empty()) return nullptr;
  auto it = ttf_names_.find(host_path);
  if (it == ttf_names_.end()) {
    const char* name = HPDF_LoadTTFontFromFile(pdf_, host_path.c_str(), HPDF_TRUE);
    if (!name) {
      take_error();
      return nullptr;
    }
    it = ttf_names_.emplace(host_path, name).first;
  }
  HPDF_Font f = HPDF_GetFont(pdf_, it->second.c_str(), encoding);
  if (!f) take_error();
  return f;
}

HPDF_Font HpdfDoc::base_font(const std::string& name) {
  if (!pdf_) return nullptr;
  HPDF_Font f = HPDF_GetFont(pdf_, name.c_str(), nullptr);
  if (!f) take_error();
  return f;
}

// The extension decides the loader, case-insensitively. Other extensions return null without
// recording an error, and a failed load is not cached.
HPDF_Image HpdfDoc::image(const std::string& host_path) {
  if (!pdf_) return nullptr;
  auto it = images_.find(host_path);
  if (it != images_.end()) return it->second;
  const std::string ext = lower(std::filesystem::path(host_path).extension().string());
  HPDF_Image img = nullptr;
  if (ext == ".png")
    img = HPDF_LoadPngImageFromFile(pdf_, host_path.c_str());
  else if (ext == ".jpg" || ext == ".jpeg")
    img = HPDF_LoadJpegImageFromFile(pdf_, host_path.c_str());
  if (img) images_.emplace(host_path, img);
  return img;
}

bool HpdfDoc::save(const std::string& host_path, std::string* error) {
  if (!pdf_) return false;
  // Written beside the target under a name of its own, flushed to disk and
  // renamed over it: a failed save leaves the former file as it was.
  std::string content;
  if (!bytes(&content)) {
    if (error) *error = xb::pl("Nie udało się złożyć dokumentu PDF.");
    return false;
  }
  const plat::Status s = plat::write_file_atomic(host_path, content);
  // EIO stands in when the failed Status carries no errno.
  if (!s && error) *error = frame::system_error_text(s.err() ? s.err() : EIO);
  return s.is_ok();
}

// SaveToStream renders the document into libharu's memory stream, and ResetStream rewinds it to
// the start. Each read appends len bytes, including the short final chunk that comes with a non-OK
// status.
bool HpdfDoc::bytes(std::string* out) {
  out->clear();
  if (!pdf_ || HPDF_SaveToStream(pdf_) != HPDF_OK) {
    take_error();
    return false;
  }
  HPDF_ResetStream(pdf_);
  char buf[65536];
  for (;;) {
    HPDF_UINT32 len = sizeof buf;
    const HPDF_STATUS st = HPDF_ReadFromStream(pdf_, reinterpret_cast<HPDF_BYTE*>(buf), &len);
    out->append(buf, len);
    if (st != HPDF_OK) break;
  }
  take_error();  // the end of the stream is reported as an error
  // An empty result counts as failure.
  return !out->empty();
}

}  // namespace rpt
