/*
 * Keeps the function-key macros F2 to F12. Their texts are in the public array TKLAWSTRING and
 * their compiled blocks are in TKLAWBLOCK, elements 2 to 12; on disk they are the memory variables
 * DEFMEM2 to DEFMEM12. READTKLAW fills both arrays from the file, and DEFF lets the user edit the
 * texts, recompiles them, rebinds the keys and saves them through SAVETKLAW. CZYT_DEF_KLAW and
 * ZER_DEF_KLAW bind and unbind the blocks in TKLAWEVAL, and macro_key_blocks builds such blocks,
 * which type a macro's answer into the keyboard buffer.
 */
#include "ui/macros.h"

#include "console/console.h"
#include "frame/mem_file.h"
#include "frame/path_services.h"
#include "frame/run_log.h"
#include "platform/files.h"
#include "ui/alert.h"
#include "ui/dialog_controls.h"
#include "ui/get_ext.h"
#include "ui/internal/args.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/eval/expr.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace ui {

using xb::Value;

namespace {

// The range of macro numbers n, stored at index n-1, so the first array element is never used.
constexpr int kFirst = 2, kLast = 12;

// The global array `name` of 12 elements (created public when missing).
Value& macro_array(const char* name) {
  // Creates the array public when it is missing, replaces a non-array value, and grows a short
  // array to 12, so callers may index elements 2 to 12 without checks.
  Value* v = xb::memvar::find(name);
  if (!v) v = &xb::memvar::make_public(name);
  if (!v->is_array()) *v = Value::array_of_size(12);
  if (v->items().size() < 12) v->items().resize(12);
  return *v;
}

std::string file_or_default(std::string_view file) { return file.empty() ? frame::PATHDEF() : std::string(file); }

std::string var_name(int n) { return "DEFMEM" + std::to_string(n); }

// Turns a macro's answer into text for typing; NIL and other types give "", and numbers are
// trimmed, so 5 types "5".
std::string as_text(const Value& v) {
  if (v.is_str()) return v.str();
  if (v.is_num()) return std::string(xb::alltrim(xb::str(v.number())));
  if (v.is_date()) return xb::dtoc(v.date());
  if (v.is_bool()) return v.boolean() ? ".T." : ".F.";
  return {};
}

// "{|| e}" or "{|a, b| e}": the body e, or nullopt for any other text.
std::optional<std::string> block_body(std::string_view text) {
  // Examples: "{|x| x+1}" gives "x+1", "{||}" gives "", and "abc" or "{x}" give nullopt.
  std::string_view t = xb::alltrim(text);
  if (t.size() < 2 || t.front() != '{' || t.back() != '}') return std::nullopt;
  t = xb::alltrim(t.substr(1, t.size() - 2));
  if (t.empty() || t.front() != '|') return std::nullopt;
  const size_t bar = t.find('|', 1);
  if (bar == std::string_view::npos) return std::nullopt;
  return std::string(xb::alltrim(t.substr(bar + 1)));
}

}  // namespace

Value macro_key_blocks() {
  // Index i runs from 1 to 11 and calls TKLAWBLOCK at the same index, which is macro i+1; index 0
  // stays NIL. The block types a string answer only while a console is active.
  Value keys = Value::array_of_size(12);
  for (size_t i = 1; i < 12; ++i)
    keys.items()[i] = Value(xb::make_block([i](xb::Args) {
      const Value* blocks = xb::memvar::find("TKLAWBLOCK");
      if (!blocks || !blocks->is_array() || blocks->items().size() <= i || !blocks->items()[i].is_block())
        return Value();
      Value typed = blocks->items()[i].block()->call({});
      if (typed.is_str() && con::has_active_console()) con::active_console().keyboard(typed.str());
      return Value();
    }));
  return keys;
}

int macro_key(int n) {
  // n=11 and n=12 map to F11 and F12; the rest are computed, so n=2 gives -1 and n=10 gives -9.
  if (n == 11) return con::K_F11;
  if (n == 12) return con::K_F12;
  return -(n - 1);
}

xb::BlockPtr compile_macro(int n, const std::string& text) {
  // A blank text types nothing.
  if (xb::alltrim(text).empty()) return xb::make_block([](xb::Args) { return Value(""); });
  if (std::optional<std::string> body = block_body(text); body && !body->empty()) {
    xb::eval::CompileOptions o;
    o.restricted = true;
    // Compiled restricted and wrapped in parentheses, so the body is read as a single expression;
    // a failed compile falls through to the plain-text block.
    auto r = xb::eval::compile("(" + *body + ")", o);
    if (r.ok()) {
      xb::eval::ExprPtr e = r.expr;
      return xb::make_block([e](xb::Args) { return Value(as_text(e->eval())); });
    }
  }
  // Plain text (or a block that did not compile) is looked up in TKLAWSTRING each time the block
  // is called, so a later change to that element is typed without recompiling.
  return xb::make_block([n](xb::Args) {
    const Value* s = xb::memvar::find("TKLAWSTRING");
    return s && s->is_array() && s->items().size() >= size_t(n) ? Value(s->items()[size_t(n - 1)].str_or()) : Value("");
  });
}

void READTKLAW(std::string_view file) {
  xb::memvar::PrivateFrame privates;
  // Every DEFMEM variable exists as "" before the load, so one missing from the file or the file
  // itself being absent yields an empty macro; the privates vanish on return.
  for (int n = kFirst; n <= kLast; ++n) xb::memvar::make_private(var_name(n)) = Value("");
  const std::string path = file_or_default(file);
  // A file that is there but cannot be read leaves the keys without macros
  // and a note for the administrator (a note that cannot be written has
  // nowhere else to go: the keys work either way).
  if (plat::file_exists(path) && !frame::restore_mem(path, "DEFMEM*").read)
    (void)frame::log_note(xb::pl("Plik ") + path + xb::pl(": nie można odczytać, klawisze bez makr"));
  Value& strings = macro_array("TKLAWSTRING");
  Value& blocks = macro_array("TKLAWBLOCK");
  for (int n = kFirst; n <= kLast; ++n) {
    const Value* v = xb::memvar::find(var_name(n));
    const std::string text = v ? v->str_or() : std::string();
    strings.items()[size_t(n - 1)] = Value(text);
    blocks.items()[size_t(n - 1)] = Value(compile_macro(n, text));
  }
}

bool SAVETKLAW(std::string_view file) {
  // The texts become private DEFMEM variables only for the save; VARSAVE's answer is the result.
  xb::memvar::PrivateFrame privates;
  Value& strings = macro_array("TKLAWSTRING");
  for (int n = kFirst; n <= kLast; ++n)
    xb::memvar::make_private(var_name(n)) = Value(strings.items()[size_t(n - 1)].str_or());
  return frame::VARSAVE(file_or_default(file), "defmem*");
}

// The key blocks are those the frame set-up declared (TKLAWEVAL); keys
// bound to anything else are left alone.
// Whether element n has a text to type: a key without one stays free for
// the screen it is pressed on (F2 of a viewer searches).
bool has_macro(int n) {
  // A text of blanks counts as no macro.
  const Value* s = xb::memvar::find("TKLAWSTRING");
  return s && s->is_array() && s->items().size() >= size_t(n) && !xb::alltrim(s->items()[size_t(n - 1)].str_or()).empty();
}

void CZYT_DEF_KLAW() {
  const Value* keys = xb::memvar::find("TKLAWEVAL");
  // Binds over whatever a key holds; without an active console or TKLAWEVAL nothing happens.
  if (!con::has_active_console() || !keys || !keys->is_array()) return;
  for (int n = kFirst; n <= kLast && size_t(n) <= keys->items().size(); ++n) {
    const Value& b = keys->items()[size_t(n - 1)];
    if (b.is_block() && has_macro(n)) con::active_console().bindings().bind(macro_key(n), b.block());
  }
}

namespace {

// After the texts changed: a key whose macro went is freed, a key that got
// one is bound, unless something else holds the key.
void rebind_macros() {
  const Value* keys = xb::memvar::find("TKLAWEVAL");
  if (!con::has_active_console() || !keys || !keys->is_array()) return;
  con::KeyBindings& bindings = con::active_console().bindings();
  for (int n = kFirst; n <= kLast && size_t(n) <= keys->items().size(); ++n) {
    const Value& b = keys->items()[size_t(n - 1)];
    if (!b.is_block()) continue;
    const xb::BlockPtr now = bindings.find(macro_key(n));
    // A free key gets the block, and a key is freed only while it still holds that same block, so
    // bindings that other code set are left alone.
    if (has_macro(n) && !now)
      bindings.bind(macro_key(n), b.block());
    else if (!has_macro(n) && now == b.block())
      bindings.unbind(macro_key(n));
  }
}

}  // namespace

void ZER_DEF_KLAW() {
  const Value* keys = xb::memvar::find("TKLAWEVAL");
  if (!con::has_active_console() || !keys || !keys->is_array()) return;
  con::KeyBindings& bindings = con::active_console().bindings();
  for (int n = kFirst; n <= kLast && size_t(n) <= keys->items().size(); ++n) {
    const Value& b = keys->items()[size_t(n - 1)];
    // Unbinds a key only while it still holds its TKLAWEVAL block.
    if (b.is_block() && bindings.find(macro_key(n)) == b.block()) bindings.unbind(macro_key(n));
  }
}

bool DEFF() {
  Value& strings = macro_array("TKLAWSTRING");
  std::vector<Value> texts;
  // Texts are padded to 70 characters so each field offers room to type.
  for (int n = kFirst; n <= kLast; ++n) texts.push_back(Value(xb::padr(strings.items()[size_t(n - 1)].str_or(), 70)));
  std::vector<BGetPtr> fields;
  for (int n = kFirst; n <= kLast; ++n) {
    AlertGetSpec s;
    s.binding = con::ref_binding(texts[size_t(n - kFirst)]);
    s.name = "_KLAWFUN";
    s.help = "_KLAWFUN";
    // Prompts line up as " F2: " through "F12: ", one row per key starting at row 0.
    s.prompt = (n < 10 ? " F" : "F") + std::to_string(n) + ": ";
    s.row = n - kFirst;
    fields.push_back(ALERTGET(s));
  }
  // Esc leaves the macros as they were.
  if (!run_ok_cancel_dialog("Podaj definicje klawiszy funkcyjnych:", std::move(fields), kLast - kFirst, 28))
    return false;
  Value& blocks = macro_array("TKLAWBLOCK");
  for (int n = kFirst; n <= kLast; ++n) {
    // Trailing blanks from the padding are removed before storing and compiling, so a cleared
    // field becomes "" and its key is freed by rebind_macros.
    const std::string text(xb::rtrim(texts[size_t(n - kFirst)].str_or()));
    strings.items()[size_t(n - 1)] = Value(text);
    blocks.items()[size_t(n - 1)] = Value(compile_macro(n, text));
  }
  rebind_macros();
  // Answers whether the save succeeded; the new macros are already active either way.
  return SAVETKLAW();
}

void register_macros() {
  namespace r = xb::routines;
  using internal::str_arg;
  r::define("READTKLAW", [](xb::Args a) { READTKLAW(str_arg(a, 0)); return Value(); });
  r::define("SAVETKLAW", [](xb::Args a) { return Value(SAVETKLAW(str_arg(a, 0))); });
  r::define("CZYT_DEF_KLAW", [](xb::Args) { CZYT_DEF_KLAW(); return Value(); });
  r::define("ZER_DEF_KLAW", [](xb::Args) { ZER_DEF_KLAW(); return Value(); });
  r::define("DEFF", [](xb::Args) { return Value(DEFF()); });
}

}  // namespace ui
