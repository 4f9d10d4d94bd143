/*
 * Prints text print files page by page on a printer prepared by WININITPRN. PrintFileLines pulls
 * lines in blocks through a reader callback, which reads from a string, an opened file or a
 * handle. print_pages walks those lines and splits each one into page parts at form feeds. It
 * counts the pages, converts the code page when asked, and passes only the parts inside the range
 * to print_plain_text. PRNPAGES opens a named file, asks for the range and runs the POCZDR
 * routine, then prints between WININITPRN/STARTPRINTDOC and ENDPRINTDOC/WINENDPRN. PRNPAGESP1
 * prints from an open handle and neither prepares nor ends the printer document. PRNVIEWPRN lists
 * print files to view, delete or print, and PRINTFILE sends a whole file to a chosen installed
 * printer.
 */
#include "reports/print_pages.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "console/console.h"
#include "console/keys.h"
#include "frame/cpxchange.h"
#include "frame/error_texts.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/paths.h"
#include "reports/devices/pdf_driver.h"
#include "reports/plain_output.h"
#include "reports/printer.h"
#include "reports/printer_records.h"
#include "reports/router.h"
#include "ui/alert.h"
#include "ui/status_line.h"
#include "ui/viewer.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace rpt {
namespace {

// Why a print file could not be used, after its name: the system's text.
std::string reason(const plat::Status& s) { return s.err() ? frame::system_error_text(s.err()) : frame::status_text(s); }

using xb::Value;

using xb::routines::call_if_defined;

// The parts of a line between page separators (FF, with a CR after it).
std::vector<std::string> page_parts(const std::string& line) {
  // Example: "a\f\rb\f" gives "a", "b" and "" (the CR after the first FF is skipped, and the FF at
  // the end leaves an empty last part); a line without FF gives one part, the whole line.
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t ff = line.find('\f', start);
    parts.push_back(line.substr(start, ff == std::string::npos ? std::string::npos : ff - start));
    if (ff == std::string::npos) return parts;
    start = ff + 1;
    // The bound check keeps an FF at the very end of the line from reading past the string.
    if (start < line.size() && line[start] == '\r') ++start;
  }
}

// An empty line counts as blank too; print_pages uses this to find the first real line and to stop
// the measuring pass.
bool blank(const std::string& s) { return s.find_first_not_of(" \f\r") == std::string::npos; }

void status(const std::string& text) {
  // Without an active console the text is dropped, so printing also runs with no screen.
  if (con::has_active_console()) ui::KOMENT(text);
}

// Esc waiting at the keyboard interrupts the printing (keys are only looked at).
bool interrupted() {
  return con::has_active_console() && con::active_console().inkey(std::nullopt) == con::K_ESC;
}

// The document WININITPRN prepares the printer for.  The PDF emulator
// writes its file under that name, so there the name is the one the user
// gives in its file question (starting at the print file's name in the
// emulator's folder), never the print file itself; "" when the question
// was given up (`given_up` set, said to the user).
std::string pdf_file_for(const std::string& file, bool* given_up) {
  // Any item 22 other than 2 keeps the print file's own name and asks nothing; only case 2 asks
  // the file question.
  if (PRNCONFGET(22).num_or(0) != 2) return file;
  SaveFileRequest r = pdf_file_request(std::string(plat::stem_part(plat::name_part(file))));
  r.not_over = file;
  std::string chosen = ask_save_file(r);
  // An empty answer is how ask_save_file signals that the user gave up; the caller gets "" and
  // must check `given_up` rather than the name.
  if (chosen.empty()) {
    *given_up = true;
    ui::alert(xb::pl("Rezygnacja z wydruku."));
  }
  return chosen;
}

}  // namespace

PrintFileLines::PrintFileLines(Reader read) : read_(std::move(read)) {}

PrintFileLines PrintFileLines::of_text(std::string text) {
  auto shared = std::make_shared<const std::string>(std::move(text));
  // The lambda holds the text through a shared_ptr, so copies of the object share one string; it
  // never sets the error text, and an offset at or past the end answers 0, which next() takes as
  // the end.
  return PrintFileLines([shared](int64_t off, char* buf, size_t n, std::string*) -> int64_t {
    if (off >= int64_t(shared->size())) return 0;
    const size_t k = std::min(n, shared->size() - size_t(off));
    std::memcpy(buf, shared->data() + off, k);
    return int64_t(k);
  });
}

// Looks for LF from pos_ in the buffer; when there is none and the source is not exhausted, it
// drops the consumed prefix, appends one block read at offset_ and looks again. Example: buffer
// "ab\r\ncd" at the end gives "ab", then "cd", then false.
bool PrintFileLines::next(std::string* line) {
  for (;;) {
    const size_t lf = buf_.find('\n', pos_);
    if (lf != std::string::npos) {
      line->assign(buf_, pos_, lf - pos_);
      pos_ = lf + 1;
      if (!line->empty() && line->back() == '\r') line->pop_back();
      return true;
    }
    if (end_) {
      // After a read error the unfinished line is not a line.
      if (pos_ >= buf_.size() || !error_.empty()) return false;
      line->assign(buf_, pos_, std::string::npos);
      pos_ = buf_.size();
      return true;
    }
    // Dropping the consumed prefix first bounds the buffer to one unfinished line plus one block.
    buf_.erase(0, pos_);
    pos_ = 0;
    const size_t had = buf_.size();
    buf_.resize(had + kBlock);
    const int64_t got = read_(offset_, buf_.data() + had, kBlock, &error_);
    // A negative (error) answer adds no bytes; both 0 and -1 end the reading, and error_ tells
    // them apart.
    buf_.resize(had + size_t(std::max<int64_t>(got, 0)));
    if (got <= 0) end_ = true;
    else offset_ += got;
  }
}

// The reader is kept, so a file or handle source must still be open; print_pages rewinds after its
// measuring pass.
void PrintFileLines::rewind() {
  buf_.clear();
  pos_ = 0;
  offset_ = 0;
  end_ = false;
  error_.clear();
}

bool print_pages(const std::string& text, const PageOptions& o) {
  PrintFileLines lines = PrintFileLines::of_text(text);
  return print_pages(lines, o);
}

bool print_pages(PrintFileLines& lines, const PageOptions& o) {
  std::string line;
  // The measuring pass takes the longest page part: with keep_empty it reads every line, otherwise
  // it stops at the first non-blank one. The width text is sent once, and the lines are read again
  // from the start.
  if (o.measure_widest) {
    size_t widest = 0;
    while (lines.next(&line)) {
      for (const std::string& p : page_parts(line)) widest = std::max(widest, p.size());
      if (!o.keep_empty && !blank(line)) break;
    }
    // An empty width text (none in file mode) sends nothing.
    if (std::string w = PRNWIDTH(int(widest)); !w.empty()) WINDEVOUT(std::string_view(w));
    lines.rewind();
  }
  int page = 1;
  std::string shown;  // the status line in force (redrawn only when it changes)
  // After measuring, `started` is already true, so the per-line width below is used only when no
  // measuring was done.
  bool started = o.measure_widest;
  while (lines.next(&line)) {
    if (interrupted()) return false;
    if (!started && !blank(line)) {
      started = true;
      WINSETPRC(1, 0);
      for (const std::string& p : page_parts(line))
        if (!p.empty()) {
          if (std::string w = PRNWIDTH(int(p.size())); !w.empty()) WINDEVOUT(std::string_view(w));
          break;
        }
    }
    const std::vector<std::string> parts = page_parts(line);
    for (size_t i = 0; i < parts.size(); ++i) {
      // Every part after the first begins a new page. Example: the line "x\fy" read on page 1
      // prints "x" on page 1 and "y" on page 2.
      if (i > 0) ++page;
      std::string part = parts[i];
      const bool head_of_split = parts.size() > 1 && i + 1 < parts.size();
      // The empty part before a separator is always skipped; a trailing empty part, as after a
      // final FF, is printed as an empty line only with keep_empty.
      if (part.empty() && (head_of_split || !o.keep_empty)) continue;
      // A from or to of 0 or less leaves that end open; PRNPAGES uses 1 and 9999.
      const bool inside = (o.from <= 0 || page >= o.from) && (o.to <= 0 || page <= o.to);
      const std::string now =
          (inside ? std::string("Drukowana strona: ") : xb::pl("Przeglądana strona: ")) + std::to_string(page) + ", Esc-przerwanie";
      // Pages outside the range still update the status ("Przeglądana"), so the user sees progress
      // while pages are skipped.
      if (now != shown) status(shown = now);
      if (!inside) continue;
      if (o.code_page == "MAZOVIA")
        part = apply_table(part, byte_table(frame::kCp852, frame::kCpMazovia));
      else if (!o.code_page.empty())
        part = apply_table(part, byte_table(frame::kCpWin1250, frame::kCp852));
      // The FF separator itself is never sent; each part goes out with CR LF of its own.
      print_plain_text(part + "\r\n");
    }
  }
  return true;
}

bool PRNPAGES(const std::string& file, bool no_dialog) {
  std::unique_ptr<plat::File> f;
  // The handle lives in `f`, which the reader lambda below captures by reference, so `lines` must
  // not outlive this function.
  plat::Status s = plat::fs().open(plat::resolve(file), plat::OpenMode::kRead, &f);
  if (!s.is_ok()) {
    ui::alert(xb::pl("Brak dostępu do zbioru: ") + file + ";" + reason(s));
    return false;
  }
  PrintFileLines lines([&f](int64_t off, char* buf, size_t n, std::string* error) -> int64_t {
    size_t got = 0;
    plat::Status st = f->read_at(off, buf, n, &got);
    if (!st.is_ok()) {
      *error = st.description();
      return -1;
    }
    return int64_t(got);
  });
  PageOptions o;
  o.from = 1;
  o.to = 9999;
  if (!no_dialog) {
    Value from(1), to(9999);
    if (!ask_page_range(file, &from, &to)) return false;
    // A value that is not a number falls back to the same 1 and 9999 as the no-dialog case.
    o.from = int(from.num_or(1));
    o.to = int(to.num_or(9999));
  }
  bool given_up = false;
  // NIEDRUKKOM is true while POCZDR runs and is released on every path after it; an answer of
  // POCZDR that is not true ends without printing.
  xb::memvar::make_private("NIEDRUKKOM") = Value(true);
  if (!call_if_defined("POCZDR").bool_or(false)) {
    xb::memvar::release("NIEDRUKKOM");
    return false;
  }
  const std::string document = pdf_file_for(file, &given_up);
  bool ok = !given_up && WININITPRN(document);
  if (!ok) {
    // There is no alert when the user gave up (already told) or cancelled the printer preparation.
    if (!given_up && !printer_preparation_cancelled()) ui::alert(xb::pl("Błąd podczas przygotowania drukarki do wydruku."));
  } else {
    STARTPRINTDOC(file.empty() ? "Plik wydrukowy" : file);
    ok = print_pages(lines, o);
    // A read error makes the result false even when every line was printed; the document is still
    // ended.
    if (!lines.error().empty()) {
      ui::alert(xb::pl("Błąd odczytu: ") + lines.error());
      ok = false;
    }
    ENDPRINTDOC();
    WINENDPRN();
  }
  // Runs on both outcomes, after a failure too.
  PlainPrinter::instance().set_to_printer(false);
  xb::memvar::release("NIEDRUKKOM");
  return ok;
}

bool PRNPAGESP1(int fd, const Value& from, const Value& to, const std::string& code_page, bool keep_empty) {
  // The handle is read from where it stands; its position stays.
  int64_t start = 0;
  (void)plat::handles().tell(fd, &start);  // a bad handle fails at the first read
  PrintFileLines lines([fd, start](int64_t off, char* buf, size_t n, std::string* error) -> int64_t {
    size_t got = 0;
    const plat::Status st = plat::handles().read_at(fd, start + off, buf, n, &got);
    if (st) return int64_t(got);
    *error = frame::system_error_text(st.err());
    return -1;
  });
  PageOptions o;
  // A non-numeric bound becomes 0, an open end; for example from nil and to 3 give pages 1 to 3.
  o.from = from.is_num() ? int(from.num()) : 0;
  o.to = to.is_num() ? int(to.num()) : 0;
  // Upper-casing lets "mazovia" match the "MAZOVIA" test in print_pages.
  o.code_page = xb::pl_upper(code_page);
  o.keep_empty = keep_empty;
  o.measure_widest = true;
  bool ok = print_pages(lines, o);
  if (!lines.error().empty()) {
    ui::alert(xb::pl("Błąd odczytu: ") + lines.error());
    ok = false;
  }
  return ok;
}

// Whole units by integer division: 1536 gives "1kB", padded to "   1kB"; 500 gives "500B " padded
// to " 500B ". The unit is always two characters wide, so the numbers line up.
std::string file_size_text(int64_t bytes) {
  std::string n, unit;
  if (bytes >= 1048576) {
    n = std::to_string(bytes / 1048576);
    unit = "MB";
  } else if (bytes >= 1024) {
    n = std::to_string(bytes / 1024);
    unit = "kB";
  } else {
    n = std::to_string(bytes);
    unit = "B ";
  }
  return xb::padl(n + unit, 6);
}

std::string file_list_line(const std::string& name, int64_t size, std::time_t mtime) {
  char date[16], time[16];
  std::tm tm{};
  localtime_r(&mtime, &tm);
  std::strftime(date, sizeof date, "%d.%m.%Y", &tm);
  std::strftime(time, sizeof time, "%H:%M:%S", &tm);
  // Name 12, a space, size 6 and a space put the date at column 20; PRNVIEWPRN cuts the date and
  // time with substr(20).
  return xb::padr(name, 12) + " " + file_size_text(size) + " " + date + " " + time;
}

// The list is read again after every action, so a deleted file disappears. The manager ends when
// no files are left (the alert is shown only on the first pass) or when the choice is given up.
// Any other answer to the second question, the fourth button included, leads back to the list.
void PRNVIEWPRN(const std::string& mask_in) {
  const std::string mask = mask_in.empty() ? "*.prn" : mask_in;
  const size_t slash = mask.find_last_of("\\/");
  // The mask's folder, with its slash, is put before each listed name so the chosen file is opened
  // where it was found.
  const std::string folder = slash == std::string::npos ? std::string() : mask.substr(0, slash + 1);
  bool first = true;
  for (;;) {
    std::vector<plat::DirEntry> files = plat::directory(plat::resolve(mask));
    if (files.empty()) {
      if (first) ui::alert(xb::pl("Brak zbiorów: ") + mask);
      return;
    }
    first = false;
    std::sort(files.begin(), files.end(), [](const plat::DirEntry& a, const plat::DirEntry& b) { return a.name < b.name; });
    std::vector<std::string> lines;
    for (const plat::DirEntry& f : files) lines.push_back(file_list_line(f.name, f.size, f.mtime));
    const int k = ui::alert_choice(xb::pl("Wybierz zbiór:"), lines);
    // An answer outside the list, such as 0, ends the manager.
    if (k < 1 || k > int(files.size())) return;
    const plat::DirEntry& f = files[size_t(k - 1)];
    const std::string line = lines[size_t(k - 1)];
    const std::string name = folder + f.name;
    const std::string when = line.substr(20);
    const int what = ui::alert(xb::pl("Wybrany zbiór: ") + f.name + ";rozmiar: " + std::to_string(f.size) +
                                   ";data: " + when,
                               {xb::pl("Przeglądaj"), xb::pl("Usuń"), "Drukuj strony", "Przerwij"});
    if (what == 1) {
      ui::VIEWFILE(name);
    } else if (what == 2) {
      plat::Status s = plat::erase_file(name);
      if (!s.is_ok()) ui::alert(xb::pl("Nieudane usunięcie zbioru: ") + name + ";" + reason(s));
    } else if (what == 3) {
      PRNPAGES(name, false);
    }
  }
}

bool PRINTFILE(const std::string& file) {
  if (!plat::file_exists(file)) {
    ui::alert("Brak zbioru: " + file);
    return false;
  }
  std::vector<std::string> names;
  // PDF printers are left out of the choice.
  for (const std::string& n : installed_printers())
    if (!ISPRNPDF(n)) names.push_back(n);
  if (names.empty()) {
    ui::alert(xb::pl("Brak możliwości wykonania wydruku - brak zainstalowanych drukarek."));
    return false;
  }
  int start = 1;
  const std::string dflt = printer_system().default_name();
  // The selection stays on the first entry when the system default is not in the list, for example
  // when it is a PDF printer.
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == dflt) start = int(i + 1);
  const int k = ui::alert_choice(xb::pl("Wybór drukarki;Drukarka: "), names, start);
  if (k < 1) {
    ui::alert(xb::pl("Rezygnacja z wydruku."));
    return false;
  }
  std::string text;
  if (!plat::read_file(plat::resolve(file), text).is_ok()) {
    ui::alert(xb::pl("Błąd podczas przygotowania wydruku pliku: ") + file);
    return false;
  }
  // A deep copy, so filling in items 1 and 11 below leaves the default record unchanged;
  // PRNSGETDEFAULT afterwards reloads the current record.
  current_printer() = default_printer().deep_copy();
  current_printer().items()[0] = Value(names[size_t(k - 1)]);
  current_printer().items()[10] = Value(names[size_t(k - 1)]);
  current_printer_name() = names[size_t(k - 1)];
  if (!WININITPRN(file)) {
    ui::alert(xb::pl("Błąd podczas przygotowania drukarki do wydruku."));
    return false;
  }
  PlainPrinter::instance().set_to_printer(true);
  STARTPRINTDOC(file);
  print_plain_text(text);
  ENDPRINTDOC();
  WINENDPRN();
  PlainPrinter::instance().set_to_printer(false);
  PRNSGETDEFAULT();
  return true;
}

void register_print_pages() {
  namespace r = xb::routines;
  using xb::arg;
  // Missing arguments give an empty file name and a dialog.
  r::define("PRNPAGES", [](xb::Args a) { return Value(PRNPAGES(arg(a, 0).str_or(), arg(a, 1).bool_or(false))); });
  r::define("PRNPAGESP1", [](xb::Args a) {
    return Value(PRNPAGESP1(xb::int_arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3).str_or(), arg(a, 4).bool_or(false)));
  });
  r::define("PRNVIEWPRN", [](xb::Args a) {
    PRNVIEWPRN(arg(a, 0).str_or());
    return Value();
  });
  r::define("PRINTFILE", [](xb::Args a) { return Value(PRINTFILE(arg(a, 0).str_or())); });
}

}  // namespace rpt
