// Report options: the filter conditions a user builds in the options screen,
// the filter they make, the saved standards (.DEW files) and the module
// flags the report engines read (summary, font, readable filter lines).
//
// A condition is data: {column, relation, typed value, joiner,
// parentheses}.  The filter that runs is built from the conditions, never
// from a text: each column's expression is the report's own, each typed
// value is bound to the compiled expression as a value (a value holding
// quotes or brackets is compared, never run).  The filter text
// (`SYNFILTR`) is written for the display (DBFILTER) and the standard file;
// it is an exact expression of the same test (values with quotes are
// joined from pieces, dates written as ctod("24.05.31") in the date format
// in force), so the text and the predicate agree.
//
// Standard file: a memory-variable file of the "DEW_*" variables.  A
// condition record holds its value as the family's programs write it: text
// as entered (trimmed), a number as STR() gives it (ten integer positions
// and its decimals), a date in the date format in force ("     3 <=D24.05.31").
// Standards this program wrote before (dates as "yyyymmdd" and STOD(...) in
// the text) are read too.  Loading validates every record and rebuilds the
// conditions from them; the stored filter text is compared with the text
// rebuilt from the conditions and a standard whose text differs (or whose
// records, type or order are not what the report offers) is refused: its
// text is never evaluated.
// Saving writes the whole file under a scratch name and renames it over
// the old one; a failed save leaves the old standard as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/eval/expr.h"
#include "xbase/value.h"

namespace rpt {

inline constexpr int kFilterSlots = 20;   // conditions kept
inline constexpr int kFilterShown = 15;   // conditions that can be entered

// One filterable column of a report (TNAZ, TNAE, TPIK).
struct FilterColumn {
  std::string expr;     // field expression (the report's own text)
  std::string name;     // display name (CP852)
  std::string picture;  // display picture ("" none)
  char type = 'C';      // C, M, N, D or L
};

// One condition slot.
struct FilterCond {
  int column = 0;              // 1-based into the columns; 0 = empty slot
  std::string relation = "  ";  // "= ", "# ", "> ", "< ", ">=", "<=", "$ "
  xb::Value value;             // text, number or date ("$ " on a date: month 1-12)
  char joiner = ' ';           // '&', 'U' or ' '
  std::string lpar, rpar;      // "", "(" or "(("; "", ")" or "))"
  bool operator==(const FilterCond& o) const;
};

// The filter of one report: the 20 slots and the case flag.
struct FilterSet {
  std::vector<FilterCond> slots = std::vector<FilterCond>(kFilterSlots);
  bool case_sensitive = false;  // DEW_FCASE
  // Number of conditions (the slots before the first empty one).
  int count() const;
};

// ZEROTAB: empties every slot.
void ZEROTAB(FilterSet& f);

// Whether a relation text is one of the seven.
bool valid_relation(std::string_view rel);
// Whether the condition compares a date's month ("$ " with a number).
bool is_month_test(const FilterCond& c);

// SPRNAW: the parentheses balance (pairs on one line cancel; the running
// count never below 0, 0 at the end).
bool SPRNAW(const FilterSet& f);
// SPRLUB: false when a condition has no relation; otherwise missing joiners
// become '&' and the last condition's joiner ' '.
bool SPRLUB(FilterSet& f);

// SYNFILTR: the filter text of the conditions ("" when there are none).
std::string SYNFILTR(const FilterSet& f, const std::vector<FilterColumn>& cols);
// The text of one value as an expression literal (text quoted so that it
// reads back as the same text whatever quotes it holds).
// A date is written ctod("...") in the date format in force, or with
// `dates_as_stod` STOD("yyyymmdd").
std::string literal_text(const xb::Value& v, bool dates_as_stod = false);

// FLT2NPOCZ: the readable lines of the filter for a printed header.
std::vector<std::string> FLT2NPOCZ(const FilterSet& f, const std::vector<FilterColumn>& cols);
// The value as a condition line shows it (the column's picture; "99" for a
// month).
std::string show_value(const FilterCond& c, const FilterColumn& col);

// The compiled filter: the column expressions with every value bound.
// `master` (the caller's own filter text, "" none) is put before it:
// "(" master ").and.(" filter ")".  Null with `error` set when a column
// expression does not compile; an empty filter without master gives null
// and no error.
xb::eval::ExprPtr compile_filter(const FilterSet& f, const std::vector<FilterColumn>& cols,
                                 std::string_view master, std::string* error);

// The filter as the table uses it: the conditions tested natively (a
// column that is a field of the area is read by position, any other column
// expression evaluated), with the precedence of the filter text (.AND.
// before .OR., parentheses), the values compared as the operators compare
// them.  Built once per report; answers a logical.  Null with `error` as
// compile_filter.
xb::BlockPtr filter_block(const FilterSet& f, const std::vector<FilterColumn>& cols, std::string_view master,
                          std::string* error);

// Condition record codec (DEW_FILn).
std::string encode_condition(const FilterCond& c);
// Answers nothing for a record that is not a well-formed condition on one
// of `columns` columns.
std::optional<FilterCond> decode_condition(std::string_view rec, int columns);

// The options of one report run.
struct ReportOptions {
  std::string type;        // DEW_WERS
  int order = 1;           // DEW_SORT
  std::string filter;      // DEW_FILTR
  bool summary = false;    // DEW_SUM "TAK"/"NIE"
  FilterSet conds;         // DEW_FCASE, DEW_FIL1...
};

// What a report offers to its options.
struct ReportOffer {
  std::vector<std::string> types;   // TTYP
  std::vector<std::string> orders;  // TSORT
  std::vector<FilterColumn> columns;
};

// The "DEW_*" records of a standard (what a save writes before the
// variables the caller adds).
std::vector<std::pair<std::string, xb::Value>> standard_vars(const ReportOptions& o);

// Saves `o` (with the further "DEW_*" variables `extra`) to `file`: the
// whole file is written under a scratch name and renamed over the old one.
// False with `error` (Polish) when it could not be written; the old file
// is untouched then.
bool save_standard(const std::string& file, const ReportOptions& o,
                   const std::vector<std::pair<std::string, xb::Value>>& extra, std::string* error);

// Why a standard was refused.
enum class StandardRefusal { kNone, kUnreadable, kType, kOrder, kCondition, kFilterText, kFilterError };

// DEFWYD, the reading half: the options of `file` checked against the
// report's offer.  On refusal answers nothing and says why; `o` is then
// left alone.  The filter is checked by evaluating the predicate rebuilt
// from the conditions on the current record (an error refuses it).
std::optional<ReportOptions> load_standard(const std::string& file, const ReportOffer& offer,
                                           StandardRefusal* why = nullptr);
// The user's text of a refusal (CP852).
std::string standard_refusal_text(StandardRefusal why);

// Module flags.
bool WYDLIBSUM(std::optional<bool> flag = std::nullopt);
xb::Value SETFONT(const xb::Value& v = {});
// JAKIFILTR: the lines; an array sets a copy, a logical clears them.
xb::Value JAKIFILTR(const xb::Value& v = {});

void register_report_options();

}  // namespace rpt
