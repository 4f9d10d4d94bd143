/*
 * Sends report output to whichever device is active: a printer object, an export, the plain print
 * device or the console. Text moves through a shared table of control codes in which line ends,
 * page ends and eight-character "~~" tokens stand for printer actions; `cut_runs` splits text into
 * runs and tokens, and `dispatch_code` turns each token into a call on the printer object. One
 * lazily built state holds the code table, its labels and numbers, the current printer object, the
 * one-document flag and the export sink. `SETLOCALPRINTER` or `SETOBJPRINTER` must install a
 * printer for the printer paths to be taken; without one, output falls through to export, the
 * plain device or the console. `register_router` exposes these entry points as routines.
 */
#include "reports/router.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "console/color.h"
#include "console/console.h"
#include "frame/cpxchange.h"
#include "platform/files.h"
#include "reports/export_lines.h"
#include "reports/outline.h"
#include "reports/plain_output.h"
#include "reports/printer.h"
#include "ui/alert.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace rpt {
namespace {

using xb::Value;

// Shared by every routine here through `state()`. `codes` is read 1-based by PRNPARGET/PRNPARSET,
// and `labels` and `numbers` stay empty unless a table that carries them is set.
struct RouterState {
  std::vector<std::string> codes;
  std::vector<std::string> labels;
  std::vector<int> numbers;
  PrinterObjectPtr printer;
  bool one_document = false;
  std::function<void(const Value&)> export_sink;
};

// Built on first use with the file table: 26 empty codes except code 5 (index 4) as CR LF and code
// 6 (index 5) as form feed plus CR, the same table `WINCHNG2FILE` sets.
RouterState& state() {
  static RouterState s = [] {
    RouterState r;
    r.codes = std::vector<std::string>(26);
    r.codes[4] = "\r\n";
    r.codes[5] = "\f\r";
    return r;
  }();
  return s;
}

// Tokens are always eight characters, padded with spaces, because `cut_runs` takes exactly eight
// characters after each "~~".
const std::string kNl = "~~NL    ", kNp = "~~NP    ";

bool printer_device() { return PlainPrinter::instance().to_printer(); }

// Plain text of a value: texts as they are, other values formatted.
std::string plain_text(const Value& v) {
  if (v.is_str()) return v.str();
  return v.is_nil() ? std::string() : xb::transform(v, "");
}

void no_printer() { ui::alert(xb::pl("Brak zdefiniowanej drukarki")); }

// Cuts `text` at its tokens: `run` gets the text before each group of
// tokens (empty too) and the text after the last group, `token` each token
// of the group.
template <class RunFn, class TokenFn>
void cut_runs(std::string_view text, RunFn run, TokenFn token) {
  // Tokens that follow one another form one group with no run between them, and nothing is sent
  // for the empty text after a trailing group. For example "ab~~NL    cd" gives run "ab", token
  // "~~NL    ", run "cd", while "~~BON   x" gives run "", the token, then run "x".
  while (!text.empty()) {
    const size_t at = text.find("~~");
    run(text.substr(0, at));
    if (at == std::string_view::npos) return;
    text.remove_prefix(at);
    while (text.substr(0, 2) == "~~") {
      token(text.substr(0, 8));
      // A truncated token at the end of the text is passed as it is, shorter than eight, and the
      // remove is capped so the view never overruns.
      text.remove_prefix(std::min<size_t>(8, text.size()));
    }
  }
}

// The runs sent as they are cut: each run's text, then its tokens to the
// dispatcher.
void send_runs(PrinterObject& p, std::string_view text) {
  cut_runs(
      text,
      [&](std::string_view run) {
        // Empty runs are skipped here, while PLCONVERT keeps them so each token group has a run to
        // attach to.
        if (!run.empty()) p.text(run);
      },
      [&](std::string_view token) { dispatch_code(p, token); });
}

// The plain device's answer to a control code: line and page ends move the
// device, other tokens are dropped (a print file carries none), raw codes
// are written.
void plain_code(std::string_view code) {
  PlainPrinter& d = PlainPrinter::instance();
  if (code.empty()) return;
  // Tokens are compared without their padding, while raw control codes are compared whole.
  std::string t(xb::rtrim(code));
  if (code == "\r\n" || t == "~~NL") {
    d.pos(d.prow() + 1, 0);
  } else if (code == "\f\r" || t == "~~NP") {
    d.page_break();
  } else if (code.substr(0, 2) != "~~") {
    d.out(code);
  }
}

}  // namespace

std::vector<Run> PLCONVERT(std::string_view text) {
  std::vector<Run> runs;
  cut_runs(
      text, [&](std::string_view run) { runs.push_back({std::string(run), {}}); },
      [&](std::string_view token) { runs.back().tokens.emplace_back(token); });
  return runs;
}

const ByteTable& byte_table(int from, int to) {
  static std::map<std::pair<int, int>, ByteTable> tables;
  // One table is cached for each (from, to) pair and filled only the first time the pair is asked
  // for.
  auto [it, added] = tables.try_emplace({from, to});
  if (added)
    for (int b = 0; b < 256; ++b) {
      std::string one = frame::CPXCHANGE(std::string(1, char(b)), from, to);
      // A byte whose conversion is not exactly one byte maps to itself, so the table stays byte
      // for byte.
      it->second[size_t(b)] = one.size() == 1 ? uint8_t(one[0]) : uint8_t(b);
    }
  return it->second;
}

std::string apply_table(std::string_view text, const ByteTable& t) {
  std::string out(text);
  for (char& c : out) c = char(t[uint8_t(c)]);
  return out;
}

std::string to_printer_charset(std::string_view cp852, int charset) {
  // Charsets 255 and 2 pass CP852 through unchanged, 256 and the default go through cached byte
  // tables, and 257 goes through CPXCHANGE because its output length differs from its input.
  switch (charset) {
    case 255:
    case 2:
      return std::string(cp852);
    case 256: {
      static const ByteTable& mazovia = byte_table(frame::kCp852, frame::kCpMazovia);
      return apply_table(cp852, mazovia);
    }
    case 257:  // base letter, backspace, accent: not byte for byte
      return frame::CPXCHANGE(cp852, frame::kCp852, frame::kCpOverstrike);
    default: {
      static const ByteTable& win1250 = byte_table(frame::kCp852, frame::kCpWin1250);
      return apply_table(cp852, win1250);
    }
  }
}

std::string HTMLCONVERT(std::string_view cp852) {
  static const std::string frames = xb::pl("┌─┐│┘└╔═╗║╝╚");
  static const char* const entities[] = {"&#9484;", "&#9472;", "&#9488;", "&#9474;", "&#9496;", "&#9492;",
                                         "&#9556;", "&#9552;", "&#9559;", "&#9553;", "&#9565;", "&#9562;"};
  std::string out;
  out.reserve(cp852.size());
  for (char c : cp852) {
    // NUL bytes are dropped. Each frame character is replaced by the numeric entity at the same
    // index in `entities`, so the two lists must stay in the same order.
    if (c == '\0') continue;
    size_t k = frames.find(c);
    out += k == std::string::npos ? std::string(1, c) : std::string(entities[k]);
  }
  return apply_table(out, byte_table(frame::kCp852, frame::kCpWin1250));
}

// Truncates toward zero: 2.7 gives 2 and -2.7 gives -2.
double QORINT(double n) { return std::trunc(n); }

const std::vector<std::string>& token_table() {
  // Indexes 0 to 3 are empty, so the entry at index 4 ("~~NL    ") is code number 5, matching the
  // numbers 5 to 30 and the 26 labels that WINCHNG2PRN sets.
  static const std::vector<std::string> t = {
      "",         "",         "",         "",         "~~NL    ", "~~NP    ", "~~W10   ", "~~W12   ",
      "~~W17   ", "~~W20   ", "~~BON   ", "~~BOFF  ", "~~DWON  ", "~~DWOFF ", "~~ULON  ", "~~ULOFF ",
      "~~ION   ", "~~IOFF  ", "~~SPSON ", "~~SPSOFF", "~~SBSON ", "~~SBSOFF", "~~CR    ", "~~SNSRF ",
      "~~ORATOR", "~~DRAFT ", "~~SF    ", "~~CF    ", "~~DSF   ", "~~DCF   "};
  return t;
}

const std::vector<std::string>& token_labels() {
  static const std::vector<std::string> l = [] {
    std::vector<std::string> v;
    for (const char* s :
         {"Zmiana wiersza", "Zmiana strony", "Gęstość 10 CPI", "Gęstość 12 CPI", "Gęstość 17 CPI", "Gęstość 20 CPI",
          "Pogrubienie - początek", "Pogrubienie - koniec", "Poszerzenie - początek", "Poszerzenie - koniec",
          "Podkreślenie - początek", "Podkreślenie - koniec", "Kursywa - początek", "Kursywa - koniec",
          "Indeks górny - początek", "Indeks górny - koniec", "Indeks dolny - początek", "Indeks dolny - koniec",
          "Czcionka Courier", "Czcionka Sanserif", "Czcionka Orator", "Jakość Draft", "Wielkość czcionki",
          "Kolor czcionki", "Domyślna wielkość czcionki", "Domyślny kolor czcionki"})
      v.push_back(xb::pl(s));
    return v;
  }();
  return l;
}

// Restores the file table, in which only line and page ends are codes and no labels or numbers are
// kept.
void WINCHNG2FILE() {
  std::vector<std::string> codes(26);
  codes[4] = "\r\n";
  codes[5] = "\f\r";
  set_code_table(std::move(codes));
}

void WINCHNG2PRN() {
  std::vector<int> numbers;
  // Code numbers 5 to 30 are 1-based positions in `token_table`, one for each label.
  for (int n = 5; n <= 30; ++n) numbers.push_back(n);
  set_code_table(token_table(), token_labels(), std::move(numbers));
}

void set_code_table(std::vector<std::string> codes, std::vector<std::string> labels, std::vector<int> numbers) {
  state().codes = std::move(codes);
  state().labels = std::move(labels);
  state().numbers = std::move(numbers);
}

std::vector<std::string>& codes_in_force() { return state().codes; }
std::vector<std::string>& code_labels() { return state().labels; }
std::vector<int>& code_numbers() { return state().numbers; }

namespace {
bool code_readable(int n) {
  if (n < 1 || n > int(state().codes.size())) return false;
  // Codes 1, 5 and 6 are always available. Any other code in range depends on printer setting 7,
  // which counts as true when it is not set.
  return n == 5 || n == 6 || n < 2 || PRNCONFGET(7).bool_or(true);
}
}  // namespace

std::string PRNPARGET(int n) { return code_readable(n) ? state().codes[size_t(n - 1)] : std::string(); }

bool PRNPARSET(int n, std::string code) {
  if (!code_readable(n)) return false;
  state().codes[size_t(n - 1)] = std::move(code);
  return true;
}

void SETLOCALPRINTER(PrinterObjectPtr p) {
  state().printer = std::move(p);
  // Clearing the printer keeps the code table already in force. A printer with no table of its own
  // gets the token table.
  if (!state().printer) return;
  std::vector<std::string> own = state().printer->code_table();
  if (own.empty())
    WINCHNG2PRN();
  else
    set_code_table(std::move(own));
}

PrinterObjectPtr GETLOCALPRINTER() { return state().printer; }

// Answers the printer that was in force so the caller can put it back later.
PrinterObjectPtr SETOBJPRINTER(PrinterObjectPtr p) {
  PrinterObjectPtr old = state().printer;
  SETLOCALPRINTER(std::move(p));
  return old;
}

bool SETONEDOCUMENT(bool on) {
  bool old = state().one_document;
  if (on && PRNCONFGET(22).num_or(0) != 0) on = false;  // only a Windows printer keeps one document
  state().one_document = on;
  if (state().printer) state().printer->set_one_document(on);
  // Turning the flag off after it was on calls WINENDPRN when that routine is defined; the
  // previous state is returned.
  if (!on && old && xb::routines::exists("WINENDPRN")) xb::routines::call("WINENDPRN");
  return old;
}

bool one_document() { return state().one_document; }

std::function<void(const Value&)>& printer_export() { return state().export_sink; }

void dispatch_code(PrinterObject& p, std::string_view code) {
  if (code.empty()) return;
  const std::string t(xb::rtrim(code));
  const bool pdf = p.kind() == PrinterObject::Kind::kPdf;
  const bool raw = p.kind() == PrinterObject::Kind::kRaw;
  // Line and page ends are tested first, so every printer kind, raw included, handles them. After
  // a page end the row is set to 1 and the column kept.
  if (code == "\r\n" || t == "~~NL") {
    p.new_line();
  } else if (code == "\f\r" || t == "~~NP") {
    p.new_page();
    p.set_pos(1, p.col());
  } else if (raw) {
    // a raw printer takes the codes of its driver as text, and no tokens
    if (code.substr(0, 2) != "~~") p.text(code);
  } else if (t.size() >= 4 && t.substr(0, 3) == "~~W" && std::isdigit(uint8_t(t[3]))) {
    int cpi = std::atoi(t.substr(3, 2).c_str());
    if (cpi > 0) p.font_width(cpi);
  } else if (t == "~~BON" || t == "~~BOFF") {
    p.bold(t == "~~BON");
  } else if (t == "~~DWON" || t == "~~DWOFF") {
    p.double_width(t == "~~DWON");
  } else if (t == "~~ULON" || t == "~~ULOFF") {
    p.underline(t == "~~ULON");
  } else if (t == "~~ION" || t == "~~IOFF") {
    p.italic(t == "~~ION");
  } else if (t == "~~SPSON" || t == "~~SPSOFF") {
    p.superscript(t == "~~SPSON");
  } else if (t == "~~SBSON" || t == "~~SBSOFF") {
    p.subscript(t == "~~SBSON");
  } else if (pdf && code.size() >= 6 && code.substr(0, 4) == "~~SF") {
    p.font_size(uint8_t(code[4]), uint8_t(code[5]));
  } else if (pdf && t == "~~DSF") {
    // The default size comes from printer settings 15 and 16, falling back to 14 and 10.
    p.font_size(int(PRNCONFGET(15).num_or(14)), int(PRNCONFGET(16).num_or(10)));
  } else if (pdf && code.size() >= 7 && code.substr(0, 4) == "~~CF") {
    p.fill_colour(uint8_t(code[4]) / 255.0, uint8_t(code[5]) / 255.0, uint8_t(code[6]) / 255.0);
  } else if (pdf && t == "~~DCF") {
    p.fill_colour(0, 0, 0);
  } else if (t == "~~DRAFT") {
    p.quality(300);
  }
}

void PRNDEVOUT(std::string_view cp852) {
  PrinterObjectPtr p = state().printer;
  if (!p) return no_printer();
  // The charset is converted before cutting, so runs reach the printer already in its own charset.
  send_runs(*p, to_printer_charset(cp852, p->charset()));
}

void PRNDEVOUTPICT(const Value& v, std::string_view picture) {
  PrinterObjectPtr p = state().printer;
  if (!p) return no_printer();
  if (v.is_str()) {
    // Text is converted and formatted with the picture, then cut for tokens. Any other value is
    // formatted and sent as plain text without token handling.
    send_runs(*p, xb::transform(Value(to_printer_charset(v.str(), p->charset())), picture));
    return;
  }
  p->text(xb::transform(v, picture));
}

void FRMPRNDEVOUT(std::string_view text) {
  PrinterObjectPtr p = state().printer;
  if (!p) return no_printer();
  // Unlike PRNDEVOUT, the text is sent without charset conversion.
  send_runs(*p, text);
}

bool PRNOUTCODE(int n) {
  // An unreadable or out-of-range code number gives an empty code, which both paths ignore. The
  // answer is always true.
  const std::string code = PRNPARGET(n);
  if (PrinterObjectPtr p = state().printer)
    dispatch_code(*p, code);
  else
    plain_code(code);
  return true;
}

void PRNDRAWBMP(const std::string& file, int col, int row, int width, int height) {
  PrinterObjectPtr p = state().printer;
  // Raw printers never draw bitmaps. A device-context printer skips files that do not exist.
  if (!p || p->kind() == PrinterObject::Kind::kRaw) return;
  if (p->kind() == PrinterObject::Kind::kDeviceContext && !plat::file_exists(file)) return;
  p->draw_bitmap(file, col, row, width, height);
}

void print_plain_text(std::string_view text) {
  PrinterObjectPtr p = state().printer;
  while (!text.empty()) {
    size_t crlf = text.find("\r\n"), ffcr = text.find("\f\r");
    std::string piece;
    // The text is cut at whichever of CR LF or form feed plus CR comes first, and each is replaced
    // by its token: "a\r\nb" gives "a~~NL    " and then "b".
    if (ffcr != std::string_view::npos && (crlf == std::string_view::npos || ffcr < crlf)) {
      piece = std::string(text.substr(0, ffcr)) + kNp;
      text.remove_prefix(ffcr + 2);
    } else if (crlf != std::string_view::npos) {
      piece = std::string(text.substr(0, crlf)) + kNl;
      text.remove_prefix(crlf + 2);
    } else {
      piece = std::string(text);
      text = {};
    }
    // When the printer is already past its last row, a new page and line are started first, unless
    // the piece itself starts with a page token; that happens only when the form feed opens the
    // remaining text.
    if (p && p->row() > p->last_row() && piece.substr(0, 8) != kNp) {
      p->new_page();
      p->new_line();
    }
    WINDEVOUT(std::string_view(piece));
  }
}

void WINDEVOUT(std::string_view cp852) {
  // The priority is the printer object on the print device, then an active export with a sink,
  // then the plain print device, then the console. With none of these the text is dropped.
  if (printer_device() && state().printer) return PRNDEVOUT(cp852);
  if (active_export() != ExportKind::kNone && state().export_sink) return export_text(cp852);
  PlainPrinter& d = PlainPrinter::instance();
  if (d.to_printer())
    d.out(cp852);
  else if (con::has_active_console())
    con::active_console().out(cp852);
}

void WINDEVOUT(const Value& v, std::string_view colour) {
  RouterState& s = state();
  if (printer_device() && s.printer) return PRNDEVOUT(plain_text(v));
  if (active_export() != ExportKind::kNone && s.export_sink)
    return v.is_array() ? s.export_sink(v) : export_text(plain_text(v));
  const std::string text = plain_text(v);
  // A colour is used only for console output and only when it parses; otherwise the text takes the
  // plain route.
  if (!printer_device() && !colour.empty() && con::has_active_console())
    if (std::optional<con::Attr> a = con::parse_color_pair(colour)) return con::active_console().out(text, *a);
  WINDEVOUT(std::string_view(text));
}

void WINDEVOUTPICT(const Value& v, std::string_view picture, std::string_view colour) {
  if (printer_device() && state().printer) return PRNDEVOUTPICT(v, picture);
  if (active_export() != ExportKind::kNone && state().export_sink)
    return v.is_array() ? state().export_sink(v) : export_text(xb::transform(v, picture));
  WINDEVOUT(Value(xb::transform(v, picture)), colour);
}

void WINDEVPOS(int row, int col) {
  PlainPrinter& d = PlainPrinter::instance();
  if (d.to_printer() && state().printer) {
    PrinterObject& p = *state().printer;
    // Moving to an earlier row starts a new page. Moving to an earlier column on the same or a
    // later row starts a new line. For example, at row 10 column 40, a move to (10, 5) gives a new
    // line and then the position.
    if (row < p.row())
      p.new_page();
    else if (col < p.col())
      p.new_line();
    p.set_pos(row, col);
    return;
  }
  if (active_export() != ExportKind::kNone) return export_pos(row, col);
  if (d.to_printer()) {
    d.pos(row, col);
    return;
  }
  if (con::has_active_console()) con::active_console().set_pos(row, col);
}

void WINSETPRC(int row, int col) {
  // These four position and page calls prefer any installed printer object, even when the print
  // device is not the printer. During an export they do nothing, and WINPROW and WINPCOL answer
  // nil.
  if (state().printer) return state().printer->set_pos(row, col);
  if (active_export() != ExportKind::kNone) return;
  PlainPrinter::instance().setprc(row, col);
}

Value WINPROW() {
  if (state().printer) return Value(state().printer->row());
  if (active_export() != ExportKind::kNone) return Value();
  return Value(PlainPrinter::instance().prow());
}

Value WINPCOL() {
  if (state().printer) return Value(state().printer->col());
  if (active_export() != ExportKind::kNone) return Value();
  return Value(PlainPrinter::instance().pcol());
}

void WINEJECT() {
  if (state().printer) return state().printer->eject();
  if (active_export() != ExportKind::kNone) return;
  PlainPrinter::instance().page_break();
}

void FORMDEVOUT(std::string_view text, std::string_view picture) {
  // On the printer the picture is not applied and the text is sent without charset conversion;
  // elsewhere the picture formats it first.
  if (printer_device() && state().printer) return FRMPRNDEVOUT(text);
  WINDEVOUT(Value(picture.empty() ? std::string(text) : xb::transform(Value(std::string(text)), picture)));
}

void STARTPRINTDOC(std::string_view name) {
  if (state().printer) state().printer->start_doc(name);
}

bool ENDPRINTDOC() {
  if (state().printer) state().printer->end_doc();
  // The answer comes from the plain device alone, whether or not a printer document was ended.
  return PlainPrinter::instance().end_document();
}

void register_router() {
  namespace r = xb::routines;
  r::define("WINDEVPOS", [](xb::Args a) {
    WINDEVPOS(xb::int_arg(a, 0), xb::int_arg(a, 1));
    return Value();
  });
  r::define("WINDEVOUT", [](xb::Args a) {
    WINDEVOUT(xb::arg(a, 0), xb::arg(a, 1).str_or());
    return Value();
  });
  r::define("WINDEVOUTPICT", [](xb::Args a) {
    WINDEVOUTPICT(xb::arg(a, 0), xb::arg(a, 1).str_or(), xb::arg(a, 2).str_or());
    return Value();
  });
  r::define("WINSETPRC", [](xb::Args a) {
    WINSETPRC(xb::int_arg(a, 0), xb::int_arg(a, 1));
    return Value();
  });
  r::define("WINPROW", [](xb::Args) { return WINPROW(); });
  r::define("WINPCOL", [](xb::Args) { return WINPCOL(); });
  r::define("WINEJECT", [](xb::Args) {
    WINEJECT();
    return Value();
  });
  r::define("FORMDEVOUT", [](xb::Args a) {
    FORMDEVOUT(plain_text(xb::arg(a, 0)), xb::arg(a, 1).str_or());
    return Value();
  });
  r::define("PRNDEVOUT", [](xb::Args a) {
    PRNDEVOUT(plain_text(xb::arg(a, 0)));
    return Value();
  });
  r::define("PRNDEVOUTPICT", [](xb::Args a) {
    PRNDEVOUTPICT(xb::arg(a, 0), xb::arg(a, 1).str_or());
    return Value();
  });
  r::define("FRMPRNDEVOUT", [](xb::Args a) {
    FRMPRNDEVOUT(plain_text(xb::arg(a, 0)));
    return Value();
  });
  r::define("PLCONVERT", [](xb::Args a) {
    Value list = Value::array({});
    for (const Run& run : PLCONVERT(xb::arg(a, 0).str_or())) {
      Value tokens = Value::array({});
      for (const std::string& t : run.tokens) tokens.items().push_back(Value(t));
      list.items().push_back(Value::array({Value(run.text), tokens}));
    }
    return list;
  });
  r::define("PRNOUTCODE", [](xb::Args a) { return Value(PRNOUTCODE(xb::int_arg(a, 0))); });
  r::define("PRNPARGET", [](xb::Args a) {
    const int n = xb::int_arg(a, 0);
    // Answers the code in force before the call. A text second argument then replaces it, if the
    // code number is readable.
    Value old(PRNPARGET(n));
    if (a.size() > 1 && a[1].is_str()) PRNPARSET(n, a[1].str());
    return old;
  });
  r::define("PRNPARINTER", [](xb::Args a) {
    Value out = Value::array({});
    // Selector 1 gives the codes, 2 the labels and 3 the numbers; any other selector answers nil.
    switch (xb::int_arg(a, 0)) {
      case 1:
        for (const std::string& c : codes_in_force()) out.items().push_back(Value(c));
        return out;
      case 2:
        for (const std::string& l : code_labels()) out.items().push_back(Value(l));
        return out;
      case 3:
        for (int n : code_numbers()) out.items().push_back(Value(n));
        return out;
      default:
        return Value();
    }
  });
  r::define("PRNDRAWBMP", [](xb::Args a) {
    PRNDRAWBMP(xb::arg(a, 0).str_or(), xb::int_arg(a, 1), xb::int_arg(a, 2), xb::int_arg(a, 3), xb::int_arg(a, 4));
    return Value();
  });
  r::define("STARTPRINTDOC", [](xb::Args a) {
    STARTPRINTDOC(xb::arg(a, 0).str_or());
    return Value();
  });
  r::define("ENDPRINTDOC", [](xb::Args) {
    ENDPRINTDOC();
    return Value();
  });
  r::define("WINCHNG2FILE", [](xb::Args) {
    WINCHNG2FILE();
    return Value();
  });
  r::define("WINCHNG2PRN", [](xb::Args) {
    WINCHNG2PRN();
    return Value();
  });
  r::define("SETONEDOCUMENT", [](xb::Args a) {
    // Answers the flag as it was. It changes only when the argument is a logical, and a refused
    // switch-on leaves it off.
    bool old = one_document();
    if (xb::arg(a, 0).is_bool()) SETONEDOCUMENT(a[0].boolean());
    return Value(old);
  });
  r::define("HTMLCONVERT", [](xb::Args a) { return Value(HTMLCONVERT(xb::arg(a, 0).str_or())); });
  r::define("QORINT", [](xb::Args a) { return Value(QORINT(xb::arg(a, 0).num_or(0))); });
}

}  // namespace rpt
