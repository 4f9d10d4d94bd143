/*
 * Prints fill-in forms and reads them back as header lines. read_form_spec parses a form's .mem
 * settings into a FormSpec. w_form opens the layout, image and own tables, compiles the field
 * expressions and hands a FormRun to print_lines, which walks the layout records page by page
 * through print_line. While a print runs, g_run points at that FormRun, so the script routines
 * registered at the end and form_line act on it, and they do nothing when no form is printing.
 * ModuleState keeps the document name, the header fields and the last form's dimensions between
 * calls.
 */
#include "reports/forms.h"

#include <algorithm>
#include <optional>

#include "dbf/table_routines.h"
#include "dbf/work_areas.h"
#include "frame/mem_file.h"
#include "frame/run_log.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "reports/plain_output.h"
#include "reports/printer.h"
#include "reports/printer_records.h"
#include "reports/record_loop.h"
#include "reports/router.h"
#include "ui/alert.h"
#include "ui/status_line.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/error.h"
#include "xbase/eval/expr.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace rpt {

using xb::Value;
namespace mv = xb::memvar;

namespace {

// Adds a backslash unless the folder is empty or already ends in a separator or drive colon:
// "DATA" becomes "DATA\", while "C:" and "" stay as they are, so the result can be put straight
// before a file name.
std::string folder_with_slash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/' && folder.back() != ':') folder += '\\';
  return folder;
}

// Numbers are truncated toward zero, non-blank text goes through xb::val, and a null pointer,
// blank text or any other type gives dflt.
int int_of(const Value* v, int dflt) {
  if (!v) return dflt;
  if (v->is_num()) return int(v->num());
  if (v->is_str() && !xb::blank_text(v->str())) return int(xb::val(v->str()).v);
  return dflt;
}

// A missing or non-text setting reads as empty text, so split_items then yields no items for it.
std::string text_of(const Value* v) { return v && v->is_str() ? v->str() : std::string(); }

// Items of a list cut at the byte 0x01 (a last empty piece is not an item).
std::vector<std::string> split_items(const std::string& s) {
  // "A\x01B\x01" gives A and B, "\x01B" gives an empty item then B, and an empty string gives no
  // items.
  std::vector<std::string> out;
  size_t start = 0;
  while (start < s.size()) {
    size_t end = s.find('\x01', start);
    if (end == std::string::npos) {
      out.push_back(s.substr(start));
      break;
    }
    out.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Both sides are trimmed and upper-cased with xb::pl_upper before comparing, so " abc" and "ABC "
// count as the same printer name.
bool same_text_ci(std::string_view a, std::string_view b) {
  return xb::pl_upper(std::string(xb::alltrim(a))) == xb::pl_upper(std::string(xb::alltrim(b)));
}

// Shared between calls: NAMEFOR swaps document, GETDEFHEADER sets header_fields and ZERF_ZM clears
// it, and w_form writes dims from the layout it opened.
struct ModuleState {
  std::string document = "Formularze";
  std::vector<FormField> header_fields;
  int dims[3] = {0, 0, 0};  // fields, lines, width
};
ModuleState& ms() {
  static ModuleState s;
  return s;
}

// A field ready to print: its expression compiled (restricted) or the
// reason it could not be.
struct Compiled {
  // A null expr or picture_expr means the text was blank or did not compile; field_text then falls
  // back to the stored text.
  FormField f;
  xb::eval::ExprPtr expr, picture_expr;
};

// The form being printed.
struct FormRun {
  FormSpec spec;
  // The area selected when W_FORM was called; expressions are evaluated with it selected, and it
  // is reselected on return.
  int caller_area = 0;
  // Layout and image areas are 0 while not open; close_area skips 0.
  int layout_area = 0;
  int image_area = 0;
  // Areas opened for the F_ZB tables, closed by CloseAreas in w_form.
  std::vector<int> own_areas;
  int width = 0;
  std::string mode = "1";
  std::vector<Compiled> fields;
  // line is the printer row of the next layout line; it is compared with spec.page_lines to break
  // pages.
  int line = 1, page = 1;
  int placed = 0;  // running count of special fields
  bool stopped = false;
};
// Set only while w_form prints, pointing at its FormRun on the stack; Restore puts the previous
// value back, so a W_FORM started during another gives the outer run back.
FormRun* g_run = nullptr;

dbf::WorkAreas* areas() { return dbf::WorkAreas::installed(); }

// The options of a form's expressions: restricted, with the visible
// variables bound as values (none that is a field of the caller's area)
// and the aliases of the form's own tables.
xb::eval::CompileOptions form_options(const FormSpec& spec, int caller_area) {
  // Restricted mode limits what the stored expressions may call, as they come from the form's
  // files.
  xb::eval::CompileOptions opt;
  opt.restricted = true;
  dbf::WorkArea* a = areas() ? areas()->area(caller_area) : nullptr;
  for (const std::string& name : mv::names("*")) {
    const Value* v = mv::find(name);
    // Only text, number, date and logical variables are bound; arrays, objects and nil are left
    // out.
    if (!v || !(v->is_str() || v->is_num() || v->is_date() || v->is_bool())) continue;
    // A variable named like a field of the caller's open table is not bound, so that name resolves
    // to the field.
    if (a && a->in_use() && a->field_pos(name) >= 0) continue;
    opt.bindings.emplace_back(name, *v);
  }
  for (const std::string& t : spec.tables) opt.aliases.push_back(std::string(plat::stem_part(plat::name_part(t))));
  return opt;
}

std::vector<Compiled> compile_fields(const FormSpec& spec, int caller_area) {
  xb::eval::CompileOptions opt = form_options(spec, caller_area);
  std::vector<Compiled> out;
  // Each field is compiled separately with the same options; a failed compile leaves only that
  // field's pointer null and the rest go on.
  for (const FormField& f : spec.fields) {
    Compiled c;
    c.f = f;
    if (!xb::blank_text(f.expr)) {
      xb::eval::CompileResult r = xb::eval::compile(f.expr, opt);
      if (r.ok()) c.expr = r.expr;
    }
    if (!xb::blank_text(f.picture)) {
      xb::eval::CompileResult r = xb::eval::compile(f.picture, opt);
      if (r.ok()) c.picture_expr = r.expr;
    }
    out.push_back(std::move(c));
  }
  return out;
}

// Runs `f` with the caller's area selected.
template <class F>
void in_area(int area, F f) {
  dbf::WorkAreas* w = areas();
  // The previous selection answered by select_number is reselected after f; without a work-area
  // set, f still runs.
  int old = w ? w->select_number(area) : 0;
  f();
  if (w) w->select_number(old);
}

// The text of one field on the current record of the caller's area.
std::string field_text(const Compiled& c, int line, int count, int caller_area) {
  std::string text;
  // Selecting the caller's area makes unqualified field names read that table's current record.
  in_area(caller_area, [&] {
    std::string picture = c.f.picture;
    if (c.picture_expr) {
      Value p;
      // xb::guarded answers an empty optional on success; the picture expression replaces the
      // stored picture only when it evaluates without error to text.
      if (!xb::guarded([&] { p = c.picture_expr->eval(); }) && p.is_str()) picture = p.str();
    }
    // SPE fields are not evaluated here: their text comes from the LSPEC hook, given the layout
    // record, the stored expression text and the running count; the default hook answers "", and a
    // non-text answer prints nothing.
    if (c.f.kind == "SPE") {
      static const xb::routines::Hook lspec(xb::rn::LSPEC, [](xb::Args) { return Value(""); });
      Value v = lspec({Value(line), Value(c.f.expr), Value(count)});
      text = v.is_str() ? v.str() : std::string();
      return;
    }
    if (xb::blank_text(c.f.expr)) return;
    bool done = false;
    if (c.expr) {
      std::optional<xb::Error> failed = xb::guarded([&] { text = xb::transform(c.expr->eval(), picture); });
      done = !failed;
    }
    // Reached when there is no compiled expression or when evaluating or formatting it failed.
    if (!done) {
      // The expression's own text stands for its value.
      std::optional<xb::Error> failed = xb::guarded([&] { text = xb::transform(Value(c.f.expr), picture); });
      // When even formatting the raw text fails, the raw expression text is printed unformatted.
      if (failed) text = c.f.expr;
    }
  });
  return text;
}

// Places the fields of layout record `rec` on `base` (cut to `width`).
// Answers whether the line holds an "EMP" field.
bool place_fields(std::string& base, int rec, int width, const std::vector<Compiled>& fields, int caller_area,
                  int* count) {
  bool emp = false;
  // Fields are taken in spec order, so where two fields on one line overlap, the later one
  // overwrites the earlier.
  for (const Compiled& c : fields) {
    if (c.f.line != rec) continue;
    if (c.f.kind == "EMP") emp = true;
    // The count grows before field_text, so the first SPE field of a print receives 1; with a null
    // count (GETDEFHEADER, form_line) each SPE field receives 0.
    if (c.f.kind == "SPE" && count) ++*count;
    std::string text = field_text(c, rec, count ? *count : 0, caller_area);
    // A column of 0 or less is placed at column 1; a column past the width drops the field.
    size_t at = size_t(std::max(1, c.f.column) - 1);
    if (at >= size_t(width)) continue;
    if (base.size() < at) base.resize(at, ' ');
    // The text overwrites as many characters as it has and is then cut to the width: with width
    // 20, column 18 and text "ABCDE", at is 17, the line grows to 22 and is cut back to 20,
    // showing "ABC".
    base.replace(at, std::min(text.size(), base.size() - at), text);
    if (base.size() > size_t(width)) base.resize(size_t(width));
  }
  if (base.size() > size_t(width)) base.resize(size_t(width));
  return emp;
}

struct Code {
  int column = 0;
  // The column counts from 1.
  std::string code;  // four characters
};
std::vector<Code> control_codes(const std::string& znaki) {
  std::vector<Code> out;
  // Reads up to six seven-character slots, three characters of column and four of code.
  for (size_t at = 0; at + 7 <= znaki.size() && out.size() < 6; at += 7) {
    std::string_view col = xb::alltrim(std::string_view(znaki).substr(at, 3));
    int c = 0;
    for (char ch : col) {
      // A column with any non-digit reads as 0 and, like a blank or "000" column, ends the list; "
      // 5AB C" gives column 5 with code "AB C".
      if (ch < '0' || ch > '9') {
        c = 0;
        break;
      }
      c = c * 10 + (ch - '0');
    }
    if (c == 0) break;
    out.push_back({c, znaki.substr(at + 3, 4)});
  }
  return out;
}

// The printer's text of a stored four-character code.
std::string translate_code(const std::string& code) {
  // A code shorter than four characters inserts nothing.
  if (code.size() < 4) return {};
  // Two leading blanks: only the printer parameter numbered by the third character's byte;
  // otherwise the parameter numbered by the first character's byte followed by the other three
  // characters as stored.
  if (code[0] == ' ' && code[1] == ' ') return PRNPARGET(uint8_t(code[2]));
  return PRNPARGET(uint8_t(code[0])) + code.substr(1, 3);
}

// Inserts `codes` (their texts) at their columns, each shifted by the
// texts inserted before it on the line.
void insert_codes(std::string& line, const std::vector<std::pair<int, std::string>>& codes) {
  size_t shift = 0;
  for (const auto& [col, text] : codes) {
    // Columns from control_codes are at least 1, so col - 1 never goes negative; with codes "AB"
    // at column 5 and "C" at column 10, "AB" goes in at index 4 and "C" at index 11, still after
    // the tenth original character.
    size_t at = size_t(col - 1) + shift;
    if (line.size() < at) line.resize(at, ' ');
    line.insert(at, text);
    shift += text.size();
  }
}

std::string field_of(dbf::WorkArea& a, const char* name) {
  Value v;
  // Empty text when the field is missing, cannot be read or is not text.
  if (!a.get(name, v).is_ok() || !v.is_str()) return {};
  return v.str();
}

// Opens the layout table in a free area as FORM_IN (0 when given up).
int open_layout(const FormSpec& spec) {
  // The layout table is folder + "{" + name + ".DBF"; KORZDBF answers 0 when the user gives up.
  return KORZDBF(folder_with_slash(spec.folder) + "{" + spec.name + ".DBF", "FORM_IN");
}

int form_width(dbf::WorkArea& a) {
  // The width is the length of LINIA on the current record, so callers move to the top first; 0
  // when the table has no LINIA.
  int pos = a.field_pos("LINIA");
  if (pos < 0) return 0;
  Value v;
  if (!a.get("LINIA", v).is_ok() || !v.is_str()) return 0;
  return int(v.str().size());
}

// WNAGFR: the page head.
void page_head(FormRun& r) {
  // With printer row 0 and F_WYS 2, the first layout line goes on row 3.
  r.line = int(WINPROW().num_or(0)) + 1 + r.spec.top;
}

// WLINFR on the layout area's current record.
void print_line(FormRun& r) {
  // Assumes the layout area is open, which holds while g_run is set.
  dbf::WorkArea& lay = *areas()->area(r.layout_area);
  const int rec = int(lay.recno());
  // Mode "2" starts from blanks so only the fields print on pre-printed paper; other modes start
  // from the stored text padded to the width.
  std::string text = r.mode == "2" ? std::string(size_t(r.width), ' ') : xb::padr(field_of(lay, "LINIA"), r.width);
  bool emp = false;
  // Mode "3" leaves the fields out and prints the text only.
  if (r.mode == "1" || r.mode == "2") emp = place_fields(text, rec, r.width, r.fields, r.caller_area, &r.placed);
  std::vector<std::pair<int, std::string>> codes;
  const std::string new_page = PRNPARGET(6);
  bool ends_page = false;
  for (const Code& c : control_codes(field_of(lay, "ZNAKI"))) {
    std::string t = translate_code(c.code);
    // A code translating to printer parameter 6 is not printed but marks the page end; an empty
    // parameter text never matches, so empty codes cannot end pages.
    if (!new_page.empty() && t == new_page) {
      ends_page = true;
      continue;
    }
    codes.emplace_back(c.column, t);
  }
  insert_codes(text, codes);
  // Trailing blanks are cut; a wholly blank line sends no output but normally still uses a row.
  std::string_view trimmed = xb::rtrim(text);
  if (!trimmed.empty()) {
    WINDEVPOS(r.line, r.spec.margin);
    WINDEVOUT(trimmed);
  }
  // A blank line that holds an EMP field takes no row, so empty optional lines close up.
  if (!(trimmed.empty() && emp)) ++r.line;
  if (ends_page) r.line = std::max(r.line, r.spec.page_lines + 1);  // the page ends after this line
}

void place_images(FormRun& r) {
  if (!r.image_area) return;
  // Images are drawn for rows 1 to page_lines of each page.
  GRAPHPRINT(1, r.spec.page_lines);
}

// Declared ahead because print_form calls it before its definition.
bool print_lines(FormRun& r);

// WYDRFOR: the print loop over the layout lines.  STWYDR (the caller's,
// made when missing) is set when the print was stopped.
bool print_form(FormRun& r) {
  r.stopped = false;
  bool ok;
  {
    // NZ is private only for the loop; STWYDR is assigned after the frame closes, outside the
    // names it held.
    mv::PrivateFrame frame;
    mv::make_private("NZ") = Value("FR");
    ok = print_lines(r);
  }
  if (r.stopped) mv::assign("STWYDR", Value(true));
  return ok;
}

bool print_lines(FormRun& r) {
  // Line and page restart on every call, so EMIFORM prints the form again from the top.
  r.line = 1;
  r.page = 1;
  dbf::WorkArea& lay = *areas()->area(r.layout_area);
  bool doc = false;
  // Setting 17 is raised when printer settings 1 and 11 name the same printer; EndDoc lowers it on
  // return only when a document was started.
  if (same_text_ci(PRNCONFGET(1).str_or(), PRNCONFGET(11).str_or())) PRNCONFSET(17, Value(true));
  if (direct_printing()) {
    STARTPRINTDOC(ms().document);
    doc = true;
  }
  struct EndDoc {
    bool doc;
    ~EndDoc() {
      if (doc) PRNCONFSET(17, Value(false));
    }
  } end_doc{doc};
  // These early returns leave before any output; the EndDoc guard still runs.
  if (!lay.go_top().is_ok()) return false;
  if (!PRNREADY(PRNCONFGET(1).str_or())) return false;
  if (!PAPIER()) return false;
  KOMESC();
  PlainPrinter::instance().set_to_printer(true);
  PRNOUTCODE(3);
  WINSETPRC(0, 0);
  // The first page's images and head come after WINSETPRC(0, 0), as page_head reads the printer
  // row.
  place_images(r);
  page_head(r);
  bool stopped = false;
  // Each pass checks for escape, breaks the page when line has passed page_lines, prints the
  // current layout record and moves on; a failed skip counts as a stop.
  while (!lay.eof()) {
    if (esc_requested()) {
      stopped = true;
      break;
    }
    if (r.line > r.spec.page_lines) {
      PRNOUTCODE(6);
      ++r.page;
      // PAPIER is asked again for every new page; a refusal stops the print.
      if (!PAPIER()) {
        stopped = true;
        break;
      }
      place_images(r);
      page_head(r);
    }
    print_line(r);
    if (!lay.skip(1).is_ok()) {
      stopped = true;
      break;
    }
  }
  // UCIECZKA is updated only when it is visible and logical; it is never created here.
  if (Value* u = mv::find("UCIECZKA"); u && u->is_bool()) *u = Value(stopped);
  r.stopped = stopped;
  PRNOUTCODE(4);
  PRNOUTCODE(5);
  // A form printed on the printer device goes into the print file the
  // print target names: without one, or when it could not be written, the
  // form is not printed and the user is told why.
  const bool nowhere = PlainPrinter::instance().dropped();
  const bool written = ENDPRINTDOC();
  PlainPrinter::instance().set_to_printer(false);
  if (con::has_active_console()) {
    con::Console& c = con::active_console();
    // Clears the console's bottom row.
    c.clear(c.max_row(), 0, c.max_row(), c.max_col());
  }
  if (nowhere) {
    ui::alert(xb::pl("Formularz nie został wydrukowany:;nie wskazano zbioru wydruku."));
    return false;
  }
  if (!written) {
    ui::alert(xb::pl("Formularz nie został wydrukowany:;błąd zapisu zbioru wydruku ") + print_target() + ".");
    return false;
  }
  // A stop by escape, refused paper or a failed skip answers false even though the document was
  // written.
  return !stopped;
}

void close_area(int n) {
  // Area 0 means the area was never opened.
  if (n > 0 && areas()) (void)areas()->close(n);  // a close that fails leaves nothing to put right
}

}  // namespace

void split_form_path(const std::string& path, std::string* folder, std::string* name) {
  // "C:\F\{ABC" gives folder "C:\F\" and name "ABC"; a path with no separator is all name and the
  // folder stays empty.
  size_t cut = path.find_last_of("\\/:");
  *folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  *name = cut == std::string::npos ? path : path.substr(cut + 1);
  // A leading brace is dropped, so "{ABC" and "ABC" name the same form.
  if (!name->empty() && (*name)[0] == '{') name->erase(0, 1);
}

bool read_form_spec(const std::string& path, FormSpec* spec) {
  // folder and name are set even when the file cannot be read, so callers can name the missing
  // file.
  split_form_path(path, &spec->folder, &spec->name);
  const std::string file = folder_with_slash(spec->folder) + "{" + spec->name + ".mem";
  std::string bytes;
  if (!plat::read_file(file, bytes)) return false;
  std::vector<frame::MemRecord> recs = frame::decode_mem(bytes);
  // With duplicate names, the first record wins.
  auto find = [&](std::string_view name) -> const Value* {
    for (const frame::MemRecord& r : recs)
      if (r.name == name) return &r.value;
    return nullptr;
  };
  // Names not starting with "F_" are only logged and skipped.
  for (const frame::MemRecord& r : recs)
    if (r.name.rfind("F_", 0) != 0) (void)frame::log_note(xb::pl("Pominięto zmienną ") + r.name + xb::pl(" zbioru ") + file);  // a note that cannot be written loses nothing of the form
  // F_ZMMAX gives the field count; when a list has fewer items than that, the missing expressions
  // and pictures stay empty.
  const int count = int_of(find("F_ZMMAX"), 0);
  std::vector<std::string> exprs = split_items(text_of(find("F_ZM"))), pics = split_items(text_of(find("F_PI")));
  const std::string wi = text_of(find("F_WI")), ko = text_of(find("F_KO")), dr = text_of(find("F_DR"));
  spec->fields.clear();
  for (int i = 0; i < count && i < 999; ++i) {
    FormField f;
    f.expr = size_t(i) < exprs.size() ? exprs[size_t(i)] : std::string();
    f.picture = size_t(i) < pics.size() ? pics[size_t(i)] : std::string();
    // Field i reads characters 3i+1 to 3i+3 of F_WI, F_KO and F_DR, so the third field (i = 2)
    // uses characters 7 to 9.
    f.line = int(xb::val(xb::substr(wi, 3 * i + 1, 3)).v);
    f.column = int(xb::val(xb::substr(ko, 3 * i + 1, 3)).v);
    f.kind = std::string(xb::rtrim(xb::substr(dr, 3 * i + 1, 3)));
    spec->fields.push_back(f);
  }
  spec->tables.clear();
  spec->indexes.clear();
  // Tables stop at the first blank F_ZBn; indexes are pushed alongside, so indexes[i] belongs to
  // tables[i].
  for (int i = 1; i <= 4; ++i) {
    std::string t(xb::alltrim(text_of(find("F_ZB" + std::to_string(i)))));
    if (t.empty()) break;
    spec->tables.push_back(t);
    spec->indexes.push_back(std::string(xb::alltrim(text_of(find("F_IND" + std::to_string(i))))));
  }
  spec->rel_keys.clear();
  spec->rel_targets.clear();
  // A relation missing its key or its target is skipped, and the others keep their order.
  for (int i = 1; i <= 3; ++i) {
    std::string k(xb::alltrim(text_of(find("F_KREL" + std::to_string(i)))));
    std::string t(xb::alltrim(text_of(find("F_REL" + std::to_string(i)))));
    if (k.empty() || t.empty()) continue;
    spec->rel_keys.push_back(k);
    spec->rel_targets.push_back(t);
  }
  // Negative margin and top become 0; page_col -1 and page_lines 0 are resolved later in w_form.
  spec->margin = std::max(0, int_of(find("F_MAR"), 0));
  spec->top = std::max(0, int_of(find("F_WYS"), 0));
  spec->page_col = int_of(find("F_STRK"), -1);
  spec->page_lines = int_of(find("F_LW"), 0);
  return true;
}

std::string NAMEFOR(const Value& name) {
  std::string old = ms().document;
  // A non-text argument, such as nil, only reads the current name.
  if (name.is_str()) ms().document = name.str();
  return old;
}

void ZERF_ZM() {
  ms().header_fields.clear();
  // Only variables that are visible are emptied; missing ones are not created.
  for (const char* n : {"F_ZMMAX", "F_ZM", "F_PI", "F_WI", "F_KO", "F_DR"})
    if (Value* v = mv::find(n)) *v = Value(std::string());
}

int KORZDBF(const std::string& table, const std::string& alias) {
  dbf::WorkAreas* w = areas();
  if (!w) return 0;
  for (;;) {
    // Each attempt takes a free area; a refused open asks the user, and any answer but the first
    // ends with 0.
    int n = w->free_area(11);
    if (n <= 0) return 0;
    dbf::Status st = w->use(n, plat::resolve(table), alias, dbf::OpenMode{true, false});
    if (st.is_ok()) return n;
    std::string name(plat::name_part(table));
    if (ui::alert(xb::pl("Brak dostępu do zbioru ") + name + xb::pl(".;Próbować ponownie ?"), {"Tak", "Nie"}) != 1)
      return 0;
  }
}

void GRAPHPRINT(int first, int count) {
  // Does nothing unless a form is printing with an image table.
  if (!g_run || !g_run->image_area) return;
  dbf::WorkArea& img = *areas()->area(g_run->image_area);
  uint32_t keep = img.recno();
  if (!img.go_top().is_ok()) return;
  while (!img.eof()) {
    Value path, left, top, w, h;
    (void)img.get("PATHF", path);  // a missing field reads as NIL: no image
    (void)img.get("LEFT", left);
    (void)img.get("TOP", top);
    (void)img.get("WIDTH_CH", w);
    (void)img.get("HEIGHT_CH", h);
    int t = int(top.num_or(0));
    // An image is drawn only when its TOP is at most first + count; the row folds TOP into 1 to
    // count + 1, so with count 60 a TOP of 10 gives row 10 and a TOP of 0 gives row 61.
    if (path.is_str() && t <= first + count) {
      int row = ((t - 1) % (count + 1) + (count + 1)) % (count + 1) + 1;
      PRNDRAWBMP(std::string(xb::alltrim(path.str())), int(left.num_or(0)), row, int(w.num_or(0)), int(h.num_or(0)));
    }
    if (!img.skip(1).is_ok()) break;
  }
  (void)img.go_to(keep);  // the image table is read only; its position matters to nobody
}

std::string form_line(int rec, const std::string& mode) {
  if (!g_run) return {};
  dbf::WorkArea& lay = *areas()->area(g_run->layout_area);
  // The layout area is left on record rec; a failed move answers "".
  if (!lay.go_to(uint32_t(rec)).is_ok()) return {};
  std::string keep = g_run->mode;
  g_run->mode = mode;
  std::string text = mode == "2" ? std::string(size_t(g_run->width), ' ') : xb::padr(field_of(lay, "LINIA"), g_run->width);
  // No count is passed, so SPE fields see 0 and the run's placed count is untouched.
  if (mode == "1" || mode == "2") place_fields(text, rec, g_run->width, g_run->fields, g_run->caller_area, nullptr);
  g_run->mode = keep;
  return text;
}

bool EMIFORM(const std::string& mode) {
  if (!g_run) return false;
  std::string keep = g_run->mode;
  // Any mode but "2" or "3", such as "" or "5", prints as "1"; the run's mode is restored
  // afterward.
  g_run->mode = mode == "2" || mode == "3" ? mode : "1";
  bool ok = print_form(*g_run);
  g_run->mode = keep;
  return ok;
}

namespace {
bool w_form(const std::string& path, const Value& start_key, bool keep_printer, const std::string& report_name,
            bool* stopped);
}  // namespace

bool W_FORM(const std::string& path, const Value& start_key, bool keep_printer, const std::string& report_name) {
  bool stopped = false;
  bool ok = w_form(path, start_key, keep_printer, report_name, &stopped);
  // Assigned after w_form has returned and its private frame has closed.
  if (stopped) mv::assign("STWYDR", Value(true));
  return ok;
}

namespace {
bool w_form(const std::string& path, const Value& start_key, bool keep_printer, const std::string& report_name,
            bool* stopped) {
  dbf::WorkAreas* w = areas();
  if (!w) return false;
  FormRun run;
  // Recorded before any table is opened, so the guards can reselect it.
  run.caller_area = w->selected();
  // The data set's parameters offered to the expressions.
  mv::PrivateFrame frame;
  {
    // The seven MEMUZYT variables are made private from the driver parameters; they live until
    // w_form returns, so compile_fields below binds them, and a nil answer becomes empty text.
    static const char* const kNames[] = {"MEMUZYTA", "MEMUZYTB", "MEMUZYTC", "MEMUZYTD",
                                         "MEMUZYTE", "MEMUZYTF", "MEMUZYTG"};
    static const int kParams[] = {16, 17, 18, 19, 20, 25, 26};
    static const xb::routines::Hook set_param(xb::rn::SETDRVRPAR, xb::routines::no_answer);
    for (int i = 0; i < 7; ++i) {
      Value v = set_param({Value(kParams[i])});
      mv::make_private(kNames[i]) = v.is_nil() ? Value(std::string()) : v;
    }
  }
  // The printer.
  const bool pdf = PRNCONFGET(22).num_or(0) == 2;
  bool prepared = false;
  // A PDF target prepares a printer named after the report; otherwise, if settings 1 and 11
  // differ, the form prints with no printer prepared here; if they match and preparing fails, the
  // return comes before EndPrinter exists, so WINENDPRN is not called.
  if (pdf && FRMWININITPRN(report_name)) {
    prepared = true;
  } else if (!same_text_ci(PRNCONFGET(1).str_or(), PRNCONFGET(11).str_or())) {
    prepared = false;
  } else if (FRMWININITPRN("")) {
    prepared = true;
  } else {
    return false;
  }
  struct EndPrinter {
    bool keep;
    // The form printer ends while its record is current (a PDF is written
    // then), and only after it the default printer comes back.
    ~EndPrinter() {
      WINENDPRN();
      if (!keep) PRNSGETDEFAULT();
    }
  } end_printer{keep_printer};
  (void)prepared;  // the printer object, when one was made, is the router's now
  if (!read_form_spec(path, &run.spec)) {
    ui::UWAGA(xb::pl("Brak zbioru ") + folder_with_slash(run.spec.folder) + "{" + run.spec.name + ".mem!", true,
              nullptr);
    return false;
  }
  // F_LW of 0 or less takes the printer's page length; a numeric P_WYSUW overrides F_WYS.
  if (run.spec.page_lines <= 0) run.spec.page_lines = page_length();
  if (const Value* p = mv::find("P_WYSUW"); p && p->is_num()) run.spec.top = int(p->num());
  run.layout_area = open_layout(run.spec);
  if (!run.layout_area) return false;
  // Declared after EndPrinter, so on return it runs first: tables close and the caller's area is
  // reselected before the printer ends.
  struct CloseAreas {
    FormRun& r;
    int caller;
    ~CloseAreas() {
      close_area(r.layout_area);
      close_area(r.image_area);
      for (int a : r.own_areas) close_area(a);
      if (areas()) areas()->select_number(caller);
    }
  } closer{run, run.caller_area};
  // Reselects the caller's area after the layout table was opened.
  w->select_number(run.caller_area);
  dbf::WorkArea& lay = *w->area(run.layout_area);
  if (!lay.go_top().is_ok()) return false;
  run.width = form_width(lay);
  ms().dims[0] = int(run.spec.fields.size());
  ms().dims[1] = int(lay.reccount());
  ms().dims[2] = run.width;
  // With F_STRK unset, the page column is half the width: 80 gives 40.
  if (run.spec.page_col < 0) run.spec.page_col = run.width / 2;
  // The image table, when there is one.
  const std::string images = folder_with_slash(run.spec.folder) + "[" + run.spec.name + ".DBF";
  if (plat::file_exists(images)) {
    int n = w->free_area(11);
    if (n > 0 && w->use(n, plat::resolve(images), "FORM_G", dbf::OpenMode{true, true}).is_ok()) run.image_area = n;
    w->select_number(run.caller_area);
  }
  // The form's own tables.
  if (mv::exists("P_USE")) {
    for (size_t i = 0; i < run.spec.tables.size(); ++i) {
      const std::string dbf = folder_with_slash(run.spec.folder) + run.spec.tables[i] + ".DBF";
      const std::string ntx = folder_with_slash(run.spec.folder) + run.spec.indexes[i] + ".NTX";
      if (!plat::file_exists(dbf) || !plat::file_exists(ntx)) {
        ui::BELL();
        ui::alert(xb::pl("Brak zbioru ") + run.spec.tables[i] + ".DBF lub " + run.spec.indexes[i] + ".NTX.");
        return false;
      }
      int n = w->free_area(11);
      std::string alias(plat::stem_part(plat::name_part(run.spec.tables[i])));
      if (n <= 0 || !w->use(n, plat::resolve(dbf), alias, dbf::OpenMode{true, false}).is_ok()) return false;
      run.own_areas.push_back(n);
      dbf::WorkArea& t = *w->area(n);
      // Each table is ordered by its own NTX file.
      if (!t.add_order_file(plat::resolve(ntx)).is_ok() || !t.set_order(1).is_ok()) return false;
    }
    if (!run.own_areas.empty()) {
      dbf::WorkArea& first = *w->area(run.own_areas[0]);
      if (!start_key.is_nil()) {
        // Not found: at the end, then the top.  A failed move goes to the
        // error handler (dbf::checked) and ends the form.
        if (!dbf::checked("DBSEEK", [&] { return first.seek(start_key, false); })) return false;
        if (first.eof() && !dbf::checked("DBGOTOP", [&] { return first.go_top(); })) return false;
      } else if (!dbf::checked("DBGOTOP", [&] { return first.go_top(); })) {
        return false;
      }
      // The relations: each target positioned on its key of the source.
      for (size_t i = 0; i < run.spec.rel_keys.size(); ++i) {
        // A relation whose target alias is not open is skipped.
        int target = w->find_alias(run.spec.rel_targets[i]);
        if (target <= 0) continue;
        // The key is compiled with the aliases but without variable bindings.
        xb::eval::CompileOptions opt;
        opt.restricted = true;
        for (const std::string& t : run.spec.tables)
          opt.aliases.push_back(std::string(plat::stem_part(plat::name_part(t))));
        xb::eval::CompileResult key = xb::eval::compile(run.spec.rel_keys[i], opt);
        if (!key.ok()) continue;
        Value k;
        // The key is read in the matching own area, or in the last one when there are more
        // relations than tables; an evaluation error turns it into nil, which skips the seek.
        in_area(run.own_areas[std::min(i, run.own_areas.size() - 1)], [&] {
          if (xb::guarded([&] { k = key.expr->eval(); })) k = Value();
        });
        // Not found: the target reads blank.
        if (!k.is_nil() && !dbf::checked("DBSEEK", [&] { return w->area(target)->seek(k, false); })) return false;
      }
    } else {
      // P_USE with no tables listed prints the text only, unless P_SER below chooses otherwise.
      run.mode = "3";
    }
  }
  // Compiled only now, after the MEMUZYT variables exist and the own tables are open and
  // positioned.
  run.fields = compile_fields(run.spec, run.caller_area);
  FormRun* outer = g_run;
  g_run = &run;
  struct Restore {
    FormRun* outer;
    ~Restore() { g_run = outer; }
  } restore{outer};
  // The W_FORM1 hook runs after g_run is set, so it can call the form routines on this run.
  static const xb::routines::Hook before(xb::rn::W_FORM1, xb::routines::no_answer);
  before();
  bool ok;
  if (const Value* ser = mv::find("P_SER")) {
    // A non-text P_SER counts as "1", and any value but "2" or "3" becomes "1".
    std::string mode = ser->is_str() ? std::string(xb::alltrim(ser->str())) : std::string("1");
    run.mode = mode == "2" || mode == "3" ? mode : "1";
  }
  {
    mv::PrivateFrame inner;
    mv::make_private("NZ") = Value("FR");
    ok = print_lines(run);
  }
  *stopped = run.stopped;
  return ok;
}
}  // namespace

std::vector<std::string> GETDEFHEADER(const std::string& path) {
  std::vector<std::string> out;
  dbf::WorkAreas* w = areas();
  if (!w) return out;
  FormSpec spec;
  if (!read_form_spec(path, &spec)) {
    ui::alert(xb::pl("Brak zbioru ") + folder_with_slash(spec.folder) + "{" + spec.name + ".mem.;" +
              xb::pl("Dalsze przetwarzanie niemożliwe."));
    return out;
  }
  // The header fields are kept even when the layout cannot be opened.
  ms().header_fields = spec.fields;
  const int caller = w->selected();
  int layout = open_layout(spec);
  w->select_number(caller);
  if (!layout) return out;
  std::vector<Compiled> fields = compile_fields(spec, caller);
  dbf::WorkArea& lay = *w->area(layout);
  int width = 0;
  if (lay.go_top().is_ok()) width = form_width(lay);
  while (!lay.eof()) {
    std::string text = xb::padr(field_of(lay, "LINIA"), width);
    // Fields are placed by layout record number, and control codes go in as their stored four
    // characters, untranslated.
    place_fields(text, int(lay.recno()), width, fields, caller, nullptr);
    std::vector<std::pair<int, std::string>> codes;
    for (const Code& c : control_codes(field_of(lay, "ZNAKI"))) codes.emplace_back(c.column, c.code);
    insert_codes(text, codes);
    out.push_back(std::string(xb::rtrim(text)));
    if (!lay.skip(1).is_ok()) break;
  }
  close_area(layout);
  w->select_number(caller);
  return out;
}

std::string READFORM(const std::string& folder, const std::string& mask) {
  // The directory's entries are listed by folder + mask.
  const std::string dir = folder_with_slash(folder);
  std::vector<std::string> names;
  for (const plat::DirEntry& e : plat::directory(dir + mask))
    if (!e.is_dir) names.push_back(std::string(plat::stem_part(e.name)));
  std::string chosen;
  if (names.empty()) {
    ui::alert(xb::pl("Brak formularza: ") + dir + mask);
    return {};
  }
  // A single match is taken without asking.
  if (names.size() == 1) {
    chosen = names[0];
  } else {
    int pick = ui::alert_choice("Wybierz:", names, 1);
    // A choice of 0 or less answers "".
    if (pick <= 0) return {};
    chosen = names[size_t(pick - 1)];
  }
  // Drops the first character and keeps at most eight, so "{FAKTURA" gives "FAKTURA".
  return xb::substr(chosen, 2, 8);
}

void register_forms() {
  namespace r = xb::routines;
  r::define("W_FORM", [](xb::Args a) {
    // Missing arguments fall back to an empty path, a false keep_printer and an empty report name.
    return Value(W_FORM(xb::arg(a, 0).str_or(), xb::arg(a, 1), xb::arg(a, 2).bool_or(false), xb::arg(a, 3).str_or()));
  });
  r::define("GETDEFHEADER", [](xb::Args a) {
    std::vector<Value> lines;
    for (const std::string& l : GETDEFHEADER(xb::arg(a, 0).str_or())) lines.push_back(Value(l));
    return Value::array(std::move(lines));
  });
  r::define("READFORM", [](xb::Args a) { return Value(READFORM(xb::arg(a, 0).str_or(), xb::arg(a, 1).str_or())); });
  r::define("NAMEFOR", [](xb::Args a) { return Value(NAMEFOR(xb::arg(a, 0))); });
  r::define("ZERF_ZM", [](xb::Args) {
    ZERF_ZM();
    return Value();
  });
  r::define("KORZDBF", [](xb::Args a) { return Value(KORZDBF(xb::arg(a, 0).str_or(), xb::arg(a, 1).str_or())); });
  // EMIFORM without an argument prints in mode "1".
  r::define("EMIFORM", [](xb::Args a) { return Value(EMIFORM(xb::arg(a, 0).str_or("1"))); });
  r::define("GRAPHPRINT", [](xb::Args a) {
    GRAPHPRINT(int(xb::arg(a, 0).num_or(1)), int(xb::arg(a, 1).num_or(0)));
    return Value();
  });
  // WYDRFOR answers false when no form is printing.
  r::define("WYDRFOR", [](xb::Args) { return Value(g_run ? print_form(*g_run) : false); });
  r::define("WNAGFR", [](xb::Args) {
    if (g_run) page_head(*g_run);
    return Value();
  });
  r::define("WLINFR", [](xb::Args) {
    if (g_run) print_line(*g_run);
    return Value();
  });
  // WSTOPAFR does nothing and answers nil.
  r::define("WSTOPAFR", [](xb::Args) { return Value(); });
}

}  // namespace rpt
