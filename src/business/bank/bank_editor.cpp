/*
 * Browses the bank dictionary as rows {bank, standard, folder} and edits it through key actions
 * that call the dictionary functions and then rebuild the rows. Each key action's block holds the
 * rows' shared array, so refilling that array changes what the browse shows without handing it a
 * new one. The dialog of one bank binds the number and folder to values and the standard to a
 * drop-down of APODPCNV names, and stores them with ABANKPUT only when confirmed. Nothing reaches
 * the file until Enter calls ABANKWRITE.
 */
#include "business/bank/bank_editor.h"

#include <functional>
#include <memory>
#include <string>

#include "business/bank/bank_dictionary.h"
#include "business/bank/standards.h"
#include "console/keys.h"
#include "console/widgets/get_field.h"
#include "session/users.h"
#include "ui/alert.h"
#include "ui/browse.h"
#include "ui/dialog_controls.h"
#include "ui/dropdown.h"
#include "ui/get_ext.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/strfun.h"

namespace biz::bank {

namespace {

using xb::Value;

constexpr int kAltP = 281;

// The browsed rows {bank, standard, folder}; an empty dictionary shows one empty row.
void fill_rows(Value& rows) {
  // Cleared and refilled in place, so the browse, ADOK and every key block, which share this
  // array, all see the new rows.
  rows.items().clear();
  const Value dict = bank_dictionary();
  for (const Value& p : dict.items()) {
    const Value& v = p.items()[1];
    rows.items().push_back(Value::array({p.items()[0], v.items()[0], v.items()[1]}));
  }
  // bank_of gives "" for this empty row, so Alt+P skips it and Del asks to remove a bank that is
  // never stored.
  if (rows.items().empty()) rows.items().push_back(Value::array({Value(""), Value(""), Value("")}));
}

// The text of the GetField passed as the block's first argument; "" when that argument is not an
// object, not a GetField, or holds no string.
std::string field_text(xb::Args a) {
  if (a.empty() || !a[0].is_object()) return {};
  auto g = std::dynamic_pointer_cast<con::GetField>(a[0].object());
  return g && g->value().is_str() ? g->value().str() : std::string();
}

// The bank number's check: 6 characters without blanks; a bank that has a
// standard already is replaced only when the user says so.
bool bank_accepted(const std::string& typed) {
  // Blanks removed as ABANKPUT removes them, so "12 34 56" checks as "123456" and passes, while
  // "12345" is refused with the message.
  std::string bank;
  for (char c : typed) {
    if (c != ' ') bank += c;
  }
  if (bank.size() != 6) {
    ui::alert(xb::pl("Numer banku to 6 znaków (bez spacji)."));
    return false;
  }
  const Value stored = ABANKSCAN(bank);
  // A bank with no stored standard name is new and is accepted without asking.
  if (!stored.is_str()) return true;
  const std::string text = xb::pl("Bank o numerze: ") + bank + xb::pl(" ma już przypisany standard;") +
                           xb::pl("standard konwersji: ") + stored.str() + ".;" +
                           xb::pl("Kontynuacja spowoduje zastąpienie dotychczasowego;standardu nowym.");
  // Only the first button, the replacement, accepts the number.
  return ui::alert(text, {xb::pl("Zastąpienie"), xb::pl("Rezygnacja")}) == 1;
}

// The dialog of one bank: a new one (`bank` empty) or the current one.
void edit_bank(const std::string& bank) {
  const bool adding = bank.empty();
  Value number(xb::padr(bank, 6));
  // Padded to 64 so the field takes a folder of that length; the blanks are trimmed again before
  // storing.
  Value folder(xb::padr(adding ? std::string() : ABANKPATHSCAN(bank).str_or(), 64));
  Value list = ui::DDARNEW(Value(1L));
  for (const std::string& name : APODPCNV()) ui::DDARADD(list, Value(name), Value(name));
  const Value stored = adding ? Value() : ABANKSCAN(bank);
  // Shared with the drop-down, which writes the chosen name into it; a bank with no stored name
  // starts at the first standard's row.
  auto standard = std::make_shared<Value>(stored.is_str() ? stored : Value(standards().front().name));
  std::vector<ui::BGetPtr> fields;
  ui::AlertGetSpec s;
  s.binding = con::ref_binding(number);
  s.name = "NRBANKU";
  s.picture = "XXXXXX";
  s.prompt = xb::pl("Numer banku: ");
  if (adding) {
    s.valid = xb::make_block([](xb::Args a) { return Value(bank_accepted(field_text(a))); });
  } else {
    // An existing bank's number is never entered, so Alt+P cannot move its pair to another key.
    s.when = xb::make_block([](xb::Args) { return Value(false); });
  }
  fields.push_back(ui::ALERTGET(s));
  fields.push_back(ui::drop_down(1, 0, "STANDARD", xb::pl("   Standard: "), list, standard));
  ui::AlertGetSpec f;
  f.binding = con::ref_binding(folder);
  f.name = "KATALOG";
  f.picture = "@S40";
  f.prompt = xb::pl("Domyślny katalog eksportu: ");
  f.row = 2;
  fields.push_back(ui::ALERTGET(f));
  if (!ui::run_ok_cancel_dialog(xb::pl("Przypisanie standardu"), std::move(fields), 2, 10)) return;
  // The number goes as typed; ABANKPUT takes its blanks out.
  ABANKPUT(number.str_or(), standard->str_or(), std::string(xb::rtrim(folder.str_or())));
}

// A {key, block} pair: the block runs `act` with the browsed row (0 when none is given), refills
// the held rows and sets its second argument to true when one is passed.
Value key_action(int key, std::function<void(long row)> act, Value& rows) {
  xb::ArrayPtr held = rows.arr();
  return Value::array({Value(long(key)), Value(xb::make_block([act, held](xb::Args a) {
                         Value all(held);
                         act(a.empty() ? 0 : long(a[0].num_or(0)));
                         fill_rows(all);
                         if (a.size() > 1) a[1] = Value(true);
                         return Value();
                       }))});
}

}  // namespace

bool ABANKEWID() {
  if (!session::USER_RIGHT(Value(4L))) {
    ui::alert(xb::pl("Brak uprawnień do wykonania funkcji."));
    return false;
  }
  // Reloads, so the rows come from the file and changes left unwritten by an earlier call are
  // gone.
  ABANKINIT();
  Value rows = Value::array();
  fill_rows(rows);
  // The browsed rows are the variable ADOK for the key actions' blocks.
  xb::memvar::PrivateFrame privates;
  xb::memvar::make_private("ADOK") = rows;
  const xb::ArrayPtr held = rows.arr();
  // Rows are numbered from 1; a row outside the array gives "".
  const auto bank_of = [held](long row) {
    return row >= 1 && size_t(row) <= held->items.size() ? held->items[size_t(row) - 1].items()[0].str_or()
                                                          : std::string();
  };
  const Value actions = Value::array({
      key_action(con::K_INS, [](long) { edit_bank(""); }, rows),
      key_action(con::K_DEL, [bank_of](long row) { ABANKREMOVE(bank_of(row)); }, rows),
      key_action(kAltP, [bank_of](long row) {
        // Only a row whose bank still has a stored standard name opens the dialog.
        if (!bank_of(row).empty() && ABANKSCAN(bank_of(row)).is_str()) edit_bank(bank_of(row));
      }, rows),
  });
  const Value columns = Value::array({
      Value::array({Value("Bank"), Value("1"), Value(""), Value(false), Value(false), Value(6L)}),
      Value::array({Value("Standard"), Value(xb::make_block([](xb::Args a) {
                      const Value& r = xb::arg(a, 0);
                      return Value(xb::padl(r.is_array() ? r.items()[1].str_or() : std::string(), 19));
                    })),
                    Value(""), Value(false), Value(true), Value(19L)}),
      Value::array({Value("Katalog"), Value("3"), Value("@S46"), Value(false), Value(false), Value(46L)}),
  });
  Value start = Value::array({Value(), Value(""), Value(1L), Value(1L)});
  const Value title = Value::array({Value("Standardy konwersji"), Value(""),
                                    Value(xb::pl("Ins-dopisanie Del-usunięcie Alt+P-zmiana   Enter-wyjście z zapisem"))});
  // An answer of 0 is Esc; any other answer writes the file.
  const long answer = ui::ZEVAABROWSE(ui::BrowseRect{-1, -1, -1, -1}, columns, start, title, rows, 0, actions);
  if (answer == 0) {
    ABANKINIT();  // Esc: what was not written is dropped
    return false;
  }
  if (ABANKWRITE()) return true;
  ui::alert(xb::pl("Nie powiodło się zapisanie aktualnych;ustawień standardów konwersji,"));
  return false;
}

}  // namespace biz::bank
