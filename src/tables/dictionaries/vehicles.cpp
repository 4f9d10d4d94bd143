// The vehicle-mileage dictionary (BO_EPP): rates, trips, costs, annual
// totals and vehicles.  All five entries carry the number 113, so only the
// first (the rate table EPPST.DBF) is ever answered; the others are kept as
// the module lists them, their keys naming a field AUTO where their
// required fields name AUTOKL.
#include "tables/dictionaries/ledger_assets.h"

#include <iterator>

#include "tables/dictionaries/entry_table.h"

namespace tables {
namespace {

const char* const kEpp = "\\QZ\\EPP\\";

// The entries, in the order the dictionary tests them.
const DictEntry kEppEntries[] = {
    {113, "ST", "EPPST.DBF", "", "DIR_KSO", kEpp, "16_EPP",
     {{"EPPSTOD.NTX", "dtos(FIELD->DATAOD)"}}},
    {113, "PRZ", "EPPPRZ.DBF", "", "DIR_KSO", kEpp, "16_EPP",
     {{"EPPAUDA.NTX", "FIELD->AUTO+dtos(FIELD->DATA)"},
      {"EPPDAAU.NTX", "dtos(FIELD->DATA)+FIELD->AUTO"}}},
    {113, "KOSZT", "EPPKOSZT.DBF", "", "DIR_KSO", kEpp, "16_EPP",
     {{"EPPKODA.NTX", "FIELD->AUTO+dtos(FIELD->DATA)"},
      {"EPPKOAU.NTX", "dtos(FIELD->DATA)+FIELD->AUTO"}}},
    {113, "ROCZ", "EPPROCZ.DBF", "", "DIR_KSO", kEpp, "16_EPP",
     {{"EPPDAMSC.NTX", "FIELD->AUTO+FIELD->MIES"},
      {"EPPKMSCA.NTX", "FIELD->MIES+FIELD->AUTO"}}},
    {113, "AUTO", "EPPAUTO.DBF", "", "DIR_KSO", kEpp, "16_EPP",
     {{"EPPAUTO.NTX", "FIELD->AUTO"}}},
};

// Their required fields, entry by entry.
const DictFields kEppFields[] = {
    {113, "DATAOD D8, DATADO D8, STAWKA N12.4, POJEMNOSC N5"},
    {113, "AUTOKL C8, DATA D8, DLUGOSC N5, TRASA C250, CEL C250, STAWKA N12.2, WARTOSC N17.2"},
    {113, "AUTOKL C8, DATA D8, FAKTURA C14, OPIS C250, WARTOSC N17.2"},
    {113, "AUTOKL C8, MIES C4, MMWPRZ N17.2, MMWKOSZT N17.2, NARWPRZ N17.2, NARWKOSZT N17.2, WODLICZ N17.2"},
    {113, "AUTOKL C8, NRREJ C12, RODZAJ C50, MARKA C50, POJEMNOSC N5, 'NAZWISKO ' C50"},
};

const EntryTable& vehicle_table() {
  static const EntryTable t({std::begin(kEppEntries), std::end(kEppEntries)},
                            {std::begin(kEppFields), std::end(kEppFields)});
  return t;
}

}  // namespace

const EntryTable& epp_entries() { return vehicle_table(); }

std::optional<TableDesc> BO_EPP(int number) { return vehicle_table().find(number); }

}  // namespace tables
