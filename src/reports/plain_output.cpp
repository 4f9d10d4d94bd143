#include "reports/plain_output.h"

#include "console/console.h"
#include "platform/paths.h"
#include "reports/printer.h"
#include "xbase/args.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"

namespace rpt {
void PlainPrinter::set_to_printer(bool on) { printer_ = on; }

void PlainPrinter::emit_first(std::string_view bytes) {
  const std::string& name = print_target();
  if (name.empty()) return;
  file_.assign(plat::resolve(name), take_fresh_target() ? OutputFile::Mode::kTruncate : OutputFile::Mode::kAppend);
  file_.write(bytes);
}

void PlainPrinter::pos_slow(int row, int col) {
  if (row < row_) page_break();
  if (row > row_) {
    static const std::string eol = control_code(5);
    for (; row_ < row; ++row_) emit(eol);
    col_ = 0;
    line_open_ = false;
  }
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
  file_.assign({}, OutputFile::Mode::kAppend);
  failed_ = false;
  row_ = col_ = 0;
  return ok;
}

void WINDEVPOS(int row, int col) {
  PlainPrinter& p = PlainPrinter::instance();
  if (p.to_printer()) {
    p.pos(row, col);
    return;
  }
  if (con::has_active_console()) con::active_console().set_pos(row, col);
}

void WINDEVOUT(std::string_view cp852) {
  PlainPrinter& p = PlainPrinter::instance();
  if (p.to_printer())
    p.out(cp852);
  else if (con::has_active_console())
    con::active_console().out(cp852);
}

void WINDEVOUT(const xb::Value& v) {
  if (v.is_str()) {
    WINDEVOUT(std::string_view(v.str()));
    return;
  }
  WINDEVOUT(std::string_view(v.is_nil() ? std::string() : xb::transform(v, "")));
}

void WINSETPRC(int row, int col) { PlainPrinter::instance().setprc(row, col); }

void PRNOUTCODE(int n) {
  PlainPrinter& p = PlainPrinter::instance();
  if (n == 6) {
    p.page_break();
    return;
  }
  if (n == 5) {
    p.pos(p.prow() + 1, 0);
    return;
  }
  std::string code = control_code(n);
  if (!code.empty()) p.out(code);
}

void STARTPRINTDOC(std::string_view) {}

void ENDPRINTDOC() { PlainPrinter::instance().end_document(); }

void register_plain_output() {
  namespace r = xb::routines;
  r::define("WINDEVPOS", [](xb::Args a) {
    WINDEVPOS(xb::int_arg(a, 0), xb::int_arg(a, 1));
    return xb::Value();
  });
  r::define("WINDEVOUT", [](xb::Args a) {
    WINDEVOUT(xb::arg(a, 0));
    return xb::Value();
  });
  r::define("WINSETPRC", [](xb::Args a) {
    WINSETPRC(xb::int_arg(a, 0), xb::int_arg(a, 1));
    return xb::Value();
  });
  r::define("PRNOUTCODE", [](xb::Args a) {
    PRNOUTCODE(xb::int_arg(a, 0));
    return xb::Value();
  });
  r::define("STARTPRINTDOC", [](xb::Args a) {
    STARTPRINTDOC(xb::arg(a, 0).str_or());
    return xb::Value();
  });
  r::define("ENDPRINTDOC", [](xb::Args) {
    ENDPRINTDOC();
    return xb::Value();
  });
}

}  // namespace rpt
