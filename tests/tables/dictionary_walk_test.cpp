// The dictionary walk on FK tables: the walk's own checks hold on tables
// whose behaviour the FK dictionary's tests pin already.
#include "dictionary_walk.h"

namespace tables_test {
namespace {

class FkWalk : public DictionaryWalk {};

TEST_F(FkWalk, OlderTablesOpenWithTheirIndexes) {
  const WalkCase cases[] = {
      {131, {{"KONTO", 'C', 13}, {"NAZWA", 'C', 40}}},
      {133, {{"KONTO", 'C', 13}, {"MM", 'C', 2}}},
      {138, {{"KONTO", 'C', 13}}},
      {120, {}},
  };
  for (const WalkCase& c : cases) walk(c);
}

TEST_F(FkWalk, CreationFromTheDescriptorAlone) {
  creation_alone(120, Creation::kOpened);
  creation_alone(118, Creation::kNoFields);
  creation_alone(125, Creation::kWidthRef);
  creation_alone(131, Creation::kKeyField);
}

TEST_F(FkWalk, CountsComparedWithTheCatalogue) {
  // 117: 3 fields and 14 month pairs, 2 indexes; 120: 1 field, no index.
  compare_counts({"two FK tables", {117, 120}, 32, 2});
}

}  // namespace
}  // namespace tables_test
