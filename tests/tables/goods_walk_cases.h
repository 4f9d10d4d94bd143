// The fixture tables of the sales-side and goods-side dictionaries: for
// each catalogue number, in its dictionary's order, the fields an existing
// installation's table holds beyond the required list (the fields its
// keys, FOR conditions, fills and width references name; a table that
// names none but must hold some field gets a text field), written by hand.
#pragma once

#include <vector>

#include "walk_case.h"

namespace tables_test {

// BO_FAKTURY's numbers in dictionary order, which GoodsWalk checks against
// goods_dictionary_numbers. Each entry gives a number and the extra fields as name, type, width
// and optional decimals; an empty list means the required fields are enough. Only 36, 40 and 41
// need extras, and each of them needs KLIENT 15 wide.
inline const std::vector<WalkCase> kInvoices = {
    {36, {{"DATAFAK", 'D', 8}, {"KLIENT", 'C', 15}}},
    {37, {}},
    {103, {}},
    {104, {}},
    {40, {{"DATAZAK", 'D', 8}, {"KLIENT", 'C', 15}, {"DATAZAM", 'D', 8}}},
    {41, {{"SWW", 'C', 6}, {"KLIENT", 'C', 15}, {"DATAZAK", 'D', 8}}},
    {229, {}},
    {230, {}},
    {249, {}},
    {250, {}},
    {100, {}},
    {101, {}},
    {62, {}},
    {213, {}},
    {217, {}},
    {218, {}},
    {219, {}},
    {242, {}},
    {110, {}},
    {112, {}},
    {243, {}},
    {111, {}},
    {224, {}},
    {227, {}},
    {232, {}},
    {228, {}},
    {233, {}},
    {49, {}},
};

// Corrections: only 47 (INDEKS) and 45 (SWW) need fields beyond their required lists.
inline const std::vector<WalkCase> kCorrections = {
    {46, {}},
    {47, {{"INDEKS", 'C', 6}}},
    {44, {}},
    {45, {{"SWW", 'C', 6}}},
    {210, {}},
};

// Contracts: 39, 92, 95 and 43 each need the same three fields, INDEKS, RODZAJ and CENAJ, with
// CENAJ numeric 17 wide with 2 decimals.
inline const std::vector<WalkCase> kContracts = {
    {38, {}},
    {39, {{"INDEKS", 'C', 6}, {"RODZAJ", 'C', 3}, {"CENAJ", 'N', 17, 2}}},
    {212, {}},
    {91, {}},
    {92, {{"INDEKS", 'C', 6}, {"RODZAJ", 'C', 3}, {"CENAJ", 'N', 17, 2}}},
    {93, {}},
    {94, {}},
    {95, {{"INDEKS", 'C', 6}, {"RODZAJ", 'C', 3}, {"CENAJ", 'N', 17, 2}}},
    {96, {}},
    {42, {}},
    {43, {{"INDEKS", 'C', 6}, {"RODZAJ", 'C', 3}, {"CENAJ", 'N', 17, 2}}},
    {211, {}},
    {14, {}},
};

// Price list: 170 needs four text fields; 172, 173 and 174 each need a single field.
inline const std::vector<WalkCase> kPriceList = {
    {170, {{"SWW", 'C', 6}, {"NAZWA", 'C', 40}, {"CENNIK", 'C', 4}, {"CENNIKPOZ", 'C', 4}}},
    {172, {{"GRUPA", 'C', 3}}},
    {173, {{"OPIS", 'C', 30}}},
    {174, {{"OPIS", 'C', 30}}},
};

// Warehouse: STANAKT is numeric 13 wide with 3 decimals wherever it appears (71, 72, 70); the last
// six numbers need nothing extra.
inline const std::vector<WalkCase> kWarehouse = {
    {75, {{"KOD", 'C', 2}}},
    {71, {{"SWW", 'C', 6}, {"STANAKT", 'N', 13, 3}}},
    {18, {}},
    {72, {{"SWW", 'C', 6}, {"STANAKT", 'N', 13, 3}}},
    {73, {{"WYR", 'C', 1}, {"MAGAZYN", 'C', 3}, {"SWW", 'C', 6}, {"NRKOL", 'C', 6}}},
    {84, {{"SWW", 'C', 6}, {"WYR", 'C', 1}, {"MAGAZYN", 'C', 3}, {"KLIENT", 'C', 15}}},
    {74, {{"MAGAZYN", 'C', 3}, {"SWW", 'C', 6}}},
    {83, {{"KOD", 'C', 3}, {"NAZWA", 'C', 40}}},
    {70, {{"STANAKT", 'N', 13, 3}}},
    {108, {{"RODZDOK", 'C', 2}, {"PRZYROZ", 'C', 1}, {"KONTOPRZEC", 'C', 13}}},
    {87, {{"OPIS", 'C', 30}}},
    {85, {{"NR_REMAN", 'C', 6}, {"WYR", 'C', 1}, {"MAGAZYN", 'C', 3}, {"SWW", 'C', 6}}},
    {88, {{"OPIS", 'C', 30}}},
    {86, {{"NR_REMAN", 'C', 6}, {"WYR", 'C', 1}, {"MAGAZYN", 'C', 3}, {"SWW", 'C', 6}}},
    {89, {}},
    {90, {}},
    {48, {}},
    {54, {}},
    {57, {}},
    {247, {}},
};

// Warehouse documents: every entry starts with WYR, MAGAZYN, RODZDOK and PRZYROZ. 80 adds WSK; 78,
// 76 and 81 add WYR1, MAG1 and OPIS; 79, 77 and 82 add WYR1, MAG1, SWW and DATAD.
inline const std::vector<WalkCase> kWarehouseDocuments = {
    {80, {{"WYR", 'C', 1}, {"MAGAZYN", 'C', 3}, {"RODZDOK", 'C', 2}, {"PRZYROZ", 'C', 1}, {"WSK", 'C', 1}}},
    {78, {{"WYR", 'C', 1}, {"MAGAZYN", 'C', 3}, {"RODZDOK", 'C', 2}, {"PRZYROZ", 'C', 1}, {"WYR1", 'C', 1},
          {"MAG1", 'C', 3}, {"OPIS", 'C', 30}}},
    {79, {{"WYR", 'C', 1}, {"MAGAZYN", 'C', 3}, {"RODZDOK", 'C', 2}, {"PRZYROZ", 'C', 1}, {"WYR1", 'C', 1},
          {"MAG1", 'C', 3}, {"SWW", 'C', 6}, {"DATAD", 'D', 8}}},
    {76, {{"WYR", 'C', 1}, {"MAGAZYN", 'C', 3}, {"RODZDOK", 'C', 2}, {"PRZYROZ", 'C', 1}, {"WYR1", 'C', 1},
          {"MAG1", 'C', 3}, {"OPIS", 'C', 30}}},
    {77, {{"WYR", 'C', 1}, {"MAGAZYN", 'C', 3}, {"RODZDOK", 'C', 2}, {"PRZYROZ", 'C', 1}, {"WYR1", 'C', 1},
          {"MAG1", 'C', 3}, {"SWW", 'C', 6}, {"DATAD", 'D', 8}}},
    {81, {{"WYR", 'C', 1}, {"MAGAZYN", 'C', 3}, {"RODZDOK", 'C', 2}, {"PRZYROZ", 'C', 1}, {"WYR1", 'C', 1},
          {"MAG1", 'C', 3}, {"OPIS", 'C', 30}}},
    {82, {{"WYR", 'C', 1}, {"MAGAZYN", 'C', 3}, {"RODZDOK", 'C', 2}, {"PRZYROZ", 'C', 1}, {"WYR1", 'C', 1},
          {"MAG1", 'C', 3}, {"SWW", 'C', 6}, {"DATAD", 'D', 8}}},
};

// Production: most numbers need the fields their keys name, such as NRRAP, NRKALK or SYMBOL; 27
// and everything from 194 onward need none.
inline const std::vector<WalkCase> kProduction = {
    {180, {{"NRZP", 'C', 8}, {"KLIENT", 'C', 15}}},
    {181, {{"SWW", 'C', 6}}},
    {182, {{"KLIENT", 'C', 15}}},
    {27, {}},
    {183, {{"SWW", 'C', 6}, {"MAGW", 'C', 3}}},
    {184, {{"KODGW", 'C', 4}}},
    {185, {{"RODZDOK", 'C', 2}, {"MAGAZYN", 'C', 3}, {"SWW", 'C', 6}}},
    {186, {{"KLIENT", 'C', 15}}},
    {187, {{"NRNAP", 'C', 8}, {"NRPOZ", 'C', 3}}},
    {188, {{"RODZNAPR", 'C', 2}}},
    {189, {{"SWW", 'C', 6}}},
    {190, {{"SWW", 'C', 6}, {"SWWE", 'C', 6}}},
    {26, {{"SWW", 'C', 6}}},
    {191, {{"DZIAL", 'C', 4}}},
    {195, {{"DATAP", 'D', 8}, {"NRZLEC", 'C', 8}, {"NRKAWY", 'C', 6}, {"SYMBOL", 'C', 8}}},
    {196, {{"NRRAP", 'C', 8}, {"NRKAWY", 'C', 6}, {"DATAR", 'D', 8}, {"BLOKADA", 'C', 1}}},
    {197, {{"NRRAP", 'C', 8}, {"NRPOZ", 'C', 3}}},
    {198, {{"NRRAP", 'C', 8}, {"NRPOZ", 'C', 3}}},
    {199, {{"NRRAP", 'C', 8}, {"SYMBOL", 'C', 8}, {"NRMAG", 'C', 3}}},
    {208, {{"NRRAP", 'C', 8}, {"SYMBOL", 'C', 8}}},
    {209, {{"NRRAP", 'C', 8}, {"SYMBOL", 'C', 8}}},
    {204, {{"NRKALK", 'C', 7}, {"DATAK", 'D', 8}}},
    {205, {{"NRKALK", 'C', 7}, {"SYMBOL", 'C', 8}}},
    {206, {{"NRKALK", 'C', 7}, {"SYMBOL", 'C', 8}}},
    {207, {{"NRKALK", 'C', 7}, {"SYMBOL", 'C', 8}}},
    {201, {{"DATA", 'D', 8}, {"TYPKOSZT", 'C', 2}, {"GRUPA", 'C', 3}}},
    {202, {{"TYPKOSZT", 'C', 2}}},
    {203, {{"GRUPA", 'C', 3}}},
    {192, {{"KOD", 'C', 3}, {"NAZWISKO", 'C', 30}}},
    {193, {{"KOD", 'C', 2}}},
    {194, {}},
    {109, {}},
    {220, {}},
    {221, {}},
    {222, {}},
    {223, {}},
    {234, {}},
    {301, {}},
};

}  // namespace tables_test
