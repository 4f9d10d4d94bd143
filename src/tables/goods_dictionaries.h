// The sales-side and goods-side module dictionaries: invoices and
// deliveries (BO_FAKTURY), corrections (BO_KOREKTY), contracts, offers,
// pro-forma invoices and orders (BO_UMOWY), the price list (BO_CENNIK),
// warehouse master data (BO_MAGAZYN), warehouse documents (BO_OBROTY) and
// production (BO_PRODUKCJA).
//
// They define the file formats of the family's other modules' tables; the
// catalogue asks them in its fixed order, BO_FAKTURY and BO_UMOWY only while
// the invoice-and-contract switch (OPUM) is on.  Each answers a fresh
// descriptor of a number it defines, else empty.  Their rows are data, in
// tables/dictionaries/ (one file per dictionary).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "tables/descriptor.h"

namespace tables {

std::optional<TableDesc> BO_FAKTURY(int number);
std::optional<TableDesc> BO_KOREKTY(int number);
std::optional<TableDesc> BO_UMOWY(int number);
std::optional<TableDesc> BO_CENNIK(int number);
std::optional<TableDesc> BO_MAGAZYN(int number);
std::optional<TableDesc> BO_OBROTY(int number);
std::optional<TableDesc> BO_PRODUKCJA(int number);

// The numbers a dictionary defines, in its list's order; empty for a name
// that is not one of the seven above.
std::vector<int> goods_dictionary_numbers(std::string_view dictionary);

// Field groups shared by several tables: each appends its fields to the
// descriptor's required fields and gives the descriptor back.
// POLAFA invoice header, POLAFP invoice item, POLAWEW / POLAWEWP internal
// document header / item, POLAOS packaging settlement, POLAZAL advance
// invoice, POLAZALIFA advance settlement link, POLAUM / POLAUMS contract
// header / order header extension, POLAUP / POLAUPS contract item / order
// item extension, POLAUMN note line.
TableDesc POLAFA(TableDesc d);
TableDesc POLAFP(TableDesc d);
TableDesc POLAWEW(TableDesc d);
TableDesc POLAWEWP(TableDesc d);
TableDesc POLAOS(TableDesc d);
TableDesc POLAZAL(TableDesc d);
TableDesc POLAZALIFA(TableDesc d);
TableDesc POLAUM(TableDesc d);
TableDesc POLAUMS(TableDesc d);
TableDesc POLAUP(TableDesc d);
TableDesc POLAUPS(TableDesc d);
TableDesc POLAUMN(TableDesc d);
// The names of the twelve groups, in the order above.
const std::vector<std::string_view>& field_group_names();
// Appends group `name` to `d`; false for a name that is no group.
bool append_field_group(std::string_view name, TableDesc& d);

// The width of the goods index SWW in the goods table 71 of the current
// data set.  Table 71 is opened (letters O and E) when it is not open, and
// closed again afterwards; the selected work area stays selected.  5 when
// the table cannot be opened or has no SWW.
int DLIND();

// Registers BO_*, the field groups and DLIND in the routine registry.
void register_goods_dictionaries();

}  // namespace tables
