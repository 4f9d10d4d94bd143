// The equipment-register dictionary (BO_KSI): items with inventory numbers,
// their documents and code tables.  176 and 178 hold the folder itself in
// the folder-variable slot.
#include "tables/dictionaries/ledger_assets.h"

#include <iterator>

#include "tables/dictionaries/entry_table.h"

namespace tables {
namespace {

// Entries 176 and 178 give this folder in both the folder-variable and the default-folder slot,
// while 177 leaves the variable slot empty. All three entries carry class code 17_KSI.
const char* const kKsi = "\\QZ\\KSI\\";

// The entries, in the order the dictionary tests them.
const DictEntry kKsiEntries[] = {
    {176, "KSIEWID", "KSIEWID.DBF", "", kKsi, kKsi, "17_KSI",
     {{"KSIEWID.NTX", "FIELD->NRINW"},
      {"KSIEWIDG.NTX", "FIELD->GRUPA+FIELD->NRINW"},
      {"KSIEWIDN.NTX", "FIELD->NAZWA"},
      {"KSIEWIDD.NTX", "FIELD->DZIAL+FIELD->OSOBA+FIELD->GRUPA+FIELD->NAZWA+FIELD->NRINW"},
      {"KSIEWIDZ.NTX", "FIELD->NRDOKZAK+DTOS(FIELD->DATADOKZAK)"},
      {"KSIEWIDK.NTX", "FIELD->NRKOL"}}},
    {177, "KSIDOK", "KSIDOK.DBF", "", "", kKsi, "17_KSI",
     {{"KSIDOKD.NTX", "DTOS(FIELD->DATADOK)+FIELD->NRDOK"},
      {"KSIDOKN.NTX", "FIELD->NRKOL+DTOS(FIELD->DATADOK)+FIELD->NRDOK"},
      {"KSIDOKR.NTX", "FIELD->RODZAJOBR+DTOS(FIELD->DATADOK)+FIELD->NRDOK"},
      {"KSIDOKZ.NTX", "FIELD->NRDOK+FIELD->NRKOL"},
      {"KSIDOKI.NTX", "FIELD->NRINW"},
      {"KSIDOKP.NTX", "FIELD->DNRDOK"}}},
    {178, "KSIKODY", "KSIKODY.DBF", "", kKsi, kKsi, "17_KSI",
     {{"KSIKODY.NTX", "FIELD->NRSLOW+FIELD->KOD"},
      {"KSIKODO.NTX", "FIELD->NRSLOW+FIELD->OPIS"}}},
};

// Their required fields, entry by entry.
const DictFields kKsiFields[] = {
    {176,
     "DZIAL C6, GRUPA C7, DATAP D8, DATAL D8, NRFABR C30, NAZWA C30, OPIS M10, ILOSC N9.2, CENAZ N13.2, "
     "MIEJSCE C30, OSOBA C30, NRINW C20, NRDOKZAK C30, DATADOKZAK D8, GWARANCJAD D8, NRKOL C50 {NRDOKZAK}"},
    {177,
     "NRDOK C20, DATADOK D8, RODZAJOBR C1, TYPOBR C1, DZIAL C6, GRUPA C7, DATAP D8, DATAL D8, NRFABR C30, "
     "NAZWA C30, ILOSCD N9.2, CENAZ N13.2, MIEJSCE C30, OSOBA C30, NRINW C20, UWAGI C50, NRDOKZAK C30, "
     "DATADOKZAK D8, CENAS N13.2, NRPROTLIKW C20, DZIALP C6, GRUPAP C7, NRINWP C20, MIEJSCEP C30, OSOBAP C30, "
     "GWARANCJAD D8, NRINWN C20 {NRINW}, NRKOL C50 {NRDOKZAK}, NRKOLPOW C50, NRINWPOW C20, ILOSCDP N9.2, "
     "DNRDOK C20"},
    {178, "NRSLOW C1, KOD C7, OPIS C30"},
};

// Built once, on the first call, from the two arrays, which pair by position with 176, 177 and 178
// in both. Fill rules copy values in: NRKOL's {NRDOKZAK} puts the purchase document number into
// every existing record when NRKOL is added or widened, and in 177 NRINWN takes NRINW the same
// way.
const EntryTable& equipment_table() {
  static const EntryTable t({std::begin(kKsiEntries), std::end(kKsiEntries)},
                            {std::begin(kKsiFields), std::end(kKsiFields)});
  return t;
}

}  // namespace

// Gives the whole table, so a caller can walk every entry by position with size() and at().
const EntryTable& ksi_entries() { return equipment_table(); }

// Any number other than 176, 177 and 178 gives an empty result.
std::optional<TableDesc> BO_KSI(int number) { return equipment_table().find(number); }

}  // namespace tables
