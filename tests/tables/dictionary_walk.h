// Walking a module dictionary's catalogue numbers on fixture tables.
//
// A dictionary's required fields are a minimum: keys, FOR conditions and
// fills name fields the list lacks.  A walk case gives, by hand, the fields
// an existing installation's table holds beside the required ones (name,
// type, width, decimals); the walk makes that table as an older program
// left it, opens it through the catalogue and checks what every open must
// do with it:
//   - the fixture holds the required fields except those with a fill (they
//     are added and filled) and the first text field wider than 1, which is
//     one character narrower (it is widened, its values kept);
//   - six records carry Polish letters and NUL-bearing ids in every text
//     field;
//   - the open succeeds without a message; the structure (read back by
//     python3-dbf) holds every required field, at least as wide;
//   - every index is open with the descriptor's key and FOR texts byte for
//     byte, holds exactly the records its FOR accepts, in key order;
//   - a second open (checked anew) reuses every index file and the table.
// The creation from the descriptor alone (the letter A on an empty folder)
// is pinned per number by `creation_alone`: what it gives, and that a
// refused or failed creation leaves no file behind.
#pragma once

#include <string>
#include <vector>

#include "table_fixture.h"
#include "walk_case.h"
#include "tables/descriptor.h"

namespace tables_test {

// What opening with "AP" on an empty folder does with the descriptor alone.
enum class Creation {
  kOpened,     // created, every index built
  kNoFields,   // no required fields: nothing to create, the open fails
  kWidthRef,   // a width or decimals copied from a field the list lacks:
               // "Błąd tworzenia zbioru ...;Błędne odwołanie do pola ..."
  kKeyField,   // a key or FOR names a field the list lacks: "Błąd tworzenia
               // indeksów zbioru ...;", and the created table is removed
};

// Expected sums over the catalogue numbers of one dictionary or Part.
struct ExpectedCounts {
  const char* name;          // "BO_FAKTURY", ...
  std::vector<int> numbers;  // every number it defines
  size_t fields;             // required-field entries of all its tables
  size_t index_files;        // index entries of all its tables
};

class DictionaryWalk : public TablesTest {
 protected:
  // Registers, beside the fixture's routines, the table engine's and the
  // frame's (FIELDPOS, EQ, XROUND ...), which keys and fills call.
  void SetUp() override;

  // Walks one case (see above); failures are reported through gtest with
  // the number traced.  `timing`, when given, gets the seconds the first
  // open (structure update and index build) took.
  void walk(const WalkCase& c, double* timing = nullptr);

  // The creation from the descriptor alone; checks the outcome is `expect`
  // and that a failed creation leaves neither table nor index files.
  void creation_alone(int number, Creation expect);

  // Compares the catalogue (in the switch state set by the caller) with the
  // expected counts: every number defined, the number of tables, the sums
  // of required fields and of index entries.
  void compare_counts(const ExpectedCounts& e);

  // The structure of table `file` of the data folder as python3-dbf reads
  // it: "NAME C10;..." ("?" when the reader fails); the record count goes
  // to `records`.  Empty when python3-dbf is missing.
  std::string python_structure(const std::string& file, int* records);

  // Empties the data folder.
  void fresh_folder();
  // The fixture's structure for descriptor `d` and the extras (see above);
  // `narrowed` gets the index of the narrowed field or -1.
  static std::vector<dbf::FieldDef> fixture_fields(const tables::TableDesc& d, const std::vector<FixtureField>& extra,
                                                   int* narrowed);
  // A fixture record value of a field, record 0..5.
  static xb::Value fixture_value(const dbf::FieldDef& f, int record);
};

}  // namespace tables_test
