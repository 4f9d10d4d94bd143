/*
 * Implements the runtime's text functions on byte strings, with 1-based positions. Out-of-range
 * starts, widths and counts are clamped or give empty text instead of failing. Functions that can
 * make a text longer than their inputs first compute the result length as a double and pass it to
 * text_fits; if it is too long, they answer text_overflow's substitute instead of building the
 * text. The trimming functions answer views into their argument, so the caller's text must outlive
 * the result.
 */
#include "xbase/strfun.h"

#include <algorithm>

#include "xbase/text_limit.h"

namespace xb {

std::string substr(std::string_view s, long start) {
  return substr(s, start, long(s.size()));
}

std::string substr(std::string_view s, long start, long count) {
  long len = long(s.size());
  // Converts to a 0-based start. With a length of 5, start -2 becomes 3 (the last two bytes), -9
  // becomes 0, 0 stays 0 and 2 becomes 1.
  if (start < 0) start = std::max(0L, len + start);   // -1 is the last byte
  else if (start > 0) start -= 1;
  if (start >= len || count <= 0) return {};
  // The count is cut to the bytes left after start.
  return std::string(s.substr(size_t(start), size_t(std::min(count, len - start))));
}

std::string left(std::string_view s, long n) {
  if (n <= 0) return {};
  return std::string(s.substr(0, size_t(n)));
}

std::string right(std::string_view s, long n) {
  if (n <= 0) return {};
  size_t k = std::min(size_t(n), s.size());
  return std::string(s.substr(s.size() - k));
}

std::string padl(std::string_view s, long width, char fill) {
  if (width <= 0) return {};
  // The input's own length is passed as longest_input, so a width no longer than s passes even
  // above kMaxText, because that only cuts.
  if (!text_fits(double(width), s.size())) return text_overflow("PADL", double(width));
  size_t w = size_t(width);
  if (s.size() >= w) return std::string(s.substr(0, w));
  return std::string(w - s.size(), fill) + std::string(s);
}

std::string padr(std::string_view s, long width, char fill) {
  if (width <= 0) return {};
  if (!text_fits(double(width), s.size())) return text_overflow("PADR", double(width));
  size_t w = size_t(width);
  if (s.size() >= w) return std::string(s.substr(0, w));
  return std::string(s) + std::string(w - s.size(), fill);
}

std::string padc(std::string_view s, long width, char fill) {
  if (width <= 0) return {};
  if (!text_fits(double(width), s.size())) return text_overflow("PADC", double(width));
  size_t w = size_t(width);
  if (s.size() >= w) return std::string(s.substr(0, w));
  // Example: "ab" at width 5 gets 1 fill byte on the left and 2 on the right.
  size_t lead = (w - s.size()) / 2;
  return std::string(lead, fill) + std::string(s) + std::string(w - s.size() - lead, fill);
}

std::string_view rtrim(std::string_view s) {
  size_t e = s.find_last_not_of(' ');
  // A text of only blanks (or empty) answers an empty view.
  return e == std::string_view::npos ? std::string_view{} : s.substr(0, e + 1);
}

std::string_view ltrim(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string_view{} : s.substr(b);
}

std::string_view alltrim(std::string_view s) { return ltrim(rtrim(s)); }

long at(std::string_view needle, std::string_view hay) {
  if (needle.empty()) return 0;
  size_t p = hay.find(needle);
  return p == std::string_view::npos ? 0 : long(p) + 1;
}

long rat(std::string_view needle, std::string_view hay) {
  if (needle.empty()) return 0;
  size_t p = hay.rfind(needle);
  return p == std::string_view::npos ? 0 : long(p) + 1;
}

std::string strtran(std::string_view s, std::string_view from, std::string_view to, long start,
                    long count) {
  // Occurrences are counted left to right without overlap. Example: "aXbXcX", from "X", start 2,
  // count 1 keeps the first X, replaces the second and keeps the third.
  if (from.empty() || count == 0) return std::string(s);
  if (start < 1) start = 1;
  std::string out;
  out.reserve(s.size());
  long seen = 0, done = 0;
  size_t pos = 0;
  while (true) {
    size_t hit = s.find(from, pos);
    if (hit == std::string_view::npos) break;
    ++seen;
    out.append(s.substr(pos, hit - pos));
    if (seen >= start && (count < 0 || done < count)) {
      out.append(to);
      ++done;
    } else {
      out.append(from);
    }
    pos = hit + from.size();
    // What is left of `s` still comes, so the check may stop early.
    if (!text_fits(double(out.size() + (s.size() - pos)), s.size()))
      return text_overflow("STRTRAN", double(out.size() + (s.size() - pos)));
  }
  out.append(s.substr(pos));
  return out;
}

std::string replicate(std::string_view s, long n) {
  std::string out;
  if (n <= 0 || s.empty()) return out;
  // Computed in double so that s.size() times n cannot wrap before the check.
  const double length = double(s.size()) * double(n);
  if (!text_fits(length, s.size())) return text_overflow("REPLICATE", length);
  out.reserve(s.size() * size_t(n));
  for (long i = 0; i < n; ++i) out.append(s);
  return out;
}

std::string space(long n) {
  if (n <= 0) return {};
  if (!text_fits(double(n))) return text_overflow("SPACE", double(n));
  return std::string(size_t(n), ' ');
}

std::string stuff(std::string_view s, long start, long del, std::string_view ins) {
  long len = long(s.size());
  // The start is clamped to 1..len+1, then made 0-based, and del is cut to the bytes after it.
  // Example: "abcde", start 2, del 2, ins "XY" gives "aXYde".
  start = std::clamp(start < 1 ? 1L : start, 1L, len + 1) - 1;
  del = std::clamp(del, 0L, len - start);
  const double length = double(len - del) + double(ins.size());
  // The longer of s and ins is the longest input, so a result no longer than either of them always
  // passes.
  if (!text_fits(length, std::max(s.size(), ins.size()))) return text_overflow("STUFF", length);
  std::string out(s.substr(0, size_t(start)));
  out.append(ins);
  out.append(s.substr(size_t(start + del)));
  return out;
}

bool blank_text(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace xb
