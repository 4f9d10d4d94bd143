// MemoEdit: a text viewer and editor in a rectangle of the current window
// (the runtime's MEMOEDIT).
//
// Text: CP852 paragraphs separated by CR LF (a lone LF is taken as one);
// soft line breaks (byte 141 followed by LF) are removed on loading, since
// the editor wraps by itself.  The answer joins the paragraphs with CR LF.
//
// Layout: with word wrap each paragraph is cut into screen lines of at
// most `line_length` columns (default: the rectangle's width) at the last
// blank that fits, the blank staying at the end of its line; a word longer
// than a line is cut.  Without wrap a paragraph is one line and the window
// scrolls sideways.  The cursor is a paragraph and an offset in it; lines
// and columns reported to the user routine are 1-based line, 0-based
// column of the screen layout.
//
// Keys: arrows, Home/End (line), PgUp/PgDn (a window), Ctrl+Home and
// Ctrl+PgUp (start of text), Ctrl+PgDn (end of text), Ctrl+Left/Right
// (words), Enter, Backspace, Del, Tab, Ins (insert/overwrite), Ctrl+Y
// (delete the line), Ctrl+T (delete the word right), characters 32-255,
// Ctrl+W (23; also Ctrl+End) ends keeping the edit, Esc ends answering the
// original text.  Without `editable` the text is only viewed: editing keys
// do nothing.  A key bound in the console's key bindings runs its block
// (arguments "MEMOEDIT", 0, "") and the editor carries on.
//
// User routine: called with ME_INIT at the start (until it answers
// ME_DEFAULT), ME_IDLE when no key is waiting after a key was handled, and
// ME_UNKEY (ME_UNKEYX once the text changed) for Ctrl+Y, Ctrl+T, Ins, Esc,
// Ctrl+W and every key the editor has no action for.  Answers: ME_DEFAULT
// (the key's own action), ME_IGNORE, ME_DATA (type the key as text),
// ME_TOGGLEWRAP, ME_WORDRIGHT, ME_BOTTOMRIGHT, or a key code 1-31 whose
// action is done instead.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "xbase/value.h"

namespace con {

class Console;

enum MemoMode : int { ME_IDLE = 0, ME_UNKEY = 1, ME_UNKEYX = 2, ME_INIT = 3 };
enum MemoAnswer : int {
  ME_DEFAULT = 0, ME_IGNORE = 32, ME_DATA = 33, ME_TOGGLEWRAP = 34, ME_TOGGLESCROLL = 35,
  ME_WORDRIGHT = 100, ME_BOTTOMRIGHT = 101,
};

class MemoEdit {
 public:
  using UserRoutine = std::function<int(MemoEdit&, int mode)>;

  MemoEdit(Console& c, int top, int left, int bottom, int right, std::string_view text,
           bool editable = true);

  void set_line_length(int n);
  void set_tab_size(int n) { tab_ = n > 0 ? n : 4; }
  void set_wrap(bool on);
  void set_user_routine(UserRoutine r) { routine_ = std::move(r); }
  // A runtime block as user routine: called with (mode, line, column).
  void set_user_block(xb::BlockPtr b);

  // Runs the editor; answers the edited text after Ctrl+W, the original
  // after Esc.
  std::string run();
  bool saved() const { return saved_; }
  std::string text() const;
  bool changed() const { return changed_; }

  // --- state and actions for the user routine and tests ---------------------
  int line() const;  // 1-based screen-layout line of the cursor
  int col() const;   // 0-based column in that line
  bool insert_mode() const { return insert_; }
  int last_key() const { return last_key_; }
  int line_count() const { return int(lines_.size()); }
  // Does a key's action (the keys listed above).
  void apply_key(int key);
  void draw();

 private:
  struct VLine {
    int para, start, len;
  };
  void relayout();
  int cursor_vline() const;
  void set_cursor_vline(int v, int goal);
  void keep_visible();
  void type_char(uint8_t ch);
  void newline();
  void back_space();
  void del();
  void del_line();
  void del_word_right();
  void word_left();
  void word_right();
  void end_of_text();
  int ask(int mode);
  bool configurable(int key) const;

  Console& c_;
  int top_, left_, bottom_, right_;
  bool editable_;
  std::string original_;
  std::vector<std::string> paras_;
  std::vector<VLine> lines_;
  int para_ = 0, off_ = 0;
  int goal_ = 0;  // column kept by vertical moves
  int top_line_ = 0, left_col_ = 0;
  int line_length_;
  int tab_ = 4;
  bool wrap_ = true, insert_ = true, changed_ = false, saved_ = false, done_ = false;
  int last_key_ = 0;
  UserRoutine routine_;
};

}  // namespace con
