/*
 * Holds the text as a vector of paragraphs plus a list of screen lines (VLine: paragraph, start
 * offset, length) that relayout rebuilds from scratch after every change to the paragraphs, the
 * wrap flag or the line length. The cursor is a paragraph index and byte offset; cursor_vline,
 * line and col map it onto the screen lines, and goal_ is the column that vertical moves try to
 * return to. run reads keys and routes each to a key binding, the user routine or apply_key,
 * redrawing after every key. draw first scrolls the view to the cursor through keep_visible, then
 * paints every row of the rectangle.
 */
#include "console/widgets/memo_edit.h"

#include <algorithm>

#include "console/console.h"
#include "console/widgets/get_reader.h"

namespace con {
namespace {

// Raw key codes for Ctrl+T and Ctrl+W; apply_key acts on them and configurable offers them to the
// user routine.
constexpr int kCtrlT = 20, kCtrlW = 23;

}  // namespace

// Bottom and right are raised to at least top and left, so the rectangle has one row and one
// column or more; line_length_ starts as that width and can use right_ and left_ because they are
// declared before it.
MemoEdit::MemoEdit(Console& c, int top, int left, int bottom, int right, std::string_view text,
                   bool editable)
    : c_(c), top_(top), left_(left), bottom_(std::max(top, bottom)), right_(std::max(left, right)),
      editable_(editable), original_(text), line_length_(right_ - left_ + 1),
      insert_(read_settings().insert) {
  std::string t;
  t.reserve(text.size());
  // Each soft-break pair is dropped whole, so only real line feeds split paragraphs: "ab", the
  // soft-break byte, LF, "cd" becomes "abcd".
  for (size_t i = 0; i < text.size(); ++i) {
    if (uint8_t(text[i]) == 141 && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;  // soft break
      continue;
    }
    t += text[i];
  }
  size_t b = 0;
  // Every LF ends a paragraph and a trailing CR is stripped, so "a\r\nb\n" gives "a", "b" and "".
  // An empty text gives one empty paragraph, so paras_ always holds at least one paragraph; the
  // cursor code depends on that.
  while (true) {
    size_t e = t.find('\n', b);
    std::string p = t.substr(b, e == std::string::npos ? std::string::npos : e - b);
    if (!p.empty() && p.back() == '\r') p.pop_back();
    paras_.push_back(std::move(p));
    if (e == std::string::npos) break;
    b = e + 1;
  }
  relayout();
}

void MemoEdit::set_line_length(int n) {
  // Zero or a negative length restores the rectangle's width.
  line_length_ = n > 0 ? n : right_ - left_ + 1;
  relayout();
}

void MemoEdit::set_wrap(bool on) {
  wrap_ = on;
  relayout();
}

void MemoEdit::set_user_block(xb::BlockPtr b) {
  if (!b) {
    routine_ = nullptr;
    return;
  }
  // A non-numeric answer from the block counts as ME_DEFAULT; a numeric one is truncated to int.
  routine_ = [b](MemoEdit& m, int mode) {
    xb::Value args[3] = {xb::Value(mode), xb::Value(m.line()), xb::Value(m.col())};
    xb::Value r = b->call(xb::Args(args, 3));
    return r.is_num() ? int(r.num()) : int(ME_DEFAULT);
  };
}

// With a single empty paragraph the answer is "". Soft breaks removed on loading are not put back.
std::string MemoEdit::text() const {
  std::string out;
  for (size_t i = 0; i < paras_.size(); ++i) {
    if (i) out += "\r\n";
    out += paras_[i];
  }
  return out;
}

// --- layout ------------------------------------------------------------------------

void MemoEdit::relayout() {
  lines_.clear();
  // At least 1, so the wrap loop always moves forward.
  const int w = std::max(1, line_length_);
  for (int p = 0; p < int(paras_.size()); ++p) {
    const std::string& s = paras_[size_t(p)];
    int start = 0;
    const int len = int(s.size());
    if (wrap_) {
      // Worked example with w = 5 and "ab cd ef": the search runs from index 4 down to index 1 and
      // finds the blank at 2, giving line {0,3} "ab ". The rest, "cd ef", is exactly 5 long and
      // becomes the last line. Because it is full, an empty line {8,0} follows it. The search
      // stops before start, so a line never has length zero.
      while (len - start > w) {
        int brk = -1;
        for (int i = start + w - 1; i > start; --i)
          if (s[size_t(i)] == ' ') {
            brk = i + 1;
            break;
          }
        if (brk < 0) brk = start + w;  // a word longer than the line is cut
        lines_.push_back({p, start, brk - start});
        start = brk;
      }
    }
    lines_.push_back({p, start, len - start});
    // A full last line: the cursor after it goes to a line of its own.
    if (wrap_ && len - start == w && len > 0) lines_.push_back({p, len, 0});
  }
}

// Lines are ordered by paragraph. The answer is the last line of the cursor's paragraph that
// starts at or before off_, so an offset at a wrap point belongs to the following line. It is 0
// when nothing matches.
int MemoEdit::cursor_vline() const {
  int found = 0;
  for (int v = 0; v < int(lines_.size()); ++v) {
    const VLine& l = lines_[size_t(v)];
    if (l.para > para_) break;
    if (l.para == para_ && l.start <= off_) found = v;
  }
  return found;
}

int MemoEdit::line() const { return cursor_vline() + 1; }
int MemoEdit::col() const { return off_ - lines_[size_t(cursor_vline())].start; }

// v is clamped, so moves past either end stop on the first or last line. On a line that continues
// below, offset start+len already belongs to the next line, so such a line's column stops at
// len-1. For "ab " that is column 2.
void MemoEdit::set_cursor_vline(int v, int goal) {
  v = std::clamp(v, 0, int(lines_.size()) - 1);
  const VLine& l = lines_[size_t(v)];
  bool last_of_para = v + 1 >= int(lines_.size()) || lines_[size_t(v + 1)].para != l.para;
  int max_col = last_of_para ? l.len : std::max(0, l.len - 1);
  para_ = l.para;
  off_ = l.start + std::min(goal, max_col);
}

// Scrolls only as far as needed to bring the cursor's row and column inside the rectangle.
void MemoEdit::keep_visible() {
  const int rows = bottom_ - top_ + 1, width = right_ - left_ + 1;
  int v = cursor_vline();
  if (v < top_line_) top_line_ = v;
  if (v >= top_line_ + rows) top_line_ = v - rows + 1;
  int cc = col();
  if (cc < left_col_) left_col_ = cc;
  if (cc >= left_col_ + width) left_col_ = cc - width + 1;
}

void MemoEdit::draw() {
  UpdateBatch batch(c_);
  keep_visible();
  const int rows = bottom_ - top_ + 1, width = right_ - left_ + 1;
  for (int r = 0; r < rows; ++r) {
    int v = top_line_ + r;
    std::string s;
    if (v < int(lines_.size())) {
      const VLine& l = lines_[size_t(v)];
      const std::string& p = paras_[size_t(l.para)];
      // Text left of left_col_ is skipped. A line shorter than the scroll offset shows nothing,
      // and resize pads or cuts the row to the width so old content is overwritten.
      if (left_col_ < l.len) s = p.substr(size_t(l.start + left_col_), size_t(l.len - left_col_));
    }
    s.resize(size_t(width), ' ');
    c_.write_at(top_ + r, left_, s);
  }
  c_.set_pos(top_ + cursor_vline() - top_line_, left_ + col() - left_col_);
}

// --- editing -------------------------------------------------------------------------

void MemoEdit::type_char(uint8_t ch) {
  std::string& p = paras_[size_t(para_)];
  // Overwriting at or past the paragraph's end appends instead. relayout must run before col()
  // because col reads lines_.
  if (insert_ || off_ >= int(p.size())) p.insert(size_t(off_), 1, char(ch));
  else p[size_t(off_)] = char(ch);
  ++off_;
  changed_ = true;
  relayout();
  goal_ = col();
}

void MemoEdit::newline() {
  // In overwrite mode Enter splits a paragraph only on the last screen line; anywhere else it just
  // moves the cursor.
  if (!insert_) {  // overwrite: to the start of the next line
    int v = cursor_vline();
    if (v + 1 < int(lines_.size())) {
      set_cursor_vline(v + 1, 0);
      goal_ = 0;
      return;
    }
  }
  // The tail after the cursor becomes a new paragraph right after this one.
  std::string& p = paras_[size_t(para_)];
  std::string rest = p.substr(size_t(off_));
  p.resize(size_t(off_));
  paras_.insert(paras_.begin() + para_ + 1, rest);
  ++para_;
  off_ = 0;
  goal_ = 0;
  changed_ = true;
  relayout();
}

void MemoEdit::back_space() {
  // At offset 0 the paragraph is joined onto the previous one and the cursor lands at the join. At
  // the very start of the text nothing changes and changed_ is left as it was.
  if (off_ > 0) {
    paras_[size_t(para_)].erase(size_t(off_ - 1), 1);
    --off_;
  } else if (para_ > 0) {
    off_ = int(paras_[size_t(para_ - 1)].size());
    paras_[size_t(para_ - 1)] += paras_[size_t(para_)];
    paras_.erase(paras_.begin() + para_);
    --para_;
  } else {
    return;
  }
  changed_ = true;
  relayout();
  goal_ = col();
}

// The cursor does not move, so goal_ is kept. At a paragraph's end the next paragraph is joined
// on.
void MemoEdit::del() {
  std::string& p = paras_[size_t(para_)];
  if (off_ < int(p.size())) {
    p.erase(size_t(off_), 1);
  } else if (para_ + 1 < int(paras_.size())) {
    p += paras_[size_t(para_ + 1)];
    paras_.erase(paras_.begin() + para_ + 1);
  } else {
    return;
  }
  changed_ = true;
  relayout();
}

// The VLine is copied because erasing the paragraph invalidates lines_ until relayout. A screen
// line that is a whole paragraph removes that paragraph unless it is the only one; otherwise only
// the line's bytes are erased. Either way the cursor goes to the line's start, clamped to the
// paragraph.
void MemoEdit::del_line() {
  const VLine l = lines_[size_t(cursor_vline())];
  std::string& p = paras_[size_t(para_)];
  if (l.start == 0 && l.len == int(p.size()) && paras_.size() > 1) {
    paras_.erase(paras_.begin() + para_);
    para_ = std::min(para_, int(paras_.size()) - 1);
  } else {
    p.erase(size_t(l.start), size_t(l.len));
  }
  off_ = std::min(l.start, int(paras_[size_t(para_)].size()));
  changed_ = true;
  relayout();
}

// Deletes the rest of the word, then the blanks after it. It stays inside the paragraph and does
// nothing when the cursor is at the paragraph's end.
void MemoEdit::del_word_right() {
  std::string& p = paras_[size_t(para_)];
  size_t e = size_t(off_);
  while (e < p.size() && p[e] != ' ') ++e;
  while (e < p.size() && p[e] == ' ') ++e;
  if (e == size_t(off_)) return;
  p.erase(size_t(off_), e - size_t(off_));
  changed_ = true;
  relayout();
}

void MemoEdit::word_right() {
  const std::string& p = paras_[size_t(para_)];
  size_t e = size_t(off_);
  while (e < p.size() && p[e] != ' ') ++e;
  while (e < p.size() && p[e] == ' ') ++e;
  // Moves on to the next paragraph only when the cursor was already at the end of this one;
  // otherwise it stops at the paragraph's end.
  if (e >= p.size() && para_ + 1 < int(paras_.size()) && size_t(off_) == p.size()) {
    ++para_;
    off_ = 0;
  } else {
    off_ = int(e);
  }
  goal_ = col();
}

void MemoEdit::word_left() {
  // From the start of a paragraph it goes to the end of the previous one.
  if (off_ == 0) {
    if (para_ > 0) off_ = int(paras_[size_t(--para_)].size());
    goal_ = col();
    return;
  }
  const std::string& p = paras_[size_t(para_)];
  // Skips blanks backwards, then goes back to the first byte of that word.
  int b = off_ - 1;
  while (b > 0 && p[size_t(b)] == ' ') --b;
  while (b > 0 && p[size_t(b - 1)] != ' ') --b;
  off_ = b;
  goal_ = col();
}

void MemoEdit::end_of_text() {
  para_ = int(paras_.size()) - 1;
  off_ = int(paras_.back().size());
  goal_ = col();
}

void MemoEdit::apply_key(int key) {
  const int rows = bottom_ - top_ + 1;
  const int v = cursor_vline();
  // Keys in this switch work even when the text is only viewed; editing keys are handled below.
  switch (key) {
    case K_UP: set_cursor_vline(v - 1, goal_); return;
    case K_DOWN: set_cursor_vline(v + 1, goal_); return;
    case K_PGUP:
      // The view and the cursor both move by a window. PgDn keeps top_line_ from passing the point
      // where the last window is full.
      top_line_ = std::max(0, top_line_ - rows);
      set_cursor_vline(v - rows, goal_);
      return;
    case K_PGDN:
      top_line_ = std::min(std::max(0, int(lines_.size()) - rows), top_line_ + rows);
      set_cursor_vline(v + rows, goal_);
      return;
    case K_LEFT:
      if (off_ > 0) --off_;
      else if (para_ > 0) off_ = int(paras_[size_t(--para_)].size());
      goal_ = col();
      return;
    case K_RIGHT:
      if (off_ < int(paras_[size_t(para_)].size())) ++off_;
      else if (para_ + 1 < int(paras_.size())) ++para_, off_ = 0;
      goal_ = col();
      return;
    case K_HOME: set_cursor_vline(v, 0); goal_ = 0; return;
    // A very large goal makes set_cursor_vline clamp to the line's last column.
    case K_END: set_cursor_vline(v, 1 << 30); goal_ = col(); return;
    case K_CTRL_HOME:
    // Ctrl+Home and Ctrl+PgUp also reset goal_, so the next Up or Down keeps column 0.
    case K_CTRL_PGUP: para_ = off_ = goal_ = 0; return;
    case K_CTRL_PGDN: end_of_text(); return;
    case K_CTRL_LEFT: word_left(); return;
    case K_CTRL_RIGHT: word_right(); return;
    case K_INS:
      insert_ = !insert_;
      c_.set_cursor(insert_ ? CursorShape::Insert : CursorShape::Normal);
      return;
    case K_ESC:
      saved_ = false;
      done_ = true;
      return;
    case kCtrlW:
      saved_ = true;
      done_ = true;
      return;
    default: break;
  }
  if (!editable_) {
    // While only viewing, Enter moves down one line to column 0.
    if (key == K_ENTER) set_cursor_vline(v + 1, 0);
    return;
  }
  switch (key) {
    case K_ENTER: newline(); return;
    case K_BS: back_space(); return;
    case K_DEL: del(); return;
    case K_TAB:
      // The count is computed once from the current column: at column 6 with tab 4 it types 2
      // blanks. In overwrite mode the blanks replace text.
      for (int n = tab_ - col() % tab_; n > 0; --n) type_char(' ');
      return;
    case K_CTRL_Y: del_line(); return;
    case kCtrlT: del_word_right(); return;
    default: break;
  }
  // Any remaining code from 32 to 255 is typed as text.
  if (key >= 32 && key <= 255) type_char(uint8_t(key));
}

// Keys the editor has an action for but still offers to the user routine.
bool MemoEdit::configurable(int key) const {
  return key == K_CTRL_Y || key == kCtrlT || key == K_INS || key == K_ESC || key == kCtrlW;
}

int MemoEdit::ask(int mode) { return routine_ ? routine_(*this, mode) : ME_DEFAULT; }

std::string MemoEdit::run() {
  // The cursor shape is set for the current mode and the old shape restored on exit.
  CursorShape old = c_.set_cursor(insert_ ? CursorShape::Insert : CursorShape::Normal);
  done_ = saved_ = false;
  draw();
  // ME_INIT is asked again, with a redraw after each answer, until it answers ME_DEFAULT, for at
  // most 100 rounds.
  for (int i = 0; routine_ && i < 100 && ask(ME_INIT) != ME_DEFAULT; ++i) draw();
  draw();
  while (!done_) {
    KeyEvent k = c_.read_key();
    last_key_ = k.code;
    // A bound key bypasses both the user routine and apply_key.
    if (!k.is_mouse() && c_.bindings().find(k.code)) {
      xb::Value args[3] = {xb::Value("MEMOEDIT"), xb::Value(0), xb::Value("")};
      c_.bindings().find(k.code)->call(xb::Args(args, 3));
    } else if (k.is_mouse()) {
      // The mouse wheel scrolls by one line; every other mouse event is ignored.
      if (k.code == K_MWFORWARD) apply_key(K_UP);
      else if (k.code == K_MWBACKWARD) apply_key(K_DOWN);
    } else {
      bool known = configurable(k.code) || (k.code >= 32 && k.code <= 255) ||
                   k.code == K_UP || k.code == K_DOWN || k.code == K_LEFT || k.code == K_RIGHT ||
                   k.code == K_HOME || k.code == K_END || k.code == K_PGUP || k.code == K_PGDN ||
                   k.code == K_CTRL_HOME || k.code == K_CTRL_PGUP || k.code == K_CTRL_PGDN ||
                   k.code == K_CTRL_LEFT || k.code == K_CTRL_RIGHT || k.code == K_ENTER ||
                   k.code == K_BS || k.code == K_DEL || k.code == K_TAB;
      int answer = ME_DEFAULT;
      // The routine is asked only about configurable keys and keys without an action. Its mode
      // becomes ME_UNKEYX once the text has changed.
      if (routine_ && (configurable(k.code) || !known)) answer = ask(changed_ ? ME_UNKEYX : ME_UNKEY);
      // An unknown key with ME_DEFAULT is dropped. ME_IGNORE and every answer not listed below do
      // nothing. Answers from 1 to 31 run that key code's action.
      if (answer == ME_DEFAULT) {
        if (known) apply_key(k.code);
      } else if (answer == ME_DATA) {
        if (editable_ && k.code >= 32 && k.code <= 255) type_char(uint8_t(k.code));
      } else if (answer == ME_TOGGLEWRAP) {
        set_wrap(!wrap_);
      } else if (answer == ME_WORDRIGHT) {
        word_right();
      } else if (answer == ME_BOTTOMRIGHT) {
        end_of_text();
      } else if (answer >= 1 && answer <= 31) {
        apply_key(answer);
      }
    }
    draw();
    // ME_IDLE is sent only when no further key is waiting.
    if (!done_ && routine_ && c_.next_key().none()) {
      ask(ME_IDLE);
      draw();
    }
  }
  c_.set_cursor(old);
  // Any exit other than Ctrl+W answers the text exactly as passed in, soft breaks included.
  return saved_ ? text() : original_;
}

}  // namespace con
