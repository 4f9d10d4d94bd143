// EditPicture: the picture of an entry field as the editor uses it.
//
// A picture is optional functions ("@" and letters up to the first blank)
// and an optional template.  Functions: R (template literals are shown but
// not stored), E (European amounts: the decimal point shows as "," and the
// thousands separator as "."), ! (upper case), S<n> (the field shows n
// columns and scrolls), Z (zero shows blank), B (numbers left-justified when
// shown), K (the first typed key clears the field), and the sign forms
// ( C X of display.  Template slots: 9 digit (and sign for numbers), # digit,
// blank or sign, ! any character upper-cased, X any character, A letter,
// N letter or digit, L logical T/F/Y/N, Y logical Y/N; every other template
// character is a literal the cursor skips.
//
// The edit buffer has one byte per template position.  A field without a
// template gets one from its value: a text one X (or !) per character, a
// number its width and decimals ("999999.99"), a date the date format in
// force ("99.99.99"), a logical "L".  Display of an unfocused field is the
// runtime's TRANSFORM (xbase/numfmt.h), so the screen shows the same text
// as reports do.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace con {

struct PictureFunctions {
  bool R = false, E = false, upper = false, Z = false, B = false, K = false;
  int scroll = 0;  // @S<n>: columns shown, 0 for the whole buffer
};

class EditPicture {
 public:
  EditPicture() = default;
  // The picture `text` for a field whose value is `value` (its type and,
  // without a template, its width decide the edit template).
  static EditPicture make(std::string_view text, const xb::Value& value);

  const std::string& text() const { return text_; }
  const PictureFunctions& functions() const { return fn_; }
  const std::string& tmpl() const { return tmpl_; }
  xb::Type type() const { return type_; }
  int size() const { return int(tmpl_.size()); }

  // Editable positions (0-based), in order.
  const std::vector<int>& slots() const { return slots_; }
  bool editable(int pos) const;
  int first_slot() const { return slots_.empty() ? 0 : slots_.front(); }
  int last_slot() const { return slots_.empty() ? 0 : slots_.back(); }
  // The next / previous editable position, or -1 when there is none.
  int next_slot(int pos) const;
  int prev_slot(int pos) const;
  // The buffer position of the decimal point of a number, -1 when none.
  int decimal_pos() const { return decimal_pos_; }

  // The byte to store when `c` is typed at `pos`, or -1 when the slot does
  // not take it.
  int accept(int pos, uint8_t c) const;

  // The edit buffer showing `v`, and the empty one (slots blank, literals
  // and the decimal point in place).
  std::string buffer_of(const xb::Value& v) const;
  std::string blank_buffer() const;
  // The value the buffer holds.  `original` supplies the kind and, for a
  // text, the length and any bytes beyond the template (they are kept).
  xb::Value value_of(std::string_view buffer, const xb::Value& original) const;
  // A date buffer that holds digits but no valid date.
  bool bad_date(std::string_view buffer) const;

  // The text of an unfocused field.
  std::string display(const xb::Value& v) const;

 private:
  std::string text_;
  std::string fn_text_;  // the functions part, "@..." or ""
  PictureFunctions fn_;
  std::string tmpl_;
  xb::Type type_ = xb::Type::Str;
  std::vector<int> slots_;
  int decimal_pos_ = -1;
  int dec_ = 0;  // number of decimal slots
};

}  // namespace con
