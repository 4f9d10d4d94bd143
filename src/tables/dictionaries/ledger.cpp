// The revenue-expense ledger dictionary (BO_KPR): the ledger's own balance
// card, postings package, annual turnovers, chart of accounts, folder
// definitions, tax scale and cost-column sets.  114, 116, 115 and 168 carry
// the aliases of the FK tables they resemble, in other files and folders.
//
// The FOR condition of the annual-turnover index KPRROCZ3.NTX is built at
// every lookup from the ledger's settings (kpr_account_list), so an index
// built under other settings no longer matches and the open routine
// rebuilds it.  INITKPRMEM declares and restores those settings.
#include "tables/dictionaries/ledger_assets.h"

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "frame/mem_file.h"
#include "platform/files.h"
#include "tables/dictionaries/entry_table.h"
#include "tables/vars.h"
#include "xbase/memvar.h"
#include "xbase/ops.h"
#include "xbase/strfun.h"

namespace tables {
namespace {

const char* const kKpr = "\\QZ\\KPR\\";
// Stands for the FOR condition built from the ledger's account list.
const char* const kAccountListFor = "left(FIELD->KONTO,2) $ \"<list>\"";

// A visible variable's value, kept to be put back; `existed` says whether
// there was a variable.
struct Kept {
  std::string name;
  bool existed = false;
  xb::Value value;
};

Kept keep(const char* name) {
  Kept k{name, false, {}};
  if (const xb::Value* v = xb::memvar::find(name)) {
    k.existed = true;
    k.value = *v;
  }
  return k;
}

// Puts the FK period back on every way out of INITKPRMEM.
class PeriodKept {
 public:
  PeriodKept() : kept_{keep("MEMMC"), keep("MEMMM")} {}
  ~PeriodKept() {
    for (const Kept& k : kept_)
      if (k.existed) xb::memvar::assign(k.name, k.value);
  }
  PeriodKept(const PeriodKept&) = delete;
  PeriodKept& operator=(const PeriodKept&) = delete;

 private:
  std::vector<Kept> kept_;
};

// The entries, in the order the dictionary tests them.
const DictEntry kKprEntries[] = {
    {114, "KSO", "KPRKSO.DBF", "", "DIR_KSO", kKpr, "15_KPR",
     {{"KPRKSO.NTX", "FIELD->KONTO"},
      {"KPRKSON.NTX", "UPPER(FIELD->NAZWA)"}}},
    {116, "PACZKA", "PACZKA.DBF", "", "DIR_PACZ", kKpr, "15_KPR",
     {{"PACZKA.NTX", "FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,2)"},
      {"PACZKA1.NTX", "FIELD->KONTO"},
      {"PACZKA2.NTX", "DTOS(FIELD->DATA_DOW)+FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,2)"},
      {"PACZKA3.NTX", "DTOS(FIELD->DATA_K)  +FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,2)"},
      {"PACZKA4.NTX", "FIELD->NRDOW+DTOS(FIELD->DATA_OP)"}}},
    {115, "OR", "KPRROCZ.DBF", "", "DIR_OBRR", kKpr, "15_KPR",
     {{"KPRROCZ.NTX", "FIELD->KONTO+FIELD->MM+DTOS(FIELD->DATA_K)+FIELD->DZIENNIK+FIELD->LP"},
      {"KPRROCZ1.NTX", "FIELD->MM+FIELD->NRDOW+str(FIELD->NR_POZ,6)+str(FIELD->KOL_POZ,2)"},
      {"KPRROCZ2.NTX", "FIELD->MM+DTOS(FIELD->DATA_OP)+FIELD->LP"},
      {"KPRROCZ3.NTX", "FIELD->MM+DTOS(FIELD->DATA_OP)+FIELD->LP", false, kAccountListFor},
      {"KPRDATA.NTX", "FIELD->DATA_OP"},
      {"KPRDAOP.NTX", "FIELD->KONTO+FIELD->MM+DTOS(FIELD->DATA_OP)+FIELD->DZIENNIK+FIELD->LP"},
      {"KPRORKL.NTX", "FIELD->NAZWA+FIELD->MM+DTOS(FIELD->DATA_OP)"}}},
    {168, "DEFPLK", "DEFPLK.DBF", "", "DIR_KSO", kKpr, "15_KPR",
     {{"DEFPLK1.NTX", "FIELD->KONTO"},
      {"DEFPLK2.NTX", "UPPER(FIELD->NAZWA)"}}},
    {169, "PATHDEF", "PATHDEF.DBF", "", "DIR_KSO", kKpr, "15_KPR",
     {{"PATHDEF.NTX", "upper(FIELD->TYPE)+upper(FIELD->NAME)"}}},
    {31, "SP", "KPRSP.DBF", "", "DIR_KSO", kKpr, "15_KPR",
     {{"KPRSP.NTX", "FIELD->ROK+STR(FIELD->KWOTA_OD,17,2)"},
      {"KPRSPDES.NTX", "FIELD->ROK+DESCEND(STR(FIELD->KWOTA_OD,17,2))"}}},
    {32, "PKO", "KPRPKO.DBF", "", "DIR_KSO", kKpr, "15_KPR",
     {{"KPRPKO.NTX", "FIELD->ODDZIAL+FIELD->ZESTAW+FIELD->DO_KO_OD+FIELD->PRZY_PO"}}},
};

// Their required fields, entry by entry.
const DictFields kKprFields[] = {
    {114,
     "KONTO C13, NAZWA C50, BOMA N17.2, BOWN N17.2, 'MA01  ' N17.2, 'MA02  ' N17.2, 'MA03  ' N17.2, "
     "'MA04  ' N17.2, 'MA05  ' N17.2, 'MA06  ' N17.2, 'MA07  ' N17.2, 'MA08  ' N17.2, 'MA09  ' N17.2, "
     "'MA10  ' N17.2, 'MA11  ' N17.2, 'MA12  ' N17.2, 'MA13  ' N17.2, 'WN01  ' N17.2, 'WN02  ' N17.2, "
     "'WN03  ' N17.2, 'WN04  ' N17.2, 'WN05  ' N17.2, 'WN06  ' N17.2, 'WN07  ' N17.2, 'WN08  ' N17.2, "
     "'WN09  ' N17.2, 'WN10  ' N17.2, 'WN11  ' N17.2, 'WN12  ' N17.2, 'WN13  ' N17.2"},
    {116,
     "NRDOW C10, KONTO C13, STR C1, WARTOSC N17.2, FAKTURA C25, DATA_K D8, NR_UZYTK C2 {' 0'}, TRESC C60, "
     "DATA_DOW D8 {DATA_K}, DZIENNIK C3, DATA_OP D8 {WST_DATA(LEFT(TRESC,6))}, KONTO4 C13, NR_POZ N6, "
     "KOL_POZ N2, RODZ_POZ C1, NAZWA C50, UWAGI C60, NAZWAKOL C50"},
    {115,
     "KONTO C13, MM C2, NRDOW C10, TRESC C60, TRANS C1, FAKTURA C25, STR C1, WARTOSC N17.2, DATA_K D8, "
     "NR_UZYTK C2, NR_POZ N6, KOL_POZ N2 {1}, DATA_DOW D8, DZIENNIK C3 {'DZ '}, LP C6, DATA_OP D8, NAZWA C50, "
     "UWAGI C60, NAZWAKOL C50"},
    {168,
     "KONTO C13, NAZWA C50, SKROT C8, "
     "STRUKT C26 {ALLTRIM(STRUKT)+REPLICATE('#',5-OCCURS('#',ALLTRIM(STRUKT)))}"},
    {169, "TYPE C5, NAME C40, PATH C60, MUST C1"},
    {31, "ROK C4, KWOTA_OD N17.2, KWOTA_DO N17.2, KWOTA N17.2, PROCENT N2, MINUS N17.2"},
    {32, "DO_KO_OD C1, PRZY_PO C1, ODDZIAL C15, ZESTAW C40, KOLUMNA_OD C13, KOLUMNA_DO C13, PROCENT N6.2"},
};

const EntryTable& ledger_table() {
  static const EntryTable t({std::begin(kKprEntries), std::end(kKprEntries)},
                            {std::begin(kKprFields), std::end(kKprFields)});
  return t;
}

}  // namespace

std::string kpr_account_list() {
  const xb::Value* chngbk = xb::memvar::find("MEMCHNGBK");
  if (chngbk != nullptr && chngbk->is_str() && xb::alltrim(chngbk->str()).empty())
    return "00;07;08;10;11;12;13;14;16";
  const xb::Value* chngkbr = xb::memvar::find("MEMCHNGKBR");
  if (chngkbr != nullptr && chngkbr->is_str()) {
    const std::string period = xb::left(var_text("MEMMC").value_or(""), 4) + var_text("MEMMM").value_or("");
    if (xb::truth(xb::op_ge(xb::Value(period), *chngkbr))) return "00;07;08;10;11;12;13;15;16";
  }
  return "00;07;08;10;11;12;13;15";
}

std::string kpr_account_for(std::string_view list) {
  return "left(FIELD->KONTO,2) $ \"" + std::string(list) + "\"";
}

bool INITKPRMEM(const std::string& folder) {
  const PeriodKept period;
  for (const char* name : {"MEMCHNGBK", "MEMCHNGKBR", "MEMMC", "MEMMM"}) (void)xb::memvar::make_public(name);
  std::string file = folder;
  if (!file.empty() && file.back() != '\\' && file.back() != '/') file += '\\';
  file += kKprSettingsFile;
  if (!plat::file_exists(file)) return false;
  return frame::restore_mem(file, {"MEMCHNGBK", "MEMCHNGKBR", "MEMMC", "MEMMM"}, kKprSettingsFile).read;
}

const EntryTable& kpr_entries() { return ledger_table(); }

std::optional<TableDesc> BO_KPR(int number) {
  const std::string list = kpr_account_list();
  std::optional<TableDesc> d = ledger_table().find(number);
  if (d)
    for (IndexEntry& e : d->indexes)
      if (e.for_text == kAccountListFor) e.for_text = kpr_account_for(list);
  return d;
}

}  // namespace tables
