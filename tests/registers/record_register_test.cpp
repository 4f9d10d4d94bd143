// The record register on a real table opened shared: adding, updating and
// deleting records through the application's callbacks, with a second
// process holding a record (the timed lock waits, Esc gives up and nothing
// is written) and one change-register entry per change.
#include "registers/record_register.h"

#include <gtest/gtest.h>

#include <deque>

#include "console/keys.h"
#include "platform/fault_fs.h"
#include "session/change_register.h"
#include "registers/dictionaries.h"
#include "registers/list_context.h"
#include "registers/register_registers.h"
#include "registers/register_stack.h"
#include "session/session_fixture.h"
#include "xbase/strfun.h"

namespace reg {
namespace {

using session_test::Channel;
using xb::Value;

constexpr int kCapture = -38;  // Alt+F9

class RecordRegisterTest : public session_test::SessionTest {
 protected:
  RecordRegisterTest() {
    register_registers();
    xb::routines::define("USER_RIGHT", [](xb::Args) { return Value(true); });
    xb::settings().deleted = true;
    table_ = root_ + "/CWD/KO.DBF";
    const std::vector<dbf::FieldDef> f = {{"KOD", 'C', 5, 0}, {"NAZWA", 'C', 12, 0}};
    EXPECT_TRUE(dbf::Table::create(table_, f).is_ok());
    EXPECT_TRUE(areas_->use(1, table_, "KO", dbf::OpenMode{true, false}).is_ok());
    dbf::WorkArea& a = *areas_->area(1);
    for (int i = 1; i <= 5; ++i) {
      EXPECT_TRUE(a.append_blank().is_ok());
      EXPECT_TRUE(a.put("KOD", Value("0000" + std::to_string(i))).is_ok());
      EXPECT_TRUE(a.put("NAZWA", Value("Nazwa " + std::to_string(i))).is_ok());
    }
    EXPECT_TRUE(a.commit().is_ok());
    EXPECT_TRUE(a.unlock(0).is_ok());
    dbf::IndexSpec spec;
    spec.file = root_ + "/CWD/KO.NTX";
    spec.key = "KOD";
    EXPECT_TRUE(a.create_order(spec).is_ok());
    EXPECT_TRUE(a.set_order(1).is_ok());
    EXPECT_TRUE(a.go_top().is_ok());
    areas_->select(1);
    make_change_register();
    define_callbacks();
  }

  void make_change_register() {
    const std::vector<dbf::FieldDef> f{{"NAZWAZB", 'C', 8, 0}, {"SYMBOL", 'C', 20, 0}, {"MAG", 'C', 3, 0},
                                       {"POZYCJA", 'C', 5, 0}, {"DATA_ZM", 'D', 8, 0}, {"GODZ_ZM", 'C', 8, 0},
                                       {"UZYTKC", 'C', 2, 0},  {"POLE", 'C', 20, 0},   {"INFO", 'C', 40, 0},
                                       {"PRZED", 'C', 40, 0},  {"PO", 'C', 40, 0},     {"NRREK", 'N', 8, 0}};
    ASSERT_TRUE(dbf::Table::create(root_ + "/QZ/INSTAL/REJZMIA.dbf", f).is_ok());
    ASSERT_TRUE(session::ZMIAINI());
  }

  // The callbacks of register "KO": the entry variables M_KOD and M_NAZWA;
  // the edit takes the next planned entry unless its key is Esc.
  void define_callbacks() {
    namespace r = xb::routines;
    r::define("DS_KO", [this](xb::Args a) {
      con().write_at(int(xb::arg(a, 0).num_or(0)), 2, field("KOD") + " " + field("NAZWA"));
      return Value();
    });
    r::define("US_KO", [this](xb::Args a) {
      const bool add = xb::arg(a, 0).str_or() == "D";
      xb::memvar::assign("M_KOD", Value(add ? std::string(5, ' ') : field("KOD")));
      xb::memvar::assign("M_NAZWA", Value(add ? std::string(12, ' ') : field("NAZWA")));
      ++prepared_;
      return Value();
    });
    r::define("GT_KO", [this](xb::Args) {
      const con::KeyEvent k = con().read_key();
      if (k.code == con::K_ESC || edits_.empty()) return Value();
      xb::memvar::assign("M_KOD", Value(edits_.front().first));
      xb::memvar::assign("M_NAZWA", Value(edits_.front().second));
      edits_.pop_front();
      return Value();
    });
    r::define("SP_KO", [](xb::Args) { return Value(true); });
    r::define("RP_KO", [this](xb::Args) {
      dbf::WorkArea& a = area();
      EXPECT_TRUE(a.put("KOD", *xb::memvar::find("M_KOD")).is_ok());
      EXPECT_TRUE(a.put("NAZWA", *xb::memvar::find("M_NAZWA")).is_ok());
      return Value();
    });
    r::define("KAS_KO", [](xb::Args) { return Value(true); });
  }

  dbf::WorkArea& area() { return *areas_->area(1); }
  std::string field(const char* name) {
    Value v;
    (void)area().get(name, v);
    return v.str_or();
  }
  RegisterSpec spec() {
    RegisterSpec s;
    s.top = 3;
    s.left = 1;
    s.bottom = 12;
    s.right = 40;
    s.area = 1;
    s.name = "KO";
    return s;
  }
  // The change register's lines as "POLE|PRZED|PO".
  std::vector<std::string> changes() {
    std::vector<std::string> out;
    dbf::WorkAreas wa;
    EXPECT_TRUE(wa.use(1, root_ + "/QZ/INSTAL/REJZMIA.dbf", "R", dbf::OpenMode{true, true}).is_ok());
    dbf::WorkArea& r = *wa.area(1);
    for (bool ok = r.go_top().is_ok(); ok && !r.eof(); ok = r.skip(1).is_ok()) {
      auto f = [&](const char* n) {
        Value v;
        (void)r.get(n, v);
        return std::string(xb::alltrim(v.str_or()));
      };
      out.push_back(f("POLE") + "|" + f("PRZED") + "|" + f("PO"));
    }
    return out;
  }
  // Names of the table in key order (live records).
  std::vector<std::string> names() {
    std::vector<std::string> out;
    dbf::WorkArea& a = area();
    for (bool ok = a.go_top().is_ok(); ok && !a.eof(); ok = a.skip(1).is_ok())
      out.push_back(std::string(xb::rtrim(field("NAZWA"))));
    return out;
  }

  std::string table_;
  std::deque<std::pair<std::string, std::string>> edits_;
  int prepared_ = 0;
};

TEST_F(RecordRegisterTest, AddUpdateAndDeleteWithAnotherStationHoldingTheRecord) {
  xb::memvar::assign("PRNTR", Value(3));
  Channel ch;
  const pid_t other = zv_test::spawn([&] {
    dbf::WorkAreas wa;
    if (!wa.use(1, table_, "KO", dbf::OpenMode{true, false}).is_ok()) return 1;
    dbf::WorkArea& a = *wa.area(1);
    if (!a.go_to(3).is_ok() || !a.lock_record(3).is_ok()) return 2;
    ch.tell_parent('L');
    ch.from_parent();
    return a.unlock(3).is_ok() ? 0 : 3;
  });
  ASSERT_EQ(ch.from_child(), 'L');

  // Add one record (Dopisz, an edit, then Esc ends adding), go down to the
  // third record and try to update it while the other station holds it:
  // the wait counts down until Esc, and nothing is edited or written.
  edits_ = {{"00006", "Szósty"}};
  script().key('D');
  script().key(con::K_ENTER);  // the edit of the new record
  script().key(con::K_ESC);    // no second record
  script().key(con::K_HOME);
  script().key(con::K_DOWN);
  script().key(con::K_DOWN);
  script().key('A');
  script().pause(1.2);
  script().key(con::K_ESC);    // gives up the wait
  script().key(con::K_ESC);    // leaves the register
  const double before = con().now();
  const int prepared = prepared_;
  EWIDENGR(spec());
  EXPECT_GE(con().now() - before, 1.0);  // the wait ran its countdown
  EXPECT_EQ(prepared_, prepared + 2);   // Us_ ran for the two passes of adding only
  EXPECT_EQ(names(), (std::vector<std::string>{"Nazwa 1", "Nazwa 2", "Nazwa 3", "Nazwa 4", "Nazwa 5", "Szósty"}));
  EXPECT_EQ(changes(), (std::vector<std::string>{"DOPISANO||"}));

  // The other station lets go: the update goes through, then the second
  // record is deleted.
  ch.tell_child('U');
  EXPECT_EQ(zv_test::join(other), 0);
  ASSERT_TRUE(area().go_top().is_ok());
  edits_ = {{"00003", "Trzeci"}};
  script().key(con::K_DOWN);
  script().key(con::K_DOWN);
  script().key('A');
  script().key(con::K_ENTER);
  script().key(con::K_HOME);
  script().key(con::K_DOWN);
  script().key('K');
  script().key('K');  // "Kasowanie"
  script().key(con::K_ESC);
  EWIDENGR(spec());
  EXPECT_EQ(names(), (std::vector<std::string>{"Nazwa 1", "Trzeci", "Nazwa 4", "Nazwa 5", "Szósty"}));
  const std::vector<std::string> log = changes();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], "NAZWA|Nazwa 3|Trzeci");
  EXPECT_EQ(log[2].substr(0, 10), "SKASOWANO|");
}

TEST_F(RecordRegisterTest, CommandBarHidesWritesWithoutRightsAndDeletingTheLastMovesUp) {
  xb::routines::define("USER_RIGHT", [](xb::Args a) { return Value(xb::arg(a, 0).num_or(0) != 4); });
  capture_on(kCapture);  // F10 redraws the register
  script().key(kCapture);
  script().key(con::K_ESC);
  EWIDENGR(spec());
  const std::string bar = snapshots_.at(0).at(0);
  EXPECT_NE(bar.find("Szukaj"), std::string::npos) << bar;
  EXPECT_EQ(bar.find("Dopisz"), std::string::npos) << bar;
  EXPECT_EQ(bar.find("Kasuj"), std::string::npos) << bar;
  xb::routines::define("USER_RIGHT", [](xb::Args) { return Value(true); });
  ASSERT_TRUE(area().go_top().is_ok());
  script().key(con::K_END);
  script().key('K');
  script().key('K');
  script().key(kCapture);
  script().key(con::K_ESC);
  EWIDENGR(spec());
  EXPECT_EQ(area().recno(), 4u);  // the previous record took the highlight
  const std::string shown = snapshot(1);
  EXPECT_NE(shown.find(">00004 Nazwa 4"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("00005"), std::string::npos) << shown;
}

TEST_F(RecordRegisterTest, ActionKeySwitchesAtOnceAndKeepsWhereTheRegisterWas) {
  int b_runs = 0;
  Value image;
  RegisterSpec s = spec();
  s.scope = Value("\"0000\"");
  dict_add(Dict::Actions, Value(-1), Value(xb::make_block([&](xb::Args) {
             EWIDENGR(s);
             return Value();
           })),
           Value("Kody"), Value(), Value(), Value());
  dict_add(Dict::Actions, Value(-2), Value(xb::make_block([&](xb::Args) {
             ++b_runs;
             image = stack_image(1).to_value();
             con().set_last_key(con::K_ENTER);
             return Value();
           })),
           Value("Inna"), Value(), Value(), Value());
  script().key(con::K_DOWN);
  script().key(-2);  // F3: the other register, no Esc needed
  EWGRDO(Value(-1));
  EXPECT_EQ(b_runs, 1);
  EXPECT_EQ(script().pending(), 0u);
  // The image below B is A's: record 2 on line 1, its scope text in slot 5.
  ASSERT_TRUE(image.is_array());
  EXPECT_EQ(image.items()[0].num(), -1);
  EXPECT_EQ(image.items()[2].num(), 2);  // the record A was on
  EXPECT_EQ(image.items()[3].num(), 1);  // on the list's second line
  EXPECT_EQ(image.items()[4].str_or(), "\"0000\"");
}

TEST_F(RecordRegisterTest, RegisterComingBackIsCheckedAgain) {
  bool a_allowed = true;
  std::vector<char> visits;
  dict_add(Dict::Actions, Value(-1), Value(xb::make_block([&](xb::Args) {
             visits.push_back('A');
             a_allowed = false;
             set_key_to_open(-2);
             ENDEWID(9, true);
             con().set_last_key(0);
             return Value();
           })),
           Value("A"), Value(), Value(xb::make_block([&](xb::Args) { return Value(a_allowed); })), Value());
  dict_add(Dict::Actions, Value(-2), Value(xb::make_block([&](xb::Args) {
             visits.push_back('B');
             con().set_last_key(con::K_ESC);
             return Value();
           })),
           Value("B"), Value(), Value(), Value());
  EWGRDO(Value(-1));
  EXPECT_EQ(visits, (std::vector<char>{'A', 'B'}));
  EXPECT_EQ(stack_count(), 0);
}

TEST_F(RecordRegisterTest, ImageOfABrowseKeepsOrderRecordLineAndScopeText) {
  dict_add(Dict::Actions, Value(-1), Value(xb::make_block([&](xb::Args) {
             ListContext c(ListContext::Kind::Register);
             c.set(Var::S_F, Value("\"0000\""));
             EXPECT_TRUE(area().go_to(4).is_ok());
             c.set_line(3);
             ENDEWID(9, true);
             const Value img = SETIMAGE(Value());
             EXPECT_EQ(img.items().size(), 11u);
             EXPECT_EQ(img.items()[1].num(), 1);
             EXPECT_EQ(img.items()[2].num(), 4);
             EXPECT_EQ(img.items()[3].num(), 3);
             EXPECT_EQ(img.items()[4].str_or(), "\"0000\"");
             EXPECT_EQ(img.items()[5].num(), 1);
             EXPECT_EQ(img.items()[10].num(), 1);
             con().set_last_key(con::K_ENTER);
             return Value();
           })),
           Value("A"), Value(), Value(), Value());
  EWGRDO(Value(-1));
}

TEST_F(RecordRegisterTest, SpecialFunctionsSearchAndOneRecordPages) {
  // Twenty records on a one-record page.
  dbf::WorkArea& a = area();
  for (int i = 6; i <= 20; ++i) {
    ASSERT_TRUE(a.append_blank().is_ok());
    ASSERT_TRUE(a.put("KOD", Value(xb::padl(std::to_string(i), 5, '0'))).is_ok());
  }
  ASSERT_TRUE(a.commit().is_ok());
  ASSERT_TRUE(a.unlock(0).is_ok());
  ASSERT_TRUE(a.go_top().is_ok());
  int searched = 0, special = 0;
  xb::routines::define("SZUKKO", [&](xb::Args) {
    ++searched;
    EXPECT_TRUE(area().go_to(7).is_ok());
    return Value();
  });
  xb::memvar::assign("FUNSPECX",
                     Value::array({Value::array({Value("Zablokowana"), Value(xb::make_block([](xb::Args) {
                                                   ADD_FAILURE() << "not allowed";
                                                   return Value();
                                                 })),
                                                 Value(9)})}));
  xb::routines::define("USER_RIGHT", [](xb::Args a) { return Value(xb::arg(a, 0).num_or(0) != 9); });
  RegisterSpec s = spec();
  s.bottom = s.top;  // one record a page
  capture_on(kCapture);
  script().key('N');        // Następny: the next record
  script().key('F');        // F-spec: none allowed
  script().key(kCapture);
  script().key(con::K_ENTER);
  script().key('S');        // Szukaj: the callback goes to record 7
  script().key(con::K_ESC);
  EWIDENGR(s);
  EXPECT_EQ(searched, 1);
  EXPECT_EQ(area().recno(), 7u);
  EXPECT_TRUE(shows("Nie posiadasz uprawnień do funkcji specjalnych!")) << snapshot();
  // Allowed entries are listed and the chosen one runs; PgDn on a
  // one-record page goes 15 records on, "Następny" one.
  xb::memvar::assign("FUNSPECX", Value::array({Value::array({Value("Licz"), Value(xb::make_block([&](xb::Args) {
                                                               ++special;
                                                               return Value();
                                                             }))})}));
  ASSERT_TRUE(area().go_top().is_ok());
  script().key(con::K_PGDN);
  script().key('N');
  script().key('F');
  script().key(con::K_ENTER);
  script().key(con::K_ESC);
  EWIDENGR(s);
  EXPECT_EQ(special, 1);
  EXPECT_EQ(field("KOD"), "00017");
}

// A write of the register that fails (the record's own write, its sync):
// told, the table as it was (a record added taken back, one changed or
// deleted put back), no change-register entry.
struct RegisterFailure {
  const char* name;
  char command;     // 'D' add, 'A' update, 'K' delete
  unsigned fault;   // of the table's file, armed as the record is written
  bool blank_left;  // a record whose own write failed stays blank in the table
  const char* told;
};
void PrintTo(const RegisterFailure& c, std::ostream* os) { *os << c.name; }

class RegisterWriteFailure : public RecordRegisterTest, public ::testing::WithParamInterface<RegisterFailure> {};

TEST_P(RegisterWriteFailure, IsToldAndLeavesNoRecordAndNoEntry) {
  const RegisterFailure& c = GetParam();
  ASSERT_TRUE(areas_->close(1).is_ok());
  plat::FaultyFs faults;
  faults.only_file("KO.DBF");
  plat::ScopedFs use(faults);
  auto open = [&] {
    ASSERT_TRUE(areas_->use(1, table_, "KO", dbf::OpenMode{true, false}).is_ok());
    ASSERT_TRUE(area().add_order_file(root_ + "/CWD/KO.NTX").is_ok());
    ASSERT_TRUE(area().set_order(1).is_ok());
    ASSERT_TRUE(area().go_top().is_ok());
    areas_->select(1);
  };
  open();
  namespace r = xb::routines;
  auto arm = [&] {
    if (c.fault) faults.fail_nth(1, c.fault);
  };
  r::define("RP_KO", [this, arm](xb::Args) {
    dbf::WorkArea& a = area();
    EXPECT_TRUE(a.put("KOD", *xb::memvar::find("M_KOD")).is_ok());
    EXPECT_TRUE(a.put("NAZWA", *xb::memvar::find("M_NAZWA")).is_ok());
    arm();
    return Value();
  });
  r::define("KAS_KO", [arm](xb::Args) {
    arm();
    return Value(true);
  });
  if (c.command == 'D') {
    edits_ = {{"00006", "Nowy"}};
    script().key('D');
    script().key(con::K_ENTER);
  } else if (c.command == 'A') {
    edits_ = {{"00002", "Inny"}};
    script().key(con::K_DOWN);
    script().key('A');
    script().key(con::K_ENTER);
  } else {
    script().key(con::K_DOWN);
    script().key('K');
    script().key('K');  // "Kasowanie"
  }
  script().key(con::K_ENTER);  // the message
  script().key(con::K_ESC);
  alerts_.clear();
  EWIDENGR(spec());
  EXPECT_TRUE(faults.fired());
  faults.fail_nth(0);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0].rfind(c.told, 0), 0u) << alerts_[0];
  (void)areas_->close(1);
  open();
  std::vector<std::string> expected = {"Nazwa 1", "Nazwa 2", "Nazwa 3", "Nazwa 4", "Nazwa 5"};
  if (c.blank_left) expected.insert(expected.begin(), "");
  EXPECT_EQ(names(), expected);
  EXPECT_TRUE(changes().empty());
  EXPECT_TRUE(areas_->close(1).is_ok());  // before the file system goes
}

INSTANTIATE_TEST_SUITE_P(
    AddUpdateDelete, RegisterWriteFailure,
    ::testing::Values(
        RegisterFailure{"AddWriteFails", 'D', plat::FaultyFs::kWrite, true,
                        "Nie dopisano rekordu.;W zbiorze pozostał pusty rekord"},
        RegisterFailure{"AddCommitFails", 'D', plat::FaultyFs::kSync, false, "Nie dopisano rekordu.;"},
        RegisterFailure{"UpdateWriteFails", 'A', plat::FaultyFs::kWrite, false, "Nie zapisano zmian rekordu.;"},
        RegisterFailure{"UpdateCommitFails", 'A', plat::FaultyFs::kSync, false, "Nie zapisano zmian rekordu.;"},
        RegisterFailure{"DeleteWriteFails", 'K', plat::FaultyFs::kWrite, false, "Nie skasowano rekordu.;"},
        RegisterFailure{"DeleteCommitFails", 'K', plat::FaultyFs::kSync, false, "Nie skasowano rekordu.;"}),
    [](const ::testing::TestParamInfo<RegisterFailure>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace reg
