// GetField: the entry-field editor (the runtime's Get object).
//
// A field is bound to a storage place through a get/set block: called with
// no arguments it answers the current value, called with one it stores it
// (see var_binding, field_binding, ref_binding).  It has a screen position,
// a picture (picture.h), two colours (unselected, selected), a WHEN
// pre-validation block, a VALID post-validation block, a free cargo slot and
// an exit state that the reader sets.
//
// States: without focus the field shows its value formatted by the picture
// and has no buffer.  set_focus() takes the value into the edit buffer and
// puts the cursor on the first editable position; the editing members then
// change only the buffer (and `changed()`), assign() stores the buffer's
// value through the binding, undo() puts the original value back, and
// kill_focus() ends editing.  Editing members called without focus do
// nothing.
//
// Invariant while focused: the buffer has one byte per template position,
// literals stay in place, and pos() is an editable position (or the first
// one when the field has none).  Typing never drops a non-blank character:
// an insert into a full field is refused (`rejected()`).
//
// Numbers: the first typed character (not a cursor key) clears the field,
// "." or "," moves the integer part right-aligned before the decimal point
// and the cursor after it, "-" makes the value negative.  "@K" clears a text
// field on the first typed character the same way.  Dates are edited in
// the date format in force; `bad_date()` tells a buffer that is not a date.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/color.h"
#include "console/widgets/picture.h"
#include "xbase/value.h"

namespace xb::eval {
class FieldSource;
}

namespace con {

class Console;

// Exit states of a field (shared with the read loops built on it).
enum ExitState : int {
  GE_NOEXIT = 0, GE_UP = 1, GE_DOWN = 2, GE_TOP = 3, GE_BOTTOM = 4,
  GE_ENTER = 5, GE_WRITE = 6, GE_ESCAPE = 7, GE_WHEN = 8,
};

// Get/set blocks over the three kinds of storage.
xb::BlockPtr var_binding(std::string name);  // a memory variable by name
xb::BlockPtr field_binding(xb::eval::FieldSource& source, int pos);  // a table field
xb::BlockPtr ref_binding(xb::Value& place);  // C++ storage that outlives the field

// Derived field classes (selection, clipboard) override the display and
// cursor members below; the reader calls them through this class.
class GetField : public xb::Object, public std::enable_shared_from_this<GetField> {
 public:
  // Fields are shared: blocks receive the field itself as their argument.
  static std::shared_ptr<GetField> make(int row, int col, xb::BlockPtr binding,
                                        std::string name = {}, std::string picture = {},
                                        std::string color = {});
  std::string class_name() const override { return "GET"; }

  // --- description ---------------------------------------------------------
  int row() const { return row_; }
  int col() const { return col_; }
  void set_pos(int row, int col) { row_ = row; col_ = col; }
  const std::string& name() const { return name_; }
  const std::string& picture() const { return picture_; }
  void set_picture(std::string picture);
  // "unselected, selected" colour pairs; empty: the console's unselected
  // and enhanced colours.
  void set_color(std::string color) { color_ = std::move(color); }
  const std::string& color() const { return color_; }
  xb::BlockPtr pre_block() const { return pre_; }
  xb::BlockPtr post_block() const { return post_; }
  void set_pre_block(xb::BlockPtr b) { pre_ = std::move(b); }
  void set_post_block(xb::BlockPtr b) { post_ = std::move(b); }
  xb::Value& cargo() { return cargo_; }
  int exit_state() const { return exit_; }
  void set_exit_state(int s) { exit_ = s; }
  // Screen columns the field takes (the display width, @S when given).
  int width() const;

  // --- value -------------------------------------------------------------
  xb::Value var_get() const;
  void var_put(const xb::Value& v);
  // The buffer's value (the current value without focus).
  xb::Value value() const;
  const xb::Value& original() const { return original_; }
  char type() const;  // C N D L (U for NIL)

  // --- focus ---------------------------------------------------------------
  bool has_focus() const { return focus_; }
  void set_focus();
  virtual void kill_focus();
  // Reloads the buffer from the variable (focus kept), cursor to the start;
  // the next typed character clears a number or an @K field again.
  void reset();
  // Puts the value the field had when it got the focus back.
  void undo();
  // Stores the buffer's value through the binding (focused fields only).
  void assign();
  // Takes the variable's current value into the buffer without moving the
  // cursor (after a block changed the variable).
  void update_buffer();

  // --- edit state ----------------------------------------------------------
  const std::string& buffer() const { return buffer_; }
  int pos() const { return pos_; }
  bool changed() const { return changed_; }
  void set_changed(bool c = true) { changed_ = c; }
  bool typed_out() const { return typed_out_; }
  void set_typed_out(bool t) { typed_out_ = t; }
  bool rejected() const { return rejected_; }
  bool bad_date() const;
  bool clear_pending() const { return clear_; }
  // Puts back a buffer taken earlier (a key refused by a key check) and
  // the cursor; ignored when the size differs or without focus.
  void restore_buffer(const std::string& buffer, int pos);
  const EditPicture& edit_picture() const { return pict_; }

  // --- editing (the cursor and the buffer) ---------------------------------
  void insert(uint8_t c);
  void overstrike(uint8_t c);
  virtual void left();
  virtual void right();
  virtual void home();
  virtual void end();
  void word_left();
  void word_right();
  void back_space();
  virtual void del();
  void del_word_left();
  void del_word_right();
  void del_end();
  void to_dec_pos();
  // Types a character: "." "," and "-" in numbers as described above, else
  // insert or overstrike.
  void type_char(uint8_t c, bool insert_mode);

  // --- screen ----------------------------------------------------------
  virtual void display(Console& c) const;
  // Cursor column on screen while focused.
  int cursor_col() const;

 protected:
  GetField() = default;
  // Sets what make() sets, for derived classes created by their own factory.
  void init(int row, int col, xb::BlockPtr binding, std::string name, std::string picture, std::string color);
  Attr attr(Console& c, bool selected) const;

 private:
  void clear_if_pending();
  bool refused_before_clearing(uint8_t c);
  // The editable positions of the segment holding `pos` (numbers: the
  // integer part or the fraction; others: all of them).
  std::vector<int> segment(int pos) const;
  void move_to(int pos);
  void after_edit();

  int row_ = 0, col_ = 0;
  std::string name_, picture_, color_;
  xb::BlockPtr binding_, pre_, post_;
  xb::Value cargo_;
  int exit_ = GE_NOEXIT;

  bool focus_ = false;
  EditPicture pict_;
  xb::Value original_;
  std::string buffer_;
  int pos_ = 0;
  bool changed_ = false, typed_out_ = false, rejected_ = false, clear_ = false;
  mutable int offset_ = 0;  // first buffer byte shown (@S)
};

using GetPtr = std::shared_ptr<GetField>;

}  // namespace con
