// READMODAL: the one modal read loop of the toolkit's dialogs.  It runs a
// list of entry fields and controls (get_ext.h): draws prompts and
// descriptions, moves between fields by the movement rules (SETTLE), runs
// push buttons, OK/Cancel, check boxes, radio buttons, drop-downs and combo
// boxes through the control reader, handles the mouse, context help, hot
// keys and the clipboard, and validates the fields before the dialog may end.
//
// Read state: everything one read needs (killed and bumped flags, last
// direction and valid position, active field, read variable, caller, field
// list, updated flag, requested next position) lives in one record that
// READMODAL saves on entry and puts back on return, so reads nest (a
// field's action may run another dialog).
//
// Keys that share a code are told apart by the Ctrl flag: 22 is Ins (insert
// mode) and, with Ctrl, paste; 3 is PgDn (accept) and, with Ctrl, copy.
// Both paste and copy are hot keys of the read (GPASTE, bound to 22 only
// with Ctrl in entry fields).
//
// The platform's plain READ (con::read_fields) and the message boxes' own
// loops stay as they are; every dialog with fields (MYALERT's dialog form
// included) runs here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "console/widgets/get_field.h"
#include "xbase/value.h"

namespace ui {

struct ReadOptions {
  int row_offset = 0, col_offset = 0;
  xb::BlockPtr mouse;     // called with (mouse row, mouse column, 0) for clicks outside the fields
  bool validate = false;  // validate fields before a move away from them and before the end
};

// Runs the dialog; answers whether any field's variable was assigned.
bool READMODAL(const std::vector<con::GetPtr>& fields, const ReadOptions& o = {});

// Steps of the read, public for register screens.
void GETAPPLYKEY(con::GetField& g, const con::KeyEvent& key, const xb::BlockPtr& mouse = {});
bool GETPREVALIDATE(con::GetField& g);
bool GETPOSTVALIDATE(con::GetField& g);
void GETDOSETKEY(const xb::BlockPtr& block, con::GetField& g);

// The active field; set_active answers the previous one.
con::GetPtr GETACTIVE();
con::GetPtr set_active(con::GetPtr g);
void SETNEXTPOS(int n);
con::GetPtr GETFROMLIST(int n);
void READKILL();
bool UPDATED();
// Marks the running read updated (a value stored on the user's behalf).
void set_updated();
// The fields of the running read (empty outside a read).
const std::vector<con::GetPtr>& read_fields();
// Console settings: Up/Down leave the read; insert mode.  Answer the old value.
bool READEXIT(std::optional<bool> flag = std::nullopt);
bool READINSERT(std::optional<bool> flag = std::nullopt);
bool RANGECHECK(con::GetField& g, const xb::Value& low, const xb::Value& high);
void CMT(std::string_view text);
void GPASTE();

// The five built-in help texts of the read (key, CRLF-separated text).
const std::vector<std::pair<std::string, std::string>>& read_help_texts();

void register_read_modal();

}  // namespace ui
