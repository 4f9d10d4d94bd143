/*
 * Implements the entry-field editor: get/set blocks that bind a field to a memory variable, a
 * table field or a C++ value, and the GetField members that edit a text buffer through an
 * EditPicture. set_focus() copies the bound value into original_, builds pict_ from the picture
 * and that value, and fills buffer_. The editing members then change only buffer_ at the slot
 * positions pict_ reports, while value() converts the buffer back and assign() writes it through
 * the binding. Without focus, members read the binding directly and editing members return at
 * once. display() keeps offset_ so the cursor stays inside an @S scroll window.
 */
#include "console/widgets/get_field.h"

#include <algorithm>

#include "console/console.h"
#include "xbase/eval/context.h"
#include "xbase/memvar.h"

namespace con {

// The name is captured by value. A call with an argument stores through memvar::assign and answers
// its result. A call without one answers a copy of the variable, or NIL when no variable has that
// name.
xb::BlockPtr var_binding(std::string name) {
  return xb::make_block([name](xb::Args a) -> xb::Value {
    if (!a.empty()) return xb::memvar::assign(name, a[0]);
    const xb::Value* v = xb::memvar::find(name);
    return v ? *v : xb::Value();
  });
}

// The block keeps a raw pointer to `source`, so the source must outlive every copy of the block. A
// store answers the value it was given.
xb::BlockPtr field_binding(xb::eval::FieldSource& source, int pos) {
  xb::eval::FieldSource* s = &source;
  return xb::make_block([s, pos](xb::Args a) -> xb::Value {
    if (!a.empty()) {
      s->put_field(pos, a[0]);
      return a[0];
    }
    xb::Value v;
    s->get_field(pos, v);
    return v;
  });
}

// Like field_binding, the block holds a pointer to `place`. It answers the stored value after any
// store.
xb::BlockPtr ref_binding(xb::Value& place) {
  xb::Value* p = &place;
  return xb::make_block([p](xb::Args a) -> xb::Value {
    if (!a.empty()) *p = a[0];
    return *p;
  });
}

// The default constructor is protected, so the object is created with new inside the class. Shared
// ownership is required because call_with_field passes the field to blocks through
// shared_from_this().
std::shared_ptr<GetField> GetField::make(int row, int col, xb::BlockPtr binding, std::string name,
                                         std::string picture, std::string color) {
  std::shared_ptr<GetField> g(new GetField());
  g->init(row, col, std::move(binding), std::move(name), std::move(picture), std::move(color));
  return g;
}

void GetField::init(int row, int col, xb::BlockPtr binding, std::string name, std::string picture,
                    std::string color) {
  row_ = row;
  col_ = col;
  binding_ = std::move(binding);
  name_ = std::move(name);
  picture_ = std::move(picture);
  color_ = std::move(color);
}

// While focused, the picture is rebuilt against original_'s type and the buffer is rebuilt. The
// cursor is then clamped into the new buffer: for example, pos 7 with a new size of 5 becomes 4.
// If that position is a literal, the cursor moves to the first slot.
void GetField::set_picture(std::string picture) {
  picture_ = std::move(picture);
  if (focus_) {
    pict_ = EditPicture::make(picture_, original_);
    buffer_ = pict_.buffer_of(value());
    pos_ = std::clamp(pos_, 0, std::max(0, pict_.size() - 1));
    if (!pict_.editable(pos_)) pos_ = pict_.first_slot();
  }
}

// An @S scroll width always wins. Otherwise the width is the buffer length while focused, or the
// length of the formatted current value.
int GetField::width() const {
  const EditPicture p = focus_ ? pict_ : EditPicture::make(picture_, var_get());
  if (p.functions().scroll > 0) return p.functions().scroll;
  return focus_ ? int(buffer_.size()) : int(p.display(var_get()).size());
}

xb::Value GetField::var_get() const {
  if (!binding_) return {};
  return binding_->call({});
}

void GetField::var_put(const xb::Value& v) {
  if (!binding_) return;
  xb::Value arg = v;
  binding_->call(xb::Args(&arg, 1));
}

xb::Value GetField::value() const { return focus_ ? pict_.value_of(buffer_, original_) : var_get(); }

// While focused, the type comes from original_, so editing the buffer never changes the reported
// type.
char GetField::type() const { return (focus_ ? original_ : var_get()).type_letter(); }

// --- focus -------------------------------------------------------------------

void GetField::set_focus() {
  // A repeated call is ignored, so original_ and the buffer are not taken again mid-edit.
  if (focus_) return;
  focus_ = true;
  original_ = var_get();
  pict_ = EditPicture::make(picture_, original_);
  buffer_ = pict_.buffer_of(original_);
  pos_ = pict_.first_slot();
  changed_ = typed_out_ = rejected_ = false;
  clear_ = pict_.type() == xb::Type::Num || pict_.functions().K;
  offset_ = 0;
}

// pict_ and buffer_ are left as they are; every reader of them checks focus_ first.
void GetField::kill_focus() {
  focus_ = false;
  clear_ = false;
  typed_out_ = false;
}

// Unlike undo(), nothing is written through the binding, and changed_ is kept.
void GetField::reset() {
  if (!focus_) return;
  buffer_ = pict_.buffer_of(var_get());
  pos_ = pict_.first_slot();
  typed_out_ = false;
  offset_ = 0;
  clear_ = pict_.type() == xb::Type::Num || pict_.functions().K;
}

// The original value is written back through the binding at once, not only into the buffer.
void GetField::undo() {
  if (!focus_) return;
  var_put(original_);
  buffer_ = pict_.buffer_of(original_);
  changed_ = false;
  pos_ = pict_.first_slot();
  typed_out_ = false;
}

void GetField::assign() {
  if (focus_) var_put(value());
}

void GetField::update_buffer() {
  if (focus_) buffer_ = pict_.buffer_of(var_get());
}

void GetField::restore_buffer(const std::string& buffer, int pos) {
  if (!focus_ || buffer.size() != buffer_.size()) return;
  buffer_ = buffer;
  pos_ = pict_.editable(pos) ? pos : pict_.first_slot();
  typed_out_ = false;
}

bool GetField::bad_date() const { return focus_ && pict_.bad_date(buffer_); }

// --- editing -------------------------------------------------------------------

std::vector<int> GetField::segment(int pos) const {
  const std::vector<int>& all = pict_.slots();
  int dp = pict_.decimal_pos();
  if (pict_.type() != xb::Type::Num || dp < 0) return all;
  std::vector<int> out;
  for (int s : all)
    if ((s < dp) == (pos < dp)) out.push_back(s);
  return out;
}

// Any cursor move cancels a pending clear, so typing after a move edits the number shown instead
// of blanking it.
void GetField::move_to(int pos) {
  pos_ = pos;
  clear_ = false;
}

bool GetField::refused_before_clearing(uint8_t c) {
  // A character the field would refuse leaves a pre-filled number (or @K
  // text) as it was instead of blanking it.
  if (!clear_ || pict_.accept(pict_.first_slot(), c) >= 0) return false;
  rejected_ = true;
  return true;
}

void GetField::clear_if_pending() {
  if (!clear_) return;
  clear_ = false;
  buffer_ = pict_.blank_buffer();
  pos_ = pict_.first_slot();
}

// On the last slot the cursor stays put and typed_out_ is set. From then on the next typed
// character is refused, because accept() is skipped and v stays -1.
void GetField::after_edit() {
  changed_ = true;
  int n = pict_.next_slot(pos_);
  if (n < 0) typed_out_ = true;
  else pos_ = n;
}

// rejected_ is reset on every call, so the caller sees the outcome of this character only.
void GetField::overstrike(uint8_t c) {
  if (!focus_) return;
  rejected_ = false;
  if (refused_before_clearing(c)) return;
  if (clear_) clear_if_pending();
  int v = typed_out_ ? -1 : pict_.accept(pos_, c);
  if (v < 0) {
    rejected_ = true;
    return;
  }
  buffer_[size_t(pos_)] = char(v);
  after_edit();
}

// Characters from pos_ to the segment's end shift right by one. Example: with seg {0,1,2}, pos 0
// and buffer "12 ", the result is "x12". With buffer "123" the insert is refused. On the segment's
// last slot the character simply replaces the one there.
void GetField::insert(uint8_t c) {
  if (!focus_) return;
  rejected_ = false;
  if (refused_before_clearing(c)) return;
  if (clear_) clear_if_pending();
  int v = typed_out_ ? -1 : pict_.accept(pos_, c);
  std::vector<int> seg = segment(pos_);
  auto at = std::find(seg.begin(), seg.end(), pos_);
  // A full field refuses the insert rather than lose its last character.
  if (v < 0 || at == seg.end() || (seg.end() - at > 1 && buffer_[size_t(seg.back())] != ' ')) {
    rejected_ = true;
    return;
  }
  for (auto it = seg.end() - 1; it > at; --it) buffer_[size_t(*it)] = buffer_[size_t(*(it - 1))];
  buffer_[size_t(pos_)] = char(v);
  after_edit();
}

// In numbers, "." and "," never enter the buffer; they only reposition the cursor through
// to_dec_pos().
void GetField::type_char(uint8_t c, bool insert_mode) {
  if (!focus_) return;
  if (pict_.type() == xb::Type::Num && (c == '.' || c == ',')) {
    to_dec_pos();
    return;
  }
  if (insert_mode) insert(c);
  else overstrike(c);
}

// The buffer is reformatted from its own value, and the cursor goes to the first slot after the
// decimal point. When there is no decimal point, it goes to the last slot.
void GetField::to_dec_pos() {
  if (!focus_ || pict_.type() != xb::Type::Num) return;
  clear_ = false;
  buffer_ = pict_.buffer_of(value());
  changed_ = true;
  typed_out_ = false;
  int dp = pict_.decimal_pos();
  int n = dp < 0 ? -1 : pict_.next_slot(dp);
  pos_ = n >= 0 ? n : pict_.last_slot();
}

void GetField::left() {
  if (!focus_ || pict_.slots().empty()) return;
  typed_out_ = false;
  int p = pict_.prev_slot(pos_);
  move_to(p >= 0 ? p : pos_);
}

// At the last slot the cursor stays and typed_out_ is set, which the reader treats like typing
// past the end.
void GetField::right() {
  if (!focus_ || pict_.slots().empty()) return;
  int n = pict_.next_slot(pos_);
  if (n < 0) typed_out_ = true;
  move_to(n >= 0 ? n : pos_);
}

void GetField::home() {
  if (!focus_ || pict_.slots().empty()) return;
  typed_out_ = false;
  move_to(pict_.first_slot());
}

// Example: with slots 0..4, "ab   " gives target 2, while "abcde" gives 4.
void GetField::end() {
  if (!focus_ || pict_.slots().empty()) return;
  typed_out_ = false;
  if (pict_.type() == xb::Type::Num) {
    move_to(pict_.last_slot());
    return;
  }
  // After the last non-blank character (on it when the field is full).
  int target = pict_.first_slot();
  for (int s : pict_.slots())
    if (buffer_[size_t(s)] != ' ') {
      int n = pict_.next_slot(s);
      target = n >= 0 ? n : s;
    }
  move_to(target);
}

// The cursor skips the rest of the current word, then the blanks after it. Running off the end
// lands on the last slot.
void GetField::word_right() {
  if (!focus_ || pict_.slots().empty()) return;
  int p = pos_;
  while (p >= 0 && buffer_[size_t(p)] != ' ') p = pict_.next_slot(p);
  while (p >= 0 && buffer_[size_t(p)] == ' ') p = pict_.next_slot(p);
  move_to(p >= 0 ? p : pict_.last_slot());
}

// The cursor steps back once, skips blanks, then walks back to the first character of that word.
void GetField::word_left() {
  if (!focus_ || pict_.slots().empty()) return;
  int p = pict_.prev_slot(pos_);
  while (p >= 0 && buffer_[size_t(p)] == ' ') p = pict_.prev_slot(p);
  while (p >= 0) {
    int q = pict_.prev_slot(p);
    if (q < 0 || buffer_[size_t(q)] == ' ') break;
    p = q;
  }
  move_to(p >= 0 ? p : pict_.first_slot());
}

// The slots after the cursor shift left by one within the segment, and the segment's last slot
// becomes blank.
void GetField::del() {
  if (!focus_ || pict_.slots().empty()) return;
  clear_ = false;
  std::vector<int> seg = segment(pos_);
  auto at = std::find(seg.begin(), seg.end(), pos_);
  if (at == seg.end()) return;
  for (auto it = at; it + 1 < seg.end(); ++it) buffer_[size_t(*it)] = buffer_[size_t(*(it + 1))];
  buffer_[size_t(seg.back())] = ' ';
  changed_ = true;
}

// When typed out, the cursor still sits on the last slot, which holds the character just typed, so
// that character is deleted in place. Otherwise the cursor steps back one slot first; at the first
// slot nothing happens.
void GetField::back_space() {
  if (!focus_ || pict_.slots().empty()) return;
  if (typed_out_) {
    typed_out_ = false;
    del();
    return;
  }
  int p = pict_.prev_slot(pos_);
  if (p < 0) return;
  pos_ = p;
  del();
}

// Unlike del(), this covers every slot from the cursor on, across the decimal point too.
void GetField::del_end() {
  if (!focus_ || pict_.slots().empty()) return;
  clear_ = false;
  for (int s : pict_.slots())
    if (s >= pos_) buffer_[size_t(s)] = ' ';
  changed_ = true;
}

// The loop counts the word's characters plus the blanks after it. Then it deletes that many times
// at the cursor, each del() pulling the next character in.
void GetField::del_word_right() {
  if (!focus_ || pict_.slots().empty()) return;
  int count = 0;
  int p = pos_;
  while (p >= 0 && buffer_[size_t(p)] != ' ') ++count, p = pict_.next_slot(p);
  while (p >= 0 && buffer_[size_t(p)] == ' ') ++count, p = pict_.next_slot(p);
  for (int i = 0; i < count; ++i) del();
}

// The cursor moves to the previous word's start, then deletes as many times as there are slots
// between it and the old cursor.
void GetField::del_word_left() {
  if (!focus_ || pict_.slots().empty()) return;
  int old = pos_;
  word_left();
  int count = 0;
  for (int s : pict_.slots())
    if (s >= pos_ && s < old) ++count;
  for (int i = 0; i < count; ++i) del();
}

// --- screen ----------------------------------------------------------------------

Attr GetField::attr(Console& c, bool selected) const {
  // color_ is "unselected,selected". With no comma, both states use the whole string. A part that
  // does not parse falls back to the console's colours.
  if (!color_.empty()) {
    size_t comma = color_.find(',');
    std::string_view part = selected && comma != std::string::npos
                                ? std::string_view(color_).substr(comma + 1)
                                : std::string_view(color_).substr(0, comma);
    if (auto a = parse_color_pair(part)) return *a;
  }
  return selected ? c.enhanced_attr() : c.colors().unselected();
}

int GetField::cursor_col() const {
  return col_ + pos_ - offset_;
}

// Without focus, the current value is formatted afresh and padded or cut to the @S width. While
// focused, offset_ scrolls just enough to keep pos_ visible: with n=5, pos 7 and offset 0, offset
// becomes 3 and the cursor is drawn at col_+4.
void GetField::display(Console& c) const {
  if (!focus_) {
    xb::Value v = var_get();
    EditPicture p = EditPicture::make(picture_, v);
    std::string s = p.display(v);
    if (p.functions().scroll > 0) s.resize(size_t(p.functions().scroll), ' ');
    c.write_at(row_, col_, s, attr(c, false));
    return;
  }
  int n = pict_.functions().scroll > 0 ? pict_.functions().scroll : int(buffer_.size());
  if (pos_ < offset_) offset_ = pos_;
  if (pos_ >= offset_ + n) offset_ = pos_ - n + 1;
  std::string s = buffer_.substr(size_t(std::min<int>(offset_, int(buffer_.size()))), size_t(n));
  s.resize(size_t(n), ' ');
  c.write_at(row_, col_, s, attr(c, true));
  c.set_pos(row_, cursor_col());
}

}  // namespace con
