// The conditions of the search and range form, built as data.
//
// A typed value is never pasted into an expression text: each condition is
// {subject, comparison, value}, where the subject is the program's own
// field expression (compiled once), the comparison one of a few kinds and
// the value the typed value itself, compared as what it is (text keeping
// its case, number as number, date as date, logical as logical).  So a
// value holding quotes or parentheses is searched for, never run.
//
// The plan of one search: the field chosen for the seek (the highest
// weight among the filled fields with an order and without wildcards), the
// key sought and the WHILE test on the controlling order's key, and the FOR
// conditions of every other filled field (joined with AND).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "xbase/eval/expr.h"
#include "xbase/value.h"

namespace ui {

// One element of the field descriptions (normalised).
struct SearchField {
  std::string expr;         // 1: field expression
  int order = 0;            // 2: index order (0: none)
  bool range_start = false; // 3: this field and the next are a from/to pair
  double weight = 0;        // 4: 0, 1 or kForcedWeight
  xb::BlockPtr display;     // 5, 6: line block and header of the hint list
  std::string header;
  std::string cond_expr;    // 7: subject used instead of `expr`
  xb::Value transform_arg;  // 8: {argument, block}
  xb::BlockPtr transform;
  xb::BlockPtr cond_block;  // 9: answers the field's condition text
  std::string prompt;       // the prompt of the form's field
};
inline constexpr double kForcedWeight = 999999;

// Reads one description array (elements 1-9 as the form takes them).
SearchField search_field(const xb::Value& desc);

// kTrue: the subject is a whole condition (a field's condition block).
enum class Compare { kEqual, kAtLeast, kAtMost, kLike, kTrue };

struct Condition {
  std::string subject;      // expression text (the program's)
  Compare compare = Compare::kEqual;
  xb::Value value;
  xb::eval::ExprPtr compiled;  // subject, or the condition block's text
};

// The value a field holds as a condition value: NIL for "no condition".
// Texts keep their case and are trimmed on the right (leading blanks
// stay); an empty text, a zero number, an empty date, a checked box and NIL
// give no condition (an unchecked box is the condition .F.).
// `upper_of_range` fills a text back to its length with code 255, so that
// it bounds every value beginning with it; an empty upper date bounds
// nothing, as the last date of the calendar would.
xb::Value condition_value(const xb::Value& typed, bool upper_of_range);

// MYLIKE: "*" any run, "?" any one character.
bool MYLIKE(std::string_view pattern, std::string_view text);

struct SearchPlan {
  int chosen = -1;             // field index of the seek, -1: none
  int order = 0;               // order to set (0: keep the current one)
  xb::Value seek_key;          // NIL: go to the first record
  xb::Value while_low, while_high;  // bounds of the controlling key (NIL: none)
  bool while_prefix = false;   // the key must begin with seek_key
  std::vector<Condition> conditions;

  // Compiles every subject (fields of the selected area); false with
  // `error` when one does not compile.
  bool compile(std::string* error);
  // The FOR conditions on the current record.
  bool matches() const;
  // The WHILE test on a key value of the controlling order.
  bool in_range(const xb::Value& key) const;
};

// Builds the plan from the descriptions and the typed values (same order).
// `key_type` of each field's order ('C', 'N', 'D', 'L'; 0 when unknown)
// decides whether its value can be sought.
SearchPlan plan_search(const std::vector<SearchField>& fields, const std::vector<xb::Value>& typed,
                       const std::vector<char>& key_types);

// The range description: for every field with a condition its prompt and
// value (each without leading and trailing bytes up to 32), a blank after
// each; a new line once a line passes 50 characters.
std::vector<std::string> range_description(const std::vector<SearchField>& fields,
                                           const std::vector<xb::Value>& typed);

}  // namespace ui
