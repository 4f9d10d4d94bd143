// Text functions of the runtime on CP852 byte strings.
//
// Positions are 1-based as in the runtime; out-of-range positions and
// negative counts give the runtime's answers (empty text, whole text) rather
// than failures.  The routine forms registered by builtins.h check argument
// types and call these.  PADL/PADR/PADC, STRTRAN, REPLICATE, SPACE and STUFF
// refuse a result longer than the runtime's longest text (text_limit.h)
// with the runtime error "String overflow", before building it.
#pragma once

#include <string>
#include <string_view>

namespace xb {

// SUBSTR(s, start[, count]): a negative start counts from the end (-1 is the
// last byte); start 0 counts as 1; count < 0 gives "".
std::string substr(std::string_view s, long start);
std::string substr(std::string_view s, long start, long count);
std::string left(std::string_view s, long n);
std::string right(std::string_view s, long n);

// Pad or cut to `width` bytes; cutting keeps the leftmost `width` bytes.
// PADC puts the odd blank on the right.
std::string padl(std::string_view s, long width, char fill = ' ');
std::string padr(std::string_view s, long width, char fill = ' ');
std::string padc(std::string_view s, long width, char fill = ' ');

// Trimming removes blanks only (not tabs or NULs), as the runtime did.
std::string_view rtrim(std::string_view s);
std::string_view ltrim(std::string_view s);
std::string_view alltrim(std::string_view s);

// AT(needle, hay) / RAT: 1-based position of the first / last occurrence,
// 0 when absent or when the needle is empty.
long at(std::string_view needle, std::string_view hay);
long rat(std::string_view needle, std::string_view hay);

// STRTRAN(s, from[, to[, start[, count]]]): replaces occurrences `start`..
// (1-based occurrence numbers) up to `count` of them (count < 0: all).
std::string strtran(std::string_view s, std::string_view from, std::string_view to = {},
                    long start = 1, long count = -1);

std::string replicate(std::string_view s, long n);
std::string space(long n);

// STUFF(s, start, del, ins): deletes `del` bytes at `start`, inserts `ins`.
std::string stuff(std::string_view s, long start, long del, std::string_view ins);

// EMPTY() of a text: only blanks, tabs, CR and LF (or nothing).
bool blank_text(std::string_view s);

}  // namespace xb
