/*
 * Keeps a long line list as an array of chunks, each a plain array of at most kChunkLines items,
 * and makes each function a runtime routine. Appends go through FINDFIRSTINDEX, which opens a
 * fresh chunk when the last one is full, so every chunk but the last stays full. Reads turn a
 * 1-based position into a chunk and an offset. LEN2ARRAY, GET2ARRAY and ACOPY2ARRAY depend on that
 * fullness.
 */
#include "reports/chunked_lines.h"

#include "xbase/routines.h"

namespace rpt {

using xb::Value;

size_t FINDFIRSTINDEX(Value& list) {
  if (!list.is_array()) return 0;
  std::vector<Value>& chunks = list.items();
  // A new chunk is opened when the list is empty, its last entry is not an array, or the last
  // chunk already holds kChunkLines items: with 4096 items in the only chunk, a second one is
  // pushed and 2 is returned.
  if (chunks.empty() || !chunks.back().is_array() || chunks.back().items().size() >= kChunkLines)
    chunks.push_back(Value::array());
  return chunks.size();
}

bool AADD2ARRAY(Value& list, Value item) {
  size_t i = FINDFIRSTINDEX(list);
  if (i == 0) return false;
  list.items()[i - 1].items().push_back(std::move(item));
  return true;
}

Value GET2ARRAY(const Value& list, size_t n) {
  if (!list.is_array() || n == 0) return {};
  // Position 4097 gives chunk 1 and offset 0, the first item of the second chunk.
  size_t chunk = (n - 1) / kChunkLines, pos = (n - 1) % kChunkLines;
  const std::vector<Value>& chunks = list.items();
  if (chunk >= chunks.size() || !chunks[chunk].is_array() || pos >= chunks[chunk].items().size()) return {};
  return chunks[chunk].items()[pos];
}

size_t LEN2ARRAY(const Value& list) {
  if (!list.is_array() || list.items().empty()) return 0;
  const Value& last = list.items().back();
  // Every chunk before the last counts as full: three chunks, the last holding 10 items, give 2 *
  // 4096 + 10 = 8202.
  return (list.items().size() - 1) * kChunkLines + (last.is_array() ? last.items().size() : 0);
}

void AEVAL2ARRAY(const Value& list, const std::function<void(const Value&, size_t)>& f) {
  if (!list.is_array()) return;
  size_t n = 0;
  for (const Value& chunk : list.items())
    if (chunk.is_array())
      for (const Value& v : chunk.items()) f(v, ++n);
}

Value ACOPY2ARRAY(const Value& list, size_t start, size_t count) {
  Value out = Value::array();
  size_t len = LEN2ARRAY(list);
  // A start of 0 is taken as 1, and copying stops at the list's end or after count items.
  for (size_t i = std::max<size_t>(start, 1); i <= len && out.items().size() < count; ++i)
    out.items().push_back(GET2ARRAY(list, i));
  return out;
}

void register_chunked_lines() {
  namespace r = xb::routines;
  // A numeric, non-negative argument i is used, truncated to a whole number; anything else gives
  // the default d.
  auto n = [](xb::Args a, size_t i, size_t d) {
    return xb::arg(a, i).is_num() && xb::arg(a, i).num() >= 0 ? size_t(xb::arg(a, i).num()) : d;
  };
  r::define("FINDFIRSTINDEX", [](xb::Args a) { return a.empty() ? Value(0) : Value(long(FINDFIRSTINDEX(a[0]))); });
  r::define("AADD2ARRAY", [](xb::Args a) { return Value(!a.empty() && AADD2ARRAY(a[0], xb::arg(a, 1))); });
  r::define("GET2ARRAY", [n](xb::Args a) { return GET2ARRAY(xb::arg(a, 0), n(a, 1, 0)); });
  r::define("LEN2ARRAY", [](xb::Args a) { return Value(long(LEN2ARRAY(xb::arg(a, 0)))); });
  r::define("AEVAL2ARRAY", [](xb::Args a) {
    const Value& b = xb::arg(a, 1);
    if (b.is_block())
      AEVAL2ARRAY(xb::arg(a, 0), [&](const Value& v, size_t i) {
        Value args[2] = {v, Value(long(i))};
        b.block()->call(xb::Args(args, 2));
      });
    // The routine returns the list itself, not a result of the block.
    return xb::arg(a, 0);
  });
  r::define("ACOPY2ARRAY", [n](xb::Args a) {
    // Without arguments the copy starts at 1 and takes the whole length.
    return ACOPY2ARRAY(xb::arg(a, 0), n(a, 1, 1), n(a, 2, LEN2ARRAY(xb::arg(a, 0))));
  });
}

}  // namespace rpt
