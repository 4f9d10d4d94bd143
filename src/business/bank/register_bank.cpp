/*
 * Registers the bank module's routines by name so scripts can call them. Each lambda reads its
 * xb::Args with defaults, calls the C++ function and turns the answer into a Value, with string
 * vectors becoming arrays through texts. register_bank defines the dictionary routines, then the
 * transfer routines, then calls register_formats.
 */
#include "business/bank/register_bank.h"

#include <algorithm>

#include "business/bank/bank_dictionary.h"
#include "business/bank/bank_editor.h"
#include "business/bank/export.h"
#include "business/bank/formats/shared/register_formats.h"
#include "business/bank/messages.h"
#include "business/bank/print.h"
#include "business/bank/transfer.h"
#include "xbase/args.h"
#include "xbase/routines.h"

namespace biz::bank {

namespace {

using xb::Args;
using xb::arg;
using xb::Value;

Value texts(const std::vector<std::string>& v) {
  Value out = Value::array();
  for (const std::string& s : v) out.items().emplace_back(s);
  return out;
}

// The export callback of a standard's row, as ABANKBLSCAN answers it: called
// with (transfers, count by reference, mode, attachment), answers true when
// the run was written, false when not, NIL when the writer gave no answer.
Value writer_block(const Standard& row) {
  // The block holds the Standard by reference, so the row must outlive it. The writer is looked up
  // at each call, and a missing writer answers NIL without setting the count.
  return Value(xb::make_block([&row](Args a) -> Value {
    const BankWriter* w = bank_writer(row.writer);
    if (!w) return Value();
    const WriteResult r = (*w)(prepared_run(arg(a, 0)), row, xb::int_arg(a, 2), arg(a, 3));
    // The count goes back through argument 1 before the outcome is checked, so it is set for every
    // answer the writer gives.
    xb::set_ref(a, 1, Value(r.count));
    if (r.outcome == WriteOutcome::kNoAnswer) return Value();
    return Value(r.outcome == WriteOutcome::kWritten);
  }));
}

void define_dictionary() {
  using xb::routines::define;
  define("ABANKINIT", [](Args) {
    ABANKINIT();
    return Value();
  });
  define("APODPCNV", [](Args) { return texts(APODPCNV()); });
  define("ABANKSCAN", [](Args a) { return ABANKSCAN(xb::str_arg(a, 0)); });
  define("ABANKPATHSCAN", [](Args a) { return ABANKPATHSCAN(xb::str_arg(a, 0)); });
  define("ABANKBLSCAN", [](Args a) -> Value {
    const Standard* row = bank_standard(xb::str_arg(a, 0));
    // An unknown standard name answers NIL instead of a block.
    return row ? writer_block(*row) : Value();
  });
  define("ABANKPUT", [](Args a) {
    const Value& p = arg(a, 1);
    const auto item = [&](size_t i) {
      // Items of argument 1 that are missing or not strings become empty strings.
      return p.is_array() && i < p.items().size() && p.items()[i].is_str() ? p.items()[i].str() : std::string();
    };
    return ABANKPUT(xb::str_arg(a, 0), item(0), item(1));
  });
  define("ABANKREMOVE", [](Args a) { return ABANKREMOVE(xb::str_arg(a, 0)); });
  define("ABANKWRITE", [](Args) { return Value(ABANKWRITE()); });
  define("ABANKEWID", [](Args) { return Value(ABANKEWID()); });
  define("ISCONVER", [](Args a) { return Value(ISCONVER(arg(a, 0))); });
}

void define_transfers() {
  using xb::routines::define;
  define("PRZEKSPORT", [](Args a) { return Value(PRZEKSPORT(arg(a, 0), xb::int_arg(a, 1), arg(a, 2))); });
  // PRZZAPIS (transfers, mode, picture, words, comma, second, attach, order).
  define("PRZZAPIS", [](Args a) {
    PrintRequest r;
    r.mode = xb::int_arg(a, 1);
    r.form.picture = xb::str_arg(a, 2);
    // words and second default to true when not passed, and comma defaults to false.
    r.form.words = xb::bool_arg(a, 3, true);
    r.form.comma = xb::bool_arg(a, 4);
    r.form.second = xb::bool_arg(a, 5, true);
    r.attach = arg(a, 6);
    return Value(PRZZAPIS(arg(a, 0), r, arg(a, 7)));
  });
  define("PRZDRUKZAL", [](Args a) {
    PRZDRUKZAL(arg(a, 0), xb::str_arg(a, 1), xb::bool_arg(a, 2), arg(a, 3));
    return Value();
  });
  // Answers an empty array whatever it is given.
  define("PRZODCZYT", [](Args) { return Value::array(); });
  define("PREPSERIAL", [](Args a) {
    // Called with no argument, it does nothing.
    if (!a.empty()) PREPSERIAL(a[0]);
    return Value();
  });
  define("LONG2SHORT", [](Args a) {
    // The width is held to 1..65535 (default 1) and the line count to 0..1000 before the size_t
    // conversion, so negative script values cannot become huge sizes.
    const long width = std::clamp(xb::long_arg(a, 1, 1), 1L, 65535L), n = std::clamp(xb::long_arg(a, 2), 0L, 1000L);
    return texts(LONG2SHORT(xb::str_arg(a, 0), size_t(width), size_t(n)));
  });
  define("FRMMPP", [](Args a) {
    std::string message;
    const Value lines = texts(FRMMPP(arg(a, 0), xb::str_arg(a, 1), xb::str_arg(a, 2), xb::str_arg(a, 3), &message));
    // The full message is also handed back through argument 4 by reference, besides the lines
    // returned.
    xb::set_ref(a, 4, Value(message));
    return lines;
  });
  define("FRMMSGMPP", [](Args a) {
    return Value(FRMMSGMPP(xb::int_arg(a, 0), arg(a, 1), xb::str_arg(a, 2), xb::str_arg(a, 3), xb::str_arg(a, 4),
                           xb::str_arg(a, 5), xb::str_arg(a, 6), xb::str_arg(a, 7)));
  });
}

}  // namespace

void register_bank() {
  define_dictionary();
  define_transfers();
  register_formats();
}

}  // namespace biz::bank
