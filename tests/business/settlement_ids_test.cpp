// Document ids: the counter's bytes, the numeric form, the allocation on
// real id and document tables, by one station and by two at once.
#include <cstdio>
#include <set>

#include <unistd.h>

#include "settlement_fixture.h"
#include "tables/timed_locks.h"

namespace settlement_test {
namespace {

TEST(SettlementIds, NextIdBytes) {
  const struct {
    std::string from, to;
  } cases[] = {
      {id(0, 0, 0, 0, 0), id(0, 0, 0, 0, 1)},         // after "no id" comes the first id
      {id(0, 0, 0, 0, 31), id(0, 0, 0, 0, 33)},       // blank skipped
      {id(0, 0, 0, 0, 33), id(0, 0, 0, 0, 35)},       // double quote skipped
      {id(0, 0, 0, 0, 38), id(0, 0, 0, 0, 40)},       // apostrophe skipped
      {id(0, 0, 0, 0, 127), id(0, 0, 0, 1, 0)},       // carry
      {id(0, 0, 0, 31, 127), id(0, 0, 0, 33, 0)},     // carry into a skipped byte
      {id(0, 127, 127, 127, 127), id(1, 0, 0, 0, 0)}, // carry through
      {id(127, 127, 127, 127, 127), id(0, 0, 0, 0, 1)},  // wraps past "no id"
      {std::string("\x01", 1), id(0, 0, 0, 0, 2)},    // a short id is NUL-padded
  };
  for (const auto& c : cases) EXPECT_EQ(biz::next_id(c.from), c.to) << int(c.from.back());
}

TEST(SettlementIds, NumericForm) {
  const struct {
    std::string id;
    double n;
  } cases[] = {
      {id(0, 0, 0, 0, 1), 1},
      {id(0, 0, 0, 1, 0), 128},
      {id(0, 0, 0, 0, 0), 0},
      {id(1, 0, 0, 0, 0), 268435456.0},
      {id(127, 127, 127, 127, 127), 34359738367.0},
  };
  for (const auto& c : cases) EXPECT_EQ(biz::KONWERTID(c.id), c.n);
}

class SettlementAlloc : public SettlementTest {};

// NEXTDOKID needs the id table open.
TEST_F(SettlementAlloc, NextIdWithoutTheIdTable) {
  EXPECT_TRUE(biz::NEXTDOKID(xb::Value(id(0, 0, 0, 0, 1))).is_nil());
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "Nie udało się wygenerować identyfikatora.");
  ASSERT_TRUE(open_shared(64));
  EXPECT_EQ(biz::NEXTDOKID(xb::Value(id(0, 0, 0, 0, 31))).str(), id(0, 0, 0, 0, 33));
}

// Ids follow one another, each document carries its id and number, and a
// freed id is reused as a record, not as an id.
TEST_F(SettlementAlloc, OneStation) {
  ASSERT_TRUE(open_shared(65));
  ASSERT_TRUE(open_shared(64));
  tables::ZEVACLOSE(64);  // DO_NEW opens it itself
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(biz::DO_NEW());
  EXPECT_EQ(area(65).reccount(), 3u);
  EXPECT_EQ(std::string(area(65).field_raw(area(65).field_pos("DOKID"))), id(0, 0, 0, 0, 3));
  EXPECT_EQ(field(65, "NDOKID").num(), 3);
  EXPECT_FALSE(area(64).in_use()) << "closed again when opened by DO_NEW";
  ASSERT_TRUE(open_shared(64));
  EXPECT_EQ(ids_in_order(), (std::vector<std::string>{id(0, 0, 0, 0, 1), id(0, 0, 0, 0, 2), id(0, 0, 0, 0, 3)}));
  EXPECT_TRUE(biz::DELIDOBR(id(0, 0, 0, 0, 2)));
  EXPECT_FALSE(biz::DELIDOBR(id(0, 0, 0, 0, 9)));
  ASSERT_TRUE(biz::DO_NEW());
  EXPECT_EQ(ids_in_order(), (std::vector<std::string>{id(0, 0, 0, 0, 1), id(0, 0, 0, 0, 3), id(0, 0, 0, 0, 4)}));
  EXPECT_EQ(area(64).reccount(), 3u) << "the freed record was reused";
}

// A missing id table is not created: a new one would hand out the
// documents' ids again.
TEST_F(SettlementAlloc, MissingIdTableIsNotCreated) {
  ASSERT_TRUE(open_shared(65));
  EXPECT_FALSE(biz::DO_NEW());
  EXPECT_FALSE(exists("IDOBROT.DBF"));
  EXPECT_EQ(area(65).reccount(), 0u);
  EXPECT_FALSE(alerts_.empty());
}

// The carry at 0x7F on the table: the next id after ....,0x7F.
TEST_F(SettlementAlloc, CarryOnTheTable) {
  ASSERT_TRUE(open_shared(65));
  ASSERT_TRUE(open_shared(64));
  ASSERT_TRUE(area(64).append_blank().is_ok());
  ASSERT_TRUE(area(64).put_raw(area(64).field_pos("DOKID"), id(0, 0, 0, 0, 127)).is_ok());
  ASSERT_TRUE(area(64).commit().is_ok());
  ASSERT_TRUE(area(64).unlock().is_ok());
  ASSERT_TRUE(biz::DO_NEW());
  EXPECT_EQ(std::string(area(65).field_raw(area(65).field_pos("DOKID"))), id(0, 0, 0, 1, 0));
  EXPECT_EQ(field(65, "NDOKID").num(), 128);
}

// Two stations allocating 200 ids each on one id table: no id twice, no
// gap, every document carries its own id.
TEST_F(SettlementAlloc, TwoStationsNeverShareAnId) {
  ASSERT_TRUE(open_shared(65));
  ASSERT_TRUE(open_shared(64));
  tables::DBCLOSEANY();
  zv_test::Channel go;
  auto station = [&]() {
    // The headless console does not wait: a station sleeps a little
    // between two lock attempts, as a user's station would.
    tables::set_pause([](double) {
      ::usleep(20000);
      return 0;
    });
    if (!open_shared(65)) return 2;
    go.tell_parent('r');
    if (go.from_parent() != 'g') return 3;
    for (int i = 0; i < 200; ++i)
      if (!biz::DO_NEW()) {
        for (const std::string& t : alerts_) std::fprintf(stderr, "station: %s\n", t.c_str());
        return 4;
      }
    tables::DBCLOSEANY();
    return 0;
  };
  xb::memvar::make_public("PRNTR") = 120.0;
  pid_t a = zv_test::spawn(station);
  pid_t b = zv_test::spawn(station);
  EXPECT_EQ(go.from_child(), 'r');
  EXPECT_EQ(go.from_child(), 'r');
  go.tell_child('g');
  go.tell_child('g');
  EXPECT_EQ(zv_test::join(a), 0);
  EXPECT_EQ(zv_test::join(b), 0);
  ASSERT_TRUE(open_shared(64));
  const std::vector<std::string> ids = ids_in_order();
  ASSERT_EQ(ids.size(), 400u);
  std::string expect = biz::no_id();
  for (const std::string& got : ids) {
    expect = biz::next_id(expect);
    ASSERT_EQ(got, expect);
  }
  ASSERT_TRUE(open_shared(65));
  std::set<std::string> docs;
  dbf::WorkArea& d = area(65);
  for (dbf::Status s = d.go_top(); s.is_ok() && !d.eof(); s = d.skip(1)) {
    std::string one(d.field_raw(d.field_pos("DOKID")));
    EXPECT_EQ(field(65, "NDOKID").num(), biz::KONWERTID(one));
    docs.insert(one);
  }
  EXPECT_EQ(docs.size(), 400u);
}

// An id appended to the document table itself: a removed record is reused;
// without the document table open nothing is added.
TEST_F(SettlementAlloc, IdAppendedToTheDocumentTable) {
  EXPECT_FALSE(biz::ADDIDOBR(id(0, 0, 0, 1, 0))) << "document table not open";
  ASSERT_TRUE(open_shared(65));
  dbf::WorkArea& d = area(65);
  ASSERT_TRUE(biz::ADDIDOBR(id(0, 0, 0, 1, 0)));
  ASSERT_EQ(d.reccount(), 1u);
  EXPECT_EQ(std::string(d.field_raw(d.field_pos("DOKID"))), id(0, 0, 0, 1, 0));
  ASSERT_TRUE(tables::LOCKREC());
  ASSERT_TRUE(tables::remove_current(d).is_ok());
  ASSERT_TRUE(d.commit().is_ok());
  ASSERT_TRUE(d.unlock().is_ok());
  ASSERT_TRUE(biz::ADDIDOBR(id(0, 0, 0, 1, 1)));
  EXPECT_EQ(d.reccount(), 1u) << "the removed record reused";
  EXPECT_FALSE(d.deleted());
  EXPECT_EQ(std::string(d.field_raw(d.field_pos("DOKID"))), id(0, 0, 0, 1, 1));
}

}  // namespace
}  // namespace settlement_test
