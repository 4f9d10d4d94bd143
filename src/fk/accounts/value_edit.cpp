/*
 * VALEDIT edits one value in place, outside any form, through a single GetField bound to a local
 * copy of the value. A modal loop redraws the field and hands each key to on_key. On_key looks the
 * key up in kEditKeys: Finish and Escape end the loop, other actions go to apply, and plain codes
 * are typed. Only Finish writes the buffer back to the copy, and Escape resets the copy to the
 * start value. The cursor shape in force before the edit is put back at the end, and
 * register_value_edit exposes the routine by name.
 */
#include "fk/accounts/value_edit.h"

#include "console/console.h"
#include "console/keys.h"
#include "console/screen_keeper.h"
#include "console/widgets/get_field.h"
#include "ui/read_modal.h"
#include "xbase/args.h"
#include "xbase/routines.h"

namespace fk {
namespace {

constexpr int kCtrlT = 20;
constexpr int kCtrlU = 21;

// One row of the key table; value_edit_action scans the rows in order and the first row with an
// equal code wins.
struct EditKey {
  int key;
  EditAction action;
};

// The keys of the one-field editor.  Ctrl+W and Ctrl+End share a code.
constexpr EditKey kEditKeys[] = {
    {con::K_UP, EditAction::kFinish},         {con::K_DOWN, EditAction::kFinish},
    {con::K_PGUP, EditAction::kFinish},       {con::K_PGDN, EditAction::kFinish},
    {con::K_CTRL_HOME, EditAction::kFinish},  {con::K_CTRL_W, EditAction::kFinish},
    {con::K_ENTER, EditAction::kFinish},      {con::K_ESC, EditAction::kEscape},
    {kCtrlU, EditAction::kUndo},              {con::K_INS, EditAction::kToggleInsert},
    {con::K_HOME, EditAction::kHome},         {con::K_END, EditAction::kEnd},
    {con::K_LEFT, EditAction::kLeft},         {con::K_RIGHT, EditAction::kRight},
    {con::K_CTRL_LEFT, EditAction::kWordLeft}, {con::K_CTRL_RIGHT, EditAction::kWordRight},
    {con::K_BS, EditAction::kBackSpace},      {con::K_DEL, EditAction::kDelete},
    {kCtrlT, EditAction::kDeleteWord},        {con::K_CTRL_Y, EditAction::kDeleteToEnd},
};

// Finish and Escape are no-ops here because on_key ends the loop on them before apply is reached.
void apply(con::GetField& g, EditAction a) {
  switch (a) {
    case EditAction::kUndo: g.undo(); break;
    // The insert mode lives in ui::READINSERT, which draw also reads to choose the cursor shape on
    // the next redraw.
    case EditAction::kToggleInsert: ui::READINSERT(!ui::READINSERT()); break;
    case EditAction::kHome: g.home(); break;
    case EditAction::kEnd: g.end(); break;
    case EditAction::kLeft: g.left(); break;
    case EditAction::kRight: g.right(); break;
    case EditAction::kWordLeft: g.word_left(); break;
    case EditAction::kWordRight: g.word_right(); break;
    case EditAction::kBackSpace: g.back_space(); break;
    case EditAction::kDelete: g.del(); break;
    case EditAction::kDeleteWord: g.del_word_right(); break;
    case EditAction::kDeleteToEnd: g.del_end(); break;
    case EditAction::kFinish:
    case EditAction::kEscape: break;
  }
}

}  // namespace

std::optional<EditAction> value_edit_action(int key) {
  for (const EditKey& k : kEditKeys)
    if (k.key == key) return k.action;
  return std::nullopt;
}

xb::Value VALEDIT(int row, int col, const xb::Value& value, std::string_view picture, std::string_view colour) {
  // Without a console there is no loop at all, and the input comes back untouched.
  if (!con::has_active_console()) return value;
  con::Console& c = con::active_console();
  // `place` is what the field is bound to; `value` stays intact as the restore point for Esc.
  xb::Value place = value;
  std::string pair;
  // One colour serves for both states, e.g. "W/B" gives "W/B,W/B"; an empty colour leaves the pair
  // empty.
  if (!colour.empty()) pair = std::string(colour) + "," + std::string(colour);
  auto g = con::GetField::make(row, col, con::ref_binding(place), "", std::string(picture), pair);
  g->set_focus();
  const con::CursorShape shape = c.cursor_shape();
  auto draw = [&] {
    c.set_cursor(ui::READINSERT() ? con::CursorShape::Insert : con::CursorShape::Normal);
    g->display(c);
  };
  auto on_key = [&](const con::KeyEvent& k) {
    const std::optional<EditAction> a = value_edit_action(k.code);
    if (a == EditAction::kEscape) {
      g->undo();
      g->kill_focus();
      place = value;
      return con::Turn::End;
    }
    if (a == EditAction::kFinish) {
      // The buffer is assigned only when it changed, so an untouched field leaves `place` equal to
      // `value`.
      if (g->changed()) g->assign();
      g->kill_focus();
      return con::Turn::End;
    }
    if (a) {
      apply(*g, *a);
    } else if (k.code >= 32 && k.code <= 255) {
      g->type_char(uint8_t(k.code), ui::READINSERT());
    }
    return con::Turn::Go;
  };
  con::ModalLoop loop;
  loop.draw = draw;
  loop.on_key = on_key;
  con::run_modal(c, loop);
  // Drawn once more after kill_focus so the field is left on screen in its unfocused look.
  g->display(c);
  c.set_cursor(shape);
  return place;
}

void register_value_edit() {
  // Positional arguments: row, column, value, picture, colour.
  xb::routines::define("VALEDIT", [](xb::Args a) {
    return VALEDIT(xb::int_arg(a, 0), xb::int_arg(a, 1), xb::arg(a, 2), xb::str_arg(a, 3), xb::str_arg(a, 4));
  });
}

}  // namespace fk
