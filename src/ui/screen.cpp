/*
 * Draws the header rows and main frame, framed windows, saved screen regions, key-binding saves
 * and a vertical scroll bar, and registers each of them as a named routine. The header texts come
 * from the memory variables S and MEMMEMO and from frame routines that may be undefined; any
 * non-string answer counts as empty text. WINDOW and SSCREEN answer a region record that RSCREEN
 * reads back, and SAVESETKEY answers a list of previous bindings that RESTSETKEY takes back, so
 * each pair must be called in that order with the value passed through unchanged.
 */
#include "ui/screen.h"

#include <algorithm>
#include <optional>

#include "console/console.h"
#include "platform/memory.h"
#include "ui/colors.h"
#include "ui/internal/args.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace ui {
namespace {

using internal::call_if_defined;
using internal::console;
using xb::Value;

// NIL, which an undefined routine answers, and any other non-string value become an empty string.
std::string text_of(const Value& v) { return v.is_str() ? v.str() : std::string(); }

// Removes one blank from the first pair found until no pair is left, so "A   B" becomes "A B".
std::string reduce_double_blanks(std::string s) {
  size_t p;
  while ((p = s.find("  ")) != std::string::npos) s.erase(p, 1);
  return s;
}

// Layout RSCREEN expects: four coordinates, then the saved cell bytes at index 4.
Value region_record(int top, int left, int bottom, int right, const con::SavedRect& saved) {
  return Value::array({Value(top), Value(left), Value(bottom), Value(right), Value(saved.bytes())});
}

}  // namespace

// Answers `S` (empty when it is missing or not a string) unless MEMMEMO is logical true and the
// system reports memory figures.
std::string right_text() {
  const Value* s = xb::memvar::find("S");
  std::string text = s && s->is_str() ? s->str() : std::string();
  const Value* memo = xb::memvar::find("MEMMEMO");
  if (memo && memo->is_bool() && memo->boolean()) {
    // The free memory in kilobytes, never cut; `S` itself when the system
    // reports none.
    if (std::optional<plat::MemoryFigures> m = plat::memory_figures()) {
      std::string kb = std::to_string(m->available_kb) + "k";
      // With `S` six characters long and kb "512k", the answer is "  512k"; a kb text longer than
      // `S` is answered whole.
      return kb.size() >= text.size() ? kb : xb::padl(kb, long(text.size()));
    }
  }
  return text;
}

void RAMA0(std::string_view title, const Value& subtitle) {
  con::Console& c = console();
  con::Attr k = color_attr("C_K");
  std::string name = text_of(call_if_defined(xb::rn::GCFGNSS));
  std::string sub = subtitle.is_str() ? subtitle.str() : text_of(call_if_defined(xb::rn::GCFGNSSSS));
  std::string left = name + " " + sub;
  std::string right = right_text();
  // 78 leaves room for the two blanks around the title in an 80-column row, clamped at zero; with
  // left 30 and right 10 characters, the title gets 38 and row 0 is 30+1+38+1+10 = 80 wide.
  long centre = std::max(0L, 78L - long(left.size()) - long(right.size()));
  std::string row0 = left + " " + xb::padc(xb::alltrim(title), centre) + " " + right;

  // The data set's name and branch come from the session layer above.
  static const xb::routines::Hook data_set_param(xb::rn::SETDRVRPAR, [](xb::Args) { return Value(); });
  std::string set_name = reduce_double_blanks(text_of(data_set_param({Value(2)})));
  std::string branch = std::string(xb::alltrim(text_of(data_set_param({Value(5)}))));
  std::string branch_part = branch.empty() ? std::string() : xb::pl(" Oddział:") + branch;
  std::string set_part = std::string(xb::alltrim(set_name)).empty() ? std::string() : "Zestaw danych:" + set_name;
  // The set part is padded to 80 minus the branch part's length, so the branch text ends in column
  // 80.
  std::string row1 = xb::padr(set_part, 80 - long(branch_part.size())) + branch_part;

  con::UpdateBatch batch(c);
  c.write_at(0, 0, xb::padr(row0, c.max_col() + 1), k);
  c.write_at(1, 0, xb::padr(row1, c.max_col() + 1), k);
  // Stores 2, the row just below the two header rows written above.
  xb::memvar::assign("MW_LINIA", Value(2));
}

void RAMA(std::string_view title, const Value& subtitle) {
  con::Console& c = console();
  con::UpdateBatch batch(c);
  // The box is drawn before the headers, and all of it lands inside one update batch.
  c.box(3, 0, c.max_row() - 1, c.max_col(), con::kFrameSingle + " ", color_attr("C_S"));
  RAMA0(title, subtitle);
}

void RAMA1(std::string_view title) {
  con::Console& c = console();
  con::Attr k = color_attr("C_K");
  std::string right = right_text();
  // With no left text, the title is centred in 78 minus the right text's width.
  std::string row0 = " " + xb::padc(xb::alltrim(title), std::max(0L, 78L - long(right.size()))) + " " + right;
  con::UpdateBatch batch(c);
  c.write_at(0, 0, xb::padr(row0, c.max_col() + 1), k);
  c.write_at(1, 0, xb::space(c.max_col() + 1), k);
  xb::memvar::assign("MW_LINIA", Value(2));
}

void SUKS() {
  con::Console& c = console();
  // The suffix after a blank: a settings file keeps no blank at a value's
  // edge, so "Sp. z o.o." is stored without the one that parts it from `S`.
  std::string suffix = text_of(call_if_defined(xb::rn::GETPARVAL, {Value(kMakerSuffix)}));
  std::string left = right_text();
  // A blank goes in only when both texts are non-empty and the suffix does not already start with
  // one, so "ABC" and "Sp. z o.o." give "ABC Sp. z o.o.".
  if (!suffix.empty() && !left.empty() && suffix.front() != ' ') left += ' ';
  left += suffix;
  std::string contact = text_of(call_if_defined(xb::rn::GETPARVAL, {Value(kMakerContact)}));
  int width = c.max_col() + 1;
  // Left text is padded to the row width minus the contact's length, which puts the contact at the
  // right end.
  std::string row = xb::padr(left, std::max(0L, long(width) - long(contact.size()))) + contact;
  c.write_at(1, 0, xb::padr(row, width), color_attr("C_K"));
}

void DISPMEMO() {
  con::Console& c = console();
  std::string text = right_text();
  if (text.empty()) return;
  std::string var = color_var("C_K");
  // An empty C_K variable falls back to white on black.
  con::Attr a = con::ColorSpec::parse(var.empty() ? "W/N" : var).standard();
  // The start column makes the text end in the last column: max_col 79 and a 5-character text
  // start at 75.
  c.write_at(0, c.max_col() + 1 - int(text.size()), text, a);
}

Value WINDOW(int top, int left, int bottom, int right, const Value& frame, const Value& color) {
  con::Console& c = console();
  // Saving comes before the clear, so the record holds what lay underneath.
  con::SavedRect saved = c.save(top, left, bottom, right);
  con::UpdateBatch batch(c);
  c.clear(top, left, bottom, right, color_attr("C_S"));
  if (!frame.is_nil()) {
    // A string frame supplies its own characters; the number 2 gives a double frame and any other
    // non-NIL value a single one.
    std::string f = frame.is_str() ? frame.str() : (frame.is_num() && frame.num() == 2 ? con::kFrameDouble : con::kFrameSingle);
    bool double_frame = frame.is_num() && frame.num() == 2;
    // A double frame always takes C_R1, whatever `color` says.
    con::Attr a = double_frame ? color_attr("C_R1")
                  : color.is_str() ? con::ColorSpec::parse(color.str()).standard()
                                   : color_attr("C_R");
    c.box(top, left, bottom, right, f, a);
  }
  return region_record(top, left, bottom, right, saved);
}

Value SSCREEN(int top, int left, int bottom, int right) {
  con::Console& c = console();
  // Negative coordinates, -1 when an argument is omitted, mean the window's edges.
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  if (bottom < 0) bottom = c.max_row();
  if (right < 0) right = c.max_col();
  return region_record(top, left, bottom, right, c.save(top, left, bottom, right));
}

bool RSCREEN(const Value& record) {
  // The answer is true in every case, including records that are rejected.
  if (!record.is_array()) return true;
  const auto& it = record.items();
  if (it.size() < 5 || !it[4].is_str()) return true;
  for (int i = 0; i < 4; ++i)
    if (!it[size_t(i)].is_num()) return true;
  int t = int(it[0].num()), l = int(it[1].num()), b = int(it[2].num()), r = int(it[3].num());
  // Two bytes per cell: rows 2..4 and columns 10..19 need 3*10*2 = 60 bytes; any other length
  // leaves the screen untouched.
  if (b < t || r < l || it[4].str().size() != size_t(b - t + 1) * size_t(r - l + 1) * 2) return true;
  console().restore(con::SavedRect::from_bytes(t, l, b, r, it[4].str()));
  return true;
}

Value SAVESETKEY(const Value& keys, const Value& block) {
  std::vector<int> codes;
  // A single number or an array; non-numeric items in the array are skipped.
  if (keys.is_num()) codes.push_back(int(keys.num()));
  if (keys.is_array())
    for (const Value& k : keys.items())
      if (k.is_num()) codes.push_back(int(k.num()));
  xb::BlockPtr b = block.is_block() ? block.block() : nullptr;
  con::KeyBindings::Saved saved = console().bindings().bind_all(codes, b);
  Value out = Value::array();
  for (auto& [code, prev] : saved)
    out.items().push_back(Value::array({Value(code), prev ? Value(prev) : Value()}));
  return out;
}

void RESTSETKEY(const Value& saved) {
  if (!saved.is_array()) return;
  con::KeyBindings::Saved list;
  for (const Value& e : saved.items()) {
    // Entries without a numeric code at index 0 are skipped; a missing or non-block second item
    // restores no block.
    if (!e.is_array() || e.items().empty() || !e.items()[0].is_num()) continue;
    const Value& b = e.items().size() > 1 ? e.items()[1] : Value();
    list.emplace_back(int(e.items()[0].num()), b.is_block() ? b.block() : nullptr);
  }
  console().bindings().restore(list);
}

void VSCROLLBAR(int top, int col, int bottom, int count, int current, int row_in_window) {
  con::Console& c = console();
  int height = bottom - top + 1;
  int row = c.row(), column = c.col();
  con::Attr a = c.standard_attr();
  if (count > height) {
    // With top 5, bottom 14, count 25, current 8 and row_in_window 3: above is 8 > 4, true, and
    // below is 25 > 14, true.
    bool above = current > row_in_window + 1;
    bool below = count > bottom - top - row_in_window + current;
    c.write_at(top, col, above ? "\xAE" : "*", a);     // «
    c.write_at(bottom, col, below ? "\xAF" : "*", a);  // »
    for (int r = top + 1; r < bottom; ++r) c.write_at(r, col, "\xB0", a);  // ░
    // The thumb moves over height-3 rows below the top arrow; in the example above, 8/25*7
    // truncates to 2, giving row 8, and the min keeps it off the bottom arrow.
    int thumb = top + 1 + int(double(current) / count * (height - 3));
    c.write_at(std::min(thumb, bottom - 1), col, "\xDB", a);  // █
  } else {
    // When every item fits, the column is blanked instead of drawn.
    for (int r = top; r <= bottom; ++r) c.write_at(r, col, " ", a);
  }
  // The cursor goes back to where it was before drawing.
  c.set_pos(row, column);
}

void register_screen() {
  using internal::int_arg;
  using xb::Args;
  namespace r = xb::routines;
  r::define("RAMA", [](Args a) { RAMA(internal::str_arg(a, 0), xb::arg(a, 1)); return Value(); });
  r::define("RAMA0", [](Args a) { RAMA0(internal::str_arg(a, 0), xb::arg(a, 1)); return Value(); });
  r::define("RAMA1", [](Args a) { RAMA1(internal::str_arg(a, 0)); return Value(); });
  r::define("SUKS", [](Args) { SUKS(); return Value(); });
  r::define("DISPMEMO", [](Args) { DISPMEMO(); return Value(); });
  r::define("WINDOW", [](Args a) {
    return WINDOW(int_arg(a, 0), int_arg(a, 1), int_arg(a, 2), int_arg(a, 3), xb::arg(a, 4), xb::arg(a, 5));
  });
  // SHADOW draws nothing and answers NIL.
  r::define("SHADOW", [](Args) { return Value(); });
  r::define("SSCREEN", [](Args a) {
    return SSCREEN(int_arg(a, 0, -1), int_arg(a, 1, -1), int_arg(a, 2, -1), int_arg(a, 3, -1));
  });
  r::define("RSCREEN", [](Args a) { return Value(RSCREEN(xb::arg(a, 0))); });
  r::define("SAVESETKEY", [](Args a) { return SAVESETKEY(xb::arg(a, 0), xb::arg(a, 1)); });
  r::define("RESTSETKEY", [](Args a) { RESTSETKEY(xb::arg(a, 0)); return Value(); });
  r::define("VSCROLLBAR", [](Args a) {
    VSCROLLBAR(int_arg(a, 0), int_arg(a, 1), int_arg(a, 2), int_arg(a, 3), int_arg(a, 4), int_arg(a, 5));
    return Value();
  });
}

}  // namespace ui
