/*
 * Implements the paged report object. PROLOGUE resets per-run state and decides where pages go:
 * the printer device, an export, or a file. COLLECT calls the callback for each item, which fills
 * pending_. It then breaks the page when the pending lines no longer fit and moves them into
 * body_. EPILOGUE runs two closing collections, appends the strip files to the main output and
 * ends the run. produce_page assembles header, padded body and footers, write_page cuts each line
 * into the main part and the strip parts, and write_main sends the bytes to the device or the
 * file. cont_ is shared by all of these; once it is false no further page is written.
 */
#include "reports/nprint.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "dbf/order.h"
#include "dbf/table_routines.h"
#include "dbf/work_areas.h"
#include "frame/error_texts.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "reports/chunked_lines.h"
#include "reports/export_lines.h"
#include "reports/internal/ticker.h"
#include "reports/outline.h"
#include "reports/plain_output.h"
#include "reports/router.h"
#include "reports/print_file.h"
#include "reports/print_target.h"
#include "reports/printer.h"
#include "reports/record_loop.h"
#include "ui/alert.h"
#include "ui/status_line.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/eval/expr.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace rpt {
namespace {

using xb::Value;

// Buffer size for copying strip files back into the main output; it only sets how many write_main
// calls a strip takes, e.g. a 5000-byte strip is copied as 2048 + 2048 + 904 bytes.
constexpr size_t kStripBlock = 2048;

using xb::routines::call_if_defined;

// Any non-string value gives an empty string, so header fields built from routine answers become
// blanks instead of failing.
std::string text_of(const Value& v) { return v.is_str() ? std::string(xb::alltrim(v.str())) : std::string(); }

// Characters a file name may not hold become "_".
std::string safe_file_name(std::string name) {
  // Bytes below 32 and the listed characters are replaced in place; path separators and ':' pass
  // through, so a path with folders stays a path, e.g. "RAP?1.TXT" becomes "RAP_1.TXT".
  for (char& ch : name)
    if (uint8_t(ch) < 32 || std::string_view("*?\"<>|").find(ch) != std::string_view::npos) ch = '_';
  return name;
}

// Only string lines count toward the page width; export rows (arrays) and other values count as 0.
int line_width(const Value& v) { return v.is_str() ? int(v.str().size()) : 0; }

// Blanks the last console row, where the run's status text is shown; skipped when no console is
// active.
void clear_status() {
  if (!con::has_active_console()) return;
  con::Console& c = con::active_console();
  c.clear(c.max_row(), 0, c.max_row(), c.max_col());
}

}  // namespace

// The default callback adds one line "Linia N", with N the COUNT() at the time of the call, so a
// run over three records prints Linia 1, Linia 2, Linia 3.
NPrintPtr NPrint::make(xb::BlockPtr callback) {
  NPrintPtr p(new NPrint());
  if (callback) {
    p->callback_ = std::move(callback);
  } else {
    p->callback_ = xb::make_block([](xb::Args a) {
      // Only the first argument is looked at; the item is ignored, and a first argument that is
      // not an NPrint adds nothing.
      if (!a.empty() && a[0].is_object())
        if (auto o = std::dynamic_pointer_cast<NPrint>(a[0].object()))
          o->ADDLINE(Value("Linia " + std::to_string(o->COUNT())));
      return Value();
    });
  }
  // Read here so PGLENGTH and PGWIDMAX answer before any run; PROLOGUE reads both again.
  p->page_length_ = page_length();
  p->widest_ = PRNWIDMAX();
  return p;
}

// A null callback selects the default "Linia" callback of make.
NPrintPtr NPRINTNEW(xb::BlockPtr callback) { return NPrint::make(std::move(callback)); }

// The comparison goes through pl_upper, so "lpt1" matches but "LPT1:" or "LPT2" do not.
bool ISLPT(const std::string& name) { return xb::pl_upper(name) == "LPT1"; }

// --- messages -------------------------------------------------------------------

NPrint& NPrint::ADDLINE(const Value& line) {
  // Lines wait in pending_ until COLLECT has checked that all of an item's lines fit on the
  // current page, so the room check keeps an item's lines together.
  AADD2ARRAY(pending_, line);
  return *this;
}

NPrint& NPrint::RHEADER(const std::string& text, int n) {
  // An n outside 1..3 writes the first title, e.g. RHEADER("X", 7) replaces title 1.
  titles_[n >= 1 && n <= 3 ? n - 1 : 0] = text;
  return *this;
}

NPrint& NPrint::ADDPHEADER(const Value& line) {
  // During an export, string page headers become export headings that are written before the first
  // rows; non-string ones are dropped.
  if (active_export() == ExportKind::kNone)
    pheaders_.push_back(line);
  else if (line.is_str())
    export_headings_.push_back(line.str());
  return *this;
}
NPrint& NPrint::ADDPFOOTER(const Value& line) {
  // COLLECT copies pfooters_ into footers_in_force_ for each item, so a change here takes effect
  // from the next collected item.
  pfooters_.push_back(line);
  return *this;
}
NPrint& NPrint::ADDRFOOTER(const Value& line) {
  // Report footers are printed only on the last page, after the padded body.
  rfooters_.push_back(line);
  return *this;
}
NPrint& NPrint::CLRPHEADER() {
  // Both lists are cleared because a header lands in one or the other, depending on the export
  // state when it was added.
  pheaders_.clear();
  export_headings_.clear();
  return *this;
}
NPrint& NPrint::CLRPFOOTER() {
  pfooters_.clear();
  return *this;
}
NPrint& NPrint::ADDDIVIDER(int column) {
  // Keeps dividers_ positive and strictly ascending, which plan_strips relies on; e.g. adding 40,
  // 30, 60 gives {40, 60}.
  if (column > 0 && (dividers_.empty() || column > dividers_.back())) dividers_.push_back(column);
  return *this;
}
NPrint& NPrint::CLRDIVIDER() {
  dividers_.clear();
  return *this;
}
NPrint& NPrint::RESERVE(int n) {
  // Values outside 0..page_length_-1 keep the previous reserve; PROLOGUE resets it to 0, so a
  // reserve set before the run is lost.
  if (n >= 0 && n < page_length_) reserve_ = n;
  return *this;
}
NPrint& NPrint::PAGEBEFORE() {
  // Both flags are consumed and cleared by the next COLLECT.
  page_before_ = true;
  return *this;
}
NPrint& NPrint::PAGEAFTER() {
  page_after_ = true;
  return *this;
}
NPrint& NPrint::STAYON() {
  // DBEXECUTE and AREXECUTE then collect the same item again without moving on and without
  // counting it twice.
  stay_on_ = true;
  return *this;
}

int NPrint::PAGELEFT() const {
  // Free lines on the current page. With header mode 1 the standard header takes 2 lines, plus 4
  // for the title box on page 1 (or on every page when the mode is above 1). The closing lines
  // take 2 once before_last_ is set. Example: length 66, page 1, 2 page headers, 10 body lines, 1
  // footer, no reserve gives 66 - (6 + 2 + 10 + 1) = 47.
  int standard = 0;
  if (header_mode_ > 0 && !exporting_) standard = 2 + (page_ == 1 || header_mode_ > 1 ? 4 : 0);
  int closing = header_mode_ > 0 && before_last_ && !exporting_ ? 2 : 0;
  int report_footers = last_page_ ? int(rfooters_.size()) : 0;
  return page_length_ - (standard + int(pheaders_.size()) + int(body_.size()) + int(footers_in_force_.size()) +
                         closing + report_footers + reserve_);
}

// --- runs -----------------------------------------------------------------------

void NPrint::status(bool with_page) {
  // With with_page the page number and the item count in brackets are appended; without an active
  // console nothing is shown.
  std::string text = xb::pl("Trwa wydruk - klawisz Esc przerywa drukowanie");
  if (with_page) text += ",  strona: " + std::to_string(page_) + " (" + std::to_string(count_) + ")";
  if (con::has_active_console()) ui::KOMENT(text);
}

NPrint& NPrint::PROLOGUE() {
  // Counters and flags are reset so one object can run again; headers, footers, titles, dividers
  // and cargo stay from earlier runs.
  count_ = rec_count_ = 0;
  last_page_ = before_last_ = false;
  line_ = page_ = 1;
  stay_on_ = false;
  reserve_ = 0;
  cont_ = true;
  strip_files_.clear();
  strips_.clear();
  body_.clear();
  pending_ = Value::array();
  page_width_ = 0;
  page_prefix_.clear();
  // Page length, control codes and paper type are read again at every run, so changed printer
  // settings take effect.
  page_length_ = page_length();
  page_break_ = control_code(6);
  line_end_ = control_code(5);
  continuous_ = continuous_paper();
  widest_ = PRNWIDMAX();
  // Kept for finish_run, which puts the target back after the run.
  saved_target_ = print_target();
  std::string path = safe_file_name(PRNCONFGET(1).str_or());
  // A print file named afresh for this report is emptied by its first run.
  const bool fresh = !path.empty() && path == saved_target_ && take_fresh_target();
  // Pages go straight to the local printer only with direct printing and no export active.
  to_device_ = active_export() == ExportKind::kNone && direct_printing() && GETLOCALPRINTER();
  // Output meanwhile stays off the device; write_main switches it on only around a page's bytes.
  PlainPrinter::instance().set_to_printer(false);
  if (active_export() != ExportKind::kCsv) restore_print_target("");
  // An export with direct printing takes the rows itself: no output file.
  exporting_ = active_export() != ExportKind::kNone && direct_printing() && printer_export();
  // Without the printer prepared for the run (direct printing), a printer's
  // name is no file to write: the pages would land in a file named after
  // the printer.
  const bool printer_only = !exporting_ && !to_device_ && names_printer(path);
  if (printer_only)
    ui::alert(xb::pl("Wydruk nie został wykonany:;drukarka ") + path + xb::pl(" nie została przygotowana do wydruku."));
  // The run goes on only with a destination: an export, the device, or a resolved file that can be
  // written; an empty path stops it.
  cont_ = exporting_ || to_device_ ||
          (!printer_only && !path.empty() && OutputFile::can_write(plat::resolve(path), nullptr));
  // A file name is given only when writing to a file; a fresh target is truncated, any other file
  // is appended to.
  file_.assign(cont_ && !exporting_ && !to_device_ ? plat::resolve(path) : std::string(),
               fresh ? OutputFile::Mode::kTruncate : OutputFile::Mode::kAppend);
  // Lets finish_run act once per run, whichever of EPILOGUE or DBEXECUTE's early exit reaches it
  // first.
  run_open_ = true;
  status(false);
  // Paired with ENDPRINTDOC in finish_run.
  STARTPRINTDOC(name_);
  return *this;
}

bool NPrint::continue_check() {
  // The ticker is static, so all report objects share one Esc poll of at most once per tenth of a
  // second; a failed file or a cleared flag stops at once.
  static internal::Ticker ticker;
  if (file_.failed() || !cont_) return false;
  if (ticker.due() && esc_requested(name_.empty() ? " " : name_)) cont_ = false;
  return cont_;
}

NPrint& NPrint::COLLECT(const Value& item) {
  // Reset from pfooters_ for each item, so the closing lines produce_page appends to it on the
  // last page do not pile up.
  footers_in_force_ = pfooters_;
  if (!last_page_) {
    Value args[2] = {Value(xb::ObjectPtr(shared_from_this())), item};
    // The callback is skipped on the last-page collection; a nil item, as EPILOGUE sends, passes
    // only the object.
    callback_->call(xb::Args(args, item.is_nil() ? 1 : 2));
  }
  if (continue_check()) {
    // The current body is printed first when the pending lines exceed the room, e.g. 5 pending and
    // 3 free lines; an empty body is not printed unless this is the last page.
    if (page_before_ || last_page_ || PAGELEFT() < int(LEN2ARRAY(pending_))) {
      page_before_ = page_after_ = false;
      if (!body_.empty() || last_page_) break_page();
    }
  }
  if (continue_check()) {
    AEVAL2ARRAY(pending_, [&](const Value& v, size_t) {
      body_.push_back(v);
      // line_ counts the body lines on the current page; produce_page sets it back to 1.
      ++line_;
    });
    pending_ = Value::array();
  }
  // PAGEAFTER ends the page right after this item's lines.
  if (page_after_) {
    page_before_ = page_after_ = false;
    footers_in_force_ = pfooters_;
    break_page();
  }
  return *this;
}

void NPrint::finish_run() {
  // Strip files and the main file are closed before the print target is restored.
  if (!run_open_) return;
  run_open_ = false;
  for (auto& f : strip_files_) f->close();
  file_.close();
  clear_status();
  ENDPRINTDOC();
  restore_print_target(saved_target_);
}

NPrint& NPrint::EPILOGUE() {
  // Two closing collections: the first sets before_last_ so PAGELEFT keeps room for the closing
  // lines, with count_ reset to 0 and RECCOUNT holding the total; the second sets last_page_ and
  // forces the final page even with an empty body.
  if (continue_check()) {
    rec_count_ = count_;
    count_ = 0;
    before_last_ = true;
    COLLECT(Value());
    if (continue_check()) {
      last_page_ = true;
      COLLECT(Value());
    }
  }
  // Strips are appended after the last main page and before the files are closed.
  append_strips();
  finish_run();
  return *this;
}

NPrint& NPrint::DBEXECUTE(const Value& key_prefix, const Value& condition) {
  // The selected area's record is remembered and restored at the end, also when the run stops
  // early.
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  dbf::WorkArea* a = areas && areas->selected_area().in_use() ? &areas->selected_area() : nullptr;
  const uint32_t remembered = a ? a->recno() : 0;
  PROLOGUE();
  xb::BlockPtr cond = condition.is_block() ? condition.block() : nullptr;
  std::string prefix;
  xb::eval::ExprPtr key;
  internal::Ticker ticker;
  if (cont_ && a) {
    // A failed move (a damaged index) ends the walk where it is.
    bool placed = true;
    // With a string prefix and a controlling order, the walk starts with a soft seek to the prefix
    // and ends at the first key not starting with it, e.g. prefix "AB" accepts "AB1" and "ABZ" but
    // stops at "AC".
    if (key_prefix.is_str() && a->controlling()) {
      prefix = key_prefix.str();
      placed = dbf::checked("DBSEEK", [&] { return a->seek(Value(prefix), true); });
      xb::eval::CompileResult c = xb::eval::compile(a->controlling()->key_text());
      // If the order's key text does not compile, no key is checked and the walk runs to end of
      // file.
      if (c.ok()) key = c.expr;
    } else {
      placed = dbf::checked("DBGOTOP", [&] { return a->go_top(); });
    }
    while (placed && cont_ && !a->eof()) {
      if (key) {
        Value k = key->eval();
        if (!k.is_str() || k.str().compare(0, prefix.size(), prefix) != 0) break;
      }
      if (ticker.due()) status(true);
      // A condition answering anything but a logical excludes the record; accepted records are
      // counted before COLLECT so COUNT() is already the current number.
      if (!cond || cond->call({}).bool_or(false)) {
        ++count_;
        COLLECT(Value(long(a->recno())));
      }
      if (stay_on_) {
        stay_on_ = false;
        // The repeat does not count twice: the count is undone and the record is not skipped.
        --count_;
      } else if (!dbf::checked("DBSKIP", [&] { return a->skip(1); })) {
        break;
      }
    }
  }
  if (a) dbf::checked("DBGOTO", [&] { return a->go_to(remembered); });
  // With nothing collected, empty mode 0 ends the run without any page; any other mode prints the
  // closing pages, and modes above 127 also alert, e.g. 128.
  if (count_ == 0) {
    if (empty_mode_ == 0) {
      finish_run();
      return *this;
    }
    EPILOGUE();
    if (empty_mode_ > 127) ui::alert("Brak danych do wydruku.");
    return *this;
  }
  return EPILOGUE();
}

NPrint& NPrint::AREXECUTE(const Value& array, int start, int count) {
  PROLOGUE();
  if (cont_ && array.is_array()) {
    const std::vector<Value>& items = array.items();
    int len = int(items.size());
    // start is 1-based; start <= 0 becomes 1, a negative count means all, and the count is clipped
    // to the items left, e.g. 10 items, start 4, count 20 gives items 4..10; a start past the end
    // gives no items.
    if (start <= 0) start = 1;
    if (count < 0) count = len;
    count = std::min(len - start + 1, count);
    internal::Ticker ticker;
    for (int i = start; cont_ && i < start + count;) {
      if (ticker.due()) status(true);
      ++count_;
      COLLECT(items[size_t(i - 1)]);
      if (stay_on_) {
        stay_on_ = false;
        --count_;
      } else {
        ++i;
      }
    }
  }
  return EPILOGUE();
}

// --- pages ----------------------------------------------------------------------

void NPrint::break_page() {
  // Without divide_block_ the whole body is one page, however long.
  if (!divide_block_) {
    produce_page(body_.size());
    return;
  }
  // The body is split into page-sized pieces. last_page_ is cleared while pieces remain, so only
  // the final piece gets report footers and closing lines. If the frame leaves no room for lines,
  // the run stops.
  while (cont_ && (!body_.empty() || last_page_)) {
    std::vector<Value> all = std::move(body_);
    body_.clear();
    int room = std::max(0, PAGELEFT());
    if (room == 0 && !all.empty()) {
      ui::alert(xb::pl("Nagłówki i stopki nie zostawiają miejsca na wiersze wydruku."));
      cont_ = false;
      return;
    }
    // Room is measured with body_ empty, so it is the free lines of a fresh page, e.g. 95 lines
    // with 40 free give a first piece of 40.
    size_t take = std::min(all.size(), size_t(room));
    body_.assign(all.begin(), all.begin() + long(take));
    std::vector<Value> rest(all.begin() + long(take), all.end());
    bool last = last_page_;
    if (!rest.empty()) last_page_ = false;
    produce_page(body_.size());
    last_page_ = last;
    body_ = std::move(rest);
    if (body_.empty()) break;
  }
}

// A dashed rule of the page width with "<p><p>" centred on each strip's first column. E.g. page 3,
// strip at column 81: the marker "<3><3>" has h = 3, so it fills columns 78..83; parts beyond the
// rule are dropped.
std::string NPrint::rule_with_markers() const {
  std::string rule(size_t(page_width_), '-');
  const std::string p = std::to_string(page_);
  const std::string marker = "<" + p + "><" + p + ">";
  const int h = int(marker.size()) / 2;
  for (int d : strips_) {
    int from = d - h - 1;  // column d - h, 0-based
    for (int i = 0; i < 2 * h; ++i)
      if (from + i >= 0 && from + i < int(rule.size())) rule[size_t(from + i)] = marker[size_t(i)];
  }
  return rule;
}

std::vector<Value> NPrint::header_lines(const std::vector<Value>& page_headers) {
  std::vector<Value> out;
  // The standard header: date, the text of GCFGNSSS centred in the space left, and the page
  // number, then the marked rule. The title box adds 3 rows and a closing rule, matching the 2 + 4
  // lines PAGELEFT counts.
  if (header_mode_ > 0) {
    const std::string head = "DATA " + report_date() + " ";
    const std::string tail = " Str. " + std::to_string(page_);
    int rest = std::max(0, page_width_ - int(head.size()) - int(tail.size()));
    out.emplace_back(head + xb::padc(text_of(call_if_defined(xb::rn::GCFGNSSS)), rest) + tail);
    out.emplace_back(rule_with_markers());
    if (page_ == 1 || header_mode_ > 1) {
      // Each title row is page_width_ wide when that is at least 38: three bars, the title centred
      // in page_width_ - 38 columns, and the SETDRVRPAR text for 7, 8 or 9 centred in 35.
      for (int i = 0; i < 3; ++i)
        out.emplace_back("|" + xb::padc(titles_[i], std::max(0, page_width_ - 38)) + "|" +
                         xb::padc(text_of(call_if_defined(xb::rn::SETDRVRPAR, {Value(7 + i)})), 35) + "|");
      out.emplace_back(std::string(size_t(page_width_), '-'));
    }
  }
  for (const Value& h : page_headers) out.push_back(h);
  return out;
}

bool NPrint::paper_ready() {
  // Asked only for single sheets outside an export; any answer other than the first clears the
  // flag and stops the run.
  if (!continuous_ && !exporting_ &&
      ui::alert(name_ + xb::pl("Proszę założyć papier na drukarkę."), {"Kontynuacja", "Przerwanie"}) != 1) {
    cont_ = false;
    return false;
  }
  return true;
}

void NPrint::produce_page(size_t) {
  if (!paper_ready()) return;
  // The page width is fixed on page 1 from its page headers, body and page footers; wider lines on
  // later pages are not measured.
  if (page_ == 1 && !exporting_) {
    for (const auto* list : {&pheaders_, &body_, &footers_in_force_})
      for (const Value& v : *list) page_width_ = std::max(page_width_, line_width(v));
    page_prefix_ = PRNWIDTH(page_width_);
    plan_strips();
  }
  // Both the paper question and plan_strips may have cleared the flag.
  if (!cont_) return;
  if (exporting_) {  // no page frame: the rows, the report footers, the page footers
    // Titles that are not blank and the export headings come before the first page's rows.
    if (page_ == 1) {  // the headings of a list: its titles and text page headers
      for (const std::string& t : titles_)
        if (!xb::blank_text(t)) export_paged_line(t);
      for (const std::string& h : export_headings_) export_paged_line(h);
    }
    std::vector<Value> rows = body_;
    if (last_page_) rows.insert(rows.end(), rfooters_.begin(), rfooters_.end());
    rows.insert(rows.end(), footers_in_force_.begin(), footers_in_force_.end());
    write_page(rows);
    ++page_;
    line_ = 1;
    body_.clear();
    return;
  }
  std::vector<Value> page = header_lines(pheaders_);
  // The closing lines, an empty line and the end line with date, time and user, go into the page
  // footers of the last page only.
  if (last_page_ && header_mode_ > 0) {
    footers_in_force_.emplace_back("");
    footers_in_force_.emplace_back("KONIEC WYDRUKU, DATA " + report_date() + " GODZ:" + report_time() +
                                   xb::pl("  WYKONAŁ: ") + call_if_defined(xb::rn::USER_NAME).str_or());
  }
  page.insert(page.end(), body_.begin(), body_.end());
  // Header and body are padded with empty lines, or cut, to the lines left after footers, e.g.
  // length 66, 2 page footers and 1 report footer give 63, then 1 + 2 lines make 66.
  int room = page_length_ - int(footers_in_force_.size()) - (last_page_ ? int(rfooters_.size()) : 0);
  page.resize(size_t(std::max(0, room)), Value(""));
  if (last_page_) page.insert(page.end(), rfooters_.begin(), rfooters_.end());
  page.insert(page.end(), footers_in_force_.begin(), footers_in_force_.end());
  write_page(page);
  ++page_;
  line_ = 1;
  body_.clear();
}

void NPrint::plan_strips() {
  strips_.clear();
  // Strips are planned only when the page is wider than the widest printable line.
  if (page_width_ <= widest_) return;
  if (dividers_.empty()) {
    if (ui::alert(xb::pl("Długość linii wydruku jest większa od szerokości papieru!;Podzielić wydruk?"),
                  {"Tak", "Nie"}) != 1)
      return;
    // Without dividers the page is cut every widest_ columns, e.g. widest 80 and width 200 give
    // strips at 81 and 161.
    for (int d = 1 + widest_; d <= page_width_; d += widest_) strips_.push_back(d);
  } else {
    std::vector<int> pos = dividers_;
    pos.push_back(1000000);
    int limit = widest_;
    // With dividers, a strip starts at the last divider that fits the current limit. E.g. widest
    // 80, dividers {30, 75, 120, 170}, width 200: limit 80 gives 75 (limit 155), then 120 (limit
    // 200), then 170. The sentinel ends the scan past the last divider.
    for (size_t i = 0; i + 1 < pos.size() && pos[i] <= page_width_; ++i)
      if (pos[i] <= limit && pos[i + 1] > limit) {
        strips_.push_back(pos[i]);
        limit = pos[i] + widest_;
      }
  }
  const plat::LocalTime t = plat::local_now();
  // File names use the rounded seconds since midnight and the strip number, e.g. 10:00:00 gives
  // "$36000.001".
  const long seconds = std::lround(t.hour * 3600 + t.minute * 60 + t.second + t.millis / 1000.0);
  for (size_t k = 0; k < strips_.size(); ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "$%ld.%03zu", seconds, k + 1);
    auto f = std::make_unique<OutputFile>();
    // Exclusive creation means a name that already exists makes the open fail.
    f->assign(plat::resolve(name), OutputFile::Mode::kExclusive);
    if (!f->open_now()) {
      // The open has told its failure; the strips made so far hold nothing yet.
      for (auto& made : strip_files_) {
        std::string path = made->path();
        made->close();
        (void)plat::erase_file(path);
      }
      strip_files_.clear();
      strips_.clear();
      cont_ = false;
      return;
    }
    strip_files_.push_back(std::move(f));
  }
}

void NPrint::write_page(const std::vector<Value>& lines) {
  // Arrays go to the export as rows, strings to the printed lines, and any other value is dropped.
  if (exporting_) {  // rows of cells, and the lines of a list (export_lines.h)
    for (const Value& v : lines) {
      if (v.is_array())
        printer_export()(v);
      else if (v.is_str())
        export_paged_line(v.str());
    }
    return;
  }
  const bool first = page_ == 1;
  // Every page but the first starts with the page break, and each main page starts with the width
  // prefix.
  std::string main = first ? std::string() : page_break_;
  main += page_prefix_;
  std::vector<std::string> strip_text(strips_.size(), first ? std::string() : page_break_);
  for (const Value& v : lines) {
    const std::string text = v.is_str() ? v.str() : std::string();
    if (strips_.empty()) {
      main += text + line_end_;
      continue;
    }
    // The main part keeps the columns before the first strip. E.g. strips {81, 161} and a
    // 200-character line: main gets 0..79, strip 1 gets 80..159, strip 2 gets 160 on.
    main += text.substr(0, std::min(text.size(), size_t(strips_[0] - 1))) + line_end_;
    for (size_t k = 0; k < strips_.size(); ++k) {
      size_t from = size_t(strips_[k] - 1);
      size_t to = k + 1 < strips_.size() ? size_t(strips_[k + 1] - 1) : std::string::npos;
      // A line shorter than a strip's start adds an empty line there, so every strip page has as
      // many lines as the main page.
      std::string part = from < text.size() ? text.substr(from, to == std::string::npos ? to : to - from) : "";
      strip_text[k] += part + line_end_;
    }
  }
  write_main(main);
  for (size_t k = 0; k < strips_.size() && k < strip_files_.size(); ++k) strip_files_[k]->write(strip_text[k]);
}

void NPrint::write_main(const std::string& bytes) {
  // Device output is not flushed or asked about; only file output goes through the failure
  // question.
  if (to_device_) {
    // The router sends text to the device only while output goes to the
    // printer; the report's own callbacks print nothing there meanwhile.
    PlainPrinter::instance().set_to_printer(true);
    print_plain_text(bytes);
    PlainPrinter::instance().set_to_printer(false);
    return;
  }
  file_.write(bytes);
  // The question is repeated while the file still fails and the run goes on; an answer that
  // returns false ends the asking.
  if (!file_.flush()) {
    while (cont_ && file_.failed()) {
      if (!ask_after_failed_write()) break;
    }
  }
}

// A failed write: "Powtórzyć" (or Esc) writes again, "Do zbioru" moves the
// output to a print file the user names (the pages already written are
// copied there and the old file is kept), "Wyjście z modułu" ends the
// program after committing the tables.
bool NPrint::ask_after_failed_write() {
  int answer = ui::alert(xb::pl("BŁĄD WYDRUKU !;; sprawdź drukarkę (papier, włączenie)"),
                         {xb::pl("Powtórzyć"), "Do zbioru", xb::pl("Wyjście z modułu")});
  if (answer == 2) {
    std::string old_path = file_.path();
    // A cancelled file choice returns true, so the question is asked again.
    if (!PRNSETOUTFILE()) return true;
    std::string target = plat::resolve(PRNCONFGET(1).str_or());
    std::string written;
    // A failed read is reported, and the new file then starts empty.
    if (const plat::Status read = plat::read_file(old_path, written); !read)
      ui::alert(xb::pl("Strony już wydrukowane pozostały w zbiorze ") + plat::program_form(old_path) + ";" +
                frame::status_text(read));
    OutputFile copy;
    copy.assign(target, OutputFile::Mode::kTruncate);
    copy.write(written);
    copy.close();
    // true keeps the loop asking, and the loop stops only once the file no longer fails.
    return file_.redirect(target) || file_.failed();
  }
  if (answer == 3) {
    call_if_defined(xb::rn::DBCOMMITALL);
    call_if_defined(xb::rn::QUITPROGRAM);
    cont_ = false;
    return false;
  }
  // Any other answer tries the write again.
  return file_.retry_write() || file_.failed();
}

void NPrint::append_strips() {
  if (strip_files_.empty()) return;
  std::vector<std::string> paths;
  // All strip files are closed before any is read; a failed close is reported and leaves the
  // strips out of the output.
  for (auto& f : strip_files_) {
    paths.push_back(f->path());
    if (!f->close()) {
      ui::alert(xb::pl("Błąd zapisu zbioru pasa wydruku: ") + f->path());
      return;  // every strip file is kept for the user
    }
  }
  strip_files_.clear();
  std::vector<std::unique_ptr<plat::File>> readers;
  for (const std::string& p : paths) {
    std::unique_ptr<plat::File> in;
    if (plat::Status s = plat::fs().open(p, plat::OpenMode::kRead, &in); !s) {
      ui::alert(xb::pl("Nie można odczytać zbioru pasa wydruku: ") + p + ";" + frame::status_text(s));
      return;  // every strip file is kept for the user
    }
    readers.push_back(std::move(in));
  }
  // Each strip is copied in blocks into the main output, and its first block is preceded by the
  // page break, so it begins on a new sheet. Strips follow each other in column order.
  char block[kStripBlock];
  for (auto& in : readers) {
    bool first = true;
    for (int64_t at = 0;;) {
      size_t got = 0;
      if (plat::Status s = in->read_at(at, block, sizeof block, &got); !s) {
        ui::alert(xb::pl("Nie można odczytać zbioru pasa wydruku: ") + in->path() + ";" + frame::status_text(s));
        return;  // every strip file is kept for the user
      }
      if (got == 0) break;
      at += int64_t(got);
      std::string bytes = first ? page_break_ : std::string();
      bytes.append(block, got);
      first = false;
      write_main(bytes);
    }
  }
  readers.clear();
  // The strips are in the output now: one that stays is only a scratch file.
  for (const std::string& p : paths) (void)plat::erase_file(p);
}

// --- registry -------------------------------------------------------------------

void register_nprint() {
  namespace r = xb::routines;
  // A non-block first argument gives the default "Linia" callback.
  r::define("NPRINTNEW", [](xb::Args a) {
    const Value& b = xb::arg(a, 0);
    return Value(xb::ObjectPtr(NPRINTNEW(b.is_block() ? b.block() : nullptr)));
  });
  r::define("ISLPT", [](xb::Args a) { return Value(ISLPT(xb::arg(a, 0).str_or())); });
}

}  // namespace rpt
