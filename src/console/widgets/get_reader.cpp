/*
 * Drives entry fields through a read. get_apply_key turns one key into a cursor move, an edit or
 * an exit state; get_pre_validate and get_post_validate run the WHEN and VALID blocks. get_reader
 * loops on one field until its exit state is set and VALID passes, and read_fields picks the next
 * field from that exit state. The process-wide ReadSettings object is consulted on each key, and
 * Ins changes it for every later read.
 */
#include "console/widgets/get_reader.h"

#include <algorithm>

#include "console/console.h"
#include "xbase/ops.h"

namespace con {
namespace {

constexpr int kCtrlT = 20, kCtrlU = 21, kCtrlDel = 403;

void beep(Console& c) { c.tone(100, 1.0 / 18.2); }

// shared_from_this() requires the field to be owned by a shared_ptr, as make() ensures.
xb::Value call_with_field(const xb::BlockPtr& b, GetField& g) {
  xb::Value arg = xb::Value(xb::ObjectPtr(g.shared_from_this()));
  return b->call(xb::Args(&arg, 1));
}

}  // namespace

ReadSettings& read_settings() {
  static ReadSettings s;
  return s;
}

// A bound key first assigns a changed buffer, so the block sees the edits. The buffer is then
// reloaded in case the block changed the variable.
void get_apply_key(Console& c, GetField& g, const KeyEvent& key) {
  ReadSettings& rs = read_settings();
  if (xb::BlockPtr b = c.bindings().find(key.code)) {
    if (g.changed()) g.assign();
    xb::Value args[3] = {xb::Value("READ"), xb::Value(0), xb::Value(g.name())};
    b->call(xb::Args(args, 3));
    g.update_buffer();
    return;
  }
  // Ctrl+C shares PgDn's code: it copies (in fields that select), it
  // never accepts the read.
  if (key.code == K_PGDN && (key.mods & kModCtrl)) return;
  switch (key.code) {
    case K_UP: g.set_exit_state(GE_UP); return;
    case K_DOWN: g.set_exit_state(GE_DOWN); return;
    case K_ENTER: g.set_exit_state(GE_ENTER); return;
    case K_PGUP:
    case K_PGDN: g.set_exit_state(GE_WRITE); return;
    case K_CTRL_HOME: g.set_exit_state(GE_TOP); return;
    case K_CTRL_END: g.set_exit_state(GE_BOTTOM); return;
    case K_ESC:
      if (rs.escape) {
        g.undo();
        g.set_exit_state(GE_ESCAPE);
      }
      return;
    case K_INS:
      rs.insert = !rs.insert;
      c.set_cursor(rs.insert ? CursorShape::Insert : CursorShape::Normal);
      return;
    case kCtrlU: g.undo(); return;
    case K_HOME: g.home(); return;
    case K_END: g.end(); return;
    case K_RIGHT: g.right(); return;
    case K_LEFT: g.left(); return;
    case K_CTRL_RIGHT: g.word_right(); return;
    case K_CTRL_LEFT: g.word_left(); return;
    case K_BS: g.back_space(); return;
    case K_CTRL_BS: g.del_word_left(); return;
    case K_DEL: g.del(); return;
    case kCtrlT:
    case kCtrlDel: g.del_word_right(); return;
    case K_CTRL_Y: g.del_end(); return;
    default: break;
  }
  // Other control codes and codes above 255 are ignored.
  if (key.code < 32 || key.code > 255) return;
  g.type_char(uint8_t(key.code), rs.insert);
  if (g.rejected()) {
    beep(c);
    return;
  }
  // Typing past the end leaves the field with GE_ENTER unless the confirm setting is on.
  if (g.typed_out() && !rs.confirm) {
    if (rs.bell) beep(c);
    g.set_exit_state(GE_ENTER);
  }
}

// A WHEN result that is not logical counts as true. The field is redrawn whether or not it may be
// entered.
bool get_pre_validate(Console& c, GetField& g) {
  bool when = true;
  if (g.pre_block()) {
    xb::Value r = call_with_field(g.pre_block(), g);
    when = r.is_bool() ? r.boolean() : true;
  }
  g.set_exit_state(when ? GE_NOEXIT : GE_WHEN);
  g.display(c);
  return when;
}

bool get_post_validate(Console& c, GetField& g, bool* updated) {
  if (g.exit_state() == GE_ESCAPE) return true;
  // A bad date keeps the field open with the cursor at its start and nothing assigned.
  if (g.bad_date()) {
    g.home();
    g.set_typed_out(false);
    return false;
  }
  if (g.changed()) {
    g.assign();
    if (updated) *updated = true;
  }
  // reset() reloads the buffer from the value just assigned and re-arms the first-key clear before
  // VALID runs.
  g.reset();
  bool valid = true;
  if (g.post_block()) {
    xb::Value r = call_with_field(g.post_block(), g);
    valid = r.is_bool() ? r.boolean() : true;
    g.update_buffer();
  }
  g.display(c);
  return valid;
}

void get_reader(Console& c, GetField& g, bool* updated) {
  if (!get_pre_validate(c, g)) return;
  g.set_focus();
  // The previous cursor shape is kept so it can be restored when the field is left.
  CursorShape old = c.set_cursor(read_settings().insert ? CursorShape::Insert : CursorShape::Normal);
  while (g.exit_state() == GE_NOEXIT) {
    if (g.typed_out()) g.set_exit_state(GE_ENTER);
    while (g.exit_state() == GE_NOEXIT) {
      g.display(c);
      get_apply_key(c, g, c.read_key());
    }
    // A failing VALID puts the state back to GE_NOEXIT, so the outer loop keeps editing the same
    // field.
    if (!get_post_validate(c, g, updated)) {
      g.set_exit_state(GE_NOEXIT);
      beep(c);
    }
  }
  g.kill_focus();
  g.display(c);
  c.set_cursor(old);
}

// `direction` remembers the last move, so a field refused by WHEN is passed over the same way.
// More than twice the field count of refusals in a row ends the read: with 3 fields, that is the
// 7th refusal.
bool read_fields(Console& c, const std::vector<GetPtr>& fields, int start) {
  bool updated = false;
  if (fields.empty()) return false;
  for (const GetPtr& g : fields) g->display(c);
  const int last = int(fields.size()) - 1;
  int pos = std::clamp(start, 0, last);
  int direction = GE_DOWN;
  int refused = 0;  // fields refused in a row; all refusing ends the read
  while (true) {
    GetField& g = *fields[size_t(pos)];
    get_reader(c, g, &updated);
    int state = g.exit_state();
    if (state == GE_ESCAPE || state == GE_WRITE) break;
    if (state == GE_WHEN) {
      if (++refused > 2 * int(fields.size())) break;
      state = direction;
    } else {
      refused = 0;
    }
    // A refused field leaves the direction unchanged.
    if (g.exit_state() != GE_WHEN) direction = state == GE_UP || state == GE_BOTTOM ? GE_UP : GE_DOWN;
    int next = pos;
    switch (state) {
      case GE_UP: next = pos - 1; break;
      case GE_TOP: next = 0; direction = GE_DOWN; break;
      case GE_BOTTOM: next = last; direction = GE_UP; break;
      default: next = pos + 1; break;  // down, enter
    }
    // Past either edge, the read_exit setting ends the read; otherwise the position is clamped and
    // the direction reversed. Enter past the last field always ends the read.
    if (next < 0) {
      if (read_settings().read_exit) break;
      next = 0;
      direction = GE_DOWN;
    } else if (next > last) {
      if (read_settings().read_exit || state == GE_ENTER) break;
      next = last;
      direction = GE_UP;
    }
    pos = next;
  }
  return updated;
}

}  // namespace con
