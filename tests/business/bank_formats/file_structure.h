// What the structure tests of the bank files read back: a file's lines, a
// line's values as a reader takes them, and the bytes that could end a
// line, a value or a field, or begin a tag, when a writer let them through.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace biz::bank::testing {

// The file's lines, each ended by CR LF; a CR or LF anywhere else fails.
inline std::vector<std::string> crlf_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(bytes.substr(at, end - at));
    EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos) << lines.back();
  }
  EXPECT_EQ(at, bytes.size());
  return lines;
}

// A line's values as a reader takes them: separated by `separator` (runs
// of blanks when it is a blank), a value in double quotes ending at a quote
// not doubled.  An unended quoted value gives one value more, so that a
// lone quote shows as a wrong count.
inline std::vector<std::string> line_values(const std::string& line, char separator) {
  std::vector<std::string> values;
  size_t i = 0;
  while (i <= line.size()) {
    if (separator == ' ') {
      while (i < line.size() && line[i] == ' ') ++i;
      if (i == line.size()) break;
    }
    std::string v;
    if (i < line.size() && line[i] == '"') {
      bool ended = false;
      for (++i; i < line.size(); ++i) {
        if (line[i] != '"') {
          v += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
          v += line[i++];
        } else {
          ended = true;
          ++i;
          break;
        }
      }
      if (!ended) values.emplace_back("<unended>");
    } else {
      while (i < line.size() && line[i] != separator) v += line[i++];
    }
    values.push_back(v);
    if (i < line.size() && line[i] != separator) values.emplace_back("<after a quoted value>");
    if (separator != ' ' && i == line.size()) break;
    ++i;
  }
  return values;
}

// The bytes that could end a line, a value or a field, or begin a tag.
inline const std::vector<std::string>& breaking_bytes() {
  static const std::vector<std::string> b = {",", "\"", "|", "\r\n", "\r", "\n", "\t", ":", "\x1a", ";"};
  return b;
}

// `text` with `bytes` put before each of its places from `from` to `to`.
inline std::vector<std::string> with_bytes_at(const std::string& text, const std::string& bytes, size_t from, size_t to) {
  std::vector<std::string> out;
  for (size_t i = from; i <= to && i <= text.size(); ++i) out.push_back(text.substr(0, i) + bytes + text.substr(i));
  return out;
}

// `text` with each byte below 0x20 (NUL, 0x01, TAB, LF, CR, CR LF, 0x1A,
// 0x1F) put before each of its places from `from` on.
inline std::vector<std::string> with_low_bytes_at(const std::string& text, size_t from) {
  std::vector<std::string> out;
  for (const std::string& b : {std::string(1, '\0'), std::string("\x01"), std::string("\t"), std::string("\n"),
                               std::string("\r"), std::string("\r\n"), std::string("\x1a"), std::string("\x1f")})
    for (std::string& v : with_bytes_at(text, b, from, text.size())) out.push_back(std::move(v));
  return out;
}

// The single vertical box line of code page 852, which Windows-1250 files
// hold as "|".
inline constexpr char kBoxBar = '\xB3';

// What a writer did with a box line put into its texts, judged by what it
// did with "|" put at the same places: `plain` is its file of the texts
// without either, `with_bar` with "|", `with_box` with the box line.  A
// writer that lets no "|" of those texts into its file must not let one in
// through the code page either; one that drops "|" from them and whose
// file keeps no box line drops it as well (its file is `plain`).  Answers
// "" when it kept to that, else what it did.
inline std::string box_bar_kept_out(const std::string& plain, const std::string& with_bar, const std::string& with_box) {
  const auto bars = [](const std::string& s) { return std::count(s.begin(), s.end(), '|'); };
  const auto boxes = [](const std::string& s) { return std::count(s.begin(), s.end(), kBoxBar); };
  if (bars(with_bar) != bars(plain)) return {};  // "|" is no separator of these texts
  if (bars(with_box) != bars(plain))
    return std::to_string(bars(with_box) - bars(plain)) + " \"|\" more through the box line";
  if (with_bar == plain && boxes(with_box) == boxes(plain) && with_box != plain) return "not the file without it";
  return {};
}

// What a code page or an upper case did with the bytes from 0x80 up put into
// a text: `file_of` writes a run of the texts given (one transfer each, at
// most 96) and answers its file.  Each byte below 0x20 and each punctuation
// byte the writer keeps out of the text (its count in the file is the same
// with the byte put into the text as with a letter there) must stay out
// when bytes from 0x80 up stand there instead (four together at the
// text's start, at the second 16-byte piece and at its end): the file
// holds each of them as often as with letters there.  Answers "" when it
// does, else the first byte that let one in.
inline std::string high_bytes_kept_out(const std::string& text, size_t from,
                                       const std::function<std::string(const std::vector<std::string>&)>& file_of) {
  const auto put = [&](const std::string& bytes, std::vector<std::string>& out) {
    for (const size_t p : {from, std::max(from, size_t(16)), text.size()})
      out.push_back(text.substr(0, p) + bytes + text.substr(p));
  };
  const auto count = [](const std::string& s, char c) { return std::count(s.begin(), s.end(), c); };
  // The punctuation, each byte in a transfer of its own.
  const std::string punctuation = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
  std::vector<std::string> marked, unmarked;
  for (const char c : punctuation) {
    marked.push_back(text.substr(0, from) + c + text.substr(from));
    unmarked.push_back(text.substr(0, from) + 'x' + text.substr(from));
  }
  const std::string with_marks = file_of(marked), without = file_of(unmarked);
  if (without.empty()) return "no file of the texts";
  std::string kept;
  for (int c = 0; c < 0x20; ++c) kept += char(c);
  for (const char c : punctuation)
    if (count(with_marks, c) == count(without, c)) kept += c;
  // What `bytes` let in, put where `put` puts them in a transfer each ("" for nothing).
  const auto let_in = [&](const std::vector<std::string>& bytes) {
    std::vector<std::string> texts, letters;
    for (const std::string& b : bytes) {
      put(b, texts);
      put(std::string(b.size(), 'x'), letters);
    }
    const std::string file = file_of(texts), base = file_of(letters);
    if (file.empty()) return std::string("no file");
    for (const char k : kept)
      if (count(file, k) != count(base, k)) return "byte " + std::to_string(int(uint8_t(k)));
    return std::string();
  };
  std::vector<std::string> fours;
  for (int b = 0x80; b < 0x100; b += 4) fours.push_back({char(b), char(b + 1), char(b + 2), char(b + 3)});
  if (let_in(fours).empty()) return {};
  for (int b = 0x80; b < 0x100; ++b) {
    const std::string k = let_in({std::string(1, char(b))});
    if (!k.empty()) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", unsigned(b));
      return std::string(hex) + ": " + k;
    }
  }
  return "bytes from 0x80 up let in a byte together";
}

}  // namespace biz::bank::testing
