// The price list and its groups.
// Key and FOR texts are byte for byte those of the index files of existing
// installations (odd spacing and lower-case function names included); the
// required fields are the minimum every open enforces, so keys may name
// fields the list lacks.
#include "tables/dictionaries/dict_rows.h"
#include "tables/goods_dictionaries.h"

namespace tables {
namespace dict_rows {

const std::vector<Row>& cennik_rows() {
  static const std::vector<Row> rows = {
    {170, "CE", "CE.DBF", "DIRCE", "\\QZ\\CENNIK\\", "00_CEN",
     {{"CE.NTX", "FIELD->SWW"},
      {"CEN.NTX", "UPPER(FIELD->NAZWA)"},
      {"CEC.NTX", "FIELD->CENNIK+FIELD->CENNIKPOZ+FIELD->SWW"}},
     "K_VAT C2, WAGA N10.3, CENAZA N17.2, CENAHB N17.2, CENAH N17.2, CENAD N17.2, CENADB N17.2, CENA_ZL N17.2, "
     "CENA_SUG N17.2, CLO N17.2, GPO N17.2, TRANSPORT N17.2, INNE N17.2, ZAO N10.2, CENA_WAL N13.2, "
     "KURS N15.8, JEDNMIARY C6, WYCOFANY C1, DATAWAL D8"},
    {172, "GC", "GRUPYCEN.DBF", "DIRGC", "\\QZ\\CENNIK\\", "00_CEN",
     {{"GRUPYCEN.NTX", "FIELD->GRUPA"}},
     ""},
    {173, "POL", "WYBPOLCE.DBF", "DIRsys", "\\QZ\\CENNIK\\", "00_CEN",
     {},
     ""},
    {174, "POL", "WYBPOLKC.DBF", "DIRsys", "\\QZ\\CENNIK\\", "00_CEN",
     {},
     ""},
  };
  return rows;
}

}  // namespace dict_rows

std::optional<TableDesc> BO_CENNIK(int number) { return dict_rows::find(dict_rows::cennik_rows(), number); }

}  // namespace tables
