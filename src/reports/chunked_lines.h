// Chunked line list: a list of chunks, each an array of at most
// kChunkLines lines, so a report of millions of lines never needs one huge
// array.  Positions are 1-based, as the runtime's arrays.
#pragma once

#include <functional>

#include "xbase/value.h"

namespace rpt {

constexpr size_t kChunkLines = 4096;

// The index (1-based) of the chunk to append to; an empty list gets one
// empty chunk.
size_t FINDFIRSTINDEX(xb::Value& list);
// Appends; false only when the list is not an array.
bool AADD2ARRAY(xb::Value& list, xb::Value item);
// Element n, NIL outside the list.
xb::Value GET2ARRAY(const xb::Value& list, size_t n);
size_t LEN2ARRAY(const xb::Value& list);
void AEVAL2ARRAY(const xb::Value& list, const std::function<void(const xb::Value&, size_t)>& f);
// At most `count` elements from `start` into a plain array.
xb::Value ACOPY2ARRAY(const xb::Value& list, size_t start, size_t count);

void register_chunked_lines();

}  // namespace rpt
