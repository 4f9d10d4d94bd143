// The compose dialog (ZEVASENDMAIL) with its recipient choice and file
// choice, and the opening of web and mail addresses.
#include <cerrno>
#include <memory>

#include "business/mail/alt_s_guard.h"
#include "business/mail/mail_controls.h"
#include "business/mail/mail_dialogs.h"
#include "business/mail/mail_params.h"
#include "business/mail/mail_send.h"
#include "console/console.h"
#include "console/keys.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "frame/module_identity.h"
#include "platform/cp852.h"
#include "platform/processes.h"
#include "platform/system_texts.h"
#include "registers/record_register.h"
#include "session/data_set.h"
#include "session/dialogs.h"
#include "tables/table_open.h"
#include "ui/alert.h"
#include "ui/browse.h"
#include "ui/dialog_controls.h"
#include "ui/file_dialogs.h"
#include "ui/get_ext.h"
#include "ui/read_modal.h"
#include "ui/status_line.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace biz {
namespace {

using ui::BGetPtr;
using xb::Value;

// Calls reg::SECUNSETT while it lives and reg::SECSETT when it ends, so every way out of
// ZEVASENDMAIL after it is made, the return on Esc included, makes the second call; copying is
// deleted so that call runs once.
struct RegisterKeysAside {
  RegisterKeysAside() { reg::SECUNSETT(); }
  ~RegisterKeysAside() { reg::SECSETT(); }
  RegisterKeysAside(const RegisterKeysAside&) = delete;
  RegisterKeysAside& operator=(const RegisterKeysAside&) = delete;
};

// The status line's text for the time the dialog and the sending take.
struct WaitNote {
  // The destructor empties the status line, whether the dialog ended by Esc or the sending
  // finished.
  WaitNote() { ui::KOMENT(xb::pl("Proszę czekać, trwa wysyłanie poczty...")); }
  ~WaitNote() { ui::KOMENT(""); }
  WaitNote(const WaitNote&) = delete;
  WaitNote& operator=(const WaitNote&) = delete;
};

// A table the recipients can be picked from: `number` is what ZEVAOPEN and ZEVACLOSE take, `alias`
// is looked up among the work areas, and the field of the third column is the one the addresses
// are read from.
struct AddressTable {
  int number;
  const char* alias;
  const char* columns[3][2];  // header, field
};
// kCustomers is used unless the module's symbol is "ZATR"; the missing-table alert is picked by
// the number 33.
constexpr AddressTable kCustomers{33, "KL", {{"Symbol", "KLIENT"}, {"Nazwa", "NAZWA1"}, {"E-mail", "TELEX"}}};
constexpr AddressTable kPersonnel{150, "PRACOW", {{"Nazwisko", "NAZWISKO"}, {"Imię", "IMIE"}, {"E-mail", "EMAIL"}}};

// The addresses of the marked rows, each followed by ";".
std::string marked_addresses(dbf::WorkArea& a, const std::vector<uint32_t>& marks, const char* field) {
  // A field that is not found (pos <= 0) skips every mark, and a record that cannot be reached or
  // holds a blank address is skipped too. For example, marks {4, 9} whose fields hold "a@x " and
  // "" give "a@x;".
  std::string out;
  const int pos = a.field_pos(field);
  for (uint32_t rec : marks) {
    if (pos <= 0 || !a.go_to(rec).is_ok()) continue;
    Value v;
    a.get_field(pos, v);
    const std::string address(xb::alltrim(v.str_or()));
    if (!address.empty()) out += address + ";";
  }
  return out;
}

// "Wybór": the marked rows' addresses appended to `to`.
void choose_recipients(Value& to) {
  const AddressTable& t = frame::identity(frame::Identity::kSymbol) == "ZATR" ? kPersonnel : kCustomers;
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  // With no work areas installed, `to` is left as it was.
  if (!areas) return;
  // Only a table this call opened is closed at the end, so a table the caller already had open
  // stays open.
  const bool was_open = areas->find_alias(t.alias) > 0;
  if (!was_open && !tables::ZEVAOPEN(t.number, t.alias, "HEP")) {
    ui::alert(xb::pl(t.number == 33 ? "Brak kartoteki klientów.;Adresatów trzeba wpisać ręcznie."
                                    : "Brak kartoteki pracowników.;Adresatów trzeba wpisać ręcznie."));
    return;
  }
  const int area = areas->find_alias(t.alias);
  // The area selected before is restored at the end, but only if select_number returned a positive
  // number.
  const int previous = areas->select_number(area);
  Value columns = Value::array();
  for (const auto& c : t.columns)
    columns.items().push_back(Value::array({Value(xb::pl(c[0])), Value(c[1]), Value("@!")}));
  const std::vector<uint32_t> marks =
      ui::MYLISTCHOOSE({-1, -1, -1, -1}, columns, Value(), Value::array({Value(""), Value("Zaz:"), Value("")}));
  // A separator is added before the chosen ones. For example, "a@x" with "b@y" marked gives
  // "a@x;b@y;", padded to 255, or kept at its own length when longer so that nothing is cut.
  std::string text(xb::alltrim(to.str_or()));
  if (!text.empty() && text.back() != ';') text += ";";
  if (dbf::WorkArea* a = areas->area(area)) text += marked_addresses(*a, marks, t.columns[2][1]);
  to = Value(xb::padr(text, std::max<long>(255, long(text.size()))));
  if (!was_open) tables::ZEVACLOSE(t.number);
  if (previous > 0) areas->select_number(previous);
}

// Both radios of one group share `priority`: the label block shows "(*)" on the radio whose value
// it holds, and pressing one stores its value and redraws every field so that the other radio's
// mark changes too.
BGetPtr radio(int row, int col, const std::string& prompt, int value, std::shared_ptr<int> priority) {
  auto shown = xb::make_block([value, priority](xb::Args) { return Value(*priority == value ? "(*)" : "( )"); });
  BGetPtr g = mail_button(
      row, col, "",
      [value, priority] {
        *priority = value;
        show_fields_again();
      },
      {}, ui::kRadio, shown);
  ui::ext_slot(*g, ui::kPrompt, Value(prompt));
  return g;
}

struct Composed {
  Value to, subject, body;
  // Starts at 3, the value of the "Normalna" radio; the radio high is 1.
  std::shared_ptr<int> priority = std::make_shared<int>(3);
};

// The dialog "Przygotowanie wiadomości"; false on Esc.
bool compose(Composed& m) {
  std::vector<BGetPtr> f;
  f.push_back(mail_entry(m.to, 0, 0, "Adresat: ", "@S54"));
  // The "Wybór" button is there only when driver parameters 1 and 4 are both positive.
  if (session::SETDRVRPAR(Value(1)).num_or(0) > 0 && session::SETDRVRPAR(Value(4)).num_or(0) > 0)
    f.push_back(mail_button(0, 64, xb::pl("Wybór"), [&m] {
      choose_recipients(m.to);
      show_fields_again();
    }));
  f.push_back(mail_entry(m.subject, 1, 0, "  Temat: ", "@S54"));
  f.push_back(mail_entry(m.body, 2, 0, xb::pl("  Treść: "), "@S54"));
  f.push_back(mail_button(2, 64, xb::pl("Więcej"), [&m] {
    std::string t = m.body.str_or();
    // A saved body is padded to at least 60 so the entry field keeps its width; a longer text is
    // kept whole.
    if (MOREBODY(t)) m.body = Value(xb::padr(t, std::max<long>(60, long(t.size()))));
    show_fields_again();
  }));
  f.push_back(radio(3, 0, xb::pl("Ważność: "), 3, m.priority));
  f.push_back(ui::static_text(3, 12, " Normalna"));
  f.push_back(radio(3, 22, "", 1, m.priority));
  f.push_back(ui::static_text(3, 25, " Wysoka"));
  return session::run_dialog(xb::pl("Przygotowanie wiadomości"), std::move(f), 3, 30);
}

// A value that is not an array gives an empty list; items that are not texts or are blank are
// dropped, and the rest are trimmed.
std::vector<std::string> text_list(const Value& files) {
  std::vector<std::string> out;
  if (!files.is_array()) return out;
  for (const Value& v : files.items())
    if (v.is_str() && !xb::alltrim(v.str()).empty()) out.push_back(std::string(xb::alltrim(v.str())));
  return out;
}

// xdg-open is tried only when DISPLAY or WAYLAND_DISPLAY is set, with the address turned from
// CP852 into UTF-8, and a result of 0 counts as opened; otherwise the address is shown so the user
// can open it by hand.
bool desktop_open(const std::string& address) {
  const bool desktop = !plat::env_text("DISPLAY").empty() || !plat::env_text("WAYLAND_DISPLAY").empty();
  if (desktop && plat::start_program("xdg-open", {plat::cp852_to_utf8(address)}) == 0) return true;
  ui::alert(xb::pl("Proszę otworzyć adres:;") + address);
  return false;
}

bool openable(const std::string& address, std::initializer_list<const char*> schemes) {
  for (unsigned char c : address)
    if (c <= 32 || c == 127) return false;
  const std::string low = xb::pl_lower(address);
  for (const char* s : schemes)
    if (low.rfind(s, 0) == 0 && low.size() > std::string(s).size()) return true;
  return false;
}

}  // namespace

// Unbinds only when a console is active; the destructor always calls bind_mail_key, which checks
// for a console itself.
AltSGuard::AltSGuard() {
  if (con::has_active_console()) con::active_console().bindings().unbind(con::alt_letter('s'));
}

AltSGuard::~AltSGuard() { bind_mail_key(); }

void bind_mail_key() {
  if (!con::has_active_console()) return;
  con::active_console().bindings().bind(con::alt_letter('s'), xb::make_block([](xb::Args) {
    ZEVASENDMAIL();
    return Value();
  }));
}

// Files are added one at a time: each dialog opens in the folder from mail text 7, an empty name
// ends the choice, and any answer but "Tak" to the question after each file ends it too. The same
// file can be picked twice.
std::vector<std::string> GETFILETOSEND() {
  std::vector<std::string> files;
  ui::FileDialogSpec spec;
  spec.title = xb::pl("Wybór załączników do wysyłki");
  spec.filters = {
      {"Wszystkie pliki", "*.*"}, {"Wydruki", "*.prn"}, {"Pliki tekstowe", "*.txt"}, {"Pliki PDF", "*.pdf"}};
  spec.flags = ui::kFileMustExist;
  spec.folder = std::string(xb::alltrim(mail_text(7)));
  for (;;) {
    const std::string name = ui::WIN_GETOPENFILENAME(spec);
    if (xb::alltrim(name).empty()) break;
    files.push_back(name);
    const std::string asked =
        xb::pl("Wybrane pliki: ") + std::to_string(files.size()) + xb::pl(";Dodać następny plik?");
    if (ui::alert(asked, {"Tak", "Nie"}) != 1) break;
  }
  return files;
}

// The checks come first, and the Alt+S guard is set before the file choice, so the key stays
// unbound through the file dialog and the compose dialog. The wait note's scope ends before the
// outcome is shown, so the status line is already clear then.
bool ZEVASENDMAIL(const Value& to, const Value& subject, const Value& files) {
  Composed m;
  // The padding gives the entry fields their widths, 255 for the addresses and 60 for the subject.
  m.to = Value(xb::padr(to.is_str() ? to.str() : default_send_to(), 255));
  m.subject = Value(xb::padr(subject.is_str() ? subject.str() : default_subject(), 60));
  m.body = Value(starting_body());
  const Value& r = mail_record();
  if (!r.is_array() || r.items().size() != kMailElements) {
    ui::alert(xb::pl("Brak parametrów poczty."));
    return false;
  }
  if (!mail_flag(1)) {
    ui::alert(xb::pl("Obsługa poczty nieaktywna."));
    return false;
  }
  AltSGuard alt_s;
  std::vector<std::string> chosen = text_list(files);
  if (chosen.empty()) chosen = GETFILETOSEND();
  if (chosen.empty()) {
    ui::alert(xb::pl("Nie wybrano plików do wysłania."));
    return false;
  }
  RegisterKeysAside keys;
  SendOutcome o;
  {
    WaitNote note;
    if (!compose(m)) {
      ui::alert(xb::pl("Rezygnacja z wysłania poczty."));
      return false;
    }
    // The addresses are passed with their padding, the subject is trimmed at both ends and the
    // body only at its end.
    SendRequest q{m.to.str_or(), std::string(xb::alltrim(m.subject.str_or())), std::string(xb::rtrim(m.body.str_or())),
                  *m.priority, chosen};
    o = send_mail(q);
  }
  ui::alert(o.message);
  return o.sent;
}

// A blank address gives false with no message; only the http, https and mailto schemes are passed
// on.
bool OPENWWW(const std::string& address) {
  const std::string a(xb::alltrim(address));
  if (a.empty()) return false;
  if (!openable(a, {"http://", "https://", "mailto:"})) {
    ui::alert(xb::pl("Tego adresu nie można otworzyć:;") + a);
    return false;
  }
  return desktop_open(a);
}

bool OPENMAIL(const std::string& address) {
  const std::string a(xb::alltrim(address));
  if (a.empty()) return false;
  // Because the address gets "mailto:" in front, one holding a space is refused by openable.
  return OPENWWW("mailto:" + a);
}

}  // namespace biz
