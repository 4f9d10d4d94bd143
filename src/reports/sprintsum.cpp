/*
 * Implements the summing report object. make sets up the default callback, page length, widest
 * width, empty titles, default labels and one-zero sum vectors. ADDLINE stores line templates and,
 * only while the page-sum flag is already on, derives their three sum templates, so ISPAGESUM must
 * come before ADDLINE. COLLECT runs the callback for each record, breaks the page when PAGELEFT
 * leaves too little room, and formats every template into body lines that add to the page sums.
 * produce_page folds the page sums into the carried sums, formats the sum lines and assembles and
 * writes the page, then rolls the sums over to the next page.
 */
#include "reports/sprintsum.h"

#include <algorithm>
#include <cstdlib>

#include "reports/export_lines.h"
#include "reports/outline.h"
#include "reports/printer.h"
#include "reports/record_loop.h"
#include "ui/alert.h"
#include "xbase/cp852.h"
#include "xbase/numfmt.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace rpt {
namespace {

using xb::Value;

// Indices into sums_ and sum_templates_: page sums, brought forward, carried forward.
constexpr int kPage = 0, kBrought = 1, kCarried = 2;

// An empty cell of width 1: a title before the caller gives one.
Value empty_title() { return Value::array({Value::array({Value("")}), Value::array({Value(1)})}); }

// Only the first two items are checked; any further items of a template are ignored.
bool is_template(const Value& t) {
  return t.is_array() && t.items().size() >= 2 && t.items()[0].is_array() && t.items()[1].is_array();
}

// The sum number of a cell array, 0 for none.
size_t sum_number(const Value& cell) {
  // The third item is truncated, so 2.7 is sum 2; zero, negative or values from 1e6 up give 0,
  // which means the cell is not summed.
  if (!cell.is_array() || cell.items().size() < 3 || !cell.items()[2].is_num()) return 0;
  const double n = cell.items()[2].num();
  return n >= 1 && n < 1e6 ? size_t(n) : 0;
}

// Negative (right-aligned) widths count by their size, so -12 is 12 columns; an array counts by
// its first number.
int width_of(const Value& w) {
  if (w.is_num()) return std::abs(int(w.num()));
  if (w.is_array() && !w.items().empty() && w.items()[0].is_num()) return std::abs(int(w.items()[0].num()));
  return 0;
}

// Rounded to the value's effective decimals, kept within 0..9.
xb::Amount amount_of(const xb::Number& n) {
  return xb::Amount::round_from(n.v, std::clamp(xb::effective_dec(n), 0, 9));
}

// The amount's scale becomes the decimals of the numeric value.
Value value_of(const xb::Amount& a) { return Value::num(a.to_double(), 0, a.scale()); }

// A line that is not text (NIL from a failed template) counts as empty.
std::string line_text(const Value& v) { return v.is_str() ? v.str() : std::string(); }

// Empty when no user-name routine is defined.
std::string user_name() {
  if (!xb::routines::exists(xb::rn::USER_NAME)) return {};
  return xb::routines::call(xb::rn::USER_NAME, xb::Args()).str_or();
}

}  // namespace

// The constructor is private, so every object is owned by a shared_ptr, which format's
// shared_from_this needs. Without a callback a block returning NIL stands in.
SPrintSumPtr SPrintSum::make(xb::BlockPtr callback) {
  SPrintSumPtr p(new SPrintSum());
  p->callback_ = callback ? std::move(callback) : xb::make_block([](xb::Args) { return Value(); });
  p->page_length_ = page_length();
  p->widest_ = PRNWIDMAX();
  for (Value& t : p->title_templates_) t = empty_title();
  p->labels_ = {xb::pl("Obroty strony"), xb::pl("Obroty z przeniesienia"), xb::pl("Obroty do przeniesienia")};
  for (auto& s : p->sums_) s.assign(1, xb::Amount());
  return p;
}

SPrintSumPtr SPRINTSUM(xb::BlockPtr callback) { return SPrintSum::make(std::move(callback)); }

// --- messages -------------------------------------------------------------------

SPrintSum& SPrintSum::ADDLINE(const Value& line_template) {
  // Sum templates are only built while the page-sum flag is on at this moment; the sum vectors go
  // back to one zero each and PROLOGUE grows them for the run.
  templates_.push_back(line_template);
  if (page_sum_) build_sum_templates(line_template);
  for (auto& s : sums_) s.assign(1, xb::Amount());
  return *this;
}

// Titles, headers, footers and the sums themselves are left as they are.
SPrintSum& SPrintSum::CLRLINE() {
  templates_.clear();
  for (auto& s : sum_templates_) s.clear();
  sum_lines_.clear();
  return *this;
}

SPrintSum& SPrintSum::RHEADER(const Value& title_template, int n) {
  // Any n outside 1..3 replaces the first title.
  if (active_export() == ExportKind::kNone) title_templates_[n >= 1 && n <= 3 ? n - 1 : 0] = title_template;
  return *this;
}

SPrintSum& SPrintSum::ADDPHEADER(const Value& header_template) {
  pheaders_.push_back(header_template);
  return *this;
}

SPrintSum& SPrintSum::ISPAGESUM(bool on) {
  page_sum_ = on;
  return *this;
}

// The sum templates' label blocks read labels_ when they are formatted, so labels set after
// ADDLINE still show.
SPrintSum& SPrintSum::TEXTSUM(const Value& labels) {
  if (!labels.is_array()) return *this;
  for (size_t k = 0; k < 3 && k < labels.items().size(); ++k)
    if (labels.items()[k].is_str()) labels_[k] = labels.items()[k].str();
  return *this;
}

// Standard lines: 2, plus 4 on the first page or with header mode above 1. Example: length 60,
// mode 1, page 2, 2 headers, 10 body lines, 1 footer, one sum template, no reserve: 60 - (2 + 2 +
// 10 + 1 + 3) = 42.
int SPrintSum::PAGELEFT() const {
  int standard = 0;
  if (header_mode_ > 0 && !exporting_) standard = 2 + (page_ == 1 || header_mode_ > 1 ? 4 : 0);
  // Counted from the closing collection on, so that the last page keeps
  // room for them instead of cutting its lines.
  const int closing = header_mode_ > 0 && (before_last_ || last_page_) && !exporting_ ? 2 : 0;
  const int report_footers = before_last_ || last_page_ ? int(rfooters_.size()) : 0;
  // Each sum template gives three lines on the page: page, brought and carried forward.
  const int sum_lines = page_sum_ && !exporting_ ? 3 * int(sum_templates_[kPage].size()) : 0;
  return page_length_ - (standard + int(pheaders_.size()) + int(body_.size()) + int(footers_in_force_.size()) +
                         closing + report_footers + reserve_ + sum_lines);
}

// --- templates ------------------------------------------------------------------

void SPrintSum::grow_sums(size_t n) {
  // Vectors only grow; the new entries are default amounts.
  for (auto& s : sums_)
    if (s.size() < n) s.resize(n);
}

// Each cell becomes one text for YOUTLINE, joined by single blanks. A block's result that is
// neither text nor NIL is formatted with an empty picture; an array cell's value adds to the page
// sums only when `add` is set and it is numeric.
Value SPrintSum::format(const Value& line_template, bool add) {
  if (!is_template(line_template)) return {};
  const std::vector<Value>& cells = line_template.items()[0].items();
  // The object is passed to every block cell as its single argument.
  Value self{xb::ObjectPtr(shared_from_this())};
  auto evaluated = [&self](const Value& v) { return v.is_block() ? v.block()->call(xb::Args(&self, 1)) : v; };
  Value texts = Value::array();
  texts.items().reserve(cells.size());
  for (const Value& cell : cells) {
    if (cell.is_str()) {
      texts.items().push_back(cell);
    } else if (cell.is_block()) {
      Value r = evaluated(cell);
      texts.items().push_back(r.is_str() || r.is_nil() ? r : Value(xb::transform(r, "")));
    } else if (cell.is_array() && !cell.items().empty()) {
      const std::vector<Value>& c = cell.items();
      Value v = evaluated(c[0]);
      if (const size_t n = sum_number(cell); add && n > 0 && v.is_num()) {
        grow_sums(n);
        sums_[kPage][n - 1] += amount_of(v.number());
      }
      if (c.size() > 1 && c[1].is_str())
        texts.items().emplace_back(xb::transform(v, c[1].str()));
      else
        texts.items().push_back(v.is_str() ? v : Value("*"));
    } else {
      texts.items().emplace_back();
    }
  }
  return YOUTLINE(line_template.items()[1], texts, Value(" "));
}

// Never adds to the sums; values that are no template give no line.
std::vector<Value> SPrintSum::format_all(const std::vector<Value>& templates) {
  std::vector<Value> out;
  out.reserve(templates.size());
  for (const Value& t : templates)
    if (Value line = format(t, false); !line.is_nil()) out.push_back(std::move(line));
  return out;
}

// Example: widths {10, 8, -12} with only the third cell summed. The two unsummed columns
// accumulate 11 + 9 = 20, the filler gets width 19, and filler plus separator put the sum at
// column 21, under its column. Missing widths count as 0, i.e. left out.
void SPrintSum::build_sum_templates(const Value& line_template) {
  if (!is_template(line_template)) return;
  const std::vector<Value>& cells = line_template.items()[0].items();
  const std::vector<Value>& widths = line_template.items()[1].items();
  bool summed = false;
  for (const Value& c : cells) summed = summed || sum_number(c) > 0;
  if (!summed) return;
  for (int k = 0; k < 3; ++k) {
    Value sum_cells = Value::array(), sum_widths = Value::array();
    int accumulated = 0;
    bool first_filler = true;
    for (size_t i = 0; i < cells.size(); ++i) {
      const Value width = i < widths.size() ? widths[i] : Value(0);
      const size_t n = sum_number(cells[i]);
      if (n == 0) {
        // A column left out (width 0) has no separator either.
        if (const int w = width_of(width); w > 0) accumulated += w + 1;
        continue;
      }
      if (first_filler) {
        // Only the first filler of a row carries the label; a summed first column gives it width
        // 0.
        sum_cells.items().emplace_back(xb::make_block([this, k](xb::Args) { return Value(labels_[size_t(k)]); }));
        first_filler = false;
      } else {
        sum_cells.items().emplace_back("");
      }
      sum_widths.items().emplace_back(std::max(0, accumulated - 1));
      accumulated = 0;
      const Value picture = cells[i].items().size() > 1 ? cells[i].items()[1] : Value();
      // The block holds the object only by its pointer: the template lives
      // inside the object, so it never outlives it.
      Value read = Value(xb::make_block([this, k, n](xb::Args) {
        const std::vector<xb::Amount>& v = sums_[size_t(k)];
        // A sum number beyond the vector prints 0. With no text picture, format prints the numeric
        // sum as "*".
        return n <= v.size() ? value_of(v[n - 1]) : Value(0);
      }));
      sum_cells.items().push_back(Value::array({read, picture}));
      sum_widths.items().push_back(width);
    }
    // Each summed line template adds one template to each of the three lists, in ADDLINE order.
    sum_templates_[k].push_back(Value::array({sum_cells, sum_widths}));
  }
}

void SPrintSum::evaluate_headers() {
  headers_text_ = format_all(pheaders_);
  headers_due_ = false;
}

void SPrintSum::evaluate_footers() { footers_text_ = format_all(pfooters_); }

// --- runs -----------------------------------------------------------------------

SPrintSum& SPrintSum::PROLOGUE() {
  // The sum vectors are reset and grown to the highest sum number of any template, so every sum
  // block finds its index from the first page on.
  NPrint::PROLOGUE();
  page_prefix_.clear();
  for (auto& s : sums_) s.assign(1, xb::Amount());
  size_t highest = 1;
  for (const Value& t : templates_)
    if (is_template(t))
      for (const Value& c : t.items()[0].items()) highest = std::max(highest, sum_number(c));
  grow_sums(highest);
  headers_text_.clear();
  footers_text_.clear();
  sum_lines_.clear();
  headers_due_ = true;
  return *this;
}

SPrintSum& SPrintSum::COLLECT(const Value& item) {
  // The cargo as the page's footers see it: before the callback of the
  // record that may open the next page.
  const Value cargo_before = cargo_.deep_copy();
  // Set before the room check so PAGELEFT counts the page footers.
  footers_in_force_ = pfooters_;
  if (!last_page_) {
    Value args[2] = {Value(xb::ObjectPtr(shared_from_this())), item};
    // A NIL item is a closing collection: the callback gets the object alone, and none is called
    // once the last page is reached.
    callback_->call(xb::Args(args, item.is_nil() ? 1 : 2));
  }
  // A record needs room for its lines; the closing collections need room
  // only for the report footers and the closing lines, so a full page does
  // not leave a last page holding nothing but sums.
  const int needed = item.is_nil() ? 0 : int(templates_.size());
  if (continue_check()) {
    if (page_before_ || last_page_ || PAGELEFT() < needed) {
      page_before_ = page_after_ = false;
      // An empty page is only produced as the last one.
      if (!body_.empty() || last_page_) {
        // The footers are evaluated with the earlier cargo swapped in, then the current cargo is
        // put back.
        Value now = cargo_;
        cargo_ = cargo_before;
        evaluate_footers();
        cargo_ = now;
        if (headers_due_) evaluate_headers();
        break_page();
        // The next page's headers: with the cargo of the record opening it.
        evaluate_headers();
      }
    }
  }
  if (continue_check() && !item.is_nil()) {
    if (headers_due_) evaluate_headers();
    // An empty page that still lacks room cannot be helped by another break, so the run stops.
    if (body_.empty() && PAGELEFT() < int(templates_.size())) {
      ui::alert(xb::pl("Nagłówki i stopki nie zostawiają miejsca na wiersze wydruku."));
      cont_ = false;
      return *this;
    }
    // Each line adds its summed cells to the page sums and advances the line counter.
    for (const Value& t : templates_)
      if (Value line = format(t, true); !line.is_nil()) {
        body_.push_back(std::move(line));
        ++line_;
      }
  }
  // A break requested after this record comes after its lines are in the body.
  if (page_after_) {
    page_before_ = page_after_ = false;
    footers_in_force_ = pfooters_;
    evaluate_footers();
    if (headers_due_) evaluate_headers();
    break_page();
  }
  return *this;
}

// --- pages ----------------------------------------------------------------------

void SPrintSum::produce_page(size_t) {
  const bool with_sums = page_sum_ && !sum_templates_[kPage].empty() && !exporting_;
  sum_lines_.clear();
  if (with_sums) {
    // Example: page 1 sums 100, so carried becomes 100; roll makes brought 100 and zeroes the
    // page. If page 2 sums 50, its lines show 50, brought 100 and carried 150.
    std::vector<xb::Amount>& carried = sums_[kCarried];
    grow_sums(sums_[kPage].size());
    for (size_t i = 0; i < sums_[kPage].size(); ++i) carried[i] += sums_[kPage][i];
    for (int k : {kPage, kBrought, kCarried}) {
      std::vector<Value> lines = format_all(sum_templates_[k]);
      sum_lines_.insert(sum_lines_.end(), lines.begin(), lines.end());
    }
  }
  // After the page, also one the paper question stopped: the carried
  // forward sums are brought forward to the next one.
  auto roll = [this](bool written) {
    sums_[kBrought] = sums_[kCarried];
    for (xb::Amount& a : sums_[kPage]) a = xb::Amount();
    if (!written) return;
    ++page_;
    line_ = 1;
    body_.clear();
    headers_due_ = true;
  };
  if (!paper_ready()) return roll(false);
  // Titles are formatted for every page; a title that is no template gives an empty text.
  for (int i = 0; i < 3; ++i) {
    Value t = format(title_templates_[i], false);
    titles_[i] = line_text(t);
  }
  if (headers_due_) evaluate_headers();
  std::vector<Value> report_footers;
  if (last_page_) report_footers = format_all(rfooters_);
  // The width is fixed once, from the longest line of the first page, and later pages keep it.
  if (page_ == 1 && !exporting_) {
    for (const auto* list : {&headers_text_, &body_, &footers_text_, &sum_lines_, &report_footers})
      for (const Value& v : *list) page_width_ = std::max(page_width_, int(line_text(v).size()));
    page_prefix_ = PRNWIDTH(page_width_);
    plan_strips();
  }
  if (!cont_) return roll(false);
  // Titles and headers are exported only before the first page's rows.
  if (exporting_) {  // no page frame: the rows, the report footers, the page footers
    if (page_ == 1)
      for (const std::string& t : titles_)
        if (!xb::blank_text(t)) export_paged_line(t);
    std::vector<Value> rows = body_;
    if (page_ == 1) rows.insert(rows.begin(), headers_text_.begin(), headers_text_.end());
    rows.insert(rows.end(), report_footers.begin(), report_footers.end());
    rows.insert(rows.end(), footers_text_.begin(), footers_text_.end());
    write_page(rows);
    return roll(true);
  }
  std::vector<Value> closing;
  if (last_page_ && header_mode_ > 0) {
    closing.emplace_back("");
    closing.emplace_back("KONIEC WYDRUKU, DATA " + report_date() + " GODZ:" + report_time() +
                         xb::pl("  WYKONAŁ: ") +
                         user_name());
  }
  std::vector<Value> page = header_lines(headers_text_);
  page.insert(page.end(), body_.begin(), body_.end());
  // Empty lines pad the page so the sums, footers, report footers and closing lines stand at its
  // foot.
  const int room = page_length_ - int(footers_text_.size() + closing.size() + sum_lines_.size() + report_footers.size());
  page.resize(size_t(std::max(0, room)), Value(""));
  for (const auto* list : {&sum_lines_, &footers_text_, &report_footers, &closing})
    page.insert(page.end(), list->begin(), list->end());
  write_page(page);
  roll(true);
}

// --- registry -------------------------------------------------------------------

void register_sprintsum() {
  namespace r = xb::routines;
  // An argument that is not a block gives the object no callback.
  r::define("SPRINTSUM", [](xb::Args a) {
    const Value& b = xb::arg(a, 0);
    return Value(xb::ObjectPtr(SPRINTSUM(b.is_block() ? b.block() : nullptr)));
  });
  r::define("TST", [](xb::Args) { return Value(); });
}

}  // namespace rpt
