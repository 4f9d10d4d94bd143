/*
 * Keeps one run-long map from catalogue number to work area and file. The map is ordered by
 * number, so the scans by area answer the entry with the lowest number that holds the area.
 */
#include "tables/alias_dict.h"

#include <map>

#include "tables/catalogue.h"

namespace tables {
namespace {

std::map<int, AliasEntry>& dict() {
  static std::map<int, AliasEntry> d;
  return d;
}

}  // namespace

void SELDICTINIT() { dict().clear(); }

std::optional<AliasEntry> SELDICTPUT(int number, int area, std::optional<std::string> file) {
  if (!file) {
    std::optional<TableDesc> d = ZEVAFILE(number);
    // A number nobody defines stores an empty file name.
    file = d ? d->file : std::string();
  }
  std::optional<AliasEntry> prev;
  auto it = dict().find(number);
  if (it != dict().end()) prev = it->second;
  // A second put for the same number replaces its entry and answers the old one.
  dict()[number] = AliasEntry{area, *file};
  return prev;
}

std::optional<AliasEntry> SELDICTREMOVE(int number) {
  auto it = dict().find(number);
  if (it == dict().end()) return std::nullopt;
  AliasEntry e = it->second;
  dict().erase(it);
  return e;
}

int SELDICTSCAN(int number) {
  auto it = dict().find(number);
  return it == dict().end() ? 0 : it->second.area;
}

int SELDICTSTATSCAN(int area) {
  for (const auto& [number, e] : dict())
    if (e.area == area) return number;
  // With no entry, an area counts as its own number.
  return area;
}

std::string SELDICTTBLSCAN(int area) {
  for (const auto& [number, e] : dict())
    if (e.area == area) return e.file;
  return {};
}

}  // namespace tables
