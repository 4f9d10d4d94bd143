/*
 * Runs a modal read over a list of GET fields and exposes its steps as routines. READMODAL moves
 * the module's single ReadState aside so a nested read keeps its own, draws the fields, then walks
 * positions. Controls (control_kind >= 0) go to button_reader; edit fields go to entry_reader
 * after passing pre-validation. The readers feed keys to GETAPPLYKEY or CBDBAPPLYKEY until the
 * field has an exit state. settle turns that state into the next position, unless SETNEXTPOS asked
 * for one. At the end, field positions, the bottom row, the Ins binding, the event mask and the
 * outer state are put back.
 */
#include "ui/read_modal.h"

#include <algorithm>

#include "console/console.h"
#include "console/screen_keeper.h"
#include "console/widgets/get_reader.h"
#include "ui/colors.h"
#include "ui/dropdown.h"
#include "ui/get_ext.h"
#include "ui/internal/args.h"
#include "ui/internal/table_state.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace ui {
namespace {

// A click on the register's Esc field (registers layer).
bool mouse_in_esc() {
  // The hook is looked up once; when the registers layer answers nothing, bool_or gives false.
  static const xb::routines::Hook in_esc(xb::rn::MOUSEINESC, xb::routines::no_answer);
  return in_esc().bool_or(false);
}

using con::GetField;
using con::GetPtr;
using con::KeyEvent;
using internal::call_if_defined;
using internal::console;
using xb::Value;

// killed is set by READKILL, updated feeds UPDATED(), and next_pos holds a SETNEXTPOS request.
// last_exit, last_pos and the bumped flags let settle skip refused fields and stop at the ends.
struct ReadState {
  bool killed = false, bumped_top = false, bumped_bottom = false;
  int last_exit = 0, last_pos = 0;
  GetPtr active;
  std::string var_name, proc_name;
  int proc_line = 0;
  std::vector<GetPtr> fields;
  bool updated = false;
  int next_pos = 0;
  bool validate = false;
  xb::BlockPtr mouse;
};

// There is one instance for the process; READMODAL swaps it out and back, so the routines always
// see the innermost running read.
ReadState& st() {
  static ReadState s;
  return s;
}

using internal::beep;

// The mouse buttons can be swapped through these memory variables; a missing or non-numeric
// variable keeps the default code.
int mouse_code(std::string_view var, int dflt) {
  const Value* v = xb::memvar::find(var);
  return v && v->is_num() ? int(v->num()) : dflt;
}
int active_click() { return mouse_code("DODMOUSEBTN", con::K_LBUTTONDOWN); }
int other_click() { return mouse_code("DODMOUSEBTNREV", con::K_RBUTTONDOWN); }
int active_double() { return mouse_code("DODMOUSEDBL", con::K_LDBLCLK); }
int other_double() { return mouse_code("DODMOUSEDBLREV", con::K_RDBLCLK); }

// A field is hit on its own row, from its column up to col + width - 1; the width is at least 1,
// so an empty field still takes a click.
bool on_field(const GetField& g, const KeyEvent& k) {
  int w = std::max(1, const_cast<GetField&>(g).width());
  return k.wrow == g.row() && k.wcol >= g.col() && k.wcol < g.col() + w;
}

// Position (1-based) of the field of the running read under the mouse, 0
// when none.
int field_under(const KeyEvent& k) {
  const std::vector<GetPtr>& f = st().fields;
  for (size_t i = 0; i < f.size(); ++i)
    if (on_field(*f[i], k)) return int(i) + 1;
  return 0;
}

// A missing block or a non-logical answer counts as true.
bool call_logical(const xb::BlockPtr& b, GetField& g, bool flag) {
  if (!b) return true;
  Value r = call_block(b, g, {Value(flag)});
  return r.is_bool() ? r.boolean() : true;
}

// These are the keys after which the key-validation block runs: the deletion keys handled in
// GETAPPLYKEY and every printable code 32..255.
bool is_edit_key(int code) {
  switch (code) {
    case con::K_BS: case con::K_CTRL_BS: case con::K_DEL: case 403: case con::K_CTRL_Y: case 21:
      return true;
    default:
      return code >= 32 && code <= 255;
  }
}

void set_cursor_for_insert(con::Console& c) {
  c.set_cursor(con::read_settings().insert ? con::CursorShape::Insert : con::CursorShape::Normal);
}

// A single block is shared by every read; READMODAL binds it to Ins for the read's duration.
xb::BlockPtr gpaste_block() {
  static xb::BlockPtr b = xb::make_block([](xb::Args) {
    GPASTE();
    return Value();
  });
  return b;
}

// Movement rules from position p with the field's exit state.
int settle(int pos) {
  ReadState& s = st();
  const int n = int(s.fields.size());
  int state = pos == 0 ? con::GE_DOWN : s.fields[size_t(pos - 1)]->exit_state();
  if (state == con::GE_ESCAPE || state == con::GE_WRITE) return 0;
  if (state != con::GE_WHEN) {
    s.bumped_top = s.bumped_bottom = false;
    s.last_pos = pos;
  } else {
    state = s.last_exit;
  }
  int p = pos;
  switch (state) {
    case con::GE_UP: --p; break;
    case con::GE_DOWN: ++p; break;
    // After jumping to an end, the move carries on as Down or Up, so a refusing first or last
    // field is skipped inward.
    case con::GE_TOP: p = 1; s.bumped_top = true; state = con::GE_DOWN; break;
    case con::GE_BOTTOM: p = n; s.bumped_bottom = true; state = con::GE_UP; break;
    case con::GE_ENTER: ++p; break;
    default: break;
  }
  if (p < 1) {
    if (con::read_settings().read_exit || s.bumped_bottom) return 0;
    s.bumped_top = true;
    p = s.last_pos;
    state = con::GE_DOWN;
  } else if (p > n) {
    if (con::read_settings().read_exit || state == con::GE_ENTER || s.bumped_top) return 0;
    s.bumped_bottom = true;
    p = s.last_pos;
    state = con::GE_UP;
  }
  // This catches a fallback to last_pos that is itself outside 1..n.
  if (p < 1 || p > n) return 0;
  s.last_exit = state;
  s.fields[size_t(p - 1)]->set_exit_state(state);
  return p;
}

// Fields whose picture shows thousands separators are edited without them:
// each comma becomes a leading fill character so the width stays.
std::string edit_picture_without_commas(const std::string& picture) {
  size_t commas = size_t(std::count(picture.begin(), picture.end(), ','));
  std::string fill(commas, '\xB1');  // ▒
  std::string out;
  for (char ch : picture)
    if (ch != ',') out += ch;
  if (!out.empty() && out[0] == '@') {
    size_t blank = out.find(' ');
    if (blank == std::string::npos) return out;
    return out.substr(0, blank + 1) + fill + out.substr(blank + 1);
  }
  return fill + out;
}

// The bottom row is cleared only for fields that carry a help item, and not in a window tagged
// ID_W_DLG.
void clear_hint(GetField& g) {
  if (ext_slot(g, kHelpItem).is_nil()) return;
  con::Console& c = console();
  auto info = c.window_info(c.current_window());
  if (info && info->tag == "ID_W_DLG") return;
  c.clear(c.max_row(), 0, c.max_row(), c.max_col());
}

// Post-validation runs each time the inner key loop ends. A refusal reopens the field and
// remembers its buffer. The next exit is let through without validating (assigning a change unless
// Esc) when validation mode is off, or when the buffer is still the refused one.
void entry_reader(GetField& g) {
  con::Console& c = console();
  g.set_focus();
  const std::string picture = g.picture();
  // A numeric field with thousands separators is edited under the comma-free picture, and gets its
  // own picture back before the final display.
  bool commas = g.type() == 'N' && picture.find(',') != std::string::npos;
  if (commas) {
    g.set_picture(edit_picture_without_commas(picture));
    g.reset();
    g.display(c);
  }
  HELPDISPLINE(g);
  bool failed = false;
  std::string failed_buffer;
  while (g.exit_state() == con::GE_NOEXIT) {
    if (g.typed_out()) g.set_exit_state(con::GE_ENTER);
    while (g.exit_state() == con::GE_NOEXIT) {
      set_cursor_for_insert(c);
      g.display(c);
      GETAPPLYKEY(g, c.read_key(), st().mouse);
    }
    bool pass = failed && (!st().validate || g.buffer() == failed_buffer);
    if (pass) {
      if (g.exit_state() != con::GE_ESCAPE && g.changed()) {
        g.assign();
        st().updated = true;
      }
      break;
    }
    if (!GETPOSTVALIDATE(g)) {
      g.set_exit_state(con::GE_NOEXIT);
      failed = true;
      failed_buffer = g.buffer();
    }
  }
  clear_hint(g);
  g.kill_focus();
  if (commas) g.set_picture(picture);
  g.display(c);
}

// Unlike call_logical, a non-logical answer here refuses; a missing action accepts.
bool run_combo_action(GetField& g) {
  const Value& a = ext_slot(g, kAction);
  if (!a.is_block()) return true;
  Value r = call_block(a.block(), g);
  return r.is_bool() ? r.boolean() : false;
}

// The combo's action sees the exit state it is being left with; a refusal
// keeps the focus.
bool leave_combo(GetField& g, int to) {
  g.set_exit_state(to);
  bool ok = run_combo_action(g);
  g.set_exit_state(con::GE_NOEXIT);
  return ok;
}

void run_action(GetField& g) {
  Value a = ext_slot(g, kAction);
  if (a.is_block()) call_block(a.block(), g);
}

// The control reader: push buttons, OK, Cancel, check boxes, drop-downs,
// radio buttons and combo boxes.
void button_reader(GetField& g) {
  con::Console& c = console();
  if (!call_logical(g.pre_block(), g, false)) {
    g.set_exit_state(con::GE_WHEN);
    return;
  }
  const int kind = control_kind(g);
  const bool combo = kind == kComboBox;
  const bool valued = kind == kCheckBox || kind == kDropDown || kind == kRadio || combo;
  g.set_focus();
  HELPDISPLINE(g);
  g.set_exit_state(con::GE_NOEXIT);
  bool valid_called = false;
  bool combo_failed = false;
  while (g.exit_state() == con::GE_NOEXIT) {
    valid_called = false;
    if (combo) {
      set_cursor_for_insert(c);
    } else {
      c.set_cursor(con::CursorShape::None);
      g.reset();
    }
    g.display(c);
    KeyEvent k = c.read_key();
    const int code = k.code;
    const bool on_me = k.is_mouse() && on_field(g, k);
    // The order of checks sets precedence: hot keys, a click on another field, help keys, escape,
    // then the control's own keys.
    if (xb::BlockPtr hot = c.bindings().find(code)) {
      GETDOSETKEY(hot, g);
    } else if (code == active_click() && !on_me && field_under(k) > 0) {
      SETNEXTPOS(field_under(k));
      g.set_exit_state(con::GE_ENTER);
    } else if (code == con::K_F1) {
      HELPDISPTXT(g);
    } else if (code == con::K_SH_F1) {
      HELPEDIT(g);
    } else if (code == con::K_ESC || code == other_double()) {
      // Esc obeys the escape setting; a double click of the other button always leaves, and is
      // reported as Esc in the last key.
      if (con::read_settings().escape || code == other_double()) {
        g.set_exit_state(con::GE_ESCAPE);
        if (code == other_double()) c.set_last_key(con::K_ESC);
      }
    } else {
      const bool click = on_me && (code == active_click() || code == other_click());
      const bool space = code == con::K_SPACE && !combo;
      const bool opens = (kind == kDropDown || combo) &&
                         (code == con::K_TAB || (on_me && code == other_click()));
      const bool dbl = on_me && code == active_double();
      const bool enter_keys = code == con::K_ENTER || code == con::K_PGUP || code == con::K_PGDN || dbl;
      // Space, a click (not on combos), Tab or the other button on drop-downs and combos run the
      // action. VALID then follows with .F. for non-combos, unless the action left with Esc.
      if (valued && ((space || (click && !combo)) || opens)) {
        g.set_exit_state(con::GE_NOEXIT);
        run_action(g);
        if (g.exit_state() != con::GE_ESCAPE && !combo) {
          call_logical(g.post_block(), g, false);
          valid_called = true;
        }
      } else if (valued && enter_keys) {
        // Enter leaves as ENTER; PgUp, PgDn and a double click leave as WRITE, and a double click
        // reports PgDn as the last key.
        int to = code == con::K_ENTER ? con::GE_ENTER : con::GE_WRITE;
        if (dbl) c.set_last_key(con::K_PGDN);
        if (!combo || leave_combo(g, to)) g.set_exit_state(to);
      } else if (!valued && (enter_keys || space || click)) {
        if (kind == kCancelButton) {
          g.set_exit_state(con::GE_ESCAPE);
          c.set_last_key(con::K_ESC);
        } else if (kind == kOkButton) {
          g.set_exit_state(con::GE_WRITE);
          c.set_last_key(con::K_PGDN);
        } else {
          g.set_exit_state(con::GE_NOEXIT);
          run_action(g);
        }
      } else {
        int to = con::GE_NOEXIT;
        if (code == con::K_PGUP || code == con::K_PGDN) to = con::GE_WRITE;
        else if (code == con::K_UP || code == con::K_SH_TAB || (code == con::K_LEFT && !combo)) to = con::GE_UP;
        else if (code == con::K_DOWN || code == con::K_TAB || (code == con::K_RIGHT && !combo)) to = con::GE_DOWN;
        else if (code == con::K_CTRL_HOME) to = con::GE_TOP;
        else if (code == con::K_CTRL_END) to = con::GE_BOTTOM;
        if (to != con::GE_NOEXIT) {
          if (!combo || to == con::GE_WRITE || leave_combo(g, to)) g.set_exit_state(to);
        } else if (combo) {
          CBDBAPPLYKEY(g, k, st().mouse);
        } else if (!(code >= 1001 && code <= 1016)) {
          beep();
        }
      }
    }
    const int s = g.exit_state();
    // A combo leaving by anything but Esc assigns its change and runs VALID, with .T. only for
    // WRITE. The first refusal keeps the focus; a later one lets the field go.
    if (combo && s != con::GE_NOEXIT && s != con::GE_ESCAPE) {
      if (g.changed()) {
        g.assign();
        st().updated = true;
      }
      bool ok = call_logical(g.post_block(), g, s == con::GE_WRITE);
      valid_called = true;
      if (!ok && !combo_failed) {
        combo_failed = true;
        g.set_exit_state(con::GE_NOEXIT);
      }
    }
  }
  // Any exit but Esc that skipped VALID still runs it once, with .T.
  if (g.exit_state() != con::GE_ESCAPE && !valid_called) call_logical(g.post_block(), g, true);
  clear_hint(g);
  g.kill_focus();
  g.display(c);
}

// Validating field i (1-based) before a move or the end of the read.
bool validate_field(int i) {
  GetField& g = *st().fields[size_t(i - 1)];
  st().active = st().fields[size_t(i - 1)];
  g.set_focus();
  bool ok = true;
  int kind = control_kind(g);
  if (call_logical(g.pre_block(), g, true) && (kind < 0 || kind == kComboBox))
    ok = call_logical(g.post_block(), g, true);
  g.kill_focus();
  return ok;
}

// Answers the first field of the given kind in read order, or null when there is none.
GetPtr first_of_kind(int kind) {
  for (const GetPtr& g : st().fields)
    if (control_kind(*g) == kind) return g;
  return nullptr;
}

std::string read_var_name(const GetField& g) { return g.name(); }

}  // namespace

// --- steps of the read ---------------------------------------------------------

void GETDOSETKEY(const xb::BlockPtr& block, GetField& g) {
  if (g.has_focus() && g.changed()) {
    g.assign();
    st().updated = true;
  }
  Value args[3] = {Value(st().proc_name), Value(st().proc_line), Value(st().var_name)};
  block->call(xb::Args(args, 3));
  if (g.has_focus()) g.update_buffer();
  if (st().killed) g.set_exit_state(con::GE_ESCAPE);
}

// The steps are tried in order, and most return at once. before, buffer_before and pos_before are
// snapshots for the final changed test and for undoing a refused key.
void GETAPPLYKEY(GetField& g, const KeyEvent& key, const xb::BlockPtr& mouse) {
  con::Console& c = console();
  con::ReadSettings& rs = con::read_settings();
  BGet* bg = dynamic_cast<BGet*>(&g);
  if (bg) bg->CheckSelected(c, key);
  const int code = key.code;
  const bool ctrl = key.mods & con::kModCtrl;
  const Value before = g.var_get();
  const std::string buffer_before = g.buffer();
  const int pos_before = g.pos();
  auto finish = [&] {
    if (!before.same(g.var_get())) g.set_changed();
  };

  // 1. Hot keys (PgDn/Ctrl+C and Ins/Ctrl+V only with Ctrl).
  if (xb::BlockPtr hot = c.bindings().find(code); hot && ((code != 3 && code != 22) || ctrl)) {
    GETDOSETKEY(hot, g);
    finish();
    return;
  }
  // 2. Help.
  if (code == con::K_F1) {
    HELPDISPTXT(g);
    return;
  }
  if (code == con::K_SH_F1) {
    HELPEDIT(g);
    return;
  }
  // 3. Click of the active button.
  if (code == active_click()) {
    if (on_field(g, key)) {
      // A click on this field moves the cursor a step at a time toward the clicked column,
      // stopping when a step no longer moves it (for example, past the text).
      while (g.cursor_col() != key.wcol) {
        int old = g.pos();
        if (key.wcol > g.cursor_col()) g.GetField::right(); else g.GetField::left();
        if (g.pos() == old) break;
      }
    } else if (int other = field_under(key); other > 0) {
      SETNEXTPOS(other);
      g.set_exit_state(con::GE_ENTER);
    } else if (mouse_in_esc()) {
      g.undo();
      g.set_exit_state(con::GE_ESCAPE);
      c.set_last_key(con::K_ESC);
    } else if (mouse) {
      Value args[3] = {Value(key.wrow), Value(key.wcol), Value(0)};
      mouse->call(xb::Args(args, 3));
    }
    return;
  }
  // 4. Context menu.
  if (code == con::K_RBUTTONDOWN) {
    if (bg) bg->ContextMenu(c);
    return;
  }
  // 5. Escape.
  if (code == con::K_ESC || code == 0 || code == other_double()) {
    if (rs.escape || code == other_double()) {
      g.undo();
      g.set_exit_state(con::GE_ESCAPE);
      c.clear_keys();
      c.set_last_key(con::K_ESC);
    }
    return;
  }
  // 6. Copy.
  if (code == con::K_PGDN && ctrl) {
    if (bg) bg->ClipboardCopy();
    return;
  }
  bool handled = true;
  switch (code) {
    // 7. Leaving the field and insert mode.
    case con::K_UP: g.set_exit_state(con::GE_UP); break;
    case con::K_DOWN: g.set_exit_state(con::GE_DOWN); break;
    case con::K_ENTER: g.set_exit_state(con::GE_ENTER); break;
    case con::K_PGUP:
    case con::K_PGDN: g.set_exit_state(con::GE_WRITE); break;
    case con::K_CTRL_HOME: g.set_exit_state(con::GE_TOP); break;
    case con::K_CTRL_END: g.set_exit_state(con::GE_BOTTOM); break;
    case con::K_INS: rs.insert = !rs.insert; set_cursor_for_insert(c); break;
    // 8. Cursor and deletion.
    case con::K_HOME: g.home(); break;
    case con::K_END: g.end(); break;
    case con::K_RIGHT: g.right(); break;
    case con::K_LEFT: g.left(); break;
    case con::K_CTRL_RIGHT: g.word_right(); break;
    case con::K_CTRL_LEFT: g.word_left(); break;
    case con::K_BS: g.back_space(); break;
    case con::K_CTRL_BS: g.del_word_left(); break;
    case con::K_DEL: g.del(); break;
    case 403: g.del_word_right(); break;
    case con::K_CTRL_Y: g.del_end(); break;
    case 21: g.undo(); break;
    // 9. Values from the value block.
    case con::K_ALT_F1:
    case con::K_TAB: PUTVALUE(g); break;
    case con::K_CTRL_F1: PUTDEFAULT(g); break;
    default: handled = false;
  }
  // A click of the other button on the field itself puts the value, like Tab.
  if (!handled && code == other_click() && on_field(g, key)) {
    PUTVALUE(g);
    handled = true;
  }
  // 10. Characters.
  if (!handled && code >= 32 && code <= 255) {
    g.type_char(uint8_t(code), rs.insert);
    if (g.rejected()) {
      beep();
    } else if (g.typed_out() && !rs.confirm) {
      if (rs.bell) beep();
      g.set_exit_state(con::GE_ENTER);
    }
  }
  // 11. The selection follows unshifted keys.
  if (bg && code != con::K_MOUSEMOVE && code != con::K_MMLEFTDOWN && code != con::K_LBUTTONUP)
    bg->CheckUnSelected(c, key);
  // 12. Key validation.
  const Value& vk = ext_slot(g, kValidKey);
  // The key-validation block sees the new value already assigned. Any answer but .T. puts back the
  // variable, buffer and cursor and keeps the field open.
  if (is_edit_key(code) && vk.is_block() && g.has_focus()) {
    bool typed_out = g.typed_out();
    g.assign();
    Value r = call_block(vk.block(), g);
    if (!(r.is_bool() && r.boolean())) {
      g.var_put(before);
      g.restore_buffer(buffer_before, pos_before);
      g.set_typed_out(false);
      g.set_exit_state(con::GE_NOEXIT);
      (void)typed_out;
      g.display(c);
      beep();
      return;
    }
  }
  // 13. A changed variable marks the field changed.
  finish();
}

// After a READKILL the field leaves as Esc and reports WHEN as failed.
bool GETPREVALIDATE(GetField& g) {
  bool when = con::get_pre_validate(console(), g);
  if (st().killed) {
    g.set_exit_state(con::GE_ESCAPE);
    return false;
  }
  return when;
}

// After a READKILL VALID reports success, so entry_reader stops retrying and leaves with the Esc
// state.
bool GETPOSTVALIDATE(GetField& g) {
  bool valid = con::get_post_validate(console(), g, &st().updated);
  if (st().killed) {
    g.set_exit_state(con::GE_ESCAPE);
    return true;
  }
  return valid;
}

// --- the read ---------------------------------------------------------------

const std::vector<std::pair<std::string, std::string>>& read_help_texts() {
  // The texts are built once. "@RULE" lines become a 76-column rule and other lines go through
  // xb::pl; lines are joined with CR LF between a rule at the start and one at the end.
  static const std::vector<std::pair<std::string, std::string>> texts = [] {
    const std::string rule(76, '\xC4');  // ─
    auto join = [&](std::vector<std::string> lines) {
      std::string out = rule;
      for (const std::string& l : lines) out += "\r\n" + (l == "@RULE" ? rule : xb::pl(l));
      return out + "\r\n" + rule;
    };
    return std::vector<std::pair<std::string, std::string>>{
        {"KLAWISZEGETA",
         join({"Klawisze funkcyjne (sterowanie kursorem):", "@RULE", "Klawisze kursora (strzałki):",
               "  w prawo    - Kursor o znak w prawo", "  w lewo    - Kursor o znak w lewo",
               "  Ctrl+ w prawo - Kursor o słowo w prawo", "  Ctrl+ w lewo  - Kursor o słowo w lewo",
               "  w górę    - Przejście do poprzedniego pola", "  w dół    - Przejście do następnego pola",
               "Home      - Przejście do początku pola", "End      - Przejście do końca tekstu w polu",
               "Ctrl+Home    - Przejście do pierwszego pola", "Ctrl+End    - Przejście do ostatniego pola",
               "Ins      - Przełączenie trybu wstawiania/zamiany znaków", "@RULE",
               "Klawisze funkcyjne (klawisze edycyjne):", "@RULE", "Del      - Usunięcie znaku na kursorze",
               "BackSpace    - Usunięcie znaku przed kursorem",
               "Ctrl+Y    - Usunięcie wszystkich znaków na prawo od kursora",
               "Ctrl+U    - Odzyskuje początkową wartość pola"})},
        {"KLAWISZEDROPDOWNA",
         join({"Naciśnięcie klawisza spacji lub tabulacji na tym polu",
               "spowoduje wyświetlenie listy wartości dla tego pola.", "Należy przesunąc kursor na właściwą wartość",
               "i klawiszem Enter zatwierdzić wybór."})},
        {"KLAWISZEBUTTONA",
         join({"Naciśnięcie klawisza spacji lub Enter lub na tym polu", "spowoduje wykonanie związanej z nim akcji."})},
        {"KLAWISZEBOOLEANA",
         join({"Naciśnięcie klawisza spacji na tym polu", "włączy - [X] lub wyłączy - [ ] opcję dotyczącą tego pola."})},
        {"KLAWISZERADIO", join({"Naciśnięcie klawisza spacji na tym polu", "wybierze opcję dotyczącą tego pola."})},
    };
  }();
  return texts;
}

namespace {
// The texts are handed to HLPPUT once per process, and only if that routine is defined.
void put_help_texts_once() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const auto& [key, text] : read_help_texts()) call_if_defined("HLPPUT", {Value(key), Value(text)});
}
}  // namespace

bool READMODAL(const std::vector<GetPtr>& fields, const ReadOptions& o) {
  // An empty list returns .F. at once, leaving the state, bindings and screen untouched.
  if (fields.empty()) return false;
  con::Console& c = console();
  // The outer read's state is moved aside, so its fields and flags come back unchanged when this
  // read ends.
  ReadState saved = std::move(st());
  st() = ReadState{};
  const int bottom = c.max_row();
  // The bottom row is saved because hints and CMT write over it; it is restored after the loop.
  con::ScreenKeeper bottom_row(c, bottom, 0, bottom, c.max_col());
  // During the read, Ins pastes the clipboard through GPASTE; the previous binding is put back at
  // the end.
  xb::BlockPtr old22 = c.bindings().bind(con::K_INS, gpaste_block());
  const int old_mask = c.set_event_mask(con::INKEY_ALL);  // the read handles the mouse
  put_help_texts_once();

  ReadState& s = st();
  s.fields = fields;
  s.validate = o.validate;
  s.mouse = o.mouse;
  std::vector<std::pair<int, int>> origin;
  // Fields are shifted by the offsets. A prompt is drawn at the field's place and the field moves
  // right by its length. Static text coloured "N/N" takes the part of the current colour before
  // the first comma. The original positions are restored afterwards.
  for (const GetPtr& g : fields) {
    origin.emplace_back(g->row(), g->col());
    g->set_pos(g->row() + o.row_offset, g->col() + o.col_offset);
    Value prompt = ext_slot(*g, kPrompt);
    if (prompt.is_str() && !prompt.str().empty()) {
      c.write_at(g->row(), g->col(), prompt.str());
      g->set_pos(g->row(), g->col() + int(prompt.str().size()));
    }
    if (control_kind(*g) == kStaticText && g->color() == "N/N") {
      std::string cur = c.color();
      g->set_color(cur.substr(0, cur.find(',')));
    }
    g->display(c);
    Value descr = ext_slot(*g, kDescript);
    if (descr.is_str() && !descr.str().empty()) c.write_at(g->row(), g->col() + field_width(*g), descr.str());
  }
  // The first entry of the call stack is stored as the procedure name passed to hot-key blocks.
  std::vector<std::string> stack = xb::call_stack();
  s.proc_name = stack.empty() ? std::string() : stack.front();

  int pos = settle(0);
  while (pos != 0) {
    GetPtr g = fields[size_t(pos - 1)];
    s.active = g;
    s.var_name = read_var_name(*g);
    if (control_kind(*g) >= 0) {
      button_reader(*g);
    } else if (GETPREVALIDATE(*g)) {
      entry_reader(*g);
    }
    const int state = g->exit_state();
    const bool requested = s.next_pos > 0;
    // A SETNEXTPOS request outranks settle and is used once.
    int next = requested ? s.next_pos : settle(pos);
    s.next_pos = 0;
    // In validation mode, a requested move validates each field from the current one toward the
    // target, excluding the target; ending the read validates every field. The first failure
    // becomes the next position. For example, at field 2 requesting 5, fields 2, 3 and 4 are
    // checked.
    if (s.validate && state != con::GE_ESCAPE) {
      if (requested && next != pos) {
        int step = next > pos ? 1 : -1;
        for (int i = pos; i != next; i += step)
          if (!validate_field(i)) {
            next = i;
            break;
          }
      } else if (next == 0) {
        for (int i = 1; i <= int(fields.size()); ++i)
          if (!validate_field(i)) {
            next = i;
            break;
          }
      }
      s.active = g;
    }
    // When the read would end, the first OK button's action runs for WRITE or ENTER and the first
    // Cancel button's for Esc, with the current field as argument. If the action changes the exit
    // state, settle picks the next position again.
    if (next == 0) {
      GetPtr button;
      if (state == con::GE_WRITE || state == con::GE_ENTER) button = first_of_kind(kOkButton);
      if (state == con::GE_ESCAPE) button = first_of_kind(kCancelButton);
      if (button) {
        Value a = ext_slot(*button, kAction);
        if (a.is_block()) call_block(a.block(), *g);
        if (g->exit_state() != state) next = settle(pos);
      }
    }
    // A requested position beyond the last field ends the read.
    if (next > int(fields.size())) next = 0;
    pos = next;
  }

  for (size_t i = 0; i < fields.size(); ++i) fields[i]->set_pos(origin[i].first, origin[i].second);
  bool updated = s.updated;
  bottom_row.restore();
  bottom_row.release();
  st() = std::move(saved);
  c.bindings().bind(con::K_INS, old22);
  c.set_event_mask(old_mask);
  return updated;
}

GetPtr GETACTIVE() { return st().active; }

GetPtr set_active(GetPtr g) {
  GetPtr old = st().active;
  st().active = std::move(g);
  return old;
}

void SETNEXTPOS(int n) { st().next_pos = n; }

GetPtr GETFROMLIST(int n) {
  if (n < 1 || n > int(st().fields.size())) return nullptr;
  return st().fields[size_t(n - 1)];
}

void READKILL() { st().killed = true; }
bool UPDATED() { return st().updated; }
void set_updated() { st().updated = true; }
const std::vector<GetPtr>& read_fields() { return st().fields; }

bool READEXIT(std::optional<bool> flag) {
  bool old = con::read_settings().read_exit;
  if (flag) con::read_settings().read_exit = *flag;
  return old;
}

bool READINSERT(std::optional<bool> flag) {
  bool old = con::read_settings().insert;
  if (flag) con::read_settings().insert = *flag;
  return old;
}

bool RANGECHECK(GetField& g, const Value& low, const Value& high) {
  // An unchanged field passes. Otherwise the value must lie within the bounds, inclusive, when all
  // three are numbers, dates or texts; mixed types fail. For example, 5 between 1 and 10 passes.
  if (!g.changed()) return true;
  Value v = g.value();
  if (v.is_num() && low.is_num() && high.is_num()) return v.num() >= low.num() && v.num() <= high.num();
  if (v.is_date() && low.is_date() && high.is_date())
    return !(v.date() < low.date()) && !(high.date() < v.date());
  if (v.is_str() && low.is_str() && high.is_str()) return v.str() >= low.str() && v.str() <= high.str();
  return false;
}

void CMT(std::string_view text) {
  con::Console& c = console();
  // The text is centred over the whole bottom row in C_K's colour, or "w/n" when that is empty;
  // the colour and cursor are put back.
  int row = c.row(), col = c.col();
  std::string color = color_var("C_K");
  std::string old = c.set_color(color.empty() ? "w/n" : color);
  c.write_at(c.max_row(), 0, xb::padc(text, c.max_col() + 1));
  c.set_color(old);
  c.set_pos(row, col);
}

void GPASTE() {
  con::Console& c = console();
  GetPtr g = st().active;
  std::string text;
  // Control characters, 127 and 255 are dropped. The text is cut to the buffer length while the
  // field has focus, otherwise to the field width, and is then pushed as typed keys.
  for (char ch : clipboard()) {
    uint8_t b = uint8_t(ch);
    if (b >= 32 && b != 127 && b != 255) text += ch;
  }
  if (g) {
    int width = g->has_focus() ? int(g->buffer().size()) : field_width(*g);
    if (int(text.size()) > width) text.resize(size_t(std::max(width, 0)));
  }
  c.push_text(text);
}

// --- registry ---------------------------------------------------------------

namespace {

using internal::int_arg;

using internal::field_arg;

std::vector<GetPtr> fields_of(const Value& list) {
  std::vector<GetPtr> out;
  // Anything but an array gives no fields, and elements that are not GET field objects are
  // skipped.
  if (!list.is_array()) return out;
  for (const Value& e : list.items())
    if (e.is_object())
      if (auto g = std::dynamic_pointer_cast<GetField>(e.object())) out.push_back(g);
  return out;
}

// A null field is answered as NIL.
Value obj(const GetPtr& g) { return g ? Value(xb::ObjectPtr(g)) : Value(); }

}  // namespace

void register_read_modal() {
  namespace r = xb::routines;
  r::define("READMODAL", [](xb::Args a) {
    ReadOptions o;
    o.row_offset = int_arg(a, 1);
    o.col_offset = int_arg(a, 2);
    // The arguments are the field list, then the row and column offsets, a mouse block, and the
    // validation flag.
    if (xb::arg(a, 3).is_block()) o.mouse = xb::arg(a, 3).block();
    o.validate = xb::arg(a, 4).bool_or(false);
    return Value(READMODAL(fields_of(xb::arg(a, 0)), o));
  });
  r::define("GETACTIVE", [](xb::Args a) {
    // Without arguments GETACTIVE answers the active field; with one it sets the active field,
    // which a non-field argument clears, and answers the previous one.
    if (a.empty()) return obj(GETACTIVE());
    GetPtr g;
    if (xb::arg(a, 0).is_object()) g = std::dynamic_pointer_cast<GetField>(xb::arg(a, 0).object());
    return obj(set_active(g));
  });
  r::define("SETNEXTPOS", [](xb::Args a) {
    if (xb::arg(a, 0).is_num()) SETNEXTPOS(int_arg(a, 0));
    return Value();
  });
  r::define("GETFROMLIST", [](xb::Args a) { return obj(GETFROMLIST(int_arg(a, 0))); });
  auto kill = [](xb::Args) {
    READKILL();
    return Value();
  };
  r::define("READKILL", kill);
  r::define("__KILLREAD", kill);
  r::define("UPDATED", [](xb::Args) { return Value(UPDATED()); });
  r::define("READEXIT", [](xb::Args a) {
    return Value(READEXIT(xb::arg(a, 0).is_bool() ? std::optional<bool>(xb::arg(a, 0).boolean()) : std::nullopt));
  });
  r::define("READINSERT", [](xb::Args a) {
    return Value(READINSERT(xb::arg(a, 0).is_bool() ? std::optional<bool>(xb::arg(a, 0).boolean()) : std::nullopt));
  });
  r::define("RANGECHECK", [](xb::Args a) {
    GetField* g = field_arg(a, 0);
    // The bounds are taken from arguments 2 and 3, with argument 1 unused; a non-field argument
    // passes.
    return Value(g ? RANGECHECK(*g, xb::arg(a, 2), xb::arg(a, 3)) : true);
  });
  r::define("__SETFORMAT", [](xb::Args a) {
    // One stored value is shared by all calls; each call answers the previous value and replaces
    // it when given an argument.
    static Value format;
    Value old = format;
    if (!a.empty()) format = a[0];
    return old;
  });
  r::define("CMT", [](xb::Args a) {
    CMT(xb::arg(a, 0).str_or());
    return Value();
  });
  r::define("GPASTE", [](xb::Args) {
    GPASTE();
    return Value();
  });
  r::define("GETPREVALIDATE", [](xb::Args a) {
    GetField* g = field_arg(a, 0);
    return Value(g ? GETPREVALIDATE(*g) : false);
  });
  r::define("GETPOSTVALIDATE", [](xb::Args a) {
    GetField* g = field_arg(a, 0);
    return Value(g ? GETPOSTVALIDATE(*g) : true);
  });
  r::define("GETAPPLYKEY", [](xb::Args a) {
    GetField* g = field_arg(a, 0);
    if (g) {
      // Only the key code is filled in, so mouse row and column keep the event's defaults.
      con::KeyEvent k;
      k.code = int_arg(a, 1);
      GETAPPLYKEY(*g, k, xb::arg(a, 2).is_block() ? xb::arg(a, 2).block() : nullptr);
    }
    return Value();
  });
  r::define("GETDOSETKEY", [](xb::Args a) {
    GetField* g = field_arg(a, 1);
    if (g && xb::arg(a, 0).is_block()) GETDOSETKEY(xb::arg(a, 0).block(), *g);
    return Value();
  });
}

}  // namespace ui
