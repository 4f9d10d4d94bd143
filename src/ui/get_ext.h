// Entry fields of the toolkit's dialogs: the 11-slot extension record every
// field carries in its cargo, the BGet field class (text selection with
// Shift and the mouse, clipboard, context menu) and the constructors of
// entry fields and controls (push buttons, OK, Cancel, check boxes,
// drop-downs, radio buttons, combo boxes, static texts).
//
// Extension record: the first element of the field's cargo, an array of
// kExtSlots values (slot numbers below are 1-based, as the properties name
// them).  ext() makes the cargo a one-element list holding a fresh record
// when it does not already hold one, so every field answers the properties.
//
// Selection (BGet): anchor `begin_select` and end `end_select` are buffer
// positions counted from 1; a selection exists while the anchor is above 0
// and the end is not negative.  It covers anchor .. end-1 when end >= anchor,
// else end+1 .. anchor.  Cursor moves made while a selection is being made
// carry the end with the cursor.
//
// Clipboard: one text for the whole run (the terminal has no system
// clipboard the program can reach).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "console/widgets/get_field.h"
#include "xbase/value.h"

namespace ui {

constexpr size_t kExtSlots = 11;
enum ExtSlot : size_t {
  kHelpName = 1, kHelpItem, kHelpChk, kPrompt, kDescript, kValidKey, kButton, kValueBlock, kAction,
  kControlValue, kComboPicture,
};

// Control kinds (slot 7; NIL: a plain entry field).
enum ControlKind : int {
  kPushButton = 0, kCancelButton = 1, kOkButton = 2, kCheckBox = 3, kDropDown = 4, kRadio = 5,
  kComboBox = 6, kStaticText = 7,
};

// The extension record of a field (created when missing).
std::vector<xb::Value>& ext(con::GetField& g);
// Slot n (1-based) of the record; with a value, stores and answers it.
xb::Value ext_slot(con::GetField& g, size_t n);
xb::Value ext_slot(con::GetField& g, size_t n, xb::Value v);
// The control kind, or -1 for a plain entry field.
int control_kind(con::GetField& g);

// WIDTH: length of the field's value formatted with its picture.
int field_width(con::GetField& g);
// HELPDISPLINE, HELPDISPTXT, HELPEDIT (through the help routines by name).
void HELPDISPLINE(con::GetField& g);
void HELPDISPTXT(con::GetField& g);
void HELPEDIT(con::GetField& g);
// PUTVALUE / PUTDEFAULT through the value block (slot 8).
void PUTVALUE(con::GetField& g);
void PUTDEFAULT(con::GetField& g);

// Clipboard of the run.
const std::string& clipboard();
void set_clipboard(std::string cp852);

class BGet : public con::GetField {
 public:
  static std::shared_ptr<BGet> make(int row, int col, xb::BlockPtr binding, std::string name = {},
                                    std::string picture = {}, std::string color = {});
  std::string class_name() const override { return "BGET"; }

  void display(con::Console& c) const override;
  void right() override;
  void left() override;
  void home() override;
  void end() override;
  void del() override;
  void kill_focus() override;

  // Before a key: a drag extends the selection, a shifted key starts one.
  void CheckSelected(con::Console& c, const con::KeyEvent& key);
  // After a key: kept while Shift is held, else cleared.
  void CheckUnSelected(con::Console& c, const con::KeyEvent& key);
  void ClearSelected();
  bool IsSelected() const { return begin_select_ > 0 && end_select_ >= 0; }
  // The selected buffer range [first, last], 0-based; false without one.
  bool selected_range(int* first, int* last) const;
  std::string selected_text() const;
  void ClipboardDel();
  void ClipboardCut();
  void ClipboardCopy();
  void ContextMenu(con::Console& c);
  bool SetTypeOut(const xb::Value& flag);

  int begin_select() const { return begin_select_; }
  int end_select() const { return end_select_; }

 private:
  BGet() = default;
  bool selecting() const { return is_select_; }
  void carry_end(int old_pos, bool toward_end);
  int pict_width() const;

  bool is_select_ = false;
  bool mouse_select_ = false;
  int begin_select_ = 0;
  int end_select_ = 0;
};

using BGetPtr = std::shared_ptr<BGet>;

// GETNEW: every entry field of the system is created here.
BGetPtr GETNEW(int row, int col, xb::BlockPtr binding, std::string name, std::string picture = {},
               std::string color = {});
// NORMALGET: a field at the cursor; the cursor moves right by its width.
BGetPtr NORMALGET(xb::BlockPtr binding, std::string_view name, std::string picture, xb::BlockPtr valid,
                  xb::BlockPtr when);
// GETCARGOPREPARE: attaches and fills the extension record.
con::GetField& GETCARGOPREPARE(con::GetField& g, const xb::Value& help, const xb::Value& prompt,
                               const xb::Value& descript, const xb::Value& valid_key,
                               const xb::Value& value_block);

struct AlertGetSpec {
  xb::BlockPtr binding;
  std::string name, picture;
  xb::BlockPtr when, valid;
  std::string prompt, descript, help;
  xb::BlockPtr valid_key;
  int row = 0, col = 0;
};
BGetPtr ALERTGET(const AlertGetSpec& s);

struct ButtonSpec {
  xb::Value label;  // text or block
  xb::BlockPtr action;
  std::string help;
  int row = 0, col = 0;
  int kind = kPushButton;
  xb::BlockPtr when, valid;
  xb::Value value;  // slot 10
  std::string color;
  std::string picture;
};
BGetPtr BUTTONNEW(const ButtonSpec& s);
// OK and Cancel buttons: set the exit state (6 / 7), then run `block`.
BGetPtr BUTTONOK(xb::BlockPtr block = {}, std::string help = {}, int row = 0, int col = 0,
                 xb::BlockPtr when = {});
BGetPtr BUTTONCANCEL(xb::BlockPtr block = {}, std::string help = {}, int row = 0, int col = 0,
                     xb::BlockPtr when = {});

// The field argument of a block call.
xb::Value field_value(con::GetField& g);
// Calls a block with the field (and more arguments).
xb::Value call_block(const xb::BlockPtr& b, con::GetField& g, std::vector<xb::Value> more = {});

void register_get_ext();

}  // namespace ui
