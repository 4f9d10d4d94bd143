/*
 * Builds and runs MYALERT. The second argument chooses the form: a number gives a timed box, nil
 * gives one default button, and an array whose first element is an object gives a field dialog.
 * For any other array, the fifth argument chooses multi choice (text), single choice (number) or a
 * button row. Each form first measures its area (k rows, minimum w columns), calls MYALERTBOX to
 * open the window through DLGALERTPROLOG and draw the wrapped text, runs its widget inside the
 * returned area, and closes with DLGALERTEPILOG. When GETWINMSG answers true, the whole call is
 * handed to WINALERT instead. The C++ convenience forms only build argument lists for MYALERT.
 */
#include "ui/alert.h"

#include <algorithm>

#include "console/widgets/get_field.h"
#include "console/widgets/get_reader.h"
#include "console/widgets/prompt_menu.h"
#include "ui/colors.h"
#include "ui/dialog_window.h"
#include "ui/get_ext.h"
#include "ui/hooks.h"
#include "ui/internal/alert_forms.h"
#include "ui/internal/args.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace ui {
namespace {

using internal::call_if_defined;
using internal::console;
using xb::Value;

// Splits at ";" and word-wraps each part at `width` columns.
std::vector<std::string> text_lines(std::string_view text, int width, bool trim) {
  std::vector<std::string> out;
  // An empty text gives no lines, so the box then has no text rows.
  if (text.empty()) return out;
  size_t start = 0;
  while (true) {
    size_t semi = text.find(';', start);
    // A part runs to the next ";" or to the end; a trailing ";" therefore adds one empty line.
    std::string_view part = text.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
    std::string p(trim ? xb::alltrim(part) : part);
    if (int(p.size()) <= width) {
      out.push_back(p);
    } else {
      std::string line;
      size_t i = 0;
      while (i < p.size()) {
        size_t sp = p.find(' ', i);
        std::string word = p.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
        i = sp == std::string::npos ? p.size() : sp + 1;
        // A word wider than the box is cut into width-sized pieces after any pending line is
        // flushed. For example, width 5 and "abcdefgh" push "abcde", and "fgh" stays as the
        // current word.
        while (int(word.size()) > width) {
          if (!line.empty()) out.push_back(line), line.clear();
          out.push_back(word.substr(0, size_t(width)));
          word.erase(0, size_t(width));
        }
        // Words are packed greedily: one is joined with a single space while the line still fits,
        // otherwise the line is pushed and the word starts a new one.
        if (line.empty()) line = word;
        else if (int(line.size() + 1 + word.size()) <= width) line += " " + word;
        else out.push_back(line), line = word;
      }
      out.push_back(line);
    }
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  // Lines are trimmed again because empty words, from runs of spaces, can leave spaces at line
  // ends.
  if (trim)
    for (std::string& l : out) l = std::string(xb::alltrim(l));
  return out;
}

// Align 1 pads on the left (text to the right), 2 pads on the right (text to the left), and any
// other value centres.
std::string aligned(std::string_view line, int width, int align) {
  if (align == 1) return xb::padl(line, width);
  if (align == 2) return xb::padr(line, width);
  return xb::padc(line, width);
}

// F1 and Shift+F1 show and edit the box's help text while a menu runs.
class HelpKeys {
 public:
  // The key is captured by value so the bound blocks hold their own copy; the previous F1 and
  // Shift+F1 bindings are saved first and restored by the destructor.
  explicit HelpKeys(std::string key) {
    auto show = xb::make_block([key](xb::Args) { return call_if_defined("DISPHELPTEXT", {Value(key)}); });
    auto edit = xb::make_block([key](xb::Args) { return call_if_defined("EDITHELP", {Value(key)}); });
    con::KeyBindings& b = console().bindings();
    saved_ = b.save({con::K_F1, con::K_SH_F1});
    b.bind(con::K_F1, show);
    b.bind(con::K_SH_F1, edit);
  }
  ~HelpKeys() { console().bindings().restore(saved_); }

 private:
  con::KeyBindings::Saved saved_;
};

// The help key is a text, or the first element of an array when that is a text; otherwise it is
// empty.
std::string help_key_of(const Value& help) {
  if (help.is_str()) return help.str();
  if (help.is_array() && !help.items().empty() && help.items()[0].is_str()) return help.items()[0].str();
  return {};
}

}  // namespace

const char kAllMark[] = "\x01\xF6\x02";

// A block label is called with the whole element as its only argument; a result that is not text
// hides the element.
std::string element_label(const Value& e) {
  if (e.is_str()) return e.str();
  if (e.is_array() && !e.items().empty()) {
    const Value& first = e.items()[0];
    if (first.is_str()) return first.str();
    if (first.is_block()) {
      Value arg = e;
      Value r = first.block()->call(xb::Args(&arg, 1));
      if (r.is_str()) return r.str();
    }
  }
  return {};
}

// Example with a 25-row screen: h is 20 in both forms after the rows-5 cap, and text wraps at
// cols-9 columns.
AlertBox MYALERTBOX(const AlertBoxRequest& r) {
  con::Console& c = console();
  int rows = c.screen_rows(), cols = c.screen_cols();
  int max_width = cols - 9;
  int h = r.dialog ? rows - 5 : std::max(rows / 2 - 5, rows - 1);
  // The window with its frame must fit on the screen.
  h = std::min(h, rows - 5);
  std::vector<std::string> lines = text_lines(r.text, max_width, r.trim);
  int n = int(lines.size());
  int k = r.k;
  // s counts one separator row when both text and an area exist, plus one row when there is a
  // footer.
  int s = (k > 0 && n > 0 ? 1 : 0) + (r.footer.empty() ? 0 : 1);
  // A plain box gives the text priority: n is capped at h-4 and the area gets what is left. A
  // dialog gives the area priority: k is capped at h-2. Example with h=20, n=30, k=5, s=1: plain
  // gives n=16 and k=3; dialog gives k=5 and n=14.
  if (!r.dialog) {
    n = std::min(n, h - 4);
    k = std::min(k, h - n - s);
  } else {
    k = std::min(k, h - 2);
    n = std::min(n, h - k - s);
  }
  // The limits can go negative on small screens, so both values are clamped before resize and the
  // height sum.
  n = std::max(n, 0);
  k = std::max(k, 0);
  lines.resize(size_t(n));
  int w_text = 0;
  for (const std::string& l : lines) w_text = std::max(w_text, int(l.size()));
  int width = std::max(r.w, w_text);

  DialogWindowSpec spec;
  spec.row = r.row;
  spec.col = r.col;
  spec.height = n + k + s + 2;
  // Four extra columns hold the frame and one blank margin on each side; text starts at column 2.
  spec.width = width + 4;
  spec.title_bar = r.title_bar;
  spec.on_top = r.on_top;
  AlertBox box;
  box.window = DLGALERTPROLOG(spec);
  box.n = n;
  box.k = k;
  box.width = width;
  con::UpdateBatch batch(c);
  for (int i = 0; i < n; ++i) c.write_at(i + 1, 2, aligned(lines[size_t(i)], width, r.align));
  // The area starts below the text and the s rows. With a footer, the footer takes the row just
  // above the area. Example: n=3 and s=2 give area_top 6 and the footer on row 5.
  box.area_top = n + s + 1;
  // Centred boxes place a narrower area in the middle. Example: width 20 and w 10 give (24-10+1)/2
  // = 7. Otherwise the area starts at column 2.
  int centred_left = (width + 4 - r.w + 1) / 2;
  box.area_left = r.align == 0 && centred_left > 0 ? centred_left : 2;
  box.area_right = box.area_left + r.w - 1;
  box.area_bottom = spec.height - 1;
  if (!r.footer.empty()) c.write_at(box.area_top - 1, box.area_left, xb::padr(r.footer, std::max(r.w, 0)));
  return box;
}

namespace internal {

// Argument slots used: 0 text, 2 footer, 6 and 7 position (non-numbers give -1, centred), 9 trim,
// 10 align, 11 title bar, 12 on top. k and w are left at 0 for each form to set.
AlertBoxRequest request_from(xb::Args a) {
  AlertBoxRequest r;
  r.text = xb::arg(a, 0).str_or();
  r.footer = xb::arg(a, 2).str_or();
  r.row = xb::arg(a, 6).is_num() ? int_arg(a, 6) : -1;
  r.col = xb::arg(a, 7).is_num() ? int_arg(a, 7) : -1;
  r.trim = bool_arg(a, 9, true);
  r.align = int_arg(a, 10, 0);
  r.title_bar = bool_arg(a, 11, true);
  r.on_top = bool_arg(a, 12, false);
  return r;
}

// Hidden elements are skipped but keep their caller positions. Example: buttons {"Yes", 5, "No"}
// show Yes and No, and choosing No answers 3.
int run_buttons(xb::Args a, const std::vector<Value>& buttons) {
  std::vector<std::string> labels;
  std::vector<int> positions;
  for (size_t i = 0; i < buttons.size(); ++i) {
    std::string l = element_label(buttons[i]);
    if (bool_arg(a, 9, true)) l = std::string(xb::alltrim(l));
    if (l.empty()) continue;
    labels.push_back(l);
    positions.push_back(int(i) + 1);
  }
  if (labels.empty()) return 0;
  // The buttons stand in one row two columns apart; a row that would not
  // fit on the screen inside the frame goes on in the next one.
  con::Console& c = console();
  const int max_w = c.screen_cols() - 4;
  std::vector<std::pair<int, int>> place;  // {row, column} within the button area
  int row = 0, x = 0, w = 0;
  for (const std::string& l : labels) {
    const int lw = int(l.size());
    // The x>0 test keeps a label wider than the screen on its own row at column 0 rather than
    // looping.
    if (x > 0 && x + 2 + lw > max_w) {
      ++row;
      x = 0;
    } else if (x > 0) {
      x += 2;
    }
    place.emplace_back(row, x);
    x += lw;
    w = std::max(w, x);
  }
  AlertBoxRequest r = request_from(a);
  // The area is as many rows as the button rows used and as wide as the widest row; this form does
  // not draw a footer.
  r.k = row + 1;
  r.w = w;
  r.footer.clear();
  AlertBox box = MYALERTBOX(r);
  con::PromptMenu menu;
  for (size_t i = 0; i < labels.size(); ++i)
    menu.add(box.area_top + place[i].first, box.area_left + place[i].second, labels[i]);
  int chosen;
  {
    // The help bindings live only in this block, so they are restored before the epilogue closes
    // the window.
    HelpKeys help(help_key_of(xb::arg(a, 5)));
    // The start position counts shown buttons, not caller positions, and is clamped to 1 through
    // the label count; slot 3 defaults to 1.
    int start = std::clamp(int_arg(a, 3, 1), 1, int(labels.size()));
    chosen = menu.run(c, start);
  }
  DLGALERTEPILOG();
  return chosen > 0 ? positions[size_t(chosen - 1)] : 0;
}

// A negative time closes the box without waiting; the answer is 0 whatever key ends the wait.
int run_timed(xb::Args a, double seconds) {
  AlertBoxRequest r = request_from(a);
  r.dialog = true;
  MYALERTBOX(r);
  con::Console& c = console();
  if (seconds >= 0) c.inkey(seconds);
  DLGALERTEPILOG();
  return 0;
}

// Only GetField objects take part. When every field sits at row 0 and column 0, they are stacked
// one per row in list order.
int run_dialog(xb::Args a, const std::vector<Value>& elements) {
  std::vector<std::shared_ptr<con::GetField>> fields;
  for (const Value& e : elements)
    if (e.is_object())
      if (auto g = std::dynamic_pointer_cast<con::GetField>(e.object())) fields.push_back(g);
  if (fields.empty()) return 0;
  std::vector<std::pair<int, int>> original;
  bool placed = false;
  for (auto& g : fields) {
    original.emplace_back(g->row(), g->col());
    if (g->row() > 0 || g->col() > 0) placed = true;
  }
  if (!placed)
    for (size_t i = 0; i < fields.size(); ++i) fields[i]->set_pos(int(i), 0);
  // The read writes a field's prompt at the field's place and moves the
  // field right by its length, so the prompt counts in the width.
  auto prompt_width = [](con::GetField& g) {
    if (!g.cargo().is_array() || g.cargo().items().empty()) return 0;
    Value p = ext_slot(g, kPrompt);
    return p.is_str() ? int(p.str().size()) : 0;
  };
  int k = 0, w = 0;
  for (auto& g : fields) {
    // Negative positions are clamped to zero. k becomes the lowest row plus one, and w the
    // farthest right end including the prompt.
    g->set_pos(std::max(0, g->row()), std::max(0, g->col()));
    k = std::max(k, g->row() + 1);
    w = std::max(w, g->col() + prompt_width(*g) + g->width());
  }
  AlertBoxRequest r = request_from(a);
  r.dialog = true;
  r.k = k;
  r.w = w;
  AlertBox box = MYALERTBOX(r);
  int area_rows = box.area_bottom - box.area_top + 1;
  int area_cols = box.area_right - box.area_left + 1;
  std::vector<con::GetPtr> shown;
  for (auto& g : fields) {
    // Fields that no longer fit in the area MYALERTBOX kept are skipped; they are not shown or
    // moved.
    if (g->row() >= area_rows || g->col() + prompt_width(*g) + g->width() > area_cols) continue;
    g->set_pos(g->row() + box.area_top, g->col() + box.area_left);
    shown.push_back(g);
  }
  con::Console& c = console();
  c.set_cursor(con::CursorShape::Normal);
  // A defined READMODAL routine reads the fields; otherwise the console's own reader shows and
  // reads them.
  if (xb::routines::exists("READMODAL")) {
    Value list = Value::array();
    for (auto& g : shown) list.items().push_back(Value(xb::ObjectPtr(g)));
    call_if_defined("READMODAL", {list});
  } else {
    for (auto& g : shown) g->display(c);
    con::read_fields(c, shown);
  }
  int last = c.last_key();
  DLGALERTEPILOG();
  // Every field gets back the position it had on entry. The answer is 1 unless the read ended with
  // Esc.
  for (size_t i = 0; i < fields.size(); ++i) fields[i]->set_pos(original[i].first, original[i].second);
  return last == con::K_ESC ? 0 : 1;
}

}  // namespace internal

Value MYALERT(xb::Args a) {
  xb::RoutineFrame routine("MYALERT");
  if (xb::routines::exists(xb::rn::GETWINMSG) && xb::routines::call(xb::rn::GETWINMSG).bool_or(false)) {
    std::vector<Value> all(a.begin(), a.end());
    // WINALERT always receives all 13 slots. Values it changes are copied back into the caller's
    // slots, such as the marks in slot 4, but only into as many slots as the caller passed.
    all.resize(13);
    Value r = call_if_defined("WINALERT", all);
    for (size_t i = 0; i < a.size(); ++i) a[i] = all[i];
    return r;
  }
  DialogFrame frame;
  const Value& answers = xb::arg(a, 1);
  const Value& choice = xb::arg(a, 4);
  if (answers.is_num()) return Value(internal::run_timed(a, answers.num()));
  if (answers.is_nil()) {
    std::vector<Value> one = {Value(xb::pl("Naciśnij ENTER lub ESC"))};
    int r = internal::run_buttons(a, one);
    return Value(r);
  }
  // An answers value that is not a number, nil or array gives 0 without opening a box.
  if (!answers.is_array()) return Value(0);
  const std::vector<Value>& items = answers.items();
  // Only the first element decides the dialog form.
  if (!items.empty() && items[0].is_object()) return Value(internal::run_dialog(a, items));
  if (choice.is_str()) return Value(internal::run_multi_choice(a, items));
  if (choice.is_num()) return Value(internal::run_single_choice(a, items));
  return Value(internal::run_buttons(a, items));
}

namespace {
// The vector owns the values the Args view points at for the duration of the call.
Value call_alert(std::vector<Value> args) { return MYALERT(xb::Args(args.data(), args.size())); }
Value label_array(const std::vector<std::string>& labels) {
  Value arr = Value::array();
  for (const std::string& l : labels) arr.items().push_back(Value(l));
  return arr;
}
}  // namespace

int alert(std::string_view text) { return int(call_alert({Value(text)}).num_or(0)); }

int alert(std::string_view text, const std::vector<std::string>& buttons, int start) {
  // Slot 2 (footer) is left nil, so the start position lands in slot 3.
  return int(call_alert({Value(text), label_array(buttons), Value(), Value(start)}).num_or(0));
}

int alert_wait(std::string_view text, double seconds) {
  return int(call_alert({Value(text), Value(seconds)}).num_or(0));
}

int alert_choice(std::string_view text, const std::vector<std::string>& items, int start) {
  // The start goes into slot 4 as a number, which selects the single-choice form.
  return int(call_alert({Value(text), label_array(items), Value(), Value(), Value(start)}).num_or(0));
}

}  // namespace ui
