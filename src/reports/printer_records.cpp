/*
 * Holds the printer state in one RecordState reached through st(): the printer records, the
 * current printer's name, the installed printer names and the prepared printer object with its
 * page width. PRNGETCONFIG fills it at start-up from the print system and the saved PRINTERS
 * parameter. PRNSLIST, PRNSSETPRN and PRNSSETDEFAULT change the current record; WININITPRN makes
 * the printer object before printing and WINENDPRN lets it go. Records are arrays filled out by
 * complete_record, and items count from 1 here: item 1 name, 11 list name, 12 default flag, 22
 * type (0 device context, 1 raw, 2 PDF). register_printer_records exposes these as script
 * routines.
 */
#include "reports/printer_records.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include "console/screen_keeper.h"
#include "frame/param_store.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "reports/outline.h"
#include "reports/plain_output.h"
#include "reports/printer.h"
#include "reports/router.h"
#include "console/console.h"
#include "console/widgets/get_field.h"
#include "ui/alert.h"
#include "ui/get_ext.h"
#include "ui/progress.h"
#include "ui/status_line.h"
#include "xbase/error.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace rpt {
namespace {

using xb::Value;

// Any name that begins with this text counts as virtual (ISVIRTUAL), and such a printer gets a
// type 1 record.
constexpr char kVirtual[] = "Drukarka wirtualna";

// Shared by every routine in the file. `name` is the current printer's list name, except after
// PRNSSETPRN and WINPRNGETFROMRAP, which take item 1. `installed` holds the print system's names
// plus PDF emulator entries. `windows_default` holds the print system's default printer.
struct RecordState {
  std::vector<Value> list;
  std::string name;
  std::vector<std::string> installed;
  std::string windows_default;
  PrinterObjectPtr object;
  std::string document;
  // Page width in inches that PRNWIDTH divides by; WININITPRN sets it only for a device-context
  // printer, so other printers keep 8.0.
  double page_inch = 8.0;
  // SYSTEMPRNSTORE's copy of the printer object's settings.
  std::optional<PrinterObject::Document> saved_document;
  std::optional<PrinterObject::Font> saved_font;
  std::shared_ptr<PrinterSystem> system;
  PrinterFactory factory;
};

// A function-local static, made on first use, so any routine called before start-up still finds an
// empty state.
RecordState& st() {
  static RecordState s;
  return s;
}

// The prepared printer object is let go; the page width it gave goes with
// it, so the next printer (or a page printer made outside WININITPRN)
// starts from the 8-inch default and never from the last printer's page.
void drop_printer_object() {
  st().object = nullptr;
  st().page_inch = 8.0;
}

using xb::routines::call_if_defined;

// Only a boolean memory variable counts; a missing variable or one of another type gives `dflt`.
bool flag(const char* name, bool dflt) {
  const Value* v = xb::memvar::find(name);
  return v && v->is_bool() ? v->boolean() : dflt;
}

// `n` counts from 1; a non-array or a record shorter than n gives empty text.
std::string item_text(const Value& r, size_t n) {
  return r.is_array() && r.items().size() >= n ? r.items()[n - 1].str_or() : std::string();
}

// An empty prefix matches every text; a text shorter than the prefix never matches.
bool begins_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string upper(std::string_view s) { return xb::pl_upper(s); }

// Words of a printer name: runs of letters and digits.
std::vector<std::string> words(std::string_view name) {
  std::vector<std::string> out;
  std::string w;
  for (char c : name) {
    // Bytes from 128 up count as letters, so Polish code-page letters stay inside a word: "HP
    // LaserJet 1020 (kopia 1)" gives HP, LaserJet, 1020, kopia, 1.
    if (std::isalnum(uint8_t(c)) || uint8_t(c) >= 128) {
      w += c;
    } else if (!w.empty()) {
      out.push_back(std::move(w));
      w.clear();
    }
  }
  if (!w.empty()) out.push_back(std::move(w));
  return out;
}

// Fields of a PRINTERS.CFG line, trimmed.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t comma = line.find(',', start);
    // The last field runs to the end of the line, so even an empty line gives one (empty) field;
    // callers rely on rows[i][0] existing.
    out.emplace_back(xb::alltrim(std::string_view(line).substr(start, comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// The rows of PRINTERS.CFG (comments dropped); false when it cannot be read.
bool read_cfg(std::vector<std::vector<std::string>>* rows) {
  std::string text;
  if (!plat::read_file(plat::resolve(printers_cfg_path()), text).is_ok()) return false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Long lines are cut at 3072 bytes; blank lines stay as rows with one empty field, and only
    // lines starting with ';' are dropped.
    if (line.size() > 3072) line.resize(3072);
    std::string t(xb::alltrim(line));
    if (!t.empty() && t.back() == '\r') t.pop_back();
    if (!t.empty() && t[0] == ';') continue;
    rows->push_back(fields(t));
  }
  return true;
}

void set_target_to_current() {
  const std::string target = item_text(current_printer(), 1);
  // The script routine gets the current record's item 1 and true; a record without a name does
  // nothing.
  if (!target.empty()) call_if_defined("USTAW_SETPRN", {Value(target), Value(true)});
}

// Items 23-26 of a record: a device's margins in whole millimetres.
void take_margins(std::vector<Value>& items, const PrinterObject::Margins& m) {
  // Rounds to the nearest millimetre (4.4 gives 4, 4.6 gives 5); `items` must already hold at
  // least 26 items, as a completed record does.
  for (size_t i = 0; i < 4; ++i) items[22 + i] = Value(std::round(m[i]));
}

void make_current(const Value& record) {
  // A completed deep copy, so later edits to the current record do not reach the list entry.
  current_printer() = complete_record(record.deep_copy());
  st().name = item_text(current_printer(), 11);
}

}  // namespace


namespace {
// A print system with a fixed name list. It always answers its names; set_default accepts only a
// listed name; document gives the same settings for any listed name and default settings with ok
// false otherwise.
class FixedPrinters : public PrinterSystem {
 public:
  FixedPrinters(std::vector<std::string> names, std::string dflt, PrinterObject::Document doc)
      : names_(std::move(names)), dflt_(std::move(dflt)), doc_(doc) {}
  std::vector<std::string> names(bool* ok) override {
    if (ok) *ok = true;
    return names_;
  }
  std::string default_name() override { return dflt_; }
  bool set_default(const std::string& name) override {
    if (std::find(names_.begin(), names_.end(), name) == names_.end()) return false;
    dflt_ = name;
    return true;
  }
  PrinterObject::Document document(const std::string& name, bool* ok) override {
    const bool known = std::find(names_.begin(), names_.end(), name) != names_.end();
    if (ok) *ok = known;
    return known ? doc_ : PrinterObject::Document{};
  }

 private:
  std::vector<std::string> names_;
  std::string dflt_;
  PrinterObject::Document doc_;
};
}  // namespace

std::shared_ptr<PrinterSystem> fixed_printer_system(std::vector<std::string> names, std::string dflt,
                                                    PrinterObject::Document document) {
  return std::make_shared<FixedPrinters>(std::move(names), std::move(dflt), document);
}

void install_printer_system(std::shared_ptr<PrinterSystem> s) { st().system = std::move(s); }

// The installed system comes first, then CUPS, then an empty fixed list, so a reference is always
// answered.
PrinterSystem& printer_system() {
  if (!st().system) st().system = cups_printer_system();
  if (!st().system) st().system = fixed_printer_system({}, {});
  return *st().system;
}

PrinterFactory& printer_factory() { return st().factory; }
const std::string& document_being_prepared() { return st().document; }
// Reset by WININITPRN; read when the factory makes no object, to tell a cancelled print from a
// failure.
bool& printer_preparation_cancelled() {
  static bool cancelled = false;
  return cancelled;
}

Value complete_record(const Value& r) {
  // Items past kPrinterItems are ignored and missing items keep the default record's values, so
  // every completed record has the full length; a non-array gives the default record.
  Value out = default_printer().deep_copy();
  if (!r.is_array()) return out;
  const std::vector<Value>& in = r.items();
  for (size_t i = 0; i < in.size() && i < kPrinterItems; ++i) out.items()[i] = in[i];
  return out;
}

std::vector<Value>& printer_list() { return st().list; }
std::string& current_printer_name() { return st().name; }
std::vector<std::string>& installed_printers() { return st().installed; }

void save_printer_list() {
  Value list = Value::array({});
  for (const Value& r : st().list) list.items().push_back(r);
  // Saved in the PRINTERS parameter, keyed by the user identifier.
  frame::UPDATEVALPRM("PRINTERS", call_if_defined(xb::rn::USER_IDENT), list);
}

void load_printer_list() {
  st().list.clear();
  Value v = frame::GETPARVAL("PRINTERS");
  // A missing or empty parameter is rebuilt by VALPRNTOINI and read again; entries that are not
  // arrays are skipped.
  if (!v.is_array() || v.items().empty()) {
    frame::VALPRNTOINI();
    v = frame::GETPARVAL("PRINTERS");
  }
  if (v.is_array())
    for (const Value& r : v.items())
      if (r.is_array()) st().list.push_back(complete_record(r));
}

// Items are split at white space: an item starting with a digit is a decimal byte code, anything
// else is copied as it stands, with no space between items. So "27 E" gives byte 27 then 'E'.
std::string S2C(std::string_view field, bool* ok) {
  if (ok) *ok = true;
  std::string out;
  std::istringstream in{std::string(field)};
  std::string item;
  while (in >> item) {
    if (std::isdigit(uint8_t(item[0]))) {
      long v = std::strtol(item.c_str(), nullptr, 10);
      // An item over 255 or longer than three characters (even "0012") is reported, sets `ok` to
      // false and is left out; the items after it are still converted.
      if (v > 255 || item.size() > 3) {
        ui::alert(xb::pl("Nieprawidłowy kod sterujący (większy od 255): ") + item);
        if (ok) *ok = false;
        continue;
      }
      out += char(v);
    } else {
      out += item;
    }
  }
  return out;
}

std::string printers_cfg_path() {
  const Value* d = xb::memvar::find("DIRINST");
  // A set DIRINST is trimmed and gets a trailing separator; if it trims to nothing, the bare file
  // name is used.
  std::string dir = d && d->is_str() ? std::string(xb::alltrim(d->str())) : std::string("\\QZ\\INSTAL\\");
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir + "PRINTERS.CFG";
}

// Loads a raw driver's control codes. Row 0 of PRINTERS.CFG gives the positions, row 1 the code
// labels, and each row from 2 on is one driver, taken when its first field begins with `name`.
// When the file cannot be read or no driver matches, the table is filled with empty strings (at
// least 30) and the answer is false.
bool PRNGETDOTDRIVER(const std::string& name) {
  std::vector<std::vector<std::string>> rows;
  if (!read_cfg(&rows)) {
    ui::alert(xb::pl("U W A G A;;Brak lub brak dostępu do zbioru sterowników drukarek;") + printers_cfg_path() +
              xb::pl(";Wydruki będą nieprawidłowe !"));
    set_code_table(std::vector<std::string>(30));
    return false;
  }
  // The width of row 0 sets the table size: shorter driver rows leave empty codes and longer ones
  // are cut.
  const size_t positions = rows.empty() ? 0 : rows[0].size();
  const std::string wanted(xb::alltrim(name));
  const std::vector<std::string>* driver = nullptr;
  // An empty name is no driver at all, never the first by prefix.
  for (size_t i = 2; !wanted.empty() && i < rows.size(); ++i)
    if (begins_with(rows[i][0], wanted)) {
      driver = &rows[i];
      break;
    }
  if (!driver) {
    if (!wanted.empty()) ui::alert(xb::pl("Nieznany sterownik drukarki: ") + wanted);
    set_code_table(std::vector<std::string>(std::max<size_t>(positions, 30)));
    return false;
  }
  std::vector<std::string> codes(positions);
  // Positions 0 and 1 are kept as text; from position 2 on, each field goes through S2C.
  for (size_t p = 0; p < positions && p < driver->size(); ++p) codes[p] = p >= 2 ? S2C((*driver)[p]) : (*driver)[p];
  std::vector<std::string> labels;
  std::vector<int> numbers;
  const std::vector<std::string> row2 = rows.size() > 1 ? rows[1] : std::vector<std::string>();
  for (size_t p = 4; p < positions; ++p) {
    // From position 4 on, row 0 holds a 1-based index into row 1's labels; an index out of range
    // or an empty label leaves that code out of the choice list.
    int n = std::atoi(rows[0][p].c_str());
    if (n < 1 || size_t(n) > row2.size() || row2[size_t(n - 1)].empty()) continue;
    labels.push_back(row2[size_t(n - 1)]);
    numbers.push_back(n);
  }
  set_code_table(std::move(codes), std::move(labels), std::move(numbers));
  return true;
}

std::vector<std::pair<std::string, std::string>> driver_choices() {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::pair<std::string, std::string>> out;
  if (!read_cfg(&rows)) return out;
  for (size_t i = 2; i < rows.size(); ++i)
    if (!rows[i][0].empty()) out.emplace_back(rows[i].size() > 1 ? rows[i][1] : rows[i][0], rows[i][0]);
  return out;
}

int ISPRNDEVICE(std::string_view name) {
  // A 1-based position in the installed list, compared in upper case after trimming `name`; 0 when
  // absent.
  const std::string wanted = upper(xb::alltrim(name));
  for (size_t i = 0; i < st().installed.size(); ++i)
    if (upper(st().installed[i]) == wanted) return int(i + 1);
  return 0;
}
bool ISVIRTUAL(std::string_view name) { return begins_with(name, kVirtual); }
bool ISPRNPDF(std::string_view name) { return begins_with(name, kPdfEmulator); }

bool same_printer_name(std::string_view a, std::string_view b) {
  // Either name may carry ".PRN" only because WINPRNSSCAN asks in both orders; the test itself
  // adds the suffix only to `a`.
  return upper(a) == upper(b) || upper(a) + ".PRN" == upper(b);
}

int WINPRNSSCAN(const std::string& name) {
  for (size_t i = 0; i < st().list.size(); ++i) {
    const std::string list_name = item_text(st().list[i], 11);
    if (same_printer_name(list_name, name) || same_printer_name(name, list_name)) return int(i + 1);
  }
  return 0;
}

namespace {
bool installed(const Value& r) {
  // A record is available when item 1 or item 11 is an installed name, or item 1 names a virtual
  // printer.
  return ISPRNDEVICE(item_text(r, 1)) > 0 || ISPRNDEVICE(item_text(r, 11)) > 0 || ISVIRTUAL(item_text(r, 1));
}
}  // namespace

bool WINCHKPRINTER(const std::string& name) {
  if (name.empty()) return false;
  for (const Value& r : st().list) {
    const std::string ln = item_text(r, 11);
    // Only the record's list name has to be a prefix of `name`, so a longer name still matches; an
    // empty list name never does.
    if (!ln.empty() && begins_with(name, ln) && installed(r)) return true;
  }
  return false;
}

// Pairs each record with installed names that have the same number of words (at least two) and the
// same words except the last, such as "HP LaserJet 1020" and "HP LaserJet 1022". One candidate is
// taken without asking; several are offered to the user. Items 1 and 11 both take the new name,
// and the list is saved whenever any record had a candidate, even if the user chose none.
bool reconcile_printer_names() {
  bool any = false;
  for (Value& r : st().list) {
    const std::string defined = item_text(r, 1);
    const std::vector<std::string> dw = words(defined);
    std::vector<std::string> candidates;
    for (const std::string& w : st().installed) {
      const std::vector<std::string> ww = words(w);
      if (w == defined || dw.size() < 2 || ww.size() != dw.size()) continue;
      if (std::equal(dw.begin(), dw.end() - 1, ww.begin())) candidates.push_back(w);
    }
    if (candidates.empty()) continue;
    any = true;
    int k = 1;
    if (candidates.size() > 1) k = ui::alert_choice("Wybierz odpowiednik " + defined, candidates);
    if (k < 1) continue;
    r.items()[0] = Value(candidates[size_t(k - 1)]);
    r.items()[10] = Value(candidates[size_t(k - 1)]);
  }
  if (any) save_printer_list();
  return any;
}

namespace {

constexpr int kTunedSize = 80;  // lines and columns a tuned font aims at

// The page's lines and columns with a font.
std::pair<int, int> page_with(PrinterObject& p, const PrinterObject::Font& f) {
  p.set_font(f);
  return {p.last_row() + 1, p.last_col() + 1};
}

// Size and width that put about 80 lines and 80 columns on the page.
void tune_font(PrinterObject& p, PrinterObject::Font& f) {
  int lines = page_with(p, f).first;
  if (lines < kTunedSize) {
    while (lines < kTunedSize && f.size > 3) lines = page_with(p, f = {f.name, f.charset, f.size - 1, f.width}).first;
  } else {
    while (lines > kTunedSize && f.size < 200) lines = page_with(p, f = {f.name, f.charset, f.size + 1, f.width}).first;
    if (lines < kTunedSize) --f.size;
  }
  int cols = page_with(p, f).second;
  if (cols < kTunedSize) {
    while (cols < kTunedSize && f.width < 20) cols = page_with(p, f = {f.name, f.charset, f.size, f.width + 1}).second;
  } else {
    while (cols > kTunedSize && f.width > 1) cols = page_with(p, f = {f.name, f.charset, f.size, f.width - 1}).second;
    if (cols < kTunedSize) ++f.width;
  }
  p.set_font(f);
}

// "Identyfikator emulatora: " of a new PDF emulator; false on Esc.
bool ask_emulator_id(std::string* id) {
  // A ten-space field bound to `v`; only the first button of the alert accepts, and the trimmed
  // identifier may still be empty.
  Value v(std::string(10, ' '));
  ui::AlertGetSpec f;
  f.binding = con::ref_binding(v);
  f.name = "IDPDF";
  f.prompt = "Identyfikator emulatora: ";
  std::vector<Value> args = {Value(std::string(kPdfEmulator)), Value::array({Value(xb::ObjectPtr(ui::ALERTGET(f)))})};
  if (ui::MYALERT(xb::Args(args.data(), args.size())).num_or(0) != 1) return false;
  *id = std::string(xb::alltrim(v.str_or()));
  return true;
}

// A device-context printer record for `name`: the printer's own settings,
// the font tuned on its printer object when one can be made.
Value device_record(const std::string& name) {
  Value r = default_printer().deep_copy();
  std::vector<Value>& it = r.items();
  it[0] = Value(name);
  it[10] = Value(name);
  it[21] = Value(0);
  bool ok = true;
  PrinterObject::Document doc = printer_system().document(name, &ok);
  // Any quality other than 300, 600, 720 or 1200 becomes 600.
  if (doc.quality != 300 && doc.quality != 600 && doc.quality != 720 && doc.quality != 1200) doc.quality = 600;
  it[17] = Value(doc.paper);
  it[18] = Value(doc.landscape);
  it[19] = Value(doc.quality);
  it[5] = Value(false);
  it[11] = Value(st().name.empty() && name == printer_system().default_name());
  it[13] = Value(238);
  it[14] = Value(14);
  it[15] = Value(10);
  PrinterObjectPtr p = st().factory ? st().factory(r, name, {}) : nullptr;
  if (!p) return r;  // no device to ask: the defaults stand
  p->set_document(doc);
  bool fonts_ok = false;
  PrinterObject::Font font{"Courier New CE", 238, 14, 10};
  bool courier = false;
  for (const std::string& f : p->fonts(238, &fonts_ok))
    if (begins_with(upper(f), "COURIER NEW CE")) courier = true;
  if (!courier)
    if (std::optional<PrinterObject::Font> now = p->font(); now && !now->name.empty()) font.name = now->name;
  tune_font(*p, font);
  it[12] = Value(font.name);
  it[14] = Value(font.size);
  it[15] = Value(font.width);
  if (std::optional<PrinterObject::Margins> m = p->margins_mm())
    take_margins(it, *m);
  return r;
}

// Progress of reading the installed printers.
void progress_line(const std::string& text) {
  if (con::has_active_console()) ui::KOMENT(text, std::nullopt, false, 6);
}

}  // namespace

// Builds a record for one printer name: a virtual printer as type 1, the PDF emulator as type 2,
// any other name through device_record. Errors raised inside are caught, reported once and answer
// false; Esc on the emulator identifier answers false without a message.
bool WINPRNINITCONFIG(const std::string& name, Value* record) {
  bool ok = false;
  std::optional<xb::Error> e = xb::guarded([&] {
    if (ISVIRTUAL(name)) {
      Value r = default_printer().deep_copy();
      r.items()[0] = Value(name);
      r.items()[10] = Value(name);
      r.items()[21] = Value(1);
      *record = r;
      ok = true;
    } else if (ISPRNPDF(name)) {
      std::string id;
      if (!ask_emulator_id(&id)) return;
      Value r = default_printer().deep_copy();
      r.items()[0] = Value(name);
      // The list name takes "-" and the identifier, so several emulators share item 1 and differ
      // by item 11.
      r.items()[10] = Value(name + "-" + id);
      r.items()[21] = Value(2);
      r.items()[14] = Value(10);
      r.items()[11] = Value(false);
      *record = r;
      ok = true;
    } else {
      *record = device_record(name);
      ok = true;
    }
  });
  if (e) {
    ui::alert(xb::pl("Błąd w trakcie odczytu danych z drukarki"));
    return false;
  }
  return ok;
}

// Rebuilds the list from the installed names, skipping names that fail, and saves it even when it
// ends up empty. The screen is kept and put back when `screen` goes out of scope.
bool read_installed_printers() {
  const bool shown = con::has_active_console();
  std::optional<con::ScreenKeeper> screen;
  if (shown) screen.emplace(con::active_console());
  progress_line("Trwa odczytywanie danych o zainstalowanych drukarkach...");
  st().list.clear();
  // The installed printers and the one emulator entry (not the list names
  // of emulators already defined).
  std::vector<std::string> names;
  // Emulator list names that PRNGETCONFIG or define_emulator added to `installed` are skipped, so
  // only the plain emulator entry is read, and it asks for a new identifier.
  for (const std::string& n : st().installed)
    if (!ISPRNPDF(n) || n == kPdfEmulator) names.push_back(n);
  for (size_t i = 0; i < names.size(); ++i) {
    if (shown) ui::ODOMETER1("", names[i], double(names.size()), double(i), false);
    Value r;
    if (WINPRNINITCONFIG(names[i], &r)) st().list.push_back(r);
  }
  progress_line("Zapis danych o zainstalowanych drukarkach...");
  save_printer_list();
  progress_line("Koniec instalacji drukarkach systemowych.");
  return !st().list.empty();
}

bool replace_with_installed_printers() {
  // Only the second button, Kontynuacja, goes on.
  if (ui::alert(xb::pl("Uwaga, wykonanie operacji może spowodować utratę dotychczas zdefiniowanych drukarek."),
                {"Rezygnacja", "Kontynuacja"}) != 2)
    return false;
  st().list = {default_printer().deep_copy()};
  read_installed_printers();
  return true;
}

int append_installed_printers() {
  int added = 0;
  for (const std::string& n : st().installed) {
    bool defined = false;
    // A name counts as defined only on an exact, case-sensitive match with item 1 or item 11. The
    // added records are not saved here.
    for (const Value& r : st().list) defined = defined || item_text(r, 1) == n || item_text(r, 11) == n;
    Value r;
    if (!defined && WINPRNINITCONFIG(n, &r)) {
      st().list.push_back(r);
      ++added;
    }
  }
  return added;
}

int PRNSGETDEFAULT() {
  std::vector<Value>& l = st().list;
  for (size_t i = 0; i < l.size(); ++i) {
    // A one-record list always has that record as the default; otherwise the first record whose
    // item 12 is true is the default. With none, the default record becomes current and the name
    // is cleared.
    if (l.size() == 1 || l[i].items()[11].bool_or(false)) {
      make_current(l[i]);
      return int(i + 1);
    }
  }
  current_printer() = default_printer().deep_copy();
  st().name.clear();
  return 0;
}

int PRNSSETDEFAULT(int n) {
  std::vector<Value>& l = st().list;
  // Needs at least two records and `n` in range. It answers the first former default's position,
  // so moving the default from 3 to 1 answers 3; 0 means none was set.
  if (l.size() < 2 || n < 1 || n > int(l.size())) return 0;
  int former = 0;
  for (size_t i = 0; i < l.size(); ++i) {
    if (l[i].items()[11].bool_or(false) && !former) former = int(i + 1);
    l[i].items()[11] = Value(int(i + 1) == n);
  }
  make_current(l[size_t(n - 1)]);
  set_target_to_current();
  return former;
}

bool PRNSSETPRN(const Value& n_or_name) {
  std::vector<Value>& l = st().list;
  int pos = 0;
  // A number is truncated to a position; a string picks the first record whose item 1 begins with
  // it, so an empty string picks the first record.
  if (n_or_name.is_num()) {
    pos = int(n_or_name.num());
  } else if (n_or_name.is_str()) {
    for (size_t i = 0; i < l.size() && !pos; ++i)
      if (begins_with(item_text(l[i], 1), n_or_name.str())) pos = int(i + 1);
  }
  if (pos < 1 || pos > int(l.size())) return false;
  make_current(l[size_t(pos - 1)]);
  // Overrides the list name make_current set: here the current name is item 1.
  st().name = item_text(current_printer(), 1);
  set_target_to_current();
  return true;
}

namespace {

// The position PRNSLIST answers for the PDF emulator not defined yet.
constexpr int kNewEmulator = -1;

// Defines a PDF emulator from the printer choice: its record set up (the
// identifier asked), added to the list, saved and installed; its position,
// or 0 when the identifier was not given.
int define_emulator() {
  Value r;
  if (!WINPRNINITCONFIG(kPdfEmulator, &r)) return 0;
  st().list.push_back(r);
  save_printer_list();
  // The list name goes into `installed`, so the new record passes installed() in later choices.
  st().installed.push_back(item_text(r, 11));
  return int(st().list.size());
}

}  // namespace

// Offers the available records, with the PDF emulator at the end when no record is one, and
// optionally a clear-settings entry answered as 999. It answers the chosen list position, or 0 on
// Esc, on an emulator left without an identifier, or when WINPRNSETPARAM refuses.
int PRNSLIST(bool mark_default, bool configure, bool clear_entry) {
  std::vector<std::string> labels;
  std::vector<int> positions;
  int start = 1;
  bool emulator = false;
  for (size_t i = 0; i < st().list.size(); ++i) {
    const Value& r = st().list[i];
    if (!installed(r)) continue;
    emulator = emulator || item_text(r, 1) == kPdfEmulator;
    const bool dflt = r.items()[11].bool_or(false);
    std::string label = item_text(r, 11);
    if (mark_default) {
      label = (dflt ? xb::pl("■ ") : std::string("  ")) + label;
      // The cursor starts on the default printer only when defaults are marked.
      if (dflt) start = int(labels.size() + 1);
    }
    labels.push_back(label);
    positions.push_back(int(i + 1));
  }
  // The PDF emulator is always there, the last printer: one not defined yet
  // (no print server at the first start, or its identifier not given then)
  // is defined when chosen.
  if (!emulator) {
    labels.push_back((mark_default ? "  " : "") + std::string(kPdfEmulator));
    positions.push_back(kNewEmulator);
  }
  if (clear_entry) {
    labels.push_back(xb::pl("Wyczyść ustawienia"));
    positions.push_back(999);
  }
  if (labels.empty()) {
    ui::alert(xb::pl("Brak drukarki."));
    return 0;
  }
  int k = ui::alert_choice(xb::pl("Proszę wybrać drukarkę."), labels, start);
  if (k < 1 || k > int(labels.size())) return 0;
  int pos = positions[size_t(k - 1)];
  if (pos == 999) return 999;
  // Choosing the undefined emulator defines it first, and `pos` becomes its new position.
  if (pos == kNewEmulator && (pos = define_emulator()) == 0) return 0;
  const Value former = current_printer().deep_copy();
  const std::string former_name = st().name;
  const Value& chosen = st().list[size_t(pos - 1)];
  // When configuring the printer that is already current, the current record is kept with its
  // unsaved edits and not replaced from the list.
  if (!configure || item_text(chosen, 11) != st().name) current_printer() = complete_record(chosen.deep_copy());
  st().name = item_text(chosen, 11);
  bool ok = true;
  if (configure && xb::routines::exists(xb::rn::WINPRNSETPARAM))
    ok = call_if_defined(xb::rn::WINPRNSETPARAM, {Value(pos), Value(st().name), Value(6), Value(true)}).bool_or(true);
  // A refusal from WINPRNSETPARAM puts back the former record and name.
  if (!ok) {
    current_printer() = former;
    st().name = former_name;
    return 0;
  }
  set_target_to_current();
  return pos;
}

int PRNSCHOICE() {
  // The first record flagged default is answered without asking; only with none is the user asked.
  for (size_t i = 0; i < st().list.size(); ++i)
    if (st().list[i].items()[11].bool_or(false)) return int(i + 1);
  return PRNSLIST(false, false, false);
}

// Reads the installed names (adding the emulator entry), loads the saved list, and reads the
// installed printers only when that list is empty and the print system answered. Emulator list
// names are then added to the installed names, and the default record is made current. With no
// default and FLAGPRNDFLT not false, the user chooses how to go on.
void PRNGETCONFIG() {
  SETCHANGEPRN(Value(true));
  SETCHOICESCRN(Value(false));
  bool ok = true;
  st().installed = printer_system().names(&ok);
  st().windows_default = printer_system().default_name();
  st().installed.push_back(kPdfEmulator);
  WINCHNG2PRN();
  load_printer_list();
  // A station whose print system cannot be asked (no CUPS server): nothing
  // is read and nothing asked at start-up; the printer choice still offers
  // the PDF emulator (PRNSLIST).
  if (st().list.empty() && ok) {
    read_installed_printers();
    load_printer_list();
    if (st().list.empty())
      ui::alert(xb::pl("Brak drukarek zainstalowanych w systemie.;Wydruki z systemu nie będą możliwe do uzyskania."));
  }
  if (flag("FLAGPRNSNCHR", false)) reconcile_printer_names();
  for (const Value& r : st().list)
    if (item_text(r, 1) == kPdfEmulator) st().installed.push_back(item_text(r, 11));
  const int dflt = PRNSGETDEFAULT();
  if (dflt == 0 && flag("FLAGPRNDFLT", true) && !st().list.empty()) {
    std::vector<std::string> buttons = {"Kontynuacja", xb::pl("Kontynuacja bez ostrzeżeń"), xb::pl("Parametry wydruków")};
    std::string text = xb::pl("Nie zdefiniowano drukarki domyślnej dla systemu QZ-ZEVA");
    // The Z Windows button is offered only when the system default matches a list record.
    const int win = WINPRNSSCAN(st().windows_default);
    if (win > 0) {
      text += xb::pl(";Przyjąć domyślną drukarkę z systemu Windows ?");
      buttons.push_back("Z Windows");
    }
    switch (ui::alert(text, buttons)) {
      case 2:
        // The warning is switched off for good and the parameters are saved.
        xb::memvar::assign("FLAGPRNDFLT", Value(false));
        call_if_defined(xb::rn::SAVEDODPAR);
        break;
      case 3:
        call_if_defined("PRNSETCONFIG");
        break;
      case 4: {
        Value r;
        // A fresh record is built from the system default's own settings, not from the list entry
        // WINPRNSSCAN found.
        if (WINPRNINITCONFIG(st().windows_default, &r)) make_current(r);
        break;
      }
      default:
        // Kontynuacja, or Esc, leaves no printer current and lets go of any prepared printer
        // object.
        current_printer() = default_printer().deep_copy();
        st().name.clear();
        SETLOCALPRINTER(nullptr);
        drop_printer_object();
    }
  }
}

bool PRNSETCONFIG(const Value& mode) {
  for (;;) {
    Value m = mode;
    // WINPRNSET is asked again until it answers 1 or 2; a missing routine or an answer that is not
    // a number counts as 2. Then the list is saved and the default is chosen again.
    const int k = xb::routines::exists("WINPRNSET") ? int(xb::routines::call("WINPRNSET", xb::Args(&m, 1)).num_or(2)) : 2;
    if (k == 1 || k == 2) break;
  }
  save_printer_list();
  if (PRNSGETDEFAULT() > 0) return true;
  if (flag("FLAGPRNDFLT", true)) ui::alert(xb::pl("Nie zdefiniowano drukarki domyślnej dla systemu QZ-ZEVA"));
  st().name.clear();
  return false;
}

bool WINCHKOPRN(const std::string& name) {
  // Checks a name by making a device-context object for it. It answers true only when the
  // printer's font list for the record's charset can be read and is not empty.
  if (name.empty() || !st().factory) return false;
  Value r = default_printer().deep_copy();
  r.items()[0] = Value(name);
  r.items()[10] = Value(name);
  r.items()[21] = Value(0);
  PrinterObjectPtr p = st().factory(r, name, {});
  if (!p) return false;
  bool ok = false;
  const std::vector<std::string> fonts = p->fonts(int(r.items()[13].num_or(238)), &ok);
  return ok && !fonts.empty();
}

void SYSTEMPRNSTORE() {
  // A getter that answers nothing clears the saved value, so a later restore leaves that setting
  // alone.
  if (!st().object) return;
  st().saved_document = st().object->document();
  st().saved_font = st().object->font();
}

void SYSTEMPRNRESTORE() {
  // The saved values are kept after a restore, so each call applies them again.
  if (!st().object) return;
  if (st().saved_document) st().object->set_document(*st().saved_document);
  if (st().saved_font) st().object->set_font(*st().saved_font);
}

PrinterObjectPtr GETDEFPRINTER() { return st().object; }
double GETLENPAGEINCH() { return st().page_inch; }

// Prepares the printer object for the current record, first asking for a printer when none is
// current. In one-document mode a device-context object of the same name is reused. A raw printer
// first loads its driver named in item 2 and hands the codes in force to the factory. A
// device-context printer gets the record's settings and writes back what it made of them.
bool WININITPRN(const std::string& document) {
  st().document = document;
  printer_preparation_cancelled() = false;
  if (st().name.empty()) PRNSLIST(false, false, false);
  if (st().name.empty()) {
    ui::alert(xb::pl("Brak drukarki."));
    return false;
  }
  Value& r = current_printer();
  r = complete_record(r);
  const int type = int(r.items()[21].num_or(0));
  const bool reuse = one_document() && type == 0 && st().object && st().object->name() == st().name;
  if (!reuse) drop_printer_object();
  std::vector<std::string> driver;
  if (type == 1) {
    // A raw printer always prints without one-document mode.
    SETONEDOCUMENT(false);
    PRNGETDOTDRIVER(item_text(r, 2));
    driver = codes_in_force();
  }
  if (!reuse) {
    if (st().factory) st().object = st().factory(r, st().name, driver);
    if (!st().object) {
      ui::alert(printer_preparation_cancelled() ? xb::pl("Rezygnacja z wydruku.")
                                                : xb::pl("Błąd podczas próby przygotowania do wydruku drukarki:;") + st().name);
      return false;
    }
  }
  PrinterObject& p = *st().object;
  if (type == 0) {
    std::vector<Value>& it = r.items();
    p.set_one_document(one_document());
    p.set_document({int(it[17].num_or(9)), it[18].bool_or(false), int(it[19].num_or(300))});
    p.set_font({it[12].str_or(), int(it[13].num_or(238)), int(it[14].num_or(14)), int(it[15].num_or(10))});
    p.set_margins_mm({it[22].num_or(0), it[23].num_or(0), it[24].num_or(0), it[25].num_or(0)});
    // The record takes back what the device made of it.
    it[10] = Value(st().name);
    if (std::optional<PrinterObject::Font> f = p.font()) {
      it[12] = Value(f->name);
      it[14] = Value(f->size);
      it[15] = Value(f->width);
    }
    if (std::optional<PrinterObject::Document> d = p.document()) {
      it[17] = Value(d->paper);
      it[18] = Value(d->landscape);
      it[19] = Value(d->quality);
    }
    if (std::optional<PrinterObject::Margins> m = p.margins_mm()) take_margins(it, *m);
    // The page's last column and last row go into items 4 and 3 for the routines that read the
    // record.
    r.items()[3] = Value(p.last_col());
    r.items()[2] = Value(p.last_row());
    const double width = r.items()[15].num_or(10);
    // Whole tenths of an inch, rounded down: 95 columns at 12 characters per inch give 7.9.
    st().page_inch = width > 0 ? std::floor(r.items()[3].num() / width * 10) / 10 : 8.0;
  }
  SETLOCALPRINTER(st().object);
  return true;
}

// The type is read through PRNCONFGET(22). A PDF writer is closed and then ENDTOPDF runs; a
// device-context printer in one-document mode keeps its object for the next WININITPRN. Any other
// printer is dropped and the local printer is cleared.
void WINENDPRN() {
  if (!st().object) return;
  const int type = int(PRNCONFGET(22).num_or(0));
  if (type == 2) {
    // The PDF writer is saved and the former printer put back.
    st().object->end_doc();
    drop_printer_object();
    call_if_defined("ENDTOPDF");
    return;
  }
  if (one_document() && type == 0) return;
  drop_printer_object();
  SETLOCALPRINTER(nullptr);
}

bool FRMWININITPRN(const std::string& document) {
  Value& r = current_printer();
  const Value charset = r.items()[13], font = r.items()[12];
  const int cs = int(charset.num_or(238));
  // Any charset other than 255, 256, 2 or 257 becomes 255, and a non-PDF record takes its font
  // name from item 21. Both are put back after WININITPRN, whatever it answers, which also undoes
  // the font name it read back.
  if (cs != 255 && cs != 256 && cs != 2 && cs != 257) r.items()[13] = Value(255);
  if (r.items()[21].num_or(0) != 2) r.items()[12] = r.items()[20];
  bool ok = WININITPRN(document);
  current_printer().items()[13] = charset;
  current_printer().items()[12] = font;
  return ok;
}

bool WINPRNGETFROMRAP(const std::string& report) {
  Value settings;
  frame::READPRNTORAP(report, settings);
  // A report without saved settings answers false and leaves the current printer alone.
  if (!settings.is_array() || settings.items().empty()) return false;
  current_printer() = complete_record(settings);
  st().name = item_text(current_printer(), 1);
  set_target_to_current();
  return true;
}

bool WINPRNSETTORAP(const std::string& report) {
  // 999 (clear settings) removes the report's printer and takes the default again; a chosen
  // printer's record is written to the report; Esc changes nothing. The answer is always true.
  const int k = PRNSLIST(false, true, true);
  if (k == 999) {
    frame::CLEARPRNTORAP(report);
    PRNSGETDEFAULT();
  } else if (k > 0) {
    frame::WRITEPRNTORAP(report, current_printer());
  }
  return true;
}

// The widest line as a multiple of the record's item 4: 3 for a prepared device-context printer,
// else 2, 1.7 or 1.2 by the widest condensing code (10, 9, 8) the driver has, else 1. Item 4 of 79
// on a device-context printer gives 237.
int PRNWIDMAX() {
  const double w = PRNCONFGET(4).num_or(80);
  double factor = 1.0;
  if (PRNCONFGET(22).num_or(0) == 0 && st().object)
    factor = 3;
  else if (!PRNPARGET(10).empty())
    factor = 2.0;
  else if (!PRNPARGET(9).empty())
    factor = 1.7;
  else if (!PRNPARGET(8).empty())
    factor = 1.2;
  return int(factor * w);
}

std::string PRNWIDTH(int width) {
  PrinterObjectPtr obj = GETLOCALPRINTER();
  // Plain output to a printer asks the local printer object; any active export gets no control
  // text.
  if (PlainPrinter::instance().to_printer() && obj) return obj->width_text(width);
  if (active_export() != ExportKind::kNone) return {};
  const double w = PRNCONFGET(4).num_or(80);
  if (PRNCONFGET(22).num_or(0) == 0 && st().object) {
    if (width <= int(w)) return {};
    // A width past item 4 gets a width token for the characters per inch needed, capped at three
    // page widths: 200 characters with item 4 of 95 on a 7.9-inch page give ceil(25.3), so "~~W26"
    // padded to 8.
    const double n = std::ceil(std::min<double>(width, 3 * w) / (st().page_inch > 0 ? st().page_inch : 8.0));
    return xb::padr("~~W" + std::to_string(long(n)), 8);
  }
  const std::string c10 = PRNPARGET(10), c9 = PRNPARGET(9), c8 = PRNPARGET(8);
  // A raw driver gives the first code whose width threshold is passed; with item 4 of 80, 150
  // characters take code 10, or code 9 when code 10 is empty. Width 80 or less falls back to code
  // 7.
  if (!c10.empty() && width > int(w * 1.7)) return c10;
  if (!c9.empty() && width > int(w * 1.2)) return c9;
  if (!c8.empty() && width > int(w)) return c8;
  return PRNPARGET(7);
}

int PRNGETCODE(int current) {
  const std::vector<std::string>& labels = code_labels();
  if (labels.empty()) {
    ui::alert(xb::pl("Nie zainicjowany sterownik drukarki"));
    return 0;
  }
  int start = 1;
  // The cursor starts on the current code; the answer is the chosen code number, or 0 on Esc.
  for (size_t i = 0; i < code_numbers().size(); ++i)
    if (code_numbers()[i] == current) start = int(i + 1);
  const int k = ui::alert_choice(xb::pl("Wybierz kod sterujący"), labels, start);
  return k >= 1 && k <= int(code_numbers().size()) ? code_numbers()[size_t(k - 1)] : 0;
}

int WINCHOICEPRNPROPERTY() {
  // The first choice opens the printer list with the default marked; the second runs PRNSETCONFIG
  // and answers 0.
  const int k = ui::alert_choice("", {xb::pl("Wybór drukarki"), xb::pl("Zmiana właściwości")});
  if (k == 1) return PRNSLIST(true, false, false);
  if (k == 2) call_if_defined("PRNSETCONFIG");
  return 0;
}

// Binds the script routine names to the functions above; missing arguments take the defaults of
// arg and int_arg.
void register_printer_records() {
  namespace r = xb::routines;
  using xb::arg;
  r::define("PRNGETCONFIG", [](xb::Args) {
    PRNGETCONFIG();
    return Value();
  });
  r::define("PRNSGETDEFAULT", [](xb::Args) { return Value(PRNSGETDEFAULT()); });
  r::define("PRNSSETDEFAULT", [](xb::Args a) { return Value(PRNSSETDEFAULT(xb::int_arg(a, 0))); });
  r::define("PRNSSETPRN", [](xb::Args a) { return Value(PRNSSETPRN(arg(a, 0))); });
  r::define("PRNSLIST", [](xb::Args a) {
    return Value(PRNSLIST(arg(a, 0).bool_or(false), arg(a, 1).bool_or(false), arg(a, 2).bool_or(false)));
  });
  r::define("PRNSCHOICE", [](xb::Args) { return Value(PRNSCHOICE()); });
  r::define("PRNSETCONFIG", [](xb::Args a) { return Value(PRNSETCONFIG(arg(a, 0))); });
  r::define("WINPRNINITCONFIG", [](xb::Args a) {
    Value r;
    if (!WINPRNINITCONFIG(arg(a, 0).str_or(), &r)) return Value(false);
    // An array passed in takes the record's items.
    if (a.size() > 1 && a[1].is_array()) a[1].items() = r.items();
    return Value(true);
  });
  r::define("WINCHKOPRN", [](xb::Args a) { return Value(WINCHKOPRN(arg(a, 0).str_or())); });
  r::define("SYSTEMPRNSTORE", [](xb::Args) {
    SYSTEMPRNSTORE();
    return Value();
  });
  r::define("SYSTEMPRNRESTORE", [](xb::Args) {
    SYSTEMPRNRESTORE();
    return Value();
  });
  r::define("PRNGETCODE", [](xb::Args a) { return Value(PRNGETCODE(xb::int_arg(a, 0))); });
  r::define("WINCHOICEPRNPROPERTY", [](xb::Args) { return Value(WINCHOICEPRNPROPERTY()); });
  r::define("PRNCONFSG", [](xb::Args a) {
    // Answers the former current record and replaces it only when an array is passed.
    Value old = current_printer().deep_copy();
    if (arg(a, 0).is_array()) current_printer() = complete_record(a[0].deep_copy());
    return old;
  });
  r::define("WININITPRN", [](xb::Args a) { return Value(WININITPRN(arg(a, 0).str_or())); });
  r::define("WINENDPRN", [](xb::Args) {
    WINENDPRN();
    return Value();
  });
  r::define("FRMWININITPRN", [](xb::Args a) { return Value(FRMWININITPRN(arg(a, 0).str_or())); });
  r::define("GETDEFPRINTERNAME", [](xb::Args) { return Value(st().name); });
  r::define("GETLENPAGEINCH", [](xb::Args) { return Value(GETLENPAGEINCH()); });
  r::define("WINCHKPRINTER", [](xb::Args a) { return Value(WINCHKPRINTER(arg(a, 0).str_or())); });
  r::define("WINPRNSSCAN", [](xb::Args a) { return Value(WINPRNSSCAN(arg(a, 0).str_or())); });
  r::define("PRNGETDOTDRIVER", [](xb::Args a) { return Value(PRNGETDOTDRIVER(arg(a, 0).str_or())); });
  r::define("S2C", [](xb::Args a) { return Value(S2C(arg(a, 0).str_or())); });
  r::define("WINPRNGETFROMRAP", [](xb::Args a) { return Value(WINPRNGETFROMRAP(arg(a, 0).str_or())); });
  r::define("WINPRNSETTORAP", [](xb::Args a) { return Value(WINPRNSETTORAP(arg(a, 0).str_or())); });
  r::define("SETDEFPRINTER", [](xb::Args a) {
    const std::string n = arg(a, 0).str_or();
    // Only an installed name is made the system default, and then the whole configuration is read
    // again.
    if (ISPRNDEVICE(n) > 0 && printer_system().set_default(n)) PRNGETCONFIG();
    return Value();
  });
  r::define("ISPRNDEVICE", [](xb::Args a) { return Value(ISPRNDEVICE(arg(a, 0).str_or())); });
  // Answers a check-box text for display, not a position.
  r::define("ISPRNINWIN", [](xb::Args a) { return Value(ISPRNDEVICE(arg(a, 0).str_or()) > 0 ? "[X]" : "[ ]"); });
  r::define("ISVIRTUAL", [](xb::Args a) { return Value(ISVIRTUAL(arg(a, 0).str_or())); });
  r::define("ISPRNPDF", [](xb::Args a) { return Value(ISPRNPDF(arg(a, 0).str_or())); });
}

}  // namespace rpt
