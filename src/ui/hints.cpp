// Table hints (MYDBLIST and its callers) and the ready-made VALID routines.
#include <algorithm>

#include "console/console.h"
#include "dbf/order.h"
#include "dbf/work_area.h"
#include "ui/alert.h"
#include "ui/browse.h"
#include "ui/colors.h"
#include "ui/dialog_window.h"
#include "ui/dropdown.h"
#include "ui/get_ext.h"
#include "ui/internal/args.h"
#include "ui/internal/moves.h"
#include "ui/internal/table_state.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/ops.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace ui {

using internal::beep;
using internal::call0;
using internal::call1;
using internal::console;
using internal::current_area;
using internal::TableState;
using internal::trimmed;
using xb::Value;

namespace {

// Calls the private DS_BLOCK with no arguments for the current record; gives "" when it is missing
// or not a block.
std::string line_text() {
  const Value* b = xb::memvar::find("DS_BLOCK");
  return b && b->is_block() ? b->block()->call({}).str_or() : std::string();
}

// The list of a hint: a message box over the scope with one line per
// record (DS_SEARCH_), the header above, the footer below and incremental
// search of `length` characters.  Answers whether a record was chosen.
bool hint_box(HintList& h, dbf::WorkArea& a, ScopeSource& src, int rows, const std::vector<std::string>& foot) {
  con::Console& c = console();
  // Example: a line of 30, header "Nazwa" (6 with its leading blank) and a 40-character title give
  // a width of 40; it is never below 10. Only the current record's line is measured.
  const int width = std::max({int(line_text().size()), int(h.header.size()) + 1, int(h.title.size()), 10});
  // DS_SEARCH_ draws each line from column 1, padded to this width.
  xb::memvar::assign("DS_LEFT", Value(1));
  xb::memvar::assign("DS_LENGTH", Value(width));
  DialogWindowSpec s;
  // One row for the header, the list rows, then one row per footer line.
  s.height = rows + 1 + int(foot.size());
  s.width = width + 1;
  // Drawn again whenever a key action changes the title.
  auto draw_window = [&] {
    s.title = h.title.empty() ? "Win ZEVA" : h.title;
    DLGALERTPROLOG(s);
    c.write_at(0, 1, xb::padr(" " + h.header, width));
    for (size_t i = 0; i < foot.size(); ++i) c.write_at(rows + 1 + int(i), 1, xb::padr(foot[i], width));
  };
  draw_window();
  // The register look-up list, when the register layer is there.  Its scope
  // is the prefix (a callback, so the text is never compiled); the caller's
  // key actions are bound around it.
  static const xb::routines::Hook lookup_list(xb::rn::EWIDTAB, xb::routines::no_answer);
  // The routine is fetched before installed() is checked; without the register layer the built-in
  // browse below is used.
  if (const xb::Routine* ewid = &lookup_list.routine(); lookup_list.installed()) {
    const std::string prefix = h.prefix;
    Value scope(xb::make_block([prefix](xb::Args) { return Value(prefix); }));
    // Holds the bindings the caller's keys replace; they are restored on both the normal path and
    // the exception path.
    con::KeyBindings::Saved bound;
    if (h.keys.is_array())
      for (const Value& e : h.keys.items()) {
        // Malformed entries (not a pair of a number and a block) are skipped.
        if (!e.is_array() || e.items().size() < 2 || !e.items()[0].is_num() || !e.items()[1].is_block()) continue;
        const xb::BlockPtr action = e.items()[1].block();
        // The action gets order, title and true as arguments it may change: a changed order is
        // applied only if ORDSETFOCUS succeeds, a new title is shown on the window, and false
        // pushes Esc to close the list. The references it captures are used only while the routine
        // runs, since the bindings are restored before return.
        auto run = xb::make_block([&h, &a, &c, action](xb::Args) {
          Value args[3] = {Value(h.order), Value(h.title), Value(true)};
          action->call(xb::Args(args, 3));
          const int order = int(args[0].num_or(h.order));
          if (order != h.order && internal::set_order(a, order)) h.order = order;
          if (args[1].is_str() && args[1].str() != h.title) {
            h.title = args[1].str();
            c.set_window_title(c.current_window(), h.title);
          }
          if (!args[2].bool_or(true)) c.push_key(con::K_ESC);
          return Value();
        });
        const int code = int(e.items()[0].num());
        bound.push_back({code, c.bindings().bind(code, run)});
      }
    // Incremental search is on only when search_length is positive.
    std::vector<Value> args = {Value(1),           Value(1),
                               Value(rows),        Value(width),
                               scope,              Value(""),
                               Value("SEARCH_"),   Value(),
                               Value(0),           Value(false),
                               Value(xb::padr(" " + h.header, width)), Value(false),
                               Value(h.search_length > 0), Value(h.search_length),
                               Value(h.search_column), Value(1)};
    bool chosen = false;
    try {
      // A choice needs the routine to answer 1 and the area to be on a record, not at EOF.
      chosen = ewid->call(xb::Args(args.data(), args.size())).num_or(0) == 1 && !a.eof();
    } catch (...) {
      // Bindings and window are put back before rethrowing, so the caller's keys are not left
      // rebound.
      c.bindings().restore(bound);
      DLGALERTEPILOG();
      throw;
    }
    c.bindings().restore(bound);
    DLGALERTEPILOG();
    return chosen;
  }
  con::Browse b(c, 1, 1, rows, width);
  con::BrowseColumn col;
  col.width = width;
  // Shows the current line cut to DS_LENGTH characters, or the whole line when DS_LENGTH is not a
  // number.
  col.value = [] {
    const Value* left = xb::memvar::find("DS_LENGTH");
    std::string t = line_text();
    return Value(t.substr(0, size_t(left && left->is_num() ? left->num() : t.size())));
  };
  b.add_column(col);
  b.set_row_highlight(true);
  b.set_source(src.source());
  std::string typed;
  bool chosen = false;
  while (true) {
    b.stabilize();
    con::KeyEvent k = c.read_key();
    // The caller's key actions come before SET KEY bindings and the browse's own keys; any action
    // resets the typed search.
    if (const Value* action = internal::key_action(h.keys, k.code); action && action->is_block()) {
      typed.clear();
      Value args[3] = {Value(h.order), Value(h.title), Value(true)};
      action->block()->call(xb::Args(args, 3));
      // A third argument of false ends the list without a choice.
      if (!args[2].bool_or(true)) break;
      const int order = int(args[0].num_or(h.order));
      if (order != h.order && internal::set_order(a, order)) h.order = order;
      if (args[1].is_str() && args[1].str() != h.title) {
        h.title = args[1].str();
        // A new title needs the frame closed and drawn again.
        DLGALERTEPILOG();
        draw_window();
      }
      b.refresh_all();
      continue;
    }
    if (internal::run_bound_key(k.code, "MYDBLIST")) continue;
    if (k.code == con::K_ESC) break;
    if (k.code == con::K_ENTER) {
      // Enter chooses only when the browse is on a record.
      chosen = !a.eof();
      break;
    }
    // Moving in the list starts the typed search afresh.
    if (b.apply_key(k.code)) {
      typed.clear();
      continue;
    }
    // A typed character from code 32 to 228 is kept only if LOOKFOR finds base plus the typed text
    // plus that character. Example: prefix "A", typed "BC", key D seeks "ABCD"; a miss leaves
    // typed unchanged. The base is ZM_SS when that is a string.
    if (h.search_length > 0 && k.code >= 32 && k.code <= 228 && int(typed.size()) < h.search_length) {
      const Value* zm = xb::memvar::find("ZM_SS");
      std::string base = zm && zm->is_str() ? zm->str() : h.prefix;
      if (LOOKFOR(b, src, base + typed + char(k.code))) typed += char(k.code);
    } else if (k.code == con::K_BS && !typed.empty()) {
      typed.pop_back();
    }
  }
  DLGALERTEPILOG();
  return chosen;
}

std::string field_prompt(con::GetField& g) {
  // The prompt text kept in the field's extension slot, trimmed.
  Value p = ext_slot(g, kPrompt);
  return std::string(xb::alltrim(p.str_or()));
}

std::string hint_prefix(con::GetField& g, const Value& prefix) {
  // Example: prefix "01" and field text "AB  " give "01AB"; a focused field gives its buffer
  // value, otherwise its variable.
  std::string p = prefix.is_block() ? prefix.block()->call({}).str_or() : prefix.str_or();
  return p + trimmed(g.has_focus() ? g.value() : g.var_get());
}

}  // namespace

int MYDBLIST(const HintList& h) {
  xb::RoutineFrame frame("MYDBLIST");
  dbf::WorkArea* a = current_area();
  // No table in use: nothing to list.
  if (!a) return kHintNone;
  // DS_BLOCK, DS_LEFT, DS_LENGTH and ZM_SS are private to this call and vanish on return.
  xb::memvar::PrivateFrame privates;
  xb::memvar::make_private("DS_BLOCK") = h.line ? Value(h.line) : Value();
  xb::memvar::make_private("DS_LEFT") = Value(1);
  xb::memvar::make_private("DS_LENGTH") = Value(0);
  xb::memvar::make_private("ZM_SS") = h.search_prefix ? call1(h.search_prefix, Value(h.prefix)) : Value(h.prefix);
  con::Console& c = console();
  const std::string color = c.color();
  const std::string cs = color_var("C_S"), c1 = color_var("C_1");
  // Saves order and record; restored on every return path below.
  TableState saved(a);
  // 0 marks no current record.
  const uint32_t remembered = a->eof() ? 0 : a->recno();
  internal::set_order(*a, h.order);
  // Checked after the hint's order is set, since the prefix is a key of that order.
  const bool was_in_scope = key_in_scope(*a, {}, h.prefix);
  ScopeSource src{a, h.prefix, {}, {}};
  src.top();
  if (a->eof()) {
    saved.restore();
    return kHintNone;
  }
  const uint32_t first = a->recno();
  long count = 0;
  std::vector<std::string> foot;
  // With both a sum and a footer, the whole scope is walked, the sum block is fed the accumulator,
  // each record is counted, and the footer is called with the result.
  if (h.sum && h.footer) {
    Value acc;
    do {
      h.sum->call(xb::Args(&acc, 1));
      ++count;
    } while (src.skip(1) == 1);
    Value f = call1(h.footer, acc);
    if (f.is_str()) foot.push_back(f.str());
  } else {
    // Otherwise the count stops at 19 (the first record plus at most 18 skips), enough to tell one
    // record from many and to size the list.
    count = 1 + src.skip(18);
    // A footer without a sum: fixed lines split at ";".
    if (h.footer)
      if (Value f = call1(h.footer, Value()); f.is_str()) foot = FRMHEAD(f.str());
  }
  // The list opens on the remembered record when it lies in the scope, else on the scope's first
  // record.
  internal::go_to(*a, was_in_scope ? remembered : first);
  int result = kHintCancelled;
  // Exactly one record is taken at once unless always_list asks for the list.
  if (count == 1 && !h.always_list) {
    internal::go_to(*a, first);
    result = kHintOne;
  } else {
    xb::memvar::assign("C_S", Value(color_var("C_K")));
    xb::memvar::assign("C_1", Value(color_var("C_I")));
    // Examples: 19 counted give 17 rows, and 5 give 5.
    const int rows = int(std::min(17L, count));
    // A copy, since key actions may change order and title while h is const.
    HintList shown = h;
    if (hint_box(shown, *a, src, rows, foot)) {
      result = kHintChosen;
    } else {
      // Cancelled: back to the remembered record, or to EOF when there was none.
      internal::go_to(*a, remembered ? remembered : a->reccount() + 1);
    }
    xb::memvar::assign("C_S", Value(cs));
    xb::memvar::assign("C_1", Value(c1));
  }
  // The restore puts back the old order; the record reached is then re-selected so a choice stays
  // current, while EOF keeps the saved record.
  const uint32_t here = a->eof() ? 0 : a->recno();
  saved.restore();
  if (here) internal::go_to(*a, here);
  c.set_color(color);
  return result;
}

bool MYDBDEFAULT(con::GetField& g, const xb::BlockPtr& value, HintList h, const Value& prefix) {
  xb::RoutineFrame frame("MYDBDEFAULT");
  const std::string prompt = field_prompt(g);
  if (h.title.empty() && !prompt.empty())
    h.title = xb::pl("Podpowiedź dla ") + prompt + " " + std::string(xb::alltrim(g.buffer()));
  // The buffer is written to the variable first, so the hint starts from what was typed.
  if (g.has_focus()) g.assign();
  h.prefix = hint_prefix(g, prefix);
  int r = MYDBLIST(h);
  if (r == kHintChosen || r == kHintOne) {
    // The value block reads the chosen record, and reset shows the new value in the field.
    g.var_put(call0(value));
    if (g.has_focus()) g.reset();
    return true;
  }
  if (r == kHintNone) beep();
  return false;
}

bool MYDBSEARCH(con::GetField& g, HintList h, const Value& prefix) {
  xb::RoutineFrame frame("MYDBSEARCH");
  // Acts only on Enter; any other exit passes the check.
  if (console().last_key() != con::K_ENTER) return true;
  // The field stays open unless a record is found; a found record ends the read with GE_ESCAPE.
  // The check itself always passes.
  g.set_exit_state(con::GE_NOEXIT);
  const std::string what = field_prompt(g) + " " + std::string(xb::alltrim(g.buffer()));
  if (h.title.empty()) h.title = "Rezultat wyszukiwania dla " + what;
  h.prefix = hint_prefix(g, prefix);
  int r = MYDBLIST(h);
  if (r == kHintChosen || r == kHintOne) g.set_exit_state(con::GE_ESCAPE);
  else if (r == kHintNone) alert("Brak danych dla podanego zakresu " + what);
  return true;
}

long MYDBCHOOSE(const HintList& h) {
  int r = MYDBLIST(h);
  dbf::WorkArea* a = current_area();
  // The record number of the choice, or 0 for none, a cancel or no table.
  return (r == kHintChosen || r == kHintOne) && a && !a->eof() ? long(a->recno()) : 0;
}

void DS_SEARCH_(int row) {
  const Value* left = xb::memvar::find("DS_LEFT");
  const Value* length = xb::memvar::find("DS_LENGTH");
  std::string t = line_text();
  if (length && length->is_num()) t = xb::padr(t, long(length->num()));
  console().write_at(row, left && left->is_num() ? int(left->num()) : 0, t);
}

// --- validators ----------------------------------------------------------------------

namespace {

// The edit value while the field has focus, otherwise its variable.
Value field_current(con::GetField& g) { return g.has_focus() ? g.value() : g.var_get(); }

// Answers false so the VALID check fails after the message.
bool refuse(const std::string& message) {
  beep();
  alert(message);
  return false;
}

}  // namespace

bool NKONTRW(con::GetField& g, const xb::BlockPtr& block, const std::string& message) {
  Value v = field_current(g);
  if (block) v = call1(block, v);
  // Empty means NIL, a blank string, zero, an empty date or false; the block, when given,
  // transforms the value first.
  const bool empty = v.is_nil() || (v.is_str() && trimmed(v).empty()) || (v.is_num() && v.num() == 0) ||
                     (v.is_date() && v.date().empty()) || (v.is_bool() && !v.boolean());
  if (!empty) return true;
  if (!message.empty()) return refuse(message);
  return refuse(block ? xb::pl("Wprowadzono błędne/niepełne dane!") : xb::pl("Pole musi być wypełnione!"));
}

bool NKONTRD(con::GetField& g, bool new_record, const Value& order_or_key, const xb::BlockPtr& value) {
  dbf::WorkArea* a = current_area();
  if (!a) return true;
  Value v = value ? call1(value, field_current(g)) : field_current(g);
  TableState saved(a);
  // The record being edited; with new_record every match counts as a repeat.
  const uint32_t self = a->eof() ? 0 : a->recno();
  uint32_t other = 0;
  // A move that fails (told by the error handler) leaves the check undone:
  // the value is not taken as unrepeated.
  bool moved = true;
  if (order_or_key.is_num()) {
    moved = internal::set_order(*a, int(order_or_key.num()));
    // Walks the equal keys from the exact seek; a skip that fails ends the walk and leaves moved
    // false.
    for (bool hit = moved && internal::seek_exact(*a, "", v, {}); hit && !a->eof(); hit = moved = internal::skip(*a, 1)) {
      if (trimmed(a->controlling()->key_value()) != trimmed(v)) break;
      if (new_record || a->recno() != self) {
        other = a->recno();
        break;
      }
    }
  } else if (order_or_key.is_block()) {
    for (moved = internal::go_top(*a); moved && !a->eof(); moved = internal::skip(*a, 1)) {
      // Without an order, the whole table is scanned and the block's answer on each record is
      // compared exactly with the value.
      if (!xb::op_exact_eq(order_or_key.block()->call({}), v).bool_or(false)) continue;
      if (new_record || a->recno() != self) {
        other = a->recno();
        break;
      }
    }
  }
  // Order and record are restored before any message.
  saved.restore();
  if (!moved) return false;
  if (other == 0) return true;
  return refuse(xb::pl("Powtórzenie wartości pola!"));
}

bool NKONTRR(con::GetField& g, const Value& order_or_key, const xb::BlockPtr& value, const Value& message) {
  dbf::WorkArea* a = current_area();
  Value v = value ? call1(value, field_current(g)) : field_current(g);
  bool found = false;
  // A move that fails was told by the error handler: the value is refused
  // without a second message (whether it is there is not known).
  bool moved = true;
  // With no table, found stays false and the value is refused with the message.
  if (a && order_or_key.is_num()) {
    moved = internal::set_order(*a, int(order_or_key.num()));
    found = moved && internal::seek_exact(*a, "", v, {});
  } else if (a && order_or_key.is_block()) {
    for (moved = internal::go_top(*a); moved && !a->eof() && !found;) {
      if (xb::op_exact_eq(order_or_key.block()->call({}), v).bool_or(false)) found = true;
      else moved = internal::skip(*a, 1);
    }
  }
  if (found) return true;
  if (!moved) return false;
  // The message is a string, a block's answer for the value, or "Brak " plus the value.
  std::string text = message.is_str() ? message.str()
                     : message.is_block() ? call1(message.block(), v).str_or()
                                          : "Brak " + std::string(xb::alltrim(trimmed(v)));
  return refuse(text);
}

bool NKONTRS(con::GetField& g, const std::string& extra) {
  const std::string text(xb::alltrim(trimmed(field_current(g))));
  // @, ?, double and single quotes are always forbidden, plus the characters in extra.
  const std::string forbidden = std::string("@?\"'") + extra;
  size_t at = text.find_first_of(forbidden);
  if (at == std::string::npos) return true;
  // Reports the first forbidden character; "A@B" reports "@".
  alert("Niedozwolony znak: \"" + text.substr(at, 1) + "\"");
  return false;
}

}  // namespace ui
