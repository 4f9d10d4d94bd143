/*
 * Checks merge_structure, which reconciles a table's fields with a descriptor's required fields
 * and returns the merged list, whether it changed, an error text and the positions whose fills
 * must run. Without exact, missing fields are appended, narrower ones widened and wider or
 * unlisted fields kept; with exact the descriptor's width is taken, except where it is zero.
 * Widths may also be copied from another field, including one added earlier in the same merge.
 */
#include <gtest/gtest.h>

#include "tables/fill_rules.h"
#include "tables/structure_merge.h"
#include "xbase/cp852.h"

namespace tables {
namespace {

using dbf::FieldDef;

// Renders each field as "NAME Tlen[.dec];" so a whole structure compares as one string.
std::string show(const std::vector<FieldDef>& fs) {
  std::string s;
  for (const FieldDef& f : fs)
    s += f.name + " " + f.type + std::to_string(f.len) + (f.dec ? "." + std::to_string(f.dec) : "") + ";";
  return s;
}

TEST(StructureMerge, Cases) {
  struct Case {
    const char* name;
    std::vector<FieldDef> file;
    std::vector<FieldReq> req;
    bool exact;
    const char* want;  // structure after the merge
    bool changed;
  };
  // Worked example: N17.0 asked to be N15.2 keeps its 17 integer places and adds a point and two
  // decimals, 17+3 = N20.2; N10.4 against N12.2 needs 9 integer places, 9+1+4 = N14.4. A width
  // named by another field copies its length, looked up in any case. A memo asked for width 1
  // becomes M10.
  const Case cases[] = {
      {"missing field appended", {{"KONTO", 'C', 13, 0}}, {C("NAZWA", 40)}, false, "KONTO C13;NAZWA C40;", true},
      {"wider kept", {{"KONTO", 'C', 12, 0}}, {C("KONTO", 10)}, false, "KONTO C12;", false},
      {"narrower widened", {{"KONTO", 'C', 8, 0}}, {C("KONTO", 10)}, false, "KONTO C10;", true},
      {"exact narrows", {{"KONTO", 'C', 12, 0}}, {C("KONTO", 10)}, true, "KONTO C10;", true},
      {"exact widens", {{"KONTO", 'C', 8, 0}}, {C("KONTO", 10)}, true, "KONTO C10;", true},
      {"names trimmed, any case", {{"KONTO", 'C', 13, 0}}, {C(" konto ", 13)}, false, "KONTO C13;", false},
      {"other fields kept", {{"X", 'N', 3, 0}, {"KONTO", 'C', 13, 0}}, {C("KONTO", 13)}, false,
       "X N3;KONTO C13;", false},
      {"decimals short keep integer digits", {{"KWOTA", 'N', 17, 0}}, {N("KWOTA", 15, 2)}, false,
       "KWOTA N20.2;", true},
      {"width short keeps decimals", {{"KWOTA", 'N', 10, 4}}, {N("KWOTA", 12, 2)}, false, "KWOTA N14.4;", true},
      {"plain widening", {{"KWOTA", 'N', 12, 2}}, {N("KWOTA", 17, 2)}, false, "KWOTA N17.2;", true},
      {"exact takes the descriptor", {{"KWOTA", 'N', 17, 0}}, {N("KWOTA", 15, 2)}, true, "KWOTA N15.2;", true},
      {"width from another field", {{"KONTO", 'C', 15, 0}}, {C("KONTO4", std::string("KONTO"))}, false,
       "KONTO C15;KONTO4 C15;", true},
      {"width from a field added earlier", {}, {C("KONTO", 9), C("KONTOP", std::string("konto"))}, false,
       "KONTO C9;KONTOP C9;", true},
      {"zero width accepts any", {{"LINIA", 'C', 200, 0}}, {C("LINIA", 0)}, true, "LINIA C200;", false},
      {"fixed widths", {}, {D("DATA"), L("OK"), M("OPIS", 1)}, false, "DATA D8;OK L1;OPIS M10;", true},
  };
  for (const Case& c : cases) {
    MergeResult r = merge_structure(c.file, c.req, c.exact);
    EXPECT_TRUE(r.ok()) << c.name << ": " << r.error;
    EXPECT_EQ(show(r.fields), c.want) << c.name;
    EXPECT_EQ(r.changed, c.changed) << c.name;
  }
}

TEST(StructureMerge, Errors) {
  // A width copied from a field absent from both lists, a type differing from the descriptor, and
  // a zero width for a field the file lacks all fail.
  MergeResult r = merge_structure({{"X", 'C', 1, 0}}, {C("KONTO4", std::string("KONTO"))}, false);
  EXPECT_EQ(r.error, xb::pl("Błędne odwołanie do pola KONTO (LEN)"));
  r = merge_structure({{"KONTO", 'N', 5, 0}}, {C("KONTO", 13)}, false);
  EXPECT_EQ(r.error, xb::pl("Niezgodność typu pola KONTO z wzorcem"));
  r = merge_structure({}, {C("LINIA", 0)}, false);
  EXPECT_FALSE(r.ok());
}

TEST(StructureMerge, FillsRegisteredForAddedAndWidenedOnly) {
  auto fill = fill_const(1);
  std::vector<FieldReq> req = {C("A", 5, fill), C("B", 5, fill), C("C", 5, fill), C("D", 5, fill)};
  std::vector<FieldDef> file = {{"A", 'C', 5, 0}, {"B", 'C', 3, 0}, {"C", 'C', 9, 0}};
  MergeResult r = merge_structure(file, req, false);
  std::vector<int> at;
  for (auto& [pos, b] : r.fills) at.push_back(pos);
  // Positions are zero-based: B widened from 3 to 5 is 1 and D added is 3; A, already 5, and C,
  // wider at 9, get no fill.
  EXPECT_EQ(at, (std::vector<int>{1, 3}));
  r = merge_structure(file, req, true);  // exact: no fills for replaced fields
  at.clear();
  for (auto& [pos, b] : r.fills) at.push_back(pos);
  // With exact, B is replaced at the descriptor's width and gets no fill; only the added D keeps
  // one.
  EXPECT_EQ(at, (std::vector<int>{3}));
}

}  // namespace
}  // namespace tables
