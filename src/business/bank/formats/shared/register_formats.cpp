/*
 * Registers the shared bank-format helper routines by name with the routine table, then has
 * `register_writers` add the writers. Each helper reads its arguments by position from `Args` and
 * answers a `Value`. OTWZBEL and DZIELKONTO also hand results back through reference arguments
 * with `set_ref`.
 */
#include "business/bank/formats/shared/register_formats.h"

#include "business/bank/formats/shared/export_file.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/first_group/writers.h"
#include "platform/handles.h"
#include "xbase/args.h"
#include "xbase/routines.h"

namespace biz::bank {

namespace {

using xb::Args;
using xb::arg;
using xb::Value;

// ZAPLIN's write on a handle: true when every byte went.
bool write_line(const Value& handle, std::string_view line, int code_page) {
  // A handle that is not a number fails without any write.
  if (!handle.is_num()) return false;
  // The line is turned into the code page and ended with CR LF before the write; a partial or
  // failed write answers false.
  return plat::handles().write(int(handle.num()), in_code_page(line, code_page) + "\r\n").is_ok();
}

void define_helpers() {
  using xb::routines::define;
  // OTWZBEL (handle by reference, name by reference, extension, folder, ask
  // for extension, allow append, ask).
  define("OTWZBEL", [](Args a) {
    OpenRequest r;
    r.name = xb::str_arg(a, 1);
    r.extension = xb::str_arg(a, 2);
    r.folder = xb::str_arg(a, 3);
    // When omitted, asking for the extension and asking the user both default to true, while
    // appending defaults to false.
    r.ask_extension = xb::bool_arg(a, 4, true);
    r.allow_append = xb::bool_arg(a, 5);
    r.ask = xb::bool_arg(a, 6, true);
    // The handle goes back by reference even when the open fails, still -1 in that case; the path
    // goes back only on success.
    int handle = -1;
    std::string path;
    const bool ok = open_export_handle(r, &handle, &path);
    xb::set_ref(a, 0, Value(long(handle)));
    if (ok) xb::set_ref(a, 1, Value(path));
    return Value(ok);
  });
  define("ZAPLIN", [](Args a) { return Value(write_line(arg(a, 0), xb::str_arg(a, 1), xb::int_arg(a, 2))); });
  // ZAPLZ answers the write's success, never a failed write as written.
  define("ZAPLZ", [](Args a) { return Value(write_line(arg(a, 0), xb::str_arg(a, 1), kCpPlainAscii)); });
  // An empty second argument answers the first text unchanged; otherwise only its first character
  // is passed to BEZ.
  define("BEZ", [](Args a) {
    const std::string c = xb::str_arg(a, 1);
    return Value(c.empty() ? xb::str_arg(a, 0) : BEZ(xb::str_arg(a, 0), c[0]));
  });
  define("USZY2", [](Args a) { return Value(USZY2(xb::str_arg(a, 0))); });
  define("USZYKAS", [](Args a) { return Value(USZYKAS(xb::str_arg(a, 0), xb::str_arg(a, 1))); });
  define("USZYPRZEC", [](Args a) { return Value(USZYPRZEC(xb::str_arg(a, 0))); });
  define("KASPRZEC", [](Args a) { return Value(KASPRZEC(xb::str_arg(a, 0))); });
  define("TYTNETB", [](Args a) { return Value(TYTNETB(xb::str_arg(a, 0))); });
  define("TYTNETA", [](Args a) { return Value(TYTNETA(xb::str_arg(a, 0), xb::str_arg(a, 1))); });
  define("DZIELKONTO", [](Args a) {
    std::string marker;
    Value parts = Value::array();
    // The parts are moved into the answered array, and the marker DZIELKONTO fills goes back
    // through reference argument 1.
    for (std::string& p : DZIELKONTO(xb::str_arg(a, 0), &marker)) parts.items().emplace_back(std::move(p));
    xb::set_ref(a, 1, Value(marker));
    return parts;
  });
  define("CKONTMI", [](Args a) {
    const Value& list = arg(a, 0);
    // An argument that is not an array is counted as an empty list.
    return Value(long(CKONTMI(list.is_array() ? list.items() : std::vector<Value>{})));
  });
}

}  // namespace

void register_formats() {
  define_helpers();
  register_writers();
}

}  // namespace biz::bank
