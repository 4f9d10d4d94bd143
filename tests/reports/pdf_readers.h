// Outside readers of the PDF files the devices write: poppler-utils
// (pdfinfo, pdffonts, pdftotext, pdfimages) and qpdf (uncompressed content
// streams), run as programs.  Tests skip, saying so, where they are missing
// (Debian packages poppler-utils and qpdf, installed by scripts/setup).
#pragma once

#include <cstdio>
#include <string>

namespace rpt::testing {

// The standard output of a shell command ("" when it cannot run).
inline std::string run_output(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

inline constexpr char kNoReaders[] = "poppler-utils or qpdf missing: the PDF files are not read back";

inline bool have_pdf_readers() {
  for (const char* tool : {"pdfinfo", "pdffonts", "pdftotext", "pdfimages", "qpdf"})
    if (run_output(std::string("command -v ") + tool).empty()) return false;
  return true;
}

inline std::string pdfinfo(const std::string& f) { return run_output("pdfinfo '" + f + "' 2>&1"); }
inline std::string pdffonts(const std::string& f) { return run_output("pdffonts '" + f + "' 2>&1"); }
inline std::string pdftotext(const std::string& f) { return run_output("pdftotext -layout '" + f + "' - 2>&1"); }
inline std::string pdfimages(const std::string& f) { return run_output("pdfimages -list '" + f + "' 2>&1"); }
// Every content stream uncompressed (qpdf --qdf), as one text.
inline std::string pdf_content(const std::string& f) {
  return run_output("qpdf --qdf --object-streams=disable '" + f + "' - 2>&1");
}

// How many times `part` occurs in `text`.
inline int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// A 2x2 red PNG.
inline std::string small_png() {
  return std::string(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x02"
      "\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x44\x0c\x10\x0a"
      "\x00\x1f\xee\x03\xfd\x8b\x5f\x14\xd4\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
      73);
}

}  // namespace rpt::testing
