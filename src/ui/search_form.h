// The search and range form (SZUKAJ_OG and its two short forms), the
// temporary conditional index it builds and the small routines around it.
//
// The form's conditions are data (search_conditions.h): the index of the
// records found is built by walking only the key range of the chosen
// order and testing the conditions in code, so no typed value ever
// becomes expression text.  The temporary index file is created
// exclusively under a unique name ("$ft" + six characters + ".ntx" in the
// current folder) and deleted when the search ends (modes NIL and false).
#pragma once

#include <string>
#include <vector>

#include "console/widgets/get_field.h"
#include "ui/search_conditions.h"
#include "xbase/value.h"

namespace dbf {
class WorkArea;
}

namespace ui {

// What a search found in its temporary order.
struct SearchResult {
  std::string index_file;  // host path of the temporary index ("" on failure)
  long count = 0;          // records in it, counted up to 2
  uint32_t first = 0;      // the first one
  std::string error;
};

// Builds the temporary index of `plan` over area `a` (its key `key_expr`,
// or the chosen order's key, or the record number) and makes it the
// controlling order (the last one of the area).
SearchResult build_search_index(dbf::WorkArea& a, SearchPlan& plan, const std::string& key_expr,
                                const std::string& extra_for = {});

// CRTTMPIND (key, WHILE, FOR) over the selected area: answers the new
// index file or "".  The texts are the program's own.
std::string CRTTMPIND(const std::string& key, const std::string& while_cond, const std::string& for_cond);
// MAXWORKAREA: the highest work area in use (out of 512).
int MAXWORKAREA();

struct SearchRequest {
  xb::Value fields;        // entry fields (GET objects)
  xb::Value descriptions;  // one description array per field
  xb::Value order_list;    // {labels, values, default}
  xb::Value order_keys;    // key expression per order value
  xb::Value columns;       // result columns
  bool hint = false;
  xb::Value mode;          // NIL search, .F. fill, .T. report range
  int top = -1, left = -1, bottom = -1, right = -1;
  int area = 0;            // 0: the selected one
  std::string extra_for;
  xb::BlockPtr before;
  int initial_order = 0;
  bool copy = false;
};
// SZUKAJ_OG: answers false when the user cancelled; `range` gets the range
// description (modes .F. and .T.).
bool SZUKAJ_OG(const SearchRequest& r, std::vector<std::string>* range = nullptr);

void register_search_form();

}  // namespace ui

namespace ui {

// MYZEVABROWSE: the field's value chosen in a browse of the current table
// (with an order: starting at the field's trimmed buffer, the value of
// column 1's expression; without: column 2's); a date picture makes the
// value a date.  Answers whether a record was chosen.
bool MYZEVABROWSE(con::GetField& g, int top, int left, int bottom, int right, const xb::Value& columns, int order);

// BROW_DLUGOSC: the display width of a column: the larger of the heading's
// length and the length of the expression's value (a text's length, a
// number formatted with the picture, a date as text, 1 for a logical, 0
// otherwise).  The expression is the program's own column text.
int BROW_DLUGOSC(std::string_view heading, const xb::Value& expression, std::string_view picture);
// TWORZDEF: a line block joining the columns' values with blanks (each
// padded to its width) and the matching header.
void TWORZDEF(const xb::Value& columns, xb::Value* block, std::string* header);
// The column definitions with the one showing `expr` moved to the front
// and frozen (unchanged when none shows it).
xb::Value columns_led_by(const xb::Value& columns, std::string_view expr);

}  // namespace ui
