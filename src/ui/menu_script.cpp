/*
 * Turns a menu script file into the menu tree the menus are built from, and writes the user's own
 * script back. read_script_lines loads the file only when its ownership checks pass, and cuts it
 * into lines of at most 79 characters. parse_menu runs a Parser over those lines, nesting SUBMENU
 * levels until their END and turning ACTION, SHELL and FUNCTION lines into item arrays, while
 * POSITION and OFFSET set the caller's geometry. filter_by_rights then drops items by module
 * rights, MENU_UZYT grafts the user's menu into a parent, and user_script_text writes it back in a
 * form parse_menu reads again.
 */
#include "ui/menu_script.h"

#include <algorithm>
#include <filesystem>

#include "frame/error_texts.h"
#include "frame/run_log.h"
#include "platform/files.h"
#include "platform/owned_file.h"
#include "platform/paths.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace ui {
namespace {

using xb::Value;

// Longer physical lines are cut into pieces of this width, and each piece is parsed as a line of
// its own: a 200-character line gives pieces of 79, 79 and 42.
constexpr size_t kLineWidth = 79;

// One entry of the FUNCTION table: script keyword, function code, and default label passed through
// xb::pl. Lookups take the first entry whose keyword matches.
struct Function {
  const char* keyword;
  int code;
  const char* label;
};
const std::vector<Function>& functions() {
  static const std::vector<Function> list = {
      {"ENDMENU", 0, "Koniec pracy"},          {"DOSSHELL", 1, "Wyjście do DOS"},
      {"COLORS", 2, "Ustawianie kolorów"},     {"USER", 3, "Zmiana użytkownika"},
      {"PASSWORD", 4, "Zmiana hasła"},         {"CLOCK", 5, "Ustawianie zegara"},
      {"STANDARD", 6, "Polskie znaki"},        {"RETURN", 8, "Powrót"},
      {"REJESTR", 9, "Czyszczenie rejestru"},  {"MODULY", 10, "Otwarte moduły"},
      {"POCZTA", 11, "Obsługa poczty"},        {"MSGS", 12, "Wysłanie wiadomości"},
      {"MINFO", 13, "Informacja o modułach"},  {"USERMENU", 99, "Menu użytkownika"},
      {"DEFUSER", 99, "Menu użytkownika"},
  };
  return list;
}

std::string trim(std::string_view s) { return std::string(xb::alltrim(s)); }
std::string upper(std::string s) { return xb::pl_upper(s); }

// Splits at every ';' after trimming leading blanks, keeping empty fields: "A;;B" gives {"A", "",
// "B"}, and a line with no ';' (even an empty one) gives one field.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::string rest(xb::ltrim(line));
  for (size_t from = 0;;) {
    size_t semi = rest.find(';', from);
    out.push_back(rest.substr(from, semi == std::string::npos ? std::string::npos : semi - from));
    if (semi == std::string::npos) break;
    from = semi + 1;
  }
  return out;
}

// A field past the end reads as empty, so number() gives 0 for it, as atoi does for any
// non-numeric text.
std::string field(const std::vector<std::string>& f, size_t i) { return i < f.size() ? trim(f[i]) : std::string(); }
int number(const std::vector<std::string>& f, size_t i) { return std::atoi(field(f, i).c_str()); }
// Only a first letter T or t counts as yes, so the "Tak"/"Nie" written by user_script_text reads
// back as true/false.
bool yes(const std::string& s) { return !s.empty() && (s[0] == 'T' || s[0] == 't'); }

// A file state outside the listed ones is reported as unreadable.
ScriptState state_of(plat::OwnedFile f) {
  switch (f) {
    case plat::OwnedFile::kRead: return ScriptState::kRead;
    case plat::OwnedFile::kMissing: return ScriptState::kMissing;
    case plat::OwnedFile::kUnreadable: return ScriptState::kUnreadable;
    case plat::OwnedFile::kSymlink: return ScriptState::kSymlink;
    case plat::OwnedFile::kNotRegular: return ScriptState::kNotRegular;
    case plat::OwnedFile::kForeignOwner: return ScriptState::kForeignOwner;
    case plat::OwnedFile::kWritableByOthers: return ScriptState::kWritableByOthers;
    case plat::OwnedFile::kFolderWritable: return ScriptState::kFolderWritable;
  }
  return ScriptState::kUnreadable;
}

// An action or shell item of 11 elements: kind, module number, label, one-letter hot key,
// first-line field 4, the second line's fields 0 and 1, its three yes/no flags, and the 1-based
// script line number as text.
Value action_item(int kind, const std::vector<std::string>& first, const std::vector<std::string>& second,
                  size_t line_number) {
  return Value::array({Value(kind), Value(number(first, 3)), Value(field(first, 1)), Value(xb::left(field(first, 2), 1)),
                       Value(field(first, 4)), Value(field(second, 0)), Value(field(second, 1)),
                       Value(yes(field(second, 2))), Value(yes(field(second, 3))), Value(yes(field(second, 4))),
                       Value(std::to_string(line_number))});
}

// The cursor `at` is shared by all nested level() calls, so a submenu's lines are consumed once.
// `stopped` ends every level at once.
struct Parser {
  const std::vector<std::string>& lines;
  const ScriptOptions& options;
  MenuGeometry& geometry;
  size_t at = 0;
  bool stopped = false;

  // One level until END (answered true) or the end of the script.
  void level(Value& items) {
    while (!stopped && at < lines.size()) {
      // Counted before `at` moves on, so it is 1-based; pieces of wrapped lines count as lines.
      const size_t line_number = at + 1;
      std::vector<std::string> f = fields(lines[at]);
      const std::string keyword = upper(field(f, 0));
      ++at;
      // Blank lines and lines whose keyword starts with '#' are skipped.
      if (keyword.empty() || keyword[0] == '#') continue;
      if (keyword == "END") return;
      if (keyword == "ACTION" || keyword == "SHELL") {
        // The line after ACTION or SHELL is always taken as its second line. At the end of the
        // script it is empty and `at` moves past the end, which ends the loop.
        std::vector<std::string> second = at < lines.size() ? fields(lines[at]) : std::vector<std::string>{};
        ++at;
        items.items().push_back(action_item(keyword == "ACTION" ? kItemAction : kItemShell, f, second, line_number));
      } else if (keyword == "SUBMENU") {
        Value children = Value::array();
        Value sub = Value::array({Value(kItemSubmenu), Value(number(f, 3)), Value(field(f, 1)),
                                  Value(xb::left(field(f, 2), 1)), Value(field(f, 4)), children});
        // The recursion fills the children in place inside `sub` and returns after the matching
        // END, or at the end of the script.
        level(sub.items()[5]);
        items.items().push_back(sub);
      } else if (keyword == "FUNCTION") {
        function(items, f);
      } else if (keyword == "POSITION") {
        geometry.top = geometry.row = number(f, 1);
        geometry.left = geometry.col = number(f, 2);
      } else if (keyword == "OFFSET") {
        geometry.row_step = number(f, 1);
        geometry.col_step = number(f, 2);
      } else {
        // An unknown keyword stops the whole parse, outer levels included. Items read before it
        // are kept.
        stopped = true;
      }
    }
  }

  // FUNCTION lines name the function in field 3. CLOCK and STANDARD (codes 5 and 6) appear only
  // while options.launcher_open is set. An empty label takes the table's label and a blank hot
  // key.
  void function(Value& items, const std::vector<std::string>& f) {
    const std::string keyword = upper(field(f, 3));
    auto it = std::find_if(functions().begin(), functions().end(),
                           [&](const Function& fn) { return keyword == fn.keyword; });
    if (it == functions().end()) return;
    if ((it->code == 5 || it->code == 6) && !options.launcher_open) return;
    std::string label = field(f, 1), hot_key = xb::left(field(f, 2), 1);
    if (label.empty()) {
      label = xb::pl(it->label);
      hot_key = " ";
    }
    // The user-menu code adds a submenu built from the user's script instead of a plain item.
    // DEFUSER also adds the entry for defining it.
    if (it->code == kFunctionUserMenu) {
      MENU_UZYT(items, options.user_script, keyword == "DEFUSER", label, hot_key);
      return;
    }
    items.items().push_back(
        Value::array({Value(kItemFunction), Value(0), Value(label), Value(hot_key), Value(""), Value(it->code), Value("")}));
  }
};

}  // namespace

// Compares the upper-cased keyword with the table; empty text when nothing matches.
std::string function_label(const std::string& keyword) {
  for (const Function& f : functions())
    if (upper(keyword) == f.keyword) return xb::pl(f.label);
  return {};
}

// On any state other than read, the answer is no lines. Every refusal except a missing file is
// logged, with the owner number or the system error added where the state gives one.
std::vector<std::string> read_script_lines(const std::string& path, ScriptState* state) {
  std::vector<std::string> lines;
  std::string text;
  plat::OwnedFileInfo info;
  const ScriptState read = state_of(plat::read_owned_file(plat::resolve(path), text, &info));
  if (state) *state = read;
  if (read != ScriptState::kRead) {
    if (read != ScriptState::kMissing) {
      std::string note = script_refusal(path, read);
      if (read == ScriptState::kForeignOwner) note += xb::pl(" Właściciel: użytkownik nr ") + std::to_string(info.owner) + ".";
      if (read == ScriptState::kUnreadable) note += " " + frame::system_error_text(info.error);
      (void)frame::log_note(note);  // the refusal is shown to the user all the same
    }
    return lines;
  }
  // Text from the first Ctrl-Z on is dropped, the end mark user_script_text writes.
  if (size_t eof = text.find('\x1A'); eof != std::string::npos) text.resize(eof);
  for (size_t from = 0; from < text.size();) {
    size_t nl = text.find('\n', from);
    std::string line = text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The do-while keeps an empty line as one empty entry. A final newline adds no extra line,
    // because the outer loop ends when `from` reaches the text's size.
    do {
      lines.push_back(line.substr(0, kLineWidth));
      line = line.size() > kLineWidth ? line.substr(kLineWidth) : std::string();
    } while (!line.empty());
    if (nl == std::string::npos) break;
    from = nl + 1;
  }
  return lines;
}

std::string script_refusal(const std::string& path, ScriptState state) {
  const std::string script = xb::pl("Skrypt menu (") + path + ")";
  switch (state) {
    case ScriptState::kRead: return {};
    case ScriptState::kMissing: return xb::pl("Brak skryptu zawierjącego menu (") + path + ").";
    case ScriptState::kUnreadable: return xb::pl("Nie można odczytać skryptu menu (") + path + ").";
    case ScriptState::kSymlink: return script + xb::pl(" jest dowiązaniem symbolicznym.");
    case ScriptState::kNotRegular: return script + xb::pl(" nie jest zwykłym plikiem.");
    case ScriptState::kForeignOwner:
      return script + xb::pl(" nie należy ani do administratora (root), ani do użytkownika uruchamiającego program.");
    case ScriptState::kWritableByOthers: return script + xb::pl(" mogą zmieniać inni użytkownicy.");
    case ScriptState::kFolderWritable:
      return script + xb::pl(" leży w folderze, w którym mogą zapisywać wszyscy użytkownicy.");
  }
  return {};
}

// POSITION and OFFSET lines change `geometry` as they are met. A later one overrides an earlier
// one.
Value parse_menu(const std::vector<std::string>& lines, const ScriptOptions& options, MenuGeometry& geometry) {
  Value tree = Value::array();
  Parser p{lines, options, geometry};
  // An END on the top level ends nothing: reading goes on after it.
  while (!p.stopped && p.at < lines.size()) p.level(tree);
  return tree;
}

// One 9-element record per line with no keyword handling: field 0 padded to 5, fields 3 and 6 as
// numbers, and field 8 as a yes flag.
Value flat_records(const std::vector<std::string>& lines) {
  Value out = Value::array();
  for (const std::string& line : lines) {
    std::vector<std::string> f = fields(line);
    out.items().push_back(Value::array({Value(xb::padr(field(f, 0), 5)), Value(field(f, 1)), Value(field(f, 2)),
                                        Value(number(f, 3)), Value(field(f, 4)), Value(field(f, 5)),
                                        Value(number(f, 6)), Value(field(f, 7)), Value(yes(field(f, 8)))}));
  }
  return out;
}

// Every item must be an array whose element 1 is its module, and submenus must hold their children
// at element 5. Items of a module whose level() is 6 or more are dropped, and surviving submenus
// are deep-copied with their children filtered recursively.
Value filter_by_rights(const Value& tree, const std::function<int(int)>& level) {
  Value out = Value::array();
  if (!tree.is_array()) return out;
  for (const Value& item : tree.items()) {
    const int module = int(item.items()[1].num_or(0));
    if (module != 0 && level(module) >= 6) continue;
    if (int(item.items()[0].num_or(0)) == kItemSubmenu) {
      Value sub = item.deep_copy();
      sub.items()[5] = filter_by_rights(item.items()[5], level);
      // Only a submenu emptied by the filter goes (the user's own one may
      // be empty from the start).
      if (sub.items()[5].items().empty() && !item.items()[5].items().empty()) continue;
      out.items().push_back(sub);
    } else {
      out.items().push_back(item);
    }
  }
  return out;
}

// Only top-level ACTION and SHELL items of the user's script are kept. Their line number becomes
// "file:line", for example "moje.mnu:12". The submenu is appended even when empty, which
// filter_by_rights keeps.
void MENU_UZYT(Value& parent, const std::string& user_script, bool define, const std::string& label,
               const std::string& hot_key) {
  Value own = Value::array();
  if (!user_script.empty()) {
    MenuGeometry ignored;
    const Value items = parse_menu(read_script_lines(user_script), {}, ignored);
    const std::string file = std::filesystem::path(user_script).filename().string();
    for (Value item : items.items()) {
      const int kind = int(item.items()[0].num_or(0));
      if (kind != kItemAction && kind != kItemShell) continue;
      item.items()[10] = Value(file + ":" + item.items()[10].str_or());
      own.items().push_back(item);
    }
  }
  if (define)
    own.items().push_back(Value::array({Value(kItemFunction), Value(0), Value("--- DEFINIOWANIE MENU ---"), Value(" "),
                                        Value(""), Value(kFunctionDefineMenu), Value(user_script)}));
  parent.items().push_back(Value::array({Value(kItemSubmenu), Value(0), Value(label), Value(hot_key), Value(""), own}));
}

// Two lines per action or shell item, with module 0 and an empty field 4, then a closing Ctrl-Z.
// The line number is not written, and other item kinds are skipped.
std::string user_script_text(const Value& items) {
  std::string out;
  for (const Value& item : items.items()) {
    const std::vector<Value>& v = item.items();
    const int kind = int(v[0].num_or(0));
    if (kind != kItemAction && kind != kItemShell) continue;
    out += std::string(kind == kItemAction ? "ACTION" : "SHELL") + ";" + v[2].str_or() + ";" + v[3].str_or() + ";0;;\r\n";
    out += v[5].str_or() + ";" + v[6].str_or() + ";";
    for (size_t i = 7; i <= 9; ++i) out += v[i].bool_or(false) ? "Tak;" : "Nie;";
    out += "\r\n";
  }
  return out + '\x1A';
}

// Answers whether the atomic write of the resolved path succeeded.
bool write_user_script(const std::string& path, const Value& items) {
  return plat::write_file_atomic(plat::resolve(path), user_script_text(items)).is_ok();
}

// Walks submenus recursively. For ACTION items only, it collects the upper-cased first word of the
// command (element 6): "edit plik.txt" gives "EDIT". Each program is added once, in order of first
// appearance.
void GETEXEFROMMENU(const Value& items, std::vector<std::string>& programs) {
  if (!items.is_array()) return;
  for (const Value& item : items.items()) {
    const int kind = int(item.items()[0].num_or(0));
    if (kind == kItemSubmenu) {
      GETEXEFROMMENU(item.items()[5], programs);
    } else if (kind == kItemAction) {
      std::string command = trim(item.items()[6].str_or());
      std::string program = upper(command.substr(0, command.find(' ')));
      if (!program.empty() && std::find(programs.begin(), programs.end(), program) == programs.end())
        programs.push_back(program);
    }
  }
}

}  // namespace ui
