// The Elixir-O writers' own switch (PRZELMTC, PRZELBREMC are in writers.h).
#pragma once

namespace biz::bank {

// Whether the Elixir writers build each line straight in the file's buffer
// (on) or through a string of its own, the general way (a test turns it
// off to check that both write the same bytes).
void elixir_lines_in_buffer(bool on);

// Whether lines built in the buffer take their AVX form where the
// processor has it (on), or the form for the shuffles alone (a test turns
// it off to check both forms).
void elixir_lines_with_avx(bool on);

}  // namespace biz::bank
