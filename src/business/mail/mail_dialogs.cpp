/*
 * Holds the mail settings dialog and the editor for a message body. ZEVAPARSMAIL copies the stored
 * parameter record into local values and shared flag states, runs the dialog, and only when it is
 * confirmed writes all ten items back before WRITEMAILPARAMS saves them. The when and valid blocks
 * built here read the shared "active" state, so unchecking it skips the dependent fields and their
 * checks. starting_body and MOREBODY also serve the compose dialog.
 */
#include "business/mail/mail_dialogs.h"

#include <functional>
#include <memory>

#include "business/mail/alt_s_guard.h"
#include "business/mail/mail_controls.h"
#include "business/mail/mail_params.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/widgets/memo_edit.h"
#include "session/data_set.h"
#include "session/dialogs.h"
#include "session/users.h"
#include "ui/alert.h"
#include "ui/colors.h"
#include "ui/dropdown.h"
#include "ui/dialog_controls.h"
#include "ui/dialog_window.h"
#include "ui/get_ext.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace biz {
namespace {

using ui::BGetPtr;
using xb::Value;

xb::BlockPtr when(std::function<bool()> f) {
  return xb::make_block([f = std::move(f)](xb::Args) { return Value(f()); });
}

// Not empty while `active` holds (the fields are entered only then).
xb::BlockPtr not_empty_when(const ui::DialogState& active) {
  // The block gets the field as its first argument; anything else passes. The state is held
  // through its shared pointer, so a later toggle of the check box is seen, and only while it is
  // true does NKONTRW decide.
  return xb::make_block([active](xb::Args a) {
    auto g = a.empty() || !a[0].is_object() ? nullptr : std::dynamic_pointer_cast<con::GetField>(a[0].object());
    if (!g || !active->bool_or(false)) return Value(true);
    return Value(ui::NKONTRW(*g));
  });
}

xb::BlockPtr port_in_range() {
  return xb::make_block([](xb::Args a) {
    auto g = a.empty() || !a[0].is_object() ? nullptr : std::dynamic_pointer_cast<con::GetField>(a[0].object());
    if (!g) return Value(true);
    const double p = g->value().num_or(0);
    // 0 is accepted here and is stored as 25 when the dialog is saved.
    if (p >= 0 && p <= 65535) return Value(true);
    ui::alert(xb::pl("Numer portu musi mieścić się w zakresie 1-65535 (0 oznacza 25)."));
    return Value(false);
  });
}

std::string trimmed(const Value& v) { return std::string(xb::alltrim(v.str_or())); }

// "Hasło": a new password in the masked box; Esc keeps the old one.  A
// password the settings file could not carry back is refused.
void ask_password(std::string& password) {
  // Esc gives no value and keeps the old password; a typed one is kept untrimmed here and trimmed
  // only when it is scrambled on save.
  std::optional<std::string> typed = session::H_GETBOXED(xb::pl("Hasło dostępu do serwera"), "MAIL", 20);
  if (!typed) return;
  if (!password_storable(*typed)) {
    ui::alert(xb::pl("Tego hasła nie można zapisać w ustawieniach.;Proszę podać inne hasło."));
    return;
  }
  password = *typed;
}

}  // namespace

// Each "%n" becomes the trimmed user name and "%f1" to "%f3" driver parameters 7 to 9; the search
// goes on after the inserted text, so that text is not expanded again. For example, "Pozdrawia %n"
// for user "Jan" gives "Pozdrawia Jan", padded to 60.
std::string starting_body() {
  std::string body = mail_text(10);
  auto replace = [&body](const std::string& from, const std::string& to) {
    for (size_t p = 0; (p = body.find(from, p)) != std::string::npos; p += to.size()) body.replace(p, from.size(), to);
  };
  replace("%n", std::string(xb::alltrim(session::USER_NAME())));
  for (int i = 1; i <= 3; ++i)
    replace("%f" + std::to_string(i), trimmed(session::SETDRVRPAR(Value(6 + i))));
  if (body.size() < 60) body = xb::padr(body, 60);
  return body;
}

bool MOREBODY(std::string& text) {
  // Without a console the text is left alone and false is returned.
  if (!con::has_active_console()) return false;
  con::Console& c = con::active_console();
  ui::DialogFrame frame;
  ui::DialogWindowSpec spec;
  spec.row = 5;
  spec.col = 1;
  spec.height = 14;
  spec.width = 79;
  spec.title = xb::pl("Treść wiadomości");
  ui::DLGALERTPROLOG(spec);
  c.write_at(0, 0, xb::pl("Ctrl+W - wyjście z zapisem; Esc - rezygnacja"));
  // The color is switched for the editor only and set back before the window is closed.
  const std::string old_color = c.set_color(ui::color_var("C_I1"));
  con::MemoEdit editor(c, 1, 0, 14, 79, std::string(xb::alltrim(text)), true);
  std::string edited = editor.run();
  const bool kept = editor.saved();
  c.set_color(old_color);
  ui::DLGALERTEPILOG();
  // `text` changes only when the editor says it was saved; the editor starts from the trimmed text
  // and its result is trimmed at the end.
  if (kept) text = std::string(xb::rtrim(edited));
  return kept;
}

bool ZEVAPARSMAIL() {
  AltSGuard alt_s;
  Value& r = mail_record();
  // The flags are shared values so that the check boxes and the when and valid blocks see one
  // state.
  ui::DialogState active = std::make_shared<Value>(Value(mail_flag(1)));
  ui::DialogState copy = std::make_shared<Value>(Value(mail_flag(9)));
  ui::DialogState log = std::make_shared<Value>(Value(mail_flag(5)));
  ui::DialogState erase = std::make_shared<Value>(Value(mail_flag(8)));
  Value server(xb::padr(mail_text(2), 40)), sender(xb::padr(mail_text(3), 40));
  Value port{double(mail_port())}, folder(xb::padr(mail_text(7), 60)), body(xb::padr(mail_text(10), 255));
  // The password is kept unscrambled only in this local and is scrambled again when the dialog is
  // saved.
  std::string password = unscramble_password(mail_text(4));
  auto on = when([active] { return active->bool_or(false); });
  std::string more_body;
  std::vector<BGetPtr> f;
  f.push_back(session::check_box(0, 0, "MAIL", xb::pl("        Obsługa poczty aktywna: "), active));
  f.push_back(
      mail_entry(server, 1, 0, xb::pl("     Serwer poczty wychodzącej: "), "@S30", not_empty_when(active), on));
  f.push_back(mail_button(1, 64, xb::pl("Hasło"), [&password] { ask_password(password); }, on));
  f.push_back(mail_entry(sender, 2, 0, "                 Adres nadawcy: ", "@S40", not_empty_when(active), on));
  f.push_back(session::check_box(3, 0, "MAIL", "       Kopia poczty do nadawcy: ", copy, on));
  f.push_back(session::check_box(4, 0, "MAIL", xb::pl("Zapis historii wysyłki do logu: "), log, on));
  f.push_back(mail_entry(port, 5, 0, "                   Numer portu: ", "99999", port_in_range(), on));
  f.push_back(
      mail_entry(folder, 6, 0, xb::pl("      Folder plików do wysyłki: "), "@S40", not_empty_when(active), on));
  // The erase check box and the body have no when-block, so they can be entered even while mail is
  // inactive.
  f.push_back(session::check_box(7, 0, "MAIL", xb::pl("  Kasowanie plików po wysłaniu: "), erase));
  f.push_back(mail_entry(body, 8, 0, xb::pl("                         Treść: "), "@S30"));
  f.push_back(mail_button(8, 64, xb::pl("Więcej"), [&body] {
    std::string t = body.str_or();
    if (MOREBODY(t)) body = Value(xb::padr(t, std::max<long>(255, long(t.size()))));
    show_fields_again();
  }));
  f.push_back(ui::static_text(9, 0, xb::pl("%f1...%f3 - nazwa firmy; %n - nazwisko użytkownika")));
  if (!session::run_dialog(xb::pl("Obsługa poczty"), std::move(f), 9, 30)) return false;
  // A port of 0 is saved as 25.
  const int p = int(port.num_or(25));
  r.items()[0] = Value(active->bool_or(false));
  r.items()[1] = Value(trimmed(server));
  r.items()[2] = Value(trimmed(sender));
  r.items()[3] = Value(scramble_password(std::string(xb::alltrim(password))));
  r.items()[4] = Value(log->bool_or(false));
  r.items()[5] = Value(p == 0 ? 25 : p);
  r.items()[6] = Value(trimmed(folder));
  // A flag whose state is not a logical is saved as true for erase and copy, but as false for
  // active and log.
  r.items()[7] = Value(erase->bool_or(true));
  r.items()[8] = Value(copy->bool_or(true));
  r.items()[9] = Value(std::string(xb::rtrim(body.str_or())));
  // The record is changed in memory before it is written; a failed write shows an alert and true
  // is still returned.
  if (!WRITEMAILPARAMS()) ui::alert(xb::pl("Nie udało się zapisać parametrów poczty."));
  return true;
}

}  // namespace biz
