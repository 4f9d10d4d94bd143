// The help table, the hint line, the F1 viewer and the help editor.
//
// The help table is reached in work area 1 under the alias ZEVAHELP; every
// routine here gives back the selected area and the table's record as it
// found them.
#include "ui/help.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "console/console.h"
#include "console/screen_keeper.h"
#include "console/widgets/memo_edit.h"
#include "dbf/table_routines.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "frame/error_texts.h"
#include "tables/table_open.h"
#include "tables/timed_locks.h"
#include "ui/alert.h"
#include "ui/colors.h"
#include "ui/dialog_controls.h"
#include "ui/internal/args.h"
#include "ui/internal/moves.h"
#include "ui/read_modal.h"
#include "ui/screen.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace ui {

using internal::call_if_defined;
using xb::Value;

namespace {

bool& helping() {
  static bool on = true;
  return on;
}

std::map<std::string, std::string>& builtins() {
  static std::map<std::string, std::string> texts;
  return texts;
}

// The session layer above knows the user's module and rights; without it
// the module is 0 and nobody may edit the help.
const xb::routines::Hook user_module(xb::rn::USER_SYSTEM, [](xb::Args) { return Value(0); });
const xb::routines::Hook user_right(xb::rn::USER_RIGHT, [](xb::Args) { return Value(false); });

// A help text the table would not take: the user is told, in Polish.
void tell_unsaved(const dbf::Status& s) {
  if (!s) alert(xb::pl("Nie udało się zapisać tekstu pomocy;") + frame::status_text(s));
}

// REMOVEREC answers only whether the entry went (a refused lock it has
// already asked about).
void tell_not_removed(bool removed) {
  if (!removed) alert(xb::pl("Nie udało się usunąć tekstu pomocy"));
}

int current_module() { return int(user_module().num_or(0)); }

dbf::WorkAreas* areas() { return dbf::WorkAreas::installed(); }

// The help table's area, opened on first need (mode "EH": silent, shared);
// nullptr while help is off or the table cannot be opened.
dbf::WorkArea* help_area(bool open = true) {
  if (!helping() || !areas()) return nullptr;
  dbf::WorkArea* a = areas()->area(tables::kHelpArea);
  if (a && a->in_use() && xb::pl_upper(a->alias()) == "ZEVAHELP") return a;
  if (!open) return nullptr;
  const int selected = areas()->selected();
  const bool opened = tables::ZEVAOPEN(1, "", "EH");
  areas()->select(selected);
  a = areas()->area(tables::kHelpArea);
  if (!opened || !a || !a->in_use()) {
    helping() = false;
    return nullptr;
  }
  return a;
}

// A field's text; a read that fails is raised as FIELDGET's error (the
// handler shows and logs it) and answers false with the text empty.
bool read_text(dbf::WorkArea& a, const char* name, std::string* out) {
  Value v;
  const bool read = dbf::checked("FIELDGET", [&] { return a.get(name, v); });
  *out = v.str_or();
  return read;
}

std::string field(dbf::WorkArea& a, const char* name) {
  std::string text;
  read_text(a, name, &text);
  return text;
}

// The selected area and the help table's order and record, put back.
class HelpPlace {
 public:
  explicit HelpPlace(dbf::WorkArea& a)
      : a_(a), selected_(areas()->selected()), order_(a.order_number()), recno_(a.recno()) {}
  // A destructor cannot raise (the error handler may break out of it); the
  // help table is read by help alone, and its next look-up positions it
  // again, so a place not put back costs nothing.
  ~HelpPlace() {
    (void)a_.set_order(order_);
    (void)a_.go_to(recno_);
    areas()->select(selected_);
  }

 private:
  dbf::WorkArea& a_;
  int selected_, order_;
  uint32_t recno_;
};

bool find_in(dbf::WorkArea& a, std::string_view key, int module) {
  const std::string k = help_key(key) + xb::str(module, 2, 0);
  return internal::set_order(a, 1) && internal::seek(a, Value(k), false) && a.found() && !a.eof();
}

// The entry of the module, else the general one.
bool find_either(dbf::WorkArea& a, std::string_view key, int module) {
  return find_in(a, key, module) || (module != 0 && find_in(a, key, 0));
}

Value record_of(const Value& record_or_key) {
  return record_or_key.is_str() ? GETHELPITEM(record_or_key) : record_or_key;
}

uint32_t text_recno(const Value& record) {
  return record.is_array() && record.items().size() >= 2 ? uint32_t(record.items()[1].num_or(0)) : 0;
}

// Replaces every "$" + key of the built-in dictionary by its text.
std::string with_builtins(std::string text) {
  for (const auto& [key, value] : builtins()) text = xb::strtran(text, "$" + key, value);
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') out.emplace_back();
    else if (text[i] != '\r') out.back() += text[i];
  }
  return out;
}

bool blank(std::string_view s) { return xb::alltrim(s).empty(); }

}  // namespace

std::string help_key(std::string_view key) {
  std::string k(key);
  if (size_t arrow = k.find("->"); arrow != std::string::npos) k = k.substr(arrow + 2);
  k.erase(std::remove_if(k.begin(), k.end(), [](char ch) { return ch == '\r' || ch == '\n' || ch == 7; }), k.end());
  return xb::padr(xb::pl_upper(k), 10);
}

bool FINDHELPRECORD(std::string_view key, int module) {
  dbf::WorkArea* a = help_area();
  return a && find_either(*a, key, module);
}

Value GETHELPITEM(const Value& key) {
  if (!key.is_str()) return {};
  dbf::WorkArea* a = help_area();
  if (!a) return {};
  HelpPlace place(*a);
  const int module = current_module();
  if (!find_either(*a, key.str(), module)) return {};
  std::string line = field(*a, "LINIA");
  if (!line.empty() && line[0] == '#') {
    if (!find_either(*a, line.substr(1), module)) return {};
    line = field(*a, "LINIA");
  }
  const uint32_t recno = blank(field(*a, "TEKST")) ? 0 : a->recno();
  return Value::array({Value(std::string(xb::alltrim(line))), Value(long(recno))});
}

std::string GETHELPLINE(const Value& record) {
  if (!record.is_array() || record.items().empty()) return {};
  const std::string suffix = text_recno(record) > 0 ? " F1-POMOC " : "";
  const int width = con::has_active_console() ? con::active_console().screen_cols() : 80;
  return xb::padc(record.items()[0].str_or(), width - long(suffix.size())) + suffix;
}

void DISPHELPLINE(const Value& record_or_key) {
  const Value record = record_of(record_or_key);
  if (!record.is_array() || !con::has_active_console()) return;
  con::Console& c = con::active_console();
  if (auto info = c.window_info(c.current_window()); info && info->tag == "ID_W_DLG") return;
  const int row = c.row(), col = c.col();
  c.write_at(c.max_row(), 0, xb::padr(GETHELPLINE(record), c.max_col() + 1), color_attr("C_K"));
  c.set_pos(row, col);
}

std::string expanded_help_text(uint32_t recno) {
  dbf::WorkArea* a = help_area();
  if (!a || recno == 0) return {};
  HelpPlace place(*a);
  if (!a->go_to(recno) || a->eof()) return {};
  std::string text = field(*a, "TEKST");
  const int module = current_module();
  std::set<std::string> expanded = {help_key(field(*a, "POLE"))};
  for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at)) {
    const std::string key = help_key(text.substr(at + 1, 10));
    std::string inserted;
    if (!expanded.count(key) && find_either(*a, key, module)) inserted = field(*a, "TEKST");
    if (blank(inserted)) {
      ++at;
      continue;
    }
    expanded.insert(key);
    text.replace(at, std::min<size_t>(11, text.size() - at), inserted);
  }
  return with_builtins(text);
}

namespace {

constexpr double kNoHelpSeconds = 3;

// F1 where no text exists: one line on the bottom row until a key or a
// few seconds, then the row as it was; the key is left for the screen.
bool no_help_text() {
  if (!con::has_active_console()) return false;
  con::Console& c = con::active_console();
  const int row = c.row(), col = c.col();
  // The screen's bottom row, also when F1 is pressed inside a question box
  // (whose own last row is inside its frame).
  const con::WindowId window = c.select_window(con::kMainWindow);
  const int last = c.max_row();
  con::ScreenKeeper saved(c, last, 0, last, c.max_col());
  c.write_at(last, 0, xb::padc(xb::pl(kNoHelpText), c.max_col() + 1), color_attr("C_K"));
  c.flush();
  const con::KeyEvent k = c.read_key(kNoHelpSeconds);
  saved.restore();
  saved.release();
  c.select_window(window);
  if (!k.none()) c.push_event(k);
  c.set_pos(row, col);
  return false;
}

}  // namespace

bool DISPHELPTEXT(const Value& record_or_key) {
  const Value record = record_of(record_or_key);
  const uint32_t recno = text_recno(record);
  if (!con::has_active_console()) return false;
  if (recno == 0) return no_help_text();
  std::string text = expanded_help_text(recno);
  text = xb::strtran(text, "\x8D\n", "");
  text = xb::strtran(text, std::string("\x8D\r\n"), "\r\n");
  const std::vector<std::string> lines = lines_of(text);
  if (lines.empty() || blank(lines[0])) return no_help_text();
  int height = 0;
  while (height < int(lines.size()) && height < 18 && !blank(lines[size_t(height)])) ++height;
  height = std::max(height, 4);

  con::Console& c = con::active_console();
  // Every navigation and function key is this viewer's for the duration;
  // Home and End go to the start and the end of the text.
  std::vector<int> keys = {con::K_END, con::K_HOME, con::K_UP, con::K_DOWN, con::K_LEFT, con::K_RIGHT,
                           con::K_PGDN, con::K_PGUP, con::K_TAB, con::K_SH_TAB};
  for (int n = 1; n <= 12; ++n)
    for (int m = 0; m < 4; ++m) keys.push_back(con::function_key(n, m == 1, m == 2, m == 3));
  const con::KeyBindings::Saved bindings = c.bindings().save(keys);
  for (int k : keys) c.bindings().unbind(k);
  c.bindings().bind(con::K_HOME, xb::make_block([&c](xb::Args) { c.push_key(con::K_CTRL_PGUP); return Value(); }));
  c.bindings().bind(con::K_END, xb::make_block([&c](xb::Args) { c.push_key(con::K_CTRL_PGDN); return Value(); }));

  const int last = c.max_row();
  const int top = std::max(0, last - height - 3);
  con::ScreenKeeper saved(c, top, 0, last, c.max_col());
  const std::string old_color = c.set_color(color_var("C_H"));
  const con::CursorShape shape = c.set_cursor(con::CursorShape::None);
  const int row = c.row(), col = c.col();
  CMT(xb::pl("Strzałki - przewijanie, Esc - wyjście"));
  c.set_color(color_var("C_H"));
  c.box(top, 0, last - 1, c.max_col(), con::kFrameSingle + " ");
  c.write_at(top + 1, 1, xb::padc("P O M O C", 76));
  con::MemoEdit viewer(c, top + 2, 2, last - 2, c.max_col() - 1, text, false);
  const int bar_top = last - height - 1, bar_bottom = last - 2;
  int shown_line = -1;
  viewer.set_user_routine([&](con::MemoEdit& m, int mode) {
    if (mode == con::ME_IDLE && m.line() != shown_line && m.line_count() > height + 1) {
      shown_line = m.line();
      VSCROLLBAR(bar_top, c.max_col(), bar_bottom, m.line_count() * 10, m.line() * 10, 0);
    }
    return int(con::ME_DEFAULT);
  });
  viewer.run();
  c.set_pos(row, col);
  c.set_cursor(shape);
  c.set_color(old_color);
  c.bindings().restore(bindings);
  return true;
}

namespace {

// The hint-line question and the long text in the editor; false when left
// with Esc (nothing stored).
bool edit_entry(dbf::WorkArea& a, const std::string& key) {
  con::Console& c = con::active_console();
  // A text that cannot be read is not edited: the edit saved would take
  // the place of the text never shown.
  std::string line_text, text;
  if (!read_text(a, "LINIA", &line_text) || !read_text(a, "TEKST", &text)) return false;
  Value line(xb::padr(line_text, 80));
  for (;;) {
    AlertGetSpec s;
    s.binding = con::ref_binding(line);
    s.name = "LINIA";
    s.picture = "@S60";
    BGetPtr g = ALERTGET(s);
    Value list = Value::array({Value(xb::ObjectPtr(g))});
    std::vector<Value> args = {Value(xb::pl("Podaj dolną linię helpa: ") + key), list, Value(), Value(), Value(),
                               Value(), Value(std::max(0, c.max_row() - 15))};
    if (MYALERT(xb::Args(args.data(), args.size())).num_or(0) != 1) return false;
    const int top = std::max(0, c.max_row() - 15);
    con::ScreenKeeper saved(c, top, 0, c.max_row(), c.max_col());
    const std::string old_color = c.set_color(color_var("C_K"));
    c.box(top, 0, c.max_row(), c.max_col(), con::kFrameSingle + " ");
    c.write_at(top, 1, xb::padc("P O M O C dla " + key, c.max_col() - 1));
    c.write_at(top + 1, 1, xb::padc(std::string(xb::alltrim(line.str_or())), c.max_col() - 1));
    con::MemoEdit editor(c, top + 2, 1, c.max_row() - 1, c.max_col() - 1, text, true);
    editor.set_user_routine([&](con::MemoEdit& m, int mode) {
      if ((mode == con::ME_UNKEY || mode == con::ME_UNKEYX) && m.last_key() == con::K_INS) {
        c.set_cursor(m.insert_mode() ? con::CursorShape::Normal : con::CursorShape::Insert);
        return int(con::ME_DEFAULT);
      }
      if ((mode == con::ME_UNKEY || mode == con::ME_UNKEYX) && m.last_key() == con::K_ESC)
        return alert(xb::pl("Wyjście bez zapisu ?"), {"Nie", "Tak"}) == 2 ? int(con::ME_DEFAULT) : int(con::ME_IGNORE);
      return int(con::ME_DEFAULT);
    });
    std::string edited = editor.run();
    const bool stored = editor.saved();
    c.set_color(old_color);
    saved.restore();
    if (!stored) continue;  // back to the hint-line question
    dbf::Status written = a.put("LINIA", Value(xb::padr(xb::alltrim(line.str_or()), 80)));
    if (written) written = a.put("TEKST", Value(edited));
    tell_unsaved(written);
    return true;
  }
}

}  // namespace

bool EDITHELP(std::string_view key) {
  const char* rmake = std::getenv("RMAKE");
  if (!rmake || !*rmake) return true;
  if (!user_right({Value(kHelpEditLevel)}).bool_or(false)) {
    alert(xb::pl("Brak uprawnień do edycji helpa."));
    return true;
  }
  if (blank(key)) {
    alert(xb::pl("Brak nazwy dla pozycji helpa"));
    return true;
  }
  dbf::WorkArea* a = help_area();
  if (!a) {
    alert(xb::pl("Zbiór HELP'a nie jest dostępny"));
    return true;
  }
  con::Console& c = con::active_console();
  const con::KeyBindings::Saved bindings =
      c.bindings().save({con::K_TAB, con::K_SH_TAB, con::K_F1, con::K_INS, con::K_UP, con::K_DOWN, con::K_LEFT,
                         con::K_RIGHT, con::K_PGUP, con::K_PGDN, con::K_CTRL_PGUP, con::K_CTRL_PGDN, con::K_HOME,
                         con::K_END, con::K_ENTER, con::K_ESC, con::K_CTRL_END});
  for (const auto& [code, block] : bindings) c.bindings().unbind(code);
  HelpPlace place(*a);
  areas()->select(tables::kHelpArea);
  const std::string k = help_key(key);
  const std::string shown(xb::alltrim(k));
  const int module = current_module();
  struct Entry {
    int module;
    bool exists;
  };
  std::vector<Entry> entries;
  std::vector<std::string> labels;
  for (int m : module != 0 ? std::vector<int>{module, 0} : std::vector<int>{0}) {
    const bool exists = find_in(*a, k, m);
    const std::string whom = m != 0 ? xb::pl(" helpa dla systemu ") + std::to_string(m) : xb::pl(" helpa ogólnego");
    if (exists) {
      labels.push_back("Modyfikacja" + whom);
      entries.push_back({m, true});
      labels.push_back(xb::pl("Usunięcie") + whom);
      entries.push_back({m, true});
    } else {
      labels.push_back("Tworzenie" + whom);
      entries.push_back({m, false});
    }
  }
  const int chosen = alert_choice("Help dla pola " + shown, labels);
  if (chosen > 0) {
    const Entry e = entries[size_t(chosen - 1)];
    const std::string& label = labels[size_t(chosen - 1)];
    if (label.rfind(xb::pl("Usunięcie"), 0) == 0) {
      if (alert(xb::pl("Usunąć help: ") + shown + " ??????????", {"Nie", "Tak"}) == 2 && find_in(*a, k, e.module))
        tell_not_removed(tables::REMOVEREC(true));
    } else if (e.exists) {
      if (find_in(*a, k, e.module) && tables::LOCKREC(true)) {
        (void)edit_entry(*a, shown);  // a text left with Esc stays as it was
        tell_unsaved(a->commit());
        tell_unsaved(a->unlock());
      }
    } else if (tables::ADDRECALL(true)) {
      dbf::Status s = a->put("POLE", Value(k));
      if (s) s = a->put("SYSTEM", Value(e.module));
      tell_unsaved(s);
      // An entry left with Esc goes again: a blank one would hide the
      // general help.
      if (!s || !edit_entry(*a, shown)) tell_not_removed(tables::REMOVEREC(true));
      tell_unsaved(a->commit());
      tell_unsaved(a->unlock());
    }
  }
  c.bindings().restore(bindings);
  return true;
}

void HLPPUT(const Value& key, const Value& text) {
  if (!key.is_str() || !text.is_str() || key.str().empty()) return;
  builtins()[key.str()] = text.str();
}

Value HLPGET(std::string_view key) {
  auto it = builtins().find(std::string(key));
  return it == builtins().end() ? Value() : Value(it->second);
}

void HLPDEL(std::string_view key) { builtins().erase(std::string(key)); }
void HLPINIT() { builtins().clear(); }

bool SETHELPING(std::optional<bool> flag) {
  const bool was = helping();
  if (flag) helping() = *flag;
  return was;
}

void register_help() {
  namespace r = xb::routines;
  using internal::int_arg;
  using internal::str_arg;
  r::define("GETHELPITEM", [](xb::Args a) { return GETHELPITEM(xb::arg(a, 0)); });
  r::define("FINDHELPRECORD", [](xb::Args a) { return Value(FINDHELPRECORD(str_arg(a, 0), int_arg(a, 1))); });
  r::define("GETHELPLINE", [](xb::Args a) { return Value(GETHELPLINE(xb::arg(a, 0))); });
  r::define("DISPHELPLINE", [](xb::Args a) { DISPHELPLINE(xb::arg(a, 0)); return Value(); });
  r::define("DISPHELPTEXT", [](xb::Args a) { return Value(DISPHELPTEXT(xb::arg(a, 0))); });
  r::define("EDITHELP", [](xb::Args a) { return Value(EDITHELP(str_arg(a, 0))); });
  r::define("HLPPUT", [](xb::Args a) { HLPPUT(xb::arg(a, 0), xb::arg(a, 1)); return Value(); });
  r::define("HLPGET", [](xb::Args a) { return HLPGET(str_arg(a, 0)); });
  r::define("HLPDEL", [](xb::Args a) { HLPDEL(str_arg(a, 0)); return Value(); });
  r::define("HLPINIT", [](xb::Args) { HLPINIT(); return Value(); });
  r::define("SETHELPING", [](xb::Args a) { return Value(SETHELPING(xb::opt_bool_arg(a, 0))); });
}

}  // namespace ui
