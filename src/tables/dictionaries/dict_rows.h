// The rows the goods-side and sales-side dictionaries are written in.
//
// A row reads like the dictionary's list: number, alias, table file, folder
// variable, default folder, class code, the index files with their key and
// FOR texts (byte for byte as the index files of existing installations hold
// them), and the required fields as one text in the list's own notation:
//
//   "NAME C14, WARTOSC N17.2, DATAK D8, ZNAK L1, OPIS M10"
//   "KONTO4 C(KONTOPRZEC).(KONTOPRZEC)"  width and decimals copied from a field
//   "SWW C(DLIND())"                     width given by a function, called each
//                                        time the descriptor is built
//   "WALUTA C3 {\"ZLS\"}"                the fill: an expression evaluated for
//                                        every existing record when the field is
//                                        added or widened, the new table selected
//   "field group POLAFA"                 the fields of a field group, at that point
//   "" (empty)                           no required fields
//
// A text that does not read is a fault of the program: it shows in the
// error log and the field is left out (the dictionary tests walk every row).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <iterator>
#include <vector>

#include "tables/descriptor.h"

namespace tables::dict_rows {

struct Row {
  int number;
  const char* alias;
  const char* file;
  const char* var;          // folder variable, "" for none
  const char* default_dir;  // "" for none
  const char* cls;          // folder class code, "" for none
  std::vector<IndexEntry> indexes;
  const char* fields;
};

// The required fields a list text gives (field groups expanded).
std::vector<FieldReq> parse_fields(std::string_view text);

// The descriptor of the row of `rows` with `number`, or empty.
std::optional<TableDesc> find(const std::vector<Row>& rows, int number);
// The numbers of `rows`, in their order.
std::vector<int> numbers_of(const std::vector<Row>& rows);

// `first` followed by `second`: a dictionary's list kept in parts.
inline std::vector<Row> joined(std::vector<Row> first, std::vector<Row> second) {
  first.insert(first.end(), std::make_move_iterator(second.begin()), std::make_move_iterator(second.end()));
  return first;
}

// The rows of each dictionary, in its list's order.
const std::vector<Row>& faktury_rows();
const std::vector<Row>& korekty_rows();
const std::vector<Row>& umowy_rows();
const std::vector<Row>& cennik_rows();
const std::vector<Row>& magazyn_rows();
const std::vector<Row>& obroty_rows();
const std::vector<Row>& produkcja_rows();
// The payment and customer tables this program only knows (BO_ZAPLATY and
// BO_KLIENCI give them after the tables they open).
const std::vector<Row>& zaplaty_more_rows();
const std::vector<Row>& klienci_more_rows();

// The list text of field group `name` ("POLAFA"), or null.
const char* group_text(std::string_view name);

}  // namespace tables::dict_rows
