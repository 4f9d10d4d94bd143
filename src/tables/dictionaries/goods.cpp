// What the seven dictionaries share: their numbers, DLIND, and their names
// in the routine registry.
#include <utility>

#include "dbf/work_areas.h"
#include "tables/dictionaries/dict_rows.h"
#include "tables/goods_dictionaries.h"
#include "tables/table_open.h"
#include "xbase/args.h"
#include "xbase/routines.h"

namespace tables {
namespace {

using Lookup = std::optional<TableDesc> (*)(int);
using Rows = const std::vector<dict_rows::Row>& (*)();

// One entry of the routine registry's goods dictionaries. `name` is matched and registered as it
// stands. `lookup` answers the registered routine. `rows` supplies the numbers that
// goods_dictionary_numbers reports.
struct GoodsDictionary {
  std::string_view name;
  Lookup lookup;
  Rows rows;
};

// Names are compared exactly, with case, by both goods_dictionary_numbers and
// register_goods_dictionaries; the first entry with a matching name wins.
const GoodsDictionary kDictionaries[] = {
    {"BO_FAKTURY", BO_FAKTURY, dict_rows::faktury_rows},   {"BO_KOREKTY", BO_KOREKTY, dict_rows::korekty_rows},
    {"BO_UMOWY", BO_UMOWY, dict_rows::umowy_rows},         {"BO_CENNIK", BO_CENNIK, dict_rows::cennik_rows},
    {"BO_MAGAZYN", BO_MAGAZYN, dict_rows::magazyn_rows},   {"BO_OBROTY", BO_OBROTY, dict_rows::obroty_rows},
    {"BO_PRODUKCJA", BO_PRODUKCJA, dict_rows::produkcja_rows},
};

// The work area number whose SWW field width DLIND reports.
constexpr int kGoodsTable = 71;
// DLIND returns this width when no work areas are installed, area 71 is missing, the open fails or
// no SWW field comes back.
constexpr int kDefaultIndexWidth = 5;

// An empty lookup becomes a nil value, so the registered routine gives nil for a number the
// dictionary does not define.
xb::Value desc_or_nil(const std::optional<TableDesc>& d) { return d ? to_value(*d) : xb::Value(); }

}  // namespace

// An unknown dictionary name gives an empty vector, not an error.
std::vector<int> goods_dictionary_numbers(std::string_view dictionary) {
  for (const GoodsDictionary& d : kDictionaries)
    if (d.name == dictionary) return dict_rows::numbers_of(d.rows());
  return {};
}

// The selection is saved first and put back on every path that touches the areas, so a caller's
// selected area survives the call.
int DLIND() {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (areas == nullptr || areas->area(kGoodsTable) == nullptr) return kDefaultIndexWidth;
  const int selected = areas->selected();
  const bool was_open = areas->area(kGoodsTable)->in_use();
  int width = kDefaultIndexWidth;
  // The short circuit calls ZEVAOPEN only when the area was closed on entry.
  if (was_open || ZEVAOPEN(kGoodsTable, {}, "OE")) {
    dbf::WorkArea& goods = *areas->area(kGoodsTable);
    if (const dbf::Field* f = goods.field(goods.field_pos("SWW"))) width = f->len();
    // It closes only what this call opened, so an area the caller had open stays open.
    if (!was_open) ZEVACLOSE(kGoodsTable);
  }
  areas->select_number(selected);
  return width;
}

// Routines are defined in this order: the seven dictionaries, then one per field group, then
// DLIND.
void register_goods_dictionaries() {
  for (const GoodsDictionary& d : kDictionaries) {
    // The function pointer is copied into the lambda, so the routine does not depend on the loop
    // variable.
    Lookup lookup = d.lookup;
    xb::routines::define(d.name,
                         [lookup](xb::Args a) { return desc_or_nil(lookup(xb::int_arg(a, 0))); });
  }
  for (std::string_view g : field_group_names()) {
    // The name is copied into an owned string, because the routine's lambda keeps it and uses it
    // on every call.
    std::string name(g);
    xb::routines::define(name, [name](xb::Args a) {
      // An argument that does not convert to a descriptor is handed back unchanged, and no group
      // is appended.
      std::optional<TableDesc> d = from_value(xb::arg(a, 0), false);
      if (!d) return xb::arg(a, 0);
      append_field_group(name, *d);
      xb::Value out = to_value(*d);
      // Writing the result back into argument 0 lets a caller that passed a variable see the
      // extended descriptor. With no arguments, only the return value carries it.
      if (!a.empty()) a[0] = out;
      return out;
    });
  }
  xb::routines::define("DLIND", [](xb::Args) { return xb::Value(DLIND()); });
}

}  // namespace tables
