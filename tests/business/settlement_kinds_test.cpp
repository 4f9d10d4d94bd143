// Table 65's side indexes when the user kinds change: a station that read
// the kinds before the change keeps the table open while one that read
// them after opens it too (no refusal, no rebuild under the other, the
// user told once), and a station alone rebuilds; the texts an index file
// may hold in place of the kinds now read; kinds that cannot be written
// into an index condition.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/processes.h"
#include "xbase/cp852.h"
#include "settlement_fixture.h"

namespace settlement_test {
namespace {

constexpr const char* kMaHead = "FIELD->RODZAJ$\"FA.KF.KW.IW.PP.NW.AW.BW.FW.RD.PF.PM.SP.VP";
constexpr const char* kUnsettled = "\".and.!EQ(FIELD->WARTOSC,FIELD->ROZLICZONE)";

class SettlementKinds : public SettlementTest {
 protected:
  // The FOR text of the open order of table 65 held in `file`, "?" when none.
  std::string open_for(const char* file) {
    dbf::WorkArea& a = area(65);
    for (int n = 1; n <= a.order_count(); ++n) {
      const std::string& name = a.order(n)->file_name();
      if (name.size() >= std::string(file).size() && name.ends_with(file)) return a.order(n)->for_text();
    }
    return "?";
  }
  // A new run of the program: the kinds are read again at the next open.
  void new_run() {
    tables::DBCLOSEANY();
    biz::EMPTYDRDLIST();
    tables::forget_document_kinds();
    tables::ERASECHECKED();
  }
};

// One station has table 65 open with the kinds it read before they
// changed; another starts after the change and opens the table shared.
TEST_F(SettlementKinds, SecondStationAfterAChangeOpensAndIsTold) {
  make_kinds({{"ZA", "W"}, {"ZB", "M"}});
  ASSERT_TRUE(open_shared(64));
  ASSERT_TRUE(open_shared(65));
  new_run();
  const std::string old_ma = std::string(kMaHead) + "ZA.\"";
  zv_test::Channel first;
  pid_t before = zv_test::spawn([&]() {
    // The parent hears either way, so a failure here never leaves it waiting.
    const bool ready = open_shared(65) && open_for("DOKOMA.NTX") == old_ma;
    first.tell_parent(ready ? 'r' : 'x');
    if (!ready) return 2;
    if (first.from_parent() != 'g') return 4;
    // The other station's document of a new kind goes in by the texts the
    // files hold, whoever writes it.
    if (!biz::DO_NEW()) return 5;
    tables::DBCLOSEANY();
    return 0;
  });
  const char ready = first.from_child();
  if (ready != 'r') {
    EXPECT_EQ(zv_test::join(before), 0);
  }
  ASSERT_EQ(ready, 'r');
  make_kinds({{"ZA", "W"}, {"ZD", "W"}});
  const std::string index_before = inode("DOKOMA.NTX");
  pid_t after = zv_test::spawn([&]() {
    // Opened as the user's screens do, with messages.
    const bool opened = tables::ZEVAOPEN(65, {}, "HAP", nullptr, kData);
    for (const std::string& t : alerts_) std::fprintf(stderr, "second station: %s\n", t.c_str());
    if (!opened) return 2;
    if (open_for("DOKOMA.NTX") != old_ma) return 3;
    if (alerts_.size() != 1 || alerts_[0].find("innych rodzajów dokumentów") == std::string::npos) return 4;
    if (!biz::DO_NEW()) return 5;
    tables::DBCLOSEANY();
    tables::ERASECHECKED();
    if (!tables::ZEVAOPEN(65, {}, "HAP", nullptr, kData)) return 6;
    if (alerts_.size() != 1) return 7;  // told once in a run
    tables::DBCLOSEANY();
    return 0;
  });
  EXPECT_EQ(zv_test::join(after), 0);
  first.tell_child('g');
  EXPECT_EQ(zv_test::join(before), 0);
  EXPECT_EQ(inode("DOKOMA.NTX"), index_before) << "rebuilt under the other station";

  // Alone, the next station rebuilds at its open, without a word.
  new_run();
  ASSERT_TRUE(open_shared(65));
  EXPECT_TRUE(alerts_.empty());
  EXPECT_NE(inode("DOKOMA.NTX"), index_before);
  EXPECT_EQ(open_for("DOKOMA.NTX"), std::string(kMaHead) + "ZA.ZD.\"");
  EXPECT_EQ(open_for("DOKOMAN.NTX"), std::string(kMaHead) + "ZA.ZD." + kUnsettled);
  EXPECT_EQ(area(65).reccount(), 2u);
}

// An exclusive open after the change rebuilds too.
TEST_F(SettlementKinds, ExclusiveOpenRebuilds) {
  make_kinds({{"ZA", "W"}});
  ASSERT_TRUE(open_shared(65));
  new_run();
  make_kinds({{"ZE", "W"}});
  ASSERT_TRUE(tables::ZEVAOPEN(65, {}, "XAPE", nullptr, kData));
  EXPECT_EQ(open_for("DOKOMA.NTX"), std::string(kMaHead) + "ZE.\"");
  EXPECT_TRUE(alerts_.empty());
}

// The FOR texts a side index file may hold in place of the kinds read now:
// the same head and tail around any kinds that stay inside the literal.
TEST_F(SettlementKinds, TextsAcceptedInPlace) {
  make_kinds({{"ZA", "W"}});
  const tables::TableDesc d = *tables::ZEVAFILE(65);
  const auto it = std::find_if(d.indexes.begin(), d.indexes.end(),
                               [](const tables::IndexEntry& e) { return e.file == "DOKOMAN.NTX"; });
  ASSERT_NE(it, d.indexes.end());
  ASSERT_TRUE(it->for_variant);
  const std::string head = kMaHead;
  const struct {
    std::string stored;
    bool accepted;
  } cases[] = {
      {head + kUnsettled, true},                       // no user kinds
      {head + "ZA.ZB.Q1." + kUnsettled, true},         // other kinds
      {"field->rodzaj$\"fa.kf.kw.iw.pp.nw.aw.bw.fw.rd.pf.pm.sp.vpZB.\".AND.!eq(field->wartosc,field->rozliczone)",
       true},                                          // letter case aside
      {head + "ZA.\"", false},                         // the other tail
      {head + "Z\".or..T..\"" + kUnsettled, false},    // a quote ends the literal early
      {head + std::string("Z\x01.", 3) + kUnsettled, false},  // a control byte
      {"FIELD->RODZAJ$\"FU.FO" + std::string(kUnsettled), false},  // another head
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(it->for_variant(c.stored), c.accepted) << c.stored;
}

// A kind holding a quote character or a control byte would end the index
// condition's literal: it is left out of the lists and named in the log.
TEST_F(SettlementKinds, KindsThatCannotBeWrittenAreLeftOut) {
  std::filesystem::create_directories(root_ + "/QZ/INSTAL");
  make_kinds({{"Z\"", "W"}, {"ZA", "W"}, {std::string("\x07Q", 2), "M"}, {"ZB", "M"}});
  biz::INITDRDLIST(kData);
  EXPECT_EQ(biz::GETDRDLIST(), "ZA.ZB.");
  EXPECT_EQ(biz::GETDRDMALIST(), "ZA.");
  EXPECT_EQ(biz::GETDRDWNLIST(), "ZB.");
  ASSERT_TRUE(open_shared(65));
  EXPECT_EQ(open_for("DOKOMA.NTX"), std::string(kMaHead) + "ZA.\"");
  std::ifstream in(root_ + "/QZ/INSTAL/ZEVAFK.LOG", std::ios::binary);
  const std::string log = xb::cp852_to_utf8(std::string(std::istreambuf_iterator<char>(in), {}));
  EXPECT_NE(log.find("kody znaków: 90 34\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("kody znaków: 7 81\r\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace settlement_test
