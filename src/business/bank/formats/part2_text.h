// Small pieces the writers of the second group share: a transfer's cleaned
// text, its grosze, fixed-width fields and wrapped lines.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "business/bank/formats/export_file.h"
#include "business/bank/formats/format_rules.h"
#include "business/bank/transfer.h"
#include "xbase/strfun.h"
#include "xbase/value.h"

namespace biz::bank::part2 {

// Element `n` of the transfer without the bytes of `drop` and below 0x20,
// trimmed and its runs of blanks reduced to one again (a separator taken
// out between two blanks leaves one).
// (The cleaning itself trims and reduces the runs.)
inline std::string text(const xb::Value& t, int n, std::string_view drop = {}) { return clean_element(t, n, drop); }
// The same into `s` (cleared first), kept from transfer to transfer.
inline std::string_view text_into(std::string& s, const xb::Value& t, int n, std::string_view drop = {}) {
  s.clear();
  append_clean_element(s, t, n, drop);
  return s;
}

// Element `n` cleaned as `text` does, its first `most` bytes appended.
inline void append_clean_first(std::string& out, const xb::Value& t, int n, std::string_view drop, size_t most) {
  const size_t at = out.size();
  append_clean_element(out, t, n, drop);
  if (out.size() - at > most) out.resize(at + most);
}

// The same two with a rule made once (the writers' own, at namespace scope).
inline std::string_view text_into(std::string& s, const xb::Value& t, int n, const CleanRule& rule) {
  s.clear();
  append_clean_element(s, t, n, rule);
  return s;
}
inline void append_clean_first(std::string& out, const xb::Value& t, int n, const CleanRule& rule, size_t most) {
  const size_t at = out.size();
  append_clean_element(out, t, n, rule);
  if (out.size() - at > most) out.resize(at + most);
}

// The rules the writers of the group clean their values with.
inline constexpr CleanRule kBar{"|"}, kBarAndBlanks{"| "}, kSemicolon{";"}, kColon{":"}, kColonAndBlanks{": "},
    kBlanks{" "};

// Each of `parts` appended in turn.
template <class... Parts>
void append_all(std::string& out, const Parts&... parts) {
  (out.append(std::string_view(parts)), ...);
}

// The transfer's amount in grosze (checked for the run before the file opened).
inline int64_t grosze_of(const xb::Value& t, int n = kAmount) {
  int64_t g = 0;
  if (!t.is_array() || n < 1 || t.items().size() < size_t(n)) return 0;
  const xb::Value& v = t.items()[size_t(n) - 1];
  return v.is_num() && in_grosze(v.num(), &g) ? g : 0;
}

// Element `n` of the transfer itself (no copy); nullptr past its end.
inline const xb::Value* item(const xb::Value& t, int n) {
  if (!t.is_array() || n < 1 || t.items().size() < size_t(n)) return nullptr;
  return &t.items()[size_t(n) - 1];
}

// A transfer's date in one picture, made again only when the date is not
// the last one's (the transfers of a run mostly share their date).
class DateText {
 public:
  explicit DateText(std::string_view picture) : picture_(picture) {}
  void append(std::string& out, const xb::Value& t) { out += of(t); }
  const std::string& of(const xb::Value& t) {
    const xb::Value* d = item(t, kDate);
    // Anything but a date is written as the empty date's blanks: one key for all.
    const int64_t key = d && d->is_date() ? int64_t(d->date().jd) : int64_t(1) << 40;
    if (key != key_) {
      text_.clear();
      append_date(text_, d ? *d : xb::Value(), picture_);
      key_ = key;
    }
    return text_;
  }

 private:
  std::string_view picture_;
  std::string text_;
  int64_t key_ = -(int64_t(1) << 40);  // no date made yet
};

// The room a line needs for text elements `elements` of a transfer as
// they are cleaned (each at most its bytes, and 16 bytes of slack the
// cleaning writes past its end) besides `fixed` bytes of its own.
inline size_t room_for(const xb::Value& t, std::initializer_list<int> elements, size_t fixed) {
  size_t n = fixed;
  for (const int e : elements) {
    const xb::Value* v = item(t, e);
    n += (v && v->is_str() ? v->str().size() : 0) + 16;
  }
  return n;
}

// A line written in one pass straight into the export file's buffer:
// `open` takes room for it (CR LF and the slack of each value included),
// each value is put at the line's end, `close` turns the line into the
// file's code page in place, ends it with CR LF and adds it to the file.
class LineInFile {
 public:
  explicit LineInFile(ExportFile& f) : f_(f) {}
  // False once the file has failed (nothing more is written then).
  bool open(size_t most) {
    begin_ = w_ = f_.room(most + 2);
    return w_ != nullptr;
  }
  void put(char c) { *w_++ = c; }
  void put(std::string_view s) {
    if (!s.empty()) std::memcpy(w_, s.data(), s.size());
    w_ += s.size();
  }
  void fill(size_t n, char c) {
    std::memset(w_, c, n);
    w_ += n;
  }
  // Text element `n` cleaned with `rule` (`append_clean_element`).
  void clean(const xb::Value& t, int n, const CleanRule& rule) {
    const xb::Value* v = item(t, n);
    w_ = clean_element_to(w_, v && v->is_str() ? std::string_view(v->str()) : std::string_view(), rule);
  }
  // The same, its first `most` bytes.
  void clean_first(const xb::Value& t, int n, const CleanRule& rule, size_t most) {
    char* const from = w_;
    clean(t, n, rule);
    if (size_t(w_ - from) > most) w_ = from + most;
  }
  void number(int64_t v) { w_ = std::to_chars(w_, w_ + 24, v).ptr; }
  // The grosze as zloty (`zloty_text`).
  void zloty(int64_t g, char point = '.') { w_ = zloty_to(w_, g, point); }
  // The bytes written since `from` (a place this line's `at` gave).
  std::string_view since(const char* from) const { return {from, size_t(w_ - from)}; }
  char* at() const { return w_; }
  void cut(char* to) { w_ = to; }
  bool close(int code_page = kCpUnchanged) {
    if (code_page != kCpUnchanged) code_page_in_place(begin_, size_t(w_ - begin_), code_page);
    *w_++ = '\r';
    *w_++ = '\n';
    return f_.commit(size_t(w_ - begin_));
  }

 private:
  ExportFile& f_;
  char* begin_ = nullptr;
  char* w_ = nullptr;
};

// Every `c` taken out of the bytes `b`..`e`; answers their new end.  A
// text without one is only looked through (memchr), not rewritten.
inline char* erase_byte_in(char* b, char* e, char c) {
  if (b == e) return e;
  const void* found = std::memchr(b, c, size_t(e - b));
  if (!found) return e;
  // The runs between two of them moved down whole, each found by memchr.
  char* w = b + (static_cast<const char*>(found) - b);
  const char* const end = e;
  for (const char* p = w + 1;;) {
    const void* next = std::memchr(p, c, size_t(end - p));
    const char* const stop = next ? static_cast<const char*>(next) : end;
    std::memmove(w, p, size_t(stop - p));
    w += stop - p;
    if (!next) break;
    p = stop + 1;
  }
  return w;
}
// The same in `s` from byte `from` on.
inline void erase_byte(std::string& s, char c, size_t from = 0) {
  if (from >= s.size()) return;
  s.resize(size_t(erase_byte_in(s.data() + from, s.data() + s.size(), c) - s.data()));
}

// The first `n` bytes, blank-padded to `n`.
inline std::string fit(std::string_view s, size_t n) { return xb::padr(first(s, n), long(n)); }

// Line `i` (0-based) of `lines`, "" past their end.
inline std::string line_at(const std::vector<std::string>& lines, size_t i) {
  return i < lines.size() ? lines[i] : std::string();
}

// Characters `from` (0-based) to `from + n` of a text, "" past its end.
inline std::string slice(std::string_view s, size_t from, size_t n) {
  return from < s.size() ? std::string(s.substr(from, n)) : std::string();
}

}  // namespace biz::bank::part2
