// The JSON codec of the library: the family's values to JSON text and back,
// with a pretty-printer and a minifier.  Text is handled byte by byte as
// CP852; the reader converts only \u escapes (to the CP852 letter of the
// code, "?" when the code page has none), everything else stays as it came.
//
// Mapping: string <-> text, number <-> number, true/false <-> logical,
// null <-> NIL, array <-> array, object <-> hash table (business/
// hash_table.h: insertion order kept, a repeated key keeps its last value).
// The writer also takes dates (their DTOS digits in quotes), SHASH objects
// (as objects), and writes a placeholder text for blocks, memos, other
// objects and unknown types.
//
// The reader is lenient in the family's way (characters that start no value
// are skipped) but never reads past the end of the text: a text cut short or
// damaged, or nested deeper than kMaxDepth arrays and objects, gives NIL.
#pragma once

#include <string>
#include <string_view>

#include "xbase/value.h"

namespace biz {

// Nesting of arrays and objects the reader accepts; one level more is NIL.
inline constexpr int kMaxJsonDepth = 512;

// U_FROMJSON: the first JSON value found in `text`; NIL when none can be
// read (a number must be followed by one more character: "123" alone is NIL).
xb::Value U_FROMJSON(std::string_view text);

// U_TOJSON: the JSON text of `v` (pairs and elements separated by ", ",
// pairs written "key": value; numbers in their STR form, trimmed).
std::string U_TOJSON(const xb::Value& v);

// U_ESCPJSONSTR: `text` with backslashes doubled, double quotes escaped,
// form feed, line feed, carriage return and tab written \f \n \r \t and the
// other control bytes below 0x20 as \u00XX.
std::string U_ESCPJSONSTR(std::string_view text);

// U_JSONPRETTIFY: `text` re-indented, `indent` blanks per level when above
// 0, else one tab per level; lines end with CR LF.
std::string U_JSONPRETTIFY(std::string_view text, int indent = 0);

// U_JSONMINIFY: `text` without // and /* */ comments and without blanks,
// tabs and line ends outside strings.
std::string U_JSONMINIFY(std::string_view text);
// The same in place (the result is never longer than the text).
void minify_in_place(std::string& text);

// U_READJSONFILE: NIL when the file cannot be read (missing included);
// otherwise the value of its text, minified first unless `minify` is false.
xb::Value U_READJSONFILE(std::string_view path, bool minify = true);

}  // namespace biz
