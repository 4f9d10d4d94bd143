// The writers of the second group with the export driver and by name.
#include <functional>
#include <string>
#include <utility>

#include "business/bank/export.h"
#include "business/bank/formats/second_group/part2_writers.h"
#include "business/bank/standards.h"
#include "xbase/args.h"
#include "xbase/routines.h"

namespace biz::bank {

namespace {

using xb::Args;
using xb::arg;
using xb::Value;

// A writer of the group over a prepared run and its option.
using Part2Writer = std::function<WriteResult(const Value& run, bool option)>;

// (transfers, count by reference [, option]): true when written, false when
// not, NIL when the writer gave no answer.
Value by_name(const Part2Writer& w, Args a) {
  const WriteResult r = w(prepared_run(arg(a, 0)), xb::bool_arg(a, 2));
  xb::set_ref(a, 1, Value(r.count));
  if (r.outcome == WriteOutcome::kNoAnswer) return Value();
  return Value(r.outcome == WriteOutcome::kWritten);
}

}  // namespace

void register_formats_part2() {
  const auto plain = [](WriteResult (*w)(const Value&)) {
    return Part2Writer([w](const Value& run, bool) { return w(run); });
  };
  const std::pair<const char*, Part2Writer> writers[] = {
      {"SOLOCORP", plain(SOLOCORP)},
      {"DEFCOM2", plain(DEFCOM2)},
      {"PGONIEC", plain(PGONIEC)},
      {"PPKOBPLI", plain(PPKOBPLI)},
      {"TERMIT", plain(TERMIT)},
      {"INTEGRUM", Part2Writer(INTEGRUM)},
      {"KREDYTBANK", plain(KREDYTBANK)},
      {"PKOBPPLACE", plain(PKOBPPLACE)},
      {"DEUTSCHEB", plain(DEUTSCHEB)},
      {"PRZELWBK", plain(PRZELWBK)},
      {"PRZELBGZZ", plain(PRZELBGZZ)},
      {"PRZELHC", plain(PRZELHC)},
  };
  for (const auto& [name, w] : writers) {
    // The table's rows: INTEGRUM without Polish letters on its "bez PL" row.
    register_bank_writer(name, [w](const Value& run, const Standard& row, int, const Value&) {
      return w(run, row.variant == "bez PL");
    });
    xb::routines::define(name, [w](Args a) { return by_name(w, a); });
  }
}

}  // namespace biz::bank
