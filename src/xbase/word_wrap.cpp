/*
 * Implements the wrap rules declared in the header. wrap_lines drops soft breaks, splits the text
 * at each LF (dropping a CR before it) and passes each line to wrap_one, which appends its pieces
 * to one shared vector. mlcount and memoline both rewrap the whole text on every call and pick
 * from that vector. define_word_wrap exposes them as runtime routines, with widths clamped by
 * width_arg.
 */
#include "xbase/word_wrap.h"

#include <algorithm>

#include "xbase/args.h"
#include "xbase/routines.h"

namespace xb {

namespace {

constexpr char kSoftCr = '\x8d';

// Cuts one line without CR LF into `out`.
void wrap_one(std::string_view line, size_t width, std::vector<std::string>* out) {
  // Trailing blanks go first, so a line of blanks only falls to the empty case below and still
  // yields one empty line.
  const size_t end = line.find_last_not_of(' ');
  line = end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
  if (line.empty()) {
    out->emplace_back();
    return;
  }
  while (!line.empty()) {
    if (line.size() <= width) {
      out->emplace_back(line);
      return;
    }
    // The last blank at or before the width: the line ends before it.
    size_t cut = line.substr(0, width + 1).find_last_of(' ');
    size_t next = 0;
    // If there is no blank in reach, or only leading blanks before it, the line is cut hard at the
    // width and resumes there. Example, width 5, "ab cd ef": the first 6 characters "ab cd " hold
    // a blank at 5, so "ab cd" is taken and "ef" remains.
    if (cut == std::string_view::npos || line.substr(0, cut).find_first_not_of(' ') == std::string_view::npos) {
      cut = next = width;  // one word longer than the line (or blanks before it only)
    } else {
      next = cut;
    }
    std::string_view head = line.substr(0, cut);
    head = head.substr(0, head.find_last_not_of(' ') + 1);
    out->emplace_back(head);
    line = line.substr(next);
    const size_t start = line.find_first_not_of(' ');
    line = start == std::string_view::npos ? std::string_view() : line.substr(start);
  }
}

// The width argument (79 when left out), held to 1-254, the longest line the
// runtime's memo functions wrap.
size_t width_arg(Args a, size_t i) { return size_t(std::clamp(long_arg(a, i, 79), 1L, 254L)); }

}  // namespace

std::vector<std::string> wrap_lines(std::string_view text, size_t width) {
  if (width < 1) width = 1;
  std::string plain;
  plain.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both bytes of a soft break are skipped; a byte 141 that is not followed by LF stays as text.
    if (text[i] == kSoftCr && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    plain += text[i];
  }
  std::vector<std::string> out;
  std::string_view rest = plain;
  while (!rest.empty()) {
    const size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    wrap_one(line, width, &out);
    // After a final LF the rest is empty and the loop stops, so no empty line is added; empty text
    // gives no lines at all.
    if (lf == std::string_view::npos) break;
    rest = rest.substr(lf + 1);
  }
  return out;
}

size_t mlcount(std::string_view text, size_t width) { return wrap_lines(text, width).size(); }

std::string memoline(std::string_view text, size_t width, long n) {
  if (width < 1) width = 1;
  const std::vector<std::string> lines = wrap_lines(text, width);
  // An n outside 1 to the line count gives an empty string, which the resize turns into width
  // blanks.
  std::string line = n >= 1 && size_t(n) <= lines.size() ? lines[size_t(n) - 1] : std::string();
  line.resize(width, ' ');
  return line;
}

void define_word_wrap() {
  routines::define("MEMOLINE", [](Args a) {
    return Value(memoline(str_arg(a, 0), width_arg(a, 1), long_arg(a, 2, 1)));
  });
  routines::define("MLCOUNT", [](Args a) { return Value(long(mlcount(str_arg(a, 0), width_arg(a, 1)))); });
}

}  // namespace xb
