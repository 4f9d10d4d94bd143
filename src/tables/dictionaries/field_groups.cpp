// The field groups: long field lists several tables share, each appended by
// the function of its name at the point of a list where the table's row
// writes "field group NAME".
#include <array>
#include <utility>

#include "tables/dictionaries/dict_rows.h"
#include "tables/goods_dictionaries.h"

namespace tables {
namespace {

const std::pair<std::string_view, const char*> kGroups[] = {
    {"POLAFA",
     "RODZFA C2, WARTOSC N17.2, WALUTA C3, KURS N15.8, PRECYZJA N2, UPUSTKW N17.2, W_POB N17.2, W_ZAOK N17.2, "
     "DATASP D8, DATAUM D8, NRZAMOW C15, ROZL L1, KSIE C4, CENAPOD C1, EXPORT C1, VAT C1, UWAGI C42, "
     "KOREKTA C1, WKOR C1, FAKTURA C14, WSK_RAB C1, UPUST N6.2, UPUSTCE N6.2, ZAOKCN N2, FISKUS L1, "
     "WARTOSC0 N17.2, NR_UZYTK C2, IDENT C6, MIEJWYST C15, MDATASP L1, UMOWA C14, ODEBRAL C30, DATAVAT D8, "
     "DATAFIS D8, TIMEFIS C5 {IIF(EMPTY(FIELD->DATAFIS), \"\", \"12:00\")}, BANK C3, NR_OPAK C14, NKOPIE N2, "
     "WSK_SKONTO C1, SKONTO N6.2, W_SKONTO N17.2, KOD_DOST C3, KOD_TRAN C2, UESRTRAN C1, DANODB C50, "
     "UWAGI C30, WYDWG C30, WYSWG C30, BLOKADA C1, ODBIORCA C25, FORMAZAP C3, SRTRAN C3, KRAJWYS C2, "
     "ZALICZ N17.2, R_ODS C1, ZAL_POB N17.2, FAKCOFF C14, DATCOFF D8, NIP C14, UE_KRAJ C2, FAKEL L1, "
     "AKCW N17.2, AKCW_DD C14, OSTKOR C14, OSTKORID C6 {IIF(EMPTY(FIELD->OSTKOR), \"\", FIELD->IDENT)}, "
     "KL_KODPOCZ C10, KL_MIASTO C20, KL_ULICA C50, KL_NRDOMU C6, KL_NRLOK C6, KL_NAZWA1 C45, KL_NAZWA2 C45, "
     "KL_NAZWA3 C45, INFDATAVAT C30, UMOWATYP C1 {IIF(EMPTY(FIELD->UMOWA), \"\", \"U\")}, OOTRAN C14, "
     "RODZCENY C1, DNZWLOKI N3, VAT_MPP N17.2, P4JPK C36, D4JPK C3, UWAGIZAP C180"},
    {"POLAFP",
     "FAKTURA C14, INDEKS C6, UMOWA C14, WARTOSC N17.2, CENAJ N17.2, CENAE N17.2, CENA0 N17.2, UPPOSKW N17.2, "
     "W_POB N17.2, UPUSTGL N17.2, ZAOK N17.2, DATAFAK D8, WYR C1, MAGAZYN C3, NRDOK C10, KSIE C4, KLIENT C15, "
     "K_POB C2, POB N6.1, UPPOS N6.2, KONTOPRZEC C13, WSK_REZ C1, WARTOSC0 N17.2, JEDN C6, JEDNW C6, "
     "PRZEL_JM N10.4, IDENT C6, POZYCJA C5, KODPASKOWY C13, OPAK L1, SKONTO N6.2, LASTUZ C2, DATZMIA D8, "
     "WAZNYDO D8, NRSER C10, PARTIA C10, WARTOSCST N17.2, WAGA N12.3, EXPORT C1, NRKOL C6, AKCW N17.2, "
     "AKCW_DD C14, ZWAKCW C1, DATASP D8, UMOWATYP C1 {IIF(EMPTY(FIELD->UMOWA), \"\", \"U\")}, WSK_MPP L1, "
     "GTU C2, W_POBPLN N17.2 {FIELD->W_POB}, NETTOPLN N17.2 {FIELD->WARTOSC}"},
    {"POLAWEW",
     "WG C1, WALUTA C3, KURS N15.8, IDENT C6, BLOKADA C1, FAKTURA C14, DATAFAK D8, DATAVAT D8, "
     "DATAVATOD D8 {FIELD->DATAVAT}, KLIENT C15, WARTOSCST N17.2, W_POB N17.2, UWAGI C30, NR_UZYTK C2, "
     "KSIE C4, NIP C14, UE_KRAJ C2, KL_KODPOCZ C10, KL_MIASTO C20, KL_ULICA C50, KL_NRDOMU C6, KL_NRLOK C6, "
     "KL_NAZWA1 C45, KL_NAZWA2 C45, KL_NAZWA3 C45, D4JPK C6, P4JPK C36"},
    {"POLAWEWP",
     "IDENT C6, FAKTURA C14, DOSTAWA C14, POZYCJA C5, SWW C5, OPISPOZ C50, ILOSC N13, CENAJ N17.2, "
     "WARTOSCST N17.2, WARTOSC N17.2, K_POB C2, POB N6.1, W_POB N17.2, KSIE C4, JEDN C6, JEDNW C6, "
     "PRZEL_JM N10.4, WALUTA C3, KURS N15.8, RODZAJ C1, GRUPA C3, ODLVAT N17.2"},
    {"POLAOS",
     "DATAOP D8, IDENT C6, KLIENT C15, WALUTA C3, KURS N15.8, DOKROZ C14, NRDOK C10, MAGAZYN C3, INDEKS C6, "
     "CENA N17.2, WARTOSC N17.2, JEDN C6, JEDNW C6, PRZEL_JM N10.4, ILOSC N13, ILOSCR N13, KODPASKOWY C13, "
     "WSK C1, KSIE C4"},
    {"POLAZAL",
     "IDENT C6, WALUTA C3, KURS N15.8, FAZALICZ C14, DATAZAL D8, DATAVAT D8, BLOKADA C1, KOREKTA C1, "
     "DOKREL C14, DATAREL D8, KLIENT C15, UMOWA C14, BRUTTO N17.2, POB N6.1, K_POB C2, W_POB N17.2, WPLATA C5, "
     "KSIE C4, NR_UZYTK C2, UWAGI C30, WPLATA2 C5, WPLATA3 C5, WPLATA4 C5, KWOTAWPL N17.2, KWOTAWPL2 N17.2, "
     "KWOTAWPL3 N17.2, KWOTAWPL4 N17.2, ROZLIWPL N17.2, ROZLIWPL2 N17.2, ROZLIWPL3 N17.2, ROZLIWPL4 N17.2, "
     "DOROZLICZ N17.2, OSTKOR C14, FAROZLICZ C14, GRUPA C3, FORMAZAP C3 {\"G\"}, DNZWLOKI N3 {0}, NIP C14, "
     "UE_KRAJ C2, KL_KODPOCZ C10, KL_MIASTO C20, KL_ULICA C50, KL_NRDOMU C6, KL_NRLOK C6, KL_NAZWA1 C45, "
     "KL_NAZWA2 C45, KL_NAZWA3 C45, UMOWATYP C1 {IIF(EMPTY(FIELD->UMOWA), \"\", \"Z\")}, DATAUM D8, "
     "VAT_MPP N17.2, WPLATA5 C5, KWOTAWPL5 N17.2, ROZLIWPL5 N17.2, WPLATA6 C5, KWOTAWPL6 N17.2, "
     "ROZLIWPL6 N17.2, WPLATA7 C5, KWOTAWPL7 N17.2, ROZLIWPL7 N17.2, WPLATA8 C5, KWOTAWPL8 N17.2, "
     "ROZLIWPL8 N17.2, WPLATA9 C5, KWOTAWPL9 N17.2, ROZLIWPL9 N17.2"},
    {"POLAZALIFA",
     "IDENT C6, FAZALICZ C14, DATAZAL D8, ROZLICZ C1, FAKTURA C14, DATAROZ D8, KWOTAROZ N17.2, W_POB N17.2"},
    {"POLAUM",
     "IDENT C6 {\"v 5.00\"}, UMOWA C14, DATAUM D8, KLIENT C15, TRESC1 C50, TRESC2 C50, TERMIN D8, DATAREAL D8, "
     "ZREALIZ C1, RODZCENY C1, FORMAZAP C3, SRTRAN C3, DNZWLOKI N3, CENAPOD C1 {\"T\"}, EXPORT C1 {\"N\"}, "
     "WSK_RAB C1 {\"C\"}, UPUSTCE N9.4, UPUST N9.4, UPUSTKW N9.4, ZAOKCN N2 {-2}, WARTOSC0 N17.2, W_POB N17.2, "
     "WALUTA C3 {\"ZLS\"}, KURS N15.8 {0.0001}, PRECYZJA N2 {0}, NR_UZYTK C2, UWAGI C40, RODZFA C2, "
     "BLOKADA C1, KOD_DOST C3, KOD_TRAN C2, UESRTRAN C1, KRAJWYS C2, NFAZALICZ N2, BANK C3, BL_UZ C2, "
     "BL_DATA D8, BL_TIME C5, KONTOB C32, HKLIENT C10, NIP C14, UE_KRAJ C2"},
    {"POLAUMS",
     "NRZAMOW C15, DATAZAM D8, ODBIORCA C25, DANODB C50"},
    {"POLAUP",
     "IDENT C6, UMOWA C14, POZYCJA C5, GRUPA C3 {IIF(FIELDPOS(\"RODZAJ\") > 0, FIELD->RODZAJ, \"\")}, "
     "MAGAZYN C3, JEDN C6, JEDNW C6 {FIELD->JEDN}, PRZEL_JM N10.4, ILOSC N13, TERMIN D8, ILZREAL N13, "
     "DATAREAL D8, WARTOSC0 N17.2, WSK_REZ C1 {\"N\"}, "
     "CENA0 N17.2 {IIF(FIELDPOS(\"CENAJ\") > 0, FIELD->CENAJ, 0)}, K_POB C2, POB N6.1, UPPOS N6.2, "
     "UPPOSKW N17.2, OPISPOZ C50, WYSTWG C14, KODPASKOWY C13, UPUSTGL N17.2, W_POB N17.2, NRDOK C10, "
     "LASTUZ C2, DATZMIA D8, EXPORT C1, UWAGI C40, TYPDOKMAG C3 {IIF(EMPTY(FIELD->NRDOK), \"\", \"WZ-\")}, "
     "WAZNYDO D8, NRSER C10, PARTIA C10, WYSTWGTYP C1 {IIF(EMPTY(FIELD->WYSTWG), \"\", \"Z\")}, WSK_MPP L1"},
    {"POLAUPS",
     "NRZLECPROD C8"},
    {"POLAUMN",
     "DOKUMENT C14, POZYCJA C5, NR C1, OPISPOZ C50"},
};

// Takes the descriptor by value and returns it extended, so the wrappers below can be nested, as
// in POLAUP(POLAUM(d)). Every wrapper names a group present in kGroups, so the bool from
// append_field_group is not needed.
TableDesc with_group(TableDesc d, std::string_view name) {
  append_field_group(name, d);
  return d;
}

}  // namespace

namespace dict_rows {

const char* group_text(std::string_view name) {
  // Linear scan with an exact, case-sensitive comparison; the first entry with a name wins. An
  // unknown name gives null, which append in dict_rows logs as a group fault.
  for (const auto& [n, text] : kGroups)
    if (n == name) return text;
  return nullptr;
}

}  // namespace dict_rows

const std::vector<std::string_view>& field_group_names() {
  // Filled once, on the first call, in kGroups order. The views point at the static literals, so
  // they stay valid for the whole run.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> v;
    for (const auto& g : kGroups) v.push_back(g.first);
    return v;
  }();
  return names;
}

bool append_field_group(std::string_view name, TableDesc& d) {
  // Checked before parsing, so an unknown name returns false and leaves d unchanged with no
  // run-log note.
  if (dict_rows::group_text(name) == nullptr) return false;
  // The group is read through the list notation itself, so a group that names another group
  // expands fully. Each call parses the text again, while compiled fills come from the cache in
  // fill_of.
  std::vector<FieldReq> f = dict_rows::parse_fields(std::string("field group ") + std::string(name));
  // The new fields go after those d already holds, with no check for names that are already there.
  d.fields.insert(d.fields.end(), f.begin(), f.end());
  return true;
}

// Each wrapper appends its group's fields in the order of the group text; POLAZALIFA, for example,
// adds eight fields, from IDENT to W_POB.
TableDesc POLAFA(TableDesc d) { return with_group(std::move(d), "POLAFA"); }
TableDesc POLAFP(TableDesc d) { return with_group(std::move(d), "POLAFP"); }
TableDesc POLAWEW(TableDesc d) { return with_group(std::move(d), "POLAWEW"); }
TableDesc POLAWEWP(TableDesc d) { return with_group(std::move(d), "POLAWEWP"); }
TableDesc POLAOS(TableDesc d) { return with_group(std::move(d), "POLAOS"); }
TableDesc POLAZAL(TableDesc d) { return with_group(std::move(d), "POLAZAL"); }
TableDesc POLAZALIFA(TableDesc d) { return with_group(std::move(d), "POLAZALIFA"); }
TableDesc POLAUM(TableDesc d) { return with_group(std::move(d), "POLAUM"); }
TableDesc POLAUMS(TableDesc d) { return with_group(std::move(d), "POLAUMS"); }
TableDesc POLAUP(TableDesc d) { return with_group(std::move(d), "POLAUP"); }
TableDesc POLAUPS(TableDesc d) { return with_group(std::move(d), "POLAUPS"); }
TableDesc POLAUMN(TableDesc d) { return with_group(std::move(d), "POLAUMN"); }

}  // namespace tables
