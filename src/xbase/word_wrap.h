// Word wrap of a text into lines of a given width (the runtime's MEMOLINE
// and MLCOUNT), for printouts that wrap a long text into a box.
//
// Rules: CR LF (or a lone LF) ends a line; a soft break (byte 141 followed
// by LF) is removed first.  A line longer than the width breaks after the
// last blank that fits (a blank just past the width counts: the line is then
// full); the blanks at the break and at the end of a line are dropped; a
// word longer than the width is cut at the width.  A line made only of
// blanks, or an empty one between two CR LF, is an empty line; a CR LF at
// the very end does not start another line.  A width below 1 counts as 1.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace xb {

// Every line of the wrapped text, without trailing blanks.
std::vector<std::string> wrap_lines(std::string_view text, size_t width);

// MLCOUNT(text, width): the number of lines.
size_t mlcount(std::string_view text, size_t width);

// MEMOLINE(text, width, n): line n (1-based) padded with blanks to the
// width; blanks only past the last line or for n below 1.
std::string memoline(std::string_view text, size_t width, long n);

// Registers MEMOLINE (text, width 79 by default, line 1 by default) and
// MLCOUNT (text, width 79 by default); called by register_builtins.
void define_word_wrap();

}  // namespace xb
