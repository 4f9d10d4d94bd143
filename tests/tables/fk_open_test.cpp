// Every FK descriptor opened with "AP" on an empty folder.  The FK tables
// proper are created from their full field lists by the FK layer; the
// descriptors alone hold only the fields every open enforces, so some of
// them cannot make a usable table on their own.  Each case says what the
// open does with the descriptor alone.
#include "table_fixture.h"

#include "tables/fk_dictionary.h"
#include "tables/table_open.h"

namespace tables_test {
namespace {

using tables::TableDesc;

enum class Outcome {
  kOpened,        // table created, indexes built
  kNoFields,      // nothing to create from: the open fails (file missing)
  kNoWidthField,  // a width copied from a field the list lacks: creation refused
  kKeyField,      // an index key names a field the list lacks: the table made is removed
};

struct Case {
  int no;
  Outcome outcome;
};

const Case kCases[] = {
    {117, Outcome::kOpened},       {118, Outcome::kNoFields},     {119, Outcome::kNoFields},
    {120, Outcome::kOpened},       {121, Outcome::kNoFields},     {122, Outcome::kKeyField},
    {123, Outcome::kKeyField},     {124, Outcome::kKeyField},     {125, Outcome::kNoWidthField},
    {126, Outcome::kNoFields},     {128, Outcome::kNoFields},     {129, Outcome::kKeyField},
    {130, Outcome::kKeyField},     {131, Outcome::kKeyField},     {132, Outcome::kNoFields},
    {133, Outcome::kNoWidthField}, {134, Outcome::kNoWidthField}, {135, Outcome::kNoWidthField},
    {136, Outcome::kKeyField},     {137, Outcome::kNoFields},     {138, Outcome::kKeyField},
    {139, Outcome::kNoFields},     {140, Outcome::kKeyField},     {141, Outcome::kOpened},
    {142, Outcome::kOpened},       {143, Outcome::kOpened},       {144, Outcome::kNoFields},
    {145, Outcome::kKeyField},     {146, Outcome::kNoFields},     {147, Outcome::kOpened},
    {148, Outcome::kOpened},       {149, Outcome::kOpened},       {231, Outcome::kOpened},
    {256, Outcome::kOpened},       {257, Outcome::kOpened},       {258, Outcome::kOpened},
};

std::string expected_structure(const TableDesc& d) {
  std::string s;
  for (const tables::FieldReq& f : d.fields) {
    int w = std::get<int>(f.width), dec = std::get<int>(f.dec);
    if (f.type == 'D') w = 8;
    if (f.type == 'L') w = 1;
    if (f.type == 'M') w = 10;
    s += f.name + " " + f.type + std::to_string(w) + (dec ? "." + std::to_string(dec) : "") + ";";
  }
  return s;
}

class FkOpen : public TablesTest {};

TEST_F(FkOpen, EveryDescriptorOnAnEmptyFolder) {
  ASSERT_EQ(std::size(kCases), tables::fk_numbers().size());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.no);
    std::filesystem::remove_all(root_ + "/DANE");
    std::filesystem::create_directory(root_ + "/DANE");
    alerts_.clear();
    TableDesc d = *tables::ZEVAFILE(c.no);
    tables::ZEVAPREPARE(d, {}, nullptr, kData);

    bool ok = tables::ZEVAOPEN(c.no, {}, "AP", nullptr, kData);
    EXPECT_EQ(ok, c.outcome == Outcome::kOpened);
    EXPECT_EQ(areas_->selected(), c.no);
    switch (c.outcome) {
      case Outcome::kNoFields:
        EXPECT_FALSE(exists(d.file));
        ASSERT_EQ(alerts_.size(), 1u);
        break;
      case Outcome::kNoWidthField:
        EXPECT_FALSE(exists(d.file));
        ASSERT_EQ(alerts_.size(), 1u);
        EXPECT_EQ(alerts_[0].rfind("Błąd tworzenia zbioru " + xb::cp852_to_utf8(d.table_path()) +
                                       ";Błędne odwołanie do pola KONTO (LEN)",
                                   0),
                  0u)
            << alerts_[0];
        break;
      case Outcome::kKeyField:
        // The table made for the failed open is removed with its indexes.
        EXPECT_FALSE(exists(d.file));
        for (const tables::IndexEntry& e : d.indexes) EXPECT_FALSE(exists(e.file)) << e.file;
        ASSERT_EQ(alerts_.size(), 1u);
        EXPECT_EQ(alerts_[0].rfind("Błąd tworzenia indeksów zbioru " + d.table_path() + ";", 0), 0u)
            << alerts_[0];
        break;
      case Outcome::kOpened: {
        EXPECT_TRUE(alerts_.empty()) << alerts_[0];
        EXPECT_EQ(area(c.no).alias(), d.alias);
        EXPECT_EQ(open_structure(c.no), expected_structure(d));
        ASSERT_EQ(area(c.no).order_count(), int(d.indexes.size()));
        std::vector<std::string> inodes;
        for (size_t n = 0; n < d.indexes.size(); ++n) {
          EXPECT_TRUE(exists(d.indexes[n].file)) << d.indexes[n].file;
          EXPECT_EQ(area(c.no).order(int(n) + 1)->key_text(), d.indexes[n].key);
          EXPECT_EQ(area(c.no).order(int(n) + 1)->for_text(), d.indexes[n].for_text);
          inodes.push_back(inode(d.indexes[n].file));
        }
        EXPECT_EQ(area(c.no).order_number(), d.indexes.empty() ? 0 : 1);
        // The next open finds every key as written: nothing is rebuilt.
        tables::ZEVACLOSE(c.no);
        tables::ERASECHECKED();
        ASSERT_TRUE(tables::ZEVAOPEN(c.no, {}, "", nullptr, kData));
        for (size_t n = 0; n < d.indexes.size(); ++n) EXPECT_EQ(inode(d.indexes[n].file), inodes[n]);
        break;
      }
    }
    tables::DBCLOSEANY();
  }
}

}  // namespace
}  // namespace tables_test
