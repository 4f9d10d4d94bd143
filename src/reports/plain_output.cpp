/*
 * Turns the printer device's position rules into bytes. pos and out in the header handle the
 * common cases inline, and pos_slow handles backward rows and column gaps. Every byte goes through
 * emit, which names the print file at the first byte of a document. end_document closes that file
 * and clears the name, so the next document reads the print target again.
 */
#include "reports/plain_output.h"

#include "platform/paths.h"
#include "reports/printer.h"
#include "xbase/args.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"

namespace rpt {
void PlainPrinter::set_to_printer(bool on) { printer_ = on; }

void PlainPrinter::emit_first(std::string_view bytes) {
  const std::string& name = print_target();
  if (name.empty()) {
    // With no print file named, the bytes go nowhere; only a non-empty write marks the document as
    // dropped.
    dropped_ = dropped_ || !bytes.empty();
    return;
  }
  file_.assign(plat::resolve(name), take_fresh_target() ? OutputFile::Mode::kTruncate : OutputFile::Mode::kAppend);
  file_.write(bytes);
}

void PlainPrinter::pos_slow(int row, int col) {
  // Example: at row 10, a move to row 3 first breaks the page, which resets the row to 0, and then
  // writes three line ends.
  if (row < row_) page_break();
  if (row > row_) {
    static const std::string eol = control_code(5);
    for (; row_ < row; ++row_) emit(eol);
    col_ = 0;
    line_open_ = false;
  }
  // A column left of the current one adds nothing and keeps the position.
  if (col > col_) {
    emit(std::string(size_t(col - col_), ' '));
    col_ = col;
    line_open_ = true;
  }
}

void PlainPrinter::page_break() {
  if (line_open_) emit(control_code(5));
  emit(control_code(6));
  line_open_ = false;
  row_ = col_ = 0;
}

bool PlainPrinter::end_document() {
  if (line_open_) emit(control_code(5));
  line_open_ = false;
  bool ok = !failed_ && (!file_.assigned() || file_.close());
  // Clearing the name sends the next document's first byte back through emit_first, which reads
  // the target anew.
  file_.assign({}, OutputFile::Mode::kAppend);
  failed_ = dropped_ = false;
  row_ = col_ = 0;
  return ok;
}

void set_printer_to(std::string name, bool additive) {
  // The open document is finished before the target changes, so its bytes land in the old file.
  PlainPrinter::instance().end_document();
  if (name.empty())
    restore_print_target("");
  else
    set_print_target(std::move(name), !additive);
}

void register_plain_output() {
  namespace r = xb::routines;
  PlainPrinter& d = PlainPrinter::instance();
  r::define("DEVPOS", [&d](xb::Args a) {
    d.pos(xb::int_arg(a, 0), xb::int_arg(a, 1));
    return xb::Value();
  });
  r::define("DEVOUT", [&d](xb::Args a) {
    const xb::Value& v = xb::arg(a, 0);
    d.out(v.is_str() ? v.str() : v.is_nil() ? std::string() : xb::transform(v, ""));
    return xb::Value();
  });
  r::define("SETPRC", [&d](xb::Args a) {
    d.setprc(xb::int_arg(a, 0), xb::int_arg(a, 1));
    return xb::Value();
  });
  r::define("PROW", [&d](xb::Args) { return xb::Value(d.prow()); });
  r::define("PCOL", [&d](xb::Args) { return xb::Value(d.pcol()); });
  r::define("EJECT", [&d](xb::Args) {
    d.eject();
    return xb::Value();
  });
}

}  // namespace rpt
